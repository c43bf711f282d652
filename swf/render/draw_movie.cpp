// Drawing the display list: shapes per layer and style, masks, nested
// sprites, colour transforms, and objects drawn through layers for their
// filters, blend modes and cached bitmaps.
#include <cmath>

#include "swf/display/movie.h"
#include "swf/render/raster_internal.h"

namespace swf {
namespace {

float matrix_scale(const Matrix& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

// An attached bitmap keeps to whole device pixels always, or when drawn
// unrotated at its own size give or take 0.1%.
Matrix snapped(const DisplayObject& o, const Matrix& om) {
    bool own_size = om.b == 0 && om.c == 0 && std::fabs(om.a * 20 - 1) < 0.001f && std::fabs(om.d * 20 - 1) < 0.001f;
    if (o.pixel_snapping != 1 && !(o.pixel_snapping == 2 && own_size)) return om;
    Matrix m = om;
    m.tx = std::round(m.tx);
    m.ty = std::round(m.ty);
    return m;
}

}  // namespace

void Movie::render(Canvas& canvas, const Matrix& view, const RenderOptions& options) {
    options_ = options;
    draw_top(*root_, canvas, view, root_->placement.get());
    for (auto& kv : levels_) draw_top(*kv.second, canvas, view, kv.second->placement.get());
    draw_focus_rect(canvas, view);
}

void Movie::draw_into(Clip& clip, Canvas& canvas, const Matrix& m) { draw_top(clip, canvas, m, nullptr); }

// A main timeline with its own placement, or a clip into a script's bitmap
// without, with the options of the last render.
void Movie::draw_top(Clip& clip, Canvas& canvas, const Matrix& m, const DisplayObject* placement) {
    view_scale_ = matrix_scale(m);
    stage_sx_ = std::sqrt(m.a * m.a + m.b * m.b) * 20;
    stage_sy_ = std::sqrt(m.c * m.c + m.d * m.d) * 20;
    verbs_this_render_ = 0;
    filter_work_ = 0;
    layer_depth_ = 0;
    canvas.set_antialias(options_.antialias);
    if (!placement) return draw_clip(canvas, clip, m, ColorTransform(), false, 0);
    if (placement->visible) draw_clip(canvas, clip, m * placement->matrix, placement->cxform, false, 0);
}

// Flash's yellow rectangle, two pixels wide, around what Tab focused;
// _focusrect false (on the object, or on the main timeline for all) hides it.
void Movie::draw_focus_rect(Canvas& canvas, const Matrix& view) {
    auto clip = focus_.clip.lock();
    if (!focus_.shown || !clip || clip->removed) return;
    if (!(clip->focus_rect < 0 ? vm_->focus_rect : clip->focus_rect)) return;
    Rect r;
    if (!bounds(*clip, view * to_stage(*clip), true, &r)) return;
    // `bounds` rounds to whole units: here device pixels, as the mapping gives them.
    float x0 = float(r.xmin), y0 = float(r.ymin), x1 = float(r.xmax), y1 = float(r.ymax);
    Paint yellow;
    yellow.color = Rgba{255, 255, 0, 255};
    // The box two pixels out, less the box itself.
    Path p = Path::rect(x0 - 2, y0 - 2, x1 + 2, y1 + 2);
    p.append(Path::rect(x0, y0, x1, y1), Matrix());
    canvas.fill_path(p, FillRule::EvenOdd, yellow);
}

void Movie::draw_clip(Canvas& canvas, Clip& clip, const Matrix& m, const ColorTransform& cx,
                      bool mask_mode, int level) {
    if (level > limits::kMaxNesting) return;
    if (clip.drawing) draw_drawing(canvas, *clip.drawing, m, cx, mask_mode);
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
        if (!o.visible) continue;
        if (o.clip && !mask_mode && draw_script_masked(canvas, clip, o, m, cx, level)) continue;
        if (o.field && !mask_mode && masks_a_clip(*o.field)) continue;
        draw_object(canvas, o, m, cx, mask_mode, level);
    }
    for (size_t i = 0; i < masks.size(); ++i) canvas.pop_mask();
}

// A clip in a setMask pair: the mask draws nothing by itself, and the
// masked clip draws inside the mask's shapes where the mask stands now.
// False for any other clip.
bool Movie::draw_script_masked(Canvas& canvas, Clip& parent, DisplayObject& o, const Matrix& m,
                               const ColorTransform& cx, int level) {
    if (masks_a_clip(*o.clip)) return true;
    auto mask = o.clip->mask.lock();
    if (mask && mask->removed) mask.reset();
    Matrix field_timeline;
    DisplayObject* field = mask ? nullptr : mask_field(*o.clip, &field_timeline);
    if (!mask && !field) return false;
    Matrix to_parent;
    if (!to_stage(parent).invert(&to_parent)) return true;
    canvas.begin_mask();
    if (mask) draw_clip(canvas, *mask, m * to_parent * to_stage(*mask), ColorTransform(), true, level + 1);
    else draw_object(canvas, *field, m * to_parent * field_timeline, ColorTransform(), true, level + 1);
    canvas.end_mask();
    draw_object(canvas, o, m, cx, false, level);
    canvas.pop_mask();
    return true;
}

void Movie::draw_object(Canvas& canvas, DisplayObject& o, const Matrix& m, const ColorTransform& cx,
                        bool mask_mode, int level) {
    Matrix om = m * o.matrix;
    ColorTransform ocx = cx * o.cxform;
    // A mask is only a shape: its effects do not apply.
    if (!mask_mode && o.effects.layered()) {
        LayerKey key;
        bool known = content_key(o, &key, level);
        key.add_linear(om);
        draw_with_effects(canvas, o.effects, &o.layer_cache, object_bounds(o, om, level), known ? &key : nullptr, ocx,
                          [&](Canvas& c, const Matrix& shift, const ColorTransform& ccx) {
                              draw_content(c, o, shift * om, ccx, false, level);
                          });
        return;
    }
    if (!mask_mode && o.effects.has_background) {
        // An opaque background fills the object's box beneath it.
        Bounds b = object_bounds(o, om, level);
        if (!b.empty()) {
            Paint p;
            p.color = o.effects.background;
            p.color.a = 255;
            canvas.fill_path(Path::rect(b.x0, b.y0, b.x1, b.y1), FillRule::NonZero, p);
        }
    }
    draw_content(canvas, o, om, ocx, mask_mode, level);
}

void Movie::draw_content(Canvas& canvas, DisplayObject& o, const Matrix& om, const ColorTransform& ocx,
                         bool mask_mode, int level) {
    if (!o.scroll_rect.set) return draw_character(canvas, o, om, ocx, mask_mode, level);
    // A scroll rectangle shows that part of the object, moved to its origin
    // and cut to the rectangle's size (inside a mask, moved only).
    const DisplayObject::Area& r = o.scroll_rect;
    if (!mask_mode) canvas.push_clip(Path::rect(0, 0, float(r.w * 20), float(r.h * 20), om));
    draw_character(canvas, o, om * Matrix::translate(float(-r.x * 20), float(-r.y * 20)), ocx, mask_mode, level);
    if (!mask_mode) canvas.pop_mask();
}

void Movie::draw_character(Canvas& canvas, DisplayObject& o, const Matrix& om, const ColorTransform& ocx,
                           bool mask_mode, int level) {
    switch (o.character->kind) {
        case Character::Shape: {
            const auto* s = static_cast<const ShapeDef*>(o.character);
            draw_shape(canvas, &s->tables, nullptr, s->geometry, snapped(o, om), ocx);
            break;
        }
        case Character::MorphShape: {
            const MorphCache& morph = morph_of(o);
            draw_shape(canvas, nullptr, &morph.styles, morph.geometry, om, ocx);
            break;
        }
        case Character::Sprite:
        case Character::Button:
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
        case Character::SoundChar:
            break;
    }
}

// What an object shows, apart from its own matrix and colour transform:
// its characters, and for sprites the frame and everything placed in them.
// False when it holds something whose changes this cannot see.
bool Movie::content_key(DisplayObject& o, LayerKey* key, int level) {
    if (level > limits::kMaxNesting) return false;
    key->add(int64_t(o.char_id) << 16 | o.ratio);
    const DisplayObject::Area& r = o.scroll_rect;
    if (r.set)
        for (double v : {r.x, r.y, r.w, r.h}) key->add(float(v));
    switch (o.character->kind) {
        case Character::Shape:
            return !o.script_shape;  // an attached bitmap's pixels change under it
        case Character::MorphShape:
        case Character::BitmapChar:
            return true;
        case Character::Sprite:
            break;
        default:
            return false;
    }
    if (!o.clip) return true;
    key->add(int64_t(o.clip->frame));
    if (o.clip->drawing) {
        if (o.clip->drawing->shows_script_bitmap()) return false;
        key->add(int64_t(o.clip->drawing->revision()) ^ int64_t(intptr_t(o.clip->drawing.get())));
    }
    for (auto& kv : o.clip->objects) {
        DisplayObject& c = kv.second;
        key->add(int64_t(kv.first) << 32 | int64_t(c.clip_depth) << 1 | c.visible);
        key->add(c.matrix);
        key->add(c.cxform);
        const Effects& e = c.effects;
        key->add(int64_t(e.blend) | int64_t(e.cache_as_bitmap) << 8 | int64_t(e.has_background) << 9);
        key->add(e.background);
        for (const Filter& f : e.filters) key->add(f);
        if (!content_key(c, key, level + 1)) return false;
    }
    return true;
}

Canvas& Movie::layer_canvas(Pixel* pixels, int w, int h) {
    size_t i = size_t(layer_depth_);
    while (layer_canvases_.size() <= i) layer_canvases_.push_back(std::make_unique<Canvas>(nullptr, 0, 0, 0));
    Canvas& c = *layer_canvases_[i];
    c.retarget(pixels, w, h, w);
    c.set_antialias(options_.antialias);
    return c;
}

void Movie::draw_with_effects(Canvas& canvas, const Effects& fx, std::shared_ptr<LayerCache>* slot,
                              const Bounds& bounds, const LayerKey* content, const ColorTransform& cx,
                              const DrawFn& draw) {
    // Alpha and erase change the layer beneath them; drawn straight onto
    // the stage they show nothing.
    if ((fx.blend == BlendMode::Alpha || fx.blend == BlendMode::Erase) && layer_depth_ == 0) return;
    if (bounds.empty()) return;
    const bool cached = fx.cached();
    std::vector<Filter> filters;
    FilterReach reach;
    for (const Filter& f : fx.filters) {
        Filter s = scale_filter(f, stage_sx_, stage_sy_);
        if (!filter_is_visible(s)) continue;
        FilterReach r = filter_reach(s);
        reach.left += r.left, reach.top += r.top, reach.right += r.right, reach.bottom += r.bottom;
        filters.push_back(std::move(s));
    }
    // The layer holds the object's box (a pixel more for anti-aliasing)
    // and what the filters add around it. A cached bitmap keeps the
    // object's place within its pixels and is drawn snapped to whole
    // pixels, as in the Flash Player; other layers sit on the pixel grid.
    const float bx = std::max(bounds.x0, -1e7f) - 1, by = std::max(bounds.y0, -1e7f) - 1;
    const float bx1 = std::min(bounds.x1, 1e7f) + 1, by1 = std::min(bounds.y1, 1e7f) + 1;
    int64_t px, py, w, h;
    Matrix shift;
    if (cached) {
        px = int64_t(std::floor(bx + 0.5f)) - reach.left;
        py = int64_t(std::floor(by + 0.5f)) - reach.top;
        w = int64_t(std::ceil(bx1 - bx)) + reach.left + reach.right;
        h = int64_t(std::ceil(by1 - by)) + reach.top + reach.bottom;
        shift = Matrix::translate(float(reach.left) - bx, float(reach.top) - by);
    } else {
        px = int64_t(std::floor(bx));
        py = int64_t(std::floor(by));
        w = int64_t(std::ceil(bx1)) - px;
        h = int64_t(std::ceil(by1)) - py;
        shift = Matrix::translate(-float(px), -float(py));
    }
    // Only what can reach the canvas is drawn.
    const int64_t mx = reach.left + reach.right, my = reach.top + reach.bottom;
    const int64_t x0 = std::max(px, -mx), y0 = std::max(py, -my);
    const int64_t x1 = std::min(px + w, canvas.width() + mx), y1 = std::min(py + h, canvas.height() + my);
    if (x0 >= x1 || y0 >= y1) return;
    const bool whole = x0 == px && y0 == py && x1 == px + w && y1 == py + h;
    shift = Matrix::translate(float(px - x0), float(py - y0)) * shift;
    px = x0, py = y0, w = x1 - x0, h = y1 - y0;
    if (w > limits::kMaxLayerSide || h > limits::kMaxLayerSide || w * h > limits::kMaxLayerPixels) {
        // Too large for a bitmap: drawn as it is, without its effects.
        draw(canvas, Matrix(), cx);
        return;
    }

    const bool keep = cached && content && whole && slot;
    LayerKey key;
    if (keep) {
        key = *content;
        key.add(int64_t(w) << 32 | h);
        key.add(int64_t(fx.has_background));
        key.add(fx.background);
        for (const Filter& f : filters) key.add(f);
    } else if (slot) {
        slot->reset();
    }
    LayerCache* cache = nullptr;
    if (keep) {
        if (!*slot) *slot = std::make_shared<LayerCache>(&cache_bytes_);
        cache = slot->get();
    }
    Bitmap* layer;
    if (cache && cache->valid && cache->key == key.h) {
        layer = &cache->bitmap;
    } else {
        if (cache && !cache->reset(int(w), int(h), limits::kMaxCacheBytes)) cache = nullptr;
        if (cache) {
            layer = &cache->bitmap;
        } else {
            while (layer_buffers_.size() <= size_t(layer_depth_)) layer_buffers_.push_back(std::make_unique<Bitmap>());
            layer = layer_buffers_[size_t(layer_depth_)].get();
            layer->width = int(w);
            layer->height = int(h);
            layer->pixels.assign(size_t(w * h), 0);
        }
        if (cached && fx.has_background) {
            Rgba bg = fx.background;
            bg.a = 255;
            std::fill(layer->pixels.begin(), layer->pixels.end(), raster::premultiply(bg));
        }
        Canvas& lc = layer_canvas(layer->pixels.data(), int(w), int(h));
        ++layer_depth_;
        draw(lc, shift, cached ? ColorTransform() : cx);
        --layer_depth_;
        for (const Filter& f : filters) {
            // A picture with more filtering than a frame can take shows the rest unfiltered.
            int64_t work = w * h * (f.kind == Filter::Convolution ? int64_t(f.cols) * f.rows : 2 * std::max(1, f.quality));
            if (filter_work_ + work > limits::kMaxFilterWorkPerRender) break;
            filter_work_ += work;
            apply_filter(f, layer, &filter_scratch_);
        }
        if (cache) {
            cache->key = key.h;
            cache->valid = true;
        }
    }
    canvas.composite(*layer, int(px), int(py), fx.blend, cached ? cx : ColorTransform());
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
            const Bitmap* b = f.bitmap.get();  // a script's bitmap, or the character's
            if (!b) {
                const Character* c = data_->find(f.bitmap_id);
                if (!c || c->kind != Character::BitmapChar) return false;
                b = &static_cast<const BitmapDef*>(c)->bitmap();
            }
            if (b->pixels.empty()) return false;
            p->kind = Paint::BitmapPaint;
            p->bitmap = b;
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
            canvas.fill_path(device, g.nonzero ? FillRule::NonZero : FillRule::EvenOdd, paint);
        }
        for (const StyledPath& s : layer.strokes) {
            if (size_t(s.style) > t->lines.size()) continue;
            draw_stroke(canvas, s.path, t->lines[size_t(s.style) - 1], m, cx, &device);
        }
    }
}

void Movie::draw_stroke(Canvas& canvas, const Path& path, const LineStyle& l, const Matrix& m,
                        const ColorTransform& cx, Path* device) {
    Paint paint;
    if (l.has_fill) {
        if (!make_paint(l.fill, m, cx, &paint)) return;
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
    device->clear();
    device->append(path, m);
    if (l.pixel_hinting) {
        // Hinted lines sit on the pixel grid: centred on pixels when their
        // width is an odd number of pixels, between them when even.
        float off = int(std::lround(std::max(1.f, st.width))) % 2 ? 0.5f : 0.f;
        for (float& v : device->pts) v = std::floor(v) + off;
    }
    verbs_this_render_ += long(device->verbs.size());
    canvas.fill_path(stroke_path(*device, st), FillRule::NonZero, paint);
}

// The drawing API's fills (even-odd) and lines, in the order drawn.
void Movie::draw_drawing(Canvas& canvas, const Drawing& d, const Matrix& m, const ColorTransform& cx,
                         bool mask_mode) {
    Path device;
    for (const Drawing::Item* it : d.items()) {
        if (verbs_this_render_ > limits::kMaxVerbsPerRender) return;
        if (!it->is_fill) {
            if (!mask_mode) draw_stroke(canvas, it->path, it->line, m, cx, &device);
            continue;
        }
        Paint paint;
        if (!make_paint(it->fill, m, cx, &paint)) continue;
        device.clear();
        device.append(it->path, m);
        verbs_this_render_ += long(device.verbs.size());
        canvas.fill_path(device, FillRule::EvenOdd, paint);
    }
}

}  // namespace swf
