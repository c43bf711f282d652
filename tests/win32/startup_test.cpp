// Start-up of the real programs: every mode, the single-instance mutex and
// the settings folder, seen from outside in real processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"

namespace {

// FWS version 6, an empty frame rectangle, 12 fps, one frame, ShowFrame, End.
const std::vector<unsigned char> kTinyMovie = {'F', 'W', 'S', 6, 17, 0, 0, 0, 0x00,
                                               0x00, 12, 1, 0, 0x40, 0x00, 0x00, 0x00};

// A copy of a stub with a movie appended, deleted with its settings file.
struct TestProgram {
    TestProgram(const char* stub, const char* name) : path(ts::MakeProgram(ts::WinPath(stub), kTinyMovie, name)) {}
    ~TestProgram() { ts::RemoveProgram(path); }
    std::string path;
};

std::vector<HWND> VisibleWindows(DWORD pid) {
    std::vector<HWND> visible;
    for (HWND w : ts::TopLevelWindows(pid))
        if (::IsWindowVisible(w)) visible.push_back(w);
    return visible;
}

// The visible dialog window of process pid, waited for.
HWND WaitForDialog(const ts::Process& p) {
    HWND found = nullptr;
    ts::WaitUntil([&] {
        for (HWND w : ts::TopLevelWindows(p.Id(), "#32770"))
            if (::IsWindowVisible(w)) found = w;
        return found != nullptr;
    }, ts::kWaitMs);
    return found;
}

// True when the process ends within the time without ever showing a window.
bool EndsShowingNothing(ts::Process& p) {
    bool shown = false;
    bool ended = ts::WaitUntil([&] {
        shown = shown || !VisibleWindows(p.Id()).empty();
        return !p.Running();
    }, ts::kWaitMs, 5);
    return ended && !shown;
}

bool CloseAndWait(ts::Process& p, HWND w) {
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    return p.WaitExit(ts::kWaitMs);
}

std::string HandleText(HWND w) { return std::to_string(reinterpret_cast<INT_PTR>(w)); }

// A top-level window of this test to own dialogs or hold a preview.
struct HostWindow {
    HostWindow() {
        hWnd = ::CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    ~HostWindow() { ::DestroyWindow(hWnd); }
    HWND hWnd;
};

TEST(Startup, OneScreenSaverAtATimeWhileConfigurationAndPreviewStillRun) {
    TestProgram a(REELSCREEN_STUB, "saverA"), b(REELSCREEN_STUB, "saverB");
    ts::Process saver(a.path, "/s");
    HWND full = WaitForDialog(saver);
    ASSERT_TRUE(full);
    RECT rc, desk;
    ::GetWindowRect(full, &rc);
    ::GetWindowRect(::GetDesktopWindow(), &desk);
    EXPECT_TRUE(::EqualRect(&rc, &desk));

    for (const char* args : {"/s", "/S", "-s"}) {
        SCOPED_TRACE(args);
        ts::Process other(b.path, args);  // another copy, another movie
        EXPECT_TRUE(EndsShowingNothing(other));
        ts::Process same(a.path, args);
        EXPECT_TRUE(EndsShowingNothing(same));
    }

    {
        ts::Process config(b.path, "/c");
        HWND dlg = WaitForDialog(config);
        ASSERT_TRUE(dlg);
        EXPECT_TRUE(CloseAndWait(config, dlg));
    }
    {
        HostWindow pane;
        ts::Process preview(b.path, "/p " + HandleText(pane.hWnd));
        HWND child = nullptr;
        ASSERT_TRUE(ts::WaitUntil([&] { return (child = ::GetWindow(pane.hWnd, GW_CHILD)) != nullptr; }, ts::kWaitMs));
        DWORD pid = 0;
        ::GetWindowThreadProcessId(child, &pid);
        EXPECT_EQ(pid, preview.Id());
        EXPECT_TRUE(CloseAndWait(preview, child));
    }

    EXPECT_TRUE(saver.Running());
    EXPECT_TRUE(CloseAndWait(saver, full));

    // Once it has ended, the next screen saver runs.
    ts::Process next(b.path, "/s");
    HWND nextFull = WaitForDialog(next);
    ASSERT_TRUE(nextFull);
    EXPECT_TRUE(CloseAndWait(next, nextFull));
}

TEST(Startup, ClassicEndsAnyStartWhileAnInstanceRuns) {
    TestProgram first(REELSCREEN_CLASSIC_STUB, "classicA"), second(REELSCREEN_CLASSIC_STUB, "classicB"),
        plain(REELSCREEN_STUB, "plain");
    ts::Process config(first.path, "/c");
    HWND dlg = WaitForDialog(config);
    ASSERT_TRUE(dlg);

    HostWindow pane;
    for (const std::string& args : std::vector<std::string>{"/s", "/c", "", "/a", "/p " + HandleText(pane.hWnd)}) {
        SCOPED_TRACE(args);
        ts::Process other(second.path, args);
        EXPECT_TRUE(EndsShowingNothing(other));
        ts::Process same(first.path, args);
        EXPECT_TRUE(EndsShowingNothing(same));
    }
    // Both programs use the same mutex: reelscreen's screen saver ends too,
    // its configuration takes no mutex.
    {
        ts::Process saver(plain.path, "/s");
        EXPECT_TRUE(EndsShowingNothing(saver));
        ts::Process plainConfig(plain.path, "/c");
        HWND other = WaitForDialog(plainConfig);
        ASSERT_TRUE(other);
        EXPECT_TRUE(CloseAndWait(plainConfig, other));
    }
    EXPECT_TRUE(CloseAndWait(config, dlg));

    // Classic has no password mode: /a configures.
    ts::Process a(second.path, "/a");
    HWND aDlg = WaitForDialog(a);
    ASSERT_TRUE(aDlg);
    EXPECT_TRUE(CloseAndWait(a, aDlg));
}

TEST(Startup, ConfigurationOwnerComesFromTheColonForm) {
    TestProgram program(REELSCREEN_STUB, "owner");
    HostWindow owner;
    const std::pair<std::string, HWND> cases[] = {
        {"/c:" + HandleText(owner.hWnd), owner.hWnd},
        {"/c " + HandleText(owner.hWnd), nullptr},
        {"/c:0", nullptr},
        {"", nullptr},
        {"/x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ts::Process config(program.path, c.first);
        HWND dlg = WaitForDialog(config);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(::GetWindow(dlg, GW_OWNER), c.second);
        EXPECT_TRUE(CloseAndWait(config, dlg));
    }
}

TEST(Startup, PreviewWithoutAWindowAndPasswordChangeEndQuietly) {
    TestProgram program(REELSCREEN_STUB, "quiet");
    for (const char* args : {"/p", "/p 0", "/p 12345"}) {
        SCOPED_TRACE(args);
        ts::Process p(program.path, args);
        EXPECT_TRUE(EndsShowingNothing(p));
    }
    // No password provider here: the attempt ends the process.
    ts::Process a(program.path, "/a");
    EXPECT_TRUE(a.WaitExit(ts::kWaitMs));
}

TEST(Startup, MakesTheSettingsFolder) {
    std::string folder = ts::SettingsFolder();
    std::string aside = folder + "." + ts::UniqueName("aside");
    bool moved = ts::FileExists(folder) && ::MoveFileA(folder.c_str(), aside.c_str());
    ASSERT_FALSE(ts::FileExists(folder));
    {
        TestProgram program(REELSCREEN_STUB, "folder");
        ts::Process config(program.path, "/c");
        HWND dlg = WaitForDialog(config);
        ASSERT_TRUE(dlg);
        EXPECT_TRUE(ts::FileExists(folder));
        EXPECT_TRUE(CloseAndWait(config, dlg));
    }
    ::RemoveDirectoryA(folder.c_str());
    if (moved) ::MoveFileA(aside.c_str(), folder.c_str());
}

}  // namespace
