// The real screen saver under Wine, driven from this process: "/s" full
// screen, its input rules, the watchdog, transparency and "/p" preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "saver.h"

namespace {

using pt::Saver;

// Compares two snapshots of MovieCopies by path, so hidden copies that were there before the test
// do not count as the saver's own. The earlier snapshot has to be taken before the program starts.
std::vector<std::string> NewCopies(const pt::Bytes& movie, const std::vector<std::string>& before) {
    std::vector<std::string> now = pt::MovieCopies(movie), added;
    for (const std::string& f : now)
        if (std::find(before.begin(), before.end(), f) == before.end()) added.push_back(f);
    return added;
}

// #32768 is the system's window class for popup menus. Looking only at the windows of one process
// keeps another program's open menu from counting.
bool PopupMenuShown(DWORD pid) {
    for (HWND h : ts::TopLevelWindows(pid, "#32768"))
        if (::IsWindowVisible(h)) return true;
    return false;
}

TEST(ScreenSaver, CoversTheDesktopPlaysAndEndsOnAKeyPress) {
    const pt::Bytes movie = pt::ColourMovie();
    // Taken before the Saver exists: a snapshot taken after Start would already hold the new copy,
    // and NewCopies would then find nothing.
    const std::vector<std::string> before = pt::MovieCopies(movie);
    Saver s(REELSCREEN_STUB, movie);
    ASSERT_TRUE(s.Start());

    RECT desktop, window, client, player;
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    ::GetWindowRect(s.dialog, &window);
    EXPECT_TRUE(::EqualRect(&desktop, &window));
    ::GetClientRect(s.dialog, &client);
    ::GetWindowRect(s.player, &player);
    // The player's rectangle is in screen coordinates and the client's starts at 0,0, so widths
    // and heights are compared rather than corners.
    EXPECT_EQ(player.right - player.left, client.right);
    EXPECT_EQ(player.bottom - player.top, client.bottom);
    const LONG_PTR style = ::GetWindowLongPtrA(s.dialog, GWL_STYLE);
    const LONG_PTR exStyle = ::GetWindowLongPtrA(s.dialog, GWL_EXSTYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER), 0);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "no taskbar button";
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    // #32770 is the system's dialog class. One such window means the saver itself and no message
    // box beside it.
    EXPECT_EQ(ts::TopLevelWindows(s.process_->Id(), "#32770").size(), 1u);

    // The movie's red left half and blue background fill the screen.
    const int w = desktop.right - desktop.left, h = desktop.bottom - desktop.top;
    // The two points lie in the middle row, at a quarter and three quarters of the width: (256,
    // 384) and (768, 384) on a 1024 x 768 screen. The wait covers the time until the movie's first
    // frame is painted.
    EXPECT_TRUE(ts::WaitUntil([&] {
        return pt::ScreenPixel(w / 4, h / 2) == RGB(255, 0, 0) && pt::ScreenPixel(3 * w / 4, h / 2) == RGB(0, 0, 255);
    }, ts::kWaitMs)) << std::hex << pt::ScreenPixel(w / 4, h / 2) << " " << pt::ScreenPixel(3 * w / 4, h / 2);
    const long first = s.Frame();
    EXPECT_GE(first, 0);
    // The picture stays the same from frame to frame, so only the frame number can show progress.
    // The test is for a different number, not a higher one, because the movie loops back to its
    // start.
    EXPECT_TRUE(ts::WaitUntil([&] { return s.Frame() != first; }, 3000)) << "the movie does not advance";

    const std::vector<std::string> copies = NewCopies(movie, before);
    // An assertion, not an expectation, because copies[0] is read at the end of the test.
    ASSERT_EQ(copies.size(), 1u) << "one hidden copy of the movie while it plays";

    // Key releases, characters and system keys (F10, Alt+X) do not end it.
    s.Post(WM_KEYUP, 'A', 0xC01E0001);
    s.Post(WM_CHAR, 'a', 0x001E0001);
    // F10 arrives as a system key even without Alt, so its lParam lacks the Alt bit (0x20000000)
    // that the Alt+X message below carries.
    s.Post(WM_SYSKEYDOWN, VK_F10, 0x00440001);
    s.Post(WM_SYSKEYUP, VK_F10, 0xC0440001);
    s.Post(WM_SYSKEYDOWN, 'X', 0x202D0001);
    // Ends gives false when the time runs out, so this passes only if the program is still there
    // after 300 ms.
    EXPECT_FALSE(s.Ends(300));

    // F10 may have put the window into the system's menu mode, which takes
    // the next key itself: Escape leaves it (or, without it, closes).
    ::PostMessageA(s.player, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    ::PostMessageA(s.player, WM_KEYDOWN, 'A', 0x001E0001);
    // Either of the two keys may be the one that closes the saver, so both are posted straight
    // away without waiting for the program in between.
    EXPECT_TRUE(s.Ends(ts::kWaitMs));
    // Looked at only after the process has ended, when the saver has had its chance to delete the
    // file.
    EXPECT_FALSE(ts::FileExists(copies[0])) << "the movie copy outlives the screen saver";
}

// Every file in the temporary folder.
std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = ::FindFirstFileA((ts::TempDir() + "*").c_str(), &data);
    // A folder without a match, or one that cannot be read, gives an empty list.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        // Leaves out subfolders, and with them the entries "." and "..". The names are stored
        // without their path.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (::FindNextFileA(h, &data));
    ::FindClose(h);
    return names;
}

// A program path of 259 characters (CreateProcess takes no longer one)
// does not fit the system's usual 256-byte path buffers: it is read whole,
// so the settings file is Long.v2.ini (its background colour shows), not
// Long.ini from a path cut before ".scr"; the movie plays, and its copy goes
// when the saver ends.
TEST(ScreenSaver, ProgramPathOfAnyLength) {
    // Only the background changes, from the movie's blue to green. The red left half is drawn by
    // the movie, so a red and green screen shows that both the movie and the right settings file
    // were read.
    const std::string green = "[BGColor]\nChange BGColor=1\nRed=0\nGreen=255\nBlue=0\n";
    // The 100-character path is the ordinary case to compare with; the 259-character one is the
    // limit.
    for (size_t length : {100, 259}) {
        SCOPED_TRACE(length);
        // "Long.v2.scr" has 11 characters, so the folder gets 89 or 248 of them, its closing
        // separator included. The size check below confirms the sum.
        const std::string folder = ts::MakeDeepFolder(length - 11);
        ASSERT_FALSE(folder.empty());
        const std::vector<std::string> before = TempFiles();
        {
            Saver s(REELSCREEN_STUB, pt::ColourMovie(), green, folder + "Long.v2.scr");
            ASSERT_EQ(s.program.size(), length);
            ASSERT_TRUE(s.Start());
            const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
            EXPECT_TRUE(ts::WaitUntil([&] {
                return pt::ScreenPixel(w / 4, h / 2) == RGB(255, 0, 0) && pt::ScreenPixel(3 * w / 4, h / 2) == RGB(0, 255, 0);
            }, ts::kWaitMs)) << std::hex << pt::ScreenPixel(w / 4, h / 2) << " " << pt::ScreenPixel(3 * w / 4, h / 2);
            ::PostMessageA(s.player, WM_KEYDOWN, 'A', 0);
            EXPECT_TRUE(s.Ends(ts::kWaitMs));
        }
        // The Saver is gone by now, since its block has ended, and its own files must not show up
        // here. The lists are compared in the order the folder gives them, so another program's
        // new file in the temporary folder would also fail this.
        EXPECT_EQ(TempFiles(), before);
        ts::RemoveDeepFolder(folder);
    }
}

// Ending the session (wineboot -e sends every program's windows
// WM_QUERYENDSESSION and WM_ENDSESSION, then ends the programs) takes the
// movie copy with it, as closing does.
TEST(ScreenSaver, EndingTheSessionDeletesTheMovieCopy) {
    const pt::Bytes movie = pt::ColourMovie();
    const std::vector<std::string> before = pt::MovieCopies(movie);
    Saver s(REELSCREEN_STUB, movie);
    ASSERT_TRUE(s.Start());
    // The path has to be noted while the movie plays, because after the session ends there is
    // nothing left to find it by.
    const std::vector<std::string> copies = NewCopies(movie, before);
    ASSERT_EQ(copies.size(), 1u);

    char system[MAX_PATH] = "";
    ::GetSystemDirectoryA(system, sizeof system);
    ts::Process wineboot(std::string(system) + "\\wineboot.exe", "-e");
    ASSERT_TRUE(wineboot.Started());
    EXPECT_TRUE(wineboot.WaitExit(ts::kWaitMs));
    EXPECT_TRUE(s.Ends(ts::kWaitMs));
    EXPECT_FALSE(ts::FileExists(copies[0])) << "the movie copy outlives the session";
}

// Each case starts a fresh saver and posts its steps in order. A step that must not close is
// followed by a check that the program still runs; a closing step must end it and is the last of
// its case.
TEST(ScreenSaver, CloseRules) {
    struct Step { UINT message; bool closes; DWORD afterMs; };  // afterMs: since the window appeared
    struct Case { const char* name; const char* ini; std::vector<Step> steps; };
    // With ticks of 200 ms the 11th comes about 2200 ms after the start. A move at 1200 ms falls
    // near the 6th tick and must be ignored, while one at 2600 ms is past the limit with some 400
    // ms to spare. The first case moves the mouse at 2600 ms too, to show that time alone does not
    // make a move close the saver.
    const Case cases[] = {
        {"defaults: only keys close", "",
         {{WM_LBUTTONDOWN, false, 0}, {WM_RBUTTONDOWN, false, 0}, {WM_MOUSEMOVE, false, 2600}, {WM_KEYDOWN, true, 0}}},
        {"Left Button", "[Close]\nLeft Button=1\n",
         {{WM_RBUTTONDOWN, false, 0}, {WM_LBUTTONUP, false, 0}, {WM_LBUTTONDOWN, true, 0}}},
        {"Right Button closes whatever Menu says", "[Close]\nRight Button=1\n[Option]\nMenu=1\n",
         {{WM_LBUTTONDOWN, false, 0}, {WM_RBUTTONDOWN, true, 0}}},
        {"Mouse Move only from the 11th tick", "[Close]\nMouse Move=1\n",
         {{WM_MOUSEMOVE, false, 0}, {WM_MOUSEMOVE, false, 1200}, {WM_MOUSEMOVE, true, 2600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Saver s(REELSCREEN_STUB, pt::ColourMovie(), c.ini);
        ASSERT_TRUE(s.Start());
        // Counted from the moment Start has found the window and its player. The unsigned
        // subtraction below stays right even when the tick count wraps around to zero.
        const DWORD start = ::GetTickCount();
        for (const Step& step : c.steps) {
            while (::GetTickCount() - start < step.afterMs) ::Sleep(20);
            ::PostMessageA(s.player, step.message, 0, MAKELPARAM(10, 10));
            if (step.closes) {
                EXPECT_TRUE(s.Ends(ts::kWaitMs)) << std::hex << step.message;
                break;
            }
            // The 200 ms start only after the program has taken the message; without this a slow
            // program could pass simply because it had not seen the input yet.
            s.Settle();
            EXPECT_FALSE(s.Ends(200)) << std::hex << step.message;
        }
    }
}

// With the default rules a left click is not a closing input: it reaches
// the movie, whose button shows another frame; a key still closes.
TEST(ScreenSaver, AClickReachesTheMoviesButton) {
    Saver s(REELSCREEN_STUB, pt::ButtonMovie());
    ASSERT_TRUE(s.Start());
    // The player fills the screen, so its client coordinates serve both for the mouse messages and
    // for reading screen pixels.
    RECT client;
    ::GetClientRect(s.player, &client);
    const int w = client.right, h = client.bottom;
    // The click has to wait until the movie is painted; before that there is no button on the
    // screen to hit.
    ASSERT_TRUE(ts::WaitUntil([&] { return pt::ScreenPixel(w / 4, h / 2) == RGB(255, 0, 0); }, ts::kWaitMs));
    // The move comes first so that the pointer is over the button before it is pressed, as with a
    // real mouse.
    s.Post(WM_MOUSEMOVE, 0, MAKELPARAM(w / 4, h / 2));
    s.Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(w / 4, h / 2));
    s.Post(WM_LBUTTONUP, 0, MAKELPARAM(w / 4, h / 2));
    // Read in the right half, outside the button, which is blue in frame 1. Green there can come
    // only from frame 2 and not from a changed look of the button itself.
    EXPECT_TRUE(ts::WaitUntil([&] { return pt::ScreenPixel(3 * w / 4, h / 2) == RGB(0, 255, 0); }, ts::kWaitMs))
        << std::hex << pt::ScreenPixel(3 * w / 4, h / 2);
    EXPECT_FALSE(s.Ends(200));
    s.Post(WM_KEYDOWN, 'A', 0x001E0001);
    EXPECT_TRUE(s.Ends(ts::kWaitMs));
}

TEST(ScreenSaver, SystemCommands16To31OpenTheVersionBox) {
    Saver s(REELSCREEN_STUB, pt::ColourMovie());
    ASSERT_TRUE(s.Start());
    const char* title = "\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1";  // バージョン情報
    // Windows keeps the low four bits of a system command for itself. Without them 16 and 31 both
    // become 0x10, while 32, tried after the loop, becomes 0x20 and must not open the box.
    for (WPARAM command : {16, 31}) {
        SCOPED_TRACE(command);
        ::PostMessageA(s.dialog, WM_SYSCOMMAND, command, 0);
        HWND about = ts::WaitForWindow(s.process_->Id(), "#32770", title, ts::kWaitMs);
        ASSERT_NE(about, nullptr);
        ::PostMessageA(about, WM_COMMAND, IDOK, 0);
        // The box must be gone before the next pass, or the wait there would find this old window
        // instead of a new one.
        EXPECT_TRUE(ts::WaitUntil([&] { return !::IsWindow(about); }, ts::kWaitMs));
        EXPECT_TRUE(s.Running());
    }
    ::PostMessageA(s.dialog, WM_SYSCOMMAND, 32, 0);
    // A box that must not appear cannot be waited for, so the program first takes the command and
    // the windows are counted afterwards.
    s.Settle();
    EXPECT_EQ(ts::TopLevelWindows(s.process_->Id(), "#32770", title).size(), 0u);
}

TEST(ScreenSaver, RightPressOpensThePlayerMenuOnlyWithMenuOn) {
    for (bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "Menu=1" : "Menu=0");
        Saver s(REELSCREEN_STUB, pt::ColourMovie(), menu ? "[Option]\nMenu=1\n" : "");
        ASSERT_TRUE(s.Start());
        ::PostMessageA(s.player, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
        // With the menu on, the wait ends as soon as a popup shows, within 3 s. With it off, the
        // whole 600 ms must pass without one, so the expected result is menu itself.
        EXPECT_EQ(ts::WaitUntil([&] { return PopupMenuShown(s.process_->Id()); }, menu ? 3000 : 600), menu);
        EXPECT_TRUE(s.Running());
    }
}

TEST(ScreenSaver, WatchdogReplaysOrAdvancesAStoppedMovie) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Saver s(REELSCREEN_STUB, pt::StopMovie(), "[Advanced Option]\nPlayMode=" + std::to_string(mode) + "\nCount=1\n");
        ASSERT_TRUE(s.Start());
        // The clock below should start close to the moment the movie stops, so frame 2 is looked
        // for at short intervals.
        ASSERT_TRUE(ts::WaitUntil([&] { return s.Frame() == 2; }, 5000, 10));
        const DWORD stopped = ::GetTickCount();
        long frame = 2;
        // Keeps the very reading that ended the wait. Asking again afterwards could give a later
        // frame, since the movie plays on once the watchdog has acted.
        ASSERT_TRUE(ts::WaitUntil([&] { return (frame = s.Frame()) != 2; }, 6000, 10));
        // Count 1: six ticks of 200 ms after the watchdog first reads frame 2.
        EXPECT_GE(::GetTickCount() - stopped, 1000u);
        // Six ticks make 1200 ms; the bound of 1000 above allows for the watchdog reading frame 2
        // a little before this test does. At 5 fps a frame lasts 200 ms, so a replay is caught at
        // frame 0 or 1, before it stops at 2 again.
        if (mode == 1)
            EXPECT_LT(frame, 2) << "replayed from frame 0";
        else
            EXPECT_GE(frame, 3) << "moved on past the stop";
    }
}

TEST(ScreenSaver, TransparencyFromWindows2000On) {
    struct Case { const char* ini; const char* version; bool layered; BYTE alpha; };
    // Alpha is held to 0 to 255 (300 gives 255, -5 gives 0), and a missing value means opaque,
    // 255. In the two rows without layering the alpha column is not read.
    const Case cases[] = {
        {"[Alpha]\nUseAlpha=1\nAlpha=128\n", "", true, 128},
        {"[Alpha]\nUseAlpha=1\nAlpha=300\n", "", true, 255},
        {"[Alpha]\nUseAlpha=1\nAlpha=-5\n", "", true, 0},
        {"[Alpha]\nUseAlpha=1\n", "", true, 255},
        {"[Alpha]\nUseAlpha=0\nAlpha=128\n", "", false, 0},
        {"[Alpha]\nUseAlpha=1\nAlpha=128\n", "win98", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + c.version);
        Saver s(REELSCREEN_STUB, pt::ColourMovie(), c.ini);
        // Has to come before Start, because the version must be in place when the program begins.
        pt::ReportVersion(s.program, c.version);
        ASSERT_TRUE(s.Start());
        const bool layered = ::GetWindowLongPtrA(s.dialog, GWL_EXSTYLE) & WS_EX_LAYERED;
        EXPECT_EQ(layered, c.layered);
        BYTE alpha = 0;
        DWORD flags = 0;
        if (layered && ::GetLayeredWindowAttributes(s.dialog, nullptr, &alpha, &flags)) {
            EXPECT_EQ(alpha, c.alpha);
            EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
        }
    }
}

// The pane stands in for the Display control panel's preview pane; it
// belongs to this thread, so the waits here pump its messages.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    // The condition is tested before the time, so one that already holds succeeds at once.
    // Otherwise it is tried again after each message or after 20 ms, whichever comes first.
    while (!cond()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        // The queue is emptied completely each time, because MsgWaitForMultipleObjects does not
        // wake again for messages that were already waiting when it last returned.
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    }
    return true;
}

TEST(Preview, PlaysInsideThePaneAndEndsWithIt) {
    const pt::Bytes movie = pt::ColourMovie();
    for (bool viaClose : {true, false}) {
        SCOPED_TRACE(viaClose ? "WM_CLOSE" : "pane destroyed");
        const std::vector<std::string> before = pt::MovieCopies(movie);
        // Each pass needs its own pane, since the second one destroys it to end the preview.
        HWND pane = ::CreateWindowExA(0, "STATIC", "pane", WS_POPUP | WS_VISIBLE, 40, 30, 152, 112, nullptr, nullptr,
                                      nullptr, nullptr);
        Saver s(REELSCREEN_STUB, movie);
        ASSERT_TRUE(s.Start("/p " + std::to_string(reinterpret_cast<UINT_PTR>(pane))));
        HWND preview = nullptr, player = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            // The pane's only child is the saver's preview window, and the player sits inside
            // that. Both belong to another process, so they are looked up anew until the player
            // exists.
            preview = ::FindWindowExA(pane, nullptr, nullptr, nullptr);
            player = preview ? ::FindWindowExA(preview, nullptr, "ReelscreenPlayer", nullptr) : nullptr;
            return player != nullptr;
        }, 10000));
        RECT paneClient, previewRect, playerRect;
        ::GetClientRect(pane, &paneClient);
        ::GetWindowRect(preview, &previewRect);
        ::GetWindowRect(player, &playerRect);
        ::MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&previewRect), 2);
        // The preview's rectangle has been mapped from screen to pane coordinates as two points,
        // so it can be compared with the pane's client area directly.
        EXPECT_TRUE(::EqualRect(&paneClient, &previewRect));
        EXPECT_EQ(playerRect.right - playerRect.left, paneClient.right);
        EXPECT_EQ(playerRect.bottom - playerRect.top, paneClient.bottom);
        std::vector<std::string> copies;
        ASSERT_TRUE(PumpUntil([&] { return (copies = NewCopies(movie, before)).size() == 1; }, 5000))
            << "one hidden copy of the movie while it plays";

        ::PostMessageA(player, WM_KEYDOWN, 'A', 0x001E0001);
        ::PostMessageA(preview, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        // One key goes to the player and one to the preview window around it, since neither may
        // end the preview the way a key ends the full-screen saver.
        EXPECT_FALSE(PumpUntil([&] { return !s.Running(); }, 500)) << "a key ended the preview";

        if (viaClose)
            ::PostMessageA(preview, WM_CLOSE, 0, 0);
        else
            ::DestroyWindow(pane);
        EXPECT_TRUE(PumpUntil([&] { return !s.Running(); }, 5000));
        EXPECT_FALSE(ts::FileExists(copies[0]));
        // In the other pass the pane is already destroyed.
        if (viaClose) ::DestroyWindow(pane);
    }
}

}  // namespace
