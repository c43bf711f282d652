// UTF-8 and the Windows-1252 fallback; the decoder of movie strings.
#include "swf/text/code_page.h"

#include "swf/text/text.h"

namespace swf {
namespace text {

std::string windows1252_to_utf8(const std::string& bytes) {
    // 0x80..0x9F differ from Latin-1; 0 marks the five unassigned bytes.
    static const uint16_t k80[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        uint32_t u = c;
        // Only this range needs the table: 0x80 gives U+20AC, while the unassigned 0x81 reads 0
        // and becomes U+FFFD.
        if (c >= 0x80 && c < 0xA0) u = k80[c - 0x80] ? k80[c - 0x80] : 0xFFFD;
        append_utf8(&out, u);
    }
    return out;
}

void append_utf8(std::string* out, uint32_t c) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are replaced before a
    // length is chosen.
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    if (c < 0x80) {
        out->push_back(char(c));
    } else if (c < 0x800) {
        out->push_back(char(0xC0 | c >> 6));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC comes out as E2 82 AC: the top 4 bits, then two groups of 6.
        out->push_back(char(0xE0 | c >> 12));
        out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else {
        out->push_back(char(0xF0 | c >> 18));
        out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    }
}

uint32_t next_utf8(const std::string& s, size_t* i) {
    // The caller keeps *i below s.size(). Each path advances it by at least one, which is what
    // ends the loop in utf8_to_u32.
    unsigned char c = static_cast<unsigned char>(s[*i]);
    // n counts the continuation bytes. C0 and C1 could only start overlong forms and F5 up would
    // pass U+10FFFF, so they get 0, like ASCII and stray continuation bytes.
    int n = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
    if (n == 0 || *i + size_t(n) >= s.size()) {
        ++*i;
        return c;
    }
    // Keeps the lead byte's payload: masks 0x1F, 0x0F and 0x07 for n of 1, 2 and 3.
    uint32_t u = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char t = static_cast<unsigned char>(s[*i + size_t(k)]);
        if ((t & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the bytes after it are decoded afresh.
            ++*i;
            return c;
        }
        u = u << 6 | (t & 0x3F);
    }
    static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (u < kMin[n] || u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) {
        ++*i;
        return c;
    }
    *i += size_t(n) + 1;
    return u;
}

std::u32string utf8_to_u32(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(next_utf8(s, &i));
    return out;
}

std::string u32_to_utf8(const std::u32string& s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append_utf8(&out, c);
    return out;
}

std::string TextDecoder::operator()(const std::string& bytes) const {
    if (swf_version >= 6) return bytes;
    bool ascii = true;
    for (unsigned char c : bytes) ascii &= c < 0x80;
    // Pure ASCII skips the code page, so 0x5C stays a backslash whatever the host would map it to.
    if (ascii) return bytes;
    return code_page ? code_page->to_utf8(bytes) : windows1252_to_utf8(bytes);
}

}  // namespace text
}  // namespace swf
