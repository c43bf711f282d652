// Decisions of the player windows that need no window: the colour text for
// the player, the input filters of the full-screen and preview windows, the
// mouse-move arming, the custom-play watchdog, the opacity clamp and the
// refused display-mode change. Portable; tested natively as tables.
#pragma once
#include <string>

namespace player {

// "#" and, per channel, "%x" with a "0" in front of values below 16
// (negative values included). Nothing is clamped.
std::string FormatColorString(int red, int green, int blue);

enum class InputKind { KeyDown, LeftDown, RightDown, MouseMove, Other };
InputKind ClassifyInput(unsigned message);

struct InputFlags {
    bool screenSaver = false;
    int cursor = 0;          // zero hides the cursor in screen-saver mode
    bool menu = true;
    bool closeOnLeft = false;
    bool closeOnRight = false;
    bool closeOnMove = false;
    bool moveArmed = false;
};
struct InputDecision {
    bool hideCursor;  // set a null cursor before anything else
    bool close;       // send WM_CLOSE to the window
    bool consume;     // TRUE to the loop; otherwise the dialog's own filter
    bool operator==(const InputDecision& o) const {
        return hideCursor == o.hideCursor && close == o.close && consume == o.consume;
    }
};
InputDecision DecideInput(InputKind kind, const InputFlags& flags);

// The preview swallows key presses, and right presses while the menu is off.
bool PreviewSwallows(InputKind kind, bool menu);

// One timer tick of the mouse-move arming: the 11th tick arms for good.
struct Arming {
    int ticks = 0;
    bool armed = false;
};
Arming ArmingTick(Arming state);

// The stall countdown's reload value: "Count" seconds in 200 ms ticks,
// counted down by 2 (Count x 10), held within the range of int.
int StallReload(int count);

// One timer tick of the custom-play watchdog for a non-zero play mode, given
// the frame the player reports.
enum class WatchdogAction { None, Rewind, Advance };
struct Watchdog {
    int lastFrame = 0;
    int countdown = 0;
};
WatchdogAction WatchdogTick(int playMode, int reload, int frame, Watchdog* state);

// The layered window's opacity from the stored value.
int ClampAlpha(int value);
// ChangeDisplaySettings results that end the screen saver.
bool IsRefusedModeChange(long result);

}  // namespace player
