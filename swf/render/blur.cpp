// The box blur behind every blurring filter. Passes run down the columns
// with a running sum per byte; the horizontal passes run on the transposed
// image, so one column loop (plain, or SSE2 chosen at run time) does all
// the work.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf/render/filters.h"
#include "swf/render/raster_internal.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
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

struct Rows {
    const uint8_t* base;
    int stride, h;
    const uint8_t* zero;
    const uint8_t* operator()(int y) const { return y < 0 || y >= h ? zero : base + size_t(y) * stride; }
};

void pass_plain(const Rows& in, uint8_t* out, int out_stride, int n, const Box& b, uint16_t* sums) {
    std::fill_n(sums, n, uint16_t(0));
    for (int t = b.first; t <= b.last; ++t) {
        const uint8_t* r = in(t);
        for (int i = 0; i < n; ++i) sums[i] = uint16_t(sums[i] + r[i]);
    }
    for (int y = 0; y < in.h; ++y) {
        uint8_t* o = out + size_t(y) * out_stride;
        const uint8_t* lo = in(y - b.r);
        const uint8_t* hi = in(y + b.r);
        for (int i = 0; i < n; ++i) {
            uint32_t v = sums[i] + (b.ends ? (lo[i] + hi[i] + 1u) >> 1 : 0u);
            o[i] = uint8_t(std::min(255u, (v * b.m) >> 16));
        }
        const uint8_t* add = in(y + 1 + b.last);
        const uint8_t* sub = in(y + b.first);
        for (int i = 0; i < n; ++i) sums[i] = uint16_t(sums[i] + add[i] - sub[i]);
    }
}

#if defined(__i386__) || defined(__x86_64__)
// The same pass sixteen bytes at a time (n a multiple of 16; the rows are
// padded to it).
SSE2 void pass_sse2(const Rows& in, uint8_t* out, int out_stride, int n, const Box& b, uint16_t* sums) {
    const __m128i z = _mm_setzero_si128();
    std::fill_n(sums, n, uint16_t(0));
    for (int t = b.first; t <= b.last; ++t) {
        const uint8_t* r = in(t);
        for (int i = 0; i < n; i += 16) {
            __m128i v = _mm_loadu_si128((const __m128i*)(r + i));
            __m128i* s = (__m128i*)(sums + i);
            _mm_storeu_si128(s, _mm_add_epi16(_mm_loadu_si128(s), _mm_unpacklo_epi8(v, z)));
            _mm_storeu_si128(s + 1, _mm_add_epi16(_mm_loadu_si128(s + 1), _mm_unpackhi_epi8(v, z)));
        }
    }
    const __m128i m = _mm_set1_epi16(short(b.m));
    for (int y = 0; y < in.h; ++y) {
        uint8_t* o = out + size_t(y) * out_stride;
        const uint8_t* lo = in(y - b.r);
        const uint8_t* hi = in(y + b.r);
        const uint8_t* add = in(y + 1 + b.last);
        const uint8_t* sub = in(y + b.first);
        for (int i = 0; i < n; i += 16) {
            __m128i* s = (__m128i*)(sums + i);
            __m128i s0 = _mm_loadu_si128(s), s1 = _mm_loadu_si128(s + 1);
            __m128i v0 = s0, v1 = s1;
            if (b.ends) {
                __m128i e = _mm_avg_epu8(_mm_loadu_si128((const __m128i*)(lo + i)),
                                         _mm_loadu_si128((const __m128i*)(hi + i)));
                v0 = _mm_add_epi16(v0, _mm_unpacklo_epi8(e, z));
                v1 = _mm_add_epi16(v1, _mm_unpackhi_epi8(e, z));
            }
            v0 = _mm_mulhi_epu16(v0, m);
            v1 = _mm_mulhi_epu16(v1, m);
            _mm_storeu_si128((__m128i*)(o + i), _mm_packus_epi16(v0, v1));
            __m128i a = _mm_loadu_si128((const __m128i*)(add + i));
            __m128i d = _mm_loadu_si128((const __m128i*)(sub + i));
            s0 = _mm_sub_epi16(_mm_add_epi16(s0, _mm_unpacklo_epi8(a, z)), _mm_unpacklo_epi8(d, z));
            s1 = _mm_sub_epi16(_mm_add_epi16(s1, _mm_unpackhi_epi8(a, z)), _mm_unpackhi_epi8(d, z));
            _mm_storeu_si128(s, s0);
            _mm_storeu_si128(s + 1, s1);
        }
    }
}
#endif

bool use_sse2() {
#if defined(__i386__) || defined(__x86_64__)
    return &kernels() != &plain_kernels();
#else
    return false;
#endif
}

// Transposes a w x h grid of elements of `size` bytes (1 or 4); out rows
// are `out_stride` bytes apart.
void transpose(const uint8_t* in, int in_stride, uint8_t* out, int out_stride, int w, int h, int size) {
    const int B = 16;  // blocks keep both sides in the cache
    for (int y0 = 0; y0 < h; y0 += B) {
        for (int x0 = 0; x0 < w; x0 += B) {
            int y1 = std::min(h, y0 + B), x1 = std::min(w, x0 + B);
            for (int y = y0; y < y1; ++y) {
                const uint8_t* src = in + size_t(y) * in_stride;
                if (size == 4) {
                    for (int x = x0; x < x1; ++x) std::memcpy(out + size_t(x) * out_stride + size_t(y) * 4, src + x * 4, 4);
                } else {
                    for (int x = x0; x < x1; ++x) out[size_t(x) * out_stride + y] = src[x];
                }
            }
        }
    }
}

// Runs `passes` box passes down the columns of a grid of `rows` rows of
// `n` bytes (stride `stride`) held in `a`; `b` is as large. The result
// ends in `a`.
void column_passes(uint8_t* a, uint8_t* b, int stride, int n, int rows, int width, bool down_columns,
                   int passes, FilterScratch* s) {
    Box box(width, down_columns);
    std::vector<uint8_t>& zero = s->c;
    size_t need = size_t(stride) + size_t(stride) * 2;  // a zero row, then the sums
    if (zero.size() < need) zero.assign(need, 0);
    std::fill_n(zero.data(), stride, uint8_t(0));
    uint16_t* sums = reinterpret_cast<uint16_t*>(zero.data() + stride);
#if defined(__i386__) || defined(__x86_64__)
    const bool sse2 = use_sse2();
#endif
    for (int p = 0; p < passes; ++p) {
        Rows in{a, stride, rows, zero.data()};
#if defined(__i386__) || defined(__x86_64__)
        if (sse2) pass_sse2(in, b, stride, stride, box, sums);
        else
#endif
            pass_plain(in, b, stride, n, box, sums);
        std::swap(a, b);
    }
    if (passes % 2) std::memcpy(b, a, size_t(stride) * rows);  // back into the caller's grid
}

// Blurs a grid of w x h elements of `size` bytes in place.
void blur_grid(uint8_t* px, int w, int h, int size, float bx, float by, int passes, FilterScratch* s) {
    if (w <= 0 || h <= 0 || passes <= 0) return;
    passes = std::min(passes, 15);
    const int wx = box_width(bx), wy = box_width(by);
    auto padded = [](int bytes) { return (bytes + 15) & ~15; };
    if (wx > 1) {
        // Horizontal passes on the transposed grid: w rows of h elements.
        int stride = padded(h * size);
        size_t bytes = size_t(stride) * w;
        if (s->a.size() < bytes) s->a.resize(bytes);
        if (s->b.size() < bytes) s->b.resize(bytes);
        transpose(px, w * size, s->a.data(), stride, w, h, size);
        column_passes(s->a.data(), s->b.data(), stride, h * size, w, wx, false, passes, s);
        transpose(s->a.data(), stride, px, w * size, h, w, size);
    }
    if (wy > 1) {
        int stride = padded(w * size);
        size_t bytes = size_t(stride) * h;
        if (s->a.size() < bytes) s->a.resize(bytes);
        if (s->b.size() < bytes) s->b.resize(bytes);
        for (int y = 0; y < h; ++y) std::memcpy(s->a.data() + size_t(y) * stride, px + size_t(y) * w * size, size_t(w) * size);
        column_passes(s->a.data(), s->b.data(), stride, w * size, h, wy, true, passes, s);
        for (int y = 0; y < h; ++y) std::memcpy(px + size_t(y) * w * size, s->a.data() + size_t(y) * stride, size_t(w) * size);
    }
}

}  // namespace
}  // namespace raster

void blur_pixels(Pixel* px, int w, int h, float blur_x, float blur_y, int passes, FilterScratch* scratch) {
    raster::blur_grid(reinterpret_cast<uint8_t*>(px), w, h, 4, blur_x, blur_y, passes, scratch);
}

void blur_plane(uint8_t* a, int w, int h, float blur_x, float blur_y, int passes, FilterScratch* scratch) {
    raster::blur_grid(a, w, h, 1, blur_x, blur_y, passes, scratch);
}

}  // namespace swf
