// Helpers for the Win32 tests that run under Wine: real processes, their
// windows, test program files and the files they leave.
//
// Paths are Windows paths. The build passes Unix paths (the tree lives on
// Wine's Z: drive); WinPath turns them into Windows paths.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace ts {

// "/work/x/y" -> "Z:\work\x\y"; a Windows path comes back unchanged.
std::string WinPath(const std::string& path);

// A started program. The destructor ends it if it still runs.
class Process {
public:
    // Runs program with the argument text (may be empty): the command line
    // is the quoted program path, a blank and the arguments. Check Started().
    Process(const std::string& program, const std::string& arguments);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return handle_ != nullptr; }
    DWORD Id() const { return id_; }
    // True when the process ended within the time; its exit code then goes
    // to *exitCode.
    bool WaitExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
    bool Running() const;
    void Kill();

private:
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
};

// Visible or hidden top-level windows of process pid whose class and title
// equal the given texts (nullptr: any).
std::vector<HWND> TopLevelWindows(DWORD pid, const char* className = nullptr, const char* title = nullptr);

// Dispatches the messages waiting for this thread.
void PumpMessages();

// How long a test waits for something that must happen: a process's start
// or end, a window, a reply. Generous, since 32-bit Wine runs emulated
// (qemu-i386) on machines that run no 32-bit code and a new program's first
// start there takes seconds; waiting for something that must not happen
// uses short times of its own.
constexpr DWORD kWaitMs = 30000;

// Polls cond every stepMs until it holds or timeoutMs pass; true if it held.
// Pumps this thread's messages meanwhile, so that the test's own windows
// answer the other processes (a child window of another process sends its
// parent messages when it is created or destroyed). WaitForWindow and
// Process::WaitExit wait the same way.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs, DWORD stepMs = 50);

// Waits for a top-level window of pid as TopLevelWindows finds it; nullptr
// on timeout.
HWND WaitForWindow(DWORD pid, const char* className, const char* title, DWORD timeoutMs);

// A name not used before in this machine's run: prefix, process id, counter.
std::string UniqueName(const std::string& prefix);

// The user's temporary folder, ending in a backslash.
std::string TempDir();

// Copies the stub and appends payload to make a test program file named
// <UniqueName(baseName)>.scr in the temporary folder, or at programPath
// when one is given; returns its path, or "" on failure. Remove it with
// RemoveProgram when done.
std::string MakeProgram(const std::string& stubPath, const std::vector<unsigned char>& payload,
                        const std::string& baseName = "saver", const std::string& programPath = "");
// Deletes the program file and its settings file.
void RemoveProgram(const std::string& programPath);

// Paths of MAX_PATH characters and more: the ANSI file functions stop
// there, the wide ones take an absolute path of any length with the "\\?\"
// prefix, which this gives. WriteBytes and RemoveProgram go through it.
std::wstring AnyLengthPath(const std::string& path);
// Nested new folders in the temporary folder, the innermost of which has a
// path of `length` characters with its trailing backslash (at least the
// temporary folder's and a name's); returns it, "" on failure.
// RemoveDeepFolder removes them once empty.
std::string MakeDeepFolder(size_t length);
void RemoveDeepFolder(const std::string& folder);

std::vector<unsigned char> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool FileExists(const std::string& path);

// The folder %WINDIR%\Moviedeck and the settings file of a program file:
// %WINDIR%\Moviedeck\<program base name>.ini.
std::string SettingsFolder();
std::string SettingsPath(const std::string& programPath);

// Names of the sections of an INI text, in file order.
std::vector<std::string> IniSections(const std::string& text);

// ../shared/peer-tests beside the repository, or "" when it is absent.
std::string PeerTestsDir();

}  // namespace ts
