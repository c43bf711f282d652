// Internals shared by the rasterizer's files (raster.cpp, paint*.cpp,
// stroke.cpp), its tests and its benchmark. Not part of the engine's API.
#pragma once
#include <cmath>
#include <cstdint>

#include "swf/render/raster.h"

namespace swf::raster {

// A paint made ready for one fill: colours already through the colour
// transform and premultiplied, matrices inverted to map device pixels to
// paint space.
struct PaintState {
    Paint::Kind kind = Paint::Solid;
    bool opaque = false;  // every colour has alpha 255
    Pixel solid = 0;
    // Gradient: device -> unit gradient square (-1..1), LUT indexed by t*256.
    Gradient::Kind gradient = Gradient::Linear;
    Gradient::Spread spread = Gradient::Pad;
    float focal = 0, focal_scale = 1;  // focal x and 1 / (1 - focal^2)
    Pixel lut[256];
    // Bitmap: device -> bitmap pixels.
    const Bitmap* bitmap = nullptr;
    bool repeat = false, smooth = true;
    bool cxform_identity = true;
    ColorTransform cxform;
    Matrix inv;
};

// Start and step of a bilinear span of n pixels sampled `lanes` at a time
// in 16.16 fixed point, for the SIMD loops. False when the plain loop must
// take the span: a repeating or one-texel-wide bitmap, or coordinates too
// far out for 32-bit fixed point.
struct FixedSpan {
    int32_t u, v, du, dv;
};
inline bool fixed_bilinear_span(const PaintState& s, int x, int y, int n, int lanes, FixedSpan* f) {
    const Bitmap& b = *s.bitmap;
    const Matrix& m = s.inv;
    double px = x + 0.5, py = y + 0.5;
    double u0 = m.a * px + m.c * py + m.tx - 0.5, v0 = m.b * px + m.d * py + m.ty - 0.5;
    double u1 = u0 + m.a * (n + lanes - 1), v1 = v0 + m.b * (n + lanes - 1);
    const double lim = 30000;
    if (s.repeat || b.width < 2 || b.height < 2 ||
        !(std::fabs(u0) < lim && std::fabs(u1) < lim && std::fabs(v0) < lim && std::fabs(v1) < lim))
        return false;
    f->u = int32_t(std::floor(u0 * 65536));
    f->v = int32_t(std::floor(v0 * 65536));
    f->du = int32_t(std::floor(m.a * 65536));
    f->dv = int32_t(std::floor(m.b * 65536));
    return true;
}

// False when the paint draws nothing (fully transparent colour, missing
// bitmap, singular bitmap matrix).
bool prepare_paint(const Paint& paint, PaintState* out);

// 256 premultiplied colours, entry i at ratio i, the colour transform
// applied to the stops first.
void build_gradient_lut(const Gradient& g, const ColorTransform& cx, Pixel lut[256]);

inline Pixel premultiply(Rgba c) {
    auto m = [&](uint32_t v) { return (v * c.a + 127) / 255; };
    return uint32_t(c.a) << 24 | m(c.r) << 16 | m(c.g) << 8 | m(c.b);
}

// Each 8-bit channel of p times a/255, rounded.
inline uint32_t scale_pixel(uint32_t p, uint32_t a) {
    uint32_t rb = (p & 0xff00ff) * a + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    uint32_t ag = ((p >> 8) & 0xff00ff) * a + 0x800080;
    ag = (ag + ((ag >> 8) & 0xff00ff)) & 0xff00ff00;
    return rb | ag;
}

// Source-over of premultiplied src on dst.
inline Pixel over_pixel(Pixel dst, Pixel src) { return src + scale_pixel(dst, 255 - (src >> 24)); }

// One pixel of the blend loops: src at coverage c over dst. The SIMD loops
// take what is left of a row shorter than their blocks with it.
inline Pixel blend_pixel(Pixel dst, Pixel src, uint8_t c) {
    Pixel s = c == 255 ? src : scale_pixel(src, c);
    return s >> 24 == 255 ? s : over_pixel(dst, s);
}

// 8-bit coverage of an accumulated winding under each fill rule.
inline uint8_t nonzero(float acc) {
    float v = std::fabs(acc);
    return v >= 1 ? 255 : uint8_t(v * 255 + 0.5f);
}

inline uint8_t even_odd(float acc) {
    float v = std::fabs(acc);
    if (v > 1) {  // at most 1, as nearly everywhere, it needs no folding
        v -= 2 * std::floor(v * 0.5f);
        if (v > 1) v = 2 - v;
    }
    return uint8_t(v * 255 + 0.5f);
}

// Per-pixel colour transform of premultiplied pixels (bitmaps).
void apply_cxform(const ColorTransform& cx, Pixel* px, int n);

// Writes the paint's colours for the n pixels (x..x+n-1, y).
using SpanFn = void (*)(const PaintState& s, int x, int y, int n, Pixel* out);
// Draws a gradient over dst, the n pixels (x..x+n-1, y), at coverage cov,
// or fully covered when cov is null: one pass, with no span in between.
using GradientFn = void (*)(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst);

// The inner loops, in a plain version and, where the processor has it, an
// SSE2 version chosen at run time.
struct Kernels {
    // Prefix-sums accumulated cells, starting from acc, into 8-bit
    // coverage under the non-zero or the even-odd rule, zeroes the cells
    // and returns the sum. n is a multiple of 4.
    float (*coverage)(float* cells, uint8_t* cov, int n, float acc);
    float (*coverage_even_odd)(float* cells, uint8_t* cov, int n, float acc);
    // Source-over of src (premultiplied) scaled by coverage.
    void (*blend)(Pixel* dst, const Pixel* src, const uint8_t* cov, int n);
    void (*blend_solid)(Pixel* dst, Pixel src, const uint8_t* cov, int n);
    // Source-over of src over n fully covered pixels.
    void (*solid)(Pixel* dst, Pixel src, int n);
    // dst = dst * src / 255, rounded, for n coverage bytes (masking).
    void (*mask)(uint8_t* dst, const uint8_t* src, int n);
    GradientFn linear, radial, focal;
    SpanFn bitmap_nearest, bitmap_bilinear;
};

enum class Simd { Plain, SSE2, AVX2 };

// The loops in use: the best the processor has, up to the limit.
const Kernels& kernels();
const Kernels& plain_kernels();
// The set for one level, or nullptr when the processor lacks it. AVX2
// is the SSE2 set with AVX2 bilinear sampling.
const Kernels* sse2_kernels();
const Kernels* avx2_kernels();
// Caps the level kernels() uses (tests and benchmark); none by default.
void limit_simd(Simd level);

}  // namespace swf::raster
