// Filters, blend modes and bitmap caching from PlaceObject3 on small
// movies: what is read, what is drawn, and damaged or oversized input.
#include <gtest/gtest.h>

#include "swf/format/movie_data.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

// A 100 x 50 stage on grey, the shape of id 1 a red square 20..40.
MovieWriter grey_stage() {
    MovieWriter m(8, 100, 50, 12);
    m.background({128, 128, 128});
    m.define_shape(1, rect_shape(20, 20, 20, 20, solid(255, 0, 0)));
    return m;
}

swf::MovieData parse(const std::vector<uint8_t>& bytes) {
    swf::MovieData d;
    EXPECT_TRUE(swf::parse_movie(bytes.data(), bytes.size(), &d));
    return d;
}

TEST(SwfEffects, PlaceObject3FieldsAreRead) {
    MovieWriter m = grey_stage();
    Place p;
    p.depth = 1;
    p.id = 1;
    p.filters = {filter::blur(3, 4.5f, 2), filter::glow({0, 0, 255, 128}, 6, 6, 2, 1, true, true),
                 filter::drop_shadow({1, 2, 3, 255}, 4, 4, 0.5f, 7, 1, 3, false, false, true)};
    p.blend_mode = 3;
    p.cache = 1;
    p.has_background = true;
    p.background = {9, 8, 7, 255};
    m.place(p);
    m.show_frame();
    swf::MovieData d = parse(m.finish(false));
    ASSERT_EQ(d.root.tags(0).size(), 1u);
    const swf::PlaceInfo& pi = d.root.tags(0)[0].place;
    ASSERT_TRUE(pi.has_filters && pi.has_blend && pi.has_cache && pi.has_background);
    EXPECT_EQ(pi.effects.blend, swf::BlendMode::Multiply);
    EXPECT_TRUE(pi.effects.cache_as_bitmap);
    EXPECT_EQ(pi.effects.background.r, 9);
    ASSERT_EQ(pi.effects.filters.size(), 3u);
    const swf::Filter& blur = pi.effects.filters[0];
    EXPECT_EQ(blur.kind, swf::Filter::Blur);
    EXPECT_FLOAT_EQ(blur.blur_y, 4.5f);
    EXPECT_EQ(blur.quality, 2);
    const swf::Filter& glow = pi.effects.filters[1];
    EXPECT_EQ(glow.kind, swf::Filter::Glow);
    EXPECT_TRUE(glow.inner && glow.knockout);
    EXPECT_EQ(glow.color.a, 128);
    EXPECT_FLOAT_EQ(glow.strength, 2);
    const swf::Filter& shadow = pi.effects.filters[2];
    EXPECT_EQ(shadow.kind, swf::Filter::DropShadow);
    EXPECT_NEAR(shadow.angle, 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(shadow.distance, 7);
    EXPECT_TRUE(shadow.hide_object);
    EXPECT_EQ(shadow.quality, 3);
}

TEST(SwfEffects, DamagedFilterListKeepsWhatCameBefore) {
    MovieWriter m = grey_stage();
    Place p;
    p.depth = 1;
    p.id = 1;
    p.filters = {filter::blur(3, 3, 1), {99, 1, 2, 3}};  // an unknown filter id
    p.blend_mode = 3;
    m.place(p);
    m.show_frame();
    swf::MovieData d = parse(m.finish(false));
    const swf::PlaceInfo& pi = d.root.tags(0)[0].place;
    EXPECT_TRUE(pi.has_char);
    ASSERT_EQ(pi.effects.filters.size(), 1u);
    EXPECT_FALSE(pi.has_blend);  // past the damage nothing is trusted
}

TEST(SwfEffects, MultiplyDarkensTheStageBeneath) {
    MovieWriter m = grey_stage();
    Place p;
    p.depth = 1;
    p.id = 1;
    p.blend_mode = 3;
    m.place(p);
    m.show_frame();
    swf::Player pl;
    load(pl, m.finish(false));
    Frame f = render(pl, 100, 50);
    EXPECT_TRUE(f.near(30, 30, 128, 0, 0, 1));
    EXPECT_TRUE(f.near(10, 10, 128, 128, 128, 0));
}

TEST(SwfEffects, AlphaAndEraseOnTheStageDrawNothingButCutALayer) {
    // A layer sprite: a green square with an erasing red square over half of it.
    MovieWriter m = grey_stage();
    m.define_shape(2, rect_shape(10, 10, 40, 30, solid(0, 255, 0)));
    Timeline t;
    t.place(1, 2);
    Place e;
    e.depth = 2;
    e.id = 1;
    e.blend_mode = 12;  // erase
    t.place(e);
    t.show_frame();
    m.define_sprite(3, t);
    Place layer;
    layer.depth = 1;
    layer.id = 3;
    layer.blend_mode = 2;
    m.place(layer);
    Place onstage;
    onstage.depth = 2;
    onstage.id = 1;
    onstage.blend_mode = 11;  // alpha, straight on the stage
    onstage.has_matrix = true;
    onstage.matrix = Mat::translate(40 * 20, 0);
    m.place(onstage);
    m.show_frame();
    swf::Player pl;
    load(pl, m.finish(false));
    Frame f = render(pl, 100, 50);
    EXPECT_TRUE(f.near(15, 15, 0, 255, 0, 0));
    EXPECT_TRUE(f.near(30, 30, 128, 128, 128, 0));  // erased to the stage
    EXPECT_TRUE(f.near(70, 30, 128, 128, 128, 0));  // alpha on the stage: nothing
}

TEST(SwfEffects, GlowReachesBeyondTheShapeAndScalesWithTheStage) {
    MovieWriter m = grey_stage();
    Place p;
    p.depth = 1;
    p.id = 1;
    p.filters = {filter::glow({255, 255, 0, 255}, 9, 9, 1, 1)};
    m.place(p);
    m.show_frame();
    swf::Player pl;
    load(pl, m.finish(false));
    Frame f = render(pl, 100, 50);
    EXPECT_TRUE(f.near(30, 30, 255, 0, 0, 0));
    EXPECT_GT(f.r(17, 30), 128);  // yellow mixed in beside the square
    EXPECT_TRUE(f.near(14, 30, 128, 128, 128, 0));
    Frame big = render(pl, 200, 100);  // twice the size: twice the reach
    EXPECT_GT(big.r(33, 60), 128);
    EXPECT_TRUE(big.near(27, 60, 128, 128, 128, 0));
}

// Two overlapping black squares in a sprite at 50% alpha.
std::vector<uint8_t> overlapping(bool cached) {
    MovieWriter m(8, 100, 50, 12);
    m.background({255, 255, 255});
    m.define_shape(1, rect_shape(10, 10, 30, 30, solid(0, 0, 0)));
    m.define_shape(2, rect_shape(30, 10, 30, 30, solid(0, 0, 0)));
    Timeline t;
    t.place(1, 1);
    t.place(2, 2);
    t.show_frame();
    m.define_sprite(3, t);
    Place p;
    p.depth = 1;
    p.id = 3;
    p.has_cxform = true;
    p.cxform.mul[3] = 0.5f;
    if (cached) p.cache = 1;
    m.place(p);
    m.show_frame();
    return m.finish(false);
}

TEST(SwfEffects, CachedBitmapTakesItsColourTransformAsAWhole) {
    swf::Player plain, cached;
    load(plain, overlapping(false));
    load(cached, overlapping(true));
    Frame a = render(plain, 100, 50), b = render(cached, 100, 50);
    EXPECT_TRUE(a.near(20, 20, 128, 128, 128, 1));
    EXPECT_TRUE(a.near(35, 20, 64, 64, 64, 1));  // each square at half: the overlap darker
    EXPECT_TRUE(b.near(20, 20, 128, 128, 128, 1));
    EXPECT_TRUE(b.near(35, 20, 128, 128, 128, 1));  // the group at half
}

TEST(SwfEffects, CachedBitmapFollowsChangesInside) {
    // A glowing sprite whose square moves on its second frame, and moves
    // the whole sprite on the third: each frame as a fresh player draws it.
    MovieWriter m = grey_stage();
    Timeline t;
    t.place(1, 1);
    t.show_frame();
    t.move(1, Mat::translate(200, 0));
    t.show_frame();
    t.show_frame();
    m.define_sprite(2, t);
    Place p;
    p.depth = 1;
    p.id = 2;
    p.filters = {filter::glow({0, 0, 255, 255}, 4, 4, 1, 1)};
    m.place(p);
    m.show_frame();
    m.show_frame();
    m.move(1, Mat::translate(300, 100));
    m.show_frame();
    std::vector<uint8_t> bytes = m.finish(false);
    swf::Player running;
    load(running, bytes);
    for (int frame = 0; frame < 3; ++frame) {
        if (frame) running.advance();
        swf::Player fresh;
        load(fresh, bytes);
        for (int i = 0; i < frame; ++i) fresh.advance();
        Frame a = render(running, 100, 50), b = render(fresh, 100, 50);
        EXPECT_EQ(a.px, b.px) << "frame " << frame;
        render(running, 100, 50);  // drawn from the cache now
        EXPECT_EQ(render(running, 100, 50).px, b.px) << "frame " << frame;
    }
}

TEST(SwfEffects, OversizedFiltersDrawTheObjectPlain) {
    // A blur of 255 at quality 15 on a stage-sized shape, shown at 1000 x 500:
    // the filtered bitmap would pass the size limit, so the shape shows unfiltered.
    MovieWriter m(8, 100, 50, 12);
    m.background({128, 128, 128});
    m.define_shape(1, rect_shape(0, 0, 100, 50, solid(255, 0, 0)));
    Place p;
    p.depth = 1;
    p.id = 1;
    p.filters = {filter::blur(255, 255, 15), filter::convolution(2, 2, 0, 0, {1, 0, 0, 0}, {}, true, true)};
    m.place(p);
    m.show_frame();
    swf::Player pl;
    load(pl, m.finish(false));
    Frame f = render(pl, 1000, 500);
    EXPECT_TRUE(f.near(500, 250, 255, 0, 0, 0));
}

// The script `mc.filters = [new flash.filters.GlowFilter(0xFFFF00, 1, 9, 9)];
// mc.blendMode = "multiply"; trace(mc.filters[0].blurX); trace(mc.blendMode);`
// on a placed sprite named mc.
Actions glow_script() {
    Actions a;
    a.push("mc").op(0x1C).push("filters");                       // mc, "filters"
    a.push(9).push(9).push(1).push(0xFFFF00).push(4);             // arguments, last first, and their count
    a.push("flash").op(0x1C).push("filters").op(0x4E).push("GlowFilter").op(0x53);  // new ...GlowFilter(...)
    a.push(1).op(0x42);                                          // [ ... ]
    a.op(0x4F);                                                  // SetMember
    a.push("mc").op(0x1C).push("blendMode").push("multiply").op(0x4F);
    a.push("mc").op(0x1C).push("filters").op(0x4E).push(0).op(0x4E).push("blurX").op(0x4E).trace();
    a.push("mc").op(0x1C).push("blendMode").op(0x4E).trace();
    return a;
}

TEST(SwfEffects, ScriptsSetFiltersAndBlendModes) {
    MovieWriter m = grey_stage();
    Timeline t;
    t.place(1, 1);
    t.show_frame();
    m.define_sprite(2, t);
    Place p;
    p.depth = 1;
    p.id = 2;
    p.name = "mc";
    m.place(p);
    m.action(glow_script());
    m.show_frame();
    swf::Player pl;
    std::vector<std::string> traced;
    pl.set_trace_handler([&](const std::string& s) { traced.push_back(s); });
    load(pl, m.finish(false));
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0], "9");
    EXPECT_EQ(traced[1], "multiply");
    Frame f = render(pl, 100, 50);
    EXPECT_TRUE(f.near(30, 30, 128, 0, 0, 1));   // red multiplied onto grey
    // The yellow glow multiplied: grey's red and green stay, its blue darkens.
    EXPECT_EQ(f.r(17, 30), 128);
    EXPECT_EQ(f.g(17, 30), 128);
    EXPECT_LT(f.b(17, 30), 100);
    EXPECT_TRUE(f.near(10, 10, 128, 128, 128, 0));
}

}  // namespace
