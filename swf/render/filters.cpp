// The filters on premultiplied pixels. Shadows, glows and bevels work on
// the image's alpha alone: it is shifted, blurred and strengthened into a
// plane, coloured, and combined with the image as the options say.
#include "swf/render/filters.h"

#include <algorithm>
#include <cmath>

#include "swf/render/raster_internal.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace swf {

namespace {

// Adding t >> 8 before the last shift stands in for a division by 255 and rounds correctly for
// factors 0 to 255. So 255 * 255 gives 65153, then 65407 >> 8 = 255, and full times full stays
// full.
inline int mul(int a, int b) {  // a * b / 255, rounded
    int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Alpha is scaled along with the colours, so a premultiplied pixel stays premultiplied and no
// channel ends up above its alpha.
inline Pixel scale(Pixel p, int a) {
    return Pixel(mul(int(p >> 24), a)) << 24 | Pixel(mul(int(p >> 16 & 255), a)) << 16 |
           Pixel(mul(int(p >> 8 & 255), a)) << 8 | Pixel(mul(int(p & 255), a));
}


// The kinds that spread past the shape through a blur; filter_reach leaves its result at the
// default for the others.
bool blurs(const Filter& f) {
    return f.kind == Filter::Blur || f.kind == Filter::DropShadow || f.kind == Filter::Glow ||
           f.kind == Filter::Bevel || f.kind == Filter::GradientGlow || f.kind == Filter::GradientBevel;
}

// Plain and gradient glows are left out, so offset gives them 0, 0 whatever distance and angle
// they carry.
bool has_offset(const Filter& f) {
    return f.kind == Filter::DropShadow || f.kind == Filter::Bevel || f.kind == Filter::GradientBevel;
}

// The shift of a shadow, and of a bevel's shadow side, in whole pixels.
void offset(const Filter& f, int* dx, int* dy) {
    *dx = has_offset(f) ? int(std::lround(f.distance * std::cos(f.angle))) : 0;
    *dy = has_offset(f) ? int(std::lround(f.distance * std::sin(f.angle))) : 0;
}

// The image's alpha moved by dx, dy (zero where nothing moves in).
void shifted_alpha(const Bitmap& img, int dx, int dy, uint8_t* out) {
    const int w = img.width, h = img.height;
    for (int y = 0; y < h; ++y) {
        // Reading from y - dy moves the image down for a positive dy: with dy = 3, rows 0 to 2
        // find no source row and row 3 takes row 0.
        int sy = y - dy;
        uint8_t* o = out + size_t(y) * w;
        if (sy < 0 || sy >= h) {
            // The caller's plane is resized but not cleared, so rows without a source must be
            // written too, or values from an earlier use would show.
            std::fill_n(o, w, uint8_t(0));
            continue;
        }
        const Pixel* src = img.pixels.data() + size_t(sy) * w;
        for (int x = 0; x < w; ++x) {
            int sx = x - dx;
            o[x] = sx >= 0 && sx < w ? uint8_t(src[sx] >> 24) : 0;
        }
    }
}

// The limits are tested on the float, before the cast, because a value beyond 255 would not fit
// the byte: 200 at strength 2 is 400 and becomes 255. A negative strength gives 0.
inline uint8_t strengthen(int a, float strength) {
    float v = float(a) * strength;
    return uint8_t(v >= 255 ? 255 : v <= 0 ? 0 : int(v + 0.5f));
}

// 256 premultiplied colours of a gradient glow or bevel.
void gradient_table(const Filter& f, Pixel lut[256]) {
    Gradient g;
    g.stops = f.stops;
    raster::build_gradient_lut(g, ColorTransform(), lut);
}

// How an effect layer E meets the image S: out = E * a + S * b, with a
// one of 1, S's alpha or its inverse and b one of 0, 1 or the inverse of
// E's alpha. Outside the object's shape the effect lies beneath it, inside
// on top of it; knockout leaves the object out.
struct Combine {
    enum A : uint8_t { One, SrcAlpha, InvSrcAlpha } a;
    enum B : uint8_t { Zero, Keep, InvFxAlpha } b;
};

// The order of the tests decides which option wins. A full layer ignores inner and hide_object,
// inner ignores hide_object, and knockout comes before hide_object. The last two differ under the
// shape: knockout cuts the effect away there, hide_object keeps the whole effect and drops just
// the image.
Combine combine_of(const Filter& f, bool full) {
    if (full) return {Combine::One, f.knockout ? Combine::Zero : Combine::InvFxAlpha};
    if (f.inner) return {Combine::SrcAlpha, f.knockout ? Combine::Zero : Combine::InvFxAlpha};
    if (f.knockout) return {Combine::InvSrcAlpha, Combine::Zero};
    if (f.hide_object) return {Combine::One, Combine::Zero};
    // This is the image drawn over the effect: an opaque pixel (alpha 255) scales the effect to 0
    // and stays as it is, a clear one shows the effect in full.
    return {Combine::InvSrcAlpha, Combine::Keep};
}

void combine_plain(Combine c, Pixel* img, const Pixel* fx, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        Pixel s = img[i], e = fx[i];
        int sa = int(s >> 24), ea = int(e >> 24);
        int a = c.a == Combine::One ? 255 : c.a == Combine::SrcAlpha ? sa : 255 - sa;
        int b = c.b == Combine::Zero ? 0 : c.b == Combine::Keep ? 255 : 255 - ea;
        // The two pixels are added as whole words. No channel carries into the next as long as
        // both are premultiplied, since for the pairs combine_of returns the weighted sums then
        // stay within 255.
        img[i] = scale(e, a) + scale(s, b);
    }
}

#if defined(__i386__) || defined(__x86_64__)
// Lets these functions use SSE2 even where the build does not enable it for the whole file, so
// they may run just where the processor has it.
#define SSE2 __attribute__((target("sse2")))

// The same arithmetic as mul, so both paths round alike. The largest sum, 65407, still fits an
// unsigned 16-bit lane, which is why the shifts must be logical ones.
SSE2 inline __m128i mul16(__m128i a, __m128i b) {  // a * b / 255 rounded, 16-bit lanes
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Once the bytes are widened, a pixel's alpha is the highest of its four lanes; 0xff copies lane 3
// over all four, for both pixels in the register.
SSE2 inline __m128i alphas(__m128i x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xff), 0xff); }

// Two pixels, widened to 16-bit lanes. The modes are template arguments, so the tests on them are
// settled at compile time and cost nothing per pixel.
template <Combine::A CA, Combine::B CB>
SSE2 inline __m128i combine2(__m128i s, __m128i e) {
    const __m128i ff = _mm_set1_epi16(255);
    __m128i out = CA == Combine::One ? e : mul16(e, CA == Combine::SrcAlpha ? alphas(s) : _mm_sub_epi16(ff, alphas(s)));
    if (CB == Combine::Keep) out = _mm_add_epi16(out, s);
    if (CB == Combine::InvFxAlpha) out = _mm_add_epi16(out, mul16(s, _mm_sub_epi16(ff, alphas(e))));
    return out;
}

template <Combine::A CA, Combine::B CB>
SSE2 void combine_sse2(Pixel* img, const Pixel* fx, size_t n) {
    const __m128i z = _mm_setzero_si128();
    size_t i = 0;
    // Four pixels a round, with unaligned loads since neither buffer has to start on a 16-byte
    // boundary. The rest goes to combine_plain: for n = 10, two rounds and then 2 pixels.
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128((const __m128i*)(img + i)), e = _mm_loadu_si128((const __m128i*)(fx + i));
        __m128i lo = combine2<CA, CB>(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(e, z));
        __m128i hi = combine2<CA, CB>(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(e, z));
        _mm_storeu_si128((__m128i*)(img + i), _mm_packus_epi16(lo, hi));
    }
    combine_plain({CA, CB}, img + i, fx + i, n - i);
}

// Covers exactly the six pairs combine_of can return, and the shorter tests rely on that: One with
// Keep, for instance, would run as One with InvFxAlpha. A new pair there needs its own branch
// here.
SSE2 void combine_simd(Combine c, Pixel* img, const Pixel* fx, size_t n) {
    using C = Combine;
    if (c.a == C::One && c.b == C::Zero) combine_sse2<C::One, C::Zero>(img, fx, n);
    else if (c.a == C::One) combine_sse2<C::One, C::InvFxAlpha>(img, fx, n);
    else if (c.a == C::SrcAlpha && c.b == C::Zero) combine_sse2<C::SrcAlpha, C::Zero>(img, fx, n);
    else if (c.a == C::SrcAlpha) combine_sse2<C::SrcAlpha, C::InvFxAlpha>(img, fx, n);
    else if (c.b == C::Zero) combine_sse2<C::InvSrcAlpha, C::Zero>(img, fx, n);
    else combine_sse2<C::InvSrcAlpha, C::Keep>(img, fx, n);
}
#endif

// Combines an effect layer `fx` (premultiplied, the image's size) with the
// image; `full` draws it over the whole image (bevels on top).
void combine(const Filter& f, Bitmap* img, const Pixel* fx, bool full) {
    Combine c = combine_of(f, full);
#if defined(__i386__) || defined(__x86_64__)
    // The tables are compared by address: any kernels other than the plain ones select the SSE2
    // path, so this choice follows the rasterizer's.
    if (&raster::kernels() != &raster::plain_kernels()) {
        combine_simd(c, img->pixels.data(), fx, img->pixels.size());
        return;
    }
#endif
    combine_plain(c, img->pixels.data(), fx, img->pixels.size());
}

// The image itself stays untouched until combine, which needs its original alpha to tell inside
// from outside. Everything before that works in the scratch buffers.
void shadow(const Filter& f, Bitmap* img, FilterScratch* s) {
    const int w = img->width, h = img->height;
    const size_t n = size_t(w) * h;
    int dx, dy;
    offset(f, &dx, &dy);
    s->plane.resize(n);
    shifted_alpha(*img, dx, dy, s->plane.data());
    blur_plane(s->plane.data(), w, h, f.blur_x, f.blur_y, f.quality, s);
    // The effect's colour for each blurred alpha: inverted inside the
    // shape, strengthened, then coloured or looked up in the gradient.
    Pixel lut[256], colors[256];
    const Pixel c = raster::premultiply(f.color);
    if (f.kind == Filter::GradientGlow) gradient_table(f, colors);
    for (int a = 0; a < 256; ++a) {
        // For an inner effect, a blurred alpha of 255 deep inside gives 0 and one of 55 near the
        // edge gives 200 at strength 1. Outside the shape the inverse is high as well, but combine
        // multiplies by the image's alpha and removes it.
        uint8_t k = strengthen(f.inner ? 255 - a : a, f.strength);
        // With a gradient, the strengthened alpha picks the entry; otherwise it fades the one
        // colour.
        lut[a] = f.kind == Filter::GradientGlow ? colors[k] : scale(c, k);
    }
    s->px.resize(n);
    for (size_t i = 0; i < n; ++i) s->px[i] = lut[s->plane[i]];
    combine(f, img, s->px.data(), false);
}

// Bevels: the blurred alpha seen from the light and from the shadow side;
// where it lies deeper inside towards the shadow, the highlight shows.
void bevel(const Filter& f, Bitmap* img, FilterScratch* s) {
    const int w = img->width, h = img->height;
    const size_t n = size_t(w) * h;
    int dx, dy;
    offset(f, &dx, &dy);
    s->plane.resize(n);
    // Blurred once without a shift; the two sides are then read from this one plane at opposite
    // offsets.
    shifted_alpha(*img, 0, 0, s->plane.data());
    blur_plane(s->plane.data(), w, h, f.blur_x, f.blur_y, f.quality, s);
    // The colour for each difference -255..255 of the two sides.
    Pixel lut[511], colors[256];
    const Pixel hl = raster::premultiply(f.highlight), sh = raster::premultiply(f.color);
    const bool gradient = f.kind == Filter::GradientBevel;
    if (gradient) gradient_table(f, colors);
    for (int d = -255; d <= 255; ++d) {
        if (gradient) {
            // No difference lands in the middle of the gradient, at 128. At strength 1, d = 100
            // gives 78 and d = -100 gives 178, so the highlight side uses the lower entries.
            float v = 128.f - float(d) * f.strength * 0.5f;
            lut[d + 255] = colors[v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5f)];
        } else {
            // Equal sides (d = 0) take the second branch with a strength of 0, which gives a fully
            // clear pixel, so flat areas get no bevel.
            lut[d + 255] = d > 0 ? scale(hl, strengthen(d, f.strength)) : scale(sh, strengthen(-d, f.strength));
        }
    }
    // Points beyond the bitmap count as clear, so the offsets may reach over its edges.
    auto at = [&](int x, int y) -> int {
        return x >= 0 && x < w && y >= 0 && y < h ? s->plane[size_t(y) * w + x] : 0;
    };
    s->px.resize(n);
    // With dx > 0, a pixel at the left edge has x + dx inside and x - dx outside: the difference
    // is positive and the highlight shows. Adding 255 turns -255..255 into the indices 0..510.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s->px[size_t(y) * w + x] = lut[at(x + dx, y + dy) - at(x - dx, y - dy) + 255];
    combine(f, img, s->px.data(), f.on_top);
}

void color_matrix(const Filter& f, Bitmap* img) {
    const float* m = f.matrix.data();
    for (Pixel& p : img->pixels) {
        int a = int(p >> 24);
        // A clear pixel has no colour to recover and would divide by zero, so it enters as black
        // with alpha 0. The matrix's offsets can still make it visible.
        float c[4] = {0, 0, 0, float(a)};
        if (a) {
            c[0] = float(p >> 16 & 255) * 255.f / float(a);
            c[1] = float(p >> 8 & 255) * 255.f / float(a);
            c[2] = float(p & 255) * 255.f / float(a);
        }
        uint8_t o[4];
        for (int r = 0; r < 4; ++r) {
            const float* row = m + r * 5;
            // Each row holds four weights for red, green, blue and alpha and then an offset, on
            // the 0 to 255 scale. The weights apply to straight colours, so premultiplied 64 at
            // alpha 128 enters as 127.5.
            float v = row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + row[3] * c[3] + row[4];
            o[r] = uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5f));
        }
        p = raster::premultiply({o[0], o[1], o[2], o[3]});
    }
}

// Convolution on straight colours; beyond the edges the nearest pixel
// (clamp) or the default colour.
void convolution(const Filter& f, Bitmap* img, FilterScratch* s) {
    const int w = img->width, h = img->height;
    // A kernel shorter than cols * rows leaves the image as it is, since the loops below index it
    // by those sizes.
    if (f.cols <= 0 || f.rows <= 0 || f.kernel.size() < size_t(f.cols) * f.rows) return;
    // The results go back into the image while later pixels still need their neighbours' old
    // values, so all reads come from this copy.
    s->px.assign(img->pixels.begin(), img->pixels.end());
    const float div = f.divisor == 0 ? 1 : f.divisor;
    // Three columns read x - 1 to x + 1; an even count leans left, four columns reading x - 2 to x
    // + 1.
    const int cx = f.cols / 2, cy = f.rows / 2;
    auto straight = [](Pixel p, float* c) {
        int a = int(p >> 24);
        c[3] = float(a);
        for (int k = 0; k < 3; ++k) c[k] = a ? float(p >> (16 - 8 * k) & 255) * 255.f / float(a) : 0.f;
    };
    float dc[4] = {float(f.default_color.r), float(f.default_color.g), float(f.default_color.b),
                   float(f.default_color.a)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < f.rows; ++j) {
                for (int i = 0; i < f.cols; ++i) {
                    float k = f.kernel[size_t(j) * f.cols + i];
                    if (k == 0) continue;
                    int sx = x + i - cx, sy = y + j - cy;
                    float c[4];
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                        straight(s->px[size_t(sy) * w + sx], c);
                    } else if (f.clamp) {
                        straight(s->px[size_t(std::clamp(sy, 0, h - 1)) * w + std::clamp(sx, 0, w - 1)], c);
                    } else {
                        // The default colour is used straight, like the values the lambda yields,
                        // so it must not be premultiplied here.
                        std::copy(dc, dc + 4, c);
                    }
                    for (int q = 0; q < 4; ++q) sum[q] += c[q] * k;
                }
            }
            uint8_t o[4];
            for (int q = 0; q < 4; ++q) {
                // The bias is added after the division, so the divisor does not scale it, and it
                // goes to alpha as well unless preserve_alpha replaces that.
                float v = sum[q] / div + f.bias;
                o[q] = uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5f));
            }
            if (f.preserve_alpha) o[3] = uint8_t(s->px[size_t(y) * w + x] >> 24);
            img->pixels[size_t(y) * w + x] = raster::premultiply({o[0], o[1], o[2], o[3]});
        }
    }
}

// The selector is a bit value, not an index: 1, 2, 4 and 8 for red, green, blue and alpha.
// Combined bits such as 3 fall to the default, and 128 less the centre of 128 is no shift.
int component(Pixel p, uint8_t which) {
    switch (which) {
        case 1: return int(p >> 16 & 255);
        case 2: return int(p >> 8 & 255);
        case 4: return int(p & 255);
        case 8: return int(p >> 24);
        default: return 128;  // no displacement
    }
}

// Each pixel takes the one the map points it to: offset (c - 128) * scale / 256.
void displacement(const Filter& f, Bitmap* img, FilterScratch* s) {
    const int w = img->width, h = img->height;
    const Bitmap* map = f.map.get();
    if (!map || map->width <= 0 || map->height <= 0 || map->pixels.size() < size_t(map->width) * map->height) return;
    s->px.assign(img->pixels.begin(), img->pixels.end());
    const Pixel outside = raster::premultiply(f.map_color);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int mx = x - f.map_x, my = y - f.map_y;
            // Where the map does not cover the image, the pixel keeps its value, as the image
            // still holds the original there.
            if (mx < 0 || my < 0 || mx >= map->width || my >= map->height) continue;
            Pixel mp = map->pixels[size_t(my) * map->width + mx];
            // The map's colours are read straight.
            int ma = int(mp >> 24);
            Pixel straight = mp;
            // Alpha 255 is straight already and alpha 0 cannot be divided by, so both are read as
            // stored. Otherwise 64 at alpha 128 becomes 127; the cap covers a colour above its
            // alpha.
            if (ma && ma < 255) {
                Rgba c{uint8_t(std::min(255, int(mp >> 16 & 255) * 255 / ma)),
                       uint8_t(std::min(255, int(mp >> 8 & 255) * 255 / ma)),
                       uint8_t(std::min(255, int(mp & 255) * 255 / ma)), uint8_t(ma)};
                straight = Pixel(c.a) << 24 | Pixel(c.r) << 16 | Pixel(c.g) << 8 | c.b;
            }
            // Floor rounds towards minus infinity where a plain cast would round towards zero: at
            // scale 10, component 192 gives 2.5 and moves 2, component 64 gives -2.5 and moves -3.
            int sx = x + int(std::floor(float(component(straight, f.component_x) - 128) * f.scale_x / 256.f));
            int sy = y + int(std::floor(float(component(straight, f.component_y) - 128) * f.scale_y / 256.f));
            Pixel out;
            if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                out = s->px[size_t(sy) * w + sx];
            } else {
                switch (f.mode) {
                    case Filter::Wrap:
                        // The remainder of a negative number is negative or zero in C++, so h or w
                        // is added and the remainder taken again: sx = -1 with w = 10 gives 9.
                        out = s->px[size_t(((sy % h) + h) % h) * w + ((sx % w) + w) % w];
                        break;
                    case Filter::Clamp:
                        out = s->px[size_t(std::clamp(sy, 0, h - 1)) * w + std::clamp(sx, 0, w - 1)];
                        break;
                    case Filter::Ignore: out = s->px[size_t(y) * w + x]; break;
                    default: out = outside; break;
                }
            }
            img->pixels[size_t(y) * w + x] = out;
        }
    }
}

}  // namespace

// How far the result spreads beyond the image on the four sides, in pixels: the reach of one box
// pass times the passes, capped at 15, plus the offset.
FilterReach filter_reach(const Filter& f) {
    FilterReach r;
    if (!blurs(f) || f.quality <= 0) return r;
    int rx = raster::box_reach(raster::box_width(f.blur_x)) * std::min(f.quality, 15);
    int ry = raster::box_reach(raster::box_width(f.blur_y)) * std::min(f.quality, 15);
    int dx, dy;
    offset(f, &dx, &dy);
    if (f.inner && f.kind != Filter::Bevel && f.kind != Filter::GradientBevel) dx = dy = 0;  // stays inside
    // A bevel reaches both ways; a shadow only where it falls.
    bool both = f.kind == Filter::Bevel || f.kind == Filter::GradientBevel;
    // An offset widens the side it points to and does not shrink the other: with rx = 6 and dx =
    // 4, a shadow needs 6 on the left and 10 on the right, a bevel 10 on both.
    r.left = rx + std::max(both ? std::abs(dx) : -dx, 0);
    r.right = rx + std::max(both ? std::abs(dx) : dx, 0);
    r.top = ry + std::max(both ? std::abs(dy) : -dy, 0);
    r.bottom = ry + std::max(both ? std::abs(dy) : dy, 0);
    return r;
}

Filter scale_filter(const Filter& f, float sx, float sy) {
    Filter s = f;
    // A blur of 1 is no blur at any scale; beyond it the box grows.
    if (s.blur_x > 1) s.blur_x = (s.blur_x - 1) * sx + 1;
    // Only the part above 1 is scaled: a blur of 5 at scale 2 becomes 4 * 2 + 1 = 9. The cap at
    // 255 follows, so it holds for the scaled size.
    if (s.blur_y > 1) s.blur_y = (s.blur_y - 1) * sy + 1;
    s.blur_x = std::min(s.blur_x, 255.0);
    s.blur_y = std::min(s.blur_y, 255.0);
    // There is one distance for both axes, so it takes the geometric mean of the scales; 2 by 0.5
    // leaves it unchanged. The absolute value keeps the root defined for a mirrored object, and
    // the angle is not altered.
    s.distance *= std::sqrt(std::fabs(sx * sy));
    return s;
}

bool filter_is_visible(const Filter& f) {
    // A blur wider than one pixel on either axis is enough. Other kinds count as visible without
    // looking at their settings.
    if (f.kind == Filter::Blur) return f.quality > 0 && (raster::box_width(f.blur_x) > 1 || raster::box_width(f.blur_y) > 1);
    return true;
}

void apply_filter(const Filter& f, Bitmap* img, FilterScratch* s) {
    // The filters index pixels by width and height, so a bitmap with too few pixels is turned away
    // here, before any of them runs.
    if (img->width <= 0 || img->height <= 0 || img->pixels.size() < size_t(img->width) * img->height) return;
    switch (f.kind) {
        case Filter::Blur:
            blur_pixels(img->pixels.data(), img->width, img->height, f.blur_x, f.blur_y, f.quality, s);
            break;
        case Filter::DropShadow:
        case Filter::Glow:
        case Filter::GradientGlow:
            shadow(f, img, s);
            break;
        case Filter::Bevel:
        case Filter::GradientBevel:
            bevel(f, img, s);
            break;
        case Filter::ColorMatrix: color_matrix(f, img); break;
        case Filter::Convolution: convolution(f, img, s); break;
        case Filter::DisplacementMap: displacement(f, img, s); break;
    }
    // A filter can leave clear pixels in a bitmap that had none, so the flag is dropped after
    // every kind, even if the pixels did not change.
    img->opaque = false;
}

}  // namespace swf
