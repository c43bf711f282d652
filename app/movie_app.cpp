#include "app/movie_app.h"

#include <cstdlib>
#include <memory>

#include "app/command_line.h"
#include "app/settings_path.h"
#include "app/variant.h"
#include "config/config_dialog.h"
#include "player/builtin_player.h"
#include "player/flash_wnd.h"
#include "player/movie_dialog.h"
#include "player/password.h"

BEGIN_MESSAGE_MAP(CMovieApp, CWinApp)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CMovieApp theApp;

namespace {

// Used only as an existence test between processes: never waited on.
const char kMutexName[] = "Moviedeck";
HANDLE g_hMutex = nullptr;

// Takes the mutex; FALSE when it cannot be made or another process has it.
// A handle to an existing mutex is left for the system to close.
BOOL TakeMutex() {
    HANDLE h = ::CreateMutexA(nullptr, FALSE, kMutexName);
    if (!h || ::GetLastError() == ERROR_ALREADY_EXISTS) return FALSE;
    g_hMutex = h;
    return TRUE;
}

void CloseMutex() {
    if (g_hMutex) ::CloseHandle(g_hMutex);
    g_hMutex = nullptr;
}

bool IsLeadByte(unsigned char c) { return ::IsDBCSLeadByte(c) != FALSE; }

void RunConfigDialog(CWnd* owner) {
    auto dlg = std::make_unique<CConfigDialog>(owner);
    dlg->DoModal();
}

HWND HandleOf(long number) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(number)); }

}  // namespace

BOOL CMovieApp::InitInstance() {
    if (g_bClassic && !TakeMutex()) return FALSE;

    ::InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    RegisterBuiltinPlayer();
    InstallSettingsPath();

    CMovieDialog dlg(nullptr);
    CFlashWnd wnd;

    std::vector<std::string> arguments = startup::SplitCommandLine(::GetCommandLineA());
    arguments.erase(arguments.begin());
    startup::Request request = startup::ParseCommandLine(m_lpCmdLine, arguments, g_bClassic);

    switch (request.mode) {
    case startup::Mode::Configure:
        RunConfigDialog(request.handle ? CWnd::FromHandle(HandleOf(request.handle)) : nullptr);
        break;
    case startup::Mode::Preview: {
        // Without the pane there is nothing to size or parent the preview by.
        HWND pane = HandleOf(request.handle);
        if (!pane || !::IsWindow(pane)) break;
        CWnd* paneWnd = CWnd::FromHandle(pane);
        CRect rect;
        paneWnd->GetClientRect(&rect);
        wnd.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, paneWnd, 0);
        wnd.StartPreview();
        m_pMainWnd = &dlg;
        dlg.DoModal();
        CloseMutex();
        break;
    }
    case startup::Mode::ScreenSaver:
        if (!g_bClassic && !TakeMutex()) break;
        dlg.SetScreenSaverMode(TRUE);
        m_pMainWnd = &dlg;
        dlg.DoModal();
        CloseMutex();
        break;
    case startup::Mode::ChangePassword:
        ChangeSaverPassword(request.foregroundOwner ? ::GetForegroundWindow() : HandleOf(request.handle));
        break;
    }
    return FALSE;
}

int CMovieApp::ExitInstance() {
    if (m_pszProfileName) {
        std::free(const_cast<char*>(m_pszProfileName));
        m_pszProfileName = nullptr;
    }
    return CWinApp::ExitInstance();
}

// The settings file %WINDIR%\Moviedeck\<program base name>.ini becomes the
// profile, whole: a path too long for the system's profile functions is
// refused by them, which leaves the settings at their defaults, where a cut
// one would name another file.
void CMovieApp::InstallSettingsPath() {
    std::free(const_cast<char*>(m_pszProfileName));

    char windowsDir[MAX_PATH] = "";
    if (::GetWindowsDirectoryA(windowsDir, sizeof windowsDir) >= sizeof windowsDir) windowsDir[0] = '\0';
    ::CreateDirectoryA(startup::SettingsFolder(windowsDir).c_str(), nullptr);
    const std::string path =
        startup::SettingsPath(windowsDir, AfxGetModuleFileName(nullptr).str(), IsLeadByte);
    m_pszProfileName = _strdup(path.c_str());
}
