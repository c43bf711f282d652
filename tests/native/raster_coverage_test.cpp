// Coverage of filled paths: exact areas, fill rules, clipping, aliased mode
// and source-over compositing.
#include <gtest/gtest.h>

#include <cmath>

#include "raster_support.h"

using namespace rastertest;
using swf::FillRule;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct PixelCase {
    const char* name;
    float x0, y0, x1, y1;  // rectangle
    int px, py;
    double coverage;
};

TEST(RasterCoverage, PartialPixelsGetTheirArea) {
    const PixelCase cases[] = {
        {"left half", 0, 0, 0.5f, 1, 0, 0, 0.5},
        {"middle half", 0.25f, 0, 0.75f, 1, 0, 0, 0.5},
        {"top half", 0, 0, 1, 0.5f, 0, 0, 0.5},
        {"quarter corner", 1.5f, 1.5f, 3.5f, 3.5f, 1, 1, 0.25},
        {"edge of square", 1.5f, 1.5f, 3.5f, 3.5f, 1, 2, 0.5},
        {"inside square", 1.5f, 1.5f, 3.5f, 3.5f, 2, 2, 1.0},
        {"outside square", 1.5f, 1.5f, 3.5f, 3.5f, 0, 2, 0.0},
        {"thin sliver", 2, 0, 2.1f, 4, 2, 1, 0.1},
    };
    for (const auto& c : cases) {
        Image img(6, 6);
        fill(img, rect(c.x0, c.y0, c.x1, c.y1));
        EXPECT_NEAR(img.alpha(c.px, c.py) / 255.0, c.coverage, 1.0 / 255) << c.name;
    }
}

// Axis-aligned rectangles take a shortcut; the same rectangle with an
// extra corner on one side takes the general path. Both must agree, with
// and without anti-aliasing, inside and across the canvas borders, in a
// translucent and an opaque colour over a background of another.
TEST(RasterCoverage, RectangleShortcutMatchesGeneralPath) {
    struct Case {
        float x0, y0, x1, y1;
    } cases[] = {{2.3f, 1.6f, 17.8f, 9.2f}, {-4.5f, -2.25f, 6.1f, 3.7f}, {12.2f, 6.6f, 31, 14},
                 {3.4f, 2.2f, 3.9f, 2.6f},  {1, 1, 19, 11},             {5.5f, 0.5f, 7.25f, 11.5f}};
    for (bool aa : {true, false}) {
        for (const auto& c : cases) {
            for (uint8_t alpha : {230, 255}) {
                Image quick(20, 12, 0xff336699u), general(20, 12, 0xff336699u);
                quick.canvas().set_antialias(aa);
                general.canvas().set_antialias(aa);
                fill(quick, rect(c.x0, c.y0, c.x1, c.y1), solid(200, 100, 50, alpha));
                float mid = (c.x0 + c.x1) / 2;
                fill(general, poly({c.x0, c.y0, mid, c.y0, c.x1, c.y0, c.x1, c.y1, c.x0, c.y1}),
                     solid(200, 100, 50, alpha));
                for (size_t i = 0; i < quick.px.size(); ++i)
                    for (int s = 0; s < 32; s += 8)
                        ASSERT_LE(std::abs(channel(quick.px[i], s) - channel(general.px[i], s)), 1)
                            << "aa " << aa << " alpha " << int(alpha) << " rect " << c.x0 << "," << c.y0 << " pixel "
                            << i;
            }
        }
    }
}

TEST(RasterCoverage, DiagonalEdgeSplitsPixelsExactly) {
    Image img(4, 4);
    fill(img, poly({0, 0, 4, 0, 0, 4}));  // triangle under the anti-diagonal
    EXPECT_NEAR(img.alpha(0, 0), 255, 1);
    EXPECT_NEAR(img.alpha(1, 2), 128, 1);  // the diagonal cuts it in half
    EXPECT_EQ(img.alpha(3, 3), 0);
    EXPECT_NEAR(img.coverage_sum(), 8.0, 0.01);
}

// The sum of coverage equals the shape's area wherever its edges fall,
// also for shapes crossing the canvas borders (only the inside counts).
TEST(RasterCoverage, TotalCoverageIsTheArea) {
    struct Case {
        const char* name;
        swf::Path path;
        double area;
    };
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    auto rot = [&](float x, float y) { return std::pair<float, float>{20 + c * x - s * y, 20 + s * x + c * y}; };
    auto [ax, ay] = rot(-7.3f, -4.1f);
    auto [bx, by] = rot(7.3f, -4.1f);
    auto [cx, cy] = rot(7.3f, 4.1f);
    auto [dx, dy] = rot(-7.3f, 4.1f);
    const Case cases[] = {
        {"rotated rectangle", poly({ax, ay, bx, by, cx, cy, dx, dy}), 14.6 * 8.2},
        {"triangle", poly({3.3f, 2.7f, 31.1f, 9.9f, 12.5f, 35.2f}),
         0.5 * std::fabs((31.1 - 3.3) * (35.2 - 2.7) - (12.5 - 3.3) * (9.9 - 2.7))},
        {"crossing the left border", rect(-10.5f, 2, 5.25f, 4), 5.25 * 2},
        {"crossing the right and bottom borders", rect(30.5f, 35.5f, 60, 70), 9.5 * 4.5},
        {"crossing the top border slanted", poly({5, -10, 15, -10, 15, 10, 5, 20}), 100 + 50},
        {"all outside", rect(-20, -20, -5, -5), 0},
    };
    for (const auto& k : cases) {
        Image img(40, 40);
        fill(img, k.path);
        // Each edge pixel may round by half a level.
        EXPECT_NEAR(img.coverage_sum(), k.area, 0.06) << k.name;
    }
}

// Shallow edges cross many cells in a row, past the 64 blocks of four
// cells that one word of touched blocks holds: the area still comes out.
TEST(RasterCoverage, ShallowEdgesAcrossAWideRow) {
    const struct {
        const char* name;
        swf::Path path;
        double area;
    } cases[] = {
        {"shallow quadrilateral", poly({3.5f, 2.25f, 596.75f, 9.5f, 590.f, 17.75f, 7.25f, 11.f}),
         0.5 * std::fabs((596.75 - 7.25) * (17.75 - 2.25) - (590.0 - 3.5) * (9.5 - 11.0))},
        {"sliver one row high", poly({20.25f, 5.5f, 580.5f, 6.25f, 20.25f, 6.25f}), 0.5 * 560.25 * 0.75},
    };
    for (const auto& k : cases) {
        Image img(600, 20);
        fill(img, k.path);
        EXPECT_NEAR(img.coverage_sum(), k.area, 0.5) << k.name;
    }
}

TEST(RasterCoverage, FillRulesOnASelfOverlappingStar) {
    // Pentagram: the centre pentagon is wound twice.
    swf::Path star;
    for (int i = 0; i < 5; ++i) {
        double a = -kPi / 2 + i * 4 * kPi / 5;
        float x = float(20 + 18 * std::cos(a)), y = float(20 + 18 * std::sin(a));
        i == 0 ? star.move_to(x, y) : star.line_to(x, y);
    }
    Image nonzero(40, 40), evenodd(40, 40);
    fill(nonzero, star, solid(255, 255, 255), FillRule::NonZero);
    fill(evenodd, star, solid(255, 255, 255), FillRule::EvenOdd);
    EXPECT_EQ(nonzero.alpha(20, 20), 255);
    EXPECT_EQ(evenodd.alpha(20, 20), 0);
    // A point of the star is filled by both.
    EXPECT_EQ(nonzero.alpha(20, 5), 255);
    EXPECT_EQ(evenodd.alpha(20, 5), 255);
}

TEST(RasterCoverage, OppositeWindingOverlapCancels) {
    // Same direction: the overlap stays filled (non-zero); opposite: a hole.
    Image same(20, 10), opposite(20, 10);
    swf::Path a = rect(1, 1, 11, 9), b = rect(6, 1, 16, 9);
    swf::Path b_reversed = poly({6, 1, 6, 9, 16, 9, 16, 1});
    swf::Path ab = a, ab_rev = a;
    ab.append(b, {});
    ab_rev.append(b_reversed, {});
    fill(same, ab);
    fill(opposite, ab_rev);
    EXPECT_EQ(same.alpha(8, 5), 255);
    EXPECT_EQ(opposite.alpha(8, 5), 0);
    EXPECT_EQ(opposite.alpha(3, 5), 255);
    EXPECT_EQ(opposite.alpha(13, 5), 255);
}

TEST(RasterCoverage, CurvesStayWithinTheirFlatness) {
    // A circle of radius 10 from eight quadratic arcs: coverage area close
    // to pi r^2, and the centre and far corner where they belong.
    const double r = 10;
    const swf::Path circle = rastertest::circle(20, 20, r);
    Image img(40, 40);
    fill(img, circle);
    // Chords within 0.1 px of the curve: the area is short by less than
    // the perimeter times that.
    EXPECT_NEAR(img.coverage_sum(), kPi * r * r, 2 * kPi * r * 0.1);
    EXPECT_EQ(img.alpha(20, 20), 255);
    EXPECT_EQ(img.alpha(29, 29), 0);
}

TEST(RasterCoverage, AliasedModeSamplesPixelCentres) {
    struct Case {
        float x0, x1;
        int expect0, expect1;  // pixels 0 and 1 of the row
    } cases[] = {
        {0.4f, 1.6f, 255, 255},  // both centres inside
        {0.6f, 1.4f, 0, 0},      // between the centres
        {0.5f, 1.0f, 255, 0},    // a centre on the left edge counts
        {0.0f, 1.5f, 255, 0},    // a centre on the right edge does not
    };
    for (const auto& c : cases) {
        Image img(4, 3);
        img.canvas().set_antialias(false);
        fill(img, rect(c.x0, 0.2f, c.x1, 2.8f));
        EXPECT_EQ(img.alpha(0, 1), c.expect0) << c.x0 << ".." << c.x1;
        EXPECT_EQ(img.alpha(1, 1), c.expect1) << c.x0 << ".." << c.x1;
        EXPECT_EQ(img.alpha(2, 1), 0);
    }
}

TEST(RasterCoverage, SourceOverCompositing) {
    struct Case {
        const char* name;
        swf::Pixel dst;
        swf::Paint paint;
        float cover;  // width of the rectangle over pixel 0
        swf::Pixel expect;
    } cases[] = {
        {"half-transparent red on opaque blue", 0xff0000ff, solid(255, 0, 0, 128), 1, 0xff80007f},
        {"opaque red half covering blue", 0xff0000ff, solid(255, 0, 0), 0.5f, 0xff80007f},
        {"opaque on transparent", 0, solid(10, 20, 30), 1, 0xff0a141e},
        {"half-transparent on transparent stays premultiplied", 0, solid(255, 255, 255, 128), 1, 0x80808080},
        {"transparent paint draws nothing", 0xff123456, solid(255, 0, 0, 0), 1, 0xff123456},
    };
    for (const auto& c : cases) {
        Image img(4, 1, c.dst);
        fill(img, rect(0, 0, c.cover, 1), c.paint);
        EXPECT_EQ(img.at(0, 0), c.expect) << c.name << std::hex << " got " << img.at(0, 0);
    }
}

TEST(RasterCoverage, SmallShapeOnLargeCanvasTouchesOnlyItsPixels) {
    Image img(1920, 1080, 0x11223344);
    fill(img, rect(1000.5f, 500, 1003.5f, 502));
    int changed = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) changed += img.at(x, y) != 0x11223344;
    EXPECT_EQ(changed, 8);
}

}  // namespace
