#include "player/flash_wnd.h"

#include "player/extract_movie.h"
#include "player/policy.h"
#include "settings/profile.h"

IMPLEMENT_DYNAMIC(CFlashWnd, CWnd)

BEGIN_MESSAGE_MAP(CFlashWnd, CWnd)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CFlashWnd::CFlashWnd() = default;
CFlashWnd::~CFlashWnd() = default;

void CFlashWnd::StartPreview() {
    CRect rect;
    GetClientRect(&rect);
    m_wndPlayer.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, 0);
    const CString movie = ExtractMovie();
    if (!movie.IsEmpty()) m_wndPlayer.SetMovie(movie);
    ApplyPreviewSettings();
}

CString CFlashWnd::ExtractMovie() {
    return ExtractMovieFile(m_strMovieFile);
}

void CFlashWnd::ApplyPreviewSettings() {
    using namespace settings;
    ApplyBackgroundColor(m_wndPlayer);
    m_bMenu = ReadSwitch(kMenu, kDefaultOff);
    m_wndPlayer.SetLoop(ReadSwitch(kLoop, kDefaultOff));
}

BOOL CFlashWnd::PreTranslateMessage(MSG* pMsg) {
    if (player::PreviewSwallows(player::ClassifyInput(pMsg->message), m_bMenu != 0)) return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

void CFlashWnd::OnClose() {
    ::DeleteFileA(m_strMovieFile);
    ::PostQuitMessage(0);
    Default();
}

// The pane may go away without sending WM_CLOSE (the control panel closes):
// the preview then ends all the same, leaving no file and no process behind.
void CFlashWnd::OnDestroy() {
    ::DeleteFileA(m_strMovieFile);
    ::PostQuitMessage(0);
    Default();
}
