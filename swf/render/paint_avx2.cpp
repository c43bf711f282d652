// AVX2 bilinear sampling: the SSE2 loop's method (paint_sse2.cpp) with
// two pixels in each 256-bit register. Built for AVX2 function by
// function and chosen at run time, like the SSE2 loops.
#include "swf/render/raster_internal.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>

#include <cmath>

// Set per function because avx2_kernels() itself must run on processors without AVX2.
#define AVX2 __attribute__((target("avx2")))

namespace swf::raster {

namespace {

// Computes eight pixels per round from 16.16 coordinates, blending vertically first and then
// horizontally. Fractions are cut to 7 bits, against 8 in the plain loop, so that the products fit
// signed 16-bit lanes.
AVX2 void bitmap_bilinear(const PaintState& s, int x, int y, int n, Pixel* out) {
    FixedSpan f;
    // The loop below clamps to the edges and has no step for wrapping; spans the helper turns down
    // take the plain loop.
    if (!fixed_bilinear_span(s, x, y, n, 8, &f)) {
        plain_kernels().bitmap_bilinear(s, x, y, n, out);
        return;
    }
    const Bitmap& b = *s.bitmap;
    const int32_t fu = f.u, fv = f.v, du = f.du, dv = f.dv;
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(fu), _mm256_mullo_epi32(steps, _mm256_set1_epi32(du)));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(fv), _mm256_mullo_epi32(steps, _mm256_set1_epi32(dv)));
    const __m256i du8 = _mm256_set1_epi32(8 * du), dv8 = _mm256_set1_epi32(8 * dv);
    // prepare_paint() admits sides up to 32767, so the shifted maximum still fits 32 signed bits.
    const __m256i umax = _mm256_set1_epi32((b.width - 1) << 16), vmax = _mm256_set1_epi32((b.height - 1) << 16);
    // The left texel stops one short of the last column, since each load reads two neighbours, and
    // the row below is read as well.
    const __m256i xlast = _mm256_set1_epi32(b.width - 2), ylast = _mm256_set1_epi32(b.height - 2);
    const __m256i zero = _mm256_setzero_si256(), w128 = _mm256_set1_epi32(128), wv = _mm256_set1_epi32(b.width);
    const Pixel* p = b.pixels.data();
    const int w = b.width;
    int32_t idx[8];
    for (int i = 0; i < n; i += 8) {
        __m256i uc = _mm256_min_epi32(_mm256_max_epi32(u, zero), umax);
        __m256i vc = _mm256_min_epi32(_mm256_max_epi32(v, zero), vmax);
        u = _mm256_add_epi32(u, du8);
        v = _mm256_add_epi32(v, dv8);
        __m256i x0 = _mm256_min_epi32(_mm256_srli_epi32(uc, 16), xlast);
        __m256i y0 = _mm256_min_epi32(_mm256_srli_epi32(vc, 16), ylast);
        _mm256_storeu_si256((__m256i*)idx, _mm256_add_epi32(_mm256_mullo_epi32(y0, wv), x0));
        // Measured from the capped x0, so the fraction runs from 0 to 128 inclusive. At the right
        // edge of a bitmap 10 wide, uc >> 9 is 1152 and x0 is 8, which leaves 128: all the weight
        // on the last texel.
        __m256i fx = _mm256_sub_epi32(_mm256_srli_epi32(uc, 9), _mm256_slli_epi32(x0, 7));
        __m256i fy = _mm256_sub_epi32(_mm256_srli_epi32(vc, 9), _mm256_slli_epi32(y0, 7));
        // Left weight in the low 16 bits, right weight in the high ones, matching the left-right
        // pairs that madd sums. wy repeats one weight instead, because it multiplies each 16-bit
        // channel separately.
        __m256i wx = _mm256_or_si256(_mm256_slli_epi32(fx, 16), _mm256_sub_epi32(w128, fx));
        __m256i wy = _mm256_or_si256(_mm256_slli_epi32(fy, 16), fy);

        // Pixels j and j+1 in the two halves: the left texel's channels in
        // lanes 0-3 of each half, the right one's in 4-7.
        __m256i c[4];
// vert is top * 128 + (bot - top) * fy, at most 255 * 128 = 32640, just inside a signed 16-bit
// lane. Both weightings scale by 128, hence the shift by 14. With 0 on the left, 255 on the right,
// fx 64 and fy 0, the sum is 32640 * 64 and the result 127. sel spreads the weights of pixel j
// over the lower half and those of j + 1 over the upper.
#define PAIR(j)                                                                                                  \
    {                                                                                                            \
        const __m256i sel = _mm256_setr_epi32(j, j, j, j, j + 1, j + 1, j + 1, j + 1);                          \
        const Pixel* t0 = p + idx[j];                                                                            \
        const Pixel* t1 = p + idx[j + 1];                                                                        \
        __m256i top = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64((const __m128i*)t0)),      \
                                              _mm_loadl_epi64((const __m128i*)t1), 1);                           \
        __m256i bot = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64((const __m128i*)(t0 + w))), \
                                              _mm_loadl_epi64((const __m128i*)(t1 + w)), 1);                     \
        top = _mm256_unpacklo_epi8(top, zero);                                                                   \
        bot = _mm256_unpacklo_epi8(bot, zero);                                                                   \
        __m256i vert = _mm256_add_epi16(_mm256_slli_epi16(top, 7),                                               \
                                        _mm256_mullo_epi16(_mm256_sub_epi16(bot, top),                           \
                                                           _mm256_permutevar8x32_epi32(wy, sel)));               \
        __m256i lr = _mm256_unpacklo_epi16(vert, _mm256_srli_si256(vert, 8));                                    \
        c[(j) / 2] = _mm256_srli_epi32(_mm256_madd_epi16(lr, _mm256_permutevar8x32_epi32(wx, sel)), 14);         \
    }
        PAIR(0) PAIR(2) PAIR(4) PAIR(6)
#undef PAIR
        // Halves hold pixels 0 2 4 6 and 1 3 5 7; put them in order.
        __m256i r = _mm256_packus_epi16(_mm256_packs_epi32(c[0], c[1]), _mm256_packs_epi32(c[2], c[3]));
        r = _mm256_permutevar8x32_epi32(r, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        if (n - i >= 8) {
            _mm256_storeu_si256((__m256i*)(out + i), r);
        } else {
            // With n = 11 the second round has three pixels left. All eight are computed, their
            // reads kept inside the bitmap by the clamping, but only three are copied, so nothing
            // past out + n is written.
            Pixel tmp[8];
            _mm256_storeu_si256((__m256i*)tmp, r);
            for (int j = 0; j < n - i; ++j) out[i + j] = tmp[j];
        }
    }
}

}  // namespace

// Starts from a copy of the SSE2 table and replaces only the bilinear loop. Null, when either
// instruction set is missing, makes kernels() fall back to a lower level.
const Kernels* avx2_kernels() {
    __builtin_cpu_init();
    const Kernels* sse2 = sse2_kernels();
    if (!sse2 || !__builtin_cpu_supports("avx2")) return nullptr;
    static Kernels k = *sse2;
    k.bitmap_bilinear = bitmap_bilinear;
    return &k;
}

}  // namespace swf::raster

#else

namespace swf::raster {
// On other processors kernels() gets null here and passes over this level.
const Kernels* avx2_kernels() { return nullptr; }
}  // namespace swf::raster

#endif
