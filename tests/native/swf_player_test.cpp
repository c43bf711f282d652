// The Player operations and the timelines: loop, gotos, frame actions,
// sprites, and the pure decisions behind BGColor and Quality2.
#include <gtest/gtest.h>

#include "swf/format/movie_data.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

TEST(SwfPlayer, ColorText) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t rgb;
    } cases[] = {
        {"#ffffff", true, 0xFFFFFF}, {"#FF0080", true, 0xFF0080}, {"#0a0b0c", true, 0x0A0B0C},
        {"#fff", true, 0x000FFF},
        // (256, 255, 255) printed with %x: the low 24 bits of 0x0100ffff.
        {"#100ffff", true, 0x00FFFF},
        // (-1, 0, 0): thirteen digits; the last six decide, giving red.
        {"#0ffffffff0000", true, 0xFF0000},
        {"", false, 0}, {"#", false, 0}, {"ffffff", false, 0}, {"#12g456", false, 0}, {"# 12345", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t rgb = 0x123456;
        EXPECT_EQ(swf::parse_color_text(c.text, &rgb), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(rgb, c.rgb) << c.text;
    }
}

TEST(SwfPlayer, BackgroundPrecedence) {
    MovieWriter m(8, 10, 10, 12);
    m.show_frame();
    MovieWriter with_bg(8, 10, 10, 12);
    with_bg.background({0, 128, 0});
    with_bg.show_frame();

    swf::Player p;
    load(p, m.finish(false));
    EXPECT_TRUE(render(p, 4, 4).near(1, 1, 255, 255, 255, 0));  // white by default
    load(p, with_bg.finish(false));
    EXPECT_TRUE(render(p, 4, 4).near(1, 1, 0, 128, 0, 0));
    EXPECT_TRUE(p.set_background_text("#0ffffffff0000"));
    EXPECT_TRUE(render(p, 4, 4).near(1, 1, 255, 0, 0, 0));
    EXPECT_FALSE(p.set_background_text("red"));  // unchanged
    EXPECT_TRUE(render(p, 4, 4).near(1, 1, 255, 0, 0, 0));
}

TEST(SwfPlayer, QualityText) {
    swf::Player p;
    EXPECT_EQ(p.quality(), swf::Quality::High);
    struct Case {
        const char* text;
        bool ok;
        swf::Quality effective;
    } cases[] = {
        {"Low", true, swf::Quality::Low},      {"Medium", true, swf::Quality::Medium},
        {"High", true, swf::Quality::High},    {"Best", true, swf::Quality::Best},
        {"AutoLow", true, swf::Quality::Low},  {"AutoHigh", true, swf::Quality::High},
        {"autolow", true, swf::Quality::Low},  {"Ultra", false, swf::Quality::Low},
        {"", false, swf::Quality::Low},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.set_quality_text(c.text), c.ok) << c.text;
        EXPECT_EQ(p.effective_quality(), c.effective) << c.text;  // failures keep the previous
    }
}

TEST(SwfPlayer, AutoQualitySwitchesOnMeasuredFrameTime) {
    const double period = 1000.0 / 30;
    auto feed = [&](swf::AutoQualityState s, double ms, int n) {
        for (int i = 0; i < n; ++i) s = swf::auto_quality_step(s, ms, period);
        return s;
    };
    swf::AutoQualityState high;
    EXPECT_TRUE(feed(high, 60, 9).high);     // not before the average settles
    EXPECT_FALSE(feed(high, 60, 10).high);   // too slow: drop
    EXPECT_TRUE(feed(high, 25, 50).high);    // between half and full period: stay
    swf::AutoQualityState low;
    low.high = false;
    EXPECT_TRUE(feed(low, 5, 10).high);      // ample time: rise
    EXPECT_FALSE(feed(low, 25, 50).high);
}

// Frames traced by a three-frame movie, one trace per frame.
std::vector<uint8_t> counting_movie(int frames, const std::vector<std::pair<int, Actions>>& extra = {},
                                    int declared = -1) {
    MovieWriter m(8, 10, 10, 12);
    for (int f = 0; f < frames; ++f) {
        m.label("f" + std::to_string(f));
        Actions a;
        a.push("frame " + std::to_string(f)).trace();
        m.action(a);
        for (const auto& e : extra)
            if (e.first == f) m.action(e.second);
        m.show_frame();
    }
    return m.finish(false, declared);
}

struct Session {
    swf::Player p;
    std::vector<std::string> trace;
    Session() {
        p.set_trace_handler([this](const std::string& s) { trace.push_back(s); });
    }
    std::vector<int> frames_after_advances(int n) {
        std::vector<int> v{p.current_frame()};
        for (int i = 0; i < n; ++i) {
            p.advance();
            v.push_back(p.current_frame());
        }
        return v;
    }
};

// Scripts read the player's quality as _quality and change it with
// _quality, _highquality and toggleHighQuality; the next picture follows.
TEST(SwfPlayer, ScriptsReadAndSetTheQuality) {
    struct Case {
        Actions change;
        swf::Quality after;
    };
    Case cases[] = {
        {Actions().push("_quality").push("low").op(0x1D), swf::Quality::Low},
        {Actions().push("_highquality").push(1).op(0x1D), swf::Quality::High},
        {Actions().op(0x08), swf::Quality::Low},  // toggleHighQuality
        {Actions().push("_quality").push("sharp").op(0x1D), swf::Quality::Best},  // not a quality: as set
    };
    for (Case& c : cases) {
        MovieWriter m(6, 10, 10, 12);
        m.show_frame();
        m.action(c.change.push("_quality").op(0x1C).trace().stop());
        m.show_frame();
        Session r;
        r.p.set_quality_text("best");
        ASSERT_TRUE(load(r.p, m.finish(false)));
        r.p.advance();
        render(r.p, 10, 10);
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(r.p.quality(), c.after);
        ASSERT_EQ(r.trace.size(), 1u);
        EXPECT_EQ(r.trace[0], c.after == swf::Quality::Low ? "LOW" : c.after == swf::Quality::High ? "HIGH" : "BEST");
    }
}

TEST(SwfPlayer, LoopOnAndOff) {
    Session on;
    ASSERT_TRUE(load(on.p, counting_movie(3)));
    EXPECT_EQ(on.p.frame_count(), 3);
    EXPECT_EQ(on.frames_after_advances(4), (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(on.trace, (std::vector<std::string>{"frame 0", "frame 1", "frame 2", "frame 0", "frame 1"}));

    Session off;
    off.p.set_loop(false);
    load(off.p, counting_movie(3));
    EXPECT_EQ(off.frames_after_advances(4), (std::vector<int>{0, 1, 2, 2, 2}));
    EXPECT_FALSE(off.p.playing());
    EXPECT_EQ(off.trace.size(), 3u);  // the last frame's actions ran once
}

// The frames in the file play, whatever the header says; frames it
// declares beyond them never load: the timeline waits at its last frame,
// and a goto into them does nothing.
TEST(SwfPlayer, TheFramesInTheFilePlay) {
    struct Case {
        int in_file, declared;
        bool goto_undeclared;  // frame 0 says gotoAndPlay(4)
        std::vector<int> frames;
    };
    const Case cases[] = {
        {3, 1, false, {0, 1, 2, 0, 1}},
        {2, 4, false, {0, 1, 1, 1, 1}},
        {2, 4, true, {0, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::vector<std::pair<int, Actions>> extra;
        if (c.goto_undeclared) extra.push_back({0, Actions().goto_frame(3).op(0x06)});
        Session r;
        ASSERT_TRUE(load(r.p, counting_movie(c.in_file, extra, c.declared)));
        EXPECT_EQ(r.frames_after_advances(4), c.frames);
    }
}

// A sprite loops when its tags end in a shown frame and End, however many
// frames its header declares; one cut short before End, or with actions
// after its last ShowFrame (a frame of their own), stays at its last frame.
TEST(SwfPlayer, SpritesLoopOnlyWhenTheirTagsEndInAShownFrame) {
    struct Case {
        int declared;
        bool last_shown, end;
        std::vector<std::string> trace;
    };
    const std::vector<std::string> loops{"1", "2", "1", "2", "1"}, stays{"1", "2"};
    const Case cases[] = {
        {2, true, true, loops}, {1, true, true, loops},  {3, true, true, loops},
        {2, true, false, stays}, {2, false, true, stays}, {1, false, true, stays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Timeline t;
        t.action(Actions().push("1").trace());
        t.show_frame();
        t.action(Actions().push("2").trace());
        if (c.last_shown) t.show_frame();
        Buffer b;
        b.u16(1);
        b.u16(uint32_t(c.declared));
        b.bytes(t.data());
        if (c.end) b.u16(0);
        MovieWriter m(8, 10, 10, 12);
        m.tag(39, b);
        m.place(1, 1);
        m.show_frame();
        Session r;
        ASSERT_TRUE(load(r.p, m.finish(false)));
        for (int i = 0; i < 4; ++i) r.p.advance();
        EXPECT_EQ(r.trace, c.trace);
    }
}

TEST(SwfPlayer, FrameNumStopsAndPlayResumes) {
    Session r;
    load(r.p, counting_movie(5));
    r.trace.clear();
    r.p.goto_frame(3);
    EXPECT_EQ(r.p.current_frame(), 3);
    EXPECT_FALSE(r.p.playing());
    // A forward goto runs the actions of the target only.
    EXPECT_EQ(r.trace, (std::vector<std::string>{"frame 3"}));
    r.p.advance();
    EXPECT_EQ(r.p.current_frame(), 3);
    r.p.goto_frame(99);
    EXPECT_EQ(r.p.current_frame(), 4);
    r.p.goto_frame(-7);
    EXPECT_EQ(r.p.current_frame(), 0);
    r.p.play();
    EXPECT_EQ(r.frames_after_advances(2), (std::vector<int>{0, 1, 2}));
}

TEST(SwfPlayer, TimelineActions) {
    // frame 1 stops; frame 3 jumps to label f0 and stops; frame 4 is GotoFrame2.
    std::vector<std::pair<int, Actions>> extra = {
        {1, Actions().stop()},
        {3, Actions().goto_label("F0")},
        {4, Actions().push("f2").goto_frame2(true)},
    };
    Session r;
    load(r.p, counting_movie(6, extra));
    EXPECT_EQ(r.frames_after_advances(3), (std::vector<int>{0, 1, 1, 1}));
    r.p.goto_frame(3);  // runs frame 3's actions: back to frame 0, stopped
    EXPECT_EQ(r.p.current_frame(), 0);
    r.p.goto_frame(4);  // GotoFrame2 to label f2, playing
    EXPECT_EQ(r.p.current_frame(), 2);
    r.p.play();
    r.p.advance();  // into frame 3, whose actions jump back and stop
    EXPECT_EQ(r.p.current_frame(), 0);
    EXPECT_FALSE(r.p.playing());

    Session n;
    load(n.p, counting_movie(4, {{0, Actions().push(3.0).goto_frame2(false)}, {2, Actions().prev_frame()}}));
    // GotoFrame2 numbers count from 1: frame 3 is index 2, whose PrevFrame goes to 1.
    EXPECT_EQ(n.p.current_frame(), 1);
    EXPECT_FALSE(n.p.playing());
    EXPECT_EQ(n.trace, (std::vector<std::string>{"frame 0", "frame 2", "frame 1"}));
}

TEST(SwfPlayer, TraceValues) {
    MovieWriter m(8, 10, 10, 12);
    m.action(Actions()
                 .constant_pool({"pooled"})
                 .push_constant(0).trace()
                 .push(0.5).trace()
                 .push(1e21).trace()
                 .push_int(-42).trace()
                 .op(0x96, {3}).trace()    // undefined
                 .op(0x96, {5, 1}).trace()  // true
                 .op(0xFE, {2, 0})          // unknown: skipped by its length
                 .push("end").trace());
    m.show_frame();
    Session r;
    load(r.p, m.finish(false));
    EXPECT_EQ(r.trace, (std::vector<std::string>{"pooled", "0.5", "1e+21", "-42", "undefined", "true", "end"}));
}

// fscommand reaches the program as a command and its arguments, from
// GetURL and GetURL2 alike; "FSCommand:" in any letter case.
TEST(SwfPlayer, FsCommandsGoToTheProgram) {
    const std::string url = "fsCommand:quit";
    std::vector<uint8_t> get_url(url.begin(), url.end());
    get_url.insert(get_url.end(), {0, 0});  // and an empty target
    MovieWriter m(6, 10, 10, 12);
    m.action(Actions().push("FSCommand:allowscale").push("false").op(0x9A, {0}).op(0x83, get_url));
    m.show_frame();
    swf::Player p;
    std::vector<std::string> got;
    p.set_fscommand_handler([&got](const std::string& c, const std::string& a) { got.push_back(c + "(" + a + ")"); });
    load(p, m.finish(false));
    EXPECT_EQ(got, (std::vector<std::string>{"allowscale(false)", "quit()"}));
}

// A sprite runs its own timeline, looping; it is rebuilt by a backward goto
// of its parent only when the parent's timeline made it anew.
TEST(SwfPlayer, SpritesKeepTheirOwnTimeline) {
    MovieWriter m(8, 10, 10, 12);
    Timeline s;
    for (int f = 0; f < 3; ++f) {
        s.action(Actions().push("s" + std::to_string(f)).trace());
        s.show_frame();
    }
    m.define_sprite(1, s);
    m.place(1, 1);
    m.show_frame();
    m.show_frame();
    m.action(Actions().stop());
    m.show_frame();
    Session r;
    load(r.p, m.finish(false));
    for (int i = 0; i < 4; ++i) r.p.advance();
    EXPECT_EQ(r.trace, (std::vector<std::string>{"s0", "s1", "s2", "s0", "s1"}));
    EXPECT_EQ(r.p.current_frame(), 2);
    r.trace.clear();
    r.p.goto_frame(0);  // the sprite placed in frame 0 survives and goes on
    r.p.advance();
    EXPECT_EQ(r.trace, (std::vector<std::string>{"s2"}));
    EXPECT_EQ(r.p.current_frame(), 0);
}

// Sprite 1 shows a red square and places two copies of itself, each of
// which would place two more: the nesting and object limits stop it, and
// what was made plays and draws.
TEST(SwfPlayer, SelfPlacingSpriteIsBounded) {
    MovieWriter m(8, 10, 10, 12);
    m.define_shape(2, rect_shape(0, 0, 10, 10, solid(255, 0, 0)));
    Timeline s;
    s.place(1, 2);
    s.place(2, 1);
    s.place(3, 1);
    s.action(Actions().push("made").trace());
    s.show_frame();
    m.define_sprite(1, s);
    m.place(1, 1);
    m.show_frame();
    m.show_frame();
    Session r;
    ASSERT_TRUE(load(r.p, m.finish(false)));
    // One copy per nesting level along the first branch at least, and
    // never more copies than objects allowed.
    EXPECT_GT(r.trace.size(), size_t(swf::limits::kMaxNesting));
    EXPECT_LE(r.trace.size(), size_t(swf::limits::kMaxDisplayObjects));
    r.p.advance();
    r.p.advance();
    Frame f = render(r.p, 8, 8);
    EXPECT_TRUE(f.near(4, 4, 255, 0, 0));
}

TEST(SwfPlayer, InitActionsRunOnce) {
    MovieWriter m(8, 10, 10, 12);
    Buffer b;
    b.u16(1);
    b.bytes(Actions().push("init").trace().bytes());
    m.tag(59, b);
    m.action(Actions().push("frame").trace());
    m.show_frame();
    m.show_frame();
    Session r;
    load(r.p, m.finish(false));
    r.p.advance();
    r.p.advance();
    EXPECT_EQ(r.trace, (std::vector<std::string>{"init", "frame", "frame"}));
}

}  // namespace
