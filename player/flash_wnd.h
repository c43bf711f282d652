// The preview window: plays the movie inside the Display control panel's
// preview pane with the background colour, menu and loop settings only.
#pragma once
#include "framework/framework.h"
#include "player/shockwave_flash.h"

class CFlashWnd : public CWnd {
    DECLARE_DYNAMIC(CFlashWnd)
public:
    CFlashWnd();
    ~CFlashWnd() override;

    void StartPreview();
    void ApplyPreviewSettings();
    CString ExtractMovie();
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CShockwaveflash1 m_wndPlayer;
    CString m_strMovieFile;
    BOOL m_bMenu = TRUE;

    void OnClose();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
