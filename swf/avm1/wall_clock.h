// The host interface Date reads: the machine's date and time and how its
// time zone turns them into local time.
#pragma once

namespace swf {
namespace avm1 {

class WallClock {
public:
    virtual ~WallClock() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual double now_ms() = 0;
    // Local time minus UTC at the moment `utc_ms`, daylight saving included.
    virtual double local_offset_ms(double utc_ms) = 0;
};

}  // namespace avm1
}  // namespace swf
