// Which names a movie may load: local files below the host's folder only.
#include "swf/display/local_files.h"

#include <cctype>

namespace swf {
namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Windows opens a device for these names whatever the extension or folder.
bool device_name(const std::string& part) {
    std::string base = lower(part.substr(0, part.find('.')));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
    for (const char* d : kDevices)
        if (base == d) return true;
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

}  // namespace

bool local_name(const std::string& url, std::string* name) {
    std::string s = url.substr(0, url.find_first_of("?#"));
    if (lower(s.substr(0, 5)) == "file:") s = s.substr(5);
    if (s.empty() || s[0] == '/' || s[0] == '\\') return false;
    std::string out;
    size_t i = 0;
    while (i <= s.size()) {
        size_t j = s.find_first_of("/\\", i);
        if (j == std::string::npos) j = s.size();
        std::string part = s.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        // Windows drops a name's trailing dots and spaces: "..", "..." and ".. " all climb.
        if (part.back() == '.' || part.back() == ' ' || device_name(part)) return false;
        for (unsigned char c : part)
            if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
                return false;
        if (!out.empty()) out += '/';
        out += part;
    }
    if (out.empty()) return false;
    *name = out;
    return true;
}

}  // namespace swf
