// Control wrappers and the colour dialog.
#include "framework/framework.h"

// Connects the control wrappers to Win32 messages and the common colour dialog. List and tab calls
// become messages to the attached control, while owner-drawn tabs work in reverse, with
// WM_DRAWITEM arriving through OnChildNotify and passed to DrawItem. CColorDialog keeps its input
// and the chosen colour in one CHOOSECOLORA.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

void CComboBox::GetLBText(int index, CString& text) const {
    int n = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, index));
    // CB_ERR is -1, so a bad index gives an empty string. The length excludes the terminator: 5
    // characters need a buffer of 6.
    if (n < 0) {
        text.Empty();
        return;
    }
    SendMessage(CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.GetBuffer(n + 1)));
    text.ReleaseBuffer();
}

LONG CTabCtrl::InsertItem(int item, LPCSTR text) {
    TCITEMA tci = {};
    tci.mask = TCIF_TEXT;
    tci.pszText = const_cast<LPSTR>(text);
    return static_cast<LONG>(SendMessage(TCM_INSERTITEMA, item, reinterpret_cast<LPARAM>(&tci)));
}

BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *pResult = TRUE;
    return TRUE;
}

// Shared by every CColorDialog, so custom colours the user defines last until the process ends.
COLORREF CColorDialog::s_customColors[16];

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : m_cc(), m_pParentWnd(pParentWnd) {
    m_cc.lStructSize = sizeof m_cc;
    m_cc.rgbResult = clrInit;
    m_cc.lpCustColors = s_customColors;
    m_cc.Flags = dwFlags | CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal() {
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_cc.hwndOwner = owner ? owner->m_hWnd : nullptr;
    return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}
