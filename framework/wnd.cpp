// CWnd: the handle maps, window creation, subclassing and the message map
// dispatcher.
#include <unordered_map>

#include "framework/framework.h"
#include "framework/internal.h"

IMPLEMENT_DYNAMIC(CWnd, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root map holds only the end marker and has no base, which is where FindEntry's walk
    // stops.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// One GUI thread: plain maps, no locks.
std::unordered_map<HWND, CWnd*>& PermanentMap() {
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

// Objects for handles the program never attached. They are never freed:
// a pointer FromHandle returned stays valid until the process ends.
std::unordered_map<HWND, CWnd*>& TemporaryMap() {
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

// The object waiting for the window that the current creation call makes.
CWnd* g_pWndInit = nullptr;

// Attaches the first window created while g_pWndInit is set, before it gets
// any message. IME windows that the system creates on the way are skipped.
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    // The window exists at this point but has received nothing yet, so subclassing here lets the
    // object see its creation messages too.
    if (code == HCBT_CREATEWND && g_pWndInit) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        char cls[8] = "";
        ::GetClassNameA(hWnd, cls, sizeof cls);
        if (lstrcmpiA(cls, "IME") != 0) {
            CWnd* wnd = g_pWndInit;
            // Cleared first, so that further windows created during this call, such as children
            // made in a WM_CREATE handler, are not taken for the same object.
            g_pWndInit = nullptr;
            wnd->SubclassWindow(hWnd);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

const char kDefaultClass[] = "ReelscreenWnd";

void RegisterDefaultClass() {
    WNDCLASSA wc = {};
    if (::GetClassInfoA(AfxGetInstanceHandle(), kDefaultClass, &wc)) return;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    // Messages reach the object through subclassing, not through the class. This procedure becomes
    // m_pfnSuper and so handles what the object leaves alone.
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kDefaultClass;
    ::RegisterClassA(&wc);
}

// Searches the most derived map first, so a derived class's entry hides its base's. Commands and
// notifications must also match the code and fall within nID to nLastID, both included: a range of
// 100 to 109 takes id 109 but not 110. Other messages match by number alone.
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != message) continue;
            if (message != WM_COMMAND && message != WM_NOTIFY) return e;
            if (e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
        }
    }
    return nullptr;
}

CPoint PointOf(LPARAM lParam) {
    // The casts keep the sign: a low word of 0xFFFB is x = -5, as happens when the mouse is
    // captured and leaves the window on the left.
    return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

}  // namespace

BOOL AfxCreateHooked(CWnd* wnd, HWND (*create)(void*), void* context) {
    // Creation can nest, for instance when a WM_CREATE handler creates a child. The previous
    // waiting object is put back afterwards, whether or not the inner call used its own.
    CWnd* outer = g_pWndInit;
    g_pWndInit = wnd;
    HHOOK hook = ::SetWindowsHookExA(WH_CBT, CreationHook, nullptr, ::GetCurrentThreadId());
    HWND hWnd = create(context);
    ::UnhookWindowsHookEx(hook);
    g_pWndInit = outer;
    // The null test comes first: a creation that fails late has already run OnFinalDestroy, and
    // PostNcDestroy may have deleted wnd.
    return hWnd != nullptr && wnd->m_hWnd == hWnd;
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // Destroying a subclassed window runs OnFinalDestroy, which clears m_hWnd and m_pCtrlSite, so
    // the lines below then find nothing to do. The derived part is already gone here, so virtual
    // calls made meanwhile end in CWnd's own versions.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    if (m_hWnd) Detach();
    delete m_pCtrlSite;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    auto it = PermanentMap().find(hWnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hWnd)) return wnd;
    CWnd*& temp = TemporaryMap()[hWnd];
    if (!temp) {
        temp = new CWnd;
        // Set directly instead of through Attach, so the window keeps its own procedure and
        // FromHandlePermanent still does not know it.
        temp->m_hWnd = hWnd;
    }
    return temp;
}

// Keeps the pairing one to one: fails when this object already has a window or the window already
// has a permanent object. It does not redirect messages; SubclassWindow does.
BOOL CWnd::Attach(HWND hWnd) {
    if (!hWnd || m_hWnd || FromHandlePermanent(hWnd)) return FALSE;
    PermanentMap()[hWnd] = this;
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (!hWnd) return nullptr;
    // The old procedure goes back only while ours is still the current one. If someone subclassed
    // the window after us, writing it would cut them out of the chain.
    if (m_pfnSuper && ::GetWindowLongPtrA(hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(AfxWndProc))
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    PermanentMap().erase(hWnd);
    m_hWnd = nullptr;
    return hWnd;
}

// Attach comes first, so that AfxWndProc finds the object in the map from the first message it
// gets.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd)) return FALSE;
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void*) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (m_hWnd) return FALSE;
    if (!lpszClassName) {
        // Registers on first use; later calls find the class and return at once.
        RegisterDefaultClass();
        lpszClassName = kDefaultClass;
    }
    // The lambda captures nothing, so that it converts to the plain function pointer
    // AfxCreateHooked takes. Its arguments travel through this struct, which outlives the call.
    // CreateWindowExA wants a size, not corners: a rect of 10, 20, 110, 70 becomes 100 by 50 at
    // (10, 20). The id parameter means a control id only for child windows; for others it would be
    // read as a menu handle, hence null.
    struct Args {
        DWORD exStyle;
        LPCSTR cls, name;
        DWORD style;
        const RECT* rect;
        HWND parent;
        HMENU id;
    } args{dwExStyle, lpszClassName, lpszWindowName, dwStyle, &rect,
           pParentWnd ? pParentWnd->m_hWnd : nullptr,
           (dwStyle & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)) : nullptr};
    return AfxCreateHooked(this, [](void* p) {
        const Args& a = *static_cast<Args*>(p);
        return ::CreateWindowExA(a.exStyle, a.cls, a.name, a.style, a.rect->left, a.rect->top,
                                 a.rect->right - a.rect->left, a.rect->bottom - a.rect->top,
                                 a.parent, a.id, AfxGetInstanceHandle(), nullptr);
    }, &args);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Lets a handler pass on the message being handled, with the parameters it arrived with, even if
// the handler changed its own copies. Outside a message it does nothing and returns 0.
LRESULT CWnd::Default() {
    if (!m_pCurrentMsg) return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // CallWindowProcA is required here, because the stored value may be a handle to a procedure
    // and not a callable address.
    if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

// Returns TRUE when a handler took the message, with its answer in pResult. On FALSE, WindowProc
// goes on to the default procedure.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    UINT code = 0, id = 0;
    if (message == WM_COMMAND) {
        // Menus and accelerators send no control handle, and an accelerator has 1 in the high
        // word. Using 0 for both lets one map entry serve the menu item and its shortcut.
        code = lParam ? HIWORD(wParam) : 0;
        id = LOWORD(wParam);
    } else if (message == WM_NOTIFY) {
        const NMHDR* nm = reinterpret_cast<const NMHDR*>(lParam);
        code = nm->code;
        id = static_cast<UINT>(nm->idFrom);
    } else if (message == WM_DRAWITEM) {
        const DRAWITEMSTRUCT* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // An owner-drawn control gets the first chance to draw itself, before the parent's map is
        // searched. For a menu, hwndItem holds a menu handle, which must not be looked up as a
        // window.
        CWnd* control = dis->CtlType == ODT_MENU ? nullptr : FromHandlePermanent(dis->hwndItem);
        if (control && control->OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
    }

    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), message, code, id);
    if (!e) return FALSE;

    CCmdTarget* target = this;
    auto pfn = e->pfn;
    LRESULT r = 0;
    // The signature tells how to unpack wParam and lParam and which type to give the stored
    // pointer. It must match the handler's real declaration, as the call is made through that
    // type. Handlers that return nothing leave r at 0.
    switch (e->nSig) {
    case AfxSig_v_v:
        (target->*pfn)();
        break;
    case AfxSig_i_CREATE:
        r = (target->*AfxHandlerAs<int (CCmdTarget::*)(LPCREATESTRUCT)>(pfn))(
            reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
    case AfxSig_v_u_l:
        (target->*AfxHandlerAs<void (CCmdTarget::*)(UINT, LPARAM)>(pfn))(static_cast<UINT>(wParam), lParam);
        break;
    case AfxSig_h_v:
        r = reinterpret_cast<LRESULT>((target->*AfxHandlerAs<HCURSOR (CCmdTarget::*)()>(pfn))());
        break;
    case AfxSig_v_up:
        (target->*AfxHandlerAs<void (CCmdTarget::*)(UINT_PTR)>(pfn))(wParam);
        break;
    case AfxSig_v_u_pt:
        (target->*AfxHandlerAs<void (CCmdTarget::*)(UINT, CPoint)>(pfn))(static_cast<UINT>(wParam), PointOf(lParam));
        break;
    case AfxSig_v_b:
        (target->*AfxHandlerAs<void (CCmdTarget::*)(BOOL)>(pfn))(static_cast<BOOL>(wParam));
        break;
    case AfxSig_v_u_u_u:
        (target->*AfxHandlerAs<void (CCmdTarget::*)(UINT, UINT, UINT)>(pfn))(
            static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_l_w_l:
        r = (target->*AfxHandlerAs<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
        break;
    case AfxSig_v_NMHDR_pl:
        (target->*AfxHandlerAs<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(reinterpret_cast<NMHDR*>(lParam), &r);
        break;
    case AfxSig_v_DRAWITEM:
        (target->*AfxHandlerAs<void (CCmdTarget::*)(int, LPDRAWITEMSTRUCT)>(pfn))(
            static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        r = TRUE;
        break;
    default:
        return FALSE;
    }
    *pResult = r;
    return TRUE;
}

// Runs once the window has handled its last message. PostNcDestroy must stay last, since an
// override may delete this object; Detach and the main window pointer are dealt with while it
// still exists.
void CWnd::OnFinalDestroy() {
    Detach();
    delete m_pCtrlSite;
    m_pCtrlSite = nullptr;
    if (CWinApp* app = AfxGetApp())
        if (app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    PostNcDestroy();
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (!wnd) return ::DefWindowProcA(hWnd, message, wParam, lParam);
    MSG msg = {hWnd, message, wParam, lParam, 0, {0, 0}};
    // A handler can cause another message to the same window before it returns. Saving and
    // restoring the pointer keeps Default() on the right message at each level.
    const MSG* outer = wnd->m_pCurrentMsg;
    wnd->m_pCurrentMsg = &msg;
    LRESULT result = 0;
    // Exceptions must not travel through the system's code that called this procedure, so they are
    // reported here and the result stays 0.
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (const CException& e) {
        e.ReportError();
    }
    wnd->m_pCurrentMsg = outer;
    // Detaching waits until WindowProc is done, because the default handling of WM_NCDESTROY still
    // needs m_pfnSuper. The handle is compared in case a handler already detached it. After
    // OnFinalDestroy, wnd may be gone and is not touched.
    if (message == WM_NCDESTROY && wnd->m_hWnd == hWnd) wnd->OnFinalDestroy();
    return result;
}

// Offers the message to the target window's object, then to each parent's, up to the main window.
// The first TRUE ends the search and marks the message as consumed.
BOOL AfxPreTranslateMessage(MSG* pMsg) {
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    HWND stop = main ? main->m_hWnd : nullptr;
    bool reachedMain = false;
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(h))
            if (wnd->PreTranslateMessage(pMsg)) return TRUE;
        if (h == stop) {
            reachedMain = true;
            break;
        }
    }
    // When the walk did not pass the main window, it still gets a turn at the end, so its
    // shortcuts work from separate windows too.
    return stop && !reachedMain && main->PreTranslateMessage(pMsg);
}

void CWnd::GetWindowText(CString& s) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, s.GetBuffer(n + 1), n + 1);
    // Drops the room for the null and anything unused, as the reported length can be larger than
    // the text.
    s.ReleaseBuffer();
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE));
    // A bit in both remove and add ends up set. No change returns FALSE and skips the
    // repositioning, whatever flags says.
    DWORD changed = (style & ~remove) | add;
    if (changed == style) return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    HMENU hMenu = ::GetSystemMenu(m_hWnd, bRevert);
    // Null also follows from bRevert TRUE, where Windows resets the menu and returns no handle.
    if (!hMenu) return nullptr;
    // Like window handles: one object per menu handle, kept until the end.
    static std::unordered_map<HMENU, CMenu*> menus;
    CMenu*& menu = menus[hMenu];
    if (!menu) {
        menu = new CMenu;
        menu->m_hMenu = hMenu;
    }
    return menu;
}
