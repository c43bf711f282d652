// The player windows in-process, with a recording control registered under
// the player's class identifier: the exact late-bound calls each window
// makes and their order, the watchdog's calls at the tick it acts, the
// preview's filter and close, and both windows without any control.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/flash_wnd.h"
#include "player/movie_dialog.h"
#include "player/shockwave_flash.h"

namespace {

// The application object whose m_pszProfileName names the settings file; SetUp points it at a file
// of the tests' own.
CWinApp theApp;

// When the recorder posts the closing key. With Created the key is queued before the message loop
// runs, so only the start-up calls are recorded. With Play the window keeps running, timer ticks
// included, until something calls method 112.
enum class CloseWhen { Created, Play };
CloseWhen g_closeWhen = CloseWhen::Created;
std::vector<std::string> g_calls;
std::string g_movie;  // the path the window gave to Movie
long g_frame = 0;     // what CurrentFrame reports
// The window around the player, noted by RecordingControl::Create. PostKey and Watchdog post to
// it, so both depend on a control having been created.
HWND g_parent = nullptr;

std::string Ansi(BSTR text) {
    char buf[1024] = "";
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf, nullptr, nullptr);
    return buf;
}

// Posted rather than sent: the key is handled later by the window's own message loop, not in the
// middle of the Create or Invoke call that asks for it.
void PostKey() { ::PostMessageA(g_parent, WM_KEYDOWN, 'A', 0); }

// Writes each call as "put <dispid> <type>:<value>" or "method <dispid>".
class RecordingControl : public CControlSite {
public:
    // Gives the host a plain window in place of the real control's and returns the recorder that
    // will receive its calls. A null return tells the caller that there is no control.
    static CControlSite* Create(CWnd* host, LPCSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        if (!host->CreateEx(0, nullptr, name, style, rect, parent, id)) return nullptr;
        g_parent = parent->m_hWnd;
        if (g_closeWhen == CloseWhen::Created) PostKey();
        return new RecordingControl;
    }
    HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* p, VARIANT* result) override {
        std::string call;
        // A property put must carry one argument, named DISPID_PROPERTYPUT. A call without that
        // shape falls through to "bad call" and so fails the comparison of the lists.
        if (flags == DISPATCH_PROPERTYPUT && p->cArgs == 1 && p->cNamedArgs == 1 &&
            p->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT) {
            const VARIANT& v = p->rgvarg[0];
            call = "put " + std::to_string(id) + " ";
            if (v.vt == VT_BSTR) {
                const std::string text = Ansi(v.bstrVal);
                // The movie's temporary path is not known in advance, so a hidden file is recorded
                // under a fixed text. This has to be checked during the call, because the file is
                // gone once the window closes. A missing or visible file is recorded by its path
                // and fails the comparison.
                if (id == 102) {
                    g_movie = text;
                    const DWORD attributes = ::GetFileAttributesA(text.c_str());
                    call += attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN)
                                ? "BSTR:<hidden temp file>"
                                : "BSTR:" + text;
                } else {
                    call += "BSTR:" + text;
                }
            } else if (v.vt == VT_BOOL) {
                // VARIANT_TRUE is -1, so a plain 1 sent as a boolean is recorded as "BOOL:?" and
                // not taken for true.
                call += v.boolVal == VARIANT_TRUE ? "BOOL:true" : v.boolVal == VARIANT_FALSE ? "BOOL:false" : "BOOL:?";
            } else if (v.vt == VT_I4) {
                call += "I4:" + std::to_string(v.lVal);
            } else {
                call += "vt " + std::to_string(v.vt);
            }
        } else if (flags == DISPATCH_METHOD && p->cArgs == 0) {
            call = "method " + std::to_string(id);
            // The one call that returns a value: it answers with g_frame, which stays the same
            // during a run, so the watchdog sees a movie that stands still.
            if (id == 128 && result) {
                result->vt = VT_I4;
                result->lVal = g_frame;
            }
        } else {
            call = "bad call " + std::to_string(id) + " flags " + std::to_string(flags);
        }
        g_calls.push_back(call);
        // Comes after the call is recorded, so 112 is in the list before the window starts to
        // close.
        if (id == 112 && g_closeWhen == CloseWhen::Play) PostKey();
        return S_OK;
    }
};

// Registered in place of the recorder, it acts as a system where the control cannot be created.
CControlSite* NoControl(CWnd*, LPCSTR, DWORD, const RECT&, CWnd*, UINT) { return nullptr; }

// Opens the dialog's inner state to the tests: the tick count and the player it holds.
class DialogProbe : public CMovieDialog {
public:
    int Ticks() const { return m_nTicks; }
    long Frame() { return m_wndPlayer.CurrentFrame(); }
    HWND Player() const { return m_wndPlayer.m_hWnd; }
};

// Runs `check` inside the full-screen window's message loop 700 ms after
// it starts (a few of its timer ticks later), then closes it.
std::function<void()> g_check;
// Thread timers repeat, so this one removes itself first and the check runs once. An ASSERT that
// fails inside g_check leaves only that function, so the closing key is still posted and the
// window ends.
void CALLBACK RunCheck(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    g_check();
    PostKey();
}

class PreviewProbe : public CFlashWnd {
public:
    const CString& MovieFile() const { return m_strMovieFile; }
};

// Ends a test that would otherwise wait for ever.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD) {
    ::PostMessageA(g_parent, WM_CLOSE, 0, 0);
}

class PlayerWindows : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[MAX_PATH];
        ::GetTempPathA(MAX_PATH, dir);
        ini_ = std::string(dir) + "player_windows_test.ini";
        ::DeleteFileA(ini_.c_str());
        // The name is released with free because it is replaced by a _strdup copy, and the next
        // SetUp will free that copy in turn.
        std::free(const_cast<char*>(theApp.m_pszProfileName));
        theApp.m_pszProfileName = _strdup(ini_.c_str());
        AfxEnableControlContainer();
        // Registered again for each test, because one test puts NoControl under the same class
        // identifier.
        AfxRegisterControlClass(CShockwaveflash1::clsid, &RecordingControl::Create);
        g_calls.clear();
        g_movie.clear();
        g_frame = 0;
        g_parent = nullptr;
        g_closeWhen = CloseWhen::Created;
    }
    void TearDown() override { ::DeleteFileA(ini_.c_str()); }

    // Replaces the whole settings file. Must be called before the window is created or run, so
    // that the window finds the new values.
    void Settings(const char* text) {
        FILE* f = std::fopen(ini_.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
    }
    // Runs the full-screen window until it closes; a stuck one is closed
    // after five seconds (and its calls then show what went wrong).
    void RunScreenSaver(DialogProbe* dlg) {
        dlg->SetScreenSaverMode(TRUE);
        theApp.m_pMainWnd = dlg;
        // A timer without a window gets its number from the system, so the returned value is kept
        // for KillTimer. Its callback is run by the dialog's own message loop.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 5000, &Watchdog);
        dlg->DoModal();
        ::KillTimer(nullptr, timer);
        // The close posts a quit message that the next dialog must not see.
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    // An empty path counts as no file, which is what g_movie holds when no control ever received a
    // movie.
    static bool Exists(const std::string& path) {
        return !path.empty() && ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::string ini_;
};

using Calls = std::vector<std::string>;

TEST_F(PlayerWindows, NoSettingsFileSendsMovieAndLoopOnly) {
    DialogProbe dlg;
    RunScreenSaver(&dlg);
    // Without settings neither colour nor quality is sent, and looping is off. There is no "method
    // 128" either, because the key posted at creation closes the window before the watchdog reads
    // a frame.
    EXPECT_EQ(g_calls, (Calls{"put 102 BSTR:<hidden temp file>", "put 106 BOOL:false"}));
    EXPECT_FALSE(Exists(g_movie)) << "the movie temp file outlives the window";
}

TEST_F(PlayerWindows, SettingsReachThePlayerInOrder) {
    struct Case { const char* ini; Calls calls; };
    // The order is movie, colour, loop, quality. Each colour part is written in hexadecimal: 255,
    // 0 and 128 give ff, 00 and 80. Red=-1 comes out as 0ffffffff, its 32-bit value behind a zero,
    // which makes the text longer than six digits. Loop=7 counts as on.
    const Case cases[] = {
        {"[BGColor]\nChange BGColor=1\nRed=255\nGreen=0\nBlue=128\n[Option]\nLoop=1\n[Quality]\nUse=1\nType=Low\n",
         {"put 102 BSTR:<hidden temp file>", "put 140 BSTR:#ff0080", "put 106 BOOL:true", "put 141 BSTR:Low"}},
        // Unclamped colour; quality without a stored type.
        {"[BGColor]\nChange BGColor=1\nRed=-1\nGreen=0\nBlue=0\n[Option]\nLoop=0\n[Quality]\nUse=1\n",
         {"put 102 BSTR:<hidden temp file>", "put 140 BSTR:#0ffffffff0000", "put 106 BOOL:false",
          "put 141 BSTR:High"}},
        // Switched off: the stored values stay unsent.
        {"[BGColor]\nChange BGColor=0\nRed=1\n[Option]\nLoop=7\n[Quality]\nUse=0\nType=Low\n",
         {"put 102 BSTR:<hidden temp file>", "put 106 BOOL:true"}},
        // Quality text passed unchanged, whatever it says.
        {"[Quality]\nUse=1\nType=AutoHigh\n",
         {"put 102 BSTR:<hidden temp file>", "put 106 BOOL:false", "put 141 BSTR:AutoHigh"}},
    };
    for (const Case& c : cases) {
        Settings(c.ini);
        // Calls add up across windows within a test, so the list is emptied for each case.
        g_calls.clear();
        DialogProbe dlg;
        RunScreenSaver(&dlg);
        EXPECT_EQ(g_calls, c.calls) << c.ini;
    }
}

TEST_F(PlayerWindows, SystemMenuEndsWithTheVersionItem) {
    g_closeWhen = CloseWhen::Play;  // no Play comes: the check closes it
    g_check = [] {
        // With FALSE this returns the window's own copy of the system menu, the one that holds the
        // added items.
        HMENU menu = ::GetSystemMenu(g_parent, FALSE);
        const int n = ::GetMenuItemCount(menu);
        // Guards the two positions read below, n - 1 and n - 2.
        ASSERT_GE(n, 2);
        char text[64] = "";
        ::GetMenuStringA(menu, n - 1, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1(&A)...");  // バージョン情報(&A)...
        // The same number, 16, that opens the version box when it arrives as a system command.
        EXPECT_EQ(::GetMenuItemID(menu, n - 1), 16u);
        EXPECT_EQ(::GetMenuState(menu, n - 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    };
    ::SetTimer(nullptr, 0, 700, &RunCheck);
    DialogProbe dlg;
    RunScreenSaver(&dlg);
}

TEST_F(PlayerWindows, CursorHiddenOnlyWithCursorZero) {
    // The empty file stands for Cursor=0, the default, so the cursor is expected to be hidden
    // there and to stay an arrow with Cursor=1.
    for (const char* ini : {"", "[Option]\nCursor=1\n"}) {
        SCOPED_TRACE(ini);
        Settings(ini);
        g_closeWhen = CloseWhen::Play;
        // Static because a timer callback is a plain function and cannot capture the test's local
        // variables; the same goes for hide.
        static HCURSOR arrow;
        arrow = ::LoadCursorA(nullptr, IDC_ARROW);
        static bool hide;
        hide = *ini == '\0';
        // Puts a visible arrow in place at 300 ms. The check at 900 ms then shows whether the
        // window's ticks in between took it away again or left it alone.
        struct SetArrow {
            static void CALLBACK Run(HWND, UINT, UINT_PTR id, DWORD) {
                ::KillTimer(nullptr, id);
                ::SetCursor(arrow);
            }
        };
        ::SetTimer(nullptr, 0, 300, &SetArrow::Run);
        // The window's own timer ticks pass its filter in between.
        g_check = [] { EXPECT_EQ(::GetCursor(), hide ? nullptr : arrow); };
        ::SetTimer(nullptr, 0, 900, &RunCheck);
        DialogProbe dlg;
        RunScreenSaver(&dlg);
    }
}

TEST_F(PlayerWindows, WatchdogActsOnThePredictedTick) {
    struct Case { const char* ini; long frame; Calls after; };
    // Each "method 128" is one reading of the frame. In the first case seven ticks read it, and
    // PlayMode=2 reads once more to work out 40 + 1 = 41. In the second, six ticks read it and
    // PlayMode=1 goes to 0 without another reading. In the last, the first tick reads and acts,
    // and PlayMode=7 behaves like 2: a second reading, then 0 + 1 = 1.
    const Case cases[] = {
        // Frame 40 is recorded on tick 1; Count 1 acts 6 ticks later: tick 7.
        {"[Advanced Option]\nPlayMode=2\nCount=1\n", 40,
         {"method 128", "method 128", "method 128", "method 128", "method 128", "method 128", "method 128",
          "method 128", "put 107 I4:41", "method 112"}},
        // Frame 0 counts from the first tick: tick 6.
        {"[Advanced Option]\nPlayMode=1\nCount=1\n", 0,
         {"method 128", "method 128", "method 128", "method 128", "method 128", "method 128", "put 107 I4:0",
          "method 112"}},
        // Count 0: the first unchanged reading acts.
        {"[Advanced Option]\nPlayMode=7\nCount=0\n", 0, {"method 128", "method 128", "put 107 I4:1", "method 112"}},
    };
    for (const Case& c : cases) {
        Settings(c.ini);
        g_calls.clear();
        g_frame = c.frame;
        g_closeWhen = CloseWhen::Play;
        DialogProbe dlg;
        RunScreenSaver(&dlg);
        // The start-up calls come first in each case, since the movie is loaded before the
        // watchdog's first tick.
        Calls want{"put 102 BSTR:<hidden temp file>", "put 106 BOOL:false"};
        want.insert(want.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(g_calls, want) << c.ini;
    }
}

TEST_F(PlayerWindows, WithoutAControlBothWindowsRunAndClose) {
    AfxRegisterControlClass(CShockwaveflash1::clsid, &NoControl);
    // Count=0 makes the watchdog act at its first unchanged reading, so it really does run against
    // the missing control. Left Button=1 lets the click below close the window.
    Settings("[Advanced Option]\nPlayMode=1\nCount=0\n[Close]\nLeft Button=1\n");
    DialogProbe dlg;
    // Static for the timer callback, which takes no context of its own.
    static DialogProbe* probe;
    probe = &dlg;
    // The click comes once the window's timer has ticked twice (the
    // watchdog runs with it), however slowly the window started.
    struct Click {
        static void CALLBACK Post(HWND, UINT, UINT_PTR id, DWORD) {
            if (probe->Ticks() < 2) return;
            ::KillTimer(nullptr, id);
            ::PostMessageA(AfxGetMainWnd()->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        }
    };
    // Looks every 100 ms and removes itself once it has posted the click. The KillTimer after the
    // run covers a window that closed before that.
    const UINT_PTR click = ::SetTimer(nullptr, 0, 100, &Click::Post);
    RunScreenSaver(&dlg);
    ::KillTimer(nullptr, click);
    EXPECT_GE(dlg.Ticks(), 2);  // the timer ran, and the watchdog with it
    EXPECT_EQ(dlg.Player(), nullptr);
    // Without a control, asking for the frame gives 0 instead of failing.
    EXPECT_EQ(dlg.Frame(), 0);
    EXPECT_FALSE(Exists(g_movie));

    HWND pane = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr,
                                  nullptr, nullptr);
    PreviewProbe preview;
    ASSERT_TRUE(preview.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 120),
                               CWnd::FromHandle(pane), 0));
    preview.StartPreview();
    // Copied before the close, as the window and its member may not be usable for this afterwards.
    const std::string movie = preview.MovieFile().str();
    EXPECT_TRUE(Exists(movie));
    // Sent, not posted, so the window is already destroyed when the next line looks.
    preview.SendMessage(WM_CLOSE);
    EXPECT_EQ(preview.m_hWnd, nullptr);
    EXPECT_FALSE(Exists(movie));
    MSG msg;
    // Ending the preview must post a quit message. PM_REMOVE also takes it out of the queue, where
    // a later message loop on this thread would stop at it.
    EXPECT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    ::DestroyWindow(pane);
    // Neither window reached a control, so the list stays empty through both runs.
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(PlayerWindows, PreviewSendsColourMenuAndLoopOnlyAndEndsWithItsWindow) {
    // Turns on more than the preview may use: quality, resolution, alpha, cursor and watchdog are
    // all set, and none of them may show up among the recorded calls.
    Settings("[BGColor]\nChange BGColor=1\nRed=10\nGreen=11\nBlue=12\n[Option]\nLoop=1\nMenu=0\nCursor=0\n"
             "[Quality]\nUse=1\nType=Low\n[Resolution]\nChangeResolution=1\n[Alpha]\nUseAlpha=1\n"
             "[Advanced Option]\nPlayMode=1\nCount=0\n");
    for (bool viaClose : {true, false}) {
        g_calls.clear();
        HWND pane = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr,
                                      nullptr, nullptr);
        PreviewProbe preview;
        ASSERT_TRUE(preview.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 120),
                                   CWnd::FromHandle(pane), 0));
        preview.StartPreview();
        // Red, green and blue of 10, 11 and 12 become 0a, 0b and 0c, each padded to two digits.
        EXPECT_EQ(g_calls, (Calls{"put 102 BSTR:<hidden temp file>", "put 140 BSTR:#0a0b0c", "put 106 BOOL:true"}));
        const std::string movie = preview.MovieFile().str();
        EXPECT_TRUE(Exists(movie));

        // These messages are handed to the filter directly, without a queue. A true result means
        // the filter swallows the message; false lets it go on to the player.
        MSG key = {preview.m_hWnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
        MSG right = {preview.m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, 0, 0, {0, 0}};
        MSG left = {preview.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {0, 0}};
        EXPECT_TRUE(preview.PreTranslateMessage(&key));
        EXPECT_TRUE(preview.PreTranslateMessage(&right));  // Menu=0
        // Left clicks must get through so that the movie's buttons keep working in the preview.
        EXPECT_FALSE(preview.PreTranslateMessage(&left));

        if (viaClose)
            preview.SendMessage(WM_CLOSE);
        else
            ::DestroyWindow(pane);  // the pane goes without a WM_CLOSE
        // Destroying the pane destroys its child windows with it, so the clean-up must also happen
        // on destruction and not only in answer to WM_CLOSE.
        EXPECT_EQ(preview.m_hWnd, nullptr);
        EXPECT_FALSE(Exists(movie)) << (viaClose ? "WM_CLOSE" : "pane destroyed");
        MSG msg;
        // Both ways of ending must post the quit message, and removing it here keeps it from the
        // next pass.
        EXPECT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        if (viaClose) ::DestroyWindow(pane);
    }
}

}  // namespace
