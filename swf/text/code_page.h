// The host's legacy code page, in which SWF 5 and older movies store their
// text (the Windows ANSI code page: 932, Shift_JIS, on our users' machines),
// and the UTF-8 helpers the engine's text uses.
#pragma once
#include <cstdint>
#include <string>

namespace swf {
namespace text {

// Host interface: the Windows program decodes with the system's ANSI code
// page, the native tools with a chosen one.
class CodePage {
public:
    virtual ~CodePage() = default;
    // Bytes in the code page to UTF-8; what does not decode becomes U+FFFD.
    virtual std::string to_utf8(const std::string& bytes) const = 0;
};

// Windows-1252, used when the host gives no code page.
std::string windows1252_to_utf8(const std::string& bytes);

void append_utf8(std::string* out, uint32_t c);
// Decodes one character at s[*i] and moves past it. A byte that starts no
// valid sequence stands for itself (Latin-1), so any bytes decode.
uint32_t next_utf8(const std::string& s, size_t* i);
std::u32string utf8_to_u32(const std::string& s);
std::string u32_to_utf8(const std::u32string& s);

}  // namespace text
}  // namespace swf
