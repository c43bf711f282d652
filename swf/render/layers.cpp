// Layer keys and cached bitmaps.
#include "swf/render/layers.h"

namespace swf {

// FNV-1a, one byte at a time. The result depends on order, so two keys compare equal only if their
// parts were added in the same sequence.
void LayerKey::bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
}

void LayerKey::add(const Matrix& m) {
    add_linear(m);
    add(m.tx);
    add(m.ty);
}

// Leaves out tx and ty, so a key built with this stays the same when the object only moves.
void LayerKey::add_linear(const Matrix& m) {
    for (float v : {m.a, m.b, m.c, m.d}) add(v);
}

void LayerKey::add(const ColorTransform& c) {
    for (int i = 0; i < 4; ++i) {
        add(c.mul[i]);
        add(c.add[i]);
    }
}

void LayerKey::add(const Rgba& c) { add(int64_t(c.r) | int64_t(c.g) << 8 | int64_t(c.b) << 16 | int64_t(c.a) << 24); }

void LayerKey::add(const Filter& f) {
    add(int64_t(f.kind));
    for (double v : {f.blur_x, f.blur_y, f.angle, f.distance, f.strength, double(f.divisor), double(f.bias),
                     f.scale_x, f.scale_y})
        bytes(&v, sizeof v);
    // Each field has bits of its own: quality the low eight, the flags 8 to 13, then the mode and
    // the two components.
    add(int64_t(f.quality) | int64_t(f.inner) << 8 | int64_t(f.knockout) << 9 | int64_t(f.hide_object) << 10 |
        int64_t(f.on_top) << 11 | int64_t(f.preserve_alpha) << 12 | int64_t(f.clamp) << 13 |
        int64_t(f.mode) << 16 | int64_t(f.component_x) << 24 | int64_t(f.component_y) << 32);
    add(f.color);
    add(f.highlight);
    add(f.default_color);
    add(f.map_color);
    for (const GradientStop& s : f.stops) {
        add(int64_t(s.ratio));
        add(s.color);
    }
    for (float v : f.matrix) add(v);
    add(int64_t(f.cols) << 32 | int64_t(f.rows));
    for (float v : f.kernel) add(v);
    add(int64_t(reinterpret_cast<intptr_t>(f.map.get())));
    // Without the uint32_t cast a negative map_y would extend its sign over the bits of map_x.
    add(int64_t(f.map_x) << 32 | int64_t(uint32_t(f.map_y)));
}

// This cache's old bytes are taken off before the test: with 100 in the budget, 40 of them its
// own, a new 60 makes 120.
bool LayerCache::reset(int w, int h, int64_t limit) {
    int64_t bytes = int64_t(w) * h * int64_t(sizeof(Pixel));
    if (*budget_ - counted_ + bytes > limit) {
        drop();
        return false;
    }
    bitmap.width = w;
    bitmap.height = h;
    bitmap.pixels.assign(size_t(w) * h, 0);
    bitmap.opaque = false;
    *budget_ += bytes - counted_;
    counted_ = bytes;
    valid = false;
    return true;
}

// Zeroing counted_ keeps a second drop or the destructor from giving the same bytes back twice.
void LayerCache::drop() {
    bitmap = Bitmap();
    *budget_ -= counted_;
    counted_ = 0;
    valid = false;
}

}  // namespace swf
