// The display mode switch, run inside a Wine virtual desktop (the test's
// environment sets REELSCREEN_DESKTOP), which lists its modes at 60 Hz and
// honours mode changes.
#include <gtest/gtest.h>

#include <string>

#include "saver.h"

namespace {

using pt::Saver;

SIZE Screen() { return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

// A listed mode of another size than the present one.
bool OtherListedMode(DEVMODEA* out) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    const SIZE now = Screen();
    for (DWORD i = 0; ::EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        // Width alone decides: from 1024x768, a 1024x600 mode would be passed over and 800x600
        // taken. The test below can therefore recognise the switch by the screen's width.
        if (static_cast<LONG>(mode.dmPelsWidth) != now.cx && mode.dmPelsWidth >= 640 && mode.dmBitsPerPel == 32) {
            *out = mode;
            return true;
        }
    }
    // `out` is left untouched here, and both callers pass an uninitialised structure, so they must
    // assert the result before reading it.
    return false;
}

// ChangeResolution is 1 whatever the arguments, so even the all-zero case below asks for a switch.
std::string ModeSettings(DWORD bits, DWORD width, DWORD height, DWORD rate) {
    return "[Resolution]\nChangeResolution=1\nColor=" + std::to_string(bits) + "\nWidth=" + std::to_string(width) +
           "\nHeight=" + std::to_string(height) + "\nRefreshRate=" + std::to_string(rate) + "\n";
}

TEST(DisplayMode, ListedModeIsUsedUntilTheScreenSaverEnds) {
    const SIZE original = Screen();
    DEVMODEA mode;
    ASSERT_TRUE(OtherListedMode(&mode)) << "the virtual desktop lists no other mode";
    Saver s(REELSCREEN_STUB, pt::ColourMovie(),
            ModeSettings(mode.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFrequency));
    ASSERT_TRUE(s.Start());
    // The switch is made by another process, so the screen size is polled for up to five seconds.
    EXPECT_TRUE(ts::WaitUntil([&] { return Screen().cx == static_cast<LONG>(mode.dmPelsWidth); }, 5000));
    RECT window, player;
    // Both rectangles are read afresh on each poll and captured by reference, so the failure
    // message shows the last readings. EqualRect compares positions as well as sizes: the player
    // must cover the dialog exactly.
    EXPECT_TRUE(ts::WaitUntil([&] {
        ::GetWindowRect(s.dialog, &window);
        ::GetWindowRect(s.player, &player);
        return window.right - window.left == static_cast<LONG>(mode.dmPelsWidth) &&
               window.bottom - window.top == static_cast<LONG>(mode.dmPelsHeight) && ::EqualRect(&window, &player);
    }, 5000)) << window.right << "x" << window.bottom << " player " << player.right << "x" << player.bottom;

    ::PostMessageA(s.player, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(s.Ends(ts::kWaitMs));
    // The old mode may return slightly after the saver has ended, hence another poll; both
    // dimensions must match the size taken before the start.
    EXPECT_TRUE(ts::WaitUntil([&] { return Screen().cx == original.cx && Screen().cy == original.cy; }, 5000));
}

TEST(DisplayMode, UnlistedModeChangesNothing) {
    const SIZE original = Screen();
    DEVMODEA mode;
    ASSERT_TRUE(OtherListedMode(&mode));
    // The same size at a refresh rate the system does not offer; and the
    // settings never saved (all zero).
    for (const std::string& ini : {ModeSettings(mode.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight, 75),
                                   ModeSettings(0, 0, 0, 0)}) {
        SCOPED_TRACE(ini);
        Saver s(REELSCREEN_STUB, pt::ColourMovie(), ini);
        ASSERT_TRUE(s.Start());
        s.Settle();
        RECT window;
        ::GetWindowRect(s.dialog, &window);
        // Nothing signals that a change did not happen, so the sizes are read once after Settle
        // instead of being polled for.
        EXPECT_EQ(Screen().cx, original.cx);
        EXPECT_EQ(window.right - window.left, original.cx);
        EXPECT_EQ(window.bottom - window.top, original.cy);
        ::PostMessageA(s.player, WM_KEYDOWN, 'A', 0);
        EXPECT_TRUE(s.Ends(ts::kWaitMs));
    }
}

}  // namespace
