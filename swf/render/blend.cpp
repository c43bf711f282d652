// Blend formulas on premultiplied 8-bit pixels. The separable modes use
// the usual compositing form: the source where the backdrop is
// transparent, the backdrop where the source is, and the mode's mix where
// both are: out = S(1-Da) + D(1-Sa) + B(S, D). Add and Subtract clamp per
// channel; Alpha and Erase keep the backdrop and change its opacity.
#include "swf/render/blend.h"

#include "swf/render/raster_internal.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace swf {

namespace {

inline int mul(int a, int b) {  // a * b / 255, rounded
    int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline Pixel scale(Pixel p, int a) {
    return Pixel(mul(int(p >> 24), a)) << 24 | Pixel(mul(int(p >> 16 & 255), a)) << 16 |
           Pixel(mul(int(p >> 8 & 255), a)) << 8 | Pixel(mul(int(p & 255), a));
}

inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The mix B of one colour channel of a separable mode, premultiplied.
inline int mix(BlendMode mode, int s, int d, int sa, int da) {
    switch (mode) {
        case BlendMode::Multiply: return mul(s, d);
        case BlendMode::Screen: return mul(s, da) + mul(d, sa) - mul(s, d);
        case BlendMode::Lighten: return std::max(mul(s, da), mul(d, sa));
        case BlendMode::Darken: return std::min(mul(s, da), mul(d, sa));
        case BlendMode::Difference: return std::abs(mul(s, da) - mul(d, sa));
        case BlendMode::Invert: return mul(sa, da - d);
        case BlendMode::Overlay:
            return 2 * d <= da ? 2 * mul(s, d) : mul(sa, da) - 2 * mul(da - d, sa - s);
        case BlendMode::Hardlight:
            return 2 * s <= sa ? 2 * mul(s, d) : mul(sa, da) - 2 * mul(da - d, sa - s);
        default: return s;
    }
}

}  // namespace

BlendMode blend_mode_from_byte(int v) {
    return v >= 2 && v <= 14 ? BlendMode(v) : BlendMode::Normal;
}

namespace {
const char* const kNames[] = {"normal", "layer", "multiply", "screen", "lighten", "darken", "difference",
                              "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight"};
}

const char* blend_mode_name(BlendMode m) {
    int i = int(m) - 1;
    return i >= 0 && i < 14 ? kNames[i] : nullptr;
}

bool blend_mode_from_name(const char* name, BlendMode* out) {
    for (int i = 0; i < 14; ++i) {
        if (std::strcmp(name, kNames[i]) == 0) {
            *out = BlendMode(i + 1);
            return true;
        }
    }
    return false;
}

Pixel blend_pixel(Pixel d, Pixel s, BlendMode mode) {
    const int sa = int(s >> 24), da = int(d >> 24);
    // Where the layer has nothing, the backdrop stays as it is, whatever
    // the mode (Alpha too: it does not clear what lies outside its shape).
    if (s == 0) return d;
    switch (mode) {
        case BlendMode::Alpha: return scale(d, sa);
        case BlendMode::Erase: return scale(d, 255 - sa);
        default: break;
    }
    if (mode == BlendMode::Normal || mode == BlendMode::Layer) return s + scale(d, 255 - sa);
    // Multiply's alpha through its own formula, as the SIMD loop has it.
    const int alpha = mode == BlendMode::Multiply ? clamp255(mul(sa, 255 - da) + mul(da, 255 - sa) + mul(sa, da))
                                                  : sa + da - mul(sa, da);
    Pixel out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int sc = int(s >> shift & 255), dc = int(d >> shift & 255), v;
        if (mode == BlendMode::Add) v = std::min(255, sc + dc);
        else if (mode == BlendMode::Subtract) v = std::max(0, dc - sc);
        else v = clamp255(mul(sc, 255 - da) + mul(dc, 255 - sa) + mix(mode, sc, dc, sa, da));
        out |= Pixel(std::min(v, alpha)) << shift;  // premultiplied: no channel above alpha
    }
    return out | Pixel(mode == BlendMode::Add ? std::min(255, sa + da) : alpha) << 24;
}

namespace raster {

namespace {

template <BlendMode M>
void plain_loop(Pixel* dst, const Pixel* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = blend_pixel(dst[i], src[i], M);
}

}  // namespace

BlendSpanFn plain_blend_loop(BlendMode mode) {
    switch (mode) {
        case BlendMode::Layer: return plain_loop<BlendMode::Layer>;
        case BlendMode::Multiply: return plain_loop<BlendMode::Multiply>;
        case BlendMode::Screen: return plain_loop<BlendMode::Screen>;
        case BlendMode::Lighten: return plain_loop<BlendMode::Lighten>;
        case BlendMode::Darken: return plain_loop<BlendMode::Darken>;
        case BlendMode::Difference: return plain_loop<BlendMode::Difference>;
        case BlendMode::Add: return plain_loop<BlendMode::Add>;
        case BlendMode::Subtract: return plain_loop<BlendMode::Subtract>;
        case BlendMode::Invert: return plain_loop<BlendMode::Invert>;
        case BlendMode::Alpha: return plain_loop<BlendMode::Alpha>;
        case BlendMode::Erase: return plain_loop<BlendMode::Erase>;
        case BlendMode::Overlay: return plain_loop<BlendMode::Overlay>;
        case BlendMode::Hardlight: return plain_loop<BlendMode::Hardlight>;
        default: return plain_loop<BlendMode::Normal>;
    }
}

#if defined(__i386__) || defined(__x86_64__)
#define SSE2 __attribute__((target("sse2")))

namespace {

SSE2 inline __m128i mul16(__m128i a, __m128i b) {  // a * b / 255 rounded, 16-bit lanes
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

SSE2 inline __m128i alphas(__m128i x) {  // each pixel's alpha in its four lanes
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xff), 0xff);
}

// The formulas that fit 16-bit lanes with every channel alike (alpha
// included, where they give the usual Sa + Da - SaDa), two pixels a time.
template <BlendMode M>
SSE2 inline __m128i blend2(__m128i d, __m128i s) {
    const __m128i ff = _mm_set1_epi16(255);
    __m128i sa = alphas(s), da = alphas(d);
    if (M == BlendMode::Multiply) {
        __m128i v = _mm_add_epi16(_mm_add_epi16(mul16(s, _mm_sub_epi16(ff, da)), mul16(d, _mm_sub_epi16(ff, sa))),
                                  mul16(s, d));
        return _mm_min_epi16(v, alphas(v));  // rounding must not lift a channel above alpha
    }
    if (M == BlendMode::Screen) return _mm_sub_epi16(_mm_add_epi16(s, d), mul16(s, d));
    return _mm_add_epi16(s, mul16(d, _mm_sub_epi16(ff, sa)));  // Normal, Layer
}

template <BlendMode M>
SSE2 void sse2_loop(Pixel* dst, const Pixel* src, int n) {
    const __m128i z = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128((const __m128i*)(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, z)) == 0xffff) continue;
        __m128i d = _mm_loadu_si128((const __m128i*)(dst + i));
        __m128i lo = blend2<M>(_mm_unpacklo_epi8(d, z), _mm_unpacklo_epi8(s, z));
        __m128i hi = blend2<M>(_mm_unpackhi_epi8(d, z), _mm_unpackhi_epi8(s, z));
        _mm_storeu_si128((__m128i*)(dst + i), _mm_packus_epi16(lo, hi));
    }
    if (i < n) plain_blend_loop(M)(dst + i, src + i, n - i);
}

bool has_sse2() {
#if defined(__x86_64__)
    return true;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
#endif
}

}  // namespace

BlendSpanFn sse2_blend_loop(BlendMode mode) {
    static const bool has = has_sse2();
    if (!has) return nullptr;
    switch (mode) {
        case BlendMode::Normal: return sse2_loop<BlendMode::Normal>;
        case BlendMode::Layer: return sse2_loop<BlendMode::Layer>;
        case BlendMode::Multiply: return sse2_loop<BlendMode::Multiply>;
        case BlendMode::Screen: return sse2_loop<BlendMode::Screen>;
        default: return nullptr;
    }
}
#else
BlendSpanFn sse2_blend_loop(BlendMode) { return nullptr; }
#endif

}  // namespace raster

void blend_span(Pixel* dst, const Pixel* src, const uint8_t* cov, int n, BlendMode mode) {
    // The SIMD loop unless the rasterizer has been held to the plain ones.
    const bool simd = &raster::kernels() != &raster::plain_kernels();
    raster::BlendSpanFn fn = simd ? raster::sse2_blend_loop(mode) : nullptr;
    if (!fn) fn = raster::plain_blend_loop(mode);
    if (!cov) {
        fn(dst, src, n);
        return;
    }
    // Through a mask: the source scaled by the coverage, a block at a time.
    Pixel tmp[64];
    for (int i = 0; i < n; i += 64) {
        int k = std::min(64, n - i);
        for (int j = 0; j < k; ++j) tmp[j] = cov[i + j] == 255 ? src[i + j] : scale(src[i + j], cov[i + j]);
        fn(dst + i, tmp, k);
    }
}

}  // namespace swf
