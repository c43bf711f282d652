// Drawing text: static text records and text fields (background, border,
// the visible lines clipped to the field), glyph by glyph through the
// glyph cache.
#include <cmath>

#include "swf/display/movie.h"

namespace swf {
namespace {

Rgba rgb(uint32_t c) { return Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255}; }

float half_down(float v) { return std::ceil(v - 0.5f); }

}  // namespace

void Movie::draw_glyph(Canvas& canvas, const text::GlyphInfo& g, const Matrix& m, Rgba color,
                       const ColorTransform& cx) {
    if (!g.outline || g.outline->empty()) return;
    Paint paint;
    paint.color = color;
    paint.cxform = cx;
    verbs_this_render_ += long(g.outline->verbs.size());
    glyph_cache_.draw(canvas, g.key, g.id, *g.outline, m, paint, options_.antialias);
}

void Movie::draw_static_text(Canvas& canvas, const text::StaticTextDef& def, const Matrix& m,
                             const ColorTransform& cx) {
    Matrix tm = m * def.matrix;
    for (const text::TextRecord& rec : def.records) {
        if (verbs_this_render_ > limits::kMaxVerbsPerRender) return;
        const Character* c = data_->find(rec.font_id);
        if (!c || c->kind != Character::Font || rec.height <= 0) continue;
        const auto& font = *static_cast<const text::FontDef*>(c);
        // A font without outlines names its characters for the device font.
        text::Face device;
        if (!font.has_outlines()) device = fonts_.face(font.name, font.bold, font.italic, false);
        float x = rec.x;
        for (const text::GlyphEntry& e : rec.glyphs) {
            text::GlyphInfo g;
            bool ok = font.has_outlines() ? fonts_.glyph_at(font, e.index, &g)
                      : e.index < font.codes.size() && fonts_.glyph(device, font.codes[e.index], &g);
            if (ok) {
                float s = rec.height / g.units;
                draw_glyph(canvas, g, tm * Matrix{s, 0, 0, s, x, rec.y}, rec.color, cx);
            }
            x += float(e.advance);
        }
    }
}

void Movie::draw_field(Canvas& canvas, text::TextField& f, const Matrix& m, const ColorTransform& cx,
                       bool mask_mode) {
    const text::TextLayout& l = f.layout(fonts_);
    const Rect& b = f.bounds;
    float x0 = float(b.xmin), y0 = float(b.ymin), x1 = float(b.xmax), y1 = float(b.ymax);
    // On an unrotated field the box lies on whole pixels and the border is
    // one pixel wide, crisp: the top and left lines take both corners.
    Matrix id;
    bool straight = m.b == 0 && m.c == 0 && !mask_mode;
    float dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;
    if (straight) {
        m.apply(x0, y0, &dx0, &dy0);
        m.apply(x1, y1, &dx1, &dy1);
        // The corner and the size snap each, halves down, as the player does.
        float w = std::fabs(dx1 - dx0), h = std::fabs(dy1 - dy0);
        dx0 = half_down(std::min(dx0, dx1)), dx1 = dx0 + half_down(w);
        dy0 = half_down(std::min(dy0, dy1)), dy1 = dy0 + half_down(h);
    }
    if (f.background) {
        Paint bg;
        bg.color = rgb(f.background_color);
        bg.cxform = cx;
        canvas.fill_path(straight ? Path::rect(dx0, dy0, dx1, dy1, id) : Path::rect(x0, y0, x1, y1, m),
                         FillRule::NonZero, bg);
    }
    if (f.border) {
        Paint line;
        line.color = rgb(f.border_color);
        line.cxform = cx;
        if (straight) {
            canvas.fill_path(Path::rect(dx0, dy0, dx1 + 1, dy0 + 1, id), FillRule::NonZero, line);
            canvas.fill_path(Path::rect(dx0, dy0 + 1, dx0 + 1, dy1 + 1, id), FillRule::NonZero, line);
            canvas.fill_path(Path::rect(dx1, dy0 + 1, dx1 + 1, dy1, id), FillRule::NonZero, line);
            canvas.fill_path(Path::rect(dx0 + 1, dy1, dx1, dy1 + 1, id), FillRule::NonZero, line);
        } else {
            StrokeStyle hairline;
            hairline.width = 0;
            hairline.join = StrokeStyle::MiterJoin;
            hairline.start_cap = hairline.end_cap = StrokeStyle::SquareCap;
            canvas.fill_path(stroke_path(Path::rect(x0, y0, x1, y1, m), hairline), FillRule::NonZero, line);
        }
    }
    if (f.editable && f.sel_caret >= 0 && !mask_mode) draw_caret(canvas, f, m, cx);
    if (l.lines.empty()) return;
    size_t first = size_t(std::max(1, f.scroll) - 1);
    if (first >= l.lines.size()) return;
    float ox = x0 + text::kGutter - f.hscroll;
    float oy = y0 + text::kGutter - l.lines[first].top;
    // Text is clipped to the field, unless it lies inside anyway (or a mask
    // is being drawn, where the field's box would add nothing).
    bool clip = !mask_mode && (f.hscroll > 0 || ox + l.text_width > x1 || oy + l.lines.back().bottom() > y1);
    for (const text::Line& line : l.lines)
        clip |= !mask_mode && line.x < 0;
    if (clip) {
        canvas.push_clip(Path::rect(x0, y0, x1, y1, m));
    }
    for (size_t i = first; i < l.lines.size(); ++i) {
        const text::Line& line = l.lines[i];
        if (oy + line.top > y1) break;
        if (verbs_this_render_ > limits::kMaxVerbsPerRender) break;
        float baseline = oy + line.top + line.ascent;
        for (const text::PlacedGlyph& pg : line.glyphs) {
            text::GlyphInfo g;
            if (pg.c == ' ' || !fonts_.glyph(pg.face, pg.c, &g)) continue;
            float s = pg.size / g.units;
            draw_glyph(canvas, g, m * Matrix{s, 0, 0, s, ox + line.x + pg.x, baseline}, rgb(pg.color), cx);
        }
        for (const text::Underline& u : line.underlines) {
            Paint p;
            p.color = rgb(u.color);
            p.cxform = cx;
            float y = baseline + u.size / 12, h = std::max(20.f, u.size / 16);
            canvas.fill_path(Path::rect(ox + line.x + u.x0, y, ox + line.x + u.x1, y + h, m), FillRule::NonZero, p);
        }
    }
    if (clip) canvas.pop_mask();
}

// The caret of a field that has the focus: a line as tall as its line of
// text (or its new format's size), a pixel wide, in the text's colour.
void Movie::draw_caret(Canvas& canvas, text::TextField& f, const Matrix& m, const ColorTransform& cx) {
    const text::TextLayout& l = f.layout(fonts_);
    size_t caret = size_t(f.sel_caret), first = size_t(std::max(1, f.scroll) - 1);
    float x = 0, top = 0, height = f.new_format.size * 20;
    uint32_t color = f.new_format.color;
    if (first < l.lines.size()) {
        const text::Line* line = &l.lines[first];
        for (size_t i = first; i < l.lines.size() && l.lines[i].begin <= caret; ++i) line = &l.lines[i];
        size_t k = std::min(caret, line->end) - line->begin;
        x = line->x + (k < line->glyphs.size() ? line->glyphs[k].x : line->width);
        top = line->top - l.lines[first].top;
        height = line->ascent + line->descent;
        if (caret > 0 && caret <= f.text.size()) color = f.text.format_at(caret - 1).color;
    }
    float px = float(f.bounds.xmin) + text::kGutter - f.hscroll + x, py = float(f.bounds.ymin) + text::kGutter + top;
    if (px > f.bounds.xmax || py > f.bounds.ymax) return;
    Paint p;
    p.color = rgb(color);
    p.cxform = cx;
    Path line, device;
    line.move_to(px, py);
    line.line_to(px, py + height);
    device.append(line, m);
    StrokeStyle hairline;
    hairline.width = 0;
    canvas.fill_path(stroke_path(device, hairline), FillRule::NonZero, p);
}

}  // namespace swf
