// Text in lines. A paragraph ends at '\r'; with word wrap a line breaks
// after the last space (or beside a CJK character) that keeps it within
// the width, and a word longer than a line breaks where it must.
#include "swf/text/layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace swf {
namespace text {
namespace {

// Japanese and Chinese text breaks between any two characters.
bool is_cjk(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Glyph {
    PlacedGlyph g;
    float advance = 0;
    bool underline = false;
};

struct Builder {
    const RichText& text;
    const LayoutParams& p;
    FontSet& fonts;
    TextLayout* out;
    float y = 0;

    // Ends a line of glyphs: its height from the fonts on it (or the
    // paragraph's own when empty), its place from the paragraph's format;
    // `wrapped` when word wrap broke it.
    void finish(std::vector<Glyph>& glyphs, size_t begin, size_t end, const TextFormat& pf, bool first,
                bool wrapped) {
        Line line;
        line.begin = begin;
        line.end = end;
        // Alignment passes over trailing spaces; the text's measure keeps
        // them where the paragraph ends, not where the line wrapped.
        float width = 0, measure = 0;
        for (const Glyph& g : glyphs) {
            measure = std::max(measure, g.g.x + g.advance);
            if (g.g.c == ' ' || g.g.c == 0x3000) continue;
            width = std::max(width, g.g.x + g.advance);
        }
        Face last;
        float last_size = -1;
        for (const Glyph& g : glyphs) {
            if (g.g.face == last && g.g.size == last_size) continue;
            last = g.g.face;
            last_size = g.g.size;
            FaceMetrics m = fonts.metrics(g.g.face);
            line.ascent = std::max(line.ascent, m.ascent * g.g.size);
            line.descent = std::max(line.descent, m.descent * g.g.size);
        }
        if (glyphs.empty()) {
            FaceMetrics m = fonts.metrics(face_of(pf, p, fonts));
            line.ascent = m.ascent * pf.size * 20;
            line.descent = m.descent * pf.size * 20;
        }
        line.leading = pf.leading * 20;
        float left = (pf.left_margin + pf.block_indent + (first ? pf.indent : 0)) * 20;
        float room = p.width - left - pf.right_margin * 20;
        float free = std::max(0.f, room - width);
        line.x = left + (pf.align == Align::Right ? free : pf.align == Align::Center ? free / 2 : 0);
        line.width = width;
        line.top = y;
        y += line.ascent + line.descent + line.leading;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const Glyph& g = glyphs[i];
            line.glyphs.push_back(g.g);
            if (!g.underline) continue;
            Underline* u = line.underlines.empty() ? nullptr : &line.underlines.back();
            if (u && i > 0 && glyphs[i - 1].underline && u->color == g.g.color && u->size == g.g.size) {
                u->x1 = g.g.x + g.advance;
            } else {
                line.underlines.push_back({g.g.x, g.g.x + g.advance, g.g.size, g.g.color});
            }
        }
        out->text_width = std::max(out->text_width, wrapped ? width : measure);
        out->lines.push_back(std::move(line));
    }

    void paragraph(size_t start, size_t end) {
        const TextFormat& pf = text.format_at(std::min(start, text.size() - 1));
        std::vector<Glyph> glyphs;
        size_t line_begin = start;
        bool first = true;
        float x = 0;
        size_t can_break = 0;  // glyphs before the last break opportunity
        uint32_t format_id = UINT32_MAX, prev = 0;
        Face face;
        for (size_t k = start; k < end; ++k) {
            uint32_t c = p.password ? '*' : text.chars[k];
            const TextFormat& f = text.format_at(k);
            if (text.format_of[k] != format_id) {
                format_id = text.format_of[k];
                face = face_of(f, p, fonts);
                prev = 0;
            }
            float size = f.size * 20;
            float room = p.width - (pf.left_margin + pf.block_indent + (first ? pf.indent : 0) + pf.right_margin) * 20;
            Glyph g;
            g.g.c = c;
            g.g.face = face;
            g.g.size = size;
            g.g.color = f.color;
            g.underline = f.underline;
            GlyphInfo info;
            if (c == '\t') {
                // The next tab stop right of the pen; without stops, every 36 pixels.
                float next = -1;
                for (float s : f.tab_stops)
                    if (s * 20 > x) {
                        next = s * 20;
                        break;
                    }
                if (next < 0) next = (std::floor(x / 720) + 1) * 720;
                g.advance = next - x;
            } else if (fonts.glyph(face, c, &info)) {
                // Advances are whole twips, cut.
                g.advance = std::trunc(info.advance * size) + f.letter_spacing * 20;
                if (f.kerning && prev) x += fonts.kerning(face, prev, c) * size;
            }
            prev = c;
            if (is_cjk(c)) can_break = glyphs.size();
            if (p.word_wrap && x + g.advance > room && !glyphs.empty() && c != ' ') {
                size_t cut = can_break > 0 ? can_break : glyphs.size();
                std::vector<Glyph> rest(glyphs.begin() + long(cut), glyphs.end());
                glyphs.resize(cut);
                size_t rest_begin = k - rest.size();
                finish(glyphs, line_begin, rest_begin, pf, first, true);
                first = false;
                line_begin = rest_begin;
                float shift = rest.empty() ? x : rest.front().g.x;
                for (Glyph& r : rest) r.g.x -= shift;
                x -= shift;
                glyphs = std::move(rest);
                can_break = 0;
            }
            g.g.x = x;
            glyphs.push_back(g);
            x += g.advance;
            if (c == ' ' || is_cjk(c)) can_break = glyphs.size();
        }
        finish(glyphs, line_begin, end, pf, first, false);
    }
};

}  // namespace

Face face_of(const TextFormat& f, const LayoutParams& p, FontSet& fonts) {
    const FontDef* own = p.field_font;
    if (p.embedded && own && own->has_outlines() && lower(own->name) == lower(f.font) && own->bold == f.bold &&
        own->italic == f.italic) {
        Face face;
        face.embedded = own;
        return face;
    }
    return fonts.face(f.font, f.bold, f.italic, p.embedded);
}

void layout_text(const RichText& text, const LayoutParams& p, FontSet& fonts, TextLayout* out) {
    out->lines.clear();
    out->text_width = out->text_height = 0;
    if (text.chars.empty()) return;
    Builder b{text, p, fonts, out};
    size_t start = 0, n = text.size();
    while (true) {
        size_t end = text.chars.find(U'\r', start);
        if (end == std::u32string::npos) end = n;
        b.paragraph(start, end);
        if (end >= n) break;
        start = end + 1;
        if (start == n) {
            // Text ending in a break shows an empty last line.
            b.paragraph(start, start);
            break;
        }
    }
    const Line& last = out->lines.back();
    out->text_height = last.bottom();
}

}  // namespace text
}  // namespace swf
