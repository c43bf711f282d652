// CWinApp: the application object, its profile operations, and the
// exceptions' default report.
#include <cstdio>
#include <cstdlib>

#include "framework/framework.h"
#include "framework/internal.h"

namespace {
// Set by the CWinApp constructor and read by the Afx functions below; null while no application
// object exists.
CWinApp* g_pApp = nullptr;
}  // namespace

CWinApp::CWinApp(LPCSTR lpszAppName) {
    g_pApp = this;
    if (lpszAppName) m_pszAppName = _strdup(lpszAppName);
}

CWinApp::~CWinApp() {
    // Both names are released with free, so whatever is stored in them has to come from the malloc
    // family, as _strdup does.
    std::free(const_cast<char*>(m_pszAppName));
    std::free(const_cast<char*>(m_pszProfileName));
    // A later application object may have taken over the pointer, in which case it stays.
    if (g_pApp == this) g_pApp = nullptr;
}

// Holds no handlers of its own, just the end marker; the link to CCmdTarget's map lets a lookup
// continue there.
const AFX_MSGMAP* CWinApp::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}
const AFX_MSGMAP* CWinApp::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

// Pumps messages until AfxPumpMessage returns zero. The exit code is whatever ExitInstance
// returns.
int CWinApp::Run() {
    while (AfxPumpMessage()) {
    }
    return ExitInstance();
}

void CWinApp::OnHelp() {}

// Windows looks for a profile name without a full path in the Windows directory, so
// m_pszProfileName should carry the path.
UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int nDefault) {
    return ::GetPrivateProfileIntA(section, entry, nDefault, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR lpszDefault) {
    // Longer values are cut to 4095 bytes plus the terminator.
    char buf[4096];
    ::GetPrivateProfileStringA(section, entry, lpszDefault ? lpszDefault : "", buf, sizeof buf, m_pszProfileName);
    return CString(buf);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int nValue) {
    char text[16];
    // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes suffice.
    std::snprintf(text, sizeof text, "%d", nValue);
    return ::WritePrivateProfileStringA(section, entry, text, m_pszProfileName);
}

// A null value makes Windows delete the entry.
BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR lpszValue) {
    return ::WritePrivateProfileStringA(section, entry, lpszValue, m_pszProfileName);
}

CWinApp* AfxGetApp() { return g_pApp; }

LPCSTR AfxGetAppName() { return g_pApp ? g_pApp->m_pszAppName : nullptr; }

HINSTANCE AfxGetInstanceHandle() {
    // Falls back to the executable's own module while there is no application object or its handle
    // is not set.
    return g_pApp && g_pApp->m_hInstance ? g_pApp->m_hInstance : ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

CWnd* AfxGetMainWnd() { return g_pApp ? g_pApp->m_pMainWnd : nullptr; }

CString AfxGetModuleFileName(HMODULE hModule) {
    // Paths on NT reach 32767 characters, up to two bytes each in the ANSI
    // code page.
    for (DWORD size = MAX_PATH; size <= 0x20000; size *= 2) {
        std::string path(size, '\0');
        const DWORD n = ::GetModuleFileNameA(hModule, &path[0], size);
        // A truncated path returns the full buffer size, so only a smaller result is complete.
        // Sizes double from 260 to 66560, enough for 65534 bytes. A failed call returns 0 and ends
        // here with an empty string.
        if (n < size) return CString(path.c_str(), static_cast<int>(n));
    }
    return CString();
}

void CException::ReportError() const {
    // MessageBoxA shows "Error" as the title for a null caption, hence the empty string when there
    // is no name.
    LPCSTR caption = AfxGetAppName();
    ::MessageBoxA(nullptr, GetErrorMessage(), caption ? caption : "", MB_OK | MB_ICONEXCLAMATION);
}

CString CFileException::GetErrorMessage() const {
    // Starts empty so that the second line of the message is blank if Windows has no text for the
    // error code.
    char text[512] = "";
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, m_lOsError, 0, text,
                     sizeof text, nullptr);
    CString message;
    message.Format("%s\n%s", m_strFileName.GetString(), text);
    return message;
}

CString COleDispatchException::GetErrorMessage() const {
    CString message;
    message.Format("The player control refused call %ld (error 0x%08lX).", static_cast<long>(m_dispid),
                   static_cast<unsigned long>(m_scError));
    return message;
}
