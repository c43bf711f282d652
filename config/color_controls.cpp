#include "config/color_controls.h"

namespace {
// A disabled swatch shows this grey instead of its colour.
const COLORREF kDisabledGrey = 0x00C8D0D4;
const UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
}  // namespace

IMPLEMENT_DYNAMIC(CColorEdit, CEdit)

BEGIN_MESSAGE_MAP(CColorEdit, CEdit)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CColorEdit::OnKeyDown(UINT nChar, UINT, UINT) {
    // Losing the focus makes the dialog take the typed value over.
    if (nChar == VK_RETURN) ::SetFocus(nullptr);
    Default();
}

IMPLEMENT_DYNAMIC(CColorWnd, CWnd)

BEGIN_MESSAGE_MAP(CColorWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CColorWnd::CColorWnd() : m_nRed(255), m_nGreen(255), m_nBlue(255) {}

void CColorWnd::SetColor(int red, int green, int blue) {
    m_nRed = red;
    m_nGreen = green;
    m_nBlue = blue;
    RedrawWindow(nullptr, nullptr, kRedrawNow);
}

COLORREF CColorWnd::GetColor() const {
    return RGB(m_nRed & 0xFF, m_nGreen & 0xFF, m_nBlue & 0xFF);
}

void CColorWnd::OnPaint() {
    CPaintDC dc(this);
    HBRUSH brush = ::CreateSolidBrush(m_bEnabled ? GetColor() : kDisabledGrey);
    CRect rect;
    GetClientRect(rect);
    ::FillRect(dc, rect, brush);
    ::DeleteObject(brush);
}

void CColorWnd::OnLButtonDown(UINT, CPoint) {
    {
        CColorDialog dialog(GetColor());
        if (dialog.DoModal() == IDOK) {
            COLORREF chosen = dialog.GetColor();
            m_nRed = GetRValue(chosen);
            m_nGreen = GetGValue(chosen);
            m_nBlue = GetBValue(chosen);
        }
    }
    RedrawWindow(nullptr, nullptr, kRedrawNow);
    // Also after a cancelled choice: the dialog rewrites its edits from us.
    GetParent()->GetParent()->SendMessage(WM_COLOR_PICKED, 0, 0);
    Default();
}

void CColorWnd::OnEnable(BOOL bEnable) {
    Default();
    m_bEnabled = bEnable;
    RedrawWindow(nullptr, nullptr, kRedrawNow);
}
