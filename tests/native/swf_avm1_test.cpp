// ActionScript 1/2 on small movies: what expressions trace, functions,
// objects, and bytecode that must not upset the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "swf/avm1/wall_clock.h"
#include "swf/format/movie_data.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

// What a movie traces in its first `frames` frames.
std::vector<std::string> played(const MovieWriter& m, int frames, swf::avm1::WallClock* clock = nullptr) {
    swf::Player p;
    p.set_wall_clock(clock);
    std::vector<std::string> out;
    p.set_trace_handler([&out](const std::string& s) { out.push_back(s); });
    load(p, m.finish(false));
    for (int i = 1; i < frames; ++i) p.advance();
    return out;
}

std::vector<std::string> run(int version, const Actions& a, int frames = 1,
                             swf::avm1::WallClock* clock = nullptr) {
    MovieWriter m(version, 10, 10, 12);
    m.action(a);
    m.show_frame();
    m.action(Actions().push("next").trace());
    m.show_frame();
    return played(m, frames, clock);
}

Actions undef(Actions a) { return a.op(0x96, {3}); }
Actions null(Actions a) { return a.op(0x96, {2}); }
Actions reg(Actions a, uint8_t r) { return a.op(0x96, {4, r}); }

std::vector<uint8_t> body(const Actions& a) {
    std::vector<uint8_t> b = a.bytes();
    b.pop_back();  // no End inside a function
    return b;
}

// try { r = "t"; if (leave) goto after; } catch (e) { r = "c"; } finally
// { r += "f"; } r += "x"; after: r, as compilers write it: the try code
// ends in a Jump over the catch code, which lands on the finally code.
Actions try_catch_finally(bool leave) {
    auto u16 = [](size_t n) { return std::vector<uint8_t>{uint8_t(n), uint8_t(n >> 8)}; };
    std::vector<uint8_t> catch_code = body(Actions().push("r").push("c").op(0x1D));
    std::vector<uint8_t> finally_code = body(Actions().push("r").push("r").op(0x1C).push("f").op(0x47).op(0x1D));
    std::vector<uint8_t> after_code = body(Actions().push("r").push("r").op(0x1C).push("x").op(0x47).op(0x1D));
    Actions t = Actions().push("r").push("t").op(0x1D);
    const size_t jump = 5;  // the Jump action after this one
    if (leave) t.op(0x99, u16(jump + catch_code.size() + finally_code.size() + after_code.size()));
    t.op(0x99, u16(catch_code.size()));
    std::vector<uint8_t> try_code = body(t);
    std::vector<uint8_t> head{3};  // a catch and a finally, the catch by name
    for (size_t n : {try_code.size(), catch_code.size(), finally_code.size()})
        for (uint8_t b : u16(n)) head.push_back(b);
    head.insert(head.end(), {'e', 0});
    return Actions().op(0x8F, head).raw(try_code).raw(catch_code).raw(finally_code).raw(after_code)
        .push("r").op(0x1C);
}

// try { code } catch (e) {}, then the top of the stack.
Actions caught(const Actions& code) {
    std::vector<uint8_t> t = body(code);
    std::vector<uint8_t> head{1, uint8_t(t.size()), uint8_t(t.size() >> 8), 0, 0, 0, 0, 'e', 0};
    return Actions().op(0x8F, head).raw(t);
}

// DefineFunction2 with every parameter in a register (1, 2, ...).
Actions& define_function2(Actions& a, const std::string& name, int params, const Actions& code) {
    std::vector<uint8_t> b = body(code);
    std::vector<uint8_t> p(name.begin(), name.end());
    p.push_back(0);
    p.insert(p.end(), {uint8_t(params), 0, uint8_t(params + 1), 0, 0});
    for (int i = 0; i < params; ++i) p.insert(p.end(), {uint8_t(i + 1), uint8_t('a' + i), 0});
    p.insert(p.end(), {uint8_t(b.size()), uint8_t(b.size() >> 8)});
    return a.op(0x8E, p).raw(b);
}

// r1 = {a: 1}; ASSetPropFlags(r1, undefined_names ? undefined : "a", set, 0)
Actions prop_flags(bool undefined_names, int set) {
    Actions a;
    a.push("a").push(1).push(1).op(0x43).op(0x87, {1}).op(0x17).push(0).push(set);
    a = undefined_names ? undef(a) : a.push("a");
    return reg(a, 1).push(4).push("ASSetPropFlags").op(0x3D).op(0x17);
}

// The keys of r1 as for..in lists them, newest first, each with a comma.
Actions keys_of_r1(Actions a) {
    a = reg(a.push("").op(0x87, {2}).op(0x17), 1);
    a.op(0x55);
    // loop: r0 = next name; until null: r2 = r2 + r0 + ","
    Actions add = reg(reg(Actions(), 2), 0);
    add.op(0x47).push(",").op(0x47).op(0x87, {2}).op(0x17);
    std::vector<uint8_t> b = body(add);
    int16_t back = int16_t(-int(4 + 4 + 1 + 5 + b.size() + 5));
    a.op(0x87, {0});
    a = null(a);
    a.op(0x49).op(0x9D, {uint8_t(b.size() + 5), 0}).raw(b);
    a.op(0x99, {uint8_t(back & 0xFF), uint8_t((back >> 8) & 0xFF)});
    return reg(a, 2);
}

// for..in over a clip lists its own properties, then the named things on
// its stage from the top depth down (an unnamed sprite has the name the
// player gave it; an unnamed shape none).
TEST(SwfAvm1, ForInOverAClipListsItsNamedChildren) {
    MovieWriter m(7, 10, 10, 12);
    m.define_shape(1, rect_shape(0, 0, 2, 2, solid(255, 0, 0)));
    Timeline empty;
    empty.show_frame();
    m.define_sprite(2, empty);
    const struct {
        int id, depth;
        const char* name;
    } places[] = {{1, 1, ""}, {1, 2, "s"}, {2, 3, "b"}, {2, 4, ""}};
    for (const auto& pl : places) {
        Place p;
        p.id = pl.id;
        p.depth = uint16_t(pl.depth);
        p.name = pl.name;
        m.place(p);
    }
    Actions a;
    a.push("v").push(1).op(0x1D).push("_root").op(0x1C).op(0x87, {1}).op(0x17);
    m.action(keys_of_r1(a).trace());
    m.show_frame();
    EXPECT_EQ(played(m, 1), (std::vector<std::string>{"v,instance1,b,s,"}));
}

// Red, Pink and C empty functions; Pink implements Red, C implements Pink;
// new C() instanceof Red.
Actions interface_chain() {
    Actions a;
    for (const char* name : {"Red", "Pink", "C"}) a.push(name).op(0x9B, {0, 0, 0, 0, 0}).op(0x1D);
    a.push("Red").op(0x1C).push(1).push("Pink").op(0x1C).op(0x2C);
    a.push("Pink").op(0x1C).push(1).push("C").op(0x1C).op(0x2C);
    return a.push(0).push("C").op(0x40).push("Red").op(0x1C).op(0x54);
}

// r1 = {x: 3}; r1.addProperty("x", function () { return 1; }, null);
// r1.watch("x", function (n, o, v) { trace(o); return v; }); r1.x = 4
Actions watch_beneath_accessor() {
    Actions a;
    a.push("x").push(3).push(1).op(0x43).op(0x87, {1}).op(0x17);
    a = null(a);
    anonymous_function(a, {}, Actions().push(1).op(0x3E));
    a = reg(a.push("x").push(3), 1).push("addProperty").op(0x52).op(0x17);
    anonymous_function(a, {"n", "o", "v"}, Actions().push("o").op(0x1C).trace().push("v").op(0x1C).op(0x3E));
    a = reg(a.push("x").push(2), 1).push("watch").op(0x52).op(0x17);
    return reg(a, 1).push("x").push(4).op(0x4F);
}

// r1 = {x: 3}; r2 = {}; r2.__proto__ = r1;
// r2.watch("x", function (n, o, v) { trace(o); return v; }); r2.x = 4
Actions watch_inherited() {
    Actions a;
    a.push("x").push(3).push(1).op(0x43).op(0x87, {1}).op(0x17);
    a.push(0).op(0x43).op(0x87, {2}).op(0x17);
    a = reg(reg(a, 2).push("__proto__"), 1).op(0x4F);
    anonymous_function(a, {"n", "o", "v"}, Actions().push("o").op(0x1C).trace().push("v").op(0x1C).op(0x3E));
    a = reg(a.push("x").push(2), 2).push("watch").op(0x52).op(0x17);
    return reg(a, 2).push("x").push(4).op(0x4F);
}

// r1 = {}; r1.addProperty("p", function () { return this.p; },
// function (v) { this.p = "f"; }); r1.p = "b"; r1.p
Actions recursing_accessors() {
    Actions a;
    a.push(0).op(0x43).op(0x87, {1}).op(0x17);
    anonymous_function(a, {"v"}, Actions().push("this").op(0x1C).push("p").push("f").op(0x4F));
    anonymous_function(a, {}, Actions().push("this").op(0x1C).push("p").op(0x4E).op(0x3E));
    a = reg(a.push("p").push(3), 1).push("addProperty").op(0x52).op(0x17);
    return reg(reg(a, 1).push("p").push("b").op(0x4F), 1).push("p").op(0x4E);
}

// r1 = {}; r1.addProperty("a", function () { n++; return this.b; }, null);
// and "b" the same way round; r1.a; n
Actions alternating_getters() {
    Actions a;
    a.push("n").push(0).op(0x1D).push(0).op(0x43).op(0x87, {1}).op(0x17);
    for (const char* names : {"ab", "ba"}) {
        a = null(a);
        anonymous_function(a, {}, Actions().push("n").push("n").op(0x1C).op(0x50).op(0x1D)
                                      .push("this").op(0x1C).push(std::string(1, names[1])).op(0x4E).op(0x3E));
        a = reg(a.push(std::string(1, names[0])).push(3), 1).push("addProperty").op(0x52).op(0x17);
    }
    return reg(a, 1).push("a").op(0x4E).op(0x17).push("n").op(0x1C);
}

// r1 = {}; n = 0; then with `getter`: r1.addProperty("x", function () { n++; }, null);
// r1.watch("x", function (p, o, v) { this.x; this.x = v; return v; }),
// else: r1.watch("x", function (p, o, v) { n++; this.x = v; return v; });
// r1.x = 1; n
Actions self_setting_watcher(bool getter) {
    Actions a;
    a.push("n").push(0).op(0x1D).push(0).op(0x43).op(0x87, {1}).op(0x17);
    Actions count = Actions().push("n").push("n").op(0x1C).op(0x50).op(0x1D);
    Actions w = getter ? Actions().push("this").op(0x1C).push("x").op(0x4E).op(0x17) : count;
    w.push("this").op(0x1C).push("x").push("v").op(0x1C).op(0x4F).push("v").op(0x1C).op(0x3E);
    if (getter) {
        a = null(a);
        anonymous_function(a, {}, count);
        a = reg(a.push("x").push(3), 1).push("addProperty").op(0x52).op(0x17);
    }
    anonymous_function(a, {"p", "o", "v"}, w);
    a = reg(a.push("x").push(2), 1).push("watch").op(0x52).op(0x17);
    return reg(a, 1).push("x").push(1).op(0x4F).push("n").op(0x1C);
}

// r1 = {f: function () { return typeof super; }}; r1.__proto__ = proto; r1.f()
Actions super_above(const char* proto) {
    Actions a;
    a.push("f");
    anonymous_function(a, {}, Actions().push("super").op(0x1C).op(0x44).op(0x3E));
    a.push(1).op(0x43).op(0x87, {1}).op(0x17);
    a = reg(a, 1).push("__proto__").push(proto).op(0x1C).op(0x4F).push(0);
    return reg(a, 1).push("f").op(0x52);
}

// function f() with _parent and _global preloaded, called on the main
// timeline: typeof r1 (no parent takes no register).
Actions preload_without_parent() {
    std::vector<uint8_t> b = body(Actions().op(0x96, {4, 1}).op(0x44).trace());
    Actions a;
    a.op(0x8E, {'f', 0, 0, 0, 3, 0x80, 0x01, uint8_t(b.size()), uint8_t(b.size() >> 8)}).raw(b);
    return a.push(0).push("f").op(0x3D);
}

// function f() { return typeof this; } as DefineFunction2 with `flags`,
// called; or typeof r1 instead.
Actions this_variable(uint8_t flags, bool r1 = false) {
    std::vector<uint8_t> b = body((r1 ? reg(Actions(), 1) : Actions().push("this").op(0x1C)).op(0x44).op(0x3E));
    Actions a;
    a.op(0x8E, {'f', 0, 0, 0, 2, flags, 0, uint8_t(b.size()), uint8_t(b.size() >> 8)}).raw(b);
    return a.push(0).push("f").op(0x3D);
}

// r1 = {}; r1.f = function () { return typeof super; } as DefineFunction2
// with `flags` (or typeof r1 instead); r1.f()
Actions super_variable(uint8_t flags, bool r1 = false) {
    std::vector<uint8_t> b = body((r1 ? reg(Actions(), 1) : Actions().push("super").op(0x1C)).op(0x44).op(0x3E));
    Actions a = reg(Actions().push(0).op(0x43).op(0x87, {1}).op(0x17), 1).push("f");
    a.op(0x8E, {0, 0, 0, 2, flags, 0, uint8_t(b.size()), uint8_t(b.size() >> 8)}).raw(b).op(0x4F);
    return reg(a.push(0), 1).push("f").op(0x52);
}

// What `this` is to a plain call of g, a function returning typeof this:
// r1 = {g: g}; with (r1) g(), or function f() { function g() {} return g(); } f().
Actions this_of_plain_call(bool in_with) {
    Actions g;
    define_function2(g, "g", 0, Actions().push("this").op(0x1C).op(0x44).op(0x3E));
    Actions call = Actions().push(0).push("g").op(0x3D);
    if (!in_with) {
        Actions a;
        return define_function2(a, "f", 0, Actions(g).raw(body(call)).op(0x3E)).push(0).push("f").op(0x3D);
    }
    Actions a = reg(g.push(0).op(0x43).op(0x87, {1}).op(0x17), 1).push("g").push("g").op(0x1C).op(0x4F);
    std::vector<uint8_t> b = body(call);
    return reg(a, 1).op(0x94, {uint8_t(b.size()), uint8_t(b.size() >> 8)}).raw(b);
}

// setInterval(function () {}, 1000); Object.registerClass("x", c), with
// c a function or not: timers and classes share nothing.
Actions register_after_timer(bool function) {
    Actions a;
    a.push(1000);
    anonymous_function(a, {}, Actions());
    a.push(2).push("setInterval").op(0x3D).op(0x17);
    if (function) anonymous_function(a, {}, Actions());
    else a.push(12);
    return a.push("x").push(2).push("Object").op(0x1C).push("registerClass").op(0x52);
}

// v = "root"; f = function () { var v = "f"; return function () { return v; }; }; f()()
Actions inner_function_variable() {
    Actions inner;
    anonymous_function(inner.push("v").push("f").op(0x3C), {}, Actions().push("v").op(0x1C).op(0x3E)).op(0x3E);
    Actions a;
    a.push("v").push("root").op(0x1D).push("f");
    anonymous_function(a, {}, inner).op(0x1D);
    return a.push(0).push(0).push("f").op(0x3D).push("").op(0x52);
}

// r1 = {b: 1}; with (r1) { var b = 2; var c = 3; } r1[name]
Actions var_in_with(const char* name) {
    std::vector<uint8_t> b = body(Actions().push("b").push(2).op(0x3C).push("c").push(3).op(0x3C));
    Actions a;
    a.push("b").push(1).push(1).op(0x43).op(0x87, {1}).op(0x94, {uint8_t(b.size()), uint8_t(b.size() >> 8)}).raw(b);
    return reg(a, 1).push(name).op(0x4E);
}

// {valueOf: function () { return "a"; }} == "a"
Actions equals_value_of() {
    Actions a;
    a.push("valueOf");
    anonymous_function(a, {}, Actions().push("a").op(0x3E));
    return a.push(1).op(0x43).push("a").op(0x49);
}

// r1 = new Array(3); r1.addProperty("length", function () { return 10; }, null); r1.push(1)
Actions push_past_length_getter() {
    Actions a;
    a = null(a.push(3).push(1).push("Array").op(0x40).op(0x87, {1}).op(0x17));
    anonymous_function(a, {}, Actions().push(10).op(0x3E));
    a = reg(a.push("length").push(3), 1).push("addProperty").op(0x52).op(0x17);
    return reg(a.push(1).push(1), 1).push("push").op(0x52);
}

// f = function () {}; delete f.prototype; typeof f.prototype
Actions delete_prototype() {
    Actions a;
    anonymous_function(a.push("f"), {}, Actions()).op(0x1D);
    a.push("f").op(0x1C).push("prototype").op(0x3A).op(0x17);
    return a.push("f").op(0x1C).push("prototype").op(0x4E).op(0x44);
}

// {valueOf: function () { trace(said); return 1; }} pushed for each of
// two operands, then the operator: the first trace tells which operand
// converted first.
Actions operand_order(uint8_t op) {
    Actions a;
    for (const char* said : {"first", "second"}) {
        a.push("valueOf");
        anonymous_function(a, {}, Actions().push(said).trace().push(1).op(0x3E));
        a.push(1).op(0x43);
    }
    return a.op(op);
}

// _focusrect: the main timeline's is a boolean that takes numbers only
// (an object turns it off; undefined, null and what is no number leave it
// as it is); a clip's is null until set, then the value as a boolean, and
// undefined or null unset it.
TEST(SwfAvm1, FocusRectOfTheMainTimelineAndOfClips) {
    using Push = std::function<void(Actions&)>;
    const struct {
        Push value;
        const char *root, *clip;
    } steps[] = {
        {[](Actions& a) { a.push(0); }, "false", "false"},
        {[](Actions& a) { a.push("abc"); }, "false", "true"},
        {[](Actions& a) { a.push(2.5); }, "true", "true"},
        {[](Actions& a) { a.push(0).push(0).op(0x0D); }, "true", "false"},  // NaN
        {[](Actions& a) { a = null(a); }, "true", "null"},
        {[](Actions& a) { a.push(0).op(0x43); }, "false", "true"},  // {}
        {[](Actions& a) { a.push(true); }, "true", "true"},
        {[](Actions& a) { a = undef(a); }, "true", "null"},
    };
    Actions a;
    a.push(1).push("mc").push(2).push("createEmptyMovieClip").op(0x3D).op(0x17);
    auto show = [&a] {
        a.push("_focusrect").op(0x1C).trace();
        a.push("mc").op(0x1C).push("_focusrect").op(0x4E).trace();
    };
    std::vector<std::string> expected = {"true", "null"};
    show();
    for (const auto& s : steps) {
        for (const char* target : {"_root", "mc"}) {
            a.push(target).op(0x1C).push("_focusrect");
            s.value(a);
            a.op(0x4F);
        }
        show();
        expected.insert(expected.end(), {s.root, s.clip});
    }
    EXPECT_EQ(run(7, a), expected);
}

// A name found nowhere on an object goes to its __resolve (SWF 6 on), for
// a script's reads and method calls; converting the object to a number
// does not ask it for valueOf.
TEST(SwfAvm1, ResolveAnswersForMissingMembers) {
    Actions a;
    a.push("o").push(0).push("Object").op(0x40).op(0x1D);
    a.push("o").op(0x1C).push("__resolve");
    anonymous_function(a, {"n"}, Actions().push("n").op(0x1C).trace().push("r:").push("n").op(0x1C).op(0x47).op(0x3E));
    a.op(0x4F);
    a.push("o").op(0x1C).push("foo").op(0x4E).trace();               // trace(o.foo)
    a.push(0).push("o").op(0x1C).push("bar").op(0x52).op(0x17);       // o.bar()
    a.push(1).push("o").op(0x1C).op(0x47).trace();                    // trace(1 + o)
    EXPECT_EQ(run(7, a), (std::vector<std::string>{"foo", "r:foo", "bar", "NaN"}));
    EXPECT_EQ(run(5, a), (std::vector<std::string>{"undefined", "NaN"}));
}

TEST(SwfAvm1, ExpressionsTraceLikeThePlayer) {
    struct Case {
        int version;
        Actions code;
        const char* traced;
    };
    Case cases[] = {
        {7, Actions().push(0.1).push(0.2).op(0x47), "0.3"},
        // new of what is no function makes nothing; Accessibility is an object with Flash 6 methods
        {7, Actions().push(0).push("Key").op(0x40).op(0x44), "undefined"},
        {6, Actions().push(0).push("Accessibility").op(0x1C).push("isActive").op(0x52), "false"},
        {5, Actions().push("Accessibility").op(0x1C).push("isActive").op(0x4E).op(0x44), "undefined"},
        // ASnative(100, 0)("&") is escape; ASnative(100) is nothing
        {7, Actions().push("&").push(1).push(0).push(100).push(2).push("ASnative").op(0x3D).push("").op(0x52), "%26"},
        {7, Actions().push(100).push(1).push("ASnative").op(0x3D), "undefined"},
        // ASnative(200, 17)(2, 3) is Math.pow; a number Math has no function for gives NaN
        {7, Actions().push(3).push(2).push(2).push(17).push(200).push(2).push("ASnative").op(0x3D).push("").op(0x52), "8"},
        {7, Actions().push(1).push(1).push(50).push(200).push(2).push("ASnative").op(0x3D).push("").op(0x52), "NaN"},
        // Function(x) gives x; Function() a bare object
        {7, Actions().push("x").push(1).push("Function").op(0x3D), "x"},
        {7, Actions().push(0).push("Function").op(0x3D).op(0x44), "object"},
        {7, Actions().push(0).push("Function").op(0x3D).push("__proto__").op(0x4E).op(0x44), "undefined"},
        // the flash packages are Flash 8's
        {7, Actions().push("flash").op(0x1C).op(0x44), "undefined"},
        {8, Actions().push("flash").op(0x1C).push("geom").op(0x4E).push("Point").op(0x4E).op(0x44), "function"},
        {7, Actions().push("a").push(1).op(0x47), "a1"},
        // {} + {} is a number; {} + "s" joins its text
        {7, Actions().push(0).op(0x43).push(0).op(0x43).op(0x47), "NaN"},
        {7, Actions().push(0).op(0x43).push("s").op(0x47), "[object Object]s"},
        {7, Actions().push(1).push(0).op(0x0D), "Infinity"},
        {7, Actions().push(-1).push(0).op(0x0D), "-Infinity"},
        {7, Actions().push(0).push(0).op(0x0D), "NaN"},
        {4, Actions().push(1).push(0).op(0x0D), "#ERROR#"},
        {7, Actions().push(1e15), "1e+15"},
        {7, Actions().push(123456789012345680.0), "1.23456789012346e+17"},
        {7, Actions().push(-0.0), "0"},
        {7, Actions().push(1.0 / 3), "0.333333333333333"},
        // an exponent below 0.00001 only
        {7, Actions().push(-0.0000123456789012345678), "-0.0000123456789012346"},
        {7, Actions().push(0.0000054), "5.4e-6"},
        {7, Actions().push(0.00054), "0.00054"},
        // undefined in a string: empty before SWF 7; trace itself always says it
        {6, undef(Actions().push("x")).op(0x21), "x"},
        {7, undef(Actions().push("x")).op(0x21), "xundefined"},
        {6, undef(Actions()), "undefined"},
        {6, undef(Actions()).op(0x4A), "0"},
        {7, undef(Actions()).op(0x4A), "NaN"},
        {7, Actions().push(" 12").op(0x4A), "12"},
        {7, Actions().push("0x1F").op(0x4A), "31"},
        {7, Actions().push("12px").op(0x4A), "NaN"},
        {7, Actions().push(4294967295.0).op(0x18), "-1"},
        {7, Actions().push_int(-1).push_int(0).op(0x65), "4294967295"},
        {8, Actions().push_int(-1).push_int(0).op(0x65), "-1"},
        {7, Actions().push_int(1).push_int(31).op(0x63), "-2147483648"},
        {7, Actions().push_int(6).push_int(3).op(0x62), "5"},
        {7, Actions().push(7.5).push(2).op(0x3F), "1.5"},
        {7, undef(null(Actions())).op(0x49), "true"},
        {7, undef(null(Actions())).op(0x66), "false"},
        {7, Actions().push("5").push(5).op(0x49), "true"},
        {7, Actions().push("5").push(5).op(0x66), "false"},
        {7, equals_value_of(), "true"},  // what valueOf gives compares as it is
        {7, Actions().push("").op(0x12), "true"},
        {6, Actions().push("abc").op(0x12), "true"},  // strings are numbers as booleans before SWF 7
        {7, Actions().push("abc").op(0x12), "false"},
        {4, Actions().push(2).push(2).op(0x0E), "1"},
        // SWF 4 comparisons give booleans, which its code writes as 1 and 0
        {4, Actions().push(2).push(2).op(0x0E).op(0x44), "boolean"},
        {4, Actions().op(0x96, {5, 1}), "1"},
        {7, Actions().push("a").push(1).op(0x48), "undefined"},
        {7, Actions().push("a").push("b").op(0x48), "true"},
        {7, Actions().push(3).push(2).op(0x67), "true"},
        {7, Actions().push(std::nan("")).push(2).op(0x48), "undefined"},  // NaN against a number
        {7, Actions().push(2).push(std::nan("")).op(0x67), "undefined"},
        // {} < 0 and 0 < {}: an object with no primitive compares false, not undefined
        {7, Actions().push(0).op(0x43).push(0).op(0x48), "false"},
        {7, Actions().push(0).push(0).op(0x43).op(0x48), "false"},
        {7, Actions().push(1.0).op(0x44), "number"},
        {7, null(Actions()).op(0x44), "null"},
        {7, Actions().push("Hello").push(2).push(3).op(0x15), "ell"},
        {7, Actions().push("ab").push("cd").op(0x21).op(0x14), "4"},
        {7, Actions().push(65).op(0x33), "A"},
        {7, Actions().push("a").op(0x32), "97"},
        {7, Actions().push(1).push(2).op(0x4D).op(0x0B), "1"},  // 2 - 1
        {7, Actions().push(5).op(0x4C).op(0x0C).op(0x50), "26"},
        {7, Actions().push("v").push(3).op(0x1D).push("v").op(0x1C).push("v").op(0x1C).op(0x0C), "9"},
        {7, Actions().push("/:v").push(4).op(0x1D).push("_root.v").op(0x1C), "4"},
        // function f() { push "left" } f(); pop: what f left is the caller's
        {7, [] {
             Actions a;
             return define_function2(a, "f", 0, Actions().push("left")).push(0).push("f").op(0x3D).op(0x17);
         }(), "left"},
        // a level's name is read up to its digits
        {7, Actions().push("_level0undefined").op(0x1C), "_level0"},
        // a clip's trackAsMenu is its own plain property; a button's is Button's
        {7, Actions().push("trackAsMenu").push(1).push("MovieClip").op(0x1C).push("prototype").op(0x4E)
                .push("hasOwnProperty").op(0x52), "false"},
        {7, Actions().push("trackAsMenu").push(1).push("Button").op(0x1C).push("prototype").op(0x4E)
                .push("hasOwnProperty").op(0x52), "true"},
        {7, Actions().push(7).op(0x87, {2}).op(0x17).op(0x96, {4, 2}), "7"},
        {7, Actions().push(3).push(2).push(1).push(3).op(0x42), "1,2,3"},
        {7, Actions().push(3).push(2).push(1).push(3).op(0x42).push("length").op(0x4E), "3"},
        {7, Actions().push("a").push(1).push("b").push("x").push(2).op(0x43).push("b").op(0x4E), "x"},
        {7, Actions().push(3).push(1).push(2).push("Hello").push("substr").op(0x52), "ell"},
        {7, Actions().push("l").push(1).push("Hello").push("indexOf").op(0x52), "2"},
        // string indices are 32-bit integers; a substr ending before 0 counts from the end
        {7, Actions().push(4294967297.0).push(1).push("Hello").push("charAt").op(0x52), "e"},
        {7, Actions().push(-2).push(1).push(2).push("Hello").push("substr").op(0x52), "ell"},  // ends at 1 - 2
        {7, Actions().push(100).push("").push(2).push("Hello").push("indexOf").op(0x52), "-1"},
        {7, Actions().push("Hello").push(4294967298.0).push(-4294967294.0).op(0x15), "el"},
        {7, Actions().push(2).push(",").push(2).push("a,b,c").push("split").op(0x52), "a,b"},
        {7, Actions().push(73).push(0).push(72).push(3).push("String").op(0x1C).push("fromCharCode").op(0x52), "H"},
        {6, Actions().push("\xF0\x9F\x98\x8B").op(0x32), "65533"},  // ord of a character past 16 bits
        {7, Actions().push(0).push("Hello").push("toUpperCase").op(0x52), "HELLO"},
        // case beyond ASCII by the player's tables: U+0130 lowers to i, Georgian
        // capitals to the modern letters, U+03A2 and final sigma pair up
        {7, Actions().push(0).push("\xC3\x80\xC4\xB0\xCE\xA2\xE1\x82\xA0\xC7\x85").push("toLowerCase").op(0x52),
         "\xC3\xA0i\xCF\x82\xE1\x83\x90\xC7\x86"},
        {7, Actions().push(0).push("\xC3\xA0\xC3\xBF\xC5\xBF\xCF\x82\xC7\x85\xE1\xBE\xB3").push("toUpperCase").op(0x52),
         "\xC3\x80\xC5\xB8S\xCE\xA2\xC7\x84\xE1\xBE\xBC"},
        {7, Actions().push(7).push(2).push(2).push("Math").op(0x1C).push("max").op(0x52), "7"},
        {7, Actions().push(2.5).push(1).push("Math").op(0x1C).push("floor").op(0x52), "2"},
        {7, Actions().push("0x10").push(1).push("parseInt").op(0x3D), "16"},
        {7, Actions().push("3.5e2x").push(1).push("parseFloat").op(0x3D), "350"},
        // parseFloat: digits after a second dot count, the exponent wraps, fractions add up digit by digit
        {7, Actions().push("1.5.5e3").push(1).push("parseFloat").op(0x3D), "1.55"},
        {7, Actions().push("1e4294967297").push(1).push("parseFloat").op(0x3D), "10"},
        {7, Actions().push(".1499999").push(1).push("parseFloat").op(0x3D).push(0.14999990000000005).op(0x66), "true"},
        {7, Actions().push("-0x100").push(1).push("parseInt").op(0x3D), "NaN"},  // the sign goes with the 0
        // a = [1, 2]; a.push(a); a joins as empty inside itself
        {7, reg(reg(reg(Actions().push(2).push(1).push(2).op(0x42).op(0x87, {1}).op(0x17), 1).push(1), 1)
                    .push("push").op(0x52).op(0x17),
                1),
         "1,2,"},
        {7, Actions().push(0).push("x").push(1).push("Error").op(0x40).push("toString").op(0x52), "x"},
        {7, Actions().push(0).push("Error").op(0x40).push("message").op(0x4E), "Error"},
        // e = new Error(); e.message = {}; typeof(e.toString())
        {7, Actions().push(0).push("Error").op(0x40).op(0x87, {1}).push("message").push(0).op(0x43).op(0x4F).push(0)
                .op(0x96, {4, 1}).push("toString").op(0x52).op(0x44),
         "object"},
        {8, Actions().push("flash.external.ExternalInterface.available").op(0x1C), "false"},
        {7, Actions().push("System.security.sandboxType").op(0x1C), "localWithFile"},
        {6, Actions().push("$version").op(0x1C), "WIN 8,0,0,0"},
        {6, Actions().push("System.capabilities.screenColor").op(0x1C), "color"},
        {7, Actions().push(0).push("Camera").op(0x1C).push("get").op(0x52), "null"},
        // new ContextMenuItem("a", undefined, true).copy().separatorBefore
        {7, undef(Actions().push(0).op(0x96, {5, 1}))
                .push("a").push(3).push("ContextMenuItem").op(0x40).push("copy").op(0x52).push("separatorBefore").op(0x4E),
         "true"},
        {7, Actions().push("a b&\xC3\xBC").push(1).push("escape").op(0x3D), "a%20b%26%C3%BC"},
        {7, Actions().push("%41%2").push(1).push("unescape").op(0x3D), "A%2"},
        // lv = new LoadVars(); lv.decode("x=1%202&y"); lv.toString()
        {7, reg(reg(Actions().push(0).push("LoadVars").op(0x40).op(0x87, {1}).op(0x17).push("x=1%202&y").push(1), 1)
                    .push("decode").op(0x52).op(0x17).push(0), 1).push("toString").op(0x52),
         "x=1%202"},
        // SWF 4 reads the number a text starts with, and compares to 1 or 0
        {4, Actions().push("100").push("100ABC").op(0x0E), "1"},
        {4, Actions().push(1).push(1).op(0x49), "1"},
        {4, Actions().push("NaN").op(0x1C).op(0x44), "undefined"},  // SWF 4 sees no globals
        {4, Actions().push("_global").op(0x1C).op(0x44), "undefined"},
        {5, Actions().push("_global").op(0x1C).op(0x44), "undefined"},  // a name from SWF 6 on
        {6, Actions().push("_global").op(0x1C).op(0x44), "object"},
        {5, Actions().push("_root").op(0x1C).push("_global").op(0x4E).op(0x44), "undefined"},
        // delete of a name no scope has removes the global (case folded before SWF 7)
        {6, Actions().push("color").op(0x3B).push("Color").op(0x1C).op(0x44).op(0x21), "trueundefined"},
        {7, Actions().push("color").op(0x3B).push("Color").op(0x1C).op(0x44).op(0x21), "falsefunction"},
        {5, Actions().push("NaN").op(0x1C).op(0x44), "number"},
        {6, Actions().push("0x-10").op(0x4A), "-16"},
        {6, Actions().push(0).push("isFinite").op(0x3D), "false"},
        {6, Actions().push("010").op(0x4A), "8"},
        {5, Actions().push("010").op(0x4A), "10"},
        {6, Actions().push(" -010").op(0x4A), "-10"},  // not octal after spaces
        {6, Actions().push(" 0x10").op(0x4A), "NaN"},  // nor hexadecimal
        // an exponent mark and its sign need no digits
        {7, Actions().push("2e").op(0x4A), "2"},
        {7, Actions().push("-56E-").op(0x4A), "-56"},
        {7, Actions().push("-56eu").op(0x4A), "NaN"},
        // branches out of a try: to the finally code, or past the statement after it runs
        {7, try_catch_finally(false), "tfx"},
        {7, try_catch_finally(true), "tf"},
        // a caught exception drops what its try block pushed, not what it popped
        {7, Actions().push("kept").raw(body(caught(Actions().push("pushed").push("e").op(0x2A)))), "kept"},
        {7, Actions().push("a").push("b").raw(body(caught(Actions().op(0x17).push("e").op(0x2A)))), "a"},
        // Boolean() is undefined, new Boolean() false
        {7, Actions().push(0).push("Boolean").op(0x3D).op(0x44), "undefined"},
        {7, Actions().push(0).push("Boolean").op(0x40), "false"},
        // undefined names the property "undefined", not every one
        {7, reg(prop_flags(true, 1).push("a").push(1), 1).push("isPropertyEnumerable").op(0x52), "true"},
        {5, reg(prop_flags(false, 256), 1).push("a").op(0x4E), "1"},  // 256 is no version bit
        // for..in lists what is flagged for a later version, which reads as undefined
        {5, keys_of_r1(prop_flags(false, 128)), "a,"},
        // Object.prototype.p = 0; r1 = new Object(); r1.a = 1; r1.b = 2: for..in
        // visits the prototype's names first, then the newest own name first
        {7, keys_of_r1(reg(reg(Actions().push("Object").op(0x1C).push("prototype").op(0x4E).push("p").push(0).op(0x4F)
                                   .push(0).push("Object").op(0x40).op(0x87, {1}).op(0x17), 1)
                               .push("a").push(1).op(0x4F), 1)
                           .push("b").push(2).op(0x4F)),
         "p,b,a,"},
        {5, reg(prop_flags(false, 128), 1).push("a").op(0x4E), "undefined"},
        {7, interface_chain(), "true"},  // an interface brings those it extends
        // var inside with sets what the object has, and makes the rest where var would
        {7, var_in_with("b"), "2"},
        {7, var_in_with("c"), "undefined"},
        // functions close over where they were defined from SWF 6 on
        {5, inner_function_variable(), "root"},
        {6, inner_function_variable(), "f"},
        {5, operand_order(0x0A), "first"},   // Add
        {5, operand_order(0x0F), "first"},   // Less
        {5, operand_order(0x0E), "second"},  // Equals
        // targetPath(_root), targetPath("_root"): paths of clips only
        {7, Actions().push("_root").op(0x1C).op(0x45), "_level0"},
        {7, Actions().push("_root").op(0x45), "undefined"},
        // _root.createEmptyMovieClip("", 1)._name: a script's empty name stays
        {7, Actions().push(1).push("").push(2).push("_root").op(0x1C).push("createEmptyMovieClip").op(0x52)
                .push("_name").op(0x4E),
         ""},
        // createEmptyMovieClip("m", 1) and Object() as plain calls: `this` is the timeline
        {7, Actions().push(1).push("m").push(2).push("createEmptyMovieClip").op(0x3D), "_level0.m"},
        {7, Actions().push(0).push("Object").op(0x3D), "[type Object]"},
        {7, register_after_timer(true), "true"},
        {7, register_after_timer(false), "false"},
        {7, Actions().push(5).push(1).push("Object").op(0x3D), "5"},  // Object(5): a Number object
        // "true" > _root: a clip's valueOf gives the clip, which no number compares with
        {7, Actions().push("true").push("_root").op(0x1C).op(0x67), "undefined"},
        // {}.hasOwnProperty("__proto__"), {"": 1}.hasOwnProperty("")
        {7, Actions().push("__proto__").push(1).push(0).op(0x43).push("hasOwnProperty").op(0x52), "true"},
        {7, Actions().push("").push(1).push("").push(1).push(1).op(0x43).push("hasOwnProperty").op(0x52), "false"},
        {7, watch_beneath_accessor(), "3"},  // addProperty keeps the value beneath
        {7, watch_inherited(), "3"},         // a new own value replaces the inherited one
        // past the deepest nesting a getter reads the value kept beneath, which
        // the outermost write leaves
        {7, recursing_accessors(), "b"},
        {7, alternating_getters(), "130"},  // 65 deep for each property
        // a watcher nests 65 deep too, and its runs count for the property's getter
        {7, self_setting_watcher(false), "65"},
        {7, self_setting_watcher(true), "64"},
        // "foo".charCodeAt(9): SWF 5 reads the 0 past the end
        {5, Actions().push(9).push(1).push("foo").push("charCodeAt").op(0x52), "0"},
        {6, Actions().push(9).push(1).push("foo").push("charCodeAt").op(0x52), "NaN"},
        // "a,b".split(), "a,b".split(""): SWF 5 splits at commas, keeps the string whole at ""
        {5, Actions().push(0).push("a,b").push("split").op(0x52).push("length").op(0x4E), "2"},
        {6, Actions().push(0).push("a,b").push("split").op(0x52).push("length").op(0x4E), "1"},
        {5, Actions().push("").push(1).push("a,b").push("split").op(0x52).push("length").op(0x4E), "1"},
        {6, Actions().push("").push(1).push("a,b").push("split").op(0x52).push("length").op(0x4E), "3"},
        // super is undefined where the prototype is a timeline
        {7, super_above("Object"), "object"},
        {7, super_above("_root"), "undefined"},
        {7, preload_without_parent(), "object"},
        // `this` is a variable only where no register takes it and it is not suppressed
        // preloading or suppressing `this` leaves the name to the timeline
        // from SWF 6 on, to nothing before; suppressing wins over preloading
        {7, this_variable(0), "movieclip"},
        {5, this_variable(0x01), "undefined"},
        {5, this_variable(0x02), "undefined"},
        {7, this_variable(0x01), "movieclip"},
        {7, this_variable(0x02), "movieclip"},
        {7, this_variable(0x03, true), "undefined"},
        {7, this_variable(0x01, true), "movieclip"},
        // so do preloading or suppressing super, which the timeline lacks
        {7, super_variable(0), "object"},
        {7, super_variable(0x10), "undefined"},
        {7, super_variable(0x20), "undefined"},
        {7, super_variable(0x10, true), "object"},
        {7, super_variable(0x30, true), "undefined"},
        // a plain call's `this` is what had the function: the with object,
        // the activation of the function that has it as a local, or the
        // object a path names
        {7, this_of_plain_call(true), "object"},
        {7, this_of_plain_call(false), "object"},
        // o = {g: g}; "o.g"(): the object the path names
        {7, [] {
             Actions a;
             define_function2(a, "g", 0, Actions().push("this").op(0x1C).op(0x44).op(0x3E));
             a.push("o").push(0).op(0x43).op(0x1D).push("o").op(0x1C).push("g").push("g").op(0x1C).op(0x4F);
             return a.push(0).push("o.g").op(0x3D);
         }(), "object"},
        // r1 = {}; r1.__proto__ = null; 0 + r1: no valueOf to ask gives undefined
        {7, reg(null(reg(Actions().push(0).op(0x43).op(0x87, {1}).op(0x17), 1).push("__proto__")).op(0x4F).push(0), 1)
                .op(0x47),
         "NaN"},
        // [1, 2, 3].slice(1, undefined)
        {7, undef(Actions()).push(1).push(2).push(3).push(2).push(1).push(3).op(0x42).push("slice").op(0x52), "2,3"},
        // '+' is a space in form data: lv.decode("x=a+b"); lv.toString()
        {7, reg(reg(Actions().push(0).push("LoadVars").op(0x40).op(0x87, {1}).op(0x17).push("x=a+b").push(1), 1)
                    .push("decode").op(0x52).op(0x17).push(0), 1).push("toString").op(0x52),
         "x=a%20b"},
        // r1 = new String("abcd"); r1.length = "x"; delete r1.length; r1.length
        {7, reg(reg(reg(Actions().push("abcd").push(1).push("String").op(0x40).op(0x87, {1}).op(0x17), 1)
                        .push("length").push("x").op(0x4F), 1).push("length").op(0x3A).op(0x17), 1)
                .push("length").op(0x4E),
         "x"},
        {7, push_past_length_getter(), "4"},  // an array counts its own elements
        // a function's prototype, a class's or a script's, cannot be deleted
        {7, Actions().push("Object").op(0x1C).push("prototype").op(0x3A), "false"},
        {7, delete_prototype(), "object"},
        // r1 = {}; delete r1.__proto__; typeof r1.toString: nothing is inherited then
        {7, reg(reg(Actions().push(0).op(0x43).op(0x87, {1}).op(0x17), 1).push("__proto__").op(0x3A).op(0x17), 1)
                .push("toString").op(0x4E).op(0x44),
         "undefined"},
        // new Array(2, 3, 4).join("-")
        {7, reg(Actions().push(4).push(3).push(2).push(3).push("Array").op(0x40).op(0x87, {1}).op(0x17)
                     .push("-").push(1), 1).push("join").op(0x52),
         "2-3-4"},
    };
    for (Case& c : cases) {
        std::vector<std::string> out = run(c.version, c.code.trace());
        ASSERT_FALSE(out.empty()) << c.traced;
        EXPECT_EQ(out[0], c.traced) << "SWF " << c.version;
    }
}

// [10, 9, 1, s1, s2].sort(options), or .sort(fn) with a function in register 1.
Actions sorted(std::vector<double> options, bool with_function, const char* s1 = "a", const char* s2 = "B") {
    Actions a;
    for (double o : options) a.push(o);
    if (with_function) a = reg(a, 1);
    a.push(double(options.size() + with_function));
    a.push(s2).push(s1).push(1).push(9).push(10).push(5).op(0x42);
    return a.push("sort").op(0x52);
}

TEST(SwfAvm1, ArraySortOrdersAsThePlayer) {
    struct Case {
        Actions code;
        const char* traced;
    };
    // function (x, y) { return 1; }: a comparator that contradicts itself
    Actions liar;
    define_function2(liar, "", 2, Actions().push(1).op(0x3E));
    liar.op(0x87, {1}).op(0x17);
    // "a" and "B" order one way by code unit and the other ignoring case.
    Case cases[] = {
        {sorted({}, false), "1,10,9,B,a"},
        {sorted({16}, false), "1,9,10,B,a"},
        {sorted({1}, false), "1,10,9,a,B"},
        {sorted({2}, false), "a,B,9,10,1"},
        {sorted({1 | 2}, false), "B,a,9,10,1"},
        {sorted({8}, false), "2,0,1,4,3"},
        {sorted({4}, false), "1,10,9,B,a"},
        {sorted({4}, false, "a", "A"), "1,10,9,A,a"},
        {sorted({1 | 4}, false, "a", "A"), "0"},  // equal ignoring case: not unique
        {Actions(liar).raw(body(sorted({}, true))), "10,9,1,a,B"},
    };
    for (Case& c : cases) {
        std::vector<std::string> out = run(7, c.code.trace());
        ASSERT_FALSE(out.empty()) << c.traced;
        EXPECT_EQ(out[0], c.traced);
    }
}

// a = [values...] in register 1, then `then`.
Actions array_in_r1(std::vector<double> values, const Actions& then) {
    Actions a;
    for (size_t i = values.size(); i-- > 0;) a.push(values[i]);
    a.push(double(values.size())).op(0x42).op(0x87, {1}).op(0x17);
    return a.raw(body(then));
}

// r1[name] = value
Actions set_in_r1(Actions a, double name, double value) { return reg(a, 1).push(name).push(value).op(0x4F); }

// Arrays are objects whose elements are properties "0", "1", ... and whose
// length follows the highest one written, as a 32-bit integer.
TEST(SwfAvm1, ArraysKeepElementsAsProperties) {
    struct Case {
        Actions code;
        const char* traced;
    };
    Case cases[] = {
        // a = []; a[2] = 1; a[0] = 1: holes are no properties, newest first
        {keys_of_r1(set_in_r1(set_in_r1(array_in_r1({}, Actions()), 2, 1), 0, 1)), "0,2,"},
        {reg(set_in_r1(array_in_r1({}, Actions()), 2, 1), 1).push("length").op(0x4E), "3"},
        // a[4294967297] is element 1
        {reg(set_in_r1(array_in_r1({}, Actions()), 4294967297.0, 1), 1).push("length").op(0x4E), "2"},
        // a[2147483647] wraps the length round to -2147483648, cutting 0..3 off
        {keys_of_r1(set_in_r1(set_in_r1(array_in_r1({5, 6, 7, 8}, Actions()), -5, 1), 2147483647.0, 1)),
         "2147483647,-5,"},
        // [1, 2, 3].reverse(): the ends are written again, the middle stays
        {keys_of_r1(reg(array_in_r1({1, 2, 3}, Actions()).push(0), 1).push("reverse").op(0x52).op(0x17)), "2,0,1,"},
        // [1, 2, 3].unshift(9): every element moves, the new ones last
        {keys_of_r1(reg(array_in_r1({1, 2, 3}, Actions()).push(9).push(1), 1).push("unshift").op(0x52).op(0x17)),
         "0,1,2,3,"},
        // a = [1, 2, 3]; a.length = 1
        {reg(reg(array_in_r1({1, 2, 3}, Actions()), 1).push("length").push(1).op(0x4F), 1), "1"},
        // new Array(-1).length
        {Actions().push(-1).push(1).push("Array").op(0x40).push("length").op(0x4E), "-1"},
        // [1, 2].splice(undefined) changes nothing and gives undefined
        {undef(Actions()).push(1).push(2).push(1).push(2).op(0x42).push("splice").op(0x52), "undefined"},
        // an InitArray count no array can have takes nothing
        {Actions().push("a").push(4294967297.0).op(0x42), "undefined"},
        // o = {0: "a", 1: "b", length: 2}; o.__proto__ = Array.prototype; o.join("-")
        {reg(reg(Actions().push("0").push("a").push("1").push("b").push("length").push(2).push(3).op(0x43)
                         .op(0x87, {1}).op(0x17),
                     1)
                     .push("__proto__").push("Array").op(0x1C).push("prototype").op(0x4E).op(0x4F)
                     .push("-").push(1),
                 1)
                 .push("join").op(0x52),
         "a-b"},
    };
    for (Case& c : cases) {
        std::vector<std::string> out = run(7, c.code.trace());
        ASSERT_FALSE(out.empty()) << c.traced;
        EXPECT_EQ(out[0], c.traced);
    }
}

// Appends function (params) { code }(args...): the arguments go on first, the last first.
Actions call_new_function(Actions a, const std::vector<double>& args, const std::vector<std::string>& params,
                          const Actions& code) {
    for (size_t i = args.size(); i-- > 0;) a.push(args[i]);
    a.push(double(args.size()));
    return anonymous_function(a, params, code).push("").op(0x52);
}

// function (a, b) { var c = a + b; a = 10; return function () { return a + b + c; }; }(1, 2)()
Actions closure_over_locals() {
    Actions inner = Actions().push("a").op(0x1C).push("b").op(0x1C).op(0x47).push("c").op(0x1C).op(0x47).op(0x3E);
    Actions outer = Actions().push("c").push("a").op(0x1C).push("b").op(0x1C).op(0x47).op(0x3C);
    outer.push("a").push(10).op(0x1D);
    anonymous_function(outer, {}, inner).op(0x3E);
    // The inner call's argument count goes on first.
    return call_new_function(Actions().push(0), {1, 2}, {"a", "b"}, outer).push("").op(0x52);
}

// A function's variables, wherever the interpreter keeps them: each case
// leaves one value.
TEST(SwfAvm1, LocalVariablesOfFunctions) {
    // function (A) { var B = A; return b + a; }(5): names in any letter case before SWF 7
    Actions any_case =
        Actions().push("B").push("A").op(0x1C).op(0x3C).push("b").op(0x1C).push("a").op(0x1C).op(0x47).op(0x3E);
    // function () { var v0 = 0; ... var v19 = 19; return v0 + v10 + v19; }(): more than a few
    Actions many;
    for (int i = 0; i < 20; ++i) many.push("v" + std::to_string(i)).push(i).op(0x3C);
    many.push("v0").op(0x1C).push("v10").op(0x1C).op(0x47).push("v19").op(0x1C).op(0x47).op(0x3E);
    // function (o) { return eval("o.p"); }({p: 7}): a path from a parameter
    Actions path_call = Actions().push("p").push(7).push(1).op(0x43).push(1);
    anonymous_function(path_call, {"o"}, Actions().push("o.p").op(0x1C).op(0x3E)).push("").op(0x52);
    // function (x) { var f = function () { return x; }; x = 2; return f(); }(1):
    // the inner function sees the variable, not the value it had
    Actions later = Actions().push("f");
    anonymous_function(later, {}, Actions().push("x").op(0x1C).op(0x3E)).op(0x3C);
    later.push("x").push(2).op(0x1D).push(0).push("f").op(0x3D).op(0x3E);
    struct Case {
        int version;
        Actions code;
        const char* traced;
    } cases[] = {
        {6, call_new_function(Actions(), {5}, {"A"}, any_case), "10"},
        {7, call_new_function(Actions(), {5}, {"A"}, any_case), "NaN"},
        {7, call_new_function(Actions(), {}, {}, many), "29"},
        {7, path_call, "7"},
        {7, call_new_function(Actions(), {1}, {"x"}, later), "2"},
        {7, closure_over_locals(), "15"},
    };
    for (Case& c : cases) {
        std::vector<std::string> out = run(c.version, c.code.trace());
        ASSERT_FALSE(out.empty()) << c.traced;
        EXPECT_EQ(out[0], c.traced) << "SWF " << c.version;
    }
}

TEST(SwfAvm1, FunctionsRegistersAndRecursion) {
    Actions a;
    // function sq(a) { return a * a; } trace(sq(12));
    define_function2(a, "sq", 1, reg(reg(Actions(), 1), 1).op(0x0C).op(0x3E));
    a.push(12).push(1).push("sq").op(0x3D).trace();
    // A function value in a register, called with two arguments through CallMethod.
    define_function2(a, "", 2, reg(reg(Actions(), 1), 2).op(0x0B).op(0x3E));
    a.op(0x87, {3}).op(0x17).push(10).push(30).push(2);
    a = undef(reg(a, 3)).op(0x52).trace();
    EXPECT_EQ(run(7, a, 2), (std::vector<std::string>{"144", "20", "next"}));
    // function f() { return f(); } f(); trace("after"): past the recursion
    // limit the player abandons the whole block and plays on.
    Actions endless;
    define_function2(endless, "f", 0, Actions().push(0).push("f").op(0x3D).op(0x3E));
    endless.push(0).push("f").op(0x3D).op(0x17).push("after").trace();
    EXPECT_EQ(run(7, endless, 2), (std::vector<std::string>{"next"}));
}

TEST(SwfAvm1, AnExceptionInATimerLeavesTheOthersDue) {
    // setTimeout(function () { throw "x"; }, 1); setTimeout(function () { trace("second"); }, 1);
    Actions a;
    define_function2(a.push(1), "", 0, Actions().push("x").op(0x2A));
    a.push(2).push("setTimeout").op(0x3D).op(0x17);
    define_function2(a.push(1), "", 0, Actions().push("second").trace());
    a.push(2).push("setTimeout").op(0x3D).op(0x17);
    std::vector<std::string> out = run(7, a, 3);
    EXPECT_NE(std::find(out.begin(), out.end(), "Warning: Uncaught exception, x"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "second"), out.end());
}

// for (r1 = 0; r1 < n; ++r1) { body } with the movie's register 1.
Actions counted_loop(int n, const Actions& body_code) {
    Actions test = reg(Actions(), 1).push(n).op(0x48).op(0x12);
    Actions step = reg(Actions(), 1).op(0x50).op(0x87, {1}).op(0x17);
    std::vector<uint8_t> b = body(body_code), t = body(test), st = body(step);
    int skip = int(b.size() + st.size()) + 5, back = -int(t.size() + 5 + b.size() + st.size() + 5);
    Actions a = Actions().push(0).op(0x87, {1}).op(0x17);
    a.raw(t).op(0x9D, {uint8_t(skip), uint8_t(skip >> 8)}).raw(b).raw(st);
    return a.op(0x99, {uint8_t(back), uint8_t(back >> 8)});
}

TEST(SwfAvm1, GarbageIsCollectedWhileAScriptRuns) {
    // function make(i) { return {n: i, child: {v: i, a: new Array(10000)}}; }
    // for (i = 0; i < 600; ++i) this["k" + i % 30] = make(i);
    // trace(k7.child.v); trace(k7.child.a.length);
    // Each pass drops what make built 30 passes before: far more than the
    // script memory holds in one tick unless the collector runs inside the
    // loop, and inside the called function while its values are on the stack.
    Actions make = reg(Actions().push("n"), 1).push("child").push("v");
    make = reg(make, 1).push("a").push(10000).push(1).push("Array").op(0x40).push(2).op(0x43);
    make.push(2).op(0x43).op(0x3E);
    Actions a;
    define_function2(a, "make", 1, make);
    Actions keep = reg(Actions().push("k"), 1).push(30).op(0x3F).op(0x21);
    keep = reg(keep, 1).push(1).push("make").op(0x3D).op(0x1D);
    a.raw(body(counted_loop(600, keep)));
    a.push("k7").op(0x1C).push("child").op(0x4E).op(0x4C).push("v").op(0x4E).trace();
    a.push("a").op(0x4E).push("length").op(0x4E).trace();
    EXPECT_EQ(run(7, a, 2), (std::vector<std::string>{"577", "10000", "next"}));
}

TEST(SwfAvm1, BitmapPixelsCountAgainstTheScriptMemory) {
    // for (i = 0; i < 10; ++i) this["k" + i] = new flash.display.BitmapData(2880, 2880); trace("done");
    // Ten such bitmaps hold 330 MB, past the 128 MB scripts may hold: the
    // script is stopped and the movie plays on.
    Actions keep = reg(Actions().push("k"), 1).op(0x47).push(2880).push(2880).push(2).push("flash").op(0x1C);
    keep.push("display").op(0x4E).push("BitmapData").op(0x53).op(0x1D);
    Actions a;
    a.raw(body(counted_loop(10, keep))).push("done").trace();
    EXPECT_EQ(run(8, a, 2), (std::vector<std::string>{"next"}));
}

// call(2) runs frame 2's scripts at once (they trace "next"), by number
// or by path and number, by an object's text ([2], whose value is no
// number), or by a number that wraps to 2 in 32 bits.
TEST(SwfAvm1, CallRunsAFramesScriptsAtOnce) {
    EXPECT_EQ(run(7, Actions().push("2").op(0x9E).push("back").trace()), (std::vector<std::string>{"next", "back"}));
    EXPECT_EQ(run(7, Actions().push("_root:2").op(0x9E)), std::vector<std::string>{"next"});
    EXPECT_EQ(run(7, Actions().push(2).push(1).op(0x42).op(0x9E)), std::vector<std::string>{"next"});
    EXPECT_EQ(run(7, Actions().push(4294967298.0).op(0x9E)), std::vector<std::string>{"next"});
}

// Clip "s" takes itself off the stage by sending the main timeline to a
// frame without it: after the call or `new` that did so its script stops,
// but not after other actions, nor after a call on undefined (nothing is
// called); a script that began on a removed clip (its unload handler) runs on.
TEST(SwfAvm1, AScriptStopsAfterACallThatRemovedItsClip) {
    auto leave = [] { return Actions().op(0x8B, {'_', 'p', 'a', 'r', 'e', 'n', 't', 0}).goto_frame(1).op(0x8B, {0}); };
    struct Case {
        Actions script;
        std::vector<std::string> traced;
    } cases[] = {
        {Actions().push(2).push(1).push("_parent").op(0x1C).push("gotoAndStop").op(0x52).push("no").trace(), {}},
        {leave().push("on").trace().push(0).push("bogus").op(0x3D).push("no").trace(), {"on"}},
        {leave().push(0).push("nothing").op(0x1C).push("f").op(0x52).push(0).push("nothing").op(0x1C).push("f")
             .op(0x53).push("on").trace().push(0).push("Bogus").op(0x40).push("no").trace(),
         {"on"}},
    };
    for (const Case& c : cases) {
        MovieWriter m(7, 10, 10, 12);
        m.action(Actions().stop());
        Timeline sprite;
        sprite.action(c.script);
        sprite.show_frame();
        m.define_sprite(1, sprite);
        Place p = named_place(1, "s");
        p.clip_events = {{swf::clip_event::Unload, 0,
                          Actions().push("unload").trace().push(0).push("bogus").op(0x3D).push("on").trace()}};
        m.place(p);
        m.show_frame();
        m.remove(1);
        m.show_frame();
        std::vector<std::string> want = c.traced;
        want.insert(want.end(), {"unload", "on"});
        EXPECT_EQ(played(m, 2), want) << c.traced.size();
    }
}

// tellTarget("_parent") { trace(this); trace(this._name); } in clip "s":
// `this` stays the clip whose script it is.
TEST(SwfAvm1, ThisIsTheScriptsOwnClipUnderTellTarget) {
    MovieWriter m(6, 10, 10, 12);
    Timeline sprite;
    sprite.action(Actions().op(0x8B, {'_', 'p', 'a', 'r', 'e', 'n', 't', 0}).push("this").op(0x1C).trace()
                      .push("this._name").op(0x1C).trace().op(0x8B, {0}));
    sprite.show_frame();
    place_sprite(m, sprite, "s");
    m.show_frame();
    EXPECT_EQ(played(m, 1), (std::vector<std::string>{"_level0.s", "s"}));
}

// Clip "s" holds "c" in its first frame only. Its script: v = "s";
// tellTarget("c") { _parent.gotoAndStop(2); trace(v); } then
// tellTarget("_parent") gotoAndStop(2) (the main timeline's frame 2 has no
// "s"); w = "root"; trace(_root.w). A target gone from the stage hands its
// variables to the script's own clip, and to _root once that went too.
TEST(SwfAvm1, ARemovedTargetHandsItsVariablesOn) {
    MovieWriter m(6, 10, 10, 12);
    m.action(Actions().stop());
    Timeline c;
    c.show_frame();
    m.define_sprite(1, c);
    Timeline s;
    s.place(named_place(1, "c"));
    Actions a = Actions().push("v").push("s").op(0x1D).op(0x8B, {'c', 0});
    a.push(2).push(1).push("_parent").op(0x1C).push("gotoAndStop").op(0x52).op(0x17);
    a.push("v").op(0x1C).trace().op(0x8B, {0});
    a.op(0x8B, {'_', 'p', 'a', 'r', 'e', 'n', 't', 0}).goto_frame(1).op(0x8B, {0});
    a.push("w").push("root").op(0x1D).push("_root").op(0x1C).push("w").op(0x4E).trace();
    s.action(a);
    s.show_frame();
    s.remove(1);
    s.show_frame();
    m.define_sprite(2, s);
    m.place(named_place(2, "s"));
    m.show_frame();
    m.remove(1);
    m.show_frame();
    EXPECT_EQ(played(m, 1), (std::vector<std::string>{"s", "root"}));
}

// A value a script leaves on the stack reaches the next script of the
// same frame, not the next frame's.
TEST(SwfAvm1, TheStackCarriesOverWithinATickOnly) {
    MovieWriter m(7, 10, 10, 12);
    m.action(Actions().push("left"));
    m.action(Actions().trace().push("left again"));
    m.show_frame();
    m.action(Actions().trace());
    m.action(Actions().stop());
    m.show_frame();
    EXPECT_EQ(played(m, 2), (std::vector<std::string>{"left", "undefined"}));
}

// The constant pool a block declares last is the next block's, even in
// the next frame, until one declares another.
TEST(SwfAvm1, TheConstantPoolCarriesOverToTheNextBlocks) {
    MovieWriter m(7, 10, 10, 12);
    m.action(Actions().constant_pool({"kept"}));
    m.action(Actions().push_constant(0).trace());
    m.show_frame();
    m.action(Actions().push_constant(0).trace().constant_pool({"new"}).push_constant(0).trace());
    m.action(Actions().stop());
    m.show_frame();
    EXPECT_EQ(played(m, 2), (std::vector<std::string>{"kept", "kept", "new"}));
}

// a = {}; a.__proto__ = a; trace(a.foo); trace("on"): a looking-up that
// goes round the chain stops the whole script; the next frame runs.
TEST(SwfAvm1, APrototypeLoopStopsTheScript) {
    Actions a;
    a.push("a").push(0).op(0x43).op(0x1D);
    a.push("a").op(0x1C).push("__proto__").push("a").op(0x1C).op(0x4F);
    a.push("a").op(0x1C).push("foo").op(0x4E).trace().push("on").trace();
    EXPECT_EQ(run(7, a, 2), (std::vector<std::string>{"next"}));
}

// BitmapData's methods do nothing and answer -1 with too few arguments or
// a rectangle missing a field, -2/-3/-4 for a source that is no bitmap, a
// disposed one or no rectangle, and 0 when done; an argument given as
// undefined is converted, not defaulted.
TEST(SwfAvm1, BitmapDataMethodsCheckTheirArguments) {
    // The stack for a call: push its arguments (last first), then
    // r1.method(...); trace the answer, then r1.getPixel32(0, 0).
    using Push = std::function<void(Actions&)>;
    auto rect = [](Actions& a) {
        a.push("x").push(0).push("y").push(0).push("width").push(2).push("height").push(2).push(4).op(0x43);
    };
    auto back = [](Actions& a) {  // from (2, 2) back to (0, 0)
        a.push("x").push(2).push("y").push(2).push("width").push(-2).push("height").push(-2).push(4).op(0x43);
    };
    auto no_width = [](Actions& a) { a.push("x").push(0).push("y").push(0).push("height").push(2).push(3).op(0x43); };
    auto num = [](double v) { return Push([v](Actions& a) { a.push(v); }); };
    auto bitmap = [](Actions& a) {  // new BitmapData(3, 3, true, 0xAABBCCDD)
        a.push(2864434397.0).push(true).push(3).push(3).push(4).push("flash").op(0x1C).push("display").op(0x4E);
        a.push("BitmapData").op(0x53);
    };
    auto self = [](Actions& a) { a = reg(a, 1); };
    auto disposed = [bitmap](Actions& a) {  // r2 = new BitmapData(...); r2.dispose(); r2
        bitmap(a);
        a.op(0x87, {2}).op(0x17);
        a = reg(a.push(0), 2).push("dispose").op(0x52).op(0x17);
        a = reg(a, 2);
    };
    struct Case {
        const char* method;
        std::vector<Push> args;
        std::vector<std::string> traced;  // the answer, then the first pixel
    } cases[] = {
        {"fillRect", {rect}, {"-1", "-1430532900"}},
        {"fillRect", {no_width, num(0)}, {"-1", "-1430532900"}},
        {"fillRect", {rect, num(0)}, {"0", "0"}},
        {"fillRect", {back, num(0)}, {"0", "0"}},
        {"setPixel32", {num(0), num(0)}, {"-1", "-1430532900"}},
        {"setPixel32", {num(9), num(9), num(0)}, {"0", "-1430532900"}},
        {"scroll", {num(1)}, {"-1", "-1430532900"}},
        {"noise", {num(1), num(0), num(-1)}, {"0", "-16777216"}},                // a high end below 0 is 0
        {"noise", {num(1), num(10), num(2), num(8)}, {"0", "167772160"}},        // high below low: low
        {"noise", {num(1), num(0), num(255), [](Actions& a) { a.op(0x96, {3}); }}, {"0", "-16777216"}},  // no channels
        {"copyChannel", {self, rect, rect, num(1)}, {"-1", "-1430532900"}},
        {"copyChannel", {num(0), rect, rect, num(1), num(1)}, {"-2", "-1430532900"}},
        {"copyChannel", {disposed, rect, rect, num(1), num(1)}, {"-3", "-1430532900"}},
        {"copyChannel", {self, no_width, rect, num(1), num(1)}, {"-4", "-1430532900"}},
        {"getColorBoundsRect", {num(0xFFFFFF)}, {"-1", "-1430532900"}},
    };
    for (const Case& c : cases) {
        Actions a;
        bitmap(a);
        a.op(0x87, {1}).op(0x17);
        // Arguments are pushed last first; a source bitmap is r1 itself.
        for (size_t i = c.args.size(); i-- > 0;) c.args[i](a);
        a = reg(a.push(int(c.args.size())), 1).push(c.method).op(0x52).trace();
        a = reg(a.push(0).push(0).push(2), 1).push("getPixel32").op(0x52).trace();
        std::vector<std::string> want = c.traced;
        want.push_back("next");
        EXPECT_EQ(run(8, a, 2), want) << c.method << " with " << c.args.size();
    }
    // new BitmapData(2, 2, undefined) is opaque; its properties enumerate.
    Actions a;
    a.op(0x96, {3}).push(2).push(2).push(3).push("flash").op(0x1C).push("display").op(0x4E);
    a.push("BitmapData").op(0x53).push("transparent").op(0x4E).trace();
    a.push("width").push(1).push("flash").op(0x1C).push("display").op(0x4E).push("BitmapData").op(0x4E);
    a.push("prototype").op(0x4E).push("isPropertyEnumerable").op(0x52).trace();
    EXPECT_EQ(run(8, a, 2), (std::vector<std::string>{"false", "true", "next"}));
}

// flash.geom's Matrix and Rectangle as the player wrote them in
// ActionScript: a missing createBox rotation is NaN, Rectangle's tests are
// && chains where a comparison with NaN gives undefined, its Math.min and
// max give NaN, and only another Rectangle can be equal.
TEST(SwfAvm1, GeomMethodsAsThePlayerWroteThem) {
    using Push = std::function<void(Actions&)>;
    auto num = [](double v) { return Push([v](Actions& a) { a.push(v); }); };
    auto object = [](std::vector<std::pair<const char*, double>> fields) {
        return Push([fields](Actions& a) {
            for (auto& f : fields) a.push(f.first).push(f.second);
            a.push(int(fields.size())).op(0x43);
        });
    };
    struct Case {
        const char* cls;
        std::vector<double> made_with;
        const char* method;
        std::vector<Push> args;
        const char* traced;  // the answer, or the object when the answer is undefined
    } cases[] = {
        {"Matrix", {}, "createBox", {num(2), num(3)}, "(a=NaN, b=NaN, c=NaN, d=NaN, tx=0, ty=0)"},
        {"Matrix", {}, "createBox", {num(2), num(3), num(0), num(5)}, "(a=2, b=0, c=0, d=3, tx=5, ty=0)"},
        {"Matrix", {}, "createGradientBox", {num(200), num(300)},
         "(a=0.1220703125, b=0, c=0, d=0.18310546875, tx=100, ty=150)"},
        {"Rectangle", {1, 3, 5, 7}, "contains", {num(1), num(2)}, "false"},
        {"Rectangle", {1, 3, 5, 7}, "contains", {num(4), num(NAN)}, "undefined"},
        {"Rectangle", {1, 3, 5, 7}, "contains", {}, "undefined"},
        {"Rectangle", {1, 3, 5, 7}, "containsRectangle", {object({{"x", 5}, {"y", 5}, {"width", NAN}, {"height", 1}})},
         "undefined"},
        {"Rectangle", {1, 3, 5, 7}, "equals", {object({{"x", 1}, {"y", 3}, {"width", 5}, {"height", 7}})}, "false"},
        {"Rectangle", {1, 3, 5, 7}, "intersection", {}, "(x=0, y=0, w=0, h=0)"},
        {"Rectangle", {1, 3, 5, 7}, "union", {object({{"x", 1}, {"y", 3}, {"width", 5}})}, "(x=1, y=3, w=5, h=NaN)"},
    };
    for (const Case& c : cases) {
        // r1 = new flash.geom.Class(made_with); trace(r1.method(args) ?? r1)
        Actions a;
        for (size_t i = c.made_with.size(); i-- > 0;) a.push(c.made_with[i]);
        a.push(int(c.made_with.size())).push("flash").op(0x1C).push("geom").op(0x4E).push(c.cls).op(0x53);
        a.op(0x87, {1}).op(0x17);
        for (size_t i = c.args.size(); i-- > 0;) c.args[i](a);
        a = reg(a.push(int(c.args.size())), 1).push(c.method).op(0x52);
        if (std::string(c.method).rfind("create", 0) == 0) a = reg(a.op(0x17), 1);
        a.trace();
        EXPECT_EQ(run(8, a, 2), (std::vector<std::string>{c.traced, "next"})) << c.cls << "." << c.method;
    }
}

// What `a` traces on the first frame of a SWF 7 movie with an empty clip mc.
std::vector<std::string> played_with_mc(const Actions& a) {
    MovieWriter m(7, 10, 10, 12);
    Timeline sprite;
    sprite.show_frame();
    place_sprite(m, sprite, "mc");
    m.action(a);
    m.show_frame();
    return played(m, 0);
}

TEST(SwfAvm1, ColorSetsTheClipsTransform) {
    // c = new Color(mc); c.setRGB(0x336699); trace(c.getRGB());
    // c.setTransform({ra: 50, ab: -10}); t = c.getTransform();
    // trace(t.ra); trace(t.rb); trace(t.ab); trace(t.gb);
    Actions a;
    a.push("mc").op(0x1C).push(1).push("Color").op(0x40).op(0x87, {1}).op(0x17);
    a = reg(a.push(0x336699).push(1), 1).push("setRGB").op(0x52).op(0x17);
    a = reg(a.push(0), 1).push("getRGB").op(0x52).trace();
    a.push("ra").push(50).push("ab").push(-10).push(2).op(0x43).push(1);
    a = reg(a, 1).push("setTransform").op(0x52).op(0x17);
    a = reg(a.push(0), 1).push("getTransform").op(0x52).op(0x87, {2}).op(0x17);
    for (const char* field : {"ra", "rb", "ab", "gb"}) a = reg(a, 2).push(field).op(0x4E).trace();
    // Values past 16 bits wrap, multipliers in 1/256ths; getRGB ors the
    // signed offsets: c.setTransform({ra: 12800, aa: 0.999, rb: 65546, gb: -50})
    a.push("ra").push(12800).push("aa").push(0.999).push("rb").push(65546).push("gb").push(-50).push(4).op(0x43);
    a = reg(a.push(1), 1).push("setTransform").op(0x52).op(0x17);
    a = reg(a.push(0), 1).push("getTransform").op(0x52).op(0x87, {2}).op(0x17);
    for (const char* field : {"ra", "aa", "rb"}) a = reg(a, 2).push(field).op(0x4E).trace();
    a = reg(a.push(0), 1).push("getRGB").op(0x52).trace();
    a = reg(a, 1).push("target").op(0x4E).trace();
    EXPECT_EQ(played_with_mc(a), (std::vector<std::string>{"3368601", "50", "51", "-10", "102", "-12800", "0.78125", "10", "-12647",
                                             "_level0.mc"}));
}

// A Color finds its target as a path from the calling timeline, an object
// that is no clip by its string: new Color("mc") sets the colour and new
// Color(["mc"]) reads it.
TEST(SwfAvm1, ColorFindsItsTargetByPath) {
    auto color_of = [](Actions target, uint8_t reg_no) {
        return target.push(1).push("Color").op(0x40).op(0x87, {reg_no}).op(0x17);
    };
    Actions a = color_of(Actions().push("mc"), 1);
    a = reg(a.push(0x336699).push(1), 1).push("setRGB").op(0x52).op(0x17);
    a = color_of(a.push("mc").push(1).op(0x42), 2);
    a = reg(a.push(0), 2).push("getRGB").op(0x52).trace();
    EXPECT_EQ(played_with_mc(a), (std::vector<std::string>{"3368601"}));
}

// Up to SWF 5 a function runs on the timeline that calls it; later ones on
// the timeline that defined it. _root.f = function () { trace(_target); }
// on the main timeline, called by clip "s" as g = _root.f; g().
TEST(SwfAvm1, FunctionsOfOldMoviesRunOnTheCallersTimeline) {
    for (int version : {5, 6}) {
        std::vector<uint8_t> fn = body(Actions().push("").push(11).op(0x22).trace());
        Actions define;
        define.push("_root").op(0x1C).push("f");
        define.op(0x9B, {0, 0, 0, uint8_t(fn.size()), uint8_t(fn.size() >> 8)}).raw(fn).op(0x4F);
        MovieWriter m(version, 10, 10, 12);
        m.action(define);
        Timeline sprite;
        sprite.action(Actions().push("g").push("_root").op(0x1C).push("f").op(0x4E).op(0x1D).push(0).push("g").op(0x3D).op(0x17));
        sprite.show_frame();
        place_sprite(m, sprite, "s");
        m.show_frame();
        swf::Player player;
        std::vector<std::string> out;
        player.set_trace_handler([&out](const std::string& s) { out.push_back(s); });
        load(player, m.finish(false));
        EXPECT_EQ(out, std::vector<std::string>{version == 5 ? "/s" : "/"}) << "SWF " << version;
    }
}

// Clip "d" defines _global.f = function () { trace(_target); } in an SWF 7
// movie and leaves the stage; then the main timeline and clip "s" call
// f(): with its clip gone it runs on the caller's timeline.
TEST(SwfAvm1, AFunctionWhoseClipIsGoneRunsOnTheCallersTimeline) {
    std::vector<uint8_t> fn = body(Actions().push("").push(11).op(0x22).trace());
    Actions define;
    define.push("_global").op(0x1C).push("f");
    define.op(0x9B, {0, 0, 0, uint8_t(fn.size()), uint8_t(fn.size() >> 8)}).raw(fn).op(0x4F);
    Actions call = Actions().push(0).push("f").op(0x3D).op(0x17);
    MovieWriter m(7, 10, 10, 12);
    Timeline d;
    d.action(define);
    d.show_frame();
    m.define_sprite(1, d);
    Timeline s;
    s.action(call);
    s.show_frame();
    m.define_sprite(2, s);
    m.place(named_place(1, "d"));
    m.show_frame();
    m.remove(1);
    m.action(Actions(call).stop());
    Place p = named_place(2, "s");
    p.depth = 2;
    m.place(p);
    m.show_frame();
    EXPECT_EQ(played(m, 2), (std::vector<std::string>{"/", "/s"}));
}

// A clock fixed at one moment in a zone nine hours ahead of UTC.
struct FixedClock : swf::avm1::WallClock {
    double now_ms() override { return 1234567890123; }
    double local_offset_ms(double) override { return 9 * 3600000.0; }
};

// r1 = new Date(args...), then r1.method(margs...) for each call in turn;
// the last call's result is traced.
Actions date_calls(std::vector<double> args, std::vector<std::pair<const char*, std::vector<double>>> calls) {
    Actions a;
    for (size_t i = args.size(); i-- > 0;) a.push(args[i]);
    a.push(double(args.size())).push("Date").op(0x40).op(0x87, {1}).op(0x17);
    for (size_t c = 0; c < calls.size(); ++c) {
        for (size_t i = calls[c].second.size(); i-- > 0;) a.push(calls[c].second[i]);
        a = reg(a.push(double(calls[c].second.size())), 1).push(calls[c].first).op(0x52);
        if (c + 1 < calls.size()) a.op(0x17);
    }
    return a;
}

TEST(SwfAvm1, DateReadsTheHostClockInLocalTime) {
    struct Case {
        Actions code;
        const char* traced;
    };
    Case cases[] = {
        {date_calls({0}, {{"toString", {}}}), "Thu Jan 1 09:00:00 GMT+0900 1970"},
        {date_calls({}, {{"getTime", {}}}), "1234567890123"},
        {date_calls({0}, {{"getDay", {}}}), "4"},
        {date_calls({0}, {{"getTimezoneOffset", {}}}), "-540"},
        {date_calls({2000, 1, 29, 12, 30}, {{"getDate", {}}}), "29"},
        {date_calls({2000, 1, 29, 12, 30}, {{"getUTCHours", {}}}), "3"},
        {date_calls({99, 11, 31}, {{"getFullYear", {}}}), "1999"},
        // months and days past their end carry into the next year
        {date_calls({2026, 11, 31}, {{"setMonth", {12}}, {"getFullYear", {}}}), "2027"},
        {date_calls({2026, 0, 31}, {{"setDate", {29}}, {"setMonth", {1}}, {"getMonth", {}}}), "2"},
        {date_calls({2026, 0, 1}, {{"setUTCHours", {-1}}, {"getUTCDate", {}}}), "30"},
        {date_calls({2026, 0, 1, 23, 59, 59, 999}, {{"setMilliseconds", {1000}}, {"getDate", {}}}), "2"},
        {date_calls({NAN}, {{"toString", {}}}), "Invalid Date"},
        {date_calls({NAN}, {{"setHours", {1}}, {"getTime", {}}}), "NaN"},
        {date_calls({NAN}, {{"setFullYear", {2001}}, {"getFullYear", {}}}), "2001"},
        {date_calls({-1}, {{"getUTCFullYear", {}}}), "1969"},
        {Actions().push(1).push(0).push(99).push(3).push("Date").op(0x1C).push("UTC").op(0x52), "915148800000"},
    };
    FixedClock clock;
    for (Case& c : cases) {
        std::vector<std::string> out = run(7, c.code.trace(), 1, &clock);
        ASSERT_FALSE(out.empty()) << c.traced;
        EXPECT_EQ(out[0], c.traced);
    }
}

// r1 = new XML(); r1.ignoreWhite = ignore_white; r1.parseXML(text)
Actions parsed_xml(const std::string& text, bool ignore_white = false) {
    Actions a;
    a.push(0).push("XML").op(0x40).op(0x87, {1}).op(0x17);
    a = reg(a, 1).push("ignoreWhite").op(0x96, {5, uint8_t(ignore_white)}).op(0x4F);
    a.push(text).push(1);
    return reg(a, 1).push("parseXML").op(0x52).op(0x17);
}

// Pushes register r's member `name`.
Actions& member(Actions& a, uint8_t r, const char* name) {
    a = reg(a, r);
    return a.push(name).op(0x4E);
}

// r.name(what the stack holds above: its `args` arguments).
Actions& call_on(Actions& a, uint8_t r, const char* name, int args) {
    a.push(args);
    a = reg(a, r);
    return a.push(name).op(0x52);
}

TEST(SwfAvm1, XmlParsesAndWritesAsThePlayer) {
    struct Case {
        const char* text;
        bool ignore_white;
        const char* status;
        const char* markup;
    };
    const Case cases[] = {
        {"<a x=\"1\" y='2'>t&amp;&lt;&#65;&#x42;&nbsp;</a>", false, "0", "<a x=\"1\" y=\"2\">t&amp;&lt;AB&amp;nbsp;</a>"},
        {"<a x=\"it&apos;s\" x=\"2\"/>", false, "0", "<a x=\"it&apos;s\" />"},  // the first of a name holds
        {"<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"x\">]><d></D>", false, "0",
         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"x\">]><d />"},
        {"<a><!-- <b> --><![CDATA[<b>&amp;]]></a>", false, "0", "<a>&lt;b&gt;&amp;amp;</a>"},
        {"<a> <b> x </b>\n</a> ", true, "0", "<a><b> x </b></a>"},
        {"<a> <b> x </b>\n</a>", false, "0", "<a> <b> x </b>\n</a>"},
        // a fault stops the parse; what came before it stays
        {"<a><b></a>", false, "-9", "<a><b /></a>"},
        {"<a><b>", false, "-9", "<a><b /></a>"},
        {"<a></b><c/>", false, "-10", "<a />"},
        {"<a x=\"1>", false, "-8", ""},
        {"<a x=1>", false, "-6", ""},
        {"<a", false, "-6", ""},
        {"x<!-- y", false, "-5", "x"},
        {"<![CDATA[ y", false, "-2", ""},
        {"<?xml y", false, "-3", ""},
        {"<!DOCTYPE <y>", false, "-4", ""},
    };
    for (const Case& c : cases) {
        Actions a = parsed_xml(c.text, c.ignore_white);
        member(a, 1, "status").trace();
        a = reg(a, 1).trace();
        std::vector<std::string> out = run(7, a);
        ASSERT_GE(out.size(), 2u) << c.text;
        EXPECT_EQ(out[0], c.status) << c.text;
        EXPECT_EQ(out[1], c.markup) << c.text;
    }
}

TEST(SwfAvm1, XmlNodesMoveWithoutEverHoldingTheirAncestors) {
    Actions a = parsed_xml("<r><a/><b/></r>");
    member(a, 1, "firstChild").op(0x87, {2}).op(0x17);  // r2 = the <r> element
    a = reg(a, 1);
    call_on(a, 2, "appendChild", 1).op(0x17);            // the document into its own child: refused
    a.op(0x96, {5, 1});
    call_on(a, 2, "cloneNode", 1).op(0x87, {3}).op(0x17);  // r3 = a deep copy
    member(a, 2, "firstChild");
    member(a, 3, "lastChild");
    call_on(a, 2, "insertBefore", 2).op(0x17);            // the copy's <b/> moves before <a/>
    a = reg(a, 1).trace();
    a = reg(a, 3).trace();
    member(a, 2, "lastChild").push("previousSibling").op(0x4E).push("nodeName").op(0x4E).trace();
    member(a, 2, "childNodes").push("length").op(0x4E).trace();
    member(a, 3, "firstChild").push("nextSibling").op(0x4E).trace();
    EXPECT_EQ(run(7, a, 2), (std::vector<std::string>{"<r><b /><a /><b /></r>", "<r><a /></r>", "a", "3", "null", "next"}));
}

// Another class's constructor called on a node must not turn it into
// something the tree's walks cannot read.
TEST(SwfAvm1, XmlNodesStayNodesUnderOtherConstructors) {
    struct Case {
        const char* ctor;
        int extra_args;  // 1s after the node
    };
    const Case cases[] = {{"Color", 0}, {"Sound", 0}, {"flash.display.BitmapData", 2}};
    for (const Case& c : cases) {
        // Ctor.call(r1.firstChild.firstChild, 1, ...); trace(r1)
        Actions a = parsed_xml("<r><a/></r>");
        for (int i = 0; i < c.extra_args; ++i) a.push(1);
        member(a, 1, "firstChild").push("firstChild").op(0x4E);
        a.push(1 + c.extra_args).push(c.ctor).op(0x1C).push("call").op(0x52).op(0x17);
        a = reg(a, 1).trace();
        EXPECT_EQ(run(7, a, 2), (std::vector<std::string>{"<r><a /></r>", "next"})) << c.ctor;
    }
    // An ignoreWhite getter that makes the document a plain node before
    // the parse: XML.prototype.addProperty("ignoreWhite", g, null) where
    // g() { XMLNode.call(this); }
    Actions a;
    define_function2(a, "g", 0,
                     Actions().push("this").op(0x1C).push(1).push("XMLNode").op(0x1C).push("call").op(0x52).op(0x17));
    a = null(a).push("g").op(0x1C).push("ignoreWhite").push(3).push("XML.prototype").op(0x1C).push("addProperty").op(0x52).op(0x17);
    a.push("<a x='1'><b/></a>").push(1).push("XML").op(0x40).op(0x87, {1}).op(0x17);
    a = reg(a, 1).trace();
    EXPECT_EQ(run(7, a, 2), (std::vector<std::string>{"", "next"}));
}

// A parse files nodes in idMap as definitions: no watch or setter runs.
TEST(SwfAvm1, XmlIdMapTakesNodesWithoutWatchers) {
    // function g() { trace("watched"); } r1 = new XML();
    // r1.idMap.__proto__ = Object.prototype; r1.idMap.watch("a", g);
    // r1.parseXML("<n id='a'/>"); trace(r1.idMap.a.nodeName)
    Actions a;
    define_function2(a, "g", 0, Actions().push("watched").trace());
    a.push(0).push("XML").op(0x40).op(0x87, {1}).op(0x17);
    member(a, 1, "idMap").push("__proto__").push("Object.prototype").op(0x1C).op(0x4F);
    a.push("g").op(0x1C).push("a").push(2);
    member(a, 1, "idMap").push("watch").op(0x52).op(0x17);
    a.push("<n id='a'/>").push(1);
    a = reg(a, 1).push("parseXML").op(0x52).op(0x17);
    member(a, 1, "idMap").push("a").op(0x4E).push("nodeName").op(0x4E).trace();
    EXPECT_EQ(run(7, a, 2), (std::vector<std::string>{"n", "next"}));
}

TEST(SwfAvm1, DeepXmlDocumentsNeedNoNativeStack) {
    // 50,000 elements, one inside the other, built from pieces a Push can hold.
    const int pieces = 5, per_piece = 10000;
    std::string open, close;
    for (int i = 0; i < per_piece; ++i) open += "<a>", close += "</a>";
    Actions a;
    a.push(0).push("XML").op(0x40).op(0x87, {1}).op(0x17);
    a.push(open);
    for (int i = 1; i < pieces; ++i) a.push(open).op(0x21);
    a.push("x").op(0x21);
    for (int i = 0; i < pieces; ++i) a.push(close).op(0x21);
    a.push(1);
    a = reg(a, 1).push("parseXML").op(0x52).op(0x17);
    member(a, 1, "status").trace();
    a.op(0x96, {5, 1});
    call_on(a, 1, "cloneNode", 1).op(0x87, {2}).op(0x17);
    a.push(0);
    call_on(a, 2, "toString", 0).op(0x14).trace();
    std::vector<std::string> out = run(7, a, 2);
    EXPECT_EQ(out, (std::vector<std::string>{"0", std::to_string(7 * pieces * per_piece + 1), "next"}));
}

// r1 = SharedObject.getLocal(name)
Actions shared_object(Actions a, const char* name, uint8_t r) {
    a.push(name).push(1).push("SharedObject").op(0x1C).push("getLocal").op(0x52);
    return a.op(0x87, {r}).op(0x17);
}

TEST(SwfAvm1, SharedObjectsLiveWhileThePlayerDoesAndFlushIsRefused) {
    Actions a = shared_object(Actions(), "scores/best", 1);
    member(a, 1, "data").push("x").push(5).op(0x4F);
    a = shared_object(a, "scores/best", 2);                   // the same name: the same object
    member(a, 2, "data").push("x").op(0x4E).trace();
    a.push(0);
    call_on(a, 1, "getSize", 0).push(0).op(0x67).trace();     // getSize() > 0
    a.push(0);
    call_on(a, 1, "flush", 0).trace();
    a = shared_object(a, "no good", 3);
    a = reg(a, 3).trace();
    a.push(0);
    call_on(a, 1, "clear", 0).op(0x17);
    member(a, 2, "data").push("x").op(0x4E).trace();
    a.push(0);
    call_on(a, 1, "getSize", 0).trace();
    EXPECT_EQ(run(7, a, 2), (std::vector<std::string>{"5", "true", "false", "null", "undefined", "0", "next"}));
}

TEST(SwfAvm1, GettersNestMoreThanSixtyFiveDeepReadUndefined) {
    // function g() { n++; return v; }  _root.addProperty("v", g, null); trace(v); trace(n)
    Actions a;
    a.push("n").push(0).op(0x1D);
    define_function2(a, "g", 0, Actions().push("n").push("n").op(0x1C).op(0x50).op(0x1D).push("v").op(0x1C).op(0x3E));
    a = null(a).push("g").op(0x1C).push("v").push(3).push("_root").op(0x1C).push("addProperty").op(0x52).op(0x17);
    a.push("v").op(0x1C).trace().push("n").op(0x1C).trace();
    EXPECT_EQ(run(7, a, 2), (std::vector<std::string>{"undefined", "65", "next"}));
}

TEST(SwfAvm1, VariablesLiveOnTheTimelineAcrossFrames) {
    Actions first;
    first.push("n").push(41).op(0x1D);
    MovieWriter m(7, 10, 10, 12);
    m.action(first);
    m.show_frame();
    m.action(Actions().push("n").push("n").op(0x1C).op(0x50).op(0x1D).push("n").op(0x1C).trace());
    m.show_frame();
    EXPECT_EQ(played(m, 2), (std::vector<std::string>{"42"}));
}

TEST(SwfAvm1, BadBytecodeEndsTheBlockOnly) {
    std::vector<Actions> bad;
    bad.push_back(Actions().op(0x99, {0x00, 0x80}));                     // jump far before the start
    bad.push_back(Actions().op(0x9D, {0xFF, 0x7F}));                     // if with an empty stack
    bad.push_back(Actions().op(0x96, {0, 'a'}));                         // string without its end
    bad.push_back(Actions().op(0x96, {4, 200}).op(0x3E).op(0x3E));       // register out of range, returns
    bad.push_back(Actions().op(0x8E, {0, 0, 0, 0, 0, 0, 0xFF, 0x7F}));  // body longer than the block
    bad.push_back(Actions().op(0x8F, {0, 0xFF, 0xFF, 0, 0, 0, 0, 0}));  // try block past the end
    bad.push_back(Actions().op(0x52).op(0x3D).op(0x40).op(0x4F).op(0x42).op(0x43));  // calls on nothing
    std::vector<uint8_t> with;  // with (_root) { with (_root) { ... } } four thousand deep
    for (int i = 0; i < 4000; ++i) {
        std::vector<uint8_t> outer{0x96, 7, 0, 0, '_', 'r', 'o', 'o', 't', 0, 0x1C, 0x94, 2, 0,
                                   uint8_t(with.size()), uint8_t(with.size() >> 8)};
        outer.insert(outer.end(), with.begin(), with.end());
        with = outer;
    }
    bad.push_back(Actions().raw(with));
    for (Actions& a : bad) {
        std::vector<std::string> out = run(7, a, 2);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), "next");
    }
    // A loop that never ends is abandoned when the tick's time is up.
    EXPECT_EQ(run(7, Actions().op(0x99, {0xFB, 0xFF}), 2), (std::vector<std::string>{"next"}));
}

}  // namespace
