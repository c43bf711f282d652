// When the built-in player runs its frames: at the movie's frame rate on
// the wall clock. A late timer runs the frames that fell due at once (they
// are not shown, only the last is drawn), so the movie keeps its speed when
// rendering lags; a lag of more than a second (a menu, a suspended process)
// is forgiven rather than made up.
#pragma once

namespace player {

class FrameClock {
public:
    // Starts the clock at now_ms with one frame every interval_ms.
    void Start(double now_ms, double interval_ms);
    // Frames to run at now_ms (0 when the next one is not due yet).
    int Due(double now_ms);
    double Interval() const { return interval_; }

private:
    double interval_ = 1000.0 / 12;
    double next_ = 0;
};

}  // namespace player
