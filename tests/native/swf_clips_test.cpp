// Clips made by script: attachMovie, duplicates, empty clips, depths and
// removal, registered classes, scenes.
#include <gtest/gtest.h>

#include <limits>

#include "swf/format/movie_data.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

// Arguments of a call: strings, numbers, or the value of a variable ("@name").
struct Arg {
    std::string s;
    double n = 0;
    bool is_num = false;
    Arg(const char* v) : s(v) {}
    Arg(double v) : n(v), is_num(true) {}
};

Actions& push_arg(Actions& a, const Arg& v) {
    if (v.is_num) return a.push(v.n);
    if (!v.s.empty() && v.s[0] == '@') return a.push(v.s.substr(1)).op(0x1C);
    return a.push(v.s);
}

// object.method(args), leaving the result on the stack; `on_stack` more
// arguments after these were pushed before.
Actions& call(Actions& a, const std::string& object, const std::string& method, const std::vector<Arg>& args,
              int on_stack = 0) {
    for (size_t i = args.size(); i-- > 0;) push_arg(a, args[i]);
    return a.push(double(args.size() + size_t(on_stack))).push(object).op(0x1C).push(method).op(0x52);
}

// trace(expression) where the expression is a variable or a path.
Actions& trace_var(Actions& a, const std::string& name) { return a.push(name).op(0x1C).trace(); }

// A 20x20 box sprite, exported as "Box", that traces its name when it starts.
void define_box(MovieWriter& m) {
    m.define_shape(1, rect_shape(0, 0, 20, 20, solid(255, 0, 0)));
    Timeline box;
    box.place(1, 1);
    box.action(Actions().push("start ").push("_name").op(0x1C).op(0x47).trace());
    box.show_frame();
    m.define_sprite(2, box);
    export_asset(m, 2, "Box");
}

std::vector<std::string> play(const MovieWriter& m, int advances) {
    swf::Player p;
    std::vector<std::string> out;
    p.set_trace_handler([&out](const std::string& s) { out.push_back(s); });
    load(p, m.finish(false));
    for (int i = 0; i < advances; ++i) p.advance();
    return out;
}

TEST(SwfClips, ScriptClipsTakeDepthsAndNames) {
    MovieWriter m(8, 100, 100, 12);
    define_box(m);
    Place t;
    t.depth = 1;
    t.id = 2;
    t.name = "t";
    m.place(t);
    m.action(Actions().push("a").op(0x1C).trace());
    m.show_frame();
    Actions a;
    // mc = attachMovie("bOX", "a", 5, {_x: 10}); trace(mc); trace(a._x); trace(a.getDepth()):
    // the export name in any letter case
    a.push("mc").push("_x").push(10).push(1).op(0x43);
    call(a, "_root", "attachMovie", {"bOX", "a", 5}, 1);
    a.op(0x1D);
    trace_var(a, "mc");
    trace_var(a, "a._x");
    call(a, "a", "getDepth", {}).trace();
    // b = createEmptyMovieClip("b", 7); trace(b); trace(b._totalframes); trace(getNextHighestDepth())
    a.push("b");
    call(a, "_root", "createEmptyMovieClip", {"b", 7});
    a.op(0x1D);
    trace_var(a, "b");
    trace_var(a, "b._totalframes");
    call(a, "_root", "getNextHighestDepth", {}).trace();
    // a.duplicateMovieClip("c", 9); trace(c._x): the copy keeps the placement
    call(a, "a", "duplicateMovieClip", {"c", 9}).op(0x17);
    trace_var(a, "c._x");
    // a.swapDepths(7): b takes depth 5
    call(a, "a", "swapDepths", {7}).op(0x17);
    call(a, "b", "getDepth", {}).trace();
    call(a, "_root", "getInstanceAtDepth", {7}).trace();
    // a.swapDepths(c): a clip trades places with a sibling
    call(a, "a", "swapDepths", {"@c"}).op(0x17);
    call(a, "a", "getDepth", {}).trace();
    // the timeline's own clip stays; a script's goes
    call(a, "t", "removeMovieClip", {}).op(0x17);
    call(a, "c", "removeMovieClip", {}).op(0x17);
    trace_var(a, "t");
    call(a, "_root", "getInstanceAtDepth", {7}).trace();
    // nothing exported as "Nope"; depths past the last one refused
    call(a, "_root", "attachMovie", {"Nope", "x", 3}).trace();
    call(a, "_root", "attachMovie", {"Box", "y", 2130690045.0}).trace();
    call(a, "t", "getSWFVersion", {}).trace();
    m.action(a);
    m.show_frame();
    // Going back to frame 1 rebuilds the timeline's display list; the
    // script's clips stay.
    m.action(Actions().goto_frame(0));
    m.show_frame();
    EXPECT_EQ(play(m, 2), (std::vector<std::string>{
                              "start t", "undefined",
                              "_level0.a", "10", "5", "_level0.b", "1", "8", "10", "5", "_level0.a", "9",
                              "_level0.t", "undefined", "undefined", "undefined", "8", "start a",
                              "_level0.a"}));
}

// Frame numbers after a scene name count from that scene's first frame;
// a name the movie does not know leaves them counting from the start.
TEST(SwfClips, GotoWithASceneCountsFromItsFirstFrame) {
    struct Case {
        const char* scene;
        double frame;
        const char* traced;
    };
    const Case cases[] = {{"B", 2, "frame 4"}, {"b", 1, "frame 3"}, {"A", 2, "frame 2"}, {"Nowhere", 2, "frame 2"}};
    for (const Case& c : cases) {
        MovieWriter m(8, 100, 100, 12);
        Buffer scenes;
        scenes.u8(2);
        scenes.u8(0);
        scenes.str("A");
        scenes.u8(2);
        scenes.str("B");
        scenes.u8(0);
        m.tag(86, scenes);
        Actions a;
        call(a, "_root", "gotoAndStop", {c.scene, c.frame}).op(0x17);
        m.action(a);
        m.show_frame();
        for (int f = 2; f <= 4; ++f) {
            m.action(Actions().push("frame " + std::to_string(f)).trace());
            m.show_frame();
        }
        EXPECT_EQ(play(m, 0), std::vector<std::string>{c.traced}) << c.scene;
    }
}

// "path:frame" sends the clip the path names, not the one called, there.
TEST(SwfClips, GotoWithAPathMovesThatClip) {
    for (const char* to : {"/:3", "_root:2"}) {
        MovieWriter m(8, 100, 100, 12);
        Timeline sprite;
        sprite.show_frame();
        place_sprite(m, sprite, "s");
        Actions a;
        call(a, "s", "gotoAndStop", {to}).op(0x17);
        m.action(a);
        m.show_frame();
        for (int f = 2; f <= 3; ++f) {
            m.action(Actions().push("frame " + std::to_string(f)).trace());
            m.show_frame();
        }
        EXPECT_EQ(play(m, 0), std::vector<std::string>{to[1] == ':' ? "frame 3" : "frame 2"}) << to;
    }
}

// A go-to past the last frame shows it without running its actions.
TEST(SwfClips, GotoPastTheEndShowsTheLastFrameUnrun) {
    MovieWriter m(8, 100, 100, 12);
    m.action(Actions().goto_frame(99).push("").push(4).op(0x22).trace());
    m.show_frame();
    for (int f = 2; f <= 3; ++f) {
        m.action(Actions().push("frame " + std::to_string(f)).trace());
        m.show_frame();
    }
    EXPECT_EQ(play(m, 2), std::vector<std::string>{"3"});
}

// ifFrameLoaded of a whole file: every frame up to 16001 and any before
// the first counts as loaded; a frame number that is no whole number too.
TEST(SwfClips, IfFrameLoadedCountsFramesUpToThePlayersLimit) {
    struct Case {
        bool from_stack;  // WaitForFrame2, 1-based, else WaitForFrame, 0-based
        double frame;
        bool loaded;
    };
    const Case cases[] = {{false, 5, true},      {false, 16000, true},   {false, 16001, false},
                          {true, 16001, true},   {true, 16002, false},   {true, 16002.5, true},
                          {true, -43, true},     {true, 2147483648.0, false}, {true, 2147483649.0, true}};
    for (const Case& c : cases) {
        MovieWriter m(8, 100, 100, 12);
        Actions a;
        if (c.from_stack) a.push(c.frame).op(0x8D, {2});
        else a.op(0x8A, {uint8_t(int(c.frame) & 0xFF), uint8_t(int(c.frame) >> 8), 2});
        m.action(a.push("in").trace().push("after").trace());
        m.show_frame();
        std::vector<std::string> want{"in", "after"};
        if (!c.loaded) want.erase(want.begin());
        EXPECT_EQ(play(m, 0), want) << c.frame << " " << c.from_stack;
    }
}

// A tellTarget naming no clip acts on _root, not on the script's clip; an
// empty one (undefined before SWF 7) is the script's clip again.
TEST(SwfClips, ATellTargetThatNamesNothingActsOnTheRoot) {
    struct Case {
        int version;
        bool undefined_target;  // SetTarget2(undefined), else SetTarget("nowhere")
        const char* traced;
    };
    const Case cases[] = {{8, false, "main 2"}, {7, true, "main 2"}, {6, true, "clip 2"}};
    for (const Case& c : cases) {
        MovieWriter m(c.version, 100, 100, 12);
        Timeline sprite;
        Actions a;
        if (c.undefined_target) a.op(0x96, {3}).op(0x20);
        else a.op(0x8B, {'n', 'o', 'w', 'h', 'e', 'r', 'e', 0});
        a.goto_frame(1).op(0x8B, {0});
        sprite.action(a.stop());
        sprite.show_frame();
        sprite.action(Actions().push("clip 2").trace().stop());
        sprite.show_frame();
        m.define_sprite(1, sprite);
        m.place(1, 1);
        m.action(Actions().stop());
        m.show_frame();
        m.action(Actions().push("main 2").trace().stop());
        m.show_frame();
        EXPECT_EQ(play(m, 1), std::vector<std::string>{c.traced}) << c.version;
    }
}

// tellTarget goes by path: a clip by its name (the first clip of that
// name wins), and while a target names nothing its properties are undefined.
TEST(SwfClips, TellTargetGoesByPath) {
    MovieWriter m(8, 100, 100, 12);
    Actions a;
    for (int depth = 1; depth <= 2; ++depth) {
        a.push("m" + std::to_string(depth));
        call(a, "_root", "createEmptyMovieClip", {"c", double(depth)});
        a.op(0x1D);
        a.push("m" + std::to_string(depth)).op(0x1C).push("x").push(depth == 1 ? "first" : "second").op(0x4F);
    }
    a.push("m2").op(0x1C).op(0x20).push("x").op(0x1C).trace().op(0x8B, {0});
    a.op(0x8B, {'n', 'o', 0}).push("").push(13).op(0x22).trace().op(0x8B, {0});
    a.push("").push(13).op(0x22).trace();
    m.action(a.stop());
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{"first", "undefined", ""}));
}

// Slash paths to a clip's variable: ".." steps up, a slash may end the
// path, two slashes in a row name nothing.
TEST(SwfClips, SlashPathsReachVariables) {
    MovieWriter m(8, 100, 100, 12);
    Timeline sprite;
    sprite.show_frame();
    place_sprite(m, sprite, "a");
    Actions a;
    a.push("/a:v").push("x").op(0x1D);
    for (const char* path : {"/a/../a:v", "/a/:v", "a//:v"}) a.push(path).op(0x1C).trace();
    m.action(a.stop());
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{"x", "x", "undefined"}));
}

// Dotted paths with a variable at the end are tried from each scope out
// to _global; a named shape stands for the clip it is on.
TEST(SwfClips, DottedPathsSearchTheScopeChainAndNameShapesByTheirClip) {
    MovieWriter m(8, 100, 100, 12);
    m.define_shape(2, rect_shape(0, 0, 20, 20, solid(255, 0, 0)));
    Timeline sprite;
    Place shape;
    shape.id = 2;
    shape.name = "sh";
    sprite.place(shape);
    sprite.show_frame();
    place_sprite(m, sprite, "a");
    Actions a;
    a.push("_global").op(0x1C).push("g").push("h").push("from global").push(1).op(0x43).op(0x4F);
    a.push("a:v").push("x").op(0x1D);
    for (const char* path : {"g.h", "a.sh", "a:sh:v", "a.sh._parent"}) a.push(path).op(0x1C).trace();
    m.action(a.stop());
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{"from global", "_level0.a", "x", "_level0"}));
}

// A reference to a removed clip reads as "" with undefined members; one
// with an onUnload handler stays within reach until that has run.
TEST(SwfClips, RemovedClipsReadAsEmptyOnceTheirUnloadRan) {
    MovieWriter m(8, 100, 100, 12);
    Actions a;
    a.push("mc");
    call(a, "_root", "createEmptyMovieClip", {"c", 1});
    a.op(0x1D).push("mc").op(0x1C).push("v").push(5).op(0x4F);
    call(a, "mc", "removeMovieClip", {}).op(0x17);
    for (const char* path : {"mc", "mc._x", "mc.v"}) trace_var(a, path);
    a.push("h");
    call(a, "_root", "createEmptyMovieClip", {"h", 2});
    a.op(0x1D).push("h").op(0x1C).push("onUnload");
    anonymous_function(a, {}, Actions().push("unload ").push("this").op(0x1C).op(0x47).trace());
    a.op(0x4F);
    call(a, "h", "removeMovieClip", {}).op(0x17);
    trace_var(a, "h");
    m.action(a);
    m.show_frame();
    Actions next;
    m.action(trace_var(next, "h").stop());
    m.show_frame();
    EXPECT_EQ(play(m, 1), (std::vector<std::string>{"", "undefined", "undefined", "_level0.h", "unload _level0.h", ""}));
}

// A removed clip with an unload handler stays on its parent's stage, below
// every depth in use, until the frame's scripts are done: its name finds it
// before the clip placed again at its depth.
TEST(SwfClips, AnUnloadingClipStaysBelowTheStageUntilTheFrameIsDone) {
    MovieWriter m(8, 100, 100, 12);
    Timeline empty;
    empty.show_frame();
    m.define_sprite(1, empty);
    Place c = named_place(1, "c");
    c.depth = 3;
    m.place(c);
    Actions a;
    a.push("c").op(0x1C).push("onUnload");
    anonymous_function(a, {}, call(Actions().push("unload "), "this", "getDepth", {}).op(0x47).trace());
    m.action(a.op(0x4F));
    m.show_frame();
    m.remove(3);
    m.place(c);
    Actions again;
    m.action(call(again, "c", "getDepth", {}).trace());
    m.show_frame();
    Actions done;
    m.action(call(done, "c", "getDepth", {}).trace().stop());
    m.show_frame();
    EXPECT_EQ(play(m, 2), (std::vector<std::string>{"unload -16388", "-16388", "-16381"}));
}

// Scripts place clips far deeper than a file's 16-bit depths.
TEST(SwfClips, ScriptsPlaceBeyondTheFilesDepths) {
    MovieWriter m(8, 100, 100, 12);
    Actions a;
    call(a, "_root", "createEmptyMovieClip", {"c", 1147483648.0}).op(0x17);
    call(a, "c", "getDepth", {}).trace();
    m.action(a.stop());
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{"1147483648"}));
}

// Buttons hear no unload: one given an onUnload handler leaves at once.
TEST(SwfClips, AButtonWithAnOnUnloadLeavesAtOnce) {
    MovieWriter m(8, 100, 100, 12);
    m.define_shape(1, rect_shape(0, 0, 20, 20, solid(255, 0, 0)));
    m.define_button(2, {{15, 1, 1, {}}}, {});
    m.place(named_place(2, "b"));
    Actions a;
    a.push("b").op(0x1C).push("onUnload");
    anonymous_function(a, {}, Actions().push("unload").trace());
    m.action(a.op(0x4F));
    m.show_frame();
    m.remove(1);
    Actions after;
    m.action(trace_var(after, "b").stop());
    m.show_frame();
    EXPECT_EQ(play(m, 1), (std::vector<std::string>{"undefined"}));
}

// A reference to a clip that left the stage stands for the clip at the
// path it was made with, once one stands there: the clip's later name is
// forgotten.
TEST(SwfClips, AReferenceToARemovedClipFindsTheClipAtItsPath) {
    MovieWriter m(8, 100, 100, 12);
    Actions a;
    a.push("r");
    call(a, "_root", "createEmptyMovieClip", {"c", 1}).op(0x1D);
    call(a, "r", "removeMovieClip", {}).op(0x17);
    trace_var(a, "r");
    call(a, "_root", "createEmptyMovieClip", {"c", 2}).push("_x").push(7).op(0x4F);
    trace_var(a, "r");
    trace_var(a, "r._x");
    a.push("s");
    call(a, "_root", "createEmptyMovieClip", {"d", 3}).op(0x1D);
    a.push("s").op(0x1C).push("_name").push("e").op(0x4F);
    call(a, "s", "removeMovieClip", {}).op(0x17);
    call(a, "_root", "createEmptyMovieClip", {"d", 4}).op(0x17);
    trace_var(a, "s");
    m.action(a.stop());
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{"", "_level0.c", "7", "_level0.d"}));
}

// Clips compare by the path their objects were made with: two placed in
// turn under one name are equal, strictly too.
TEST(SwfClips, ClipsMadeUnderOneNameAreEqual) {
    MovieWriter m(8, 100, 100, 12);
    Actions a;
    a.push("a");
    call(a, "_root", "createEmptyMovieClip", {"c", 1}).op(0x1D);
    a.push("b");
    call(a, "_root", "createEmptyMovieClip", {"c", 2}).op(0x1D);
    a.push("a").op(0x1C).push("b").op(0x1C).op(0x66).trace();
    a.push("a").op(0x1C).push("b").op(0x1C).op(0x49).trace();
    a.push("a").op(0x1C);
    call(a, "_root", "createEmptyMovieClip", {"d", 3}).op(0x66).trace();
    m.action(a.stop());
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{"true", "true", "false"}));
}

// So does the clip a function was defined on: it runs on the one placed
// again under the same name.
TEST(SwfClips, AFunctionRunsOnTheClipPlacedAgainAtItsPath) {
    MovieWriter m(8, 100, 100, 12);
    Timeline defines;
    Actions d;
    d.push("_global").op(0x1C).push("f");
    anonymous_function(d, {}, Actions().push("").push(13).op(0x22).trace());
    defines.action(d.op(0x4F));
    defines.show_frame();
    Timeline empty;
    empty.show_frame();
    m.define_sprite(1, defines);
    m.define_sprite(2, empty);
    m.place(named_place(1, "c"));
    m.show_frame();
    m.remove(1);
    m.place(named_place(2, "c"));
    m.action(Actions().push(0).push("f").op(0x3D).op(0x17).stop());
    m.show_frame();
    EXPECT_EQ(play(m, 1), (std::vector<std::string>{"c"}));
}

// A name exported again names the later sprite: attachMovie("Box") gives
// the 40 pixels wide one.
TEST(SwfClips, ANameExportedAgainIsTheLaterSprites) {
    MovieWriter m(8, 100, 100, 12);
    define_box(m);
    m.define_shape(3, rect_shape(0, 0, 40, 20, solid(0, 0, 255)));
    Timeline wide;
    wide.place(1, 3);
    wide.show_frame();
    m.define_sprite(4, wide);
    export_asset(m, 4, "Box");
    Actions a;
    call(a, "_root", "attachMovie", {"Box", "a", 5}).op(0x17);
    trace_var(a, "a._width");
    m.action(a);
    m.show_frame();
    EXPECT_EQ(play(m, 0), std::vector<std::string>{"40"});
}

// A class registered under one export name of a sprite is the class of
// the sprite however it is attached.
TEST(SwfClips, ARegisteredClassGoesWithTheSpriteNotTheName) {
    MovieWriter m(8, 100, 100, 12);
    define_box(m);
    export_asset(m, 2, "Other");
    Actions a;
    a.push("C");
    anonymous_function(a, {}, Actions().push("made ").push("this").op(0x1C).push("_name").op(0x4E).op(0x47).trace());
    a.op(0x1D);
    a.push("C").op(0x1C).push("prototype").push(0).push("MovieClip").op(0x40).op(0x4F);
    a.push("C").op(0x1C).push("prototype").op(0x4E).push("foo");
    anonymous_function(a, {}, Actions().push("").push(0).push(30).op(0x23).push("foo").trace());
    a.op(0x4F);
    a.push("C").op(0x1C).push("Other").push(2).push("Object").op(0x1C).push("registerClass").op(0x52).op(0x17);
    call(a, "_root", "attachMovie", {"Box", "a", 5}).op(0x17);
    call(a, "a", "foo", {}).op(0x17);
    trace_var(a, "_root._x");
    trace_var(a, "a._x");
    m.action(a.stop());
    m.show_frame();
    EXPECT_EQ(play(m, 1), (std::vector<std::string>{"made a", "foo", "30", "0", "start a"}));
}

// A placed clip is constructed as the class registered when construction
// comes, after the frame's init actions, even those after the placement:
// its prototype first, then onClipEvent(construct), then the constructor.
// A clip a script makes calls onConstruct at once; what that throws is
// reported and does not stop the script.
TEST(SwfClips, ClipsAreConstructedAfterTheFramesInitActions) {
    MovieWriter m(8, 100, 100, 12);
    define_box(m);
    Place a = named_place(2, "a");
    a.clip_events = {{swf::clip_event::Construct, 0, Actions().push("this").op(0x1C).push("kind").op(0x4E).trace()}};
    m.place(a);
    Actions init;
    init.push("C");
    anonymous_function(init, {}, Actions().push("made ").push("this").op(0x1C).push("_name").op(0x4E).op(0x47).trace());
    init.op(0x1D);
    init.push("C").op(0x1C).push("prototype").push(0).push("MovieClip").op(0x40).op(0x4F);
    init.push("C").op(0x1C).push("prototype").op(0x4E).push("kind").push("C").op(0x4F);
    init.push("C").op(0x1C).push("Box").push(2).push("Object").op(0x1C).push("registerClass").op(0x52).op(0x17);
    Buffer b;
    b.u16(2);
    b.bytes(init.bytes());
    m.tag(59, b);
    Actions f;
    f.push("MovieClip").op(0x1C).push("prototype").op(0x4E).push("onConstruct");
    anonymous_function(f, {}, Actions().push("onConstruct ").push("this").op(0x1C).push("_name").op(0x4E).op(0x47).trace()
                                  .push("oops").op(0x2A));
    f.op(0x4F);
    call(f, "_root", "createEmptyMovieClip", {"e", 3}).op(0x17);
    f.push("after").trace();
    m.action(f.stop());
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{"C", "made a", "start a", "onConstruct e",
                                                    "Warning: Uncaught exception, oops", "after"}));
}

// Inside a clip with _lockroot set, _root is that clip, for a function
// that has _root preloaded into a register as for one that reads it.
TEST(SwfClips, ALockedRootIsTheRootOfFunctionsInside) {
    MovieWriter m(8, 100, 100, 12);
    Actions body;
    body.op(0x96, {4, 1}).trace().push("_root").op(0x1C).trace();
    std::vector<uint8_t> code = body.bytes();
    code.pop_back();
    Actions inner;
    inner.op(0x8E, {'f', 0, 0, 0, 2, 0x40, 0, uint8_t(code.size()), uint8_t(code.size() >> 8)}).raw(code);
    inner.push(0).push("f").op(0x3D).op(0x17);
    Timeline sprite;
    sprite.action(inner.stop());
    sprite.show_frame();
    m.action(Actions().push("s").op(0x1C).push("_lockroot").push(1).op(0x4F).stop());
    place_sprite(m, sprite, "s");
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{"_level0.s", "_level0.s"}));
}

// Going back to a frame runs that frame's actions before the first frame
// of the clips it places again, as playing it the first time did.
TEST(SwfClips, AFrameGoneBackToRunsBeforeTheClipsItBringsBack) {
    MovieWriter m(8, 100, 100, 12);
    Timeline child;
    child.action(Actions().push("child").trace());
    child.show_frame();
    m.define_sprite(1, child);
    m.action(Actions().push("root").trace());
    m.place(1, 1);
    m.show_frame();
    m.remove(1);
    m.show_frame();
    EXPECT_EQ(play(m, 2), (std::vector<std::string>{"root", "child", "root", "child"}));
}

// Clips a script moved in depth are no longer the timeline's to move.
TEST(SwfClips, TheTimelineLeavesSwappedClipsAlone) {
    MovieWriter m(8, 100, 100, 12);
    define_box(m);
    Place a = named_place(2, "a"), b = named_place(2, "b");
    b.depth = 2;
    m.place(a);
    m.place(b);
    Actions swap;
    call(swap, "a", "swapDepths", {"@b"}).op(0x17);
    m.action(swap);
    m.show_frame();
    m.move(1, Mat::translate(1000, 0));
    Actions after;
    m.action(trace_var(after, "b._x").stop());
    m.show_frame();
    EXPECT_EQ(play(m, 1), (std::vector<std::string>{"start a", "start b", "0"}));
}

// Going back to an earlier frame takes away the clips scripts made at
// the timeline's depths (below 0); those at script depths stay.
TEST(SwfClips, GoingBackTakesScriptClipsAtTimelineDepths) {
    MovieWriter m(8, 100, 100, 12);
    Actions a;
    trace_var(a, "e");
    trace_var(a, "s");
    call(a, "_root", "createEmptyMovieClip", {"e", -100}).op(0x17);
    call(a, "_root", "createEmptyMovieClip", {"s", 5}).op(0x17);
    m.action(a);
    m.show_frame();
    m.show_frame();
    EXPECT_EQ(play(m, 2), (std::vector<std::string>{"undefined", "undefined", "undefined", "_level0.s"}));
}

// Scripts may move, scale, fade and hide the main timeline itself.
TEST(SwfClips, TheMainTimelineHasAPlacement) {
    struct Case {
        const char* property;
        double value;
        const char* traced;
        int x, y;  // a pixel of the box, where it is drawn now
        uint8_t r, g, b;
    } cases[] = {
        {"_x", 30, "30", 35, 5, 255, 0, 0},
        {"_y", 30, "30", 5, 35, 255, 0, 0},
        {"_xscale", 200, "200", 35, 5, 255, 0, 0},
        {"_alpha", 50, "50", 5, 5, 255, 128, 128},
        {"_visible", 0, "false", 5, 5, 255, 255, 255},
    };
    for (const Case& c : cases) {
        MovieWriter m(8, 100, 100, 12);
        m.define_shape(1, rect_shape(0, 0, 20, 20, solid(255, 0, 0)));
        m.place(1, 1);
        Actions a;
        a.push("_root").op(0x1C).push(c.property).push(c.value).op(0x4F);
        trace_var(a, std::string("_root.") + c.property);
        m.action(a.stop());
        m.show_frame();
        swf::Player p;
        std::vector<std::string> out;
        p.set_trace_handler([&out](const std::string& s) { out.push_back(s); });
        ASSERT_TRUE(load(p, m.finish(false)));
        Frame f = render(p, 100, 100);
        SCOPED_TRACE(c.property);
        EXPECT_EQ(out, std::vector<std::string>{c.traced});
        EXPECT_TRUE(f.near(c.x, c.y, c.r, c.g, c.b, 2));
    }
}

// setProperty on the main timeline after the property was 1, read back
// with getProperty: each property converts the value its own way.
TEST(SwfClips, PropertySettersConvertTheirOwnWay) {
    const double inf = std::numeric_limits<double>::infinity();
    Actions talking;  // {valueOf: trace("valueOf"), toString: trace("toString") and "b"}
    talking.push("valueOf");
    anonymous_function(talking, {}, Actions().push("valueOf").trace().push(1).op(0x3E));
    talking.push("toString");
    anonymous_function(talking, {}, Actions().push("toString").trace().push("b").op(0x3E));
    talking.push(2).op(0x43);
    struct Case {
        int index;
        Actions value;
        std::vector<std::string> traced;
        int version = 7;
    } cases[] = {
        {6, Actions().push(2), {"1.953125"}},  // _alpha: 8.8 fixed point, cut toward zero
        {6, Actions().push(-5), {"-4.6875"}},
        {6, Actions().push(inf), {"0"}},
        {0, Actions().push(inf), {"-107374182.4"}},  // _x: int32 twips
        {0, Actions().push("z"), {"1"}},             // not a number: unchanged
        {2, Actions().push(-inf), {"-Infinity"}},   // _xscale
        {10, Actions().push(inf), {"NaN"}},         // _rotation, brought into -180 to 180
        {10, Actions().push(-333), {"27"}},
        {10, Actions().push(540), {"180"}},
        {10, Actions().push(190), {"-170"}},
        {7, Actions().push("abc"), {"true"}},       // _visible by number
        {7, Actions().push("0"), {"false"}},
        {16, Actions().push(-5), {"1"}},            // _highquality
        {16, Actions().push(inf), {"2"}},
        {18, Actions().push(1.5), {"1"}},           // _soundbuftime
        {18, Actions().push(inf), {"-2147483648"}},
        {13, talking, {"toString", "b"}},           // _name: by string only
        {0, Actions().op(0x96, {3}), {"1"}, 6},     // undefined and null set nothing, though 0 in SWF 6
        {7, Actions().op(0x96, {2}), {"true"}, 6},
    };
    for (const Case& c : cases) {
        MovieWriter m(c.version, 100, 100, 12);
        Actions a;
        a.push("").push(c.index).push(1).op(0x23);
        std::vector<uint8_t> value = c.value.bytes();
        value.pop_back();  // its End
        a.push("").push(c.index).raw(value).op(0x23);
        a.push("").push(c.index).op(0x22).trace();
        m.action(a);
        m.show_frame();
        SCOPED_TRACE(c.index);
        EXPECT_EQ(play(m, 0), c.traced);
    }
}

// Clip properties answer to any letter case in every version; a longer
// or shorter name is an ordinary member, case folded below SWF 7 only.
TEST(SwfClips, PropertyNamesInAnyLetterCase) {
    struct Case {
        int version;
        std::vector<std::string> traced;
    } cases[] = {{6, {"7", "90", "3", "3", "7", "true", "4"}},
                 {8, {"7", "90", "3", "undefined", "7", "true", "4"}}};
    for (const Case& c : cases) {
        MovieWriter m(c.version, 100, 100, 12);
        Timeline empty;
        empty.show_frame();
        place_sprite(m, empty, "c");
        Actions a;
        auto set = [&a](const char* name, double v) { a.push("c").op(0x1C).push(name).push(v).op(0x4F); };
        auto show = [&a](const char* name) { a.push("c").op(0x1C).push(name).op(0x4E).trace(); };
        set("_X", 7);
        show("_x");
        set("_ROTATION", 90);
        show("_Rotation");
        set("_xx", 3);
        show("_xx");
        show("_XX");
        show("_x");
        set("_LockRoot", 1);
        show("_lockroot");
        set("_", 4);
        show("_");
        m.action(a);
        m.show_frame();
        SCOPED_TRACE(c.version);
        EXPECT_EQ(play(m, 0), c.traced);
    }
}

// A child is found by its instance name, the lowest depth first, in any
// letter case below SWF 7 and as written from 7 on.
TEST(SwfClips, ChildrenByNameAndLetterCase) {
    struct Case {
        int version;
        std::vector<std::string> traced;
    } cases[] = {{6, {"Box", "Box", "boy"}}, {8, {"box", "undefined", "boy"}}};
    for (const Case& c : cases) {
        MovieWriter m(c.version, 100, 100, 12);
        Timeline empty;
        empty.show_frame();
        m.define_sprite(1, empty);
        const char* names[] = {"Box", "box", "boy"};
        for (int i = 0; i < 3; ++i) {
            Place p = named_place(1, names[i]);
            p.depth = uint16_t(i + 1);
            m.place(p);
        }
        Actions a;
        for (const char* name : {"box", "BOX", "boy"}) a.push(name).op(0x1C).push("_name").op(0x4E).trace();
        m.action(a);
        m.show_frame();
        SCOPED_TRACE(c.version);
        EXPECT_EQ(play(m, 0), c.traced);
    }
}

// A placed clip's rotation reads from its matrix in doubles: turned half
// way round it is 180, not the 180.0000048 of a float pi.
TEST(SwfClips, RotationReadsFromThePlacedMatrix) {
    MovieWriter m(7, 100, 100, 12);
    Timeline empty;
    empty.show_frame();
    m.define_sprite(1, empty);
    Place p = named_place(1, "c");
    p.has_matrix = true;
    p.matrix = {-1, 0, 0, -1, 0, 0};
    m.place(p);
    m.action(Actions().push("c").op(0x1C).push("_rotation").op(0x4E).trace());
    m.show_frame();
    EXPECT_EQ(play(m, 0), std::vector<std::string>{"180"});
}

// _width and _height size the clip's own box turned as the clip is: the
// side set takes the size, the other keeps its size now and its sign. An
// empty clip "e" has no box: both its scales become 0.
TEST(SwfClips, SizeSetsScalesOfTheTurnedBox) {
    MovieWriter m(7, 100, 100, 12);
    m.define_shape(1, rect_shape(0, 0, 20, 10, solid(255, 0, 0)));
    Timeline inner, empty;
    inner.place(1, 1);
    inner.show_frame();
    empty.show_frame();
    m.define_sprite(2, inner);
    m.define_sprite(3, empty);
    m.place(named_place(2, "c"));
    Place e = named_place(3, "e");
    e.depth = 2;
    m.place(e);
    Actions a;
    a.push("e").op(0x1C).push("_width").push(20).op(0x4F);
    for (const char* prop : {"_xscale", "_yscale"}) a.push("e").op(0x1C).push(prop).op(0x4E).trace();
    auto set = [&a](const char* prop, double v) { a.push("c").op(0x1C).push(prop).push(v).op(0x4F); };
    auto show = [&a] {
        for (const char* prop : {"_xscale", "_yscale"}) a.push("c").op(0x1C).push(prop).op(0x4E).trace();
    };
    set("_rotation", 90);
    set("_width", 5);  // across the turned box: its height
    show();
    set("_width", 5);  // now the other side keeps the 10 it has
    show();
    set("_rotation", 0);
    set("_height", 20);
    show();
    set("_xscale", -50);
    set("_height", 10);
    show();
    m.action(a);
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{"0", "0", "50", "100", "50", "50", "50", "200", "-50", "100"}));
}

// A clip's Transform: its placement on the stage with every clip around
// it, its colours as drawn (kept as the player keeps them, 16-bit), the
// box it covers in stage pixels; only a Matrix or a ColorTransform is
// taken, and there is no Transform without a clip.
TEST(SwfClips, TransformsConcatenateTheClipsAround) {
    MovieWriter m(8, 100, 100, 12);
    m.define_shape(1, rect_shape(0, 0, 10, 10, solid(255, 0, 0)));
    Timeline inner;
    inner.place(1, 1);
    inner.show_frame();
    m.define_sprite(2, inner);
    Timeline outer;
    Place c = named_place(2, "c");
    c.has_matrix = true;
    c.matrix = Mat::translate(5 * 20, 0);
    c.has_cxform = true;
    c.cxform.add[2] = -523;
    outer.place(c);
    outer.show_frame();
    m.define_sprite(3, outer);
    Place p = named_place(3, "p");
    p.has_matrix = true;
    p.matrix = Mat::srt(2, 2, 0, 10 * 20, 20 * 20);
    m.place(p);
    Actions a;
    // p.transform.colorTransform = new flash.geom.ColorTransform(1, 1, 127.5, 1, 0, 0, 0, 0)
    a.push("p").op(0x1C).push("transform").op(0x4E).push("colorTransform");
    for (double v : {0.0, 0.0, 0.0, 0.0, 1.0, 127.5, 1.0, 1.0}) a.push(v);
    a.push(8).push("flash").op(0x1C).push("geom").op(0x4E).push("ColorTransform").op(0x53).op(0x4F);
    a.push("t").push("p").op(0x1C).push("c").op(0x4E).push("transform").op(0x4E).op(0x1D);
    for (const char* prop : {"concatenatedMatrix", "concatenatedColorTransform", "pixelBounds"})
        a.push("t").op(0x1C).push(prop).op(0x4E).trace();
    a.push("t").op(0x1C).push("matrix").push(0).op(0x43).op(0x4F);  // t.matrix = {}: ignored
    a.push("t").op(0x1C).push("matrix").op(0x4E).trace();
    a.push(0).push("flash").op(0x1C).push("geom").op(0x4E).push("Transform").op(0x53).op(0x44).trace();
    m.action(a.stop());
    m.show_frame();
    EXPECT_EQ(play(m, 0), (std::vector<std::string>{
                              "(a=2, b=0, c=0, d=2, tx=20, ty=20)",
                              "(redMultiplier=1, greenMultiplier=1, blueMultiplier=127.5, alphaMultiplier=1, "
                              "redOffset=0, greenOffset=0, blueOffset=-1147, alphaOffset=0)",
                              "(x=20, y=20, w=20, h=20)",
                              "(a=1, b=0, c=0, d=1, tx=5, ty=0)",
                              "undefined"}));
}

}  // namespace
