// The screen saver's full-screen window (dialog template 102) and its
// version box (template 100).
#pragma once
#include "framework/framework.h"
#include "player/shockwave_flash.h"

class CMovieDialog : public CDialog {
public:
    explicit CMovieDialog(CWnd* pParent = nullptr);
    ~CMovieDialog() override;

    // Must be called before the dialog opens, because OnInitDialog reads the flag to decide
    // whether a movie starts.
    void SetScreenSaverMode(BOOL bScreenSaver) { m_bScreenSaver = bScreenSaver; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    void StartMovie();
    CString ExtractMovie();
    void ApplySettings();
    void SwitchDisplayMode();
    void ApplyTransparency();
    BOOL CheckPasswordOnClose();

protected:
    HICON m_hIcon;
    CShockwaveflash1 m_wndPlayer;
    BOOL m_bScreenSaver = FALSE;
    BOOL m_bMenu = TRUE;
    // Empty until ExtractMovie has run, and also when no temporary file could be made.
    CString m_strMovieFile;
    int m_nPlayMode = 0;
    int m_nStallReload = 0;
    // Tenths of a second left: a 200 ms tick with an unchanged frame takes off 2.
    int m_nStallCountdown = 0;
    int m_nLastFrame = 0;
    int m_nCursor = 0;
    BOOL m_bCloseOnLeft = FALSE;
    BOOL m_bCloseOnRight = FALSE;
    BOOL m_bCloseOnMove = FALSE;
    // Set on the 11th timer tick, about 2.2 seconds in; until then mouse movement does not close
    // the window.
    BOOL m_bMoveArmed = FALSE;
    int m_nTicks = 0;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnClose();
    void OnEndSession(BOOL bEnding);
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()
};

class CAboutDialog : public CDialog {
public:
    CAboutDialog();
};
