// SSE2 versions of the per-pixel loops. The 32-bit program must still run
// on processors without SSE2, so this file is compiled for the baseline
// architecture and only these functions are built for SSE2; kernels()
// picks them after asking the processor.
#include "swf/render/raster_internal.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>

#include <cmath>
#include <cstring>

#define SSE2 __attribute__((target("sse2")))

namespace swf::raster {

namespace {

SSE2 inline __m128i div255(__m128i x) {  // x / 255 rounded, per 16-bit lane, x <= 255 * 255
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

SSE2 inline __m128i alpha16(__m128i x) {  // each pixel's alpha in its four lanes
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xff), 0xff);
}

SSE2 inline uint32_t load4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The running sums of four cells after acc, which holds the sum before
// them in every lane and afterwards the last of them. The cells are zeroed.
SSE2 inline __m128 running_sum4(float* cells, __m128* acc) {
    __m128 x = _mm_loadu_ps(cells);
    _mm_storeu_ps(cells, _mm_setzero_ps());
    x = _mm_add_ps(x, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(x), 4)));
    x = _mm_add_ps(x, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(x), 8)));
    x = _mm_add_ps(x, *acc);
    *acc = _mm_shuffle_ps(x, x, 0xff);
    return x;
}

SSE2 inline void store_bytes4(uint8_t* cov, __m128i c) {
    c = _mm_packs_epi32(c, c);
    c = _mm_packus_epi16(c, c);
    uint32_t v = uint32_t(_mm_cvtsi128_si32(c));
    std::memcpy(cov, &v, 4);
}

SSE2 float coverage(float* cells, uint8_t* cov, int n, float start) {
    const __m128 absmask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 one = _mm_set1_ps(1), full = _mm_set1_ps(255);
    __m128 acc = _mm_set1_ps(start);
    for (int i = 0; i < n; i += 4) {
        __m128 x = running_sum4(cells + i, &acc);
        store_bytes4(cov + i, _mm_cvtps_epi32(_mm_mul_ps(_mm_min_ps(_mm_and_ps(x, absmask), one), full)));
    }
    return _mm_cvtss_f32(acc);
}

// even_odd() (raster_internal.h) four cells at a time. Halved windings are
// not negative, so truncating floors them; from 2^23 up they are whole.
SSE2 float coverage_even_odd(float* cells, uint8_t* cov, int n, float start) {
    const __m128 absmask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 half = _mm_set1_ps(0.5f), two = _mm_set1_ps(2), full = _mm_set1_ps(255);
    const __m128 whole = _mm_set1_ps(8388608.f);
    __m128 acc = _mm_set1_ps(start);
    for (int i = 0; i < n; i += 4) {
        __m128 v = _mm_and_ps(running_sum4(cells + i, &acc), absmask);
        __m128 h = _mm_mul_ps(v, half);
        __m128 big = _mm_cmpge_ps(h, whole);
        __m128 f = _mm_or_ps(_mm_and_ps(big, h), _mm_andnot_ps(big, _mm_cvtepi32_ps(_mm_cvttps_epi32(h))));
        v = _mm_sub_ps(v, _mm_add_ps(f, f));
        v = _mm_min_ps(v, _mm_sub_ps(two, v));
        store_bytes4(cov + i, _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, full), half)));
    }
    return _mm_cvtss_f32(acc);
}

// dst = src * cov + dst * (1 - src.alpha * cov) for four pixels.
SSE2 inline __m128i over4(__m128i d, __m128i s, uint32_t c4) {
    const __m128i z = _mm_setzero_si128();
    __m128i c = _mm_cvtsi32_si128(int(c4));
    c = _mm_unpacklo_epi8(c, c);
    c = _mm_unpacklo_epi16(c, c);  // each coverage byte four times
    __m128i slo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(c, z)));
    __m128i shi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(c, z)));
    const __m128i ff = _mm_set1_epi16(255);
    __m128i dlo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, z), _mm_sub_epi16(ff, alpha16(slo))));
    __m128i dhi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, z), _mm_sub_epi16(ff, alpha16(shi))));
    return _mm_packus_epi16(_mm_add_epi16(slo, dlo), _mm_add_epi16(shi, dhi));
}

// Four fully covered pixels under one colour: s16 is the colour as 16-bit
// lanes, ia16 255 minus its alpha; only the destination needs scaling.
SSE2 inline __m128i over_full4(__m128i d, __m128i s16, __m128i ia16) {
    const __m128i z = _mm_setzero_si128();
    __m128i lo = _mm_add_epi16(s16, div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, z), ia16)));
    __m128i hi = _mm_add_epi16(s16, div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, z), ia16)));
    return _mm_packus_epi16(lo, hi);
}

SSE2 inline bool opaque4(__m128i s) {
    const __m128i am = _mm_set1_epi32(int(0xff000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, am), am)) == 0xffff;
}

// Four pixels of src at coverage c4 over d. Fully covered, src needs no
// scaling (x * 255 / 255 is x), and opaque it simply replaces d.
SSE2 inline __m128i blend4(__m128i d, __m128i s, uint32_t c4) {
    if (c4 != 0xffffffffu) return over4(d, s, c4);
    if (opaque4(s)) return s;
    const __m128i z = _mm_setzero_si128(), ff = _mm_set1_epi16(255);
    __m128i slo = _mm_unpacklo_epi8(s, z), shi = _mm_unpackhi_epi8(s, z);
    return _mm_packus_epi16(_mm_add_epi16(slo, div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, z), _mm_sub_epi16(ff, alpha16(slo))))),
                            _mm_add_epi16(shi, div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, z), _mm_sub_epi16(ff, alpha16(shi))))));
}

SSE2 void blend(Pixel* dst, const Pixel* src, const uint8_t* cov, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t c4 = load4(cov + i);
        if (c4 == 0) continue;
        __m128i* d = (__m128i*)(dst + i);
        _mm_storeu_si128(d, blend4(_mm_loadu_si128(d), _mm_loadu_si128((const __m128i*)(src + i)), c4));
    }
    for (; i < n; ++i) dst[i] = blend_pixel(dst[i], src[i], cov[i]);
}

// Four pixels of a colour at coverage c4, which is not 0.
SSE2 inline __m128i solid4(__m128i d, __m128i s, __m128i s16, __m128i ia16, bool opaque, uint32_t c4) {
    if (c4 != 0xffffffffu) return over4(d, s, c4);
    return opaque ? s : over_full4(d, s16, ia16);
}

// Rows of n >= 4 pixels below: blocks of four from the start, then the
// row's last four pixels as one more block, which overlaps the one before
// when n is not a multiple of four. That block is worked out from the
// pixels before any is written, so the pixels the two share get the same
// values either way.
SSE2 void blend_solid(Pixel* dst, Pixel src, const uint8_t* cov, int n) {
    if (n < 4) {
        for (int i = 0; i < n; ++i) dst[i] = blend_pixel(dst[i], src, cov[i]);
        return;
    }
    const __m128i s = _mm_set1_epi32(int(src));
    const __m128i s16 = _mm_unpacklo_epi8(s, _mm_setzero_si128());
    const __m128i ia16 = _mm_sub_epi16(_mm_set1_epi16(255), alpha16(s16));
    const bool opaque = src >> 24 == 255;
    __m128i* last = (__m128i*)(dst + n - 4);
    const uint32_t c_last = load4(cov + n - 4);
    __m128i d_last = _mm_loadu_si128(last);
    if (c_last) d_last = solid4(d_last, s, s16, ia16, opaque, c_last);
    for (int i = 0; i + 4 < n; i += 4) {
        uint32_t c4 = load4(cov + i);
        if (c4 == 0) continue;
        __m128i* d = (__m128i*)(dst + i);
        _mm_storeu_si128(d, solid4(_mm_loadu_si128(d), s, s16, ia16, opaque, c4));
    }
    _mm_storeu_si128(last, d_last);
}

SSE2 void solid(Pixel* dst, Pixel src, int n) {
    if (n < 4) {
        for (int i = 0; i < n; ++i) dst[i] = blend_pixel(dst[i], src, 255);
        return;
    }
    const __m128i s = _mm_set1_epi32(int(src));
    __m128i* last = (__m128i*)(dst + n - 4);
    if (src >> 24 == 255) {
        for (int i = 0; i + 4 < n; i += 4) _mm_storeu_si128((__m128i*)(dst + i), s);
        _mm_storeu_si128(last, s);
        return;
    }
    const __m128i s16 = _mm_unpacklo_epi8(s, _mm_setzero_si128());
    const __m128i ia16 = _mm_sub_epi16(_mm_set1_epi16(255), alpha16(s16));
    const __m128i d_last = over_full4(_mm_loadu_si128(last), s16, ia16);
    for (int i = 0; i + 4 < n; i += 4) {
        __m128i* d = (__m128i*)(dst + i);
        _mm_storeu_si128(d, over_full4(_mm_loadu_si128(d), s16, ia16));
    }
    _mm_storeu_si128(last, d_last);
}

// Blocks the mask leaves as they are (mask all 255, or nothing to mask)
// are skipped: they are most of a large mask.
SSE2 void mask(uint8_t* dst, const uint8_t* src, int n) {
    const __m128i z = _mm_setzero_si128(), full = _mm_set1_epi8(char(0xff));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i s = _mm_loadu_si128((const __m128i*)(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, full)) == 0xffff) continue;
        __m128i* dp = (__m128i*)(dst + i);
        __m128i d = _mm_loadu_si128(dp);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(d, z)) == 0xffff) continue;
        __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, z), _mm_unpacklo_epi8(s, z)));
        __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, z), _mm_unpackhi_epi8(s, z)));
        _mm_storeu_si128(dp, _mm_packus_epi16(lo, hi));
    }
    if (i < n) plain_kernels().mask(dst + i, src + i, n - i);
}

// LUT indices of four gradient positions (0..1 spans the table).
template <Gradient::Spread S>
SSE2 inline __m128i lut_index4(__m128 t) {
    __m128 u = _mm_mul_ps(t, _mm_set1_ps(256));
    if (S == Gradient::Pad)
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(u, _mm_setzero_ps()), _mm_set1_ps(255)));
    u = _mm_min_ps(_mm_max_ps(u, _mm_set1_ps(-1e8f)), _mm_set1_ps(1e8f));
    __m128i i = _mm_cvttps_epi32(u);
    i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), u)));  // floor
    if (S == Gradient::Reflect) i = _mm_xor_si128(i, _mm_srai_epi32(_mm_slli_epi32(i, 23), 31));
    return _mm_and_si128(i, _mm_set1_epi32(255));
}

// The LUT indices of pixels k (four of them), from the row's start each
// time so that long rows do not drift. A function, not a lambda: a lambda
// would not take the SSE2 target where the baseline has none (i686).
template <Gradient::Spread S, class T>
SSE2 inline void lut_indices(__m128 gx0, __m128 gy0, __m128 ga, __m128 gb, __m128 k, T t_at, int32_t* idx) {
    __m128 gx = _mm_add_ps(gx0, _mm_mul_ps(k, ga)), gy = _mm_add_ps(gy0, _mm_mul_ps(k, gb));
    _mm_storeu_si128((__m128i*)idx, lut_index4<S>(t_at(gx, gy)));
}

template <Gradient::Spread S, class T>
SSE2 void gradient_span(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst, T t_at) {
    float px = float(x), py = float(y);  // the pixel's corner, as in paint.cpp
    const __m128 gx0 = _mm_set1_ps(s.inv.a * px + s.inv.c * py + s.inv.tx), ga = _mm_set1_ps(s.inv.a);
    const __m128 gy0 = _mm_set1_ps(s.inv.b * px + s.inv.d * py + s.inv.ty), gb = _mm_set1_ps(s.inv.b);
    const __m128 four = _mm_set1_ps(4);
    alignas(16) int32_t idx[4];
    __m128 k = _mm_setr_ps(0, 1, 2, 3);
    if (cov || !s.opaque) {
        for (int i = 0; i < n; i += 4, k = _mm_add_ps(k, four)) {
            const bool whole = n - i >= 4;
            const uint32_t c4 = cov && whole ? load4(cov + i) : 0xffffffffu;  // a tail: pixel by pixel below
            if (c4 == 0) continue;
            lut_indices<S>(gx0, gy0, ga, gb, k, t_at, idx);
            if (whole) {
                __m128i c = _mm_setr_epi32(int(s.lut[idx[0]]), int(s.lut[idx[1]]), int(s.lut[idx[2]]), int(s.lut[idx[3]]));
                __m128i* d = (__m128i*)(dst + i);
                _mm_storeu_si128(d, blend4(_mm_loadu_si128(d), c, c4));
            } else {
                for (int j = 0; j < n - i; ++j) dst[i + j] = blend_pixel(dst[i + j], s.lut[idx[j]], cov ? cov[i + j] : 255);
            }
        }
        return;
    }
    // Opaque and fully covered: the pixels are replaced, not read.
    for (int i = 0; i < n; i += 4, k = _mm_add_ps(k, four)) {
        lut_indices<S>(gx0, gy0, ga, gb, k, t_at, idx);
        if (n - i >= 4) {
            dst[i] = s.lut[idx[0]];
            dst[i + 1] = s.lut[idx[1]];
            dst[i + 2] = s.lut[idx[2]];
            dst[i + 3] = s.lut[idx[3]];
        } else {
            for (int j = 0; j < n - i; ++j) dst[i + j] = s.lut[idx[j]];
        }
    }
}

template <class T>
SSE2 void gradient_spread(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst, T t_at) {
    switch (s.spread) {
    case Gradient::Pad: return gradient_span<Gradient::Pad>(s, x, y, n, cov, dst, t_at);
    case Gradient::Reflect: return gradient_span<Gradient::Reflect>(s, x, y, n, cov, dst, t_at);
    case Gradient::Repeat: return gradient_span<Gradient::Repeat>(s, x, y, n, cov, dst, t_at);
    }
}

struct LinearT {
    SSE2 __m128 operator()(__m128 gx, __m128) const { return gx; }
};

struct RadialT {
    SSE2 __m128 operator()(__m128 gx, __m128 gy) const {
        return _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(gy, gy)));
    }
};

struct FocalT {
    float f, k, scale;
    SSE2 __m128 operator()(__m128 gx, __m128 gy) const {
        __m128 d = _mm_sub_ps(gx, _mm_set1_ps(f));
        __m128 b = _mm_mul_ps(_mm_set1_ps(f), d);
        __m128 c = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, d), _mm_mul_ps(gy, gy)), _mm_set1_ps(k));
        return _mm_mul_ps(_mm_add_ps(b, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(b, b), c))), _mm_set1_ps(scale));
    }
};

SSE2 void linear(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst) {
    gradient_spread(s, x, y, n, cov, dst, LinearT{});
}
SSE2 void radial(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst) {
    gradient_spread(s, x, y, n, cov, dst, RadialT{});
}
SSE2 void focal(const PaintState& s, int x, int y, int n, const uint8_t* cov, Pixel* dst) {
    gradient_spread(s, x, y, n, cov, dst, FocalT{s.focal, 1 - s.focal * s.focal, s.focal_scale});
}

SSE2 inline __m128i clamp_epi32(__m128i v, __m128i hi) {  // to 0..hi
    v = _mm_andnot_si128(_mm_srai_epi32(v, 31), v);
    __m128i over = _mm_cmpgt_epi32(v, hi);
    return _mm_or_si128(_mm_and_si128(over, hi), _mm_andnot_si128(over, v));
}

// Bilinear sampling clamped to the edges, four pixels per step. The
// coordinates (16.16 fixed point) are clamped to the last texel, whose
// block starts one texel before it with a full weight on it, so every 2x2
// block lies inside the bitmap and loads as two 64-bit pairs. Weights
// have 7 bits (0..128).
// Repeating bitmaps, one-texel-wide ones and coordinates too far out for
// 32-bit fixed point take the plain loop.
SSE2 void bitmap_bilinear(const PaintState& s, int x, int y, int n, Pixel* out) {
    FixedSpan f;
    if (!fixed_bilinear_span(s, x, y, n, 4, &f)) {
        plain_kernels().bitmap_bilinear(s, x, y, n, out);
        return;
    }
    const Bitmap& b = *s.bitmap;
    const int32_t fu = f.u, fv = f.v, du = f.du, dv = f.dv;
    __m128i u = _mm_add_epi32(_mm_set1_epi32(fu), _mm_setr_epi32(0, du, 2 * du, 3 * du));
    __m128i v = _mm_add_epi32(_mm_set1_epi32(fv), _mm_setr_epi32(0, dv, 2 * dv, 3 * dv));
    const __m128i du4 = _mm_set1_epi32(4 * du), dv4 = _mm_set1_epi32(4 * dv);
    const __m128i umax = _mm_set1_epi32((b.width - 1) << 16), vmax = _mm_set1_epi32((b.height - 1) << 16);
    const __m128i last = _mm_setr_epi16(short(b.width - 2), short(b.width - 2), short(b.width - 2), short(b.width - 2),
                                        short(b.height - 2), short(b.height - 2), short(b.height - 2), short(b.height - 2));
    const __m128i zero = _mm_setzero_si128(), w128 = _mm_set1_epi32(128);
    const __m128i stride = _mm_setr_epi16(1, short(b.width), 1, short(b.width), 1, short(b.width), 1, short(b.width));
    const Pixel* p = b.pixels.data();
    const int w = b.width;
    alignas(16) int32_t idx[4];
    for (int i = 0; i < n; i += 4) {
        __m128i uc = clamp_epi32(u, umax), vc = clamp_epi32(v, vmax);
        u = _mm_add_epi32(u, du4);
        v = _mm_add_epi32(v, dv4);
        // Top-left texel of each block and its index y * w + x.
        __m128i xy = _mm_min_epi16(_mm_packs_epi32(_mm_srli_epi32(uc, 16), _mm_srli_epi32(vc, 16)), last);
        _mm_storeu_si128((__m128i*)idx, _mm_madd_epi16(_mm_unpacklo_epi16(xy, _mm_srli_si128(xy, 8)), stride));
        // Per pixel: (128 - fx, fx) and (fy, fy) as 16-bit pairs.
        __m128i fx = _mm_sub_epi32(_mm_srli_epi32(uc, 9), _mm_slli_epi32(_mm_unpacklo_epi16(xy, zero), 7));
        __m128i fy = _mm_sub_epi32(_mm_srli_epi32(vc, 9), _mm_slli_epi32(_mm_unpackhi_epi16(xy, zero), 7));
        __m128i wx = _mm_or_si128(_mm_slli_epi32(fx, 16), _mm_sub_epi32(w128, fx));
        __m128i wy = _mm_or_si128(_mm_slli_epi32(fy, 16), fy);

        __m128i c[4];
#define SAMPLE(j)                                                                                           \
        {                                                                                                   \
            const Pixel* t = p + idx[j];                                                                    \
            __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)t), zero);                      \
            __m128i bot = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(t + w)), zero);                \
            __m128i vert = _mm_add_epi16(_mm_slli_epi16(top, 7),                                            \
                                         _mm_mullo_epi16(_mm_sub_epi16(bot, top), _mm_shuffle_epi32(wy, (j) * 0x55))); \
            __m128i lr = _mm_unpacklo_epi16(vert, _mm_srli_si128(vert, 8));                                 \
            c[j] = _mm_srli_epi32(_mm_madd_epi16(lr, _mm_shuffle_epi32(wx, (j) * 0x55)), 14);               \
        }
        SAMPLE(0) SAMPLE(1) SAMPLE(2) SAMPLE(3)
#undef SAMPLE
        __m128i px4 = _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[3]));
        if (n - i >= 4) {
            _mm_storeu_si128((__m128i*)(out + i), px4);
        } else {
            alignas(16) Pixel tmp[4];
            _mm_storeu_si128((__m128i*)tmp, px4);
            for (int j = 0; j < n - i; ++j) out[i + j] = tmp[j];
        }
    }
}

}  // namespace

const Kernels* sse2_kernels() {
#if defined(__x86_64__)
    const bool has = true;
#else
    __builtin_cpu_init();
    const bool has = __builtin_cpu_supports("sse2");
#endif
    static const Kernels k{coverage, coverage_even_odd, blend, blend_solid, solid, mask, linear, radial, focal,
                           plain_kernels().bitmap_nearest, bitmap_bilinear};
    return has ? &k : nullptr;
}

}  // namespace swf::raster

#else

namespace swf::raster {
const Kernels* sse2_kernels() { return nullptr; }
}  // namespace swf::raster

#endif
