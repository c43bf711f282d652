// Stands in for the Windows 9x password components in the password tests:
// built as "PASSWORD.CPL" and as "MPR.DLL". Each call appends one line to
// %TEMP%\reelscreen-password.log naming this file's own path, so a test
// sees which copy was loaded; VerifyScreenSavePwd returns the number in
// %TEMP%\reelscreen-password.answer (0 when it is missing).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

HMODULE g_self;

void TempPath(const char* name, char* out) {
    ::GetTempPathA(MAX_PATH, out);
    lstrcatA(out, name);
}

void Log(const char* line) {
    char log[MAX_PATH], self[MAX_PATH];
    TempPath("reelscreen-password.log", log);
    ::GetModuleFileNameA(g_self, self, MAX_PATH);
    if (FILE* f = std::fopen(log, "ab")) {
        std::fprintf(f, "%s|%s\n", self, line);
        std::fclose(f);
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_self = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND hwnd) {
    // The cursor display count during the call: ShowCursor reports the
    // count after its change.
    const int count = ::ShowCursor(TRUE) - 1;
    ::ShowCursor(FALSE);
    char answerPath[MAX_PATH];
    TempPath("reelscreen-password.answer", answerPath);
    int answer = 0;
    if (FILE* f = std::fopen(answerPath, "r")) {
        if (std::fscanf(f, "%d", &answer) != 1) answer = 0;
        std::fclose(f);
    }
    char line[128];
    std::snprintf(line, sizeof line, "VerifyScreenSavePwd %s cursor %d",
                  hwnd && ::IsWindow(hwnd) ? "window" : "nowindow", count);
    Log(line);
    return answer;
}

extern "C" __declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND owner, DWORD a, DWORD b) {
    char line[256];
    std::snprintf(line, sizeof line, "PwdChangePasswordA %s %llu %lu %lu", provider,
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(owner)), a, b);
    Log(line);
    return 0;
}
