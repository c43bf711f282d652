// The drawing API of scripts on small movies: a drawing looks like the same
// shape from a tag, odd call sequences draw what the player draws, and
// drawings take part in hit tests and mouse events.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

// Script values pushed on the stack.
using Push = std::function<void(Actions&)>;
// Each helper returns a closure instead of writing at once. The caller can then list arguments in
// reading order while call() and array() run them in reverse, as the stack machine needs.
Push num(double v) {
    return [v](Actions& a) { a.push(v); };
}
Push str(const std::string& s) {
    return [s](Actions& a) { a.push(s); };
}
// Reads a variable that these scripts don't set, so GetVariable (0x1C) leaves undefined on the
// stack. A script that defined this name would break the callers.
Push undef() {
    return [](Actions& a) { a.push("no_such_variable").op(0x1C); };
}
Push array(std::vector<Push> items) {
    return [items](Actions& a) {
        // InitArray (0x42) takes the count and then the elements from the top, first element
        // first. So {a, b} is pushed as b, a, 2.
        for (auto it = items.rbegin(); it != items.rend(); ++it) (*it)(a);
        a.push(double(items.size())).op(0x42);
    };
}
Push object(std::vector<std::pair<std::string, Push>> props) {
    return [props](Actions& a) {
        // InitObject (0x43) pops value then name for each property, so the name goes below its
        // value. The pairs themselves need no reversing as long as their names differ.
        for (auto& p : props) {
            a.push(p.first);
            p.second(a);
        }
        a.push(double(props.size())).op(0x43);
    };
}

// target.method(args) with its result dropped.
void call(Actions& a, const std::string& target, const std::string& method, std::vector<Push> args = {}) {
    // Arguments go on last first: call(a, "d", "moveTo", {num(10), num(20)}) pushes 20, 10, the
    // count 2, the object d and then "moveTo".
    for (auto it = args.rbegin(); it != args.rend(); ++it) (*it)(a);
    // 0x1C turns the target's name into the object, 0x52 calls the method and 0x17 pops the
    // result, which leaves the stack as it was before the call. Code that needs the result has to
    // write the call out itself, as the hitTest and getPixel probes do.
    a.push(double(args.size())).push(target).op(0x1C).push(method).op(0x52).op(0x17);
}

// A 100 x 50 white stage whose first frame makes the empty clip "d" at
// depth 1 and runs `draw`.
std::vector<uint8_t> drawing_movie(const std::function<void(Actions&)>& draw, int version = 8) {
    MovieWriter m(version, 100, 50, 12);
    m.background({255, 255, 255});
    Actions a;
    // The clip has to exist before `draw` runs, since the drawing calls look it up by the name
    // "d".
    call(a, "_root", "createEmptyMovieClip", {str("d"), num(1)});
    draw(a);
    m.action(a);
    m.show_frame();
    return m.finish(false);
}

Frame play(const std::vector<uint8_t>& swf, std::vector<std::string>* traced = nullptr) {
    swf::Player p;
    // Set before loading, because the first frame's script runs without any advance() and its
    // traces would otherwise be missed.
    if (traced) p.set_trace_handler([traced](const std::string& s) { traced->push_back(s); });
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they can't be used
    // in a function that returns a Frame.
    EXPECT_TRUE(load(p, swf));
    return render(p, 100, 50);
}

// The largest gap in any 8-bit channel of any pixel. Both frames must have the same size, as b is
// read at a's indexes. The casts to int keep a darker minus a brighter channel negative, so 3
// against 5 gives 2 and doesn't wrap.
int max_difference(const Frame& a, const Frame& b) {
    int worst = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        for (int s = 0; s < 32; s += 8)
            worst = std::max(worst, std::abs(int(a.px[i] >> s & 255) - int(b.px[i] >> s & 255)));
    return worst;
}

TEST(SwfDrawing, ScriptDrawingLooksLikeTheSameShapeFromATag) {
    // A red outline with a curve, lined 4 pixels blue; and a box gradient.
    ShapeBuilder s;
    // Tag coordinates are in twips, 20 to the pixel: width 80 is the script's 4, and the curve
    // through (1400, 500) to (1000, 800) is its (70, 25) to (50, 40).
    Line line;
    line.width = 80;
    line.color = {0, 0, 255};
    s.style(-1, s.add_fill(solid(255, 0, 0)), s.add_line(line));
    s.move_to(200, 200);
    s.line_to(1000, 200);
    s.curve_to(1400, 500, 1000, 800);
    s.line_to(200, 800);
    s.line_to(200, 200);
    ShapeBuilder g;
    // A gradient is defined on a square 32768 twips wide around the origin. Scaling by 50 * 20 /
    // 32768 makes it 50 pixels wide, and the offset is the centre of the box, 45 + 25 = 70 pixels
    // across and 10 + 15 = 25 down.
    Mat box{50 * 20 / 32768.f, 0, 0, 30 * 20 / 32768.f, (45 + 25) * 20, (10 + 15) * 20};
    g.style(-1, g.add_fill(Fill::linear(box, {{0, {255, 0, 0}}, {255, {0, 0, 255}}})), -1);
    g.rect(45 * 20, 10 * 20, 50 * 20, 30 * 20);
    MovieWriter tag(8, 100, 50, 12);
    tag.background({255, 255, 255});
    tag.define_shape(1, s);
    tag.define_shape(2, g);
    // The gradient box starts at x = 45 and overlaps the red shape, so stacking matters: it takes
    // the higher depth here, and is drawn later in the script.
    tag.place(1, 1);
    tag.place(2, 2);
    tag.show_frame();

    auto script = drawing_movie([](Actions& a) {
        call(a, "d", "lineStyle", {num(4), num(0x0000FF), num(100)});
        call(a, "d", "beginFill", {num(0xFF0000)});
        call(a, "d", "moveTo", {num(10), num(10)});
        call(a, "d", "lineTo", {num(50), num(10)});
        call(a, "d", "curveTo", {num(70), num(25), num(50), num(40)});
        call(a, "d", "lineTo", {num(10), num(40)});
        call(a, "d", "lineTo", {num(10), num(10)});
        call(a, "d", "endFill");
        // Without arguments lineStyle turns the line off. Otherwise the gradient box would get a
        // blue outline that its tag shape lacks.
        call(a, "d", "lineStyle");
        // The box matrix takes the top left corner (45, 10), where the tag's matrix above holds
        // the centre (70, 25). Alphas are percentages, and ratios run from 0 to 255.
        call(a, "d", "beginGradientFill",
             {str("linear"), array({num(0xFF0000), num(0x0000FF)}), array({num(100), num(100)}),
              array({num(0), num(255)}),
              object({{"matrixType", str("box")}, {"x", num(45)}, {"y", num(10)}, {"w", num(50)}, {"h", num(30)},
                      {"r", num(0)}})});
        call(a, "d", "moveTo", {num(45), num(10)});
        call(a, "d", "lineTo", {num(95), num(10)});
        call(a, "d", "lineTo", {num(95), num(40)});
        call(a, "d", "lineTo", {num(45), num(40)});
        // Only three sides were drawn; endFill supplies the left one, from (45, 40) back to (45,
        // 10).
        call(a, "d", "endFill");
    });
    Frame want = play(tag.finish(false)), got = play(script);
    // Two blank frames would also match each other, so the reference must first show red inside
    // and blue on its left edge, where the 4 pixel line covers x = 8 to 12.
    EXPECT_TRUE(want.near(20, 25, 255, 0, 0, 0) && want.near(10, 25, 0, 0, 255, 0));  // the reference draws
    // One step per channel is left for rounding between the two routes.
    EXPECT_LE(max_difference(want, got), 1);
}

// Odd sequences: where the pen starts, fills left open, clear between
// drawings, ignored and ending calls. Probes are stage pixels.
TEST(SwfDrawing, OddCallSequencesDrawWhatThePlayerDraws) {
    // A probe that isn't red must be exactly the white background; any other colour fails too.
    struct Probe {
        int x, y;
        bool red;
    };
    // Takes two opposite corners, not a size, and draws all four sides. It leaves beginning and
    // ending the fill to the case.
    auto square = [](Actions& a, int x0, int y0, int x1, int y1) {
        call(a, "d", "moveTo", {num(x0), num(y0)});
        for (auto p : {std::pair<int, int>{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
            call(a, "d", "lineTo", {num(p.first), num(p.second)});
    };
    auto red = [](Actions& a) { call(a, "d", "beginFill", {num(0xFF0000)}); };
    struct Case {
        const char* name;
        std::function<void(Actions&)> draw;
        std::vector<Probe> probes;
    } cases[] = {
        {"lineTo without moveTo starts at the origin",
         [&](Actions& a) {
             red(a);
             for (auto p : {std::pair<int, int>{40, 0}, {40, 40}, {0, 40}})
                 call(a, "d", "lineTo", {num(p.first), num(p.second)});
             // The pen starts at (0, 0), so these three lines and the closing edge make the square
             // 0..40; the probe at x = 45 lies just outside.
             call(a, "d", "endFill");
         },
         {{5, 5, true}, {35, 35, true}, {45, 20, false}}},
        {"a fill left open is closed back to its start",
         [&](Actions& a) {
             red(a);
             call(a, "d", "moveTo", {num(10), num(10)});
             call(a, "d", "lineTo", {num(50), num(10)});
             // No endFill follows. The closing edge runs from (50, 45) to (10, 10) and is at y =
             // 40.6 for x = 45, so (45, 15) is inside; at x = 15 it is at y = 14.4, so (15, 40) is
             // outside.
             call(a, "d", "lineTo", {num(50), num(45)});
         },
         {{45, 15, true}, {15, 40, false}}},
        {"clear drops what came before, drawing goes on after",
         [&](Actions& a) {
             red(a);
             square(a, 0, 0, 40, 40);
             call(a, "d", "endFill");
             call(a, "d", "clear");
             red(a);
             square(a, 60, 0, 90, 40);
             call(a, "d", "endFill");
         },
         {{20, 20, false}, {75, 20, true}}},
        {"moveTo inside a fill starts another outline of it, overlaps cancel",
         [&](Actions& a) {
             red(a);
             square(a, 0, 0, 60, 40);
             // Both squares run in the same direction, so a winding rule would fill the inner one.
             // Counting crossings makes (30, 20), inside both, empty.
             square(a, 20, 10, 40, 30);
             call(a, "d", "endFill");
         },
         {{10, 20, true}, {30, 20, false}}},
        {"beginFill without a colour ends the fill",
         [&](Actions& a) {
             call(a, "d", "beginFill");
             square(a, 0, 0, 40, 40);
         },
         {{20, 20, false}}},
        {"a gradient the player refuses leaves the fill before it",
         [&](Actions& a) {
             red(a);
             // Refused for its upper case type; the next one for a ratio above 255. Had either
             // been accepted, the square would be blue instead of red.
             call(a, "d", "beginGradientFill",
                  {str("LINEAR"), array({num(0x0000FF)}), array({num(100)}), array({num(0)}), object({})});
             call(a, "d", "beginGradientFill",
                  {str("linear"), array({num(0x0000FF)}), array({num(100)}), array({num(256)}), object({})});
             square(a, 0, 0, 40, 40);
         },
         {{20, 20, true}}},
        {"a gradient without a type ends the fill",
         [&](Actions& a) {
             red(a);
             // Unlike the two refused gradients, an undefined type acts like beginFill without a
             // colour: the red fill ends, whatever the other arguments hold.
             call(a, "d", "beginGradientFill", {undef(), num(1), num(2), num(3), num(4)});
             square(a, 0, 0, 40, 40);
         },
         {{20, 20, false}}},
    };
    for (const Case& c : cases) {
        // Each case gets its own movie and player, so no pen position or open fill carries over.
        Frame f = play(drawing_movie(c.draw));
        for (const Probe& p : c.probes)
            EXPECT_TRUE(p.red ? f.near(p.x, p.y, 255, 0, 0, 0) : f.near(p.x, p.y, 255, 255, 255, 0))
                << c.name << " at " << p.x << "," << p.y;
    }
}

// hitTest with the shape flag sees fills by the even-odd rule and lines by
// their width; a copy made by duplicateMovieClip has the drawing too.
TEST(SwfDrawing, DrawingsAreHitByPointsAndCopiedWithTheirClip) {
    std::vector<std::string> traced;
    play(drawing_movie([](Actions& a) {
             // Ten pixels wide around y = 45, so the line covers y = 40 to 50: the probe at y = 48
             // hits it and the one at y = 36 doesn't.
             call(a, "d", "lineStyle", {num(10), num(0)});
             call(a, "d", "moveTo", {num(0), num(45)});
             call(a, "d", "lineTo", {num(90), num(45)});
             // The outlines have to be off for the boxes. A 10 pixel line around the small one
             // would reach 5 pixels into it from above and below, up to the probe at (30, 15) that
             // should find a hole.
             call(a, "d", "lineStyle");
             call(a, "d", "beginFill", {num(0xFF0000)});
             // The second box lies within the first in the same fill, which makes it a hole. Each
             // gets three sides; the next moveTo or endFill closes it.
             for (auto r : {std::array<int, 4>{0, 0, 60, 30}, {20, 10, 40, 20}}) {
                 call(a, "d", "moveTo", {num(r[0]), num(r[1])});
                 call(a, "d", "lineTo", {num(r[2]), num(r[1])});
                 call(a, "d", "lineTo", {num(r[2]), num(r[3])});
                 call(a, "d", "lineTo", {num(r[0]), num(r[3])});
             }
             call(a, "d", "endFill");
             for (auto p : {std::pair<int, int>{10, 5}, {30, 15}, {70, 15}, {50, 48}, {50, 36}}) {
                 // hitTest(x, y, true) written out, with the shape flag first as the last
                 // argument. The result stays on the stack for trace. d isn't moved, so stage
                 // points equal its own coordinates.
                 a.push(1).push(p.second).push(p.first).push(3).push("d").op(0x1C).push("hitTest").op(0x52);
                 a.trace();
             }
             call(a, "d", "duplicateMovieClip", {str("e"), num(2)});
             // The line's ends stick out by half its width, so the drawing spans x = -5 to 95 and
             // the copy must report a width of 100.
             a.push("e").op(0x1C).push("_width").op(0x4E).trace();
         }),
         &traced);
    EXPECT_EQ(traced, (std::vector<std::string>{"true", "false", "false", "true", "false", "100"}));
}

TEST(SwfDrawing, ClipsTakeTheMouseOverTheirDrawing) {
    swf::Player p;
    std::vector<std::string> traced;
    p.set_trace_handler([&](const std::string& s) { traced.push_back(s); });
    ASSERT_TRUE(load(p, drawing_movie([](Actions& a) {
        call(a, "d", "beginFill", {num(0x00FF00)});
        call(a, "d", "moveTo", {num(50), num(10)});
        call(a, "d", "lineTo", {num(90), num(10)});
        // endFill closes the triangle along the slope from (90, 40) to (50, 10).
        call(a, "d", "lineTo", {num(90), num(40)});
        call(a, "d", "endFill");
        // d.onPress = function () { trace("pressed"); }
        a.push("d").op(0x1C).push("onPress");
        // The function body is built on its own because its length goes into the header before it.
        std::vector<uint8_t> body = Actions().push("pressed").trace().bytes();
        body.pop_back();  // no End inside a function
        // DefineFunction (0x9B) with no name, no parameters and the body's length, low byte first.
        // Having no name, the function stays on the stack, where SetMember (0x4F) takes it as the
        // value for onPress.
        a.op(0x9B, {0, 0, 0, uint8_t(body.size()), uint8_t(body.size() >> 8)}).raw(body).op(0x4F);
    })));
    render(p, 100, 50);
    // The slope is at y = 17.5 for x = 60, so (60, 30) is outside the triangle but inside its
    // bounding box. A test by bounds alone would trace "pressed" twice.
    for (auto pt : {std::pair<int, int>{60, 30}, {85, 15}}) {  // outside the triangle, then inside
        p.mouse_move(pt.first, pt.second);
        p.mouse_down(pt.first, pt.second);
        p.mouse_up(pt.first, pt.second);
    }
    EXPECT_EQ(traced, std::vector<std::string>{"pressed"});
}

}  // namespace

namespace {

// name = new flash.display.BitmapData(w, h, false, color)
void new_bitmap(Actions& a, const std::string& name, int w, int h, int color) {
    // The name is pushed first and waits at the bottom until SetVariable (0x1D) stores the new
    // object under it. The constructor's four arguments follow, last first, then flash.display and
    // the class name for NewMethod (0x53).
    a.push(name);
    a.push(color).push(false).push(h).push(w).push(4);
    a.push("flash").op(0x1C).push("display").op(0x4E).push("BitmapData").op(0x53).op(0x1D);
}

// attachBitmap shows a script's bitmap at a depth, and BitmapData.draw
// paints a clip into a bitmap through its matrix and clip rectangle.
TEST(SwfDrawing, ScriptBitmapsShowAndTakeDrawnClips) {
    std::vector<std::string> traced;
    Frame f = play(drawing_movie([](Actions& a) {
                       call(a, "d", "beginFill", {num(0x0000FF)});
                       call(a, "d", "moveTo", {num(0), num(0)});
                       call(a, "d", "lineTo", {num(10), num(0)});
                       call(a, "d", "lineTo", {num(10), num(10)});
                       call(a, "d", "lineTo", {num(0), num(10)});
                       call(a, "d", "endFill");
                       new_bitmap(a, "b", 20, 10, 0xFF0000);
                       // Depth 5 puts the bitmap over d at depth 1.
                       call(a, "_root", "attachBitmap", {[](Actions& x) { x.push("b").op(0x1C); }, num(5)});
                       new_bitmap(a, "c", 20, 10, 0x00FF00);
                       // The matrix moves the blue square to x = 5..15 and the clip rectangle
                       // keeps x below 10. So pixel 7 turns blue, while 2 and 12 stay green; 12
                       // would be blue if the clip applied before the move.
                       call(a, "c", "draw",
                            {[](Actions& x) { x.push("d").op(0x1C); },
                             object({{"a", num(1)}, {"b", num(0)}, {"c", num(0)}, {"d", num(1)}, {"tx", num(5)},
                                     {"ty", num(0)}}),
                             undef(), undef(),
                             object({{"x", num(0)}, {"y", num(0)}, {"width", num(10)}, {"height", num(10)}})});
                       for (int x : {2, 7, 12}) {
                           a.push(5).push(x).push(2).push("c").op(0x1C).push("getPixel").op(0x52).trace();
                       }
                       // Has to come after attachBitmap, to show that the attached bitmap isn't a
                       // copy of the pixels.
                       call(a, "b", "setPixel", {num(0), num(0), num(0xFFFF00)});
                   }),
                   &traced);
    EXPECT_EQ(traced, (std::vector<std::string>{"65280", "255", "65280"}));  // green, blue, green
    EXPECT_TRUE(f.near(15, 5, 255, 0, 0, 0));     // the attached bitmap over the drawing
    EXPECT_TRUE(f.near(0, 0, 255, 255, 0, 0));    // later changes to its pixels show
    EXPECT_TRUE(f.near(5, 20, 255, 255, 255, 0));
}

}  // namespace

namespace {

// A cached clip (cacheAsBitmap) that shows a script's bitmap, attached or
// as a bitmap fill, shows the bitmap's later changes: its pixels change
// without anything the cache can see.
TEST(SwfDrawing, CachedClipsShowTheirScriptBitmapsChanging) {
    for (bool attached : {true, false}) {
        SCOPED_TRACE(attached ? "attachBitmap" : "beginBitmapFill");
        MovieWriter m(8, 100, 50, 12);
        m.background({255, 255, 255});
        Actions first;
        call(first, "_root", "createEmptyMovieClip", {str("d"), num(1)});
        // The bitmap is reached through d's content only; the second frame changes b without
        // touching d.
        first.push("d").op(0x1C).push("cacheAsBitmap").push(true).op(0x4F);
        // Wholly inside the stage, so its bitmap is kept.
        first.push("d").op(0x1C).push("_x").push(10.0).op(0x4F);
        first.push("d").op(0x1C).push("_y").push(10.0).op(0x4F);
        new_bitmap(first, "b", 20, 10, 0xFF0000);
        if (attached) {
            call(first, "d", "attachBitmap", {[](Actions& x) { x.push("b").op(0x1C); }, num(1)});
        } else {
            // Without a matrix the bitmap starts at the clip's origin, so the 20 x 10 outline
            // shows it exactly once, at the same place as the attached one.
            call(first, "d", "beginBitmapFill", {[](Actions& x) { x.push("b").op(0x1C); }});
            call(first, "d", "moveTo", {num(0), num(0)});
            call(first, "d", "lineTo", {num(20), num(0)});
            call(first, "d", "lineTo", {num(20), num(10)});
            call(first, "d", "lineTo", {num(0), num(10)});
            call(first, "d", "endFill");
        }
        m.action(first);
        m.show_frame();
        Actions second;
        call(second, "b", "fillRect",
             {object({{"x", num(0)}, {"y", num(0)}, {"width", num(20)}, {"height", num(10)}}), num(0x0000FF)});
        // Holds the movie here. Looping back would run the first script again and make a new red
        // bitmap.
        second.stop();
        m.action(second);
        m.show_frame();
        swf::Player p;
        ASSERT_TRUE(load(p, m.finish(false)));
        // This render also fills the cache while the bitmap is red. Without it the cache would
        // first be built after the change, and the blue check would prove nothing. With d at (10,
        // 10) the bitmap covers x = 10..30 and y = 10..20, so the probe is inside.
        EXPECT_TRUE(render(p, 100, 50).near(15, 15, 255, 0, 0));
        p.advance();
        EXPECT_TRUE(render(p, 100, 50).near(15, 15, 0, 0, 255));
    }
}

}  // namespace
