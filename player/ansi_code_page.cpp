/*
 * Turns text in the system's ANSI code page into UTF-8 by way of UTF-16.
 */
#include "player/ansi_code_page.h"

#include <windows.h>

#include <vector>

namespace player {

std::string AnsiCodePage::to_utf8(const std::string& bytes) const {
    if (bytes.empty()) return std::string();
    // This call only measures; on failure n is 0 and the result is empty.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::vector<wchar_t> wide(n > 0 ? n : 0);
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    // UTF-16 to UTF-8 by hand: CP_UTF8 is missing on Windows 95.
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t c = wide[i];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired
        // surrogate goes on as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        swf::text::append_utf8(&out, c);
    }
    return out;
}

}  // namespace player
