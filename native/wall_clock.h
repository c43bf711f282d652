// The machine's clock and time zone for Date, from the C library (TZ and
// the zone files decide local time).
#pragma once
#include "swf/avm1/wall_clock.h"

namespace native {

class WallClock : public swf::avm1::WallClock {
public:
    double now_ms() override;
    double local_offset_ms(double utc_ms) override;
};

}  // namespace native
