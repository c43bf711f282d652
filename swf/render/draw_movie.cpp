// Drawing the display list: shapes per layer and style, masks, nested
// sprites, colour transforms.
#include <cmath>

#include "swf/display/movie.h"

namespace swf {
namespace {

float matrix_scale(const Matrix& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

}  // namespace

void Movie::render(Canvas& canvas, const Matrix& view, const RenderOptions& options) {
    options_ = options;
    view_scale_ = matrix_scale(view);
    verbs_this_render_ = 0;
    canvas.set_antialias(options.antialias);
    draw_clip(canvas, *root_, view, ColorTransform(), false, 0);
}

void Movie::draw_clip(Canvas& canvas, Clip& clip, const Matrix& m, const ColorTransform& cx,
                      bool mask_mode, int level) {
    if (level > limits::kMaxNesting) return;
    std::vector<int> masks;  // clip depths of the masks in force
    for (auto& kv : clip.objects) {
        while (!masks.empty() && kv.first > masks.back()) {
            canvas.pop_mask();
            masks.pop_back();
        }
        DisplayObject& o = kv.second;
        if (o.clip_depth > 0) {
            // Masks inside a mask draw as plain content would be wrong; skip them.
            if (mask_mode) continue;
            canvas.begin_mask();
            draw_object(canvas, o, m, cx, true, level);
            canvas.end_mask();
            masks.push_back(o.clip_depth);
            continue;
        }
        if (o.visible) draw_object(canvas, o, m, cx, mask_mode, level);
    }
    for (size_t i = 0; i < masks.size(); ++i) canvas.pop_mask();
}

void Movie::draw_object(Canvas& canvas, DisplayObject& o, const Matrix& m, const ColorTransform& cx,
                        bool mask_mode, int level) {
    Matrix om = m * o.matrix;
    ColorTransform ocx = cx * o.cxform;
    switch (o.character->kind) {
        case Character::Shape: {
            const auto* s = static_cast<const ShapeDef*>(o.character);
            draw_shape(canvas, &s->tables, nullptr, s->geometry, om, ocx);
            break;
        }
        case Character::MorphShape: {
            if (!o.morph || o.morph->ratio != o.ratio) {
                if (!o.morph) o.morph = std::make_shared<MorphCache>();
                o.morph->ratio = o.ratio;
                morph_at(*static_cast<const MorphShapeDef*>(o.character), float(o.ratio) / 65535.0f,
                         &o.morph->styles, &o.morph->geometry);
            }
            draw_shape(canvas, nullptr, &o.morph->styles, o.morph->geometry, om, ocx);
            break;
        }
        case Character::Sprite:
            if (o.clip) draw_clip(canvas, *o.clip, om, ocx, mask_mode, level + 1);
            break;
        case Character::Text:
            draw_static_text(canvas, *static_cast<const text::StaticTextDef*>(o.character), om, ocx);
            break;
        case Character::EditText:
            if (o.field) draw_field(canvas, *o.field, om, ocx, mask_mode);
            break;
        case Character::BitmapChar:
        case Character::Font:
            break;
    }
}

bool Movie::make_paint(const FillStyle& f, const Matrix& m, const ColorTransform& cx, Paint* p) {
    p->cxform = cx;
    switch (f.type) {
        case FillStyle::Solid:
            p->kind = Paint::Solid;
            p->color = f.color;
            return true;
        case FillStyle::GradientFill:
            if (f.gradient.stops.empty()) return false;
            p->kind = Paint::GradientPaint;
            p->gradient = &f.gradient;
            p->matrix = m * f.matrix;
            return true;
        case FillStyle::BitmapFill: {
            const Character* c = data_->find(f.bitmap_id);
            if (!c || c->kind != Character::BitmapChar) return false;
            p->kind = Paint::BitmapPaint;
            p->bitmap = &static_cast<const BitmapDef*>(c)->bitmap;
            p->matrix = m * f.matrix;
            p->repeat = f.repeat;
            p->smooth = f.smooth && options_.smooth_bitmaps;
            return true;
        }
    }
    return false;
}

void Movie::draw_shape(Canvas& canvas, const std::vector<StyleTable>* tables, const StyleTable* single,
                       const ShapeGeometry& g, const Matrix& m, const ColorTransform& cx) {
    Path device;
    for (const ShapeLayer& layer : g.layers) {
        // A picture too complex to draw in reasonable time stops here.
        if (verbs_this_render_ > limits::kMaxVerbsPerRender) return;
        const StyleTable* t = single;
        if (!t) {
            if (size_t(layer.table) >= tables->size()) continue;
            t = &(*tables)[size_t(layer.table)];
        }
        for (const StyledPath& f : layer.fills) {
            Paint paint;
            if (size_t(f.style) > t->fills.size() || !make_paint(t->fills[size_t(f.style) - 1], m, cx, &paint))
                continue;
            device.clear();
            device.append(f.path, m);
            verbs_this_render_ += long(device.verbs.size());
            canvas.fill_path(device, FillRule::NonZero, paint);
        }
        for (const StyledPath& s : layer.strokes) {
            if (size_t(s.style) > t->lines.size()) continue;
            const LineStyle& l = t->lines[size_t(s.style) - 1];
            Paint paint;
            if (l.has_fill) {
                if (!make_paint(l.fill, m, cx, &paint)) continue;
            } else {
                paint.kind = Paint::Solid;
                paint.color = l.color;
                paint.cxform = cx;
            }
            StrokeStyle st;
            // Non-scaling strokes keep their width against the object's
            // transform; only the stage scale applies.
            bool no_scale = l.no_hscale || l.no_vscale;
            st.width = float(l.width) * (no_scale ? view_scale_ : matrix_scale(m));
            st.start_cap = l.start_cap;
            st.end_cap = l.end_cap;
            st.join = l.join;
            st.miter_limit = l.miter_limit;
            device.clear();
            device.append(s.path, m);
            verbs_this_render_ += long(device.verbs.size());
            canvas.fill_path(stroke_path(device, st), FillRule::NonZero, paint);
        }
    }
}

}  // namespace swf
