// CDialog: template dialogs with their own modal loop, dialog-init data and
// dialog data exchange.
#include <cstring>
#include <string>

#include "framework/framework.h"
#include "framework/internal.h"

// Runs template dialogs modally over a modeless window: DoModal creates the dialog, disables its
// owner and pumps messages until EndDialog sets a flag or WM_QUIT arrives. During creation
// WM_INITDIALOG reaches OnWndMsg, which fills the lists from resource data and then calls
// OnInitDialog. By default UpdateData runs DoDataExchange at that point and again on OK. EndDialog
// only records the result; DoModal destroys the window after the loop.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// The dialog manager's procedure sees only what our window procedure leaves
// to DefDlgProc; WM_INITDIALOG never gets here.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Add-string messages as the dialog-init data numbers them.
constexpr WORD kInitListAddString = 0x0401;
constexpr WORD kInitComboAddString = 0x0403;

}  // namespace

BOOL AfxPumpMessage() {
    MSG msg;
    // GetMessage takes WM_QUIT off the queue, so it is posted again with the same exit code;
    // otherwise an outer loop would keep running after the nested one stops.
    if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return FALSE;
    }
    if (!AfxPreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return TRUE;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
    CWnd* main = AfxGetMainWnd();
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : (main && main != this ? main->m_hWnd : nullptr);
    // Reset before creation, because OnInitDialog runs inside it and may already call EndDialog;
    // the loop below is then not entered.
    m_bEnded = false;
    m_nModalResult = -1;

    struct Args {
        LPCSTR name;
        HWND owner;
    } args{m_lpszTemplateName, owner};
    if (!AfxCreateHooked(this, [](void* p) {
            const Args& a = *static_cast<Args*>(p);
            return ::CreateDialogParamA(AfxGetResourceHandle(), a.name, a.owner, AfxDlgProc, 0);
        }, &args))
        return -1;

    // An owner that was already disabled, say by another modal dialog, stays disabled afterwards.
    bool reenable = owner && ::IsWindowEnabled(owner);
    if (reenable) ::EnableWindow(owner, FALSE);
    if (!m_bEnded && !IsWindowVisible()) ShowWindow(SW_SHOWNORMAL);
    while (!m_bEnded && AfxPumpMessage()) {
    }
    // The owner gets the activation back before this window goes.
    if (reenable) ::EnableWindow(owner, TRUE);
    DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = true;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::OnOK() {
    // Saving comes first, so an exception from DoDataExchange skips EndDialog and the dialog stays
    // open.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_INITDIALOG) {
        // The lists are filled first so that OnInitDialog can already select among their entries.
        ExecuteDlgInit();
        *pResult = OnInitDialog();
        return TRUE;
    }
    if (!CWnd::OnWndMsg(message, wParam, lParam, pResult)) return FALSE;
    if (message == WM_NOTIFY) ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, *pResult);
    return TRUE;
}

void CDialog::ExecuteDlgInit() {
    HINSTANCE inst = AfxGetResourceHandle();
    HRSRC res = ::FindResourceA(inst, m_lpszTemplateName, MAKEINTRESOURCEA(240));
    if (!res) return;
    const BYTE* p = static_cast<const BYTE*>(::LockResource(::LoadResource(inst, res)));
    const BYTE* end = p + ::SizeofResource(inst, res);
    while (p && p + 2 <= end) {
        WORD id, msg;
        DWORD len;
        std::memcpy(&id, p, 2);
        // The closing zero WORD may be the last two bytes, so it is tested before a full
        // eight-byte header is required. A record with a 4-byte text advances p by 8 + 4 = 12 in
        // all.
        if (id == 0 || p + 8 > end) break;
        std::memcpy(&msg, p + 2, 2);
        std::memcpy(&len, p + 4, 4);
        p += 8;
        if (len > static_cast<DWORD>(end - p)) break;
        std::string text(reinterpret_cast<const char*>(p), len);
        if (msg == kInitComboAddString)
            ::SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        else if (msg == kInitListAddString)
            ::SendDlgItemMessageA(m_hWnd, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        p += len;
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // UpdateData can run this more than once; a control object that already has a window is left
    // alone rather than subclassed again.
    if (!rControl.m_hWnd) rControl.SubclassWindow(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC));
}
