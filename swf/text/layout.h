// Laying formatted text out in lines: word wrap, alignment, margins,
// indents, leading, tab stops, letter spacing and kerning. Positions are
// twips from the top left of the field's text area (inside its 2-pixel
// gutter).
#pragma once
#include <cstdint>
#include <vector>

#include "swf/text/fonts.h"
#include "swf/text/rich_text.h"

namespace swf {
namespace text {

struct LayoutParams {
    float width = 0;  // twips available between the gutters
    bool word_wrap = false;
    bool password = false;
    bool embedded = false;             // embedFonts: only the movie's fonts draw
    const FontDef* field_font = nullptr;  // the field's own font, preferred by name
};

struct PlacedGlyph {
    float x = 0;  // twips from the line's left
    uint32_t c = 0;
    Face face;
    float size = 0;  // twips
    uint32_t color = 0;
};

struct Underline {
    float x0 = 0, x1 = 0, size = 0;
    uint32_t color = 0;
};

struct Line {
    size_t begin = 0, end = 0;  // characters, the break excluded
    float x = 0;                // twips: where the line starts (margins, indent, alignment)
    float top = 0, ascent = 0, descent = 0, leading = 0;
    float width = 0;            // of its glyphs, trailing spaces excluded
    std::vector<PlacedGlyph> glyphs;
    std::vector<Underline> underlines;
    float bottom() const { return top + ascent + descent; }
};

struct TextLayout {
    std::vector<Line> lines;
    float text_width = 0, text_height = 0;  // twips
};

void layout_text(const RichText& text, const LayoutParams& p, FontSet& fonts, TextLayout* out);

// The face a character format asks for.
Face face_of(const TextFormat& f, const LayoutParams& p, FontSet& fonts);

}  // namespace text
}  // namespace swf
