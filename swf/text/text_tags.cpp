// Text tags: DefineText and DefineText2 (static text), DefineEditText
// (text fields) and CSMTextSettings.
#include "swf/text/text.h"

namespace swf {
namespace text {

// Returns false only when the header can't be read or a bit width is over 32. A record list that
// ends early still gives true, with the records and glyphs read up to that point kept.
bool parse_static_text(Reader& r, int v, StaticTextDef* out) {
    out->bounds = r.rect();
    out->matrix = r.matrix();
    int glyph_bits = r.u8(), advance_bits = r.u8();
    // Both widths go into the bit reads for each glyph below, so they are checked once here,
    // before any record is read.
    if (!r.ok() || glyph_bits > 32 || advance_bits > 32) return false;
    TextRecord style;  // font, colour, position and height carry over
    while (r.ok()) {
        uint8_t flags = r.u8();
        if (!r.ok() || flags == 0) break;
        if (flags & 0x08) style.font_id = r.u16();
        if (flags & 0x04) style.color = v == 2 ? r.rgba() : r.rgb();
        if (flags & 0x01) style.x = r.s16();
        if (flags & 0x02) style.y = r.s16();
        // The height shares flag 0x08 with the font id but lies after the colour and offsets in
        // the stream. The flag is therefore tested twice; reading the height next to the id would
        // shift the fields between them.
        if (flags & 0x08) style.height = r.u16();
        int count = r.u8();
        // A copy, so the advances added to style.x further down move the next record and not this
        // one. With x 100 and advances 20 and 30, this record keeps 100 and the next starts at 150
        // unless it brings its own x.
        TextRecord rec = style;
        for (int i = 0; i < count && r.ok(); ++i) {
            GlyphEntry g;
            g.index = r.ub(glyph_bits);
            g.advance = r.sb(advance_bits);
            // An entry whose bits ran past the end of the data is dropped.
            if (r.ok()) rec.glyphs.push_back(g);
        }
        // Glyph entries are packed bits, while the next record's flags start on a whole byte.
        r.align();
        // A record without an x offset starts where the last one ended.
        for (const GlyphEntry& g : rec.glyphs) style.x += float(g.advance);
        out->records.push_back(std::move(rec));
    }
    return true;
}

bool parse_edit_text(Reader& r, const TextDecoder& decode, EditTextDef* out) {
    out->bounds = r.rect();
    uint8_t f1 = r.u8(), f2 = r.u8();  // bit fields, the first flag highest
    bool has_text = f1 & 0x80, has_max = f1 & 0x02, has_font_class = f2 & 0x80;
    out->word_wrap = f1 & 0x40;
    out->multiline = f1 & 0x20;
    out->password = f1 & 0x10;
    out->read_only = f1 & 0x08;
    out->has_color = f1 & 0x04;
    out->has_font = f1 & 0x01;
    out->auto_size = f2 & 0x40;
    out->has_layout = f2 & 0x20;
    out->no_select = f2 & 0x10;
    out->border = f2 & 0x08;
    out->was_static = f2 & 0x04;
    out->html = f2 & 0x02;
    out->use_outlines = f2 & 0x01;
    if (out->has_font) out->font_id = r.u16();
    if (has_font_class) out->font_class = decode(r.str());
    // One height serves both ways of naming a font, so it is present when either flag is set.
    if (out->has_font || has_font_class) out->height = r.u16();
    if (out->has_color) out->color = r.rgba();
    if (has_max) out->max_length = r.u16();
    if (out->has_layout) {
        uint8_t a = r.u8();
        // Values other than 1, 2 and 3 fall back to left.
        out->align = a == 1 ? Align::Right : a == 2 ? Align::Center : a == 3 ? Align::Justify : Align::Left;
        out->left_margin = r.u16();
        out->right_margin = r.u16();
        out->indent = r.u16();
        out->leading = r.s16();
    }
    // Only the fields up to here are required. The check has to come before the strings, whose
    // absence is accepted.
    if (!r.ok()) return false;
    out->variable = decode(r.str());
    if (has_text) out->initial_text = decode(r.str());
    return true;  // a missing name or text reads as empty
}

bool parse_csm_settings(Reader& r, TextRendering* out) {
    uint8_t b = r.u8();
    // The top two bits must be exactly 01. For example 0x50 gives advanced on and, from the three
    // bits at 3 to 5, a grid fit of 2.
    out->advanced = (b >> 6) == 1;
    out->grid_fit = (b >> 3) & 7;
    out->thickness = r.f32();
    out->sharpness = r.f32();
    return r.ok();
}

}  // namespace text
}  // namespace swf
