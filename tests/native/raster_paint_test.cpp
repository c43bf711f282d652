// Paints: gradient tables and spreads, focal gradients, bitmap sampling,
// colour transforms, masks, and the SSE2 loops against the plain ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "raster_support.h"
#include "swf/render/raster_internal.h"

using namespace rastertest;
using swf::Gradient;
using swf::Pixel;

namespace {

Gradient two_stops(swf::Rgba a, swf::Rgba b, uint8_t ra = 0, uint8_t rb = 255) {
    Gradient g;
    g.stops = {{ra, a}, {rb, b}};
    return g;
}

const swf::Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

// Largest difference of any channel.
int diff(Pixel a, Pixel b) {
    int d = 0;
    for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(channel(a, s) - channel(b, s)));
    return d;
}

TEST(RasterGradient, LookupTable) {
    Pixel lut[256];
    swf::ColorTransform id;
    swf::raster::build_gradient_lut(two_stops(kRed, kBlue), id, lut);
    EXPECT_EQ(lut[0], 0xffff0000u);
    EXPECT_EQ(lut[255], 0xff0000ffu);
    EXPECT_LE(diff(lut[128], 0xff7f0080u), 1);

    // Outside the first and last stop the table is flat.
    swf::raster::build_gradient_lut(two_stops(kRed, kBlue, 64, 192), id, lut);
    EXPECT_EQ(lut[10], 0xffff0000u);
    EXPECT_EQ(lut[64], 0xffff0000u);
    EXPECT_EQ(lut[192], 0xff0000ffu);
    EXPECT_EQ(lut[250], 0xff0000ffu);
    EXPECT_LE(diff(lut[128], 0xff7f0080u), 1);

    // The colour transform acts on the stops; entries are premultiplied.
    swf::ColorTransform half;
    half.mul[3] = 0.5f;
    swf::raster::build_gradient_lut(two_stops(kRed, kBlue), half, lut);
    EXPECT_EQ(lut[0], 0x80800000u);

    // Linear RGB: the middle of black and white is lighter than 128.
    Gradient g = two_stops({0, 0, 0, 255}, {255, 255, 255, 255});
    g.interp = Gradient::LinearRGB;
    swf::raster::build_gradient_lut(g, id, lut);
    EXPECT_NEAR(channel(lut[128], 8), 188, 2);
    EXPECT_EQ(lut[0], 0xff000000u);
    EXPECT_EQ(lut[255], 0xffffffffu);

    // Stops are whole values in linear space, cut down as the player cuts
    // them: a dark channel that both stops share comes back darker (20 is
    // 1.78 linear, cut to 1, which is 13 again).
    g = two_stops({255, 20, 0, 255}, {0, 20, 255, 255});
    g.interp = Gradient::LinearRGB;
    swf::raster::build_gradient_lut(g, id, lut);
    for (int i : {0, 128, 255}) EXPECT_EQ(channel(lut[i], 8), 13) << i;
}

// Stops whose ratios repeat or go down: each still gets one entry of its
// own, in the order written, and the ramp after it keeps its ratio.
TEST(RasterGradient, LookupTableOutOfOrderRatios) {
    const swf::Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, white{255, 255, 255, 255};
    Gradient same;
    same.stops = {{6, red}, {6, green}, {6, kBlue}, {150, white}};
    Gradient lower;
    lower.stops = {{31, red}, {80, green}, {50, kBlue}, {100, white}};
    Gradient last_lower;
    last_lower.stops = {{0, red}, {200, kBlue}, {150, green}};
    struct Case {
        const Gradient* g;
        int index;
        Pixel colour;
    } cases[] = {
        {&same, 6, 0xffff0000u},        {&same, 7, 0xffff0000u},
        {&same, 8, 0xff00ff00u},        {&same, 9, 0xff0505ffu},  // blue -> white, 3/144 of the way
        {&same, 150, 0xffffffffu},      {&lower, 80, 0xff00ff00u},
        {&lower, 81, 0xff00ff00u},      {&lower, 82, 0xffa3a3ffu},  // blue -> white, 32/50
        {&lower, 100, 0xffffffffu},     {&last_lower, 200, 0xff0000ffu},
        {&last_lower, 201, 0xff0000ffu}, {&last_lower, 202, 0xff00ff00u},
        {&last_lower, 255, 0xff00ff00u},
    };
    for (const auto& c : cases) {
        Pixel lut[256];
        swf::raster::build_gradient_lut(*c.g, {}, lut);
        EXPECT_LE(diff(lut[c.index], c.colour), 1) << "stops " << c.g->stops.size() << " entry " << c.index;
    }
}

// A gradient whose square spans device x -0.5..63.5, drawn over 256 pixels
// (pixel x samples its corner, position x + 0.5 within the square).
Image linear_strip(Gradient::Spread spread) {
    static Gradient g;
    g = two_stops(kRed, kBlue);
    g.spread = spread;
    swf::Paint p;
    p.kind = swf::Paint::GradientPaint;
    p.gradient = &g;
    p.matrix = {64.f / 32768, 0, 0, 1, 31.5f, 0};
    Image img(256, 1);
    fill(img, rect(0, 0, 256, 1), p);
    return img;
}

TEST(RasterGradient, SpreadModes) {
    struct Case {
        Gradient::Spread spread;
        int x, same_as;  // pixel x shows (about) the colour of pixel same_as
        Pixel colour;    // or, when same_as < 0, this colour
    } cases[] = {
        {Gradient::Pad, 0, -1, 0xffff0000u},    {Gradient::Pad, 63, -1, 0xff0000ffu},
        {Gradient::Pad, 200, -1, 0xff0000ffu},  {Gradient::Repeat, 74, 10, 0},
        {Gradient::Repeat, 64 * 3 + 5, 5, 0},   {Gradient::Reflect, 74, 53, 0},
        {Gradient::Reflect, 128 + 10, 10, 0},   {Gradient::Reflect, 64 + 1, 62, 0},
    };
    for (const auto& c : cases) {
        Image img = linear_strip(c.spread);
        Pixel want = c.same_as < 0 ? c.colour : img.at(c.same_as, 0);
        EXPECT_LE(diff(img.at(c.x, 0), want), c.same_as < 0 ? 3 : 2) << int(c.spread) << " x=" << c.x;
    }
    // Inside the square the position runs from red to blue.
    Image img = linear_strip(Gradient::Pad);
    EXPECT_LE(diff(img.at(32, 0), 0xff7f0080u), 3);
}

// Pixels sample the gradient at their top-left corner, which the Flash
// Player's pictures show for a gradient running right to left: pixel x of
// a 256-wide flipped strip shows entry 256 - x (255 - x at the centre).
TEST(RasterGradient, SampledAtPixelCorner) {
    Gradient g;
    for (int i = 0; i < 256; i += 5) g.stops.push_back({uint8_t(i), {uint8_t(i), 0, uint8_t(255 - i), 255}});
    swf::Paint p;
    p.kind = swf::Paint::GradientPaint;
    p.gradient = &g;
    p.matrix = {-256.f / 32768, 0, 0, 1, 128, 0};
    Image img(256, 1);
    fill(img, rect(0, 0, 256, 1), p);
    Pixel lut[256];
    swf::raster::build_gradient_lut(g, {}, lut);
    for (int x : {1, 3, 100, 200, 255}) EXPECT_EQ(img.at(x, 0), lut[256 - x]) << "x=" << x;
}

// Radius-20 gradient circle centred on the corner of pixel (32, 32).
Image radial(float focal, Gradient::Kind kind) {
    static Gradient g;
    g = two_stops(kRed, kBlue);
    g.kind = kind;
    g.focal = focal;
    swf::Paint p;
    p.kind = swf::Paint::GradientPaint;
    p.gradient = &g;
    p.matrix = {20.f / 16384, 0, 0, 20.f / 16384, 32, 32};
    Image img(64, 64);
    fill(img, rect(0, 0, 64, 64), p);
    return img;
}

Pixel lut_at(double t) {
    Pixel lut[256];
    swf::raster::build_gradient_lut(two_stops(kRed, kBlue), {}, lut);
    return lut[std::min(255, int(t * 256))];
}

TEST(RasterGradient, RadialAndFocal) {
    struct Case {
        const char* name;
        Gradient::Kind kind;
        float focal;
        int x, y;
        double t;
    } cases[] = {
        {"radial centre", Gradient::Radial, 0, 32, 32, 0},
        {"radial half radius", Gradient::Radial, 0, 42, 32, 0.5},
        {"radial diagonal", Gradient::Radial, 0, 40, 40, std::sqrt(128.0) / 20},
        {"radial padded outside", Gradient::Radial, 0, 60, 60, 1},
        {"focal point", Gradient::Focal, 0.5f, 42, 32, 0},
        {"focal towards near edge", Gradient::Focal, 0.5f, 47, 32, 0.5},
        {"focal towards far edge", Gradient::Focal, 0.5f, 22, 32, 20.0 / 30},
        {"focal on the circle", Gradient::Focal, 0.5f, 12, 32, 1},
        {"focal zero is radial", Gradient::Focal, 0, 42, 32, 0.5},
        {"focal left of centre", Gradient::Focal, -0.5f, 22, 32, 0},
    };
    for (const auto& c : cases) {
        Image img = radial(c.focal, c.kind);
        EXPECT_LE(diff(img.at(c.x, c.y), lut_at(c.t)), 2) << c.name;
    }
}

TEST(RasterBitmap, SamplingAndWrapping) {
    // 2x2 red, green / blue, white, drawn four times larger.
    static swf::Bitmap bmp{2, 2, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}};
    struct Case {
        const char* name;
        bool smooth, repeat;
        int x, y;
        Pixel expect;
    } cases[] = {
        {"nearest texel", false, false, 1, 1, 0xffff0000u},
        {"nearest next texel", false, false, 5, 1, 0xff00ff00u},
        {"nearest lower row", false, false, 5, 5, 0xffffffffu},
        {"nearest clamped", false, false, 9, 1, 0xff00ff00u},
        {"nearest repeated", false, true, 9, 1, 0xffff0000u},
        {"nearest repeated lower", false, true, 13, 5, 0xffffffffu},
        {"bilinear between texels", true, false, 3, 1, 0xff9f6000u},
        {"bilinear clamped at the edge", true, false, 1, 1, 0xffff0000u},
        // 7/8 of red and 1/8 of green on the row, mixed 1/8 with blue and
        // white from the row wrapped around from the bottom.
        {"bilinear wraps at the edge", true, true, 1, 1, 0xffc71f1fu},
        {"bilinear in both directions", true, false, 4, 4, 0xff879f9fu},
    };
    using swf::raster::Simd;
    for (const auto& c : cases) {
        for (Simd level : {Simd::Plain, Simd::SSE2, Simd::AVX2}) {
            swf::raster::limit_simd(level);
            swf::Paint p;
            p.kind = swf::Paint::BitmapPaint;
            p.bitmap = &bmp;
            p.matrix = swf::Matrix::scale(4, 4);
            p.smooth = c.smooth;
            p.repeat = c.repeat;
            Image img(16, 8);
            fill(img, rect(0, 0, 16, 8), p);
            EXPECT_LE(diff(img.at(c.x, c.y), c.expect), 1) << c.name << " level " << int(level) << std::hex
                                                           << " got " << img.at(c.x, c.y);
        }
    }
    swf::raster::limit_simd(Simd::AVX2);
}

TEST(RasterColorTransform, Maths) {
    swf::ColorTransform a;
    a.mul[0] = 0.5f, a.add[0] = 10;
    a.add[1] = 100;
    a.mul[2] = -1;
    a.mul[3] = 0.5f;
    struct Case {
        swf::Rgba in, out;
    } cases[] = {
        {{200, 200, 200, 200}, {110, 255, 0, 100}},
        {{0, 100, 0, 255}, {10, 200, 0, 128}},
    };
    for (const auto& c : cases) {
        swf::Rgba r = a.apply(c.in);
        EXPECT_EQ(r.r, c.out.r);
        EXPECT_EQ(r.g, c.out.g);
        EXPECT_EQ(r.b, c.out.b);
        EXPECT_EQ(r.a, c.out.a);
    }
    EXPECT_TRUE(swf::ColorTransform{}.is_identity());
    EXPECT_FALSE(a.is_identity());

    // Composition equals applying one after the other (without clamping
    // in between).
    swf::ColorTransform b;
    b.mul[0] = 0.8f, b.add[0] = -20, b.mul[3] = 0.9f, b.add[3] = 5;
    swf::Rgba c{100, 50, 0, 200};
    swf::Rgba one = (a * b).apply(c), two = a.apply(b.apply(c));
    EXPECT_NEAR(one.r, two.r, 1);
    EXPECT_NEAR(one.a, two.a, 1);
}

TEST(RasterColorTransform, AppliedToPaints) {
    swf::ColorTransform cx;
    cx.mul[0] = 0, cx.add[1] = 255;

    // Solid: once, then premultiplied.
    Image a(2, 1);
    swf::Paint sp = solid(200, 0, 0, 128);
    sp.cxform = cx;
    fill(a, rect(0, 0, 2, 1), sp);
    EXPECT_EQ(a.at(0, 0), 0x80008000u);

    // Bitmap: per pixel on the straight colours.
    static swf::Bitmap bmp{1, 1, {0x80800000u}};
    swf::Paint bp;
    bp.kind = swf::Paint::BitmapPaint;
    bp.bitmap = &bmp;
    bp.smooth = false;
    bp.cxform = cx;
    Image b(2, 1);
    fill(b, rect(0, 0, 2, 1), bp);
    EXPECT_EQ(b.at(1, 0), 0x80008000u);

    // Gradient: on the stops.
    static Gradient g = two_stops(kRed, kRed);
    swf::Paint gp;
    gp.kind = swf::Paint::GradientPaint;
    gp.gradient = &g;
    gp.cxform = cx;
    Image c(2, 1);
    fill(c, rect(0, 0, 2, 1), gp);
    EXPECT_EQ(c.at(0, 0), 0xff00ff00u);
}

TEST(RasterMask, NestedMasksIntersect) {
    Image img(20, 4);
    swf::Canvas& cv = img.canvas();
    cv.begin_mask();
    fill(img, rect(0, 0, 10.5f, 4), solid(0, 0, 0, 0));  // a mask needs no colour
    cv.end_mask();
    cv.begin_mask();
    fill(img, rect(5, 0, 20, 4));
    cv.end_mask();
    fill(img, rect(0, 0, 20, 4), solid(255, 0, 0));
    EXPECT_EQ(img.at(7, 1), 0xffff0000u);
    EXPECT_EQ(img.alpha(2, 1), 0);
    EXPECT_EQ(img.alpha(15, 1), 0);
    EXPECT_EQ(img.alpha(10, 1), 128);  // the first mask half covers it

    cv.pop_mask();
    fill(img, rect(0, 0, 20, 4), solid(0, 255, 0));
    EXPECT_EQ(img.at(2, 1), 0xff00ff00u);
    EXPECT_EQ(img.at(7, 1), 0xff00ff00u);
    EXPECT_EQ(img.alpha(15, 1), 0);

    cv.pop_mask();
    fill(img, rect(0, 0, 20, 4), solid(0, 0, 255));
    EXPECT_EQ(img.at(15, 1), 0xff0000ffu);

    // A new mask owes nothing to an earlier one of the same level.
    cv.begin_mask();
    fill(img, poly({0, 0, 20, 0, 20, 4}));
    cv.end_mask();
    fill(img, rect(0, 0, 20, 4), solid(255, 255, 255));
    EXPECT_EQ(img.at(18, 1), 0xffffffffu);
    EXPECT_EQ(img.at(1, 3), 0xff0000ffu);  // under the first mask, outside this one
    cv.pop_mask();

    // An empty mask hides everything.
    cv.begin_mask();
    cv.end_mask();
    fill(img, rect(0, 0, 20, 4), solid(0, 0, 0));
    EXPECT_EQ(img.at(18, 1), 0xffffffffu);
}

// A canvas moved to another buffer of another size draws through new
// masks exactly as a fresh canvas does.
TEST(RasterMask, RetargetedCanvasMatchesAFreshOne) {
    auto draw = [](swf::Canvas& cv) {
        cv.begin_mask();
        cv.fill_path(rect(2, 2, 9.5f, 18), swf::FillRule::NonZero, solid(0, 0, 0, 0));
        cv.end_mask();
        cv.fill_path(rect(0, 0, 10, 20), swf::FillRule::NonZero, solid(255, 0, 0));
        cv.pop_mask();
    };
    Image wide(20, 10);
    draw(wide.canvas());  // leaves mask buffers laid out 20 wide
    Image tall(10, 20), fresh(10, 20);
    wide.canvas().retarget(tall.px.data(), 10, 20, 10);
    draw(wide.canvas());
    draw(fresh.canvas());
    EXPECT_EQ(tall.px, fresh.px);
    EXPECT_EQ(tall.at(5, 10), 0xffff0000u);
    EXPECT_EQ(tall.alpha(1, 10), 0);
}

// Fills inside the fully covered part of a rectangular mask skip the
// masking; the half-covered edge, and a mask below that is not a
// rectangle, must still mask them.
TEST(RasterMask, FullyCoveredRectangle) {
    Image img(20, 20);
    swf::Canvas& cv = img.canvas();
    cv.begin_mask();
    fill(img, rect(2.5f, 0, 20, 20));
    cv.end_mask();
    fill(img, rect(2, 0, 20, 10), solid(255, 0, 0));
    EXPECT_EQ(img.alpha(2, 5), 128);
    fill(img, rect(3, 10, 20, 20), solid(255, 0, 0));
    EXPECT_EQ(img.at(3, 15), 0xffff0000u);

    cv.begin_mask();
    fill(img, poly({0, 0, 20, 0, 0, 20}));  // keeps the top-left half
    cv.end_mask();
    cv.begin_mask();
    fill(img, rect(0, 0, 20, 20));
    cv.end_mask();
    fill(img, rect(4, 4, 18, 18), solid(0, 0, 255));
    EXPECT_EQ(img.at(5, 5), 0xff0000ffu);
    EXPECT_EQ(img.at(16, 16), 0xffff0000u);
}

// The SSE2 and AVX2 loops give what the plain ones give, on a scene that
// uses every paint kind, spread and sampling mode, rotated and off the
// canvas edges, and opaque gradients and bitmaps, whose fully covered runs
// (of rectangles and of other paths) are written straight into the pixels.
TEST(RasterSimd, MatchesPlainLoops) {
    using swf::raster::Simd;
    static swf::Bitmap bmp{5, 3, {}}, opaque_bmp{4, 3, {}, true};
    for (int i = 0; i < 15; ++i) {
        uint32_t a = 60 + i * 13;
        bmp.pixels.push_back(a << 24 | (a * (i % 3) / 2) << 16 | (a * (i % 5) / 4) << 8 | (a * (i % 2)));
    }
    for (uint32_t i = 0; i < 12; ++i) opaque_bmp.pixels.push_back(0xff000000u | i * 0x151d07u);
    static Gradient grads[3], opaque_grad;
    opaque_grad = two_stops({250, 200, 0, 255}, {0, 90, 250, 255});
    auto scene = [&] {
        Image img(203, 140, 0xff336699u);
        const float c = std::cos(0.4f), s = std::sin(0.4f);
        int n = 0;
        for (auto kind : {Gradient::Linear, Gradient::Radial, Gradient::Focal}) {
            for (auto spread : {Gradient::Pad, Gradient::Reflect, Gradient::Repeat}) {
                Gradient& g = grads[kind];
                g = two_stops({255, 0, 0, 200}, {0, 0, 255, 90}, 30, 220);
                g.stops.insert(g.stops.begin() + 1, {120, {0, 255, 0, 255}});
                g.kind = kind, g.spread = spread, g.focal = 0.7f;
                swf::Paint p;
                p.kind = swf::Paint::GradientPaint;
                p.gradient = &g;
                p.matrix = {c * 0.001f, s * 0.001f, -s * 0.0015f, c * 0.0015f, 20.f + 22 * n, 40};
                fill(img, poly({-5.f + 22 * n, -3, 25.f + 22 * n, 10, 15.f + 22 * n, 80}), p);
                ++n;
            }
        }
        for (bool smooth : {false, true}) {
            for (bool repeat : {false, true}) {
                swf::Paint p;
                p.kind = swf::Paint::BitmapPaint;
                p.bitmap = &bmp;
                p.smooth = smooth, p.repeat = repeat;
                float x = 50.f * (n - 9) - 10;
                p.matrix = {c * 3, s * 3, -s * 2, c * 2, x + 12, 20};
                fill(img, rect(x, 30, x + 45, 90), p);
                ++n;
            }
        }
        // Opaque paints below the rest (y 92..138), as rectangles and as
        // slanted polygons.
        n = 0;
        for (bool is_bitmap : {false, true}) {
            for (bool smooth_or_radial : {false, true}) {
                swf::Paint p;
                if (is_bitmap) {
                    p.kind = swf::Paint::BitmapPaint;
                    p.bitmap = &opaque_bmp;
                    p.smooth = smooth_or_radial;
                    p.matrix = {c * 7, s * 7, -s * 5, c * 5, 10.f + 50 * n, 95};
                } else {
                    opaque_grad.kind = smooth_or_radial ? Gradient::Radial : Gradient::Linear;
                    p.kind = swf::Paint::GradientPaint;
                    p.gradient = &opaque_grad;
                    p.matrix = {c * 0.002f, s * 0.002f, -s * 0.002f, c * 0.002f, 25.f + 50 * n, 110};
                }
                float x = 3.f + 50 * n;
                fill(img, rect(x, 92, x + 45.5f, 113.5f), p);
                fill(img, poly({x, 116, x + 46, 118.5f, x + 40, 138, x + 2, 137}), p);
                ++n;
            }
        }
        fill(img, poly({0, 0, 203, 10, 100, 77}), solid(10, 200, 30, 100));
        return img;
    };
    swf::raster::limit_simd(Simd::Plain);
    Image plain = scene();
    // The scene is drawn: hardly a pixel keeps the background, and the
    // opaque rows hold many colours.
    int background = 0;
    std::vector<Pixel> colours;
    for (int y = 0; y < plain.h; ++y) {
        for (int x = 0; x < plain.w; ++x) {
            background += plain.at(x, y) == 0xff336699u;
            if (y >= 92) colours.push_back(plain.at(x, y));
        }
    }
    std::sort(colours.begin(), colours.end());
    EXPECT_LT(background, plain.w * plain.h / 5);
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 400);
    int levels = 0;
    for (Simd level : {Simd::SSE2, Simd::AVX2}) {
        if (!(level == Simd::SSE2 ? swf::raster::sse2_kernels() : swf::raster::avx2_kernels())) continue;
        ++levels;
        swf::raster::limit_simd(level);
        Image simd = scene();
        int worst = 0;
        for (size_t i = 0; i < plain.px.size(); ++i) worst = std::max(worst, diff(plain.px[i], simd.px[i]));
        EXPECT_LE(worst, 2) << "level " << int(level);
    }
    swf::raster::limit_simd(Simd::AVX2);
    if (levels == 0) GTEST_SKIP() << "no SIMD on this processor";
}

// Masking multiplies coverages as a*b/255 rounded, exactly, in every loop:
// all pairs, then blocks the SSE2 loop passes over (mask all 255, coverage
// all 0) and a tail shorter than a block.
TEST(RasterSimd, MaskMultiply) {
    std::vector<uint8_t> cov, mask, want;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) cov.push_back(uint8_t(a)), mask.push_back(uint8_t(b));
    for (int i = 0; i < 39; ++i) cov.push_back(uint8_t(i * 7)), mask.push_back(i < 32 ? 255 : uint8_t(i * 5));
    for (size_t i = 0; i < cov.size(); ++i) want.push_back(uint8_t((2 * cov[i] * mask[i] + 255) / 510));
    for (const swf::raster::Kernels* k :
         {&swf::raster::plain_kernels(), swf::raster::sse2_kernels(), swf::raster::avx2_kernels()}) {
        if (!k) continue;
        std::vector<uint8_t> got = cov;
        k->mask(got.data(), mask.data(), int(got.size()));
        EXPECT_EQ(got, want);
    }
}

// A colour over a run, at coverage and fully covered, gives the plain
// loop's pixels exactly at every length: shorter than a block, a whole
// number of blocks, and a last block overlapping the one before it. No
// pixel past the run changes.
TEST(RasterSimd, SolidRunsMatchPlainAtEveryLength) {
    const swf::raster::Kernels& plain = swf::raster::plain_kernels();
    std::vector<Pixel> background;
    std::vector<uint8_t> cov;
    for (uint32_t i = 0; i < 24; ++i) {
        uint32_t a = 255 - i * 9;
        background.push_back(a << 24 | (a * i / 23) << 16 | (a * (23 - i) / 23) << 8 | (a / 2));
        cov.push_back(i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : uint8_t(i * 37));
    }
    for (const swf::raster::Kernels* k : {swf::raster::sse2_kernels(), swf::raster::avx2_kernels()}) {
        if (!k) continue;
        for (Pixel colour : {0xff2080c0u, 0x80104060u}) {
            for (int n = 0; n <= 13; ++n) {
                for (int at : {0, 3}) {  // cov[3..] starts with partial blocks
                    std::vector<Pixel> want = background, got = background;
                    plain.blend_solid(want.data(), colour, cov.data() + at, n);
                    k->blend_solid(got.data(), colour, cov.data() + at, n);
                    EXPECT_EQ(got, want) << "blend_solid " << std::hex << colour << std::dec << " n " << n << " at " << at;
                }
                std::vector<Pixel> want = background, got = background;
                plain.solid(want.data(), colour, n);
                k->solid(got.data(), colour, n);
                EXPECT_EQ(got, want) << "solid " << std::hex << colour << std::dec << " n " << n;
            }
        }
    }
}

// A gradient drawn over a run in one pass gives the plain loop's pixels
// exactly, translucent and opaque, at coverage and fully covered (no
// coverage bytes), at every length around a block of four, for each kind
// and spread. No pixel past the run changes.
TEST(RasterSimd, GradientRunsMatchPlainAtEveryLength) {
    std::vector<Pixel> background;
    std::vector<uint8_t> cov;
    for (uint32_t i = 0; i < 24; ++i) {
        uint32_t a = 255 - i * 9;
        background.push_back(a << 24 | (a * i / 23) << 16 | (a * (23 - i) / 23) << 8 | (a / 2));
        cov.push_back(i % 6 < 2 ? 0 : i % 6 < 4 ? 255 : uint8_t(i * 37));  // whole blocks at 0 and 255
    }
    for (swf::Rgba end : {swf::Rgba{0, 90, 250, 255}, swf::Rgba{0, 90, 250, 70}}) {
        for (auto kind : {Gradient::Linear, Gradient::Radial, Gradient::Focal}) {
            for (auto spread : {Gradient::Pad, Gradient::Reflect, Gradient::Repeat}) {
                Gradient g = two_stops({250, 200, 0, 255}, end, 20, 230);
                g.kind = kind, g.spread = spread, g.focal = 0.6f;
                swf::Paint p;
                p.kind = swf::Paint::GradientPaint;
                p.gradient = &g;
                p.matrix = {0.0004f, 0.0002f, -0.0003f, 0.0005f, 3, 1};  // several periods over the run
                swf::raster::PaintState ps;
                ASSERT_TRUE(swf::raster::prepare_paint(p, &ps));
                ASSERT_EQ(ps.opaque, end.a == 255);
                for (const swf::raster::Kernels* k : {swf::raster::sse2_kernels(), swf::raster::avx2_kernels()}) {
                    if (!k) continue;
                    auto fn = [&](const swf::raster::Kernels& ks) {
                        return kind == Gradient::Linear ? ks.linear : kind == Gradient::Radial ? ks.radial : ks.focal;
                    };
                    for (int n = 0; n <= 13; ++n) {
                        for (int at : {0, 2, -1}) {  // -1: fully covered
                            const uint8_t* c = at < 0 ? nullptr : cov.data() + at;
                            std::vector<Pixel> want = background, got = background;
                            fn(swf::raster::plain_kernels())(ps, 5, 7, n, c, want.data());
                            fn(*k)(ps, 5, 7, n, c, got.data());
                            EXPECT_EQ(got, want) << "kind " << kind << " spread " << spread << " alpha " << int(end.a)
                                                 << " n " << n << " at " << at;
                        }
                    }
                }
            }
        }
    }
}

// Even-odd coverage folds the winding about each odd number: windings 1.5,
// 2, 2.25 and 3 cover 0.5, 0, 0.25 and 1, in every loop, and the loops
// agree with the plain one on a row of mixed windings (the SIMD sums add
// in another order, so by a level at most).
TEST(RasterSimd, EvenOddCoverage) {
    std::vector<float> row;
    for (int i = 0; i < 40; ++i) row.push_back(i % 7 == 0 ? 1.f : i % 7 == 3 ? -2.5f : float(i % 4) * 0.15f - 0.2f);
    std::vector<uint8_t> plain(row.size());
    std::vector<float> cells = row;
    const float plain_sum = swf::raster::plain_kernels().coverage_even_odd(cells.data(), plain.data(), 40, 0.25f);
    for (const swf::raster::Kernels* k :
         {&swf::raster::plain_kernels(), swf::raster::sse2_kernels(), swf::raster::avx2_kernels()}) {
        if (!k) continue;
        float folds[4] = {1.5f, 0.5f, 0.25f, 0.75f};
        uint8_t cov[4];
        EXPECT_EQ(k->coverage_even_odd(folds, cov, 4, 0), 3.f);
        EXPECT_EQ(std::vector<uint8_t>(cov, cov + 4), (std::vector<uint8_t>{128, 0, 64, 255}));
        EXPECT_EQ(std::vector<float>(folds, folds + 4), std::vector<float>(4, 0.f)) << "cells are zeroed";

        cells = row;
        std::vector<uint8_t> got(row.size());
        EXPECT_NEAR(k->coverage_even_odd(cells.data(), got.data(), 40, 0.25f), plain_sum, 1e-5);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_LE(std::abs(got[i] - plain[i]), 1) << "cell " << i;
    }
}

}  // namespace
