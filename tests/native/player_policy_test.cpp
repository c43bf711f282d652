// Tables for the player windows' pure decisions.
#include <gtest/gtest.h>

#include <climits>

#include "player/frame_clock.h"
#include "player/policy.h"

using namespace player;

// Each channel is printed in at least two digits: values below 16 get a leading "0" and larger
// ones are not cut. The result can therefore be longer than seven characters, and since -1 counts
// as below 16 it gets the "0" as well.
TEST(FormatColorString, ChannelsAsPrintedHex) {
    struct Case { int r, g, b; const char* text; };
    const Case cases[] = {
        {255, 255, 255, "#ffffff"},   // defaults
        {255, 0, 128, "#ff0080"},
        {10, 11, 12, "#0a0b0c"},
        {16, 15, 0, "#100f00"},
        {256, 255, 255, "#100ffff"},  // unclamped: three digits
        {-1, 0, 0, "#0ffffffff0000"}, // "0" and the 32-bit two's complement
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatColorString(c.r, c.g, c.b), c.text) << c.r << "," << c.g << "," << c.b;
}

TEST(DecideInput, Table) {
    // The three fields are, in order: hide the cursor, close, swallow the message. A key closes
    // without hiding the cursor.
    const InputDecision closeHide{true, true, true}, swallowHide{true, false, true},
        passHide{true, false, false}, pass{false, false, false}, closeKey{false, true, true};
    InputFlags defaults;  // as ApplySettings leaves them with no settings file
    defaults.screenSaver = true;
    defaults.menu = false;
    // Each variant starts from the defaults and changes only what its name says. preview is the
    // exception: it stays a plain InputFlags without the screenSaver setting.
    InputFlags left = defaults, right = defaults, menu = defaults, move = defaults, armed = defaults,
               cursor = defaults, preview;
    left.closeOnLeft = true;
    right.closeOnRight = true;
    right.menu = true;
    menu.menu = true;
    move.closeOnMove = true;
    armed.closeOnMove = true;
    armed.moveArmed = true;
    // A cursor value other than 0 keeps the pointer visible. The table tries 7 and -1, so the sign
    // makes no difference.
    cursor.cursor = 7;
    // Closing on a move needs the rule and the arming together; this variant has the arming alone
    // and must not close.
    InputFlags armedOnly = defaults;
    armedOnly.moveArmed = true;

    struct Case { const char* name; InputKind kind; InputFlags flags; InputDecision want; };
    const Case cases[] = {
        {"key, defaults", InputKind::KeyDown, defaults, closeKey},
        {"key, preview", InputKind::KeyDown, preview, closeKey},
        {"left, defaults", InputKind::LeftDown, defaults, passHide},
        {"left, close rule", InputKind::LeftDown, left, closeHide},
        {"right, defaults: swallowed", InputKind::RightDown, defaults, swallowHide},
        {"right, close rule beats menu", InputKind::RightDown, right, closeHide},
        {"right, menu on", InputKind::RightDown, menu, passHide},
        {"move, rule not armed", InputKind::MouseMove, move, passHide},
        {"move, armed without rule", InputKind::MouseMove, armedOnly, passHide},
        {"move, rule armed", InputKind::MouseMove, armed, closeHide},
        {"other, defaults", InputKind::Other, defaults, passHide},
        {"other, cursor kept", InputKind::Other, cursor, pass},
        {"left close, cursor kept", InputKind::LeftDown, [&] { InputFlags f = left; f.cursor = -1; return f; }(),
         InputDecision{false, true, true}},
        {"preview lets right through", InputKind::RightDown, preview, pass},
        {"preview hides nothing", InputKind::MouseMove, preview, pass},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideInput(c.kind, c.flags), c.want) << c.name;
}

TEST(ClassifyInput, OnlyThePressesAndMovesCount) {
    // The plain Windows message numbers, so the test needs no Windows header: WM_KEYDOWN,
    // WM_LBUTTONDOWN, WM_RBUTTONDOWN and WM_MOUSEMOVE.
    EXPECT_EQ(ClassifyInput(0x0100), InputKind::KeyDown);
    EXPECT_EQ(ClassifyInput(0x0201), InputKind::LeftDown);
    EXPECT_EQ(ClassifyInput(0x0204), InputKind::RightDown);
    EXPECT_EQ(ClassifyInput(0x0200), InputKind::MouseMove);
    // WM_SYSKEYDOWN (Alt, F10), WM_KEYUP, WM_CHAR, button releases, double
    // clicks, the middle button and the wheel.
    for (unsigned m : {0x0104u, 0x0101u, 0x0102u, 0x0202u, 0x0205u, 0x0203u, 0x0207u, 0x020Au})
        EXPECT_EQ(ClassifyInput(m), InputKind::Other) << std::hex << m;
}

// The second argument says whether the menu is on, and it only matters for the right button. Left
// presses and moves get through even with the menu off.
TEST(PreviewSwallows, KeysAndRightPressWithoutMenu) {
    EXPECT_TRUE(PreviewSwallows(InputKind::KeyDown, true));
    EXPECT_TRUE(PreviewSwallows(InputKind::RightDown, false));
    EXPECT_FALSE(PreviewSwallows(InputKind::RightDown, true));
    EXPECT_FALSE(PreviewSwallows(InputKind::LeftDown, false));
    EXPECT_FALSE(PreviewSwallows(InputKind::MouseMove, false));
}

TEST(ArmingTick, EleventhTickArmsForGood) {
    Arming a;
    // Ten ticks must pass unarmed and the eleventh arms. The state goes in and comes back by
    // value, so the caller has to store each result.
    for (int tick = 1; tick <= 10; ++tick) {
        a = ArmingTick(a);
        EXPECT_FALSE(a.armed) << tick;
        EXPECT_EQ(a.ticks, tick);
    }
    a = ArmingTick(a);
    EXPECT_TRUE(a.armed);
    EXPECT_EQ(a.ticks, 11);
    a = ArmingTick(a);
    EXPECT_TRUE(a.armed);
    EXPECT_EQ(a.ticks, 11);  // stops counting
}

// Runs the watchdog as OnTimer does, over a sequence of reported frames, and
// returns the tick numbers (1-based) that acted.
static std::vector<int> ActingTicks(int playMode, int count, const std::vector<int>& frames,
                                    WatchdogAction* lastAction = nullptr) {
    // Starts with last frame 0 and a full countdown, so a movie that stays on frame 0 counts as
    // still from its first tick.
    Watchdog w{0, count * 10};
    std::vector<int> ticks;
    for (size_t i = 0; i < frames.size(); ++i) {
        WatchdogAction a = WatchdogTick(playMode, count * 10, frames[i], &w);
        if (a != WatchdogAction::None) {
            ticks.push_back(static_cast<int>(i) + 1);
            // Written only when a tick acts, so a caller that sets None beforehand still sees None
            // if nothing happened.
            if (lastAction) *lastAction = a;
        }
    }
    return ticks;
}

// The expected ticks fit a countdown of ten times count that loses 2 on each unchanged tick. Count
// 5 starts at 50, is used up after 25 ticks and acts on the 26th; the reload then gives the 52nd.
// With count 1 the same sum gives ticks 6 and 12.
TEST(WatchdogTick, ActsOnTheTickAfterCountSeconds) {
    struct Case {
        const char* name;
        int playMode, count;
        std::vector<int> frames;
        std::vector<int> acting;
        WatchdogAction action;
    };
    const std::vector<int> still0(60, 0);
    std::vector<int> stops99 = {97, 98};
    // Reading 99 for the first time is a change and restarts the countdown, so the 26 ticks are
    // counted from tick 3 and the first action comes on tick 29.
    stops99.insert(stops99.end(), 60, 99);  // frame 99 first read on tick 3
    std::vector<int> moving;
    // Neighbouring entries always differ, also where the cycle wraps from 6 to 0, so the countdown
    // is reloaded before it can run out.
    for (int i = 0; i < 60; ++i) moving.push_back(i % 7);
    const Case cases[] = {
        // frame 0 is counted from the first tick: 26th tick with Count 5
        {"mode 1, count 5, still on 0", 1, 5, still0, {26, 52}, WatchdogAction::Rewind},
        {"mode 1, count 5, stops on 99", 1, 5, stops99, {3 + 26, 3 + 52}, WatchdogAction::Rewind},
        {"mode 2 advances", 2, 1, std::vector<int>(12, 0), {6, 12}, WatchdogAction::Advance},
        {"mode 7 advances", 7, 1, std::vector<int>(6, 0), {6}, WatchdogAction::Advance},
        {"count 0 acts every unchanged tick", 1, 0, {0, 0, 3, 3, 3}, {1, 2, 4, 5}, WatchdogAction::Rewind},
        {"negative count acts every unchanged tick", 2, -3, {0, 5, 5}, {1, 3}, WatchdogAction::Advance},
        {"changing frames never act", 1, 1, moving, {}, WatchdogAction::None},
        {"mode 0 is off", 0, 0, still0, {}, WatchdogAction::None},
    };
    for (const Case& c : cases) {
        WatchdogAction last = WatchdogAction::None;
        EXPECT_EQ(ActingTicks(c.playMode, c.count, c.frames, &last), c.acting) << c.name;
        EXPECT_EQ(last, c.action) << c.name;
    }
}

// 214748364 * 10 is 2147483640 and still fits an int, but one more would give 2147483650, so the
// result stops at INT_MAX. The lower end stops 2 above INT_MIN, which leaves room for one more
// step of the countdown.
TEST(StallReload, TenTimesCountWithinInt) {
    EXPECT_EQ(StallReload(5), 50);
    EXPECT_EQ(StallReload(0), 0);
    EXPECT_EQ(StallReload(-3), -30);
    EXPECT_EQ(StallReload(214748364), 2147483640);
    EXPECT_EQ(StallReload(214748365), INT_MAX);
    EXPECT_EQ(StallReload(INT_MIN), INT_MIN + 2);
    // Even the lowest reload counts down without overflow, acting each tick.
    Watchdog w{0, StallReload(INT_MIN)};
    EXPECT_EQ(WatchdogTick(1, StallReload(INT_MIN), 0, &w), WatchdogAction::Rewind);
}

TEST(WatchdogTick, ActionReloadsAndKeepsTheLastFrame) {
    // Last frame 40 with the countdown used up, so the same frame once more acts at once.
    Watchdog w{40, 0};
    EXPECT_EQ(WatchdogTick(2, 10, 40, &w), WatchdogAction::Advance);
    EXPECT_EQ(w.lastFrame, 40);
    EXPECT_EQ(w.countdown, 10);
    // The advanced frame is then seen as a change.
    EXPECT_EQ(WatchdogTick(2, 10, 41, &w), WatchdogAction::None);
    EXPECT_EQ(w.lastFrame, 41);
}

TEST(ClampAlpha, Table) {
    // The lowest int is written as a subtraction because 2147483648 on its own does not fit an
    // int.
    const int in[] = {128, 255, 256, 300, 0, -5, -2147483647 - 1};
    const int out[] = {128, 255, 255, 255, 0, 0, 0};
    for (size_t i = 0; i < sizeof in / sizeof *in; ++i) EXPECT_EQ(ClampAlpha(in[i]), out[i]) << in[i];
}

TEST(IsRefusedModeChange, FailedAndBadModeOnly) {
    // -1 and -2 are DISP_CHANGE_FAILED and DISP_CHANGE_BADMODE. The 1 in the list below is
    // DISP_CHANGE_RESTART, which asks for a restart and is no refusal.
    EXPECT_TRUE(IsRefusedModeChange(-1));
    EXPECT_TRUE(IsRefusedModeChange(-2));
    for (long r : {0L, 1L, -3L, -4L, -5L}) EXPECT_FALSE(IsRefusedModeChange(r)) << r;
}

TEST(FrameClock, RunsAtTheFrameRateAndDropsLateFrames) {
    FrameClock clock;
    // Start takes the current time and the length of a frame, both in milliseconds: ten frames a
    // second here.
    clock.Start(0, 100);
    struct Step { double now; int due; };
    // Due times stay on the grid of 100: after the late call at 450 the next frame is due at 500,
    // not 550. After the stall the frames from 700 on are given up, one runs at 5000, and the grid
    // goes on from there with 5100.
    const Step steps[] = {
        {50, 0}, {100, 1}, {150, 0}, {199, 0}, {200, 1},
        {450, 2},    // late: the frames due at 300 and 400 run together
        {500, 1}, {550, 0}, {600, 1},
        {5000, 1},   // a long stall is not made up
        {5050, 0}, {5100, 1},
    };
    for (const Step& s : steps) EXPECT_EQ(clock.Due(s.now), s.due) << s.now;
}

TEST(FrameClock, SlowMoviesAreNotSkipped) {
    FrameClock clock;
    clock.Start(0, 4000);  // a quarter frame per second
    EXPECT_EQ(clock.Due(3999), 0);
    // 1500 ms late, but less than one frame, so the frame still runs and the schedule holds. The
    // next is due at 8000, which is why 8100 gives one; counted from 5500 it would only be due at
    // 9500.
    EXPECT_EQ(clock.Due(5500), 1);
    EXPECT_EQ(clock.Due(8100), 1);
}
