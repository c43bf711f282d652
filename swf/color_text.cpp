// The BGColor text: "#" and hexadecimal digits.
#include "swf/player.h"

namespace swf {

bool parse_color_text(const std::string& text, uint32_t* rgb) {
    if (text.size() < 2 || text[0] != '#') return false;
    uint32_t value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
        else return false;
        // Digits beyond eight push the oldest ones out, as in a 32-bit
        // accumulator: only the last six digits decide the colour.
        value = (value << 4) | digit;
    }
    *rgb = value & 0xFFFFFF;
    return true;
}

}  // namespace swf
