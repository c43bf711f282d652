/*
 * Starts programs as real processes, finds their windows, and makes, reads and deletes the files
 * the tests work with. Tests wait through WaitUntil, which polls a condition while dispatching
 * this thread's messages; WaitForWindow and Process::WaitExit only supply the condition.
 * MakeProgram joins a stub and a payload into one file, and SettingsPath derives the settings file
 * from the program's name alone, so RemoveProgram needs nothing but the path.
 */
#include "testsupport.h"

#include <cstdio>

namespace ts {

std::string WinPath(const std::string& path) {
    // Only a leading slash marks a Unix path; an empty or relative one passes through with its
    // slashes as they are.
    if (path.empty() || path[0] != '/') return path;
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

Process::Process(const std::string& program, const std::string& arguments) {
    std::string line = "\"" + program + "\"";
    if (!arguments.empty()) line += " " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // The command line parameter is a writable buffer, hence &line[0]. On failure handle_ stays
    // null, which the other methods take as a process that is not running.
    if (!::CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return;
    ::CloseHandle(pi.hThread);
    // While this handle is open the system does not reuse the process id, so window searches by
    // Id() cannot hit another process.
    handle_ = pi.hProcess;
    id_ = pi.dwProcessId;
}

Process::~Process() {
    if (!handle_) return;
    if (Running()) Kill();
    ::CloseHandle(handle_);
}

// False also for a process that never started. On false *exitCode is left untouched.
bool Process::WaitExit(DWORD timeoutMs, DWORD* exitCode) {
    if (!handle_ || !WaitUntil([this] { return !Running(); }, timeoutMs, 10)) return false;
    if (exitCode) ::GetExitCodeProcess(handle_, exitCode);
    return true;
}

bool Process::Running() const { return handle_ && ::WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

// TerminateProcess returns before the process is gone, so up to 5 seconds are spent waiting; a
// running program's file could not be deleted. The exit code becomes 1.
void Process::Kill() {
    if (!handle_) return;
    ::TerminateProcess(handle_, 1);
    ::WaitForSingleObject(handle_, 5000);
}

namespace {
struct WindowQuery {
    DWORD pid;
    const char* cls;
    const char* title;
    std::vector<HWND> found;
};

// Returns TRUE for rejected windows too, since FALSE would end the enumeration.
BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam) {
    WindowQuery& q = *reinterpret_cast<WindowQuery*>(lParam);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hWnd, &pid);
    if (pid != q.pid) return TRUE;
    char text[256] = "";
    if (q.cls && (!::GetClassNameA(hWnd, text, sizeof text) || lstrcmpA(text, q.cls) != 0)) return TRUE;
    // Cleared so that the class name cannot be compared as the title if no title text is
    // delivered.
    text[0] = '\0';
    if (q.title && (::GetWindowTextA(hWnd, text, sizeof text), lstrcmpA(text, q.title) != 0)) return TRUE;
    q.found.push_back(hWnd);
    return TRUE;
}
}  // namespace

std::vector<HWND> TopLevelWindows(DWORD pid, const char* className, const char* title) {
    WindowQuery q{pid, className, title, {}};
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&q));
    return q.found;
}

void PumpMessages() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs, DWORD stepMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        PumpMessages();
        // Tested before the time check, so cond runs at least once, even with a timeout of 0. An
        // arriving message cuts the wait below short, so it may run more often than every stepMs.
        if (cond()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        if (::GetTickCount() - start >= timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, stepMs, QS_ALLINPUT);
    }
}

HWND WaitForWindow(DWORD pid, const char* className, const char* title, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil([&] {
        std::vector<HWND> w = TopLevelWindows(pid, className, title);
        found = w.empty() ? nullptr : w.front();
        return found != nullptr;
    }, timeoutMs);
    return found;
}

std::string UniqueName(const std::string& prefix) {
    static int counter = 0;
    char text[64];
    // The counter separates names made within one tick; the process id separates test programs
    // running side by side.
    std::snprintf(text, sizeof text, "%lu_%lu_%d", ::GetCurrentProcessId(), ::GetTickCount(), ++counter);
    return prefix + "_" + text;
}

std::string TempDir() {
    char dir[MAX_PATH] = "";
    ::GetTempPathA(sizeof dir, dir);
    return dir;
}

std::string MakeProgram(const std::string& stubPath, const std::vector<unsigned char>& payload,
                        const std::string& baseName, const std::string& programPath) {
    std::vector<unsigned char> bytes = ReadBytes(stubPath);
    if (bytes.empty()) return "";
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    std::string path = programPath.empty() ? TempDir() + UniqueName(baseName) + ".scr" : programPath;
    return WriteBytes(path, bytes) ? path : "";
}

void RemoveProgram(const std::string& programPath) {
    ::DeleteFileW(AnyLengthPath(programPath).c_str());
    ::DeleteFileA(SettingsPath(programPath).c_str());
}

std::wstring AnyLengthPath(const std::string& path) {
    const int n = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    // n counts the terminating zero: "ab" gives n = 3 and a string of 2. An empty path gives n = 1
    // and needs no conversion.
    std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], n);
    return L"\\\\?\\" + wide;
}

std::string MakeDeepFolder(size_t length) {
    std::string folder = TempDir() + UniqueName("deep");
    while (true) {
        if (folder.size() + 1 > length || !::CreateDirectoryW(AnyLengthPath(folder).c_str(), nullptr)) return "";
        // With a first folder of 50 characters and length 150, rest is 99, 58, 17 and 0: names of
        // 40, 40 and 16 are added, and 149 characters plus the backslash make 150.
        const size_t rest = length - folder.size() - 1;  // still to add: "\\" and a name, each time
        if (rest == 0) return folder + "\\";
        if (rest == 1) return "";  // no room for a name
        // Names of 40 characters, the last one what is left (never a lone backslash).
        size_t name = rest - 1;
        // A name of 41 is kept whole, because cutting it to 40 would leave room for a backslash
        // alone. From 42 on, at least one character remains for the next name.
        if (name >= 42) name = 40;
        folder += "\\" + std::string(name, 'd');
    }
}

void RemoveDeepFolder(const std::string& folder) {
    std::string path = folder.substr(0, folder.size() - 1);
    const std::string top = TempDir();
    // Goes from the innermost folder outwards and stops at the first that cannot be removed, such
    // as one with files in it. The length check keeps the temporary folder itself out of reach.
    while (path.size() > top.size() && ::RemoveDirectoryW(AnyLengthPath(path).c_str()))
        path.erase(path.find_last_of('\\'));
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    // Full sharing lets a file be read while another process has it open. A missing file and an
    // empty one both give an empty vector.
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    unsigned char buf[65536];
    DWORD n = 0;
    while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) bytes.insert(bytes.end(), buf, buf + n);
    ::CloseHandle(h);
    return bytes;
}

std::string ReadText(const std::string& path) {
    std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    HANDLE h = ::CreateFileW(AnyLengthPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    // A partial write counts as failure; an empty vector just leaves an empty file.
    bool ok = bytes.empty() || (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
                                n == bytes.size());
    ::CloseHandle(h);
    return ok;
}

// True for folders as well, since they have attributes too.
bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string SettingsFolder() {
    char dir[MAX_PATH] = "";
    ::GetWindowsDirectoryA(dir, sizeof dir);
    return std::string(dir) + "\\Moviedeck";
}

std::string SettingsPath(const std::string& programPath) {
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole text is the
    // name. Only the last extension goes: "a.b.scr" becomes "a.b.ini".
    std::string name = programPath.substr(programPath.find_last_of("\\/") + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return SettingsFolder() + "\\" + name + ".ini";
}

std::vector<std::string> IniSections(const std::string& text) {
    std::vector<std::string> sections;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a newline; pos then passes the end and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            sections.push_back(line.substr(1, line.size() - 2));
        pos = end + 1;
    }
    return sections;
}

std::string PeerTestsDir() {
    std::string dir = WinPath(REELSCREEN_SOURCE_DIR "/../shared/peer-tests");
    return FileExists(dir) ? dir : "";
}

}  // namespace ts
