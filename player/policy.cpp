/*
 * Decides what the player windows do about input, start-up ticks and a stalled movie, without
 * touching a window or a setting. Callers pass in their state and get back a decision or an
 * updated state, which they must keep for the next call. Small conversions and range checks for
 * colours, alpha, stall times and display mode results sit beside these decisions.
 */
#include "player/policy.h"

#include <climits>
#include <cstdio>

namespace player {

std::string FormatColorString(int red, int green, int blue) {
    std::string text = "#";
    for (int value : {red, green, blue}) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(value));
        // %x gives no leading zero: 255, 8, 0 becomes #ff0800.
        if (value < 16) text += '0';
        text += digits;
    }
    return text;
}

InputKind ClassifyInput(unsigned message) {
    switch (message) {
    case 0x0100: return InputKind::KeyDown;     // WM_KEYDOWN
    case 0x0201: return InputKind::LeftDown;    // WM_LBUTTONDOWN
    case 0x0204: return InputKind::RightDown;   // WM_RBUTTONDOWN
    case 0x0200: return InputKind::MouseMove;   // WM_MOUSEMOVE
    default: return InputKind::Other;
    }
}

InputDecision DecideInput(InputKind kind, const InputFlags& f) {
    if (kind == InputKind::KeyDown) return {false, true, true};
    const bool hide = f.cursor == 0 && f.screenSaver;
    switch (kind) {
    case InputKind::LeftDown:
        if (f.closeOnLeft) return {hide, true, true};
        break;
    case InputKind::RightDown:
        if (f.closeOnRight) return {hide, true, true};
        // With the menu off the press is swallowed but the window stays open.
        if (!f.menu) return {hide, false, true};
        break;
    case InputKind::MouseMove:
        if (f.closeOnMove && f.moveArmed) return {hide, true, true};
        break;
    default:
        break;
    }
    return {hide, false, false};
}

bool PreviewSwallows(InputKind kind, bool menu) {
    return (kind == InputKind::RightDown && !menu) || kind == InputKind::KeyDown;
}

Arming ArmingTick(Arming state) {
    if (!state.armed) {
        ++state.ticks;
        // The 11th tick arms; after that the state comes back unchanged.
        if (state.ticks > 10) state.armed = true;
    }
    return state;
}

int StallReload(int count) {
    // Widened first, as 300000000 * 10 would overflow an int.
    const long long reload = static_cast<long long>(count) * 10;
    // The lower bound leaves room for the countdown's subtraction of 2.
    if (reload > INT_MAX) return INT_MAX;
    if (reload < INT_MIN + 2LL) return INT_MIN + 2;
    return static_cast<int>(reload);
}

WatchdogAction WatchdogTick(int playMode, int reload, int frame, Watchdog* state) {
    if (playMode == 0) return WatchdogAction::None;
    if (frame != state->lastFrame) {
        state->lastFrame = frame;
        state->countdown = reload;
        return WatchdogAction::None;
    }
    // From a reload of 20, ten stalled ticks reach 0 and the 11th, at -2, triggers the action; a
    // reload of 0 triggers on the first.
    state->countdown -= 2;
    if (state->countdown >= 0) return WatchdogAction::None;
    state->countdown = reload;
    return playMode == 1 ? WatchdogAction::Rewind : WatchdogAction::Advance;
}

int ClampAlpha(int value) {
    if (value > 255) return 255;
    if (value < 0) return 0;
    return value;
}

bool IsRefusedModeChange(long result) {
    return result == -1 || result == -2;  // DISP_CHANGE_FAILED, DISP_CHANGE_BADMODE
}

}  // namespace player
