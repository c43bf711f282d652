// Font tags: DefineFont, DefineFont2, DefineFont3, DefineFontInfo and
// DefineFontInfo2, DefineFontAlignZones.
#include <cmath>
#include <cstring>

#include "swf/text/code_page.h"
#include "swf/text/text.h"

namespace swf {
namespace text {
namespace {

// A font name: the file's bytes up to the first zero.
std::string font_name(Reader& r, const TextDecoder& decode) {
    size_t n = r.u8();
    if (n > r.remaining()) n = r.remaining();
    std::string s(reinterpret_cast<const char*>(r.here()), n);
    r.skip(n);
    size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return decode(s);
}

// A glyph's character code. Below SWF 6 codes are in the font's or the
// system's code page: one byte, or a double-byte character high byte first.
uint32_t character(uint32_t code, const FontDef& f, const TextDecoder& decode) {
    if (decode.swf_version >= 6 || code < 0x80) return code;
    std::string bytes;
    if (code > 0xFF) bytes.push_back(char(code >> 8));
    bytes.push_back(char(code & 0xFF));
    std::string u = f.ansi && !f.shift_jis ? windows1252_to_utf8(bytes) : decode(bytes);
    size_t i = 0;
    uint32_t c = u.empty() ? 0xFFFD : next_utf8(u, &i);
    return i == u.size() ? c : 0xFFFD;
}

void set_codes(FontDef* f, std::vector<uint32_t> codes) {
    codes.resize(f->glyphs.empty() ? codes.size() : f->glyphs.size(), 0);
    f->codes = std::move(codes);
    f->glyph_of.clear();
    // The first glyph of a character wins.
    for (size_t i = 0; i < f->codes.size(); ++i)
        if (f->codes[i]) f->glyph_of.emplace(f->codes[i], uint32_t(i));
}

// Glyph shapes from an offset table whose offsets count from `base`; the
// last glyph ends at `end`. A glyph whose offsets leave the tag is empty.
void read_glyphs(const uint8_t* base, size_t end, const std::vector<uint32_t>& offsets, FontDef* f) {
    f->glyphs.resize(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        size_t a = offsets[i], b = i + 1 < offsets.size() ? offsets[i + 1] : end;
        if (a >= b || b > end) continue;
        Reader g(base + a, b - a);
        parse_glyph(g, &f->glyphs[i]);
    }
}

float half_float(uint16_t h) {
    int e = (h >> 10) & 31, m = h & 1023;
    float v = e == 0 ? std::ldexp(float(m), -24) : e == 31 ? 0.f : std::ldexp(float(m | 1024), e - 25);
    return h & 0x8000 ? -v : v;
}

}  // namespace

bool parse_font(Reader& r, int v, const TextDecoder& decode, FontDef* f) {
    if (v == 1) {
        // The first offset tells the number of glyphs.
        size_t start = r.pos();
        uint16_t first = r.u16();
        if (!r.ok()) return true;  // a font without glyphs: device text
        size_t n = first / 2, size = r.size() - start;
        std::vector<uint32_t> offsets{first};
        for (size_t i = 1; i < n && r.ok(); ++i) offsets.push_back(r.u16());
        if (!r.ok()) return false;
        read_glyphs(r.here() - r.pos() + start, size, offsets, f);
        return true;
    }
    uint8_t flags = r.u8();
    f->has_layout = flags & 0x80;
    f->shift_jis = flags & 0x40;
    f->small_text = flags & 0x20;
    f->ansi = flags & 0x10;
    bool wide_offsets = flags & 0x08, wide_codes = flags & 0x04;
    f->italic = flags & 0x02;
    f->bold = flags & 0x01;
    r.u8();  // language
    f->name = font_name(r, decode);
    if (v == 3) f->em = 20480;
    size_t n = r.u16();
    if (!r.ok()) return false;
    size_t table = r.pos();
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < n && r.ok(); ++i) offsets.push_back(wide_offsets ? r.u32() : r.u16());
    // Without glyphs, some tools leave the code table offset out.
    size_t offset_size = wide_offsets ? 4 : 2;
    bool has_offset = n > 0 || r.remaining() >= offset_size + (f->has_layout ? 8 : 0);
    uint32_t code_offset = !has_offset ? 0 : wide_offsets ? r.u32() : r.u16();
    if (!r.ok()) return n == 0;
    size_t size = r.size() - table;
    size_t codes_at = std::min<size_t>(code_offset, size);
    read_glyphs(r.here() - r.pos() + table, codes_at, offsets, f);
    r.seek(table + codes_at);
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < n && r.ok(); ++i) codes.push_back(wide_codes ? r.u16() : r.u8());
    // A codes table shorter than the glyph count leaves the rest without one.
    if (!r.ok() && !codes.empty()) codes.pop_back();
    for (uint32_t& c : codes) c = character(c, *f, decode);
    set_codes(f, std::move(codes));
    if (!f->has_layout || !r.ok()) return true;
    f->ascent = r.u16();
    f->descent = r.u16();
    f->leading = r.s16();
    for (size_t i = 0; i < n && r.ok(); ++i) f->advances.push_back(r.s16());
    for (size_t i = 0; i < n && r.ok(); ++i) r.rect();
    size_t kerns = r.u16();
    for (size_t i = 0; i < kerns && r.ok(); ++i) {
        uint32_t a = wide_codes ? r.u16() : r.u8();
        uint32_t b = wide_codes ? r.u16() : r.u8();
        int16_t adjust = r.s16();
        if (!r.ok()) break;
        a = character(a, *f, decode);
        b = character(b, *f, decode);
        f->kerning[uint64_t(a) << 32 | b] = adjust;
    }
    if (!r.ok()) f->has_layout = f->advances.size() == n;
    return true;
}

bool parse_font_info(Reader& r, int v, const TextDecoder& decode, FontDef* f) {
    std::string name = font_name(r, decode);
    uint8_t flags = r.u8();
    if (!r.ok()) return false;
    f->name = name;
    f->small_text = flags & 0x20;
    f->shift_jis = flags & 0x10;
    f->ansi = flags & 0x08;
    f->italic = flags & 0x04;
    f->bold = flags & 0x02;
    bool wide = v == 2 || (flags & 0x01);
    if (v == 2) r.u8();  // language
    std::vector<uint32_t> codes;
    // A font without glyph shapes (device text) takes as many codes as given.
    size_t n = f->glyphs.empty() ? r.remaining() / (wide ? 2 : 1) : f->glyphs.size();
    for (size_t i = 0; i < n && r.ok(); ++i) codes.push_back(wide ? r.u16() : r.u8());
    if (!r.ok() && !codes.empty()) codes.pop_back();
    for (uint32_t& c : codes) c = character(c, *f, decode);
    set_codes(f, std::move(codes));
    return true;
}

bool parse_font_align_zones(Reader& r, FontDef* f) {
    f->csm_hint = r.u8() >> 6;
    f->zones.clear();
    for (size_t i = 0; i < f->glyphs.size() && r.remaining() > 0; ++i) {
        int count = r.u8();
        float d[4] = {0, 0, 0, 0};
        for (int k = 0; k < count && k < 2; ++k) {
            d[k * 2] = half_float(r.u16());
            d[k * 2 + 1] = half_float(r.u16());
        }
        if (count > 2) r.skip(size_t(count - 2) * 4);
        uint8_t mask = r.u8();
        if (!r.ok()) break;
        FontDef::Zone z;
        z.x = d[0], z.width = d[1], z.y = d[2], z.height = d[3];
        z.has_x = mask & 1;
        z.has_y = mask & 2;
        f->zones.push_back(z);
    }
    return true;
}

}  // namespace text
}  // namespace swf
