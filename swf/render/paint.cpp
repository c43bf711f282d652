// Paints: preparation (colour transforms, gradient tables, inverse
// matrices) and the plain versions of the per-pixel loops, which run on
// every processor; paint_sse2.cpp has the fast ones.
#include <algorithm>
#include <cmath>

#include "swf/render/raster_internal.h"

namespace swf::raster {

namespace {

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

uint8_t to_byte(float v) { return uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5f)); }

}  // namespace

void build_gradient_lut(const Gradient& g, const ColorTransform& cx, Pixel lut[256]) {
    if (g.stops.empty()) {
        std::fill_n(lut, 256, Pixel(0));
        return;
    }
    const std::vector<GradientStop>& stops = g.stops;
    // Straight-alpha channels of each stop, in the interpolation's space.
    struct F { float c[4]; };
    std::vector<F> f(stops.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        Rgba c = cx.apply(stops[i].color);
        float v[4] = {float(c.r), float(c.g), float(c.b), float(c.a)};
        if (g.interp == Gradient::LinearRGB)
            for (int j = 0; j < 3; ++j) v[j] = std::floor(srgb_to_linear(v[j] / 255) * 255);
        std::copy(v, v + 4, f[i].c);
    }
    // Stops are taken in the order written, moving on by at most one stop
    // per entry, as the Flash Player does: a stop whose ratio repeats or
    // falls below the one before still shows in one entry of its own, and
    // the ramp after it keeps its written ratio. Entry i lies on the ramp
    // from stop k-1 to stop k; before the first stop (k == 0) and after the
    // last (k == size) the table is flat.
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        if (k < stops.size() && i > stops[k].ratio) ++k;
        float v[4] = {};
        if (k == 0 || k == stops.size()) {
            const F& flat = f[k ? k - 1 : 0];
            std::copy(flat.c, flat.c + 4, v);
        } else {
            int from = stops[k - 1].ratio, width = stops[k].ratio - from;
            float t = width > 0 ? std::min(1.f, float(i - from) / float(width)) : 0.f;
            for (int j = 0; j < 4; ++j) v[j] = f[k - 1].c[j] + (f[k].c[j] - f[k - 1].c[j]) * t;
        }
        if (g.interp == Gradient::LinearRGB)
            for (int j = 0; j < 3; ++j) v[j] = linear_to_srgb(v[j] / 255) * 255;
        lut[i] = premultiply({to_byte(v[0]), to_byte(v[1]), to_byte(v[2]), to_byte(v[3])});
    }
}

bool prepare_paint(const Paint& p, PaintState* s) {
    s->kind = p.kind;
    switch (p.kind) {
    case Paint::Solid: {
        Rgba c = p.cxform.apply(p.color);
        s->solid = premultiply(c);
        s->opaque = c.a == 255;
        return c.a != 0;
    }
    case Paint::GradientPaint: {
        const Gradient* g = p.gradient;
        if (!g || g->stops.empty()) return false;
        build_gradient_lut(*g, p.cxform, s->lut);
        if (std::all_of(s->lut, s->lut + 256, [](Pixel c) { return c >> 24 == 0; })) return false;
        s->opaque = std::all_of(s->lut, s->lut + 256, [](Pixel c) { return c >> 24 == 255; });
        Matrix inv;
        if (!p.matrix.invert(&inv)) {
            // A gradient squeezed to nothing: its outermost colour everywhere.
            s->kind = Paint::Solid;
            s->solid = s->lut[255];
            s->opaque = s->solid >> 24 == 255;
            return true;
        }
        // Gradient square -16384..16384 -> -1..1.
        inv = Matrix::scale(1 / 16384.f, 1 / 16384.f) * inv;
        s->gradient = g->kind;
        s->spread = g->spread;
        if (g->kind == Gradient::Linear) {
            inv = Matrix{0.5f, 0, 0, 1, 0.5f, 0} * inv;  // x -> t = (x + 1) / 2
        } else if (g->kind == Gradient::Focal) {
            // At |focal| = 1 the focal point sits on the circle and the
            // mapping is singular; stay just inside.
            s->focal = std::max(-0.99f, std::min(0.99f, g->focal));
            s->focal_scale = 1 / (1 - s->focal * s->focal);
        }
        s->inv = inv;
        return true;
    }
    case Paint::BitmapPaint: {
        const Bitmap* b = p.bitmap;
        if (!b || b->width <= 0 || b->height <= 0 || b->width > 32767 || b->height > 32767 ||
            b->pixels.size() < size_t(b->width) * b->height)
            return false;
        if (!p.matrix.invert(&s->inv)) return false;
        s->bitmap = b;
        s->repeat = p.repeat;
        s->smooth = p.smooth;
        s->cxform = p.cxform;
        s->cxform_identity = p.cxform.is_identity();
        s->opaque = b->opaque && s->cxform_identity;
        return true;
    }
    }
    return false;
}

void apply_cxform(const ColorTransform& cx, Pixel* px, int n) {
    for (int i = 0; i < n; ++i) {
        Pixel p = px[i];
        unsigned a = p >> 24;
        Rgba c{0, 0, 0, uint8_t(a)};
        if (a) {
            c.r = uint8_t(std::min(255u, (((p >> 16) & 255) * 255 + a / 2) / a));
            c.g = uint8_t(std::min(255u, (((p >> 8) & 255) * 255 + a / 2) / a));
            c.b = uint8_t(std::min(255u, ((p & 255) * 255 + a / 2) / a));
        }
        px[i] = premultiply(cx.apply(c));
    }
}

namespace {

float coverage(float* cells, uint8_t* cov, int n, float acc) {
    for (int i = 0; i < n; ++i) {
        acc += cells[i];
        cells[i] = 0;
        cov[i] = nonzero(acc);
    }
    return acc;
}

float coverage_even_odd(float* cells, uint8_t* cov, int n, float acc) {
    for (int i = 0; i < n; ++i) {
        acc += cells[i];
        cells[i] = 0;
        cov[i] = even_odd(acc);
    }
    return acc;
}

void blend(Pixel* dst, const Pixel* src, const uint8_t* cov, int n) {
    for (int i = 0; i < n; ++i) dst[i] = blend_pixel(dst[i], src[i], cov[i]);
}

void mask(uint8_t* dst, const uint8_t* src, int n) {
    for (int i = 0; i < n; ++i) {
        unsigned t = unsigned(dst[i]) * src[i] + 128;
        dst[i] = uint8_t((t + (t >> 8)) >> 8);
    }
}

void blend_solid(Pixel* dst, Pixel src, const uint8_t* cov, int n) {
    for (int i = 0; i < n; ++i) dst[i] = blend_pixel(dst[i], src, cov[i]);
}

void solid(Pixel* dst, Pixel src, int n) {
    if (src >> 24 == 255) {
        std::fill_n(dst, n, src);
        return;
    }
    for (int i = 0; i < n; ++i) dst[i] = over_pixel(dst[i], src);
}

// LUT index of gradient position t (0..1 spans the table).
template <Gradient::Spread S>
inline int lut_index(float t) {
    float u = t * 256;
    if (S == Gradient::Pad) return u > 0 ? (u < 255 ? int(u) : 255) : 0;
    u = u > -1e8f ? (u < 1e8f ? u : 1e8f) : -1e8f;
    int i = int(u);
    if (float(i) > u) --i;
    if (S == Gradient::Repeat) return i & 255;
    return (i & 256 ? ~i : i) & 255;  // reflect: every other period mirrored
}

template <Gradient::Spread S, class T>
void gradient_span(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst, T t_at) {
    // Sampled at the pixel's top-left corner, not its centre: the Flash
    // Player does, which shows in gradients drawn right to left or upwards.
    float px = float(x), py = float(y);
    float gx = s.inv.a * px + s.inv.c * py + s.inv.tx;
    float gy = s.inv.b * px + s.inv.d * py + s.inv.ty;
    for (int i = 0; i < n; ++i) {
        Pixel c = s.lut[lut_index<S>(t_at(gx + float(i) * s.inv.a, gy + float(i) * s.inv.b))];
        dst[i] = blend_pixel(dst[i], c, cov ? cov[i] : 255);
    }
}

template <class T>
void gradient_spread(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst, T t_at) {
    switch (s.spread) {
    case Gradient::Pad: return gradient_span<Gradient::Pad>(s, x, y, n, cov, dst, t_at);
    case Gradient::Reflect: return gradient_span<Gradient::Reflect>(s, x, y, n, cov, dst, t_at);
    case Gradient::Repeat: return gradient_span<Gradient::Repeat>(s, x, y, n, cov, dst, t_at);
    }
}

void linear(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst) {
    gradient_spread(s, x, y, n, cov, dst, [](float gx, float) { return gx; });
}

void radial(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst) {
    gradient_spread(s, x, y, n, cov, dst, [](float gx, float gy) { return std::sqrt(gx * gx + gy * gy); });
}

// Position along the ray from the focal point F through P to the unit
// circle: t = |P-F| / |Q-F|, solved without a division per pixel.
void focal(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst) {
    float f = s.focal, k = 1 - f * f, scale = s.focal_scale;
    gradient_spread(s, x, y, n, cov, dst, [=](float gx, float gy) {
        float dx = gx - f, b = f * dx;
        return (b + std::sqrt(b * b + (dx * dx + gy * gy) * k)) * scale;
    });
}

// Bitmap coordinates in 16.16 fixed point, 64 bits so that no matrix
// can overflow them.
struct Walker {
    int64_t u, v, du, dv, wu, wv;  // wu, wv: bitmap size in fixed point
    bool repeat;
    Walker(const PaintState& s, int x, int y, double offset) {
        const Bitmap& b = *s.bitmap;
        double px = x + 0.5, py = y + 0.5;
        auto fix = [](double v) {
            v = std::max(-1e12, std::min(1e12, v * 65536));
            return int64_t(std::floor(v));
        };
        u = fix(s.inv.a * px + s.inv.c * py + s.inv.tx - offset);
        v = fix(s.inv.b * px + s.inv.d * py + s.inv.ty - offset);
        du = fix(s.inv.a);
        dv = fix(s.inv.b);
        wu = int64_t(b.width) << 16;
        wv = int64_t(b.height) << 16;
        repeat = s.repeat;
        if (repeat) {
            u = (u % wu + wu) % wu;
            v = (v % wv + wv) % wv;
            du %= wu;
            dv %= wv;
        }
    }
    void step() {
        u += du;
        v += dv;
        if (repeat) {
            u += u < 0 ? wu : u >= wu ? -wu : 0;
            v += v < 0 ? wv : v >= wv ? -wv : 0;
        }
    }
};

inline int clampi(int64_t v, int hi) { return int(v < 0 ? 0 : v > hi ? hi : v); }

void bitmap_nearest(const PaintState& s, int x, int y, int n, Pixel* out) {
    const Bitmap& b = *s.bitmap;
    Walker w(s, x, y, 0);
    for (int i = 0; i < n; ++i, w.step())
        out[i] = b.pixels[size_t(clampi(w.v >> 16, b.height - 1)) * b.width + clampi(w.u >> 16, b.width - 1)];
}

// a*(256-f) + b*f over 256, per channel.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t rb = (((a & 0xff00ff) * (256 - f) + (b & 0xff00ff) * f) >> 8) & 0xff00ff;
    uint32_t ag = (((a >> 8) & 0xff00ff) * (256 - f) + ((b >> 8) & 0xff00ff) * f) & 0xff00ff00;
    return rb | ag;
}

void bitmap_bilinear(const PaintState& s, int x, int y, int n, Pixel* out) {
    const Bitmap& b = *s.bitmap;
    const Pixel* p = b.pixels.data();
    Walker w(s, x, y, 0.5);  // texel centres sit at +0.5
    for (int i = 0; i < n; ++i, w.step()) {
        int64_t xi = w.u >> 16, yi = w.v >> 16;
        int x0, x1, y0, y1;
        if (w.repeat) {
            x0 = int(xi), y0 = int(yi);
            x1 = x0 + 1 == b.width ? 0 : x0 + 1;
            y1 = y0 + 1 == b.height ? 0 : y0 + 1;
        } else {
            x0 = clampi(xi, b.width - 1), x1 = clampi(xi + 1, b.width - 1);
            y0 = clampi(yi, b.height - 1), y1 = clampi(yi + 1, b.height - 1);
        }
        uint32_t fx = uint32_t(w.u >> 8) & 255, fy = uint32_t(w.v >> 8) & 255;
        const Pixel* r0 = p + size_t(y0) * b.width;
        const Pixel* r1 = p + size_t(y1) * b.width;
        out[i] = lerp(lerp(r0[x0], r0[x1], fx), lerp(r1[x0], r1[x1], fx), fy);
    }
}

Simd g_limit = Simd::AVX2;

}  // namespace

const Kernels& plain_kernels() {
    static const Kernels k{coverage, coverage_even_odd, blend, blend_solid, solid, mask, linear, radial, focal,
                           bitmap_nearest, bitmap_bilinear};
    return k;
}

const Kernels& kernels() {
    static const Kernels* sse2 = sse2_kernels();
    static const Kernels* avx2 = avx2_kernels();
    if (g_limit >= Simd::AVX2 && avx2) return *avx2;
    if (g_limit >= Simd::SSE2 && sse2) return *sse2;
    return plain_kernels();
}

void limit_simd(Simd level) { g_limit = level; }

}  // namespace swf::raster
