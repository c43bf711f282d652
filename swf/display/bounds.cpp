// Boxes around rectangles and paths, display objects and timelines.
#include "swf/display/bounds.h"

#include <cmath>

#include "swf/display/movie.h"

namespace swf {

// Computes axis-aligned boxes by mapping points through a matrix and growing a Bounds that starts
// out inverted, so a result with no points stays empty. object_bounds picks a box by kind of
// character and hands sprites and buttons to clip_bounds, which calls it back for each child with
// the matrices multiplied on the way down. All four corners of a rectangle are mapped, because
// under rotation or skew two opposite corners would not give the full extent.
Bounds rect_bounds(const Rect& r, const Matrix& m) {
    Bounds b;
    const float xs[2] = {float(r.xmin), float(r.xmax)}, ys[2] = {float(r.ymin), float(r.ymax)};
    for (float x : xs) {
        for (float y : ys) {
            float px, py;
            m.apply(x, y, &px, &py);
            b.add(px, py);
        }
    }
    return b;
}

Bounds path_bounds(const Path& p, const Matrix& m) {
    Bounds b;
    // pts holds x and y in turn. Curve control points count as well, so the box can be larger than
    // the curve but not smaller.
    for (size_t i = 0; i + 1 < p.pts.size(); i += 2) {
        float x, y;
        m.apply(p.pts[i], p.pts[i + 1], &x, &y);
        b.add(x, y);
    }
    return b;
}

namespace {

// The box around a shape's edges, without line widths.
Bounds edge_bounds(const ShapeDef& s, const Matrix& m) {
    Bounds b;
    for (const ShapeLayer& layer : s.geometry.layers) {
        for (const StyledPath& p : layer.fills) b.unite(path_bounds(p.path, m));
        for (const StyledPath& p : layer.strokes) b.unite(path_bounds(p.path, m));
    }
    return b;
}

}  // namespace

Bounds Movie::object_bounds(DisplayObject& o, const Matrix& m, int level, BoxOf what) {
    // A scroll rectangle replaces the content's own extent. It starts at 0,0 in twips, 20 to a
    // pixel: 100 by 50 gives 0..2000 by 0..1000.
    if (o.scroll_rect.set) {
        const DisplayObject::Area& r = o.scroll_rect;
        return rect_bounds(Rect{0, int32_t(r.w * 20), 0, int32_t(r.h * 20)}, m);
    }
    switch (o.character->kind) {
        case Character::Shape: {
            const auto* s = static_cast<const ShapeDef*>(o.character);
            return what == BoxOf::PlacedEdges ? edge_bounds(*s, m) : rect_bounds(s->bounds, m);
        }
        case Character::MorphShape: {
            // Every point moves on a straight line, so the boxes mix too.
            const auto* d = static_cast<const MorphShapeDef*>(o.character);
            // Ratio 0 gives the start box and 65535 the end box; at 32768 an xmin going from 0 to
            // 200 becomes 100.
            float t = float(o.ratio) / 65535.0f;
            auto mix = [t](int32_t a, int32_t b) { return int32_t(std::lround(float(a) + (float(b) - float(a)) * t)); };
            Rect r{mix(d->start_bounds.xmin, d->end_bounds.xmin), mix(d->start_bounds.xmax, d->end_bounds.xmax),
                   mix(d->start_bounds.ymin, d->end_bounds.ymin), mix(d->start_bounds.ymax, d->end_bounds.ymax)};
            return rect_bounds(r, m);
        }
        case Character::Sprite:
        case Character::Button:
            // Only entering a clip raises the level, so clip_bounds can cut off deep nesting with
            // an empty box, which unite ignores.
            return o.clip ? clip_bounds(*o.clip, m, level + 1, what) : Bounds();
        case Character::Text:
            return rect_bounds(static_cast<const text::StaticTextDef*>(o.character)->bounds, m);
        case Character::EditText:
            return o.field ? rect_bounds(o.field->bounds, m) : Bounds();
        case Character::BitmapChar:
        case Character::Font:
        case Character::SoundChar:
            return Bounds();
    }
    // A kind not handled above counts as covering everything rather than nothing.
    return Bounds::everything();
}

Bounds Movie::clip_bounds(Clip& clip, const Matrix& m, int level, BoxOf what) {
    Bounds b;
    if (level > limits::kMaxNesting) return b;
    if (clip.drawing) b = clip.drawing->bounds(m);
    for (auto& kv : clip.objects) {
        // Placed and PlacedEdges, which Movie::bounds asks for, still count masks and hidden
        // objects.
        DisplayObject& o = kv.second;
        // Masks and hidden objects draw nothing.
        if (what == BoxOf::Drawn && (o.clip_depth > 0 || !o.visible)) continue;
        b.unite(object_bounds(o, m * o.matrix, level, what));
    }
    return b;
}

}  // namespace swf
