// The box blur behind every blurring filter. Passes run down strips of
// the image with a running sum per byte; the horizontal passes run on
// strips of rows laid on their side, so one loop (plain, or SSE2 chosen at
// run time) does all the work.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf/render/filters.h"
#include "swf/render/raster_internal.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define SSE2 __attribute__((target("sse2")))
#endif

namespace swf {
namespace raster {

int box_width(float blur) {
    if (!(blur > 0)) return 1;
    return std::min(255, std::max(1, int(std::lround(blur))));
}

int box_reach(int width) { return width / 2; }

namespace {

// The rows a pass reads around row y, as the Flash Player's blur does
// it: an odd width is a centred box. An even width is centred too along
// rows, with half-weight taps at both ends; down columns it takes one row
// more below than above (the player's results are half a pixel higher).
// The sum is divided by the width rounding down: v / w as (v * m) >> 16.
struct Box {
    int w, r, first, last;
    bool ends;  // half-weight taps at y - r and y + r
    uint32_t m;
    Box(int width, bool down_columns)
        : w(width), r(width / 2), first(-(width / 2)), last(width / 2), ends(false),
          m(uint32_t((65536 + width - 1) / width)) {
        if (width % 2) return;
        first = -(r - 1);
        if (down_columns) return;
        last = r - 1;
        ends = true;
    }
};

constexpr int kStrip = 32;  // bytes across a strip: 8 pixels or 32 alpha values

// One pass down a strip: `rows` rows of kStrip bytes, contiguous, from `in`
// to `out`; rows beyond either end read as zero.
void pass_plain(const uint8_t* in, uint8_t* out, int rows, const Box& b, const uint8_t* zero) {
    auto row = [&](int y) { return y < 0 || y >= rows ? zero : in + size_t(y) * kStrip; };
    uint32_t sums[kStrip] = {};
    for (int t = b.first; t <= b.last; ++t)
        for (int i = 0; i < kStrip; ++i) sums[i] += row(t)[i];
    for (int y = 0; y < rows; ++y) {
        uint8_t* o = out + size_t(y) * kStrip;
        const uint8_t* lo = row(y - b.r);
        const uint8_t* hi = row(y + b.r);
        for (int i = 0; i < kStrip; ++i) {
            uint32_t v = sums[i] + (b.ends ? (lo[i] + hi[i] + 1u) >> 1 : 0u);
            o[i] = uint8_t(std::min(255u, (v * b.m) >> 16));
        }
        const uint8_t* add = row(y + 1 + b.last);
        const uint8_t* sub = row(y + b.first);
        for (int i = 0; i < kStrip; ++i) sums[i] += add[i] - sub[i];
    }
}

#if defined(__i386__) || defined(__x86_64__)
// The same pass with the strip's 32 sums held in four registers.
// (Helpers as macros: a lambda would not be built for SSE2 on i686.)
#define row(y) ((y) < 0 || (y) >= rows ? zero : in + size_t(y) * kStrip)
#define load(p, i) _mm_loadu_si128((const __m128i*)((p) + (i)))
SSE2 void pass_sse2(const uint8_t* in, uint8_t* out, int rows, const Box& b, const uint8_t* zero) {
    const __m128i z = _mm_setzero_si128(), m = _mm_set1_epi16(short(b.m));
    __m128i s0 = z, s1 = z, s2 = z, s3 = z;
    for (int t = b.first; t <= b.last; ++t) {
        __m128i a = load(row(t), 0), c = load(row(t), 16);
        s0 = _mm_add_epi16(s0, _mm_unpacklo_epi8(a, z));
        s1 = _mm_add_epi16(s1, _mm_unpackhi_epi8(a, z));
        s2 = _mm_add_epi16(s2, _mm_unpacklo_epi8(c, z));
        s3 = _mm_add_epi16(s3, _mm_unpackhi_epi8(c, z));
    }
    for (int y = 0; y < rows; ++y) {
        __m128i v0 = s0, v1 = s1, v2 = s2, v3 = s3;
        if (b.ends) {
            const uint8_t* lo = row(y - b.r);
            const uint8_t* hi = row(y + b.r);
            __m128i e = _mm_avg_epu8(load(lo, 0), load(hi, 0)), f = _mm_avg_epu8(load(lo, 16), load(hi, 16));
            v0 = _mm_add_epi16(v0, _mm_unpacklo_epi8(e, z));
            v1 = _mm_add_epi16(v1, _mm_unpackhi_epi8(e, z));
            v2 = _mm_add_epi16(v2, _mm_unpacklo_epi8(f, z));
            v3 = _mm_add_epi16(v3, _mm_unpackhi_epi8(f, z));
        }
        uint8_t* o = out + size_t(y) * kStrip;
        _mm_storeu_si128((__m128i*)o, _mm_packus_epi16(_mm_mulhi_epu16(v0, m), _mm_mulhi_epu16(v1, m)));
        _mm_storeu_si128((__m128i*)(o + 16), _mm_packus_epi16(_mm_mulhi_epu16(v2, m), _mm_mulhi_epu16(v3, m)));
        const uint8_t* add = row(y + 1 + b.last);
        const uint8_t* sub = row(y + b.first);
        __m128i a = load(add, 0), c = load(add, 16), d = load(sub, 0), e = load(sub, 16);
        s0 = _mm_sub_epi16(_mm_add_epi16(s0, _mm_unpacklo_epi8(a, z)), _mm_unpacklo_epi8(d, z));
        s1 = _mm_sub_epi16(_mm_add_epi16(s1, _mm_unpackhi_epi8(a, z)), _mm_unpackhi_epi8(d, z));
        s2 = _mm_sub_epi16(_mm_add_epi16(s2, _mm_unpacklo_epi8(c, z)), _mm_unpacklo_epi8(e, z));
        s3 = _mm_sub_epi16(_mm_add_epi16(s3, _mm_unpackhi_epi8(c, z)), _mm_unpackhi_epi8(e, z));
    }
}
#undef load

#define AVX2 __attribute__((target("avx2")))

// The same pass with the 32 sums in two 256-bit registers.
AVX2 inline __m256i load32(const uint8_t* p) { return _mm256_loadu_si256((const __m256i*)p); }

AVX2 void pass_avx2(const uint8_t* in, uint8_t* out, int rows, const Box& b, const uint8_t* zero) {
#define load load32
    const __m256i z = _mm256_setzero_si256(), m = _mm256_set1_epi16(short(b.m));
    __m256i lo = z, hi = z;  // sums of bytes 0-7,16-23 and 8-15,24-31 (the unpack order)
    for (int t = b.first; t <= b.last; ++t) {
        __m256i v = load(row(t));
        lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(v, z));
        hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(v, z));
    }
    for (int y = 0; y < rows; ++y) {
        __m256i vl = lo, vh = hi;
        if (b.ends) {
            __m256i e = _mm256_avg_epu8(load(row(y - b.r)), load(row(y + b.r)));
            vl = _mm256_add_epi16(vl, _mm256_unpacklo_epi8(e, z));
            vh = _mm256_add_epi16(vh, _mm256_unpackhi_epi8(e, z));
        }
        _mm256_storeu_si256((__m256i*)(out + size_t(y) * kStrip),
                            _mm256_packus_epi16(_mm256_mulhi_epu16(vl, m), _mm256_mulhi_epu16(vh, m)));
        __m256i a = load(row(y + 1 + b.last)), d = load(row(y + b.first));
        lo = _mm256_sub_epi16(_mm256_add_epi16(lo, _mm256_unpacklo_epi8(a, z)), _mm256_unpacklo_epi8(d, z));
        hi = _mm256_sub_epi16(_mm256_add_epi16(hi, _mm256_unpackhi_epi8(a, z)), _mm256_unpackhi_epi8(d, z));
    }
#undef row
#undef load
}
#endif

// The loop for this processor: 0 plain, 1 SSE2, 2 AVX2.
int simd_level() {
#if defined(__i386__) || defined(__x86_64__)
    const Kernels* k = &kernels();
    return k == &plain_kernels() ? 0 : k == avx2_kernels() ? 2 : 1;
#else
    return 0;
#endif
}


#if defined(__i386__) || defined(__x86_64__)
// Rows j..j+3 of four pixels each (at src, `stride` bytes apart) laid on
// their side: column x of them becomes 16 bytes at dst + x * kStrip.
SSE2 inline void turn4(const uint8_t* src, size_t stride, uint8_t* dst) {
    __m128i r0 = _mm_loadu_si128((const __m128i*)src), r1 = _mm_loadu_si128((const __m128i*)(src + stride));
    __m128i r2 = _mm_loadu_si128((const __m128i*)(src + 2 * stride));
    __m128i r3 = _mm_loadu_si128((const __m128i*)(src + 3 * stride));
    __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    _mm_storeu_si128((__m128i*)dst, _mm_unpacklo_epi64(t0, t1));
    _mm_storeu_si128((__m128i*)(dst + kStrip), _mm_unpackhi_epi64(t0, t1));
    _mm_storeu_si128((__m128i*)(dst + 2 * kStrip), _mm_unpacklo_epi64(t2, t3));
    _mm_storeu_si128((__m128i*)(dst + 3 * kStrip), _mm_unpackhi_epi64(t2, t3));
}

// The reverse: four 16-byte strip rows back into four rows of pixels.
SSE2 inline void unturn4(const uint8_t* src, uint8_t* dst, size_t stride) {
    __m128i r0 = _mm_loadu_si128((const __m128i*)src), r1 = _mm_loadu_si128((const __m128i*)(src + kStrip));
    __m128i r2 = _mm_loadu_si128((const __m128i*)(src + 2 * kStrip));
    __m128i r3 = _mm_loadu_si128((const __m128i*)(src + 3 * kStrip));
    __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    _mm_storeu_si128((__m128i*)dst, _mm_unpacklo_epi64(t0, t1));
    _mm_storeu_si128((__m128i*)(dst + stride), _mm_unpackhi_epi64(t0, t1));
    _mm_storeu_si128((__m128i*)(dst + 2 * stride), _mm_unpacklo_epi64(t2, t3));
    _mm_storeu_si128((__m128i*)(dst + 3 * stride), _mm_unpackhi_epi64(t2, t3));
}
#endif

// A grid of w x h elements of S bytes (4: pixels, 1: alpha) blurred along
// one direction a strip at a time. A strip is kStrip bytes of the grid's
// columns (down columns) or, along rows, kStrip / S rows laid on their
// side so that the rows run down the strip. The strip's passes run
// between two buffers that stay in the cache; the grid is read and
// written once.
template <int S>
struct Strips {
    static constexpr int kPer = kStrip / S;  // elements across a strip
    uint8_t* px;
    int w, h;
    uint8_t *a, *b, *zero;
    int simd;  // simd_level()
    bool sse2() const { return simd > 0; }

    // Copies strip k into `a`, zero-padded; returns its length.
    int gather(int k, bool down) const {
        const size_t stride = size_t(w) * S;
        if (down) {
            int x0 = k * kPer, n = std::min(kPer, w - x0);
            for (int y = 0; y < h; ++y) {
                uint8_t* d = a + size_t(y) * kStrip;
                const uint8_t* src = px + y * stride + size_t(x0) * S;
                if (n == kPer) {
                    std::memcpy(d, src, kStrip);
                } else {
                    std::memcpy(d, src, size_t(n) * S);
                    std::memset(d + n * S, 0, size_t(kStrip - n * S));
                }
            }
            return h;
        }
        int y0 = k * kPer, n = std::min(kPer, h - y0);
        const uint8_t* rows = px + size_t(y0) * stride;
        int x = 0;
#if defined(__i386__) || defined(__x86_64__)
        if (S == 4 && n == kPer && sse2())
            for (; x + 4 <= w; x += 4)
                for (int j = 0; j < kPer; j += 4) turn4(rows + j * stride + size_t(x) * 4, stride, a + size_t(x) * kStrip + j * 4);
#endif
        for (; x < w; ++x) {
            uint8_t* d = a + size_t(x) * kStrip;
            for (int j = 0; j < n; ++j) std::memcpy(d + j * S, rows + j * stride + size_t(x) * S, S);
            std::memset(d + n * S, 0, size_t(kStrip - n * S));
        }
        return w;
    }

    // Copies the strip in `from` back to where strip k came from.
    void scatter(int k, bool down, const uint8_t* from) const {
        const size_t stride = size_t(w) * S;
        if (down) {
            int x0 = k * kPer, n = std::min(kPer, w - x0);
            for (int y = 0; y < h; ++y) {
                uint8_t* d = px + y * stride + size_t(x0) * S;
                if (n == kPer) std::memcpy(d, from + size_t(y) * kStrip, kStrip);
                else std::memcpy(d, from + size_t(y) * kStrip, size_t(n) * S);
            }
            return;
        }
        int y0 = k * kPer, n = std::min(kPer, h - y0);
        uint8_t* rows = px + size_t(y0) * stride;
        int x = 0;
#if defined(__i386__) || defined(__x86_64__)
        if (S == 4 && n == kPer && sse2())
            for (; x + 4 <= w; x += 4)
                for (int j = 0; j < kPer; j += 4) unturn4(from + size_t(x) * kStrip + j * 4, rows + j * stride + size_t(x) * 4, stride);
#endif
        for (; x < w; ++x)
            for (int j = 0; j < n; ++j) std::memcpy(rows + j * stride + size_t(x) * S, from + size_t(x) * kStrip + j * S, S);
    }

    void run(bool down, int width, int passes) const {
        Box box(width, down);
        const int count = ((down ? w : h) + kPer - 1) / kPer;
        for (int k = 0; k < count; ++k) {
            int rows = gather(k, down);
            uint8_t *in = a, *out = b;
            for (int p = 0; p < passes; ++p) {
#if defined(__i386__) || defined(__x86_64__)
                if (simd == 2) pass_avx2(in, out, rows, box, zero);
                else if (simd == 1) pass_sse2(in, out, rows, box, zero);
                else
#endif
                    pass_plain(in, out, rows, box, zero);
                std::swap(in, out);
            }
            scatter(k, down, in);
        }
    }
};

template <int S>
void blur_grid(uint8_t* px, int w, int h, float bx, float by, int passes, FilterScratch* s) {
    if (w <= 0 || h <= 0 || passes <= 0) return;
    passes = std::min(passes, 15);
    const int wx = box_width(bx), wy = box_width(by);
    size_t bytes = size_t(std::max(w, h)) * kStrip;
    if (s->a.size() < bytes) s->a.resize(bytes);
    if (s->b.size() < bytes) s->b.resize(bytes);
    s->c.assign(kStrip, 0);
    Strips<S> strips{px, w, h, s->a.data(), s->b.data(), s->c.data(), simd_level()};
    if (wx > 1) strips.run(false, wx, passes);
    if (wy > 1) strips.run(true, wy, passes);
}

}  // namespace
}  // namespace raster

void blur_pixels(Pixel* px, int w, int h, float blur_x, float blur_y, int passes, FilterScratch* scratch) {
    raster::blur_grid<4>(reinterpret_cast<uint8_t*>(px), w, h, blur_x, blur_y, passes, scratch);
}

void blur_plane(uint8_t* a, int w, int h, float blur_x, float blur_y, int passes, FilterScratch* scratch) {
    raster::blur_grid<1>(a, w, h, blur_x, blur_y, passes, scratch);
}

}  // namespace swf
