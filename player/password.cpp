/*
 * Reaches the Windows 9x screen saver password functions by looking them up in system libraries at
 * run time, one to verify on closing and one to change the password.
 */
#include "player/password.h"

#include "player/movie_dialog.h"
#include "player/system_library.h"

BOOL CMovieDialog::CheckPasswordOnClose() {
    if (WindowsMajorVersion() >= 5) return TRUE;
    HMODULE lib = LoadSystemLibrary("PASSWORD.CPL");
    if (!lib) return TRUE;
    using VerifyFn = BOOL(WINAPI*)(HWND);
    auto verify = reinterpret_cast<VerifyFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "VerifyScreenSavePwd")));
    if (!verify) {
        ::FreeLibrary(lib);
        return TRUE;
    }
    ::ShowCursor(TRUE);
    // ShowCursor keeps a count, so the call before the password box and the one after it must
    // balance.
    const BOOL ok = verify(m_hWnd);
    ::ShowCursor(FALSE);
    ::FreeLibrary(lib);
    return ok;
}

void ChangeSaverPassword(HWND hOwner) {
    HMODULE lib = LoadSystemLibrary("MPR.DLL");
    if (!lib) return;
    using ChangeFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
    auto change = reinterpret_cast<ChangeFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "PwdChangePasswordA")));
    if (change) change("SCRSAVE", hOwner, 0, nullptr);
    ::FreeLibrary(lib);
}
