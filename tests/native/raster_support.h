// Small helpers for the rasterizer tests: a canvas that owns its pixels
// and shape builders in device pixels.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/render/raster.h"

namespace rastertest {

// Tests build a path here, fill it into an owned pixel buffer and read single pixels or the total
// coverage back. Pixels are stored row by row without padding, alpha in the top byte. The canvas
// is given a pointer into that buffer, so the buffer must not be resized while the canvas is in
// use.
struct Image {
    int w, h;
    std::vector<swf::Pixel> px;
    std::unique_ptr<swf::Canvas> cv;  // draws into px, which moves with it
    swf::Canvas& canvas() { return *cv; }
    Image(int w_, int h_, swf::Pixel bg = 0)
        : w(w_), h(h_), px(size_t(w_) * h_, bg), cv(new swf::Canvas(px.data(), w_, h_, w_)) {}
    swf::Pixel at(int x, int y) const { return px[size_t(y) * w + x]; }
    int alpha(int x, int y) const { return int(at(x, y) >> 24); }
    // Equals the covered area in pixels only if the paint was opaque and the background
    // transparent.
    double coverage_sum() const {
        double s = 0;
        for (swf::Pixel p : px) s += (p >> 24) / 255.0;
        return s;
    }
};

inline int channel(swf::Pixel p, int shift) { return int(p >> shift) & 255; }

// Polygon from x,y pairs, closed implicitly.
inline swf::Path poly(std::initializer_list<float> xy) {
    // At least one pair is needed; an odd value at the end is ignored.
    swf::Path p;
    auto it = xy.begin();
    p.move_to(it[0], it[1]);
    for (size_t i = 2; i + 1 < xy.size(); i += 2) p.line_to(it[i], it[i + 1]);
    return p;
}

inline swf::Path rect(float x0, float y0, float x1, float y1) { return poly({x0, y0, x1, y0, x1, y1, x0, y1}); }

// Circle from eight quadratic arcs.
inline swf::Path circle(double cx, double cy, double r) {
    // Each control point lies where the tangents at the arc's ends meet, r / cos(22.5 degrees) =
    // 1.082 r from the centre.
    const double pi = 3.14159265358979323846, k = r / std::cos(pi / 8);
    swf::Path p;
    p.move_to(float(cx + r), float(cy));
    for (int i = 1; i <= 8; ++i) {
        double a = i * pi / 4, m = a - pi / 8;
        p.quad_to(float(cx + k * std::cos(m)), float(cy + k * std::sin(m)), float(cx + r * std::cos(a)),
                  float(cy + r * std::sin(a)));
    }
    return p;
}

inline swf::Paint solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    swf::Paint p;
    p.color = {r, g, b, a};
    return p;
}

inline void fill(Image& img, const swf::Path& path, const swf::Paint& paint = solid(255, 255, 255),
                 swf::FillRule rule = swf::FillRule::NonZero) {
    img.canvas().fill_path(path, rule, paint);
}

}  // namespace rastertest
