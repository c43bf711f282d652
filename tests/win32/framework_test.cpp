// The framework's own behaviour that the program relies on, on real windows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "testsupport.h"

namespace {

// Tests a framework of MFC-style classes on real windows: message maps, dialogs and nested modal
// loops, hosting of a control, module paths and strings in code page 932. The helper windows
// append what reaches them to g_log and the recording site to g_calls, and the tests compare these
// with the expected sequence. Both are globals shared between tests, so a test that compares g_log
// clears it first. Dialog tests go through TestDialog: DoModal creates the dialog, OnInitDialog
// posts WM_APP, and the script run by that message, or something it sets off, has to end the
// dialog or DoModal would not return.
class TestApp : public CWinApp {};
TestApp theApp;

// Entries are added in the order the handlers run, so comparing the whole vector checks order and
// absence of extra calls as well as presence.
std::vector<std::string> g_log;

// --- Message map dispatch -------------------------------------------------

class BaseWnd : public CWnd {
protected:
    // Each handler returns its own number (1 and 2 here, 10 in the derived class), so the result
    // of SendMessage alone tells which one answered.
    LRESULT OnPing(WPARAM, LPARAM) { g_log.push_back("base ping"); return 1; }
    LRESULT OnPong(WPARAM, LPARAM) { g_log.push_back("base pong"); return 2; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
    ON_MESSAGE(WM_APP + 1, OnPing)
    ON_MESSAGE(WM_APP + 2, OnPong)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
protected:
    // Returning 0 lets creation go on; -1 would make Windows destroy the window and CreateEx fail.
    int OnCreate(LPCREATESTRUCT) { g_log.push_back("create"); return 0; }
    LRESULT OnPing(WPARAM, LPARAM) { g_log.push_back("derived ping"); return 10; }
    // Default() hands the message on to the default procedure, which stores the title. Without it
    // the GetWindowText check for "hello" would fail.
    LRESULT OnSetText(WPARAM, LPARAM) { g_log.push_back("set text"); return Default(); }
    void OnClicked() { g_log.push_back("clicked 5"); }
    void OnMenu() { g_log.push_back("command 7"); }
    DECLARE_MESSAGE_MAP()
};
// The second argument links this map to BaseWnd's. WM_APP + 1 has an entry here, so the base
// handler is not reached; WM_APP + 2 has none and is found in the base.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_APP + 1, OnPing)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_BN_CLICKED(5, OnClicked)
    ON_COMMAND(7, OnMenu)
END_MESSAGE_MAP()

TEST(MessageMap, DispatchesToTheClassThenItsBasesThenTheDefault) {
    g_log.clear();
    DerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "w", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    // The creation message already reaches the object while CreateEx is running. The initial title
    // "w" is part of creation and leaves no "set text" entry.
    EXPECT_EQ(g_log, std::vector<std::string>{"create"});
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);

    g_log.clear();
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1), 10);
    EXPECT_EQ(wnd.SendMessage(WM_APP + 2), 2);
    // Neither map has WM_APP + 3, so the default procedure answers with 0 and the log stays as it
    // was.
    EXPECT_EQ(wnd.SendMessage(WM_APP + 3), 0);
    wnd.SetWindowText("hello");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(g_log, (std::vector<std::string>{"derived ping", "base pong", "set text"}));

    g_log.clear();
    // For a child window the menu argument is its control id, here 5. The button never gets
    // clicked: the notifications are sent by hand below, with its handle in lParam as a control
    // would send them.
    HWND button = ::CreateWindowExA(0, "BUTTON", "b", WS_CHILD, 0, 0, 10, 10, wnd.m_hWnd,
                                    reinterpret_cast<HMENU>(5), nullptr, nullptr);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    // Same id but another notification code, so the BN_CLICKED entry must not match; that is why
    // "clicked 5" is expected once.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(5, BN_DOUBLECLICKED), reinterpret_cast<LPARAM>(button));
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(7, 0), 0);  // menu
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(7, 1), 0);  // accelerator
    EXPECT_EQ(g_log, (std::vector<std::string>{"clicked 5", "command 7", "command 7"}));

    // DestroyWindow clears m_hWnd, so the handle is kept to check that its entry in the handle map
    // is gone too.
    HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

// --- Dialogs ----------------------------------------------------------------

class RecordingButton : public CButton {
public:
    // FALSE means the message is only observed and goes on to the next filter. Messages below
    // WM_APP are left out because input and paint messages come at unpredictable times and would
    // upset the expected log.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message >= WM_APP) g_log.push_back("button filter");
        return FALSE;
    }
protected:
    LRESULT OnProbe(WPARAM, LPARAM) { g_log.push_back("button got it"); return 42; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RecordingButton, CButton)
    ON_MESSAGE(WM_APP + 7, OnProbe)
    ON_MESSAGE(WM_APP + 8, OnProbe)
END_MESSAGE_MAP()

class RecordingTab : public CTabCtrl {
public:
    // Only the address is kept, to show that the very same structure arrived; it must not be read
    // once the message has been handled.
    const DRAWITEMSTRUCT* drawn = nullptr;
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn = dis; }
};

class RecordingWnd : public CWnd {
public:
    explicit RecordingWnd(const char* name) : name_(name) {}
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message >= WM_APP) g_log.push_back(name_ + " filter");
        return FALSE;
    }
private:
    std::string name_;
};

class TestDialog : public CDialog {
public:
    explicit TestDialog(CWnd* parent = nullptr) : CDialog(200, parent) {}
    std::function<void(TestDialog&)> script;     // runs once the loop runs
    std::function<void(TestDialog&)> onInit;     // runs in OnInitDialog
    std::function<void(TestDialog&)> then;       // runs on WM_APP + 9
    RecordingButton m_button;
    CComboBox m_combo;
    RecordingTab m_tab;
    LRESULT notifyResult = 5;
    bool consumeProbe = false;

    // Logs first, then may consume: with consumeProbe set, TRUE for WM_APP + 8 keeps that message
    // from the filters further up and from being dispatched.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message >= WM_APP) {
            g_log.push_back("dialog filter");
            if (consumeProbe && pMsg->message == WM_APP + 8) return TRUE;
        }
        return CDialog::PreTranslateMessage(pMsg);
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, 1001, m_button);
        DDX_Control(pDX, 1002, m_combo);
        DDX_Control(pDX, 1003, m_tab);
    }
    BOOL OnInitDialog() override {
        // The base call has to come first: it attaches the members through DoDataExchange, and
        // onInit already uses m_combo.
        CDialog::OnInitDialog();
        if (onInit) onInit(*this);
        ::PostMessageA(m_hWnd, WM_APP, 0, 0);
        return TRUE;
    }
    LRESULT OnStart(WPARAM, LPARAM) {
        if (script) script(*this);
        return 0;
    }
    LRESULT OnThen(WPARAM, LPARAM) {
        if (then) then(*this);
        return 0;
    }
    void OnTabNotify(NMHDR*, LRESULT* pResult) { *pResult = notifyResult; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_MESSAGE(WM_APP, OnStart)
    ON_MESSAGE(WM_APP + 9, OnThen)
    ON_NOTIFY(NM_CLICK, 1003, OnTabNotify)
END_MESSAGE_MAP()

TEST(Dialog, DialogInitDataFillsTheComboBoxBeforeOnInitDialog) {
    TestDialog dlg;
    std::vector<std::string> items;
    dlg.onInit = [&](TestDialog& d) {
        for (int i = 0; i < d.m_combo.GetCount(); ++i) {
            CString text;
            d.m_combo.GetLBText(i, text);
            items.push_back(text.GetString());
        }
        // Ends the dialog while it is still being initialized. DoModal must return this result all
        // the same; the WM_APP posted afterwards has no script to run.
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The middle entry is one double-byte character of code page 932 whose second byte is 0x5C,
    // the backslash, so it must come through as a pair.
    EXPECT_EQ(items, (std::vector<std::string>{"One", "\x95\x5c", "Two"}));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, DdxControlSubclassesTheDialogsControl) {
    TestDialog dlg;
    dlg.script = [](TestDialog& d) {
        EXPECT_EQ(d.m_button.m_hWnd, ::GetDlgItem(d.m_hWnd, 1001));
        EXPECT_EQ(d.m_button.SendMessage(WM_APP + 7), 42);  // the object's map
        CString text;
        d.m_button.GetWindowText(text);                     // the button's own procedure
        EXPECT_STREQ(text, "Press");
        d.EndDialog(7);
    };
    EXPECT_EQ(dlg.DoModal(), 7);
    // The button object outlives its window, so its handle has to be cleared when the dialog
    // destroys the control.
    EXPECT_EQ(dlg.m_button.m_hWnd, nullptr);
}

TEST(Dialog, CloseAndEscapeCancel_OkButtonOks) {
    TestDialog closed;
    closed.script = [](TestDialog& d) { ::PostMessageA(d.m_hWnd, WM_CLOSE, 0, 0); };
    EXPECT_EQ(closed.DoModal(), IDCANCEL);

    TestDialog escaped;
    // The key goes to the combo box, not to the dialog, so the modal loop has to turn it into
    // IDCANCEL. The lParam holds repeat count 1 and scan code 1, which is Esc.
    escaped.script = [](TestDialog& d) {
        ::SetFocus(d.m_combo.m_hWnd);
        ::PostMessageA(d.m_combo.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    };
    EXPECT_EQ(escaped.DoModal(), IDCANCEL);

    TestDialog ok;
    ok.script = [](TestDialog& d) { ::SendMessageA(::GetDlgItem(d.m_hWnd, IDOK), BM_CLICK, 0, 0); };
    EXPECT_EQ(ok.DoModal(), IDOK);
}

TEST(Dialog, NotifyResultAndOwnerDrawReflection) {
    TestDialog dlg;
    dlg.script = [](TestDialog& d) {
        NMHDR nm = {d.m_tab.m_hWnd, 1003, static_cast<UINT>(NM_CLICK)};
        EXPECT_EQ(d.SendMessage(WM_NOTIFY, 1003, reinterpret_cast<LPARAM>(&nm)), 5);
        // A dialog procedure's return value only says whether a message was handled; the real
        // result travels in DWLP_MSGRESULT, so the 5 is checked there as well.
        EXPECT_EQ(::GetWindowLongPtrA(d.m_hWnd, DWLP_MSGRESULT), 5);

        DRAWITEMSTRUCT dis = {};
        dis.CtlType = ODT_TAB;
        dis.CtlID = 1003;
        dis.hwndItem = d.m_tab.m_hWnd;
        // The message is sent to the dialog, which must pass it to the tab control named by
        // hwndItem, whose DrawItem then records the pointer.
        EXPECT_EQ(d.SendMessage(WM_DRAWITEM, 1003, reinterpret_cast<LPARAM>(&dis)), TRUE);
        EXPECT_EQ(d.m_tab.drawn, &dis);
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST(ModalLoop, FiltersRunFromTheTargetUpToTheMainWindowThenOutsideWindowsReachMain) {
    RecordingWnd mainWnd("main"), other("other");
    ASSERT_TRUE(mainWnd.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    theApp.m_pMainWnd = &mainWnd;

    TestDialog dlg;  // no parent: owned by the main window
    dlg.consumeProbe = true;
    bool ownerDisabled = false;
    dlg.script = [&](TestDialog& d) {
        ownerDisabled = !mainWnd.IsWindowEnabled();
        // Cleared here, not before DoModal, because the WM_APP that started this script went
        // through the filters itself and was logged.
        g_log.clear();
        ::PostMessageA(d.m_button.m_hWnd, WM_APP + 7, 0, 0);  // button, dialog, main; then dispatched
        ::PostMessageA(other.m_hWnd, WM_APP + 7, 0, 0);       // outside the main window's tree
        ::PostMessageA(d.m_button.m_hWnd, WM_APP + 8, 0, 0);  // the dialog's filter consumes it
        ::PostMessageA(d.m_hWnd, WM_APP + 9, 0, 0);
    };
    // Posted messages are taken in order, so ending on the last one guarantees that the three
    // probes have been through the loop.
    dlg.then = [](TestDialog& d) { d.EndDialog(IDOK); };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(mainWnd.IsWindowEnabled());
    // One row for each posted message. The second WM_APP + 7 skips the dialog because its target
    // lies outside the dialog's tree, and the last row is the WM_APP + 9 that ends the dialog.
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "button filter", "dialog filter", "main filter", "button got it",  //
                         "other filter", "main filter",                                     //
                         "button filter", "dialog filter",                                  //
                         "dialog filter", "main filter"}));
    // mainWnd is a local, while theApp lives on; a pointer left here would dangle for the dialogs
    // of later tests.
    theApp.m_pMainWnd = nullptr;
}

TEST(ModalLoop, QuitEndsEveryLoopAndStaysPosted) {
    TestDialog outer;
    INT_PTR innerResult = 0;
    // The outer script never calls EndDialog, so only the quit message, still pending after the
    // inner loop has ended, can bring the outer DoModal back with -1.
    outer.script = [&](TestDialog&) {
        TestDialog inner;
        inner.script = [](TestDialog&) { ::PostQuitMessage(3); };
        innerResult = inner.DoModal();
    };
    EXPECT_EQ(outer.DoModal(), -1);
    EXPECT_EQ(innerResult, -1);
    MSG msg;
    // Taking the message out also keeps it from ending the loops of later tests. Its exit code 3
    // must have survived both loops.
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

// --- Control containment ---------------------------------------------------

struct Call {
    DISPID dispid;
    WORD flags;
    std::vector<VARTYPE> types;   // first argument first
    std::vector<std::wstring> texts;
    std::vector<long> numbers;    // VT_I4 and VT_BOOL values
    // True when the single named argument is DISPID_PROPERTYPUT, which is how Automation marks the
    // new value in a property put.
    bool namedPut;
};

std::vector<Call> g_calls;
// The framework owns the site, so its destructor reports the deletion here instead of the test
// holding a pointer to it.
bool g_siteDeleted = false;

class RecordingSite : public CControlSite {
public:
    ~RecordingSite() override { g_siteDeleted = true; }
    HRESULT Invoke(DISPID dispid, WORD wFlags, DISPPARAMS* p, VARIANT* result) override {
        Call c{dispid, wFlags, {}, {}, {}, false};
        c.namedPut = p->cNamedArgs == 1 && p->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
        // Counting down restores the call's order: for the arguments 3 and "", rgvarg[0] holds ""
        // and rgvarg[1] holds 3, so 3 is recorded first. With no arguments the body does not run.
        for (UINT i = p->cArgs; i-- > 0;) {  // stored last argument first
            const VARIANT& v = p->rgvarg[i];
            c.types.push_back(v.vt);
            if (v.vt == VT_BSTR) c.texts.push_back(std::wstring(v.bstrVal, ::SysStringLen(v.bstrVal)));
            if (v.vt == VT_I4) c.numbers.push_back(v.lVal);
            if (v.vt == VT_BOOL) c.numbers.push_back(v.boolVal);
        }
        g_calls.push_back(c);
        // The call is recorded before it fails, so it counts among the eight expected calls. The
        // test expects this error to surface as COleDispatchException.
        if (dispid == 999) return DISP_E_MEMBERNOTFOUND;
        if (result) {
            result->vt = VT_I4;
            result->lVal = 77;
        }
        return S_OK;
    }
};

const CLSID kTestControl = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kUnknownControl = {0x87654321, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// The host window is created first, since the site is of no use without it; null reports failure
// to CreateControl. The returned site is deleted along with the control.
CControlSite* CreateTestControl(CWnd* host, LPCSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!host->CreateEx(0, nullptr, name, style, rect, parent, id)) return nullptr;
    return new RecordingSite;
}

TEST(ControlContainment, InvokeHelperPacksArgumentsForTheRegisteredControl) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    // Registered before containment is switched on, so the first CreateControl can fail only
    // because of the switch, not because the class is unknown.
    AfxRegisterControlClass(kTestControl, CreateTestControl);

    // Containment still off: nothing is created.
    CWnd off;
    EXPECT_FALSE(off.CreateControl(kTestControl, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent, 1));
    AfxEnableControlContainer();

    // No control registered: calls do nothing, an int result is 0.
    CWnd none;
    EXPECT_FALSE(none.CreateControl(kUnknownControl, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent, 1));
    static const BYTE kNone[] = "";
    // Starts at -1 so that a 0 afterwards proves InvokeHelper wrote the result even without a
    // control.
    long frame = -1;
    none.InvokeHelper(0x80, DISPATCH_METHOD, VT_I4, &frame, kNone);
    EXPECT_EQ(frame, 0);
    EXPECT_TRUE(g_calls.empty());

    g_calls.clear();
    g_siteDeleted = false;
    {
        CWnd control;
        ASSERT_TRUE(control.CreateControl(kTestControl, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 40),
                                          &parent, 7));
        EXPECT_EQ(::GetParent(control.m_hWnd), parent.m_hWnd);
        EXPECT_EQ(::GetDlgCtrlID(control.m_hWnd), 7);

        // Each list has one code per argument that follows. The arguments are variadic, so the
        // compiler cannot check them against the list; hence the L suffix on the VTS_I4 values.
        static const BYTE kText[] = VTS_BSTR;
        static const BYTE kBool[] = VTS_BOOL;
        static const BYTE kInt[] = VTS_I4;
        static const BYTE kIntText[] = VTS_I4 VTS_BSTR;
        control.InvokeHelper(0x66, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, kText, "C:\\\x95\x5c.swf");
        control.InvokeHelper(0x6A, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, kBool, TRUE);
        control.InvokeHelper(0x6A, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, kBool, FALSE);
        control.InvokeHelper(0x6B, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, kInt, -5L);
        control.InvokeHelper(0x70, DISPATCH_METHOD, VT_EMPTY, nullptr, kNone);
        frame = 0;
        control.InvokeHelper(0x80, DISPATCH_METHOD, VT_I4, &frame, kNone);
        control.InvokeHelper(0x99, DISPATCH_METHOD, VT_EMPTY, nullptr, kIntText, 3L, "");
        EXPECT_EQ(frame, 77);
        EXPECT_THROW(control.InvokeHelper(999, DISPATCH_METHOD, VT_EMPTY, nullptr, kNone), COleDispatchException);

        // An ASSERT, because the checks below index the vector up to element 6.
        ASSERT_EQ(g_calls.size(), 8u);
        EXPECT_EQ(g_calls[0].dispid, 0x66);
        EXPECT_EQ(g_calls[0].flags, DISPATCH_PROPERTYPUT);
        EXPECT_TRUE(g_calls[0].namedPut);
        EXPECT_EQ(g_calls[0].types, std::vector<VARTYPE>{VT_BSTR});
        EXPECT_EQ(g_calls[0].texts, std::vector<std::wstring>{L"C:\\\u8868.swf"});  // 表 from code page 932
        // The TRUE passed in is 1, but Automation's VARIANT_TRUE is -1, so InvokeHelper has to
        // convert it and not just copy the number.
        EXPECT_EQ(g_calls[1].numbers, std::vector<long>{VARIANT_TRUE});
        EXPECT_EQ(g_calls[2].numbers, std::vector<long>{VARIANT_FALSE});
        EXPECT_EQ(g_calls[3].numbers, std::vector<long>{-5});
        EXPECT_EQ(g_calls[4].flags, DISPATCH_METHOD);
        EXPECT_FALSE(g_calls[4].namedPut);
        EXPECT_TRUE(g_calls[4].types.empty());
        EXPECT_EQ(g_calls[6].types, (std::vector<VARTYPE>{VT_I4, VT_BSTR}));
        EXPECT_EQ(g_calls[6].numbers, std::vector<long>{3});
        EXPECT_EQ(g_calls[6].texts, std::vector<std::wstring>{L""});
        EXPECT_FALSE(g_siteDeleted);
    }
    EXPECT_TRUE(g_siteDeleted);  // with the control's window
}

// --- Module file names --------------------------------------------------------

// GetModuleFileNameA leaves a path that fills its buffer without a
// terminating zero: AfxGetModuleFileName reads any path whole, here a DLL's
// of more than 300 characters (LoadLibraryW takes one, CreateProcess does
// not) besides the program's own.
TEST(ModuleFileName, ReadsAPathOfAnyLengthWhole) {
    char own[MAX_PATH] = "";
    // A truncated path makes the call return the buffer size, so a smaller value proves that the
    // reference path is whole.
    ASSERT_LT(::GetModuleFileNameA(nullptr, own, sizeof own), sizeof own);
    EXPECT_STREQ(AfxGetModuleFileName(nullptr), own);

    const std::string folder = ts::MakeDeepFolder(300);
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "library.v2.dll";
    ASSERT_TRUE(::CopyFileW(ts::AnyLengthPath(ts::WinPath(TEST_DLL)).c_str(), ts::AnyLengthPath(path).c_str(), FALSE));
    HMODULE library = ::LoadLibraryW(ts::AnyLengthPath(path).c_str());
    // EXPECT, not ASSERT: a failure must not skip the removal of the file and the deep folder
    // below.
    EXPECT_NE(library, nullptr);
    if (library) {
        EXPECT_EQ(AfxGetModuleFileName(library).str(), path);
        ::FreeLibrary(library);
    }
    ::DeleteFileW(ts::AnyLengthPath(path).c_str());
    ts::RemoveDeepFolder(folder);
}

// --- CString on code page 932 -------------------------------------------------

TEST(CString, SearchesOnCharactersOfTheAnsiCodePage) {
    // The bytes below form double-byte characters only in this code page, so under another one the
    // test stops here.
    ASSERT_EQ(::GetACP(), 932u);
    CString path("C:\\\x95\x5c\x95\x5c");  // C:\表表: trail bytes 0x5C
    // Positions count bytes: the real backslash is at 2, and the two characters take 3-4 and 5-6.
    // A plain byte search would stop at the trail byte and give 6.
    EXPECT_EQ(path.ReverseFind('\\'), 2);
    EXPECT_EQ(CString("a.b.c").ReverseFind('.'), 3);
    CString text("  x  ");
    EXPECT_STREQ(text.Trim(), "x");
    CString formatted;
    formatted.Format("%d-%s", -3, "z");
    EXPECT_STREQ(formatted, "-3-z");
}

}  // namespace
