// Watches a running screen saver from outside, for the soak run
// (tools/soak/run.sh): finds the full-screen window of the built-in player,
// then at every interval prints the process's private bytes, handle count,
// GDI and USER object counts and the frame the player shows. When the time
// is over it ends the screen saver with a key press, as a user would.
//
//   saver_probe <minutes> [<seconds between samples, default 60>]
//
// Exit code 0 when the screen saver ran to the end and ended on the key,
// 1 when it was not found, ended early or stopped answering.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Found {
    HWND player = nullptr;
    DWORD pid = 0;
};

BOOL CALLBACK FindPlayer(HWND top, LPARAM lParam) {
    HWND player = ::FindWindowExA(top, nullptr, "ReelscreenPlayer", nullptr);
    if (!player || !::IsWindowVisible(top)) return TRUE;
    auto* found = reinterpret_cast<Found*>(lParam);
    found->player = player;
    ::GetWindowThreadProcessId(top, &found->pid);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: saver_probe <minutes> [<seconds between samples>]\n");
        return 2;
    }
    const int minutes = std::atoi(argv[1]);
    const int interval = argc > 2 ? std::atoi(argv[2]) : 60;
    if (minutes < 1 || interval < 1) {
        std::fprintf(stderr, "saver_probe: minutes and seconds must be whole numbers from 1\n");
        return 2;
    }

    Found found;
    for (int i = 0; i < 600 && !found.player; ++i) {
        ::EnumWindows(FindPlayer, reinterpret_cast<LPARAM>(&found));
        if (!found.player) ::Sleep(500);
    }
    if (!found.player) {
        std::fprintf(stderr, "saver_probe: no screen saver window\n");
        return 1;
    }
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, found.pid);
    if (!process) {
        std::fprintf(stderr, "saver_probe: cannot open the screen saver's process\n");
        return 1;
    }
    // The player answers this registered message with the frame it shows.
    const UINT frameMessage = ::RegisterWindowMessageA("reelscreen.player.CurrentFrame");

    std::printf("%8s %12s %8s %8s %8s %8s\n", "seconds", "private_kb", "handles", "gdi", "user", "frame");
    const int samples = minutes * 60 / interval;
    for (int i = 0; i <= samples; ++i) {
        if (i > 0 && ::WaitForSingleObject(process, static_cast<DWORD>(interval) * 1000) != WAIT_TIMEOUT) {
            std::fprintf(stderr, "saver_probe: the screen saver ended early\n");
            return 1;
        }
        PROCESS_MEMORY_COUNTERS_EX memory = {};
        memory.cb = sizeof memory;
        ::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
        DWORD handles = 0;
        ::GetProcessHandleCount(process, &handles);
        const DWORD gdi = ::GetGuiResources(process, GR_GDIOBJECTS);
        const DWORD user = ::GetGuiResources(process, GR_USEROBJECTS);
        DWORD_PTR frame = 0;
        if (!::SendMessageTimeoutA(found.player, frameMessage, 0, 0, SMTO_ABORTIFHUNG, 10000, &frame)) {
            std::fprintf(stderr, "saver_probe: the screen saver does not answer\n");
            return 1;
        }
        std::printf("%8d %12lu %8lu %8lu %8lu %8lu\n", i * interval,
                    static_cast<unsigned long>(memory.PrivateUsage / 1024), static_cast<unsigned long>(handles),
                    static_cast<unsigned long>(gdi), static_cast<unsigned long>(user),
                    static_cast<unsigned long>(frame));
        std::fflush(stdout);
    }

    ::PostMessageA(found.player, WM_KEYDOWN, VK_SPACE, 0x00390001);
    if (::WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "saver_probe: the screen saver did not end on a key press\n");
        return 1;
    }
    return 0;
}
