// The machine's clock and time zone for Date, from Windows (the zone
// as the Date and Time settings give it).
#pragma once
#include "swf/avm1/wall_clock.h"

namespace player {

class WallClock : public swf::avm1::WallClock {
public:
    double now_ms() override;
    double local_offset_ms(double utc_ms) override;
};

}  // namespace player
