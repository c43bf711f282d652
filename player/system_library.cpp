/*
 * Builds full system-directory paths for LoadLibraryA and asks GetVersionExA for the major
 * version.
 */
#include "player/system_library.h"

HMODULE LoadSystemLibrary(LPCSTR lpszName) {
    char path[MAX_PATH];
    const UINT n = ::GetSystemDirectoryA(path, MAX_PATH);
    // The count n leaves out the terminator, so this sum must stay below MAX_PATH: lstrcatA checks
    // no bounds.
    if (n == 0 || n + 1 + lstrlenA(lpszName) >= MAX_PATH) return nullptr;
    lstrcatA(path, "\\");
    lstrcatA(path, lpszName);
    return ::LoadLibraryA(path);
}

DWORD WindowsMajorVersion() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ::GetVersionExA(&info);
    return info.dwMajorVersion;
}
