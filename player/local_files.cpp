#include "player/local_files.h"

#include "framework/framework.h"

namespace player {

ProgramFolderFiles::ProgramFolderFiles() {
    CString program = AfxGetModuleFileName(nullptr);
    int slash = program.ReverseFind('\\');  // on character boundaries of the ANSI code page
    if (slash >= 0) folder_ = program.Left(slash + 1).GetString();
}

namespace {

// Movies give their names in UTF-8; the file system takes the ANSI code
// page. Empty when the name has no ANSI form.
std::string ansi_name(const std::string& name) {
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    if (ascii) return name;  // as it is, also where the system has no UTF-8 conversion
    int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), int(name.size()), nullptr, 0);
    if (wide <= 0) return std::string();
    std::wstring w(size_t(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name.data(), int(name.size()), &w[0], wide);
    BOOL lossy = FALSE;
    int n = ::WideCharToMultiByte(CP_ACP, 0, w.data(), wide, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy) return std::string();
    std::string ansi(size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, w.data(), wide, &ansi[0], n, nullptr, nullptr);
    return ansi;
}

}  // namespace

bool ProgramFolderFiles::read(const std::string& name, size_t max_bytes, std::vector<uint8_t>* out) {
    std::string ansi = ansi_name(name);
    if (folder_.empty() || ansi.empty()) return false;
    for (char& c : ansi)
        if (c == '/') c = '\\';  // no double-byte code page has '/' as a trail byte
    HANDLE f = ::CreateFileA((folder_ + ansi).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    DWORD high = 0;
    DWORD size = ::GetFileSize(f, &high);
    // Disk files only: a pipe or device would block or never end.
    if (size != INVALID_FILE_SIZE && high == 0 && ::GetFileType(f) == FILE_TYPE_DISK && size <= max_bytes) {
        out->assign(size, 0);
        DWORD got = 0;
        ok = size == 0 || (::ReadFile(f, out->data(), size, &got, nullptr) && got == size);
    }
    ::CloseHandle(f);
    return ok;
}

}  // namespace player
