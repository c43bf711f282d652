// The background-colour controls of the settings dialog: the value edits
// that hand their number over on Enter, and the swatch that shows the colour
// and opens the system's colour dialog.
#pragma once
#include "framework/framework.h"

// Sent by the swatch to its parent's parent (the dialog) after every click.
constexpr UINT WM_COLOR_PICKED = WM_USER + 1;

// An edit that gives up the focus on Enter, so the dialog's kill-focus
// handler takes the typed value over at once.
class CColorEdit : public CEdit {
    DECLARE_DYNAMIC(CColorEdit)
public:
    ~CColorEdit() override = default;

protected:
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()
};

class CColorWnd : public CWnd {
    DECLARE_DYNAMIC(CColorWnd)
public:
    CColorWnd();
    ~CColorWnd() override = default;

    // Kept unchanged; only the low byte of each is shown and reported.
    void SetColor(int red, int green, int blue);
    COLORREF GetColor() const;

protected:
    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnEnable(BOOL bEnable);
    DECLARE_MESSAGE_MAP()

private:
    int m_nRed;
    int m_nGreen;
    int m_nBlue;
    BOOL m_bEnabled = FALSE;  // follows WM_ENABLE
};
