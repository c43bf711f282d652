#include "config_driver.h"

#include <commctrl.h>

#include "config/config_ids.h"

std::string NewProgram(const char* tag) {
    return ts::MakeProgram(ts::WinPath(REELSCREEN_STUB), {}, tag);
}

ConfigDriver::ConfigDriver(const std::string& program) : program_(program), ini_(ts::SettingsPath(program)) {
    RemoveSettings();
}

ConfigDriver::~ConfigDriver() {
    process_.reset();
    if (!versionKey_.empty()) ::RegDeleteKeyA(HKEY_CURRENT_USER, versionKey_.c_str());
    ts::RemoveProgram(program_);
}

void ConfigDriver::RemoveSettings() const { ::DeleteFileA(ini_.c_str()); }

void ConfigDriver::WriteSettings(const std::string& text) const {
    ::CreateDirectoryA(ts::SettingsFolder().c_str(), nullptr);
    ts::WriteBytes(ini_, std::vector<unsigned char>(text.begin(), text.end()));
}

bool ConfigDriver::HasSettings() const { return ts::FileExists(ini_); }

std::string ConfigDriver::ReadSettings() const { return ts::ReadText(ini_); }

void ConfigDriver::SetWindowsVersion(const char* version) {
    versionKey_ = "Software\\Wine\\AppDefaults\\" + program_.substr(program_.find_last_of('\\') + 1);
    HKEY key;
    if (::RegCreateKeyA(HKEY_CURRENT_USER, versionKey_.c_str(), &key) == ERROR_SUCCESS) {
        ::RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                         static_cast<DWORD>(strlen(version) + 1));
        ::RegCloseKey(key);
    }
}

bool ConfigDriver::Open(const char* args) {
    process_ = std::make_unique<ts::Process>(program_, args);
    if (!process_->Started()) return false;
    dialog_ = ts::WaitForWindow(process_->Id(), "#32770", nullptr, ts::kWaitMs);
    if (dialog_) Settle();
    return dialog_ != nullptr;
}

HWND ConfigDriver::Swatch() const {
    return ::FindWindowExA(Item(1046), nullptr, nullptr, nullptr);
}

bool ConfigDriver::Checked(int id) const {
    return ::SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string ConfigDriver::Text(HWND window) const {
    char text[512] = "";
    ::SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

namespace {
// Wine passes an ANSI CB_GETLBTEXT between processes cut to one character,
// so the entry is read as Unicode and converted here.
std::string ListText(HWND list, LRESULT index) {
    wchar_t wide[256] = L"";
    ::SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(wide));
    char text[512] = "";
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}
}  // namespace

std::vector<std::string> ConfigDriver::ListEntries(int id) const {
    std::vector<std::string> entries;
    LRESULT count = ::SendMessageA(Item(id), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) entries.push_back(ListText(Item(id), i));
    return entries;
}

std::string ConfigDriver::ListSelection(int id) const {
    LRESULT selected = ::SendMessageA(Item(id), CB_GETCURSEL, 0, 0);
    return selected < 0 ? "" : ListText(Item(id), selected);
}

RECT ConfigDriver::SliderThumb(int id) const {
    // The rectangle comes back through memory of the dialog's process.
    RECT thumb = {};
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ, FALSE, process_->Id());
    void* remote = ::VirtualAllocEx(process, nullptr, sizeof thumb, MEM_COMMIT, PAGE_READWRITE);
    ::SendMessageA(Item(id), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(remote));
    ::ReadProcessMemory(process, remote, &thumb, sizeof thumb, nullptr);
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ::CloseHandle(process);
    return thumb;
}

int ConfigDriver::SliderPos(int id) const {
    return static_cast<int>(::SendMessageA(Item(id), TBM_GETPOS, 0, 0));
}

HWND ConfigDriver::Focus() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog_, nullptr), &info);
    return info.hwndFocus;
}

COLORREF ConfigDriver::SwatchColor() const {
    RECT rect;
    ::GetWindowRect(Swatch(), &rect);
    HDC screen = ::GetDC(nullptr);
    COLORREF color = ::GetPixel(screen, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ::ReleaseDC(nullptr, screen);
    return color;
}

void ConfigDriver::Click(int id) const {
    ::PostMessageA(Item(id), BM_CLICK, 0, 0);
    Settle();
}

void ConfigDriver::FocusOn(int id) const {
    ::PostMessageA(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
    Settle();
}

void ConfigDriver::Type(int id, const std::string& text, int leaveTo) const {
    // Posted in one go, as a quick typist's keys arrive: no repaint of the
    // dialog comes between them. The dialog manager selects an edit's whole
    // text when it gets the focus, so the keys replace it.
    ::PostMessageA(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
    for (char c : text) ::PostMessageA(Item(id), WM_CHAR, static_cast<unsigned char>(c), 1);
    if (leaveTo) ::PostMessageA(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(leaveTo)), TRUE);
    Settle();
}

void ConfigDriver::Key(HWND window, UINT vk) const {
    LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
    ::PostMessageA(window, WM_KEYDOWN, vk, 1 | scan);
    ::PostMessageA(window, WM_KEYUP, vk, 1 | scan | 0xC0000000u);
    Settle();
}

void ConfigDriver::AltF4() const {
    LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyA(VK_F4, MAPVK_VK_TO_VSC)) << 16;
    const LPARAM alt = 1 << 29;  // the Alt key is down
    // Keys go to the focus, or to the active dialog when nothing has it.
    HWND target = Focus() ? Focus() : dialog_;
    ::PostMessageA(target, WM_SYSKEYDOWN, VK_F4, 1 | scan | alt);
    ::PostMessageA(target, WM_SYSKEYUP, VK_F4, 1 | scan | alt | 0xC0000000u);
    Settle();
}

namespace {
void SendMouse(POINT screen, DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>(screen.x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1));
    input.mi.dy = static_cast<LONG>(screen.y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1));
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
    ::SendInput(1, &input, sizeof input);
}
}  // namespace

void ConfigDriver::MouseDown(HWND window, POINT client) const {
    ::ClientToScreen(window, &client);
    SendMouse(client, 0);
    SendMouse(client, MOUSEEVENTF_LEFTDOWN);
    Settle();
}

void ConfigDriver::MouseMove(HWND window, POINT client) const {
    ::ClientToScreen(window, &client);
    SendMouse(client, 0);
    Settle();
}

void ConfigDriver::MouseUp(HWND window, POINT client) const {
    ::ClientToScreen(window, &client);
    SendMouse(client, MOUSEEVENTF_LEFTUP);
    Settle();
}

namespace {
LRESULT FlatSeparators(HWND tab) {
    DWORD_PTR style = 0;
    ::SendMessageTimeoutA(tab, TCM_GETEXTENDEDSTYLE, 0, 0, SMTO_NORMAL, ts::kWaitMs, &style);
    return static_cast<LRESULT>(style & TCS_EX_FLATSEPARATORS);
}
}  // namespace

void ConfigDriver::Settle() const {
    // Posted messages are handled in the order they were posted, so a marker
    // posted last has been handled only after everything posted before it.
    // (A sent message is no such fence: the dialog takes it the next time it
    // asks for a message, ahead of what is still posted, and on a busy
    // emulated machine checks then ran before the dialog had caught up.)
    // The marker flips the tab control's flat-separator style, which only
    // tabs drawn as buttons show. Twice: handling may post more. Pending
    // repaints are then done at once (the slider's repaint writes its
    // position into its edit, and the swatch is read from the screen).
    // First a sent message: its answer comes once the dialog asks for
    // messages, so one found while it was still being made has its controls.
    DWORD_PTR ignored;
    ::SendMessageTimeoutA(dialog_, WM_NULL, 0, 0, SMTO_NORMAL, ts::kWaitMs, &ignored);
    const HWND tab = Item(IDC_TAB);
    // A dialog that closed meanwhile has nothing left to handle.
    auto open = [&] { return Running() && ::IsWindow(tab); };
    for (int i = 0; i < 2 && open(); ++i) {
        const LRESULT before = FlatSeparators(tab);
        ::PostMessageA(tab, TCM_SETEXTENDEDSTYLE, TCS_EX_FLATSEPARATORS, before ^ TCS_EX_FLATSEPARATORS);
        ts::WaitUntil([&] { return !open() || FlatSeparators(tab) != before; }, ts::kWaitMs, 5);
    }
    if (open()) ::RedrawWindow(dialog_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool ConfigDriver::WaitClosed(DWORD ms) { return process_->WaitExit(ms); }

HWND ConfigDriver::WaitOtherDialog(DWORD ms) const {
    HWND other = nullptr;
    ts::WaitUntil(
        [&] {
            for (HWND window : ts::TopLevelWindows(process_->Id(), "#32770"))
                if (window != dialog_ && ::IsWindowVisible(window)) other = window;
            return other != nullptr;
        },
        ms);
    return other;
}
