/*
 * Builds small movies in memory and runs the screen saver on them as a separate process, which
 * tests drive and observe through its windows. Constructing a Saver creates the program and its
 * settings; Start then launches it and finds the dialog and player windows that the message
 * helpers need. Version overrides live in Wine's registry under the program's file name, and the
 * destructor clears them.
 */
#include "saver.h"

#include <cstdio>

#include "swfwriter.h"

namespace pt {

namespace {

// Takes pixels; SWF shapes are measured in twips, 20 to a pixel, so a width of 100 becomes 2000.
swfw::ShapeBuilder Rect(int x, int y, int w, int h, swfw::Color color) {
    swfw::ShapeBuilder s;
    s.style(-1, s.add_fill(swfw::Fill::solid(color)), -1);
    s.rect(x * 20, y * 20, w * 20, h * 20);
    return s;
}

Bytes Finish(const swfw::MovieWriter& m) {
    std::vector<uint8_t> bytes = m.finish(false);
    return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

// The red shape covers the left 100 of 200 pixels and the blue background shows in the rest. All
// twelve frames look alike, so a pixel check does not depend on timing.
Bytes ColourMovie() {
    swfw::MovieWriter m(6, 200, 150, 12);
    m.background({0, 0, 255});
    m.define_shape(1, Rect(0, 0, 100, 150, {255, 0, 0}));
    m.place(1, 1);
    for (int i = 0; i < 12; ++i) m.show_frame();
    return Finish(m);
}

// The stop action runs on the third frame, number 2 counting from 0. Three more frames follow, so
// a player that ignored it would report a higher number.
Bytes StopMovie() {
    swfw::MovieWriter m(6, 200, 150, 5);
    m.background({0, 0, 255});
    for (int i = 0; i < 6; ++i) {
        if (i == 2) m.action(swfw::Actions().stop());
        m.show_frame();
    }
    return Finish(m);
}

Bytes ButtonMovie() {
    swfw::MovieWriter m(6, 200, 150, 12);
    m.background({0, 0, 255});
    m.define_shape(1, Rect(0, 0, 100, 150, {255, 0, 0}));
    m.define_shape(2, Rect(0, 0, 200, 150, {0, 255, 0}));
    m.define_button(3, {{15, 1, 1, {}}}, {{0x004, swfw::Actions().goto_frame(1)}});
    m.place(1, 3);
    m.action(swfw::Actions().stop());
    m.show_frame();
    // Depth 2 lies above the button at depth 1, so reaching this frame turns the whole picture
    // green.
    m.place(2, 2);
    m.show_frame();
    return Finish(m);
}

// Windows gives the same number for the same string in every process of a session, so only the
// name has to be shared.
UINT FrameMessage() { return ::RegisterWindowMessageA("reelscreen.player.CurrentFrame"); }

Saver::Saver(const char* stub, const Bytes& movie, const std::string& settings, const std::string& programPath) {
    program = ts::MakeProgram(ts::WinPath(stub), movie, "player", programPath);
    ::CreateDirectoryA(ts::SettingsFolder().c_str(), nullptr);
    if (!settings.empty()) ts::WriteBytes(ts::SettingsPath(program), Bytes(settings.begin(), settings.end()));
}

// The process is released before its program file is removed, since Windows refuses to delete a
// running executable.
Saver::~Saver() {
    process_.reset();
    ReportVersion(program, "");
    ts::RemoveProgram(program);
}

bool Saver::Start(const std::string& arguments) {
    process_.reset(new ts::Process(program, arguments));
    if (!process_->Started()) return false;
    // Other arguments return once the process has started, with `dialog` and `player` not looked
    // up.
    if (arguments != "/s") return true;
    dialog = ts::WaitForWindow(process_->Id(), "#32770", nullptr, ts::kWaitMs);
    if (!dialog) return false;
    // The poll stores the handle in `player` itself, so its own result can be ignored and `player`
    // tested at the end.
    ts::WaitUntil([&] { return (player = ::FindWindowExA(dialog, nullptr, "ReelscreenPlayer", nullptr)) != nullptr; },
                  ts::kWaitMs);
    Settle();  // the window has finished its start-up
    return player != nullptr;
}

// Returns -1 when no answer comes within two seconds, which a caller polling for a frame number
// can treat as "not yet".
long Saver::Frame() const {
    DWORD_PTR frame = 0;
    if (!::SendMessageTimeoutA(player, FrameMessage(), 0, 0, SMTO_ABORTIFHUNG, 2000, &frame)) return -1;
    return static_cast<long>(frame);
}

void Saver::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    ::PostMessageA(player, message, wParam, lParam);
    Settle();
}

void Saver::Settle() const {
    // A sent message is handled only after the posted ones before it.
    DWORD_PTR ignored;
    ::SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
}

std::vector<std::string> MovieCopies(const Bytes& movie) {
    std::vector<std::string> found;
    const std::string dir = ts::TempDir();
    WIN32_FIND_DATAA data;
    HANDLE h = ::FindFirstFileA((dir + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return found;
    do {
        // Size is compared before content, so only hidden files of the right length are read.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            data.nFileSizeLow == movie.size() && ts::ReadBytes(dir + data.cFileName) == movie)
            found.push_back(dir + data.cFileName);
    } while (::FindNextFileA(h, &data));
    ::FindClose(h);
    return found;
}

COLORREF ScreenPixel(int x, int y) {
    HDC dc = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(nullptr, dc);
    return c;
}

// Call this before Start, because Wine picks the version as the process starts. An empty version
// deletes the program's whole key, including subkeys such as DllOverrides.
void ReportVersion(const std::string& programPath, const char* version) {
    const std::string name = programPath.substr(programPath.find_last_of('\\') + 1);
    const std::string key = "Software\\Wine\\AppDefaults\\" + name;
    HKEY h;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr))
        return;
    if (*version)
        ::RegSetValueExA(h, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), lstrlenA(version) + 1);
    ::RegCloseKey(h);
    if (!*version) ::RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace pt
