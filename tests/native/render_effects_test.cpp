// Blend modes on single pixels, the box blur and the shadow filters on
// small hand-checked images, and the SSE2 loops against the plain ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "raster_support.h"
#include "swf/render/blend.h"
#include "swf/render/filters.h"
#include "swf/render/raster_internal.h"

using swf::BlendMode;
using swf::Pixel;

namespace {

// Pixels go through the blend functions, the blur and the filters, and the results are compared
// with values worked out by hand or with a second implementation. Colours are premultiplied: no
// channel exceeds alpha, and a transparent pixel is 0. Blurs and filters change their pixels in
// place, so a test that runs several starts each from a new image. Comparisons of plain and SIMD
// blurs and filters set a limit that outlives the call, and leave it at AVX2 when they end.
constexpr Pixel argb(int a, int r, int g, int b) { return Pixel(a) << 24 | Pixel(r) << 16 | Pixel(g) << 8 | Pixel(b); }

struct BlendCase {
    BlendMode mode;
    Pixel dst, src, want;
};

TEST(Blend, FormulasOnOnePixel) {
    // d2 equals d, but s2 stays below it in every channel, so Subtract never reaches zero, while
    // Add still clamps red: 200 + 100 gives 255.
    const Pixel d = argb(255, 200, 100, 50), s = argb(255, 100, 200, 250);
    const Pixel d2 = argb(255, 200, 100, 50), s2 = argb(255, 100, 60, 30);
    // Products are divided by 255 and rounded: Multiply gives 200 * 100 / 255 = 78, and Screen 200
    // + 100 - 78 = 222. Overlay picks its formula by the backdrop, Hardlight by the source: for
    // red, Overlay sees 200 and gives 255 - 2 * (55 * 155 / 255) = 255 - 2 * 33 = 189, while
    // Hardlight sees 100 and gives 2 * 78 = 156. Normal adds what the source lets through of the
    // backdrop: 50 + 200 * 127 / 255 = 150.
    const BlendCase cases[] = {
        {BlendMode::Normal, d, argb(128, 50, 0, 0), argb(255, 150, 50, 25)},
        {BlendMode::Layer, d, argb(128, 50, 0, 0), argb(255, 150, 50, 25)},
        {BlendMode::Multiply, d, s, argb(255, 78, 78, 49)},
        {BlendMode::Screen, d, s, argb(255, 222, 222, 251)},
        {BlendMode::Lighten, d, s, argb(255, 200, 200, 250)},
        {BlendMode::Darken, d, s, argb(255, 100, 100, 50)},
        {BlendMode::Difference, d, s, argb(255, 100, 100, 200)},
        {BlendMode::Add, d2, s2, argb(255, 255, 160, 80)},
        {BlendMode::Subtract, d2, s2, argb(255, 100, 40, 20)},
        {BlendMode::Invert, d, s, argb(255, 55, 155, 205)},
        {BlendMode::Overlay, d, s, argb(255, 189, 156, 98)},
        {BlendMode::Hardlight, d, s, argb(255, 156, 189, 247)},
        {BlendMode::Alpha, d, argb(128, 0, 0, 0), argb(128, 100, 50, 25)},
        {BlendMode::Erase, d, argb(128, 0, 0, 0), argb(127, 100, 50, 25)},
        // Over a transparent backdrop every separable mode shows the source.
        {BlendMode::Multiply, 0, argb(200, 100, 50, 0), argb(200, 100, 50, 0)},
        {BlendMode::Difference, 0, argb(200, 100, 50, 0), argb(200, 100, 50, 0)},
    };
    for (const BlendCase& c : cases)
        EXPECT_EQ(swf::blend_pixel(c.dst, c.src, c.mode), c.want) << swf::blend_mode_name(c.mode);
}

TEST(Blend, NothingInTheLayerLeavesTheBackdrop) {
    // A source pixel of 0 counts as untouched in every mode from 1 to 14, even Alpha, whose
    // formula would multiply the backdrop by zero.
    for (int m = 1; m <= 14; ++m)
        EXPECT_EQ(swf::blend_pixel(argb(255, 1, 2, 3), 0, BlendMode(m)), argb(255, 1, 2, 3)) << m;
}

TEST(Blend, NamesAndBytes) {
    BlendMode m;
    ASSERT_TRUE(swf::blend_mode_from_name("hardlight", &m));
    EXPECT_EQ(m, BlendMode::Hardlight);
    EXPECT_FALSE(swf::blend_mode_from_name("HARDLIGHT", &m));
    EXPECT_STREQ(swf::blend_mode_name(BlendMode::Multiply), "multiply");
    // 0 and a value beyond the last mode, 14, both read as Normal.
    EXPECT_EQ(swf::blend_mode_from_byte(0), BlendMode::Normal);
    EXPECT_EQ(swf::blend_mode_from_byte(14), BlendMode::Hardlight);
    EXPECT_EQ(swf::blend_mode_from_byte(200), BlendMode::Normal);
}

// Random premultiplied pixels.
std::vector<Pixel> random_pixels(int n, unsigned seed) {
    std::srand(seed);
    std::vector<Pixel> v(static_cast<size_t>(n));
    for (Pixel& p : v) {
        // About a quarter of the pixels are made wholly transparent, so that empty pixels turn up
        // often among the others.
        int a = std::rand() % 4 == 0 ? 0 : std::rand() % 256;
        // A colour is at most alpha, as premultiplied pixels require; with alpha 0 all three are
        // 0.
        auto c = [&] { return a ? std::rand() % (a + 1) : 0; };
        p = argb(a, c(), c(), c());
    }
    return v;
}

TEST(Blend, SimdLoopsMatchThePlainOnes) {
    for (int m = 1; m <= 14; ++m) {
        auto simd = swf::raster::sse2_blend_loop(BlendMode(m));
        if (!simd) continue;
        // 103 is not a multiple of four, the number of pixels in one SSE2 register, so the last
        // three test the loop's tail. The two loops write over a and b, which start out equal.
        std::vector<Pixel> src = random_pixels(103, 1 + m), a = random_pixels(103, 100 + m), b = a;
        swf::raster::plain_blend_loop(BlendMode(m))(a.data(), src.data(), 103);
        simd(b.data(), src.data(), 103);
        EXPECT_EQ(a, b) << swf::blend_mode_name(BlendMode(m));
    }
}

// A w x h image, transparent but for the given pixels.
swf::Bitmap image(int w, int h, std::initializer_list<std::pair<int, int>> at, Pixel c) {
    swf::Bitmap b;
    b.width = w;
    b.height = h;
    b.pixels.assign(size_t(w) * h, 0);
    for (auto [x, y] : at) b.pixels[size_t(y) * w + x] = c;
    return b;
}

Pixel at(const swf::Bitmap& b, int x, int y) { return b.pixels[size_t(y) * b.width + x]; }

TEST(Blur, OddWidthIsACentredBox) {
    swf::Bitmap b = image(7, 7, {{3, 3}}, 0xffffffffu);
    swf::FilterScratch s;
    swf::blur_pixels(b.pixels.data(), 7, 7, 3, 3, 1, &s);
    // 255 / 3 = 85 along the row, 85 / 3 = 28 (rounded down) down the column.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(at(b, x, y), std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 ? 0x1c1c1c1cu : 0u) << x << "," << y;
}

TEST(Blur, EvenWidthHalvesTheEndsAlongRowsAndLeansUpDownColumns) {
    swf::Bitmap b = image(7, 7, {{3, 3}}, 0xffffffffu);
    swf::FilterScratch s;
    swf::blur_pixels(b.pixels.data(), 7, 7, 2, 2, 1, &s);
    // Along the row: 127 in the middle, 64 either side (a half-weight end
    // each); down the column each row takes itself and the one below.
    const Pixel c = 0x3f3f3f3fu, e = 0x20202020u;
    // Halving down the column, rounded down, turns 127 into 63 (0x3f) and 64 into 32 (0x20). Row 2
    // takes itself and row 3, row 3 itself and row 4, so the spot fills rows 2 and 3.
    const Pixel want[7][7] = {
        {}, {}, {0, 0, e, c, e, 0, 0}, {0, 0, e, c, e, 0, 0}, {}, {}, {},
    };
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(at(b, x, y), want[y][x]) << x << "," << y;
}

TEST(Blur, PassesAndPlanesAgreeWithPixels) {
    // Blurring a grey image's alpha plane gives the pixels' alpha.
    swf::Bitmap b = image(31, 17, {{10, 5}, {11, 5}, {20, 12}}, 0xff808080u);
    std::vector<uint8_t> plane(b.pixels.size());
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(b.pixels[i] >> 24);
    swf::FilterScratch s;
    // Widths of 5.3 and 4 put an odd box along the rows and an even one down the columns.
    swf::blur_pixels(b.pixels.data(), 31, 17, 5.3f, 4, 3, &s);
    swf::blur_plane(plane.data(), 31, 17, 5.3f, 4, 3, &s);
    for (size_t i = 0; i < plane.size(); ++i) ASSERT_EQ(plane[i], b.pixels[i] >> 24) << i;
    // Three passes of 5 reach 6 pixels.
    b = image(31, 3, {{10, 1}}, 0xffffffffu);
    swf::blur_pixels(b.pixels.data(), 31, 3, 5, 0, 3, &s);
    // Each pass reaches 2 pixels, and rounding down leaves 255 / 5 = 51, then 10, then 2 at x = 4:
    // small, but not zero.
    EXPECT_GT(at(b, 4, 1) >> 24, 0u);
    EXPECT_EQ(at(b, 3, 1) >> 24, 0u);
    EXPECT_EQ(at(b, 10, 0) >> 24, 0u);
}

TEST(Blur, SimdMatchesPlain) {
    std::vector<Pixel> src = random_pixels(45 * 29, 7);
    for (float blur : {2.f, 3.f, 8.f, 17.4f}) {
        std::vector<Pixel> a = src, b = src;
        swf::FilterScratch s;
        swf::raster::limit_simd(swf::raster::Simd::Plain);
        swf::blur_pixels(a.data(), 45, 29, blur, blur + 1, 2, &s);
        swf::raster::limit_simd(swf::raster::Simd::AVX2);
        swf::blur_pixels(b.data(), 45, 29, blur, blur + 1, 2, &s);
        EXPECT_EQ(a, b) << blur;
        std::vector<Pixel> c = src;
        swf::raster::limit_simd(swf::raster::Simd::SSE2);
        swf::blur_pixels(c.data(), 45, 29, blur, blur + 1, 2, &s);
        // The limit stays set after this test, so without this line later tests would run under
        // the SSE2 limit.
        swf::raster::limit_simd(swf::raster::Simd::AVX2);
        EXPECT_EQ(a, c) << blur;
    }
}

TEST(Blur, WidthsAndReach) {
    EXPECT_EQ(swf::raster::box_width(0), 1);
    EXPECT_EQ(swf::raster::box_width(-5), 1);
    EXPECT_EQ(swf::raster::box_width(4.4f), 4);
    EXPECT_EQ(swf::raster::box_width(1e9f), 255);
    swf::Filter f;
    f.blur_x = 255;
    f.blur_y = 3;
    f.quality = 15;
    swf::FilterReach r = swf::filter_reach(f);
    // A box of 255 reaches 127 pixels to each side, one of 3 reaches 1, and each of the 15 passes
    // adds that again.
    EXPECT_EQ(r.left, 127 * 15);
    EXPECT_EQ(r.top, 15);
}

// A 9 x 9 image with an opaque red 3 x 3 block in the middle.
swf::Bitmap block() {
    swf::Bitmap b = image(9, 9, {}, 0);
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) b.pixels[size_t(y) * 9 + x] = 0xffff0000u;
    return b;
}

TEST(Filters, GlowSurroundsTheShape) {
    swf::Bitmap b = block();
    swf::Filter f;
    f.kind = swf::Filter::Glow;
    f.color = {0, 0, 255, 255};
    f.blur_x = f.blur_y = 3;
    swf::FilterScratch s;
    swf::apply_filter(f, &b, &s);
    EXPECT_EQ(at(b, 4, 4), 0xffff0000u);  // the object on top
    EXPECT_EQ(at(b, 2, 4), 0x55000055u);  // 255 / 3 beside an edge
    EXPECT_EQ(at(b, 2, 2), 0x1c00001cu);  // and a third of that at a corner
    EXPECT_EQ(at(b, 1, 4), 0u);
}

TEST(Filters, ShadowOptions) {
    swf::Filter f;
    f.kind = swf::Filter::DropShadow;
    // With no blur the shadow keeps hard edges, so it is the block's columns 3 to 5 moved to 5 to
    // 7. Column 5 is then the only one where object and shadow overlap.
    f.blur_x = f.blur_y = 0;
    f.angle = 0;
    f.distance = 2;
    swf::FilterScratch s;

    swf::Bitmap b = block();
    swf::apply_filter(f, &b, &s);
    EXPECT_EQ(at(b, 7, 4), 0xff000000u);  // falls two pixels to the right
    EXPECT_EQ(at(b, 4, 4), 0xffff0000u);
    EXPECT_EQ(at(b, 2, 4), 0u);

    f.knockout = true;
    b = block();
    swf::apply_filter(f, &b, &s);
    EXPECT_EQ(at(b, 7, 4), 0xff000000u);
    EXPECT_EQ(at(b, 4, 4), 0u);  // the object's shape cut out

    // f keeps its options from one case to the next, so the last one must be switched off first.
    f.knockout = false;
    f.hide_object = true;
    b = block();
    swf::apply_filter(f, &b, &s);
    EXPECT_EQ(at(b, 5, 4), 0xff000000u);  // shadow alone
    EXPECT_EQ(at(b, 3, 4), 0u);

    f.hide_object = false;
    f.inner = true;
    b = block();
    swf::apply_filter(f, &b, &s);
    // An inner shadow shades the object where the shifted shape does not cover it: columns 3 and
    // 4, but not 5.
    EXPECT_EQ(at(b, 3, 4), 0xff000000u);  // the inside edge the object's shadow leaves bare
    EXPECT_EQ(at(b, 5, 4), 0xffff0000u);
    EXPECT_EQ(at(b, 7, 4), 0u);  // nothing outside
}

TEST(Filters, StrengthClampsAndKnockoutGlowKeepsOutside) {
    swf::Filter f;
    f.kind = swf::Filter::Glow;
    f.color = {0, 255, 0, 255};
    f.blur_x = f.blur_y = 3;
    f.strength = 255;
    f.knockout = true;
    swf::Bitmap b = block();
    swf::FilterScratch s;
    swf::apply_filter(f, &b, &s);
    EXPECT_EQ(at(b, 2, 2), 0xff00ff00u);  // 28 * 255, clamped
    EXPECT_EQ(at(b, 4, 4), 0u);
}

TEST(Filters, ColorMatrixAndConvolution) {
    swf::Filter m;
    m.kind = swf::Filter::ColorMatrix;
    // Each row of five makes one output channel from red, green, blue, alpha and a constant.
    m.matrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};  // red and blue swapped
    swf::Bitmap b = block();
    swf::FilterScratch s;
    swf::apply_filter(m, &b, &s);
    EXPECT_EQ(at(b, 4, 4), 0xff0000ffu);
    EXPECT_EQ(at(b, 0, 0), 0u);

    swf::Filter c;
    c.kind = swf::Filter::Convolution;
    c.cols = c.rows = 3;
    c.kernel = {0, 0, 0, 0, 2, 0, 0, 0, 0};
    c.divisor = 0;  // read as 1
    c.preserve_alpha = true;
    b = image(3, 3, {{1, 1}}, 0xff404040u);
    swf::apply_filter(c, &b, &s);
    EXPECT_EQ(at(b, 1, 1), 0xff808080u);

    // Averaging with a transparent outside darkens the edges; clamping does not.
    c.kernel.assign(9, 1);
    c.divisor = 9;
    c.preserve_alpha = false;
    c.clamp = false;
    b = image(3, 3, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, 0xff808080u);
    swf::apply_filter(c, &b, &s);
    EXPECT_EQ(at(b, 1, 1), 0xff808080u);
    // At a corner only four of the nine samples lie inside, so alpha falls to about 4/9 of 255.
    EXPECT_LT(at(b, 0, 0) >> 24, 255u);
    c.clamp = true;
    b = image(3, 3, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, 0xff808080u);
    swf::apply_filter(c, &b, &s);
    EXPECT_EQ(at(b, 0, 0), 0xff808080u);
}

TEST(Filters, SimdMatchesPlain) {
    swf::Bitmap src;
    src.width = 23;
    src.height = 19;
    src.pixels = random_pixels(23 * 19, 11);
    // The set mixes outer and inner shading, knockout and a bevel drawn on top, so that different
    // ways of combining object and shadow are compared.
    std::vector<swf::Filter> fs(5);
    fs[0].kind = swf::Filter::Glow;
    fs[1].kind = swf::Filter::Glow;
    fs[1].inner = true;
    fs[2].kind = swf::Filter::DropShadow;
    fs[2].knockout = true;
    fs[3].kind = swf::Filter::Bevel;
    fs[3].on_top = true;
    fs[4].kind = swf::Filter::DropShadow;
    fs[4].inner = fs[4].knockout = true;
    for (const swf::Filter& f : fs) {
        swf::Bitmap a = src, b = src;
        swf::FilterScratch s;
        swf::raster::limit_simd(swf::raster::Simd::Plain);
        swf::apply_filter(f, &a, &s);
        swf::raster::limit_simd(swf::raster::Simd::AVX2);
        swf::apply_filter(f, &b, &s);
        EXPECT_EQ(a.pixels, b.pixels) << int(f.kind) << " inner " << f.inner;
    }
}

TEST(Filters, ScaleWithTheStage) {
    swf::Filter f;
    f.blur_x = 5;
    f.blur_y = 1;
    f.distance = 4;
    swf::Filter s = swf::scale_filter(f, 2, 2);
    EXPECT_FLOAT_EQ(s.blur_x, 9);  // a blur of one stays one pixel; the rest grows
    EXPECT_FLOAT_EQ(s.blur_y, 1);
    EXPECT_FLOAT_EQ(s.distance, 8);
    // (5 - 1) * 200 + 1 = 801, capped at the widest box, 255.
    EXPECT_FLOAT_EQ(swf::scale_filter(f, 200, 200).blur_x, 255);
}

}  // namespace
