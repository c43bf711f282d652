// Buttons, clip events and input on small movies made by the SWF writer,
// driven through the player's input API.
#include <gtest/gtest.h>

#include <functional>

#include "sounds.h"
#include "swf/display/movie.h"
#include "swf/text/code_page.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

struct Session {
    swf::Player p;
    std::vector<std::string> trace;
    Session() {
        p.set_trace_handler([this](const std::string& s) { trace.push_back(s); });
    }
    std::vector<std::string> take() {
        std::vector<std::string> t;
        t.swap(trace);
        return t;
    }
};

Actions say(const std::string& s) { return Actions().push(s).trace(); }

ClipEventHandler on(uint32_t events, const std::string& text, uint8_t key = 0) {
    return {events, key, say(text)};
}

// A 100x100 stage with a button at 20..60: red up, green over, blue down,
// every transition traced.
std::vector<uint8_t> button_movie(bool track_as_menu = false, int version = 8, const Actions& script = {}) {
    MovieWriter m(version, 100, 100, 12);
    m.define_shape(1, rect_shape(20, 20, 40, 40, solid(255, 0, 0)));
    m.define_shape(2, rect_shape(20, 20, 40, 40, solid(0, 255, 0)));
    m.define_shape(3, rect_shape(20, 20, 40, 40, solid(0, 0, 255)));
    m.define_button(10, {{1, 1, 1, {}}, {2, 2, 1, {}}, {4, 3, 1, {}}, {8, 1, 1, {}}},
                    {{0x001, say("over")}, {0x002, say("out")}, {0x004, say("press")},
                     {0x008, say("release")}, {0x010, say("dragout")}, {0x020, say("dragover")},
                     {0x040, say("outside")}, {0x080, say("menu enter")}, {0x100, say("menu leave")}},
                    track_as_menu);
    m.place(1, 10);
    m.action(script);
    m.show_frame();
    return m.finish(false);
}

TEST(SwfEvents, ButtonCyclesItsStatesAndRunsItsActions) {
    Session s;
    ASSERT_TRUE(load(s.p, button_movie()));
    enum Op { Move, Down, Up };
    struct Step {
        Op op;
        int x, y;
        std::vector<std::string> trace;
        int r, g, b;  // at the button's centre afterwards
        swf::Player::Cursor cursor;
    };
    using C = swf::Player::Cursor;
    const Step steps[] = {
        {Move, 5, 5, {}, 255, 0, 0, C::Arrow},
        {Move, 40, 40, {"over"}, 0, 255, 0, C::Hand},
        {Move, 45, 45, {}, 0, 255, 0, C::Hand},
        {Down, 45, 45, {"press"}, 0, 0, 255, C::Hand},
        {Move, 90, 90, {"dragout"}, 0, 255, 0, C::Arrow},
        {Move, 40, 40, {"dragover"}, 0, 0, 255, C::Hand},
        {Up, 40, 40, {"release"}, 0, 255, 0, C::Hand},
        {Move, 90, 90, {"out"}, 255, 0, 0, C::Arrow},
        {Down, 90, 90, {}, 255, 0, 0, C::Arrow},
        {Move, 40, 40, {}, 255, 0, 0, C::Arrow},  // a press from elsewhere enters no plain button
        {Up, 40, 40, {"over"}, 0, 255, 0, C::Hand},
        {Down, 40, 40, {"press"}, 0, 0, 255, C::Hand},
        {Move, 90, 90, {"dragout"}, 0, 255, 0, C::Arrow},
        {Up, 90, 90, {"outside"}, 255, 0, 0, C::Arrow},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "op " << st.op << " at " << st.x << "," << st.y);
        render(s.p, 100, 100);  // positions are in the last picture's pixels
        if (st.op == Move) s.p.mouse_move(st.x, st.y);
        else if (st.op == Down) s.p.mouse_down(st.x, st.y);
        else s.p.mouse_up(st.x, st.y);
        EXPECT_EQ(s.take(), st.trace);
        Frame f = render(s.p, 100, 100);
        EXPECT_TRUE(f.near(40, 40, st.r, st.g, st.b)) << f.r(40, 40) << "," << f.g(40, 40) << "," << f.b(40, 40);
        EXPECT_EQ(s.p.cursor(), st.cursor);
    }
}

TEST(SwfEvents, MenuButtonTakesAPressFromElsewhere) {
    Session s;
    ASSERT_TRUE(load(s.p, button_movie(true)));
    render(s.p, 100, 100);
    s.p.mouse_down(90, 90);
    s.p.mouse_move(40, 40);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"menu enter"}));
    s.p.mouse_move(90, 90);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"menu leave"}));
    s.p.mouse_move(40, 40);
    s.p.mouse_up(40, 40);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"menu enter", "release"}));
}

// Mouse positions follow the stage as it is scaled and centred.
TEST(SwfEvents, MousePositionsFollowTheRenderedPicture) {
    Session s;
    ASSERT_TRUE(load(s.p, button_movie()));
    s.p.mouse_move(40, 40);  // before any picture: stage pixels
    EXPECT_EQ(s.take(), (std::vector<std::string>{"over"}));
    render(s.p, 400, 200);  // stage at 2x, 100 pixels from the left
    s.p.mouse_move(100 + 30, 30);  // stage 15,15: outside
    EXPECT_EQ(s.take(), (std::vector<std::string>{"out"}));
    s.p.mouse_move(100 + 100, 100);  // stage 50,50: inside
    EXPECT_EQ(s.take(), (std::vector<std::string>{"over"}));
}

// onClipEvent handlers and frame actions, in the order the Flash player
// runs them: initialize and construct before any frame action, load before
// the clip's first frame, enterFrame of the newest clip first, unload of
// children before their parent, nothing queued for a clip that is gone.
TEST(SwfEvents, ClipEventsRunInFlashOrder) {
    using namespace swf::clip_event;
    MovieWriter m(8, 100, 100, 12);
    m.define_shape(1, rect_shape(0, 0, 10, 10, solid(255, 0, 0)));
    Timeline child;
    child.action(say("child frame 1"));
    child.show_frame();
    m.define_sprite(2, child);
    Timeline clip;
    clip.action(say("clip frame 1"));
    Place pc;
    pc.depth = 1;
    pc.id = 2;
    pc.clip_events = {on(Initialize, "child initialize"), on(Load, "child load"),
                      on(EnterFrame, "child enterFrame"), on(Unload, "child unload")};
    clip.place(pc);
    clip.show_frame();
    clip.action(say("clip frame 2"));
    clip.show_frame();
    m.define_sprite(3, clip);
    m.action(say("frame 1"));
    m.show_frame();
    m.action(say("frame 2"));
    Place p;
    p.depth = 1;
    p.id = 3;
    p.name = "clip";
    p.clip_events = {on(Construct, "clip construct"), on(Initialize, "clip initialize"),
                     on(Load | EnterFrame, "clip load or enterFrame"), on(Unload, "clip unload")};
    m.place(p);
    m.show_frame();
    m.action(say("frame 3"));
    m.show_frame();
    m.remove(1);
    m.action(say("frame 4").stop());
    m.show_frame();
    Session s;
    ASSERT_TRUE(load(s.p, m.finish(false)));
    const std::vector<std::vector<std::string>> ticks = {
        {"frame 1"},
        {"clip initialize", "child initialize", "clip construct", "frame 2", "clip load or enterFrame",
         "clip frame 1", "child load", "child frame 1"},
        {"child enterFrame", "clip load or enterFrame", "clip frame 2", "frame 3"},
        {"child unload", "clip unload", "frame 4"},
        {},
    };
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (i > 0) s.p.advance();
        EXPECT_EQ(s.take(), ticks[i]) << "tick " << i;
    }
}

// Mouse and key events reach every clip; a clip with press handlers acts
// as a button; key presses reach buttons that wait for them.
TEST(SwfEvents, MouseAndKeyEventsReachClipsAndButtons) {
    using namespace swf::clip_event;
    MovieWriter m(8, 100, 100, 12);
    m.define_shape(1, rect_shape(0, 0, 20, 20, solid(255, 0, 0)));
    Timeline box;
    box.place(1, 1);
    box.show_frame();
    m.define_sprite(2, box);
    m.define_button(3, {{15, 1, 1, Mat::translate(1000, 1000)}},
                    {{uint16_t('a' << 9), say("button key a")}, {uint16_t(14 << 9), say("button key up")}});
    Place watcher;
    watcher.depth = 1;
    watcher.id = 2;
    watcher.clip_events = {on(MouseDown, "mouseDown"), on(MouseUp, "mouseUp"), on(KeyDown, "keyDown"),
                           on(KeyUp, "keyUp"), on(KeyPress, "keyPress left", 1)};
    m.place(watcher);
    Place pressable;
    pressable.depth = 2;
    pressable.id = 2;
    pressable.has_matrix = true;
    pressable.matrix = Mat::translate(400, 400);
    pressable.clip_events = {on(Press, "clip press"), on(Release, "clip release"), on(RollOver, "clip over")};
    m.place(pressable);
    m.place(3, 3);
    m.show_frame();
    Session s;
    ASSERT_TRUE(load(s.p, m.finish(false)));
    s.p.mouse_down(25, 25);
    s.p.mouse_up(25, 25);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"clip over", "mouseDown", "clip press", "mouseUp", "clip release"}));
    EXPECT_EQ(s.p.cursor(), swf::Player::Cursor::Hand);
    s.p.key_down('A', 'a');
    s.p.key_up('A', 'a');
    EXPECT_EQ(s.take(), (std::vector<std::string>{"keyDown", "button key a", "keyUp"}));
    s.p.key_down(37, 0);  // left arrow
    s.p.key_down(38, 0);  // up arrow
    EXPECT_EQ(s.take(), (std::vector<std::string>{"keyDown", "keyPress left", "keyDown", "button key up"}));
    for (int bad : {-1, 256, 100000}) s.p.key_down(bad, 0);
    EXPECT_TRUE(s.take().empty());
}

TEST(SwfEvents, ButtonKeyCodes) {
    const struct {
        int code, ascii, key;
    } cases[] = {{37, 0, 1}, {39, 0, 2}, {36, 0, 3}, {35, 0, 4}, {45, 0, 5}, {46, 0, 6}, {8, 8, 8},
                 {13, 13, 13}, {38, 0, 14}, {40, 0, 15}, {33, 0, 16}, {34, 0, 17}, {9, 9, 18}, {27, 27, 19},
                 {'A', 'a', 'a'}, {'A', 'A', 'A'}, {'1', '!', '!'}, {16, 0, 0}, {112, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(swf::button_key_code(c.code, c.ascii), c.key) << c.code;
}

// Damaged buttons and clip events play without a crash: states naming a
// missing character or the button itself, a record list cut short, clip
// event records with bad lengths and unknown flags, a press that removes
// the button under the mouse.
TEST(SwfEvents, DamagedButtonsAndHandlersAreSafe) {
    MovieWriter m(6, 100, 100, 12);
    m.define_shape(1, rect_shape(0, 0, 100, 100, solid(255, 0, 0)));
    m.define_button(2, {{15, 1, 1, {}}, {15, 2, 2, {}}, {15, 99, 3, {}}}, {{0x004, Actions().goto_frame(2)}});
    Buffer cut;  // a DefineButton2 whose records stop mid-way
    cut.u16(3);
    cut.u8(0);
    cut.u16(0);
    cut.u8(15);
    cut.u16(1);
    m.tag(34, cut);
    Buffer bad;  // PlaceObject2 with clip events: a record longer than the tag, unknown flags
    bad.u8(0x82);
    bad.u16(5);
    bad.u16(1);
    bad.u16(0);
    bad.u16(0xFFFF);
    bad.u16(0xFFFF);
    bad.u32(1000);
    bad.u8(0);
    m.tag(26, bad);
    m.place(1, 2);
    m.place(2, 3);
    m.action(Actions().stop());
    m.show_frame();
    m.show_frame();
    m.remove(1);  // frame 3 has no button
    m.action(Actions().stop());
    m.show_frame();
    Session s;
    ASSERT_TRUE(load(s.p, m.finish(false)));
    render(s.p, 100, 100);
    s.p.mouse_move(50, 50);
    EXPECT_EQ(s.p.cursor(), swf::Player::Cursor::Hand);
    s.p.mouse_down(50, 50);  // goes to frame 3: the button is gone
    EXPECT_EQ(s.p.current_frame(), 2);
    s.p.mouse_move(60, 60);
    s.p.mouse_up(60, 60);
    s.p.advance();
    render(s.p, 100, 100);
    EXPECT_EQ(s.p.cursor(), swf::Player::Cursor::Arrow);
}

// obj.method(...) with its arguments already pushed, last first.
Actions& call(Actions& a, const std::string& obj, const std::string& method, int args) {
    return a.push(args).push(obj).op(0x1C).push(method).op(0x52);
}

// A 100x100 stage: "box" (20x20, its origin at 10,10), "pad" (35x35 at
// 60,60), "empty" (nothing inside) and "masked" (20x20 at 0,70 whose left
// half alone shows through its mask). Frame 1 runs `start`, frame 2 traces
// `probe`, frame 3 stops.
std::vector<uint8_t> geometry_movie(const Actions& start, const Actions& probe) {
    MovieWriter m(8, 100, 100, 12);
    m.define_shape(1, rect_shape(0, 0, 20, 20, solid(255, 0, 0)));
    m.define_shape(2, rect_shape(0, 0, 35, 35, solid(0, 0, 255)));
    m.define_shape(6, rect_shape(0, 0, 10, 20, solid(0, 0, 0)));
    Timeline box, pad, empty, masked;
    box.place(1, 1);
    box.show_frame();
    pad.place(1, 2);
    pad.show_frame();
    empty.show_frame();
    Place mask;
    mask.id = 6;
    mask.clip_depth = 2;
    masked.place(mask);
    masked.place(2, 1);
    masked.show_frame();
    m.define_sprite(3, box);
    m.define_sprite(4, pad);
    m.define_sprite(5, empty);
    m.define_sprite(7, masked);
    const struct {
        uint16_t depth, id;
        const char* name;
        int x, y;
    } places[] = {{1, 4, "pad", 60, 60}, {2, 3, "box", 10, 10}, {3, 5, "empty", 0, 0}, {4, 7, "masked", 0, 70}};
    for (const auto& pl : places) {
        Place p;
        p.depth = pl.depth;
        p.id = pl.id;
        p.name = pl.name;
        p.has_matrix = true;
        p.matrix = Mat::translate(pl.x * 20, pl.y * 20);
        m.place(p);
    }
    m.action(start);
    m.show_frame();
    m.action(probe);
    m.show_frame();
    m.action(Actions().stop());
    m.show_frame();
    return m.finish(false);
}

// The dragged clip follows the mouse, keeping its distance or centred on
// it, within its limits; _droptarget names what it was dropped on;
// stopDrag lets it go.
TEST(SwfEvents, DragFollowsTheMouseWithinItsLimits) {
    Actions probe;
    for (const char* prop : {"_x", "_y", "_droptarget"}) probe.push("box").op(0x1C).push(prop).op(0x4E).trace();
    Actions free_drag, locked, bounded, action_drag;
    call(free_drag.push(false), "box", "startDrag", 1).op(0x17);
    call(locked.push(true), "box", "startDrag", 1).op(0x17);
    call(bounded.push(50).push(50).push(0).push(0).push(false), "box", "startDrag", 5).op(0x17);
    // The StartDrag action: left, top, right, bottom, constrained, lock, target.
    action_drag.push(0).push(0).push(20).push(25).push(true).push(false).push("box").op(0x27);
    const struct {
        const char* name;
        Actions start;
        int mx, my;
        std::vector<std::string> traced;
    } cases[] = {
        {"keeps its distance", free_drag, 30, 20, {"40", "30", ""}},
        {"centred", locked, 30, 20, {"30", "20", ""}},
        {"within its limits, over the pad", bounded, 90, 90, {"50", "50", "/pad"}},
        {"by the action", action_drag, 90, 90, {"20", "25", "/pad"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(load(s.p, geometry_movie(c.start, probe)));
        s.p.mouse_move(c.mx, c.my);
        s.p.advance();
        EXPECT_EQ(s.take(), c.traced);
    }

    Actions stop_then_probe = probe;
    stop_then_probe.op(0x28);
    Session s;
    ASSERT_TRUE(load(s.p, geometry_movie(free_drag, stop_then_probe)));
    s.p.mouse_move(30, 20);
    s.p.advance();
    s.take();
    s.p.mouse_move(80, 5);
    Frame f = render(s.p, 100, 100);
    EXPECT_TRUE(f.near(45, 35, 255, 0, 0));  // still where it was let go
}

// getBounds and getRect in the clip's own space, in another clip's and by
// path; an empty clip has the player's "no bounds" box; hitTest by box and
// by shape.
TEST(SwfEvents, BoundsAndHitTests) {
    auto box_of = [](const char* clip, const char* method, Actions arg, int args) {
        Actions a = call(arg, clip, method, args);
        for (const char* side : {"xMin", "xMax", "yMin", "yMax"}) a.op(0x4C).push(side).op(0x4E).trace();
        return a.op(0x17);
    };
    Actions root_arg;
    root_arg.push("_root").op(0x1C);
    // A 20x20 square drawn in a child of the box, turned 45 degrees, the
    // box scaled ten times, then the argument _root.
    Actions turned_child;
    call(turned_child.push(1).push("c"), "box", "createEmptyMovieClip", 2).op(0x17);
    call(turned_child.push(0), "box.c", "beginFill", 1).op(0x17);
    for (auto pt : {std::make_pair(20, 0), {20, 20}, {0, 20}, {0, 0}})
        call(turned_child.push(pt.second).push(pt.first), "box.c", "lineTo", 2).op(0x17);
    turned_child.push("box.c").op(0x1C).push("_rotation").push(45).op(0x4F);
    for (const char* scale : {"_xscale", "_yscale"}) turned_child.push("box").op(0x1C).push(scale).push(1000).op(0x4F);
    turned_child.push("_root").op(0x1C);
    const struct {
        Actions code;
        std::vector<std::string> traced;
    } cases[] = {
        {box_of("box", "getBounds", Actions(), 0), {"0", "20", "0", "20"}},
        {box_of("box", "getRect", Actions(), 0), {"0", "20", "0", "20"}},
        {box_of("box", "getBounds", root_arg, 1), {"10", "30", "10", "30"}},
        {box_of("box", "getBounds", Actions().push("/pad"), 1), {"-50", "-30", "-50", "-30"}},
        {box_of("empty", "getBounds", Actions(), 0), {"6710886.35", "6710886.35", "6710886.35", "6710886.35"}},
        // A target that is no clip is read as a path (an object by its
        // toString); an empty one names nothing.
        {box_of("box", "getBounds", Actions().push("/pad").push(1).op(0x42), 1), {"-50", "-30", "-50", "-30"}},
        {call(Actions().push(""), "box", "getBounds", 1).trace(), {"undefined"}},
        {call(Actions().push("nowhere"), "box", "getBounds", 1).trace(), {"undefined"}},
        {call(Actions().push(""), "box", "hitTest", 1).trace(), {"false"}},
        // The box is measured in twips in its own space before it is mapped.
        {box_of("box", "getBounds", turned_child, 1), {"-131.5", "210", "10", "293"}},
        // A point is in its level's space, which need not be the stage's,
        // whatever _lockroot says.
        {call(Actions().push("_root").op(0x1C).push("_x").push(-10).op(0x4F).push("box").op(0x1C).push("_lockroot")
                  .push(true).op(0x4F).push(true).push(25).push(25),
              "box", "hitTest", 3).trace(),
         {"true"}},
        {call(Actions().push(true).push(15).push(15), "box", "hitTest", 3).trace(), {"true"}},
        {call(Actions().push(true).push(35).push(15), "box", "hitTest", 3).trace(), {"false"}},
        {call(Actions().push("pad"), "box", "hitTest", 1).trace(), {"false"}},
        {call(Actions().push(true).push(75).push(5), "masked", "hitTest", 3).trace(), {"true"}},
        {call(Actions().push(true).push(75).push(15), "masked", "hitTest", 3).trace(), {"false"}},  // masked out
        {call(Actions().push(false).push(75).push(15), "masked", "hitTest", 3).trace(), {"true"}},   // its box
    };
    for (const auto& c : cases) {
        Session s;
        ASSERT_TRUE(load(s.p, geometry_movie(c.code, Actions())));
        EXPECT_EQ(s.take(), c.traced);
    }
}

// Scripts see a button (named "instance1", as the player names it) as an
// object of its own from SWF 6 on, and as the timeline it is on before:
// its type, its size, and what enabled, useHandCursor and onPress do.
TEST(SwfEvents, ButtonsAsScriptsSeeThem) {
    auto set = [](const char* prop, bool v) { return Actions().push("instance1").op(0x1C).push(prop).push(v).op(0x4F); };
    auto show = [](const char* prop) { return Actions().push("instance1").op(0x1C).push(prop).op(0x4E).trace(); };
    Actions on_press = Actions().push("instance1").op(0x1C).push("onPress");
    anonymous_function(on_press, {}, say("onPress")).op(0x4F);
    Actions describe = show("_name").push("instance1").op(0x1C).op(0x44).trace();
    using C = swf::Player::Cursor;
    const struct {
        int version;
        Actions script;
        std::vector<std::string> at_load, on_click;
        C cursor;
    } cases[] = {
        {8, describe, {"instance1", "object"}, {"over", "press", "release"}, C::Hand},
        {5, describe, {"", "movieclip"}, {"over", "press", "release"}, C::Hand},
        {8, show("_width"), {"40"}, {"over", "press", "release"}, C::Hand},
        {8, on_press, {}, {"over", "press", "onPress", "release"}, C::Hand},
        {5, on_press, {}, {"over", "press", "release"}, C::Hand},  // the root's onPress is not the button's
        {8, set("enabled", false), {}, {}, C::Arrow},
        {8, set("useHandCursor", false), {}, {"over", "press", "release"}, C::Arrow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Session s;
        ASSERT_TRUE(load(s.p, button_movie(false, c.version, c.script)));
        EXPECT_EQ(s.take(), c.at_load);
        s.p.mouse_move(40, 40);
        s.p.mouse_down(40, 40);
        s.p.mouse_up(40, 40);
        EXPECT_EQ(s.take(), c.on_click);
        EXPECT_EQ(s.p.cursor(), c.cursor);
    }

    // trackAsMenu set by a script takes a press that began elsewhere.
    Session s;
    ASSERT_TRUE(load(s.p, button_movie(false, 8, set("trackAsMenu", true))));
    s.p.mouse_down(90, 90);
    s.p.mouse_move(40, 40);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"menu enter"}));
}

// A button plays its sounds as it changes state: up to over on the way in,
// over to down on a press; none is given for a release here.
TEST(SwfEvents, ButtonPlaysItsSounds) {
    MovieWriter m(8, 100, 100, 10);
    m.define_shape(1, rect_shape(20, 20, 40, 40, solid(255, 0, 0)));
    m.define_button(2, {{15, 1, 1, {}}}, {});
    define_sound(m, 3, {}, 1000, pcm16(std::vector<int16_t>(1000, -10000)));
    define_sound(m, 4, {}, 1000, pcm16(std::vector<int16_t>(1000, 20000)));
    button_sounds(m, 2, {0, 3, 4, 0});
    m.place(1, 2);
    m.show_frame();
    swf::Player p;
    ASSERT_TRUE(load(p, m.finish(false)));
    const struct {
        const char* input;
        int16_t first;
    } steps[] = {{"", 0}, {"move", -10000}, {"down", 20000}, {"up", 0}, {"move out", 0}};
    for (const auto& st : steps) {
        std::string in = st.input;
        if (in == "move") p.mouse_move(40, 40);
        if (in == "down") p.mouse_down(40, 40);
        if (in == "up") p.mouse_up(40, 40);
        if (in == "move out") p.mouse_move(90, 90);
        std::vector<int16_t> out;
        p.mix_tick_audio(&out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], st.first) << st.input;
    }
}

// A clip with onPress takes the mouse where its hitArea clip is, not
// where it shows itself.
TEST(SwfEvents, HitAreaTakesTheMouseForItsClip) {
    Actions script = Actions().push("box").op(0x1C).push("onPress");
    anonymous_function(script, {}, say("box pressed")).op(0x4F);
    script.push("box").op(0x1C).push("hitArea").push("pad").op(0x1C).op(0x4F);
    Session s;
    ASSERT_TRUE(load(s.p, geometry_movie(script, Actions())));
    s.p.mouse_down(15, 15);
    s.p.mouse_up(15, 15);
    EXPECT_TRUE(s.take().empty());
    s.p.mouse_move(70, 70);
    EXPECT_EQ(s.p.cursor(), swf::Player::Cursor::Hand);
    s.p.mouse_down(70, 70);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"box pressed"}));
}

// A clip's trackAsMenu is a plain property, here one its prototype holds:
// the clip takes a press that began elsewhere.
TEST(SwfEvents, MenuClipTakesAPressFromElsewhere) {
    Actions script = Actions().push("box").op(0x1C).push("onDragOver");
    anonymous_function(script, {}, say("box dragged over")).op(0x4F);
    script.push("MovieClip").op(0x1C).push("prototype").op(0x4E).push("trackAsMenu").push(1).op(0x12).op(0x12).op(0x4F);
    Session s;
    ASSERT_TRUE(load(s.p, geometry_movie(script, Actions())));
    s.p.mouse_down(90, 90);
    s.p.mouse_move(15, 15);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"box dragged over"}));
}

// box.setMask(pad): the box shows, and takes the mouse, only where the pad
// is, and the pad is not drawn; a path names the mask too, a name that
// names nothing is refused, no argument does nothing and null unmasks.
TEST(SwfEvents, SetMaskShowsAClipThroughAnother) {
    using Push = std::function<void(Actions&)>;
    const struct {
        const char* what;
        std::vector<Push> calls;  // each pushes setMask's arguments and their count
        std::vector<std::string> traced;
        bool masked;
    } cases[] = {
        {"path", {[](Actions& a) { a.push("pad").push(1); }}, {"true"}, true},
        {"clip", {[](Actions& a) { a.push("pad").op(0x1C).push(1); }}, {"true"}, true},
        {"nothing", {[](Actions& a) { a.push("nothing").push(1); }}, {"false"}, false},
        {"no argument", {[](Actions& a) { a.push(0); }}, {"undefined"}, false},
        {"null", {[](Actions& a) { a.push("pad").push(1); }, [](Actions& a) { a.op(0x96, {2}).push(1); }},
         {"true", "true"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Actions script;
        script.push("pad").op(0x1C).push("_x").push(20).op(0x4F).push("pad").op(0x1C).push("_y").push(20).op(0x4F);
        script.push("box").op(0x1C).push("onPress");
        anonymous_function(script, {}, say("box pressed")).op(0x4F);
        for (const Push& call : c.calls) {
            call(script);
            script.push("box").op(0x1C).push("setMask").op(0x52).trace();
        }
        Session s;
        ASSERT_TRUE(load(s.p, geometry_movie(script, Actions())));
        EXPECT_EQ(s.take(), c.traced);
        Frame f = render(s.p, 100, 100);
        EXPECT_TRUE(f.near(25, 25, 255, 0, 0));
        EXPECT_TRUE(c.masked ? f.near(15, 15, 255, 255, 255) : f.near(15, 15, 255, 0, 0));
        EXPECT_TRUE(c.masked ? f.near(45, 45, 255, 255, 255) : f.near(45, 45, 0, 0, 255));
        s.p.mouse_down(15, 15);
        s.p.mouse_up(15, 15);
        s.p.mouse_down(25, 25);
        s.p.mouse_up(25, 25);
        std::vector<std::string> presses(c.masked ? 1 : 2, "box pressed");
        EXPECT_EQ(s.take(), presses);
    }
}

}  // namespace

// Keyboard focus on a stage with an input field at the top and two
// buttons below it (the right one placed first): Tab goes in reading
// order and wraps, Shift+Tab goes back, keys edit the focused field (its
// variable and onChanged follow), Enter presses the focused button, and
// the yellow rectangle shows what Tab focused until the mouse is pressed.
TEST(SwfEvents, TabMovesTheFocusAndKeysGoToIt) {
    MovieWriter m(8, 200, 100, 12);
    EditText e;
    e.read_only = false;
    e.variable = "typed";
    m.define_edit_text(1, e);
    m.define_shape(2, rect_shape(0, 0, 20, 20, solid(0, 0, 255)));
    m.define_button(3, {{15, 2, 1, {}}}, {{0x004, say("b press")}, {0x008, say("b release")}});
    m.define_button(4, {{15, 2, 1, {}}}, {{0x004, say("a press")}, {0x008, say("a release")}});
    const struct {
        int id;
        const char* name;
        int x, y;
    } places[] = {{3, "b", 2000, 1000}, {1, "f", 0, 0}, {4, "a", 200, 1000}};
    for (const auto& pl : places) {
        Place p;
        p.depth = uint16_t(&pl - places + 1);
        p.id = pl.id;
        p.name = pl.name;
        p.has_matrix = true;
        p.matrix = Mat::translate(pl.x, pl.y);
        m.place(p);
    }
    // Selection tells a listener the new focus; the field says its text.
    Actions script = Actions().push("l").push(0).push("Object").op(0x40).op(0x1D);
    script.push("l").op(0x1C).push("onSetFocus");
    anonymous_function(script, {}, Actions().push(0).push("Selection").op(0x1C).push("getFocus").op(0x52).trace()).op(0x4F);
    script.push("l").op(0x1C).push(1).push("Selection").op(0x1C).push("addListener").op(0x52).op(0x17);
    script.push("f").op(0x1C).push("onChanged");
    anonymous_function(script, {}, Actions().push("typed").op(0x1C).trace()).op(0x4F);
    m.action(script);
    m.show_frame();
    Session s;
    ASSERT_TRUE(load(s.p, m.finish(false)));
    auto key = [&](int code, int ascii) {
        s.p.key_down(code, ascii);
        s.p.key_up(code, ascii);
    };
    auto yellow_left_of_a = [&] { return render(s.p, 200, 100).near(8, 55, 255, 255, 0); };
    key(9, 9);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"_level0.f"}));
    for (auto k : {std::make_pair('H', 'h'), std::make_pair('I', 'i'), std::make_pair('1', '!')}) key(k.first, k.second);
    key(8, 8);     // Backspace
    key(36, 0);    // Home
    key(46, 127);  // Delete
    key(39, 0);    // Right: to the end
    key(39, 0);    // and no further
    key('Z', 'z');
    EXPECT_EQ(s.take(), (std::vector<std::string>{"h", "hi", "hi!", "hi", "i", "iz"}));
    key(9, 9);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"_level0.a"}));
    EXPECT_TRUE(yellow_left_of_a());
    key(13, 13);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"a press", "a release"}));
    key(9, 9);
    key(9, 9);
    s.p.key_down(16, 0);  // Shift+Tab
    key(9, 9);
    s.p.key_up(16, 0);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"_level0.b", "_level0.f", "_level0.b"}));
    key('X', 'x');  // a button takes no text
    key(9, 9);
    EXPECT_EQ(s.take(), (std::vector<std::string>{"_level0.f"}));
    key(9, 9);
    s.p.mouse_down(150, 90);
    s.p.mouse_up(150, 90);
    EXPECT_FALSE(yellow_left_of_a());
}

// A Key listener that says what has the focus when a key goes down.
void say_focus_on_keys(Actions& script) {
    script.push("l").push(0).push("Object").op(0x40).op(0x1D);
    script.push("l").op(0x1C).push("onKeyDown");
    anonymous_function(script, {}, Actions().push(0).push("Selection").op(0x1C).push("getFocus").op(0x52).trace()).op(0x4F);
    script.push("l").op(0x1C).push(1).push("Key").op(0x1C).push("addListener").op(0x52).op(0x17);
}

// An input field "f" with the variable "v" in a clip "c", the clip's own
// frame script `in_clip`, and on the main timeline: a Key listener that
// says what has the focus, f.onChanged saying v, and `frame2` for the
// second frame.
std::vector<uint8_t> field_in_clip_movie(bool html, const Actions& in_clip = {},
                                         const std::function<void(MovieWriter&)>& frame2 = {}) {
    MovieWriter m(8, 200, 100, 12);
    EditText e;
    e.read_only = false;
    e.html = html;
    e.variable = "v";
    m.define_edit_text(1, e);
    Timeline clip;
    Place f;
    f.id = 1;
    f.name = "f";
    clip.place(f);
    clip.action(in_clip);
    clip.show_frame();
    m.define_sprite(2, clip);
    Place c;
    c.id = 2;
    c.name = "c";
    m.place(c);
    Actions script;
    say_focus_on_keys(script);
    script.push("c").op(0x1C).push("f").op(0x4E).push("onChanged");
    anonymous_function(script, {}, Actions().push("c").op(0x1C).push("v").op(0x4E).trace()).op(0x4F);
    m.action(script);
    m.show_frame();
    if (frame2) frame2(m);
    m.action(Actions().stop());
    m.show_frame();
    return m.finish(false);
}

void press(swf::Player& p, int code, int ascii) {
    p.key_down(code, ascii);
    p.key_up(code, ascii);
}

// A key reaches the Key listeners before the focused field takes it; the
// variable of an HTML field holds its HTML.
TEST(SwfEvents, KeyListenersHearAKeyBeforeTheFieldChanges) {
    for (bool html : {false, true}) {
        SCOPED_TRACE(html);
        Session s;
        ASSERT_TRUE(load(s.p, field_in_clip_movie(html)));
        press(s.p, 9, 9);
        press(s.p, 'A', 'a');
        std::string v = html ? "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" "
                               "LETTERSPACING=\"0\" KERNING=\"0\">a</FONT></P>"
                             : "a";
        EXPECT_EQ(s.take(), (std::vector<std::string>{"null", "_level0.c.f", v}));
    }
}

// A field hidden or taken off the stage with its clip loses the focus
// and takes no more keys.
TEST(SwfEvents, AFieldLosesTheFocusWithItsClip) {
    const struct {
        const char* what;
        std::function<void(MovieWriter&)> frame2;
    } cases[] = {
        {"hidden", [](MovieWriter& m) { m.action(Actions().push("c").op(0x1C).push("_visible").push(0).op(0x4F)); }},
        {"removed", [](MovieWriter& m) { m.remove(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_TRUE(load(s.p, field_in_clip_movie(false, {}, c.frame2)));
        press(s.p, 9, 9);
        s.take();
        s.p.advance();
        press(s.p, 'A', 'a');
        EXPECT_EQ(s.take(), (std::vector<std::string>{"null"}));
    }
}

// tabEnabled puts a plain clip in the tab order, and it keeps the focus.
TEST(SwfEvents, TabEnabledMakesAClipAStop) {
    MovieWriter m(8, 100, 100, 12);
    m.define_shape(1, rect_shape(10, 10, 20, 20, solid(0, 0, 255)));
    Timeline clip;
    clip.place(1, 1);
    clip.show_frame();
    m.define_sprite(2, clip);
    m.place(named_place(2, "p"));
    Actions script = Actions().push("p").op(0x1C).push("tabEnabled").push(1).op(0x4F);
    say_focus_on_keys(script);
    m.action(script);
    m.show_frame();
    m.show_frame();
    Session s;
    ASSERT_TRUE(load(s.p, m.finish(false)));
    press(s.p, 9, 9);
    s.p.advance();
    press(s.p, 'A', 'a');
    EXPECT_EQ(s.take(), (std::vector<std::string>{"null", "_level0.p"}));
}

// Selection.setFocus with a path reads it from the calling timeline.
TEST(SwfEvents, SetFocusReadsAPathFromItsTimeline) {
    MovieWriter m(8, 100, 100, 12);
    m.define_shape(1, rect_shape(10, 10, 20, 20, solid(0, 0, 255)));
    Timeline inner;
    inner.place(1, 1);
    inner.show_frame();
    m.define_sprite(2, inner);
    Timeline outer;
    outer.place(named_place(2, "q"));
    Actions a;
    a.push("q").op(0x1C).push("tabEnabled").push(1).op(0x4F);
    a.push("q").push(1).push("Selection").op(0x1C).push("setFocus").op(0x52).trace();
    a.push(0).push("Selection").op(0x1C).push("getFocus").op(0x52).trace();
    outer.action(a.stop());
    outer.show_frame();
    m.define_sprite(3, outer);
    m.place(named_place(3, "p"));
    m.show_frame();
    Session s;
    ASSERT_TRUE(load(s.p, m.finish(false)));
    EXPECT_EQ(s.take(), (std::vector<std::string>{"true", "_level0.p.q"}));
}

// A code page that knows one character past ASCII: 0xB1, half-width
// katakana A as in Shift_JIS.
struct OneKana : swf::text::CodePage {
    std::string to_utf8(const std::string& bytes) const override {
        return bytes == "\xB1" ? "\xEF\xBD\xB1" : "\xEF\xBF\xBD";
    }
};

// A key's character past ASCII is a byte of the system's code page
// (Windows-1252 without one).
TEST(SwfEvents, TypedBytesAreInTheCodePage) {
    OneKana kana;
    const struct {
        const swf::text::CodePage* code_page;
        int ascii;
        std::vector<std::string> traced;  // what the field's variable says
    } cases[] = {
        {nullptr, 0x80, {"\xE2\x82\xAC"}},  // the euro sign, not U+0080
        {&kana, 0xB1, {"\xEF\xBD\xB1"}},
        {&kana, 0x82, {}},  // half a character types nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ascii);
        Session s;
        s.p.set_code_page(c.code_page);
        ASSERT_TRUE(load(s.p, field_in_clip_movie(false)));
        press(s.p, 9, 9);
        s.take();
        press(s.p, 'A', c.ascii);
        std::vector<std::string> traced{"_level0.c.f"};
        traced.insert(traced.end(), c.traced.begin(), c.traced.end());
        EXPECT_EQ(s.take(), traced);
    }
}

// A 100x50 movie, its stage all red, in a window of 200x100: each scale
// mode and alignment puts the stage where Flash does, and only a movie
// that does not scale sees the window's size and hears of a resize.
TEST(SwfEvents, StageFitsTheWindowAsItsScaleModeSays) {
    const struct {
        const char *mode, *align;
        std::vector<std::string> on_resize;
        int red_x, red_y, white_x, white_y;  // a pixel in the stage, one outside it
        int height = 100;                    // of the window
    } cases[] = {
        {"showAll", "", {}, 5, 95, -1, -1},         // 200x100 at 2x: the whole window
        {"noScale", "", {"200 100"}, 100, 50, 10, 10},  // 100x50 centred
        {"NOSCALE", "TL", {"200 100"}, 10, 10, 150, 80},
        {"noScale", "rb", {"200 100"}, 150, 80, 10, 10},
        {"exactFit", "", {}, 5, 5, -1, -1, 200},    // stretched over a window of another shape
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + std::string(" ") + c.align);
        MovieWriter m(8, 100, 50, 12);
        m.background({255, 255, 255, 255});
        m.define_shape(1, rect_shape(0, 0, 100, 50, solid(255, 0, 0)));
        m.place(1, 1);
        auto stage = [](Actions& a) -> Actions& { return a.push("Stage").op(0x1C); };
        Actions script;
        stage(script).push("scaleMode").push(c.mode).op(0x4F);
        stage(script).push("align").push(c.align).op(0x4F);
        Actions say_size;
        stage(say_size).push("width").op(0x4E).push(" ").op(0x47);
        stage(say_size).push("height").op(0x4E).op(0x47).trace();
        script.push("l").push(0).push("Object").op(0x40).op(0x1D);
        script.push("l").op(0x1C).push("onResize");
        anonymous_function(script, {}, say_size).op(0x4F);
        stage(script.push("l").op(0x1C).push(1)).push("addListener").op(0x52).op(0x17);
        m.action(script);
        m.show_frame();
        Session s;
        ASSERT_TRUE(load(s.p, m.finish(false)));
        Frame f = render(s.p, 200, c.height);
        EXPECT_EQ(s.take(), c.on_resize);
        EXPECT_TRUE(f.near(c.red_x, c.red_y, 255, 0, 0));
        if (c.white_x >= 0) EXPECT_TRUE(f.near(c.white_x, c.white_y, 255, 255, 255));
        render(s.p, 200, c.height);  // the same size again: no news
        EXPECT_TRUE(s.take().empty());
    }
}
