// Our small application framework over Win32: an application object,
// window and dialog classes with message maps, control wrappers, files,
// profile (INI) access and control containment. It keeps the familiar
// class and member names so the program reads like any framework program,
// but it is our own thin layer: every member maps to a few Win32 calls.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <oleauto.h>

#include <string>

class CWnd;
class CWinApp;
class CMenu;

// ---------------------------------------------------------------------------
// Run-time class information: each window class's record names the class,
// its size, its base and, with dynamic creation, the function that makes one.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    class CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    static const CRuntimeClass classCObject;
};

#define RUNTIME_CLASS(name) (&name::class##name)
#define DECLARE_DYNAMIC(name)                         \
public:                                               \
    static const CRuntimeClass class##name;           \
    const CRuntimeClass* GetRuntimeClass() const override;
#define DECLARE_DYNCREATE(name) \
    DECLARE_DYNAMIC(name)       \
    static CObject* CreateObject();
#define IMPLEMENT_RUNTIMECLASS_(name, base, create)                                          \
    const CRuntimeClass name::class##name = {#name, sizeof(name), create, RUNTIME_CLASS(base)}; \
    const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }
#define IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_RUNTIMECLASS_(name, base, nullptr)
#define IMPLEMENT_DYNCREATE(name, base)                \
    CObject* name::CreateObject() { return new name; } \
    IMPLEMENT_RUNTIMECLASS_(name, base, name::CreateObject)

// ---------------------------------------------------------------------------
// CString: an ANSI string in the system code page. Searches work on
// characters of that code page, so the trail byte of a double-byte
// character never matches a single-byte character.
class CString {
public:
    CString() = default;
    CString(const char* s) : s_(s ? s : "") {}
    CString(const char* s, int n) : s_(s, n) {}
    CString(const std::string& s) : s_(s) {}

    operator const char*() const { return s_.c_str(); }
    const char* GetString() const { return s_.c_str(); }
    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    const std::string& str() const { return s_; }

    CString& operator=(const char* s) { s_ = s ? s : ""; return *this; }
    friend CString operator+(const char* a, const CString& b) { return CString(a + b.s_); }
    CString& operator+=(const char* s) { s_ += s; return *this; }
    CString& operator+=(char c) { s_ += c; return *this; }
    friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + b); }
    friend bool operator==(const CString& a, const char* b) { return a.s_ == b; }
    friend bool operator!=(const CString& a, const char* b) { return a.s_ != b; }

    void Format(const char* fmt, ...);
    // Byte index of the first occurrence of sub, found on character
    // boundaries of the ANSI code page; -1 when absent.
    int ReverseFind(char ch) const;  // last occurrence, on character boundaries
    CString Left(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;
    CString& TrimLeft();   // blank, \t, \n, \v, \f, \r
    CString& TrimRight();
    CString& Trim() { TrimRight(); return TrimLeft(); }
    char* GetBuffer(int min_length);
    void ReleaseBuffer(int new_length = -1);

private:
    std::string s_;
};

// ---------------------------------------------------------------------------
// Message maps: static tables of (message, notification code, control id,
// signature, handler) walked by CWnd::OnWndMsg, base class last.
class CCmdTarget;
using AFX_PMSG = void (CCmdTarget::*)();

enum AfxSig {
    AfxSig_end = 0,
    AfxSig_v_v,          // void ()                         WM_CLOSE, WM_PAINT, BN_CLICKED, EN_KILLFOCUS
    AfxSig_i_CREATE,     // int (LPCREATESTRUCT)            WM_CREATE
    AfxSig_v_u_l,        // void (UINT, LPARAM)             WM_SYSCOMMAND
    AfxSig_h_v,          // HCURSOR ()                      WM_QUERYDRAGICON
    AfxSig_v_up,         // void (UINT_PTR)                 WM_TIMER
    AfxSig_v_u_pt,       // void (UINT, CPoint)             mouse messages
    AfxSig_v_b,          // void (BOOL)                     WM_ENABLE, WM_ENDSESSION
    AfxSig_v_u_u_u,      // void (UINT, UINT, UINT)         WM_KEYDOWN
    AfxSig_l_w_l,        // LRESULT (WPARAM, LPARAM)        ON_MESSAGE
    AfxSig_v_NMHDR_pl,   // void (NMHDR*, LRESULT*)         ON_NOTIFY
    AfxSig_v_DRAWITEM,   // void (int, LPDRAWITEMSTRUCT)    WM_DRAWITEM (parent side)
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;   // WM_COMMAND and WM_NOTIFY carry the code and id below
    UINT nCode;
    UINT nID;
    UINT nLastID;
    int nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                              \
protected:                                                 \
    static const AFX_MSGMAP* GetThisMessageMap();          \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
        using ThisClass [[maybe_unused]] = theClass;                                \
        using TheBaseClass = baseClass;                                             \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                \
            {0, 0, 0, 0, AfxSig_end, nullptr}};                          \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap;                                              \
    }

// The entry keeps the handler in one pointer type; the dispatcher casts it
// back to the type its signature code names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <class F>
AFX_PMSG AfxHandler(F fn) {
    return reinterpret_cast<AFX_PMSG>(fn);
}
template <class F>
F AfxHandlerAs(AFX_PMSG fn) {
    return reinterpret_cast<F>(fn);
}
#pragma GCC diagnostic pop

#define AFX_MAP_(msg, code, id, sig, type, fn) \
    {msg, code, id, id, sig, AfxHandler(static_cast<type>(fn))},

#define ON_WM_CLOSE() AFX_MAP_(WM_CLOSE, 0, 0, AfxSig_v_v, void (ThisClass::*)(), &ThisClass::OnClose)
#define ON_WM_PAINT() AFX_MAP_(WM_PAINT, 0, 0, AfxSig_v_v, void (ThisClass::*)(), &ThisClass::OnPaint)
#define ON_WM_CREATE() AFX_MAP_(WM_CREATE, 0, 0, AfxSig_i_CREATE, int (ThisClass::*)(LPCREATESTRUCT), &ThisClass::OnCreate)
#define ON_WM_SYSCOMMAND() AFX_MAP_(WM_SYSCOMMAND, 0, 0, AfxSig_v_u_l, void (ThisClass::*)(UINT, LPARAM), &ThisClass::OnSysCommand)
#define ON_WM_QUERYDRAGICON() AFX_MAP_(WM_QUERYDRAGICON, 0, 0, AfxSig_h_v, HCURSOR (ThisClass::*)(), &ThisClass::OnQueryDragIcon)
#define ON_WM_TIMER() AFX_MAP_(WM_TIMER, 0, 0, AfxSig_v_up, void (ThisClass::*)(UINT_PTR), &ThisClass::OnTimer)
#define ON_WM_LBUTTONDOWN() AFX_MAP_(WM_LBUTTONDOWN, 0, 0, AfxSig_v_u_pt, void (ThisClass::*)(UINT, CPoint), &ThisClass::OnLButtonDown)
#define ON_WM_ENABLE() AFX_MAP_(WM_ENABLE, 0, 0, AfxSig_v_b, void (ThisClass::*)(BOOL), &ThisClass::OnEnable)
#define ON_WM_KEYDOWN() AFX_MAP_(WM_KEYDOWN, 0, 0, AfxSig_v_u_u_u, void (ThisClass::*)(UINT, UINT, UINT), &ThisClass::OnKeyDown)
#define ON_WM_ENDSESSION() AFX_MAP_(WM_ENDSESSION, 0, 0, AfxSig_v_b, void (ThisClass::*)(BOOL), &ThisClass::OnEndSession)
#define ON_WM_DESTROY() AFX_MAP_(WM_DESTROY, 0, 0, AfxSig_v_v, void (ThisClass::*)(), &ThisClass::OnDestroy)
#define ON_MESSAGE(msg, fn) AFX_MAP_(msg, 0, 0, AfxSig_l_w_l, LRESULT (ThisClass::*)(WPARAM, LPARAM), &ThisClass::fn)
#define ON_COMMAND(id, fn) AFX_MAP_(WM_COMMAND, 0, id, AfxSig_v_v, void (ThisClass::*)(), &ThisClass::fn)
#define ON_CONTROL(code, id, fn) AFX_MAP_(WM_COMMAND, code, id, AfxSig_v_v, void (ThisClass::*)(), &ThisClass::fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_NOTIFY(code, id, fn) AFX_MAP_(WM_NOTIFY, (UINT)(code), id, AfxSig_v_NMHDR_pl, void (ThisClass::*)(NMHDR*, LRESULT*), &ThisClass::fn)

// ---------------------------------------------------------------------------
class CPoint : public POINT {
public:
    CPoint() { x = y = 0; }
    CPoint(int x0, int y0) { x = x0; y = y0; }
};

class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) : RECT(r) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

class CCmdTarget : public CObject {
public:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---------------------------------------------------------------------------
// Windows
class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;  // destroys a window that still exists

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Permanent objects are the ones the program attached; other handles get
    // a temporary object that lives until the process ends.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    BOOL Attach(HWND hWnd);
    HWND Detach();  // also gives a subclassed window its own procedure back
    // Routes the window's messages through this object (AfxWndProc); what the
    // message map leaves goes to the window's original procedure.
    BOOL SubclassWindow(HWND hWnd);

    // lpszClassName null: our default child window class. The object gets the
    // window's messages from its very first one (WM_NCCREATE).
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual BOOL DestroyWindow();

    // Control containment: creates the control registered for clsid (see
    // AfxRegisterControlClass) as this object's window. FALSE when control
    // containment is off, no control is registered for clsid or it fails.
    BOOL CreateControl(REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, void* pPersist = nullptr, BOOL bStorage = FALSE,
                       BSTR bstrLicKey = nullptr);
    // Late-bound call of the hosted control: packs the arguments described by
    // pbParamInfo (VTS_I4 long, VTS_BSTR const char* in the ANSI code page,
    // VTS_BOOL BOOL) into VARIANTs and calls its Invoke; a property put names
    // its value DISPID_PROPERTYPUT. vtRet VT_EMPTY or VT_I4 (pvRet a long*).
    // Does nothing when the window hosts no control (a VT_I4 result is then
    // 0); a failed Invoke throws COleDispatchException.
    void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                      const BYTE* pbParamInfo, ...);

    // Messages
    virtual BOOL PreTranslateMessage(MSG* pMsg);  // FALSE
    // Passes the message being handled on to the default processing: the
    // subclassed window's own procedure (DefWindowProc, DefDlgProc, a
    // control's procedure).
    LRESULT Default();
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }

    // Thin wrappers
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void SetWindowText(LPCSTR s) { ::SetWindowTextA(m_hWnd, s); }
    void GetWindowText(CString& s) const;
    BOOL RedrawWindow(LPCRECT r = nullptr, HRGN rgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, r, rgn, flags);
    }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
    }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    CMenu* GetSystemMenu(BOOL bRevert) const;

    // Dispatch entry used by the window procedure: OnWndMsg, else
    // DefWindowProc. Protected handlers are reached through the message map.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The message map walk, this class first and then its bases; TRUE when a
    // handler took the message. WM_COMMAND matches entries by notification
    // code and id (menus and accelerators as code 0), WM_NOTIFY by the
    // NMHDR's code and idFrom; WM_DRAWITEM first goes to OnChildNotify of
    // the control object that sent it.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Owner-draw reflected back from the parent to the control object; TRUE
    // when the control handled it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void PostNcDestroy() {}

    // Set when a control of a registered class is hosted in this window;
    // owned by this object and deleted with the window.
    class CControlSite* m_pCtrlSite = nullptr;

    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

protected:
    WNDPROC m_pfnSuper = nullptr;  // original procedure of the window
    const MSG* m_pCurrentMsg = nullptr;
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class CDialog;
private:
    void OnFinalDestroy();
};

// The filters of the message loops: PreTranslateMessage of every window
// object from the message's window up through GetParent (owners included)
// to the main window, then, when that walk did not reach the main window,
// the main window's own filter. TRUE when a filter consumed the message.
BOOL AfxPreTranslateMessage(MSG* pMsg);

// The framework's window procedure: looks the object up and calls WindowProc.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class CMenu {
public:
    HMENU m_hMenu = nullptr;
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) {
        return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
    }
};

// Device context for WM_PAINT handlers.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* wnd) : wnd_(wnd) { m_hDC = ::BeginPaint(wnd->m_hWnd, &m_ps); }
    ~CPaintDC() { ::EndPaint(wnd_->m_hWnd, &m_ps); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    operator HDC() const { return m_hDC; }
    HDC m_hDC;
    PAINTSTRUCT m_ps;
private:
    CWnd* wnd_;
};

// ---------------------------------------------------------------------------
class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};
// Binds a control object to the dialog's existing control (subclassing it).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Creates the dialog from its template, owned by the parent window (or,
    // with none, by the main window unless that is this dialog), disables
    // the owner and runs the modal loop: each queued message goes through
    // AfxPreTranslateMessage; what no filter consumed is translated and
    // dispatched. A dialog's own filter (CDialog::PreTranslateMessage) is
    // where the dialog manager (IsDialogMessage) sees keyboard input.
    // EndDialog or WM_QUIT (posted again for any outer loop) ends the loop;
    // the window is then destroyed. Returns the EndDialog value, -1 when the
    // dialog could not be created or the loop ended on WM_QUIT.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    // WM_INITDIALOG first runs the template's dialog-init data (resource
    // type 240: WORD id, WORD message 0x0403 combo box / 0x0401 list box
    // add-string, DWORD length, bytes; a WORD 0 ends), then OnInitDialog.
    // CDialog's version exchanges data (UpdateData(FALSE)) and returns TRUE.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // IDOK and IDCANCEL commands come here unless a message map takes them;
    // WM_CLOSE becomes IDCANCEL in the default processing (DefDlgProc).
    virtual void OnOK();      // UpdateData(TRUE), EndDialog(IDOK)
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    BOOL PreTranslateMessage(MSG* pMsg) override;  // the dialog manager

    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

protected:
    LPCSTR m_lpszTemplateName;
    CWnd* m_pParentWnd;
    // WM_INITDIALOG as above; a WM_NOTIFY result also goes to DWLP_MSGRESULT.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
private:
    void ExecuteDlgInit();
    bool m_bEnded = false;
    INT_PTR m_nModalResult = -1;
};

// ---------------------------------------------------------------------------
// Control wrappers: member objects bound with DDX_Control.
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int n) { SendMessage(BM_SETCHECK, n); }
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    void LimitText(int n) { SendMessage(EM_LIMITTEXT, n); }
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int n) { return static_cast<int>(SendMessage(CB_SETCURSEL, n)); }
    int AddString(LPCSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
    void GetLBText(int index, CString& text) const;
};

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    void SetRange(int lo, int hi, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGE, redraw, MAKELPARAM(lo, hi)); }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
};

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    LONG InsertItem(int item, LPCSTR text);
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
    void SetCurFocus(int item) { SendMessage(TCM_SETCURFOCUS, item); }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // Owner-drawn tabs: WM_DRAWITEM sent to the parent comes back here.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// The system's colour dialog, in its short form unless dwFlags asks for
// more (CC_RGBINIT is always added).
class CColorDialog {
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal();  // IDOK or IDCANCEL
    COLORREF GetColor() const { return m_cc.rgbResult; }
    CHOOSECOLORA m_cc;
private:
    CWnd* m_pParentWnd;
    static COLORREF s_customColors[16];  // the framework's own custom-colour table
};

// ---------------------------------------------------------------------------
// Files
struct CFileStatus {
    FILETIME m_ctime;   // creation, to the whole second
    FILETIME m_atime;   // last access
    FILETIME m_mtime;   // last write
    LONGLONG m_size;
    BYTE m_attribute;   // low eight bits of the file attributes
};

// Errors of the framework's operations leave through these exceptions. A
// window procedure catches them and shows the error in a message box, so
// the rest of the handler that raised one is skipped; so does WinMain for
// InitInstance.
class CException {
public:
    virtual ~CException() = default;
    virtual CString GetErrorMessage() const = 0;
    void ReportError() const;  // message box with the text, owned by no window
};

// Read, Write, Seek and SetStatus failures.
class CFileException : public CException {
public:
    explicit CFileException(DWORD osError, LPCSTR fileName = "") : m_lOsError(osError), m_strFileName(fileName) {}
    CString GetErrorMessage() const override;
    DWORD m_lOsError;
    CString m_strFileName;
};

// A hosted control refused a late-bound call.
class COleDispatchException : public CException {
public:
    COleDispatchException(HRESULT hr, DISPID dispid) : m_scError(hr), m_dispid(dispid) {}
    CString GetErrorMessage() const override;
    HRESULT m_scError;
    DISPID m_dispid;
};

class CFile {
public:
    enum OpenFlags {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareExclusive = 0x0010, shareDenyWrite = 0x0020, shareDenyRead = 0x0030, shareDenyNone = 0x0040,
        modeCreate = 0x1000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    ~CFile();  // closes, ignoring errors
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE when the file cannot be opened. Without modeCreate the file must
    // exist; with it, it is created or emptied. No share flag shares all.
    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags);
    UINT Read(void* buf, UINT count);
    void Write(const void* buf, UINT count);
    ULONGLONG Seek(LONGLONG off, UINT from);
    void Close();
    BOOL GetStatus(CFileStatus& rStatus) const;
    static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
    // Writes the times (those not zero) and the attribute byte back by file
    // name; throws CFileException on failure.
    static void SetStatus(LPCSTR lpszFileName, const CFileStatus& status);

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    CString m_strFileName;
};

// ---------------------------------------------------------------------------
// The application: one global object of a class derived from CWinApp. The
// framework's WinMain sets m_hInstance, m_lpCmdLine (the arguments after the
// program name, leading blanks removed), m_nCmdShow, the app name (the
// program file's base name unless the constructor got one) and the profile
// name "<app name>.ini", then calls InitInstance. When that returns FALSE,
// ExitInstance's result ends the process; otherwise Run does.
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;  // frees the app and profile names still set

    virtual BOOL InitInstance();  // TRUE
    virtual int ExitInstance();   // 0; writes nothing
    virtual int Run();  // the message loop, then ExitInstance

    // The private profile functions on the file m_pszProfileName names.
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int nDefault);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int nValue);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR lpszValue);

    void OnHelp();  // the program has no help file: nothing to show

    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCSTR m_pszAppName = nullptr;     // program file base name unless given
    LPCSTR m_pszProfileName = nullptr; // malloc'ed (free() it to replace it); "<app>.ini"
    CWnd* m_pMainWnd = nullptr;

    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;
};

// The framework's standard Help command.
#define ID_HELP 0xE146

CWinApp* AfxGetApp();
LPCSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
CWnd* AfxGetMainWnd();
// The full path of a module's file (nullptr: the program's), however long.
// GetModuleFileNameA fills a buffer that the path does not fit without a
// terminating zero (Windows XP, Wine), so the buffer grows until it fits.
// "" when the system reports no path.
CString AfxGetModuleFileName(HMODULE hModule);
void AfxEnableControlContainer();  // lets CWnd::CreateControl create controls

// ---------------------------------------------------------------------------
// Control containment: a control class registered under a class identifier.
// The hosted control is a window that answers late-bound calls.
class CControlSite {
public:
    virtual ~CControlSite() = default;
    // DISPATCH_METHOD or DISPATCH_PROPERTYPUT with the arguments in
    // pDispParams (as IDispatch::Invoke takes them).
    virtual HRESULT Invoke(DISPID dispid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult) = 0;
};
// The factory creates the control's window as host's own window (e.g.
// host->CreateEx with the control's window class; host's messages then go
// through its message map to the control's procedure) as a child of
// parent, and returns the site that answers its calls, or nullptr on
// failure. The framework owns the site: it deletes it when host's window is
// destroyed.
using ControlFactory = CControlSite* (*)(CWnd* host, LPCSTR windowName, DWORD style,
                                         const RECT& rect, CWnd* parent, UINT id);
void AfxRegisterControlClass(REFCLSID clsid, ControlFactory factory);

// VTS_* parameter descriptions for InvokeHelper (strings of VARTYPE bytes).
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
