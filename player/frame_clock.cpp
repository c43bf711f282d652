/*
 * Counts the frames due against a deadline that moves in whole intervals, except after a long lag.
 */
#include "player/frame_clock.h"

#include <cmath>

namespace player {

void FrameClock::Start(double now_ms, double interval_ms) {
    interval_ = interval_ms;
    next_ = now_ms + interval_ms;
}

int FrameClock::Due(double now_ms) {
    if (now_ms < next_) return 0;
    const double behind = now_ms - next_;
    if (behind > 1000.0 && behind > interval_) {
        next_ = now_ms + interval_;
        return 1;
    }
    // At a 100 ms interval, being 250 ms behind gives 2 + 1 = 3 frames, and the deadline lands 50
    // ms ahead of now.
    const int frames = static_cast<int>(std::floor(behind / interval_)) + 1;
    next_ += frames * interval_;
    return frames;
}

}  // namespace player
