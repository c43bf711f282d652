// The program entry of a framework program: prepares the one application
// object and runs it.
#include <cstdlib>
#include <cstring>

#include "framework/framework.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
    CWinApp* app = AfxGetApp();
    if (!app) return 0;
    app->m_hInstance = hInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;

    // The default name is the file name without its extension: "C:\games\reel.exe" gives "reel".
    // With no backslash ReverseFind returns -1, and Mid(0) keeps the whole name.
    if (!app->m_pszAppName) {
        CString name = AfxGetModuleFileName(nullptr);
        name = name.Mid(name.ReverseFind('\\') + 1);
        int dot = name.ReverseFind('.');
        if (dot >= 0) name = name.Left(dot);
        app->m_pszAppName = _strdup(name);
    }
    // The sizeof is 5, since it counts the terminating null too.
    size_t n = std::strlen(app->m_pszAppName) + sizeof ".ini";
    char* profile = static_cast<char*>(std::malloc(n));
    std::strcpy(profile, app->m_pszAppName);
    std::strcat(profile, ".ini");
    app->m_pszProfileName = profile;

    BOOL run = FALSE;
    try {
        run = app->InitInstance();
    } catch (const CException& e) {
        e.ReportError();
    }
    // An exception leaves run FALSE, so it ends in ExitInstance just like a refused start.
    return run ? app->Run() : app->ExitInstance();
}
