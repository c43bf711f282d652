/*
 * Runs the movie window from its set-up to its close. With the screen saver flag set beforehand,
 * OnInitDialog covers the desktop and StartMovie creates the player, extracts the movie, loads it
 * and applies the settings; without the flag the window shrinks to nothing and no movie starts.
 * From then on the timer feeds the mouse arming and the stall watchdog, and PreTranslateMessage
 * filters input, both asking the player policy functions what to do. The temporary movie path is
 * shared by the extraction and the exits that delete the file.
 */
#include "player/movie_dialog.h"

#include "app/variant.h"
#include "player/extract_movie.h"
#include "player/movie_resource.h"
#include "player/policy.h"
#include "player/system_library.h"
#include "settings/profile.h"

CAboutDialog::CAboutDialog() : CDialog(IDD_ABOUTBOX) {}

BEGIN_MESSAGE_MAP(CMovieDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_CLOSE()
    ON_WM_ENDSESSION()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CMovieDialog::CMovieDialog(CWnd* pParent) : CDialog(IDD_MOVIE_DIALOG, pParent) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CMovieDialog::~CMovieDialog() = default;

BOOL CMovieDialog::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        char about[256] = "";
        ::LoadStringA(AfxGetResourceHandle(), IDS_ABOUTBOX, about, sizeof about);
        if (about[0]) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    if (m_bScreenSaver) {
        CRect desktop;
        ::GetWindowRect(::GetDesktopWindow(), &desktop);
        MoveWindow(desktop.left, desktop.top, desktop.Width(), desktop.Height(), TRUE);
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        StartMovie();
    } else {
        MoveWindow(0, 0, 0, 0, TRUE);
    }
    return TRUE;
}

void CMovieDialog::StartMovie() {
    CRect rect;
    GetWindowRect(&rect);
    m_wndPlayer.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, 0);
    const CString movie = ExtractMovie();
    if (!movie.IsEmpty()) m_wndPlayer.SetMovie(movie);
    // Comes last, since the settings act on the player window and may resize it.
    ApplySettings();
}

CString CMovieDialog::ExtractMovie() {
    return ExtractMovieFile(m_strMovieFile);
}

void CMovieDialog::ApplySettings() {
    using namespace settings;
    ApplyBackgroundColor(m_wndPlayer);
    if (ReadSwitch(kChangeResolution, kDefaultOff)) SwitchDisplayMode();
    if (ReadSwitch(kUseAlpha, kDefaultOff)) ApplyTransparency();
    m_bMenu = ReadSwitch(kMenu, kDefaultOff);
    m_wndPlayer.SetLoop(ReadSwitch(kLoop, kDefaultOff));
    m_nCursor = Read(kCursor, kDefaultOff);
    m_nPlayMode = Read(kPlayMode, kDefaultOff);
    m_nStallReload = m_nStallCountdown = player::StallReload(Read(kCount, kDefaultCountRuntime));
    SetTimer(1, 200, nullptr);
    m_bCloseOnLeft = ReadSwitch(kCloseLeft, kDefaultOff);
    m_bCloseOnRight = ReadSwitch(kCloseRight, kDefaultOff);
    m_bCloseOnMove = ReadSwitch(kCloseMove, kDefaultOff);
    if (ReadSwitch(kUseQuality, kDefaultOff)) {
        m_wndPlayer.SetQuality2(Read(kQualityType, kDefaultQualityType));
    }
}

void CMovieDialog::SwitchDisplayMode() {
    using namespace settings;
    const DWORD bits = static_cast<DWORD>(Read(kColorBits, kDefaultOff));
    const DWORD width = static_cast<DWORD>(Read(kWidth, kDefaultOff));
    const DWORD height = static_cast<DWORD>(Read(kHeight, kDefaultOff));
    const DWORD rate = static_cast<DWORD>(Read(kRefreshRate, kDefaultOff));

    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    // Bit depth, width, height and refresh rate must all match a mode the driver lists;
    // EnumDisplaySettingsA returns FALSE past the last one.
    for (DWORD i = 0; ::EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        if (mode.dmBitsPerPel != bits || mode.dmPelsWidth != width || mode.dmPelsHeight != height ||
            mode.dmDisplayFrequency != rate)
            continue;
        if (player::IsRefusedModeChange(::ChangeDisplaySettingsA(&mode, 0))) {
            ::ChangeDisplaySettingsA(nullptr, 0);
            // The quit message ends the dialog without WM_CLOSE: the movie
            // temp file would otherwise stay behind in the temp folder.
            ::DeleteFileA(m_strMovieFile);
            ::PostQuitMessage(0);
            return;
        }
    }

    // After an accepted change the desktop may have new dimensions, so the window and then the
    // player are fitted to it. With no matching mode the same steps fit them to the unchanged
    // desktop.
    CRect desktop;
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    MoveWindow(desktop.left, desktop.top, desktop.Width(), desktop.Height(), TRUE);
    CRect client;
    GetClientRect(&client);
    m_wndPlayer.MoveWindow(client.left, client.top, client.Width(), client.Height(), TRUE);
}

void CMovieDialog::ApplyTransparency() {
    // Layered windows came with Windows 2000, major version 5; the function is looked up by name
    // so that the program still loads where user32.dll lacks it.
    if (WindowsMajorVersion() < 5) return;
    HMODULE user32 = LoadSystemLibrary("user32.dll");
    if (!user32) return;
    using SetLayeredFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
    auto setLayered = reinterpret_cast<SetLayeredFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "SetLayeredWindowAttributes")));
    if (setLayered) {
        const int alpha = settings::Read(settings::kAlpha, settings::kDefaultAlpha);
        // The style must be set first: SetLayeredWindowAttributes fails on a window that is not
        // layered.
        ModifyStyleEx(0, WS_EX_LAYERED);
        // Clamping comes before the cast, which would turn 300 into 44.
        setLayered(m_hWnd, 0, static_cast<BYTE>(player::ClampAlpha(alpha)), LWA_ALPHA);
    }
    ::FreeLibrary(user32);
}

// Copies the settings into InputFlags, lets DecideInput judge the message, and carries out the
// answer in order: cursor, close, swallow.
BOOL CMovieDialog::PreTranslateMessage(MSG* pMsg) {
    player::InputFlags flags;
    flags.screenSaver = m_bScreenSaver != 0;
    flags.cursor = m_nCursor;
    flags.menu = m_bMenu != 0;
    flags.closeOnLeft = m_bCloseOnLeft == 1;
    flags.closeOnRight = m_bCloseOnRight == 1;
    flags.closeOnMove = m_bCloseOnMove == 1;
    flags.moveArmed = m_bMoveArmed == 1;
    const player::InputDecision d = player::DecideInput(player::ClassifyInput(pMsg->message), flags);
    if (d.hideCursor) ::SetCursor(nullptr);
    // SendMessage runs OnClose before it returns. If the password check refuses, the window stays
    // open and the input is still swallowed.
    if (d.close) SendMessage(WM_CLOSE);
    if (d.consume) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Arming runs whatever the play mode; the watchdog part is skipped for mode 0, which also saves
// asking the player for its frame.
void CMovieDialog::OnTimer(UINT_PTR) {
    const player::Arming arming = player::ArmingTick({m_nTicks, m_bMoveArmed != 0});
    m_nTicks = arming.ticks;
    m_bMoveArmed = arming.armed;

    if (m_nPlayMode != 0) {
        player::Watchdog watchdog{m_nLastFrame, m_nStallCountdown};
        const int frame = m_wndPlayer.CurrentFrame();
        switch (player::WatchdogTick(m_nPlayMode, m_nStallReload, frame, &watchdog)) {
        case player::WatchdogAction::Rewind:
            m_wndPlayer.SetFrameNum(0);
            m_wndPlayer.Play();
            break;
        case player::WatchdogAction::Advance:
            m_wndPlayer.SetFrameNum(m_wndPlayer.CurrentFrame() + 1);
            m_wndPlayer.Play();
            break;
        case player::WatchdogAction::None:
            break;
        }
        // The watchdog works on a local copy, so its frame and countdown are written back for the
        // next tick.
        m_nLastFrame = watchdog.lastFrame;
        m_nStallCountdown = watchdog.countdown;
    }
    Default();
}

void CMovieDialog::OnClose() {
    // A refused password returns before anything is undone, so the movie file and the display mode
    // stay as they are.
    if (!g_bClassic && !CheckPasswordOnClose()) return;
    // A null mode restores the display settings stored in the registry, undoing a change made by
    // SwitchDisplayMode.
    if (m_bScreenSaver) ::ChangeDisplaySettingsA(nullptr, 0);
    ::DeleteFileA(m_strMovieFile);
    ::PostQuitMessage(0);
    Default();
}

// The session ends (log-off, shut-down) without WM_CLOSE: the process is
// ended after this, and the movie temp file would stay behind.
void CMovieDialog::OnEndSession(BOOL bEnding) {
    if (bEnding) ::DeleteFileA(m_strMovieFile);
}

void CMovieDialog::OnSysCommand(UINT nID, LPARAM) {
    // Windows uses the low four bits of a system command itself, so 0x0012 must still match
    // 0x0010.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDialog about;
        about.DoModal();
    } else {
        Default();
    }
}

void CMovieDialog::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon: a client width of 36 and an icon width of 32 give (36 - 32 + 1) / 2 = 2.
    const int x = (rect.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (rect.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
}

HCURSOR CMovieDialog::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}
