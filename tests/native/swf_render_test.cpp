// What the engine draws: stage fitting, masks, colour transforms,
// gradients, morph ratios, bitmap fills, strokes, gotos; and golden images
// of the demo movie.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "demo_movie.h"
#include "stb_image.h"
#include "stb_image_write.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

// A 100 x 50 stage on a navy background.
MovieWriter stage_movie() {
    MovieWriter m(8, 100, 50, 12);
    m.background({0, 0, 128});
    return m;
}

TEST(SwfRender, StageFitsCentredAndClipsToItself) {
    MovieWriter m = stage_movie();
    m.define_shape(1, rect_shape(0, 0, 100, 50, solid(255, 0, 0)));
    m.define_shape(2, rect_shape(0, -30, 100, 30, solid(0, 255, 0)));  // above the stage
    m.place(1, 1);
    m.place(2, 2);
    m.show_frame();
    swf::Player p;
    load(p, m.finish(false));
    Frame f = render(p, 200, 200);  // stage scaled 2x at y 50..150
    EXPECT_TRUE(f.near(100, 100, 255, 0, 0));
    EXPECT_TRUE(f.near(2, 52, 255, 0, 0));
    EXPECT_TRUE(f.near(100, 25, 0, 0, 128));   // border: not the green beyond the stage
    EXPECT_TRUE(f.near(100, 180, 0, 0, 128));
    Frame g = render(p, 50, 10);  // stage 20 x 10 at x 15..35
    EXPECT_TRUE(g.near(25, 5, 255, 0, 0));
    EXPECT_TRUE(g.near(5, 5, 0, 0, 128));
}

// Stages of any size are drawn scaled to the output.
TEST(SwfRender, HugeStagesDraw) {
    for (int side : {9000, 100000, 20000000}) {
        MovieWriter m(8, side, side, 12);
        m.background({0, 0, 128});
        // A 2000 px square (an edge can span only 65535 twips) scaled to
        // the stage's left half.
        m.define_shape(1, rect_shape(0, 0, 2000, 2000, solid(255, 0, 0)));
        m.place(1, 1, Mat::srt(side / 4000.0f, side / 2000.0f, 0, 0, 0));
        m.show_frame();
        swf::Player p;
        ASSERT_TRUE(load(p, m.finish(false))) << side;
        Frame f = render(p, 64, 64);
        EXPECT_TRUE(f.near(10, 32, 255, 0, 0)) << side;
        EXPECT_TRUE(f.near(54, 32, 0, 0, 128)) << side;
    }
}

TEST(SwfRender, MaskClipsTheDepthsItCovers) {
    MovieWriter m = stage_movie();
    m.define_shape(1, rect_shape(0, 0, 50, 50, solid(0, 0, 0)));
    m.define_shape(2, rect_shape(0, 0, 100, 50, solid(255, 0, 0)));
    m.define_shape(3, rect_shape(80, 0, 20, 20, solid(0, 255, 0)));
    Place mask;
    mask.depth = 1;
    mask.id = 1;
    mask.clip_depth = 2;
    m.place(mask);
    m.place(2, 2);
    m.place(3, 3);
    m.show_frame();
    swf::Player p;
    load(p, m.finish(false));
    Frame f = render(p, 100, 50);
    EXPECT_TRUE(f.near(25, 25, 255, 0, 0));  // masked content inside the mask
    EXPECT_TRUE(f.near(75, 40, 0, 0, 128));  // and not outside it
    EXPECT_TRUE(f.near(90, 10, 0, 255, 0));  // depth 3 is beyond the mask's reach
}

TEST(SwfRender, ColorTransformsMultiplyAndAdd) {
    MovieWriter m = stage_movie();
    m.define_shape(1, rect_shape(0, 0, 50, 50, solid(255, 255, 255)));
    m.define_shape(2, rect_shape(50, 0, 50, 50, solid(255, 255, 255)));
    Place a;
    a.depth = 1;
    a.id = 1;
    a.has_cxform = true;
    a.cxform.mul[1] = 0.5f;
    a.cxform.mul[2] = 0;
    a.cxform.add[2] = 100;
    m.place(a);
    Place b;
    b.depth = 2;
    b.id = 2;
    b.has_cxform = true;
    b.cxform.mul[3] = 0.5f;  // half see-through over black
    m.place(b);
    m.show_frame();
    swf::Player p;
    p.set_background_text("#000000");
    load(p, m.finish(false));
    Frame f = render(p, 100, 50);
    EXPECT_TRUE(f.near(25, 25, 255, 128, 100));
    EXPECT_TRUE(f.near(75, 25, 128, 128, 128));
}

TEST(SwfRender, LinearGradientAcrossTheStage) {
    MovieWriter m = stage_movie();
    // The gradient square (-16384..16384) stretched over the stage's 2000 twips.
    Fill g = Fill::linear({2000.0f / 32768, 0, 0, 2000.0f / 32768, 1000, 500},
                          {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}});
    m.define_shape(1, rect_shape(0, 0, 100, 50, g));
    m.place(1, 1);
    m.show_frame();
    swf::Player p;
    load(p, m.finish(false));
    Frame f = render(p, 100, 50);
    EXPECT_TRUE(f.near(0, 25, 255, 0, 0, 8));
    EXPECT_TRUE(f.near(99, 25, 0, 0, 255, 8));
    EXPECT_TRUE(f.near(50, 25, 128, 0, 128, 8));
}

TEST(SwfRender, MorphShapeAtRatios) {
    MovieWriter m = stage_movie();
    ShapeBuilder a = rect_shape(0, 0, 20, 50, solid(255, 0, 0));
    ShapeBuilder b = rect_shape(80, 0, 20, 50, solid(0, 0, 255));
    m.define_morph(1, a, b, 2);
    Place pl;
    pl.depth = 1;
    pl.id = 1;
    pl.ratio = 0;
    m.place(pl);
    m.show_frame();
    for (int ratio : {32768, 65535}) {
        Place mv;
        mv.depth = 1;
        mv.move = true;
        mv.ratio = ratio;
        m.place(mv);
        m.show_frame();
    }
    swf::Player p;
    load(p, m.finish(false));
    Frame f0 = render(p, 100, 50);
    EXPECT_TRUE(f0.near(10, 25, 255, 0, 0));
    EXPECT_TRUE(f0.near(50, 25, 0, 0, 128));
    p.advance();
    Frame f1 = render(p, 100, 50);
    EXPECT_TRUE(f1.near(50, 25, 128, 0, 127, 3));
    EXPECT_TRUE(f1.near(10, 25, 0, 0, 128));
    p.advance();
    Frame f2 = render(p, 100, 50);
    EXPECT_TRUE(f2.near(90, 25, 0, 0, 255));
    EXPECT_TRUE(f2.near(50, 25, 0, 0, 128));
}

// A morph's colours mix to whole values cut toward zero: 70% of the way
// from 0 to 5 is 3, not 4.
TEST(SwfRender, MorphColoursAreCutToWholeValues) {
    MovieWriter m = stage_movie();
    m.define_morph(1, rect_shape(0, 0, 100, 50, solid(0, 0, 0)), rect_shape(0, 0, 100, 50, solid(0, 5, 0)), 2);
    Place at_70_percent;
    at_70_percent.depth = at_70_percent.id = 1;
    at_70_percent.ratio = 45875;
    m.place(at_70_percent);
    m.show_frame();
    swf::Player p;
    load(p, m.finish(false));
    EXPECT_TRUE(render(p, 100, 50).near(50, 25, 0, 3, 0, 0));
}

// Two squares sharing a curved edge, drawn once with fill1 = left and
// fill0 = right, as authoring tools write them: the bulge belongs to the
// left square only.
TEST(SwfRender, SharedEdgeServesBothFills) {
    MovieWriter m = stage_movie();
    ShapeBuilder s;
    int red = s.add_fill(solid(255, 0, 0)), blue = s.add_fill(solid(0, 0, 255));
    s.style(0, red, -1);
    s.move_to(0, 0);
    s.line_to(1000, 0);
    s.style(blue, red, -1);
    s.curve_to(1500, 500, 1000, 1000);
    s.style(0, red, -1);
    s.line_to(0, 1000);
    s.line_to(0, 0);
    s.style(0, blue, -1);
    s.move_to(1000, 0);
    s.line_to(2000, 0);
    s.line_to(2000, 1000);
    s.line_to(1000, 1000);
    m.define_shape(1, s);
    m.place(1, 1);
    m.show_frame();
    swf::Player p;
    load(p, m.finish(false));
    Frame f = render(p, 100, 50);
    EXPECT_TRUE(f.near(25, 25, 255, 0, 0));
    EXPECT_TRUE(f.near(58, 25, 255, 0, 0));  // inside the bulge
    EXPECT_TRUE(f.near(90, 25, 0, 0, 255));
    EXPECT_TRUE(f.near(58, 2, 0, 0, 255));   // beside the bulge
}

// Two outlines of one fill drawn the same way round: the inner one is a
// hole by the even-odd rule, which shapes use unless a DefineShape4 asks
// for the non-zero rule.
TEST(SwfRender, OverlappingOutlinesFollowTheShapesFillRule) {
    const struct {
        int version;
        bool nonzero, hole;
    } cases[] = {{3, false, true}, {4, false, true}, {4, true, false}};
    for (const auto& c : cases) {
        MovieWriter m = stage_movie();
        ShapeBuilder s;
        s.nonzero = c.nonzero;
        s.style(0, s.add_fill(solid(255, 0, 0)), -1);
        s.rect(0, 0, 2000, 1000);
        s.rect(500, 250, 1000, 500);
        m.define_shape(1, s, c.version);
        m.place(1, 1);
        m.show_frame();
        swf::Player p;
        load(p, m.finish(false));
        Frame f = render(p, 100, 50);
        EXPECT_TRUE(f.near(5, 5, 255, 0, 0)) << c.version;
        EXPECT_TRUE(c.hole ? f.near(50, 25, 0, 0, 128) : f.near(50, 25, 255, 0, 0)) << c.version << c.nonzero;
    }
}

// A 2 x 2 bitmap (red, green / blue, white) drawn 10 pixels per texel.
TEST(SwfRender, BitmapFillsClippedAndRepeating) {
    MovieWriter m = stage_movie();
    m.define_lossless(1, 2, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}, 1);
    Mat texel = {200, 0, 0, 200, 0, 0};  // twips per bitmap pixel
    m.define_shape(2, rect_shape(0, 0, 20, 20, Fill::bitmap_fill(1, texel, 0x43)));
    Mat moved = texel;
    moved.tx = 1000;
    m.define_shape(3, rect_shape(50, 0, 50, 50, Fill::bitmap_fill(1, moved, 0x42)));
    m.place(1, 2);
    m.place(2, 3);
    m.show_frame();
    swf::Player p;
    p.set_quality_text("Low");
    load(p, m.finish(false));
    Frame f = render(p, 100, 50);
    EXPECT_TRUE(f.near(5, 5, 255, 0, 0, 0));
    EXPECT_TRUE(f.near(15, 5, 0, 255, 0, 0));
    EXPECT_TRUE(f.near(5, 15, 0, 0, 255, 0));
    EXPECT_TRUE(f.near(15, 15, 255, 255, 255, 0));
    EXPECT_TRUE(f.near(55, 5, 255, 0, 0, 0));   // tiles repeat every 20 pixels
    EXPECT_TRUE(f.near(65, 15, 255, 255, 255, 0));
    EXPECT_TRUE(f.near(75, 35, 0, 0, 255, 0));
    EXPECT_TRUE(f.near(85, 25, 0, 255, 0, 0));
}

// Bitmaps are decoded when first drawn: one whose header reads well but
// whose image data is missing draws nothing, and the rest of the frame draws.
TEST(SwfRender, BitmapDamagedPastItsHeaderDrawsNothing) {
    std::vector<uint8_t> png;
    const uint8_t rgb[2 * 2 * 3] = {};
    stbi_write_png_to_func([](void* ctx, void* d, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(d), static_cast<uint8_t*>(d) + n);
    }, &png, 2, 2, 3, rgb, 6);
    png.resize(33);  // signature and IHDR only
    MovieWriter m = stage_movie();
    m.define_jpeg2(1, png);
    m.define_shape(2, rect_shape(0, 0, 50, 50, Fill::bitmap_fill(1, {200, 0, 0, 200, 0, 0}, 0x43)));
    m.define_shape(3, rect_shape(50, 0, 50, 50, solid(255, 0, 0)));
    m.place(1, 2);
    m.place(2, 3);
    m.show_frame();
    swf::Player p;
    load(p, m.finish(false));
    Frame f = render(p, 100, 50);
    EXPECT_TRUE(f.near(25, 25, 0, 0, 128));
    EXPECT_TRUE(f.near(75, 25, 255, 0, 0));
}

TEST(SwfRender, StrokeWidthScalesWithTheObject) {
    MovieWriter m = stage_movie();
    ShapeBuilder s;
    Line l;
    l.width = 40;  // 2 pixels
    l.color = {255, 255, 0, 255};
    s.style(-1, -1, s.add_line(l));
    s.move_to(200, 500);
    s.line_to(1800, 500);
    m.define_shape(1, s);
    Place p1;
    p1.depth = 1;
    p1.id = 1;
    p1.has_matrix = true;
    p1.matrix = {2, 0, 0, 2, 0, -500};  // twice the size: 4 pixels wide at y 25
    m.place(p1);
    m.show_frame();
    swf::Player p;
    load(p, m.finish(false));
    Frame f = render(p, 100, 50);
    EXPECT_TRUE(f.near(50, 25, 255, 255, 0));
    EXPECT_TRUE(f.near(50, 23, 255, 255, 0));
    EXPECT_TRUE(f.near(50, 21, 0, 0, 128));
    EXPECT_TRUE(f.near(5, 25, 0, 0, 128));
}

// Depth 1: red in frames 0-1, replaced by blue from frame 2; depth 2 moves.
TEST(SwfRender, GotoBackwardRebuildsTheDisplayList) {
    MovieWriter m = stage_movie();
    m.define_shape(1, rect_shape(0, 0, 50, 50, solid(255, 0, 0)));
    m.define_shape(2, rect_shape(0, 0, 50, 50, solid(0, 0, 255)));
    m.define_shape(3, rect_shape(0, 0, 10, 10, solid(0, 255, 0)));
    m.place(1, 1);
    m.place(2, 3, Mat::translate(1000, 0));
    m.show_frame();
    m.move(2, Mat::translate(1500, 0));
    m.show_frame();
    m.remove(1);
    m.place(1, 2);
    m.move(2, Mat::translate(1800, 400));
    m.show_frame();
    swf::Player p;
    load(p, m.finish(false));
    auto check = [&](int frame, int r, int b, int green_x, int green_y) {
        Frame f = render(p, 100, 50);
        EXPECT_TRUE(f.near(25, 25, r, 0, b)) << "frame " << frame;
        EXPECT_TRUE(f.near(green_x, green_y, 0, 255, 0)) << "frame " << frame;
    };
    p.goto_frame(2);
    check(2, 0, 255, 95, 25);
    p.goto_frame(0);
    check(0, 255, 0, 55, 5);
    p.goto_frame(1);
    check(1, 255, 0, 80, 5);
}

// Golden images of the demo movie guard the whole drawing path. To make
// them anew after an intended change:
//   SWF_UPDATE_GOLDEN=1 build/native/tests/native/swf_test --gtest_filter='SwfGolden.*'
TEST(SwfGolden, DemoMovie) {
    std::vector<uint8_t> movie = demo_movie();
    swf::Player p;
    ASSERT_TRUE(load(p, movie));
    const int w = 160, h = 120;
    bool update = std::getenv("SWF_UPDATE_GOLDEN") != nullptr;
    for (int shown = 1; shown <= 61; ++shown) {
        if (shown > 1) p.advance();
        if (shown != 1 && shown != 61) continue;
        Frame f = render(p, w, h);
        std::vector<uint8_t> rgba;
        for (swf::Pixel px : f.px) rgba.insert(rgba.end(), {uint8_t(px >> 16), uint8_t(px >> 8), uint8_t(px), 255});
        std::string path = std::string(GOLDEN_DIR) + "/demo-" + std::to_string(shown) + ".png";
        if (update) {
            ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int gw = 0, gh = 0, comp = 0;
        uint8_t* gold = stbi_load_from_memory(png.data(), int(png.size()), &gw, &gh, &comp, 4);
        ASSERT_TRUE(gold) << path;
        ASSERT_EQ(gw, w);
        ASSERT_EQ(gh, h);
        // Small differences of anti-aliasing are fine; a changed picture is not.
        int off = 0;
        for (size_t i = 0; i < rgba.size(); ++i) off += std::abs(int(rgba[i]) - int(gold[i])) > 16;
        stbi_image_free(gold);
        EXPECT_LE(off, w * h / 200) << path;
    }
}

}  // namespace
