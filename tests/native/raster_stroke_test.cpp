// Strokes: widths, caps, joins, hairlines, closed contours and curves,
// checked through the coverage of their filled outlines.
#include <gtest/gtest.h>

#include <cmath>

#include "raster_support.h"

using namespace rastertest;
using swf::StrokeStyle;

namespace {

// Each test strokes a path into an outline, fills that outline on a blank canvas and reads the
// result back as alpha. The paint is opaque white, so a pixel's alpha is its coverage (255 when
// wholly inside) and the sum over the image is the stroke's area in pixels. Straight edges laid on
// pixel borders are checked exactly; round and curved shapes get a tolerance, since their outlines
// are flattened into short lines.
constexpr double kPi = 3.14159265358979323846;

StrokeStyle style(float width, StrokeStyle::Cap cap = StrokeStyle::RoundCap,
                  StrokeStyle::Join join = StrokeStyle::RoundJoin, float limit = 3) {
    StrokeStyle s;
    s.width = width;
    s.start_cap = s.end_cap = cap;
    s.join = join;
    s.miter_limit = limit;
    return s;
}

Image stroked(const swf::Path& path, const StrokeStyle& st, int w = 40, int h = 40) {
    Image img(w, h);
    fill(img, swf::stroke_path(path, st));
    return img;
}

TEST(RasterStroke, HorizontalLineCoversItsWidth) {
    // Half the width lies on each side of y = 10, so rows 8 to 11 are full. Without caps the
    // stroke ends at x = 2 and x = 30, which leaves columns 1 and 30 empty.
    Image img = stroked(poly({2, 10, 30, 10}), style(4, StrokeStyle::NoCap));
    for (int y : {8, 9, 10, 11}) EXPECT_EQ(img.alpha(15, y), 255) << y;
    EXPECT_EQ(img.alpha(15, 7), 0);
    EXPECT_EQ(img.alpha(15, 12), 0);
    EXPECT_EQ(img.alpha(1, 10), 0);
    EXPECT_EQ(img.alpha(30, 10), 0);
}

TEST(RasterStroke, CapsAddTheirArea) {
    struct Case {
        StrokeStyle::Cap cap;
        double area, tolerance;  // round parts: their length times the flatness
    } cases[] = {
        {StrokeStyle::NoCap, 20 * 4, 0.1},
        {StrokeStyle::SquareCap, 24 * 4, 0.1},
        {StrokeStyle::RoundCap, 20 * 4 + kPi * 4, 2 * kPi * 2 * 0.1},
    };
    for (const auto& c : cases) {
        swf::Path line;
        // The fractions put the straight edges inside pixels, so the sums test partial coverage
        // too. Each square cap adds half the width: 20 + 2 + 2 = 24.
        line.move_to(10.3f, 20.6f);
        line.line_to(30.3f, 20.6f);
        Image img = stroked(line, style(4, c.cap));
        EXPECT_NEAR(img.coverage_sum(), c.area, c.tolerance) << int(c.cap);
    }
}

TEST(RasterStroke, JoinsAtAnOuterCorner) {
    // East then north, width 6: the outer corner's tip is at (23, 23).
    swf::Path corner;
    corner.move_to(5, 20);
    corner.line_to(20, 20);
    corner.line_to(20, 5);
    struct Case {
        const char* name;
        StrokeStyle::Join join;
        float limit;
        int lo, hi;  // coverage of pixel (22, 21), beside the tip
    } cases[] = {
        {"miter", StrokeStyle::MiterJoin, 3, 255, 255},
        {"bevel", StrokeStyle::BevelJoin, 3, 0, 0},
        {"round", StrokeStyle::RoundJoin, 3, 60, 200},
        {"miter cut at its limit", StrokeStyle::MiterJoin, 1, 170, 192},  // 1 - 0.76^2 / 2
    };
    for (const auto& c : cases) {
        // Pixel (22, 21) tells the joins apart: the bevel's edge, x + y = 43, only touches its
        // near corner. With limit 1 the miter is cut 3 pixels from (20, 20), along x + y = 44.24,
        // which takes a triangle with legs of 0.76 off the far corner: 0.71 * 255 is about 181.
        Image img = stroked(corner, style(6, StrokeStyle::NoCap, c.join, c.limit));
        EXPECT_GE(img.alpha(22, 21), c.lo) << c.name;
        EXPECT_LE(img.alpha(22, 21), c.hi) << c.name;
        // The inside of the corner is filled once and fully.
        EXPECT_EQ(img.alpha(18, 18), 255) << c.name;
        EXPECT_EQ(img.alpha(20, 20), 255) << c.name;
        EXPECT_EQ(img.alpha(16, 16), 0) << c.name;
    }
}

TEST(RasterStroke, ThinStrokesAreOnePixelHairlines) {
    // Widths below one are drawn one pixel wide; centred on x = 5.5, that fills column 5 alone.
    for (float width : {0.f, 0.1f, 1.f}) {
        Image img = stroked(poly({5.5f, 2, 5.5f, 18}), style(width, StrokeStyle::NoCap));
        EXPECT_EQ(img.alpha(5, 10), 255) << width;
        EXPECT_EQ(img.alpha(4, 10), 0) << width;
        EXPECT_EQ(img.alpha(6, 10), 0) << width;
    }
}

TEST(RasterStroke, ClosedContourJoinsAtItsStart) {
    swf::Path square = poly({5, 5, 25, 5, 25, 25, 5, 25, 5, 5});
    Image miter = stroked(square, style(2, StrokeStyle::RoundCap, StrokeStyle::MiterJoin));
    EXPECT_EQ(miter.alpha(15, 15), 0);  // the hole
    EXPECT_EQ(miter.alpha(15, 4), 255);
    EXPECT_EQ(miter.alpha(15, 5), 255);
    EXPECT_EQ(miter.alpha(4, 4), 255);  // the start corner is mitred, not capped
    EXPECT_EQ(miter.alpha(25, 25), 255);
    // The stroke runs from 4 to 26 outside and from 6 to 24 inside, hence 22 and 18.
    EXPECT_NEAR(miter.coverage_sum(), 22 * 22 - 18 * 18, 0.1);

    Image bevel = stroked(square, style(2, StrokeStyle::RoundCap, StrokeStyle::BevelJoin));
    // The bevel cuts the corner pixel along its diagonal, leaving half.
    EXPECT_NEAR(bevel.alpha(4, 4), 128, 2);
}

TEST(RasterStroke, CurvedRing) {
    // Circle of radius 10 from quadratic arcs, stroked 2 wide.
    const double r = 10;
    const swf::Path circle = rastertest::circle(20, 20, r);
    Image img = stroked(circle, style(2, StrokeStyle::RoundCap, StrokeStyle::BevelJoin));
    EXPECT_NEAR(img.coverage_sum(), 2 * kPi * r * 2, 2.0);
    EXPECT_EQ(img.alpha(20, 20), 0);
    EXPECT_EQ(img.alpha(29, 19), 255);  // pixels wholly between radius 9 and 11
    EXPECT_EQ(img.alpha(27, 26), 255);
}

TEST(RasterStroke, ZeroLengthLineIsADotOfTheCap) {
    swf::Path dot;
    dot.move_to(10, 10);
    dot.line_to(10, 10);
    // The disc has radius 3 and the square side 6; without a cap nothing is left to draw.
    EXPECT_NEAR(stroked(dot, style(6, StrokeStyle::RoundCap)).coverage_sum(), kPi * 9, 2 * kPi * 3 * 0.1);
    EXPECT_NEAR(stroked(dot, style(6, StrokeStyle::SquareCap)).coverage_sum(), 36, 0.1);
    EXPECT_EQ(stroked(dot, style(6, StrokeStyle::NoCap)).coverage_sum(), 0);
}

}  // namespace
