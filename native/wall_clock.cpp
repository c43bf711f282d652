/*
 * Gives the current time in milliseconds since the epoch, and local time's offset from UTC at a
 * given instant.
 */
#include "native/wall_clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace native {

double WallClock::now_ms() {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

double WallClock::local_offset_ms(double utc_ms) {
    // Rounds down before 1970 too: -1500 ms is second -2.
    std::time_t t = std::time_t(std::floor(utc_ms / 1000));
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return double(local.tm_gmtoff) * 1000;
}

}  // namespace native
