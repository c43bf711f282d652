// flash.geom: Point, Rectangle, Matrix, ColorTransform and Transform.
//
// The player wrote the first four in ActionScript: their fields are plain
// properties holding whatever a script stored (a Rectangle made with one
// argument keeps y undefined), and their arithmetic converts at use. These
// natives keep that: they read and write the same properties.
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

// Implements the script classes Point, Rectangle, Matrix and ColorTransform as natives over
// ordinary script properties, and Transform as a link to a live clip. Methods of the first four
// read fields through vm.get_member, convert them to numbers where arithmetic needs it, and write
// results back or into a new object. Transform's getters build fresh value objects from the clip's
// placement, and its setters copy values into it, changing between pixels and the 20-per-pixel
// units of the display list. install_geom registers every class under the Proto ids that make()
// and is_a() look up, so it has to run before either is used.
Value get(Vm& vm, const Value& o, const char* name) { return vm.get_member(o, name); }
double num(Vm& vm, const Value& o, const char* name) { return vm.to_num(vm.get_member(o, name)); }
void put(Vm& vm, const Value& o, const char* name, const Value& v) { vm.set_member(o, name, v); }
void put(Vm& vm, const Value& o, const char* name, double v) { vm.set_member(o, name, Value::number(v)); }

Value make(Vm& vm, Proto p) { return Value::object(vm.new_object(vm.proto(p))); }

// Whether `v` is an object of the class.
bool is_a(Vm& vm, const Value& v, Proto p) { return has_prototype(v, vm.proto(p)); }

// Takes the coordinates as script values and stores them unconverted, so clone() and topLeft carry
// over an undefined or string field as it was. The overload for doubles serves results that were
// calculated.
Value make_point(Vm& vm, const Value& x, const Value& y) {
    Value pt = make(vm, Proto::Point);
    put(vm, pt, "x", x);
    put(vm, pt, "y", y);
    return pt;
}

Value make_point(Vm& vm, double x, double y) { return make_point(vm, Value::number(x), Value::number(y)); }

// The fields as "(name=value, ...)".
std::string fields_text(Vm& vm, const Value& o, std::initializer_list<const char*> names) {
    std::string out = "(";
    for (const char* n : names) {
        // Anything longer than the opening bracket means a field is already written, so the
        // separator goes between fields and not before the first.
        if (out.size() > 1) out += ", ";
        Value v = get(vm, o, n);
        // Undefined is spelt out here and not left to vm.to_string. A Point made with one
        // argument, 5, prints as "(x=5, y=undefined)".
        out += std::string(n) + "=" + (v.type == Value::Undefined ? "undefined" : vm.to_string(v));
    }
    return out + ")";
}

// ---- Point

Value point_ctor(Vm& vm, const Value& self, Args& a) {
    put(vm, self, "x", a.empty() ? Value::number(0) : a[0]);
    // y falls back to 0 only when there are no arguments at all; with x alone it is stored as
    // undefined.
    put(vm, self, "y", a.size() < 2 ? (a.empty() ? Value::number(0) : Value()) : a[1]);
    return Value();
}

Value point_length(Vm& vm, const Value& self, Args&) {
    return Value::number(std::hypot(num(vm, self, "x"), num(vm, self, "y")));
}

Value point_to_string(Vm& vm, const Value& self, Args&) { return Value::string(fields_text(vm, self, {"x", "y"})); }

Value point_clone(Vm& vm, const Value& self, Args&) { return make_point(vm, get(vm, self, "x"), get(vm, self, "y")); }

Value point_add(Vm& vm, const Value& self, Args& a) {
    return make_point(vm, num(vm, self, "x") + num(vm, arg(a, 0), "x"), num(vm, self, "y") + num(vm, arg(a, 0), "y"));
}

Value point_subtract(Vm& vm, const Value& self, Args& a) {
    return make_point(vm, num(vm, self, "x") - num(vm, arg(a, 0), "x"), num(vm, self, "y") - num(vm, arg(a, 0), "y"));
}

Value point_equals(Vm& vm, const Value& self, Args& a) {
    Value o = arg(a, 0);
    if (o.type != Value::Obj) return Value::boolean(false);
    // Fields are compared as numbers and the argument's class is not checked, so any object with
    // matching x and y is equal. A NaN coordinate on either side makes the result false, even for
    // a point compared with itself.
    return Value::boolean(num(vm, self, "x") == num(vm, o, "x") && num(vm, self, "y") == num(vm, o, "y"));
}

Value point_normalize(Vm& vm, const Value& self, Args& a) {
    double x = num(vm, self, "x"), y = num(vm, self, "y"), len = std::hypot(x, y);
    // A point at the origin has no direction to keep: the test leaves it unchanged and avoids
    // dividing by zero.
    if (len > 0) {
        // Scaling both coordinates by wanted length over present length keeps the direction. For
        // (3, 4) and an argument of 10, len is 5 and k is 2, which gives (6, 8).
        double k = arg_num(vm, a, 0) / len;
        put(vm, self, "x", x * k);
        put(vm, self, "y", y * k);
    }
    return Value();
}

Value point_offset(Vm& vm, const Value& self, Args& a) {
    put(vm, self, "x", num(vm, self, "x") + arg_num(vm, a, 0));
    put(vm, self, "y", num(vm, self, "y") + arg_num(vm, a, 1));
    return Value();
}

Value point_distance(Vm& vm, const Value&, Args& a) {
    Value p = arg(a, 0), q = arg(a, 1);
    // A missing or primitive argument gives undefined, not NaN.
    if (p.type != Value::Obj || q.type != Value::Obj) return Value();
    return Value::number(std::hypot(num(vm, p, "x") - num(vm, q, "x"), num(vm, p, "y") - num(vm, q, "y")));
}

Value point_interpolate(Vm& vm, const Value&, Args& a) {
    Value p = arg(a, 0), q = arg(a, 1);
    double f = arg_num(vm, a, 2);
    // The fraction runs from the second point to the first: 1 gives p and 0 gives q. With p.x =
    // 10, q.x = 0 and f = 0.25 the new x is 2.5.
    return make_point(vm, num(vm, q, "x") + f * (num(vm, p, "x") - num(vm, q, "x")),
                      num(vm, q, "y") + f * (num(vm, p, "y") - num(vm, q, "y")));
}

Value point_polar(Vm& vm, const Value&, Args& a) {
    // The angle is in radians, as std::cos and std::sin take it.
    double len = arg_num(vm, a, 0), angle = arg_num(vm, a, 1);
    return make_point(vm, len * std::cos(angle), len * std::sin(angle));
}

// ---- Rectangle

Value rect_ctor(Vm& vm, const Value& self, Args& a) {
    const char* names[] = {"x", "y", "width", "height"};
    // Zeros are used only for an empty argument list; once one argument is given, the missing ones
    // are not filled with 0.
    for (size_t i = 0; i < 4; ++i) put(vm, self, names[i], a.empty() ? Value::number(0) : arg(a, i));
    return Value();
}

Value make_rect(Vm& vm, double x, double y, double w, double h) {
    Value r = make(vm, Proto::Rectangle);
    put(vm, r, "x", x);
    put(vm, r, "y", y);
    put(vm, r, "width", w);
    put(vm, r, "height", h);
    return r;
}

// left and top hand back the stored value unconverted, whatever its type, while right and bottom
// are sums and so come out as numbers.
Value rect_left(Vm& vm, const Value& self, Args&) { return get(vm, self, "x"); }
Value rect_top(Vm& vm, const Value& self, Args&) { return get(vm, self, "y"); }
Value rect_right(Vm& vm, const Value& self, Args&) {
    return Value::number(num(vm, self, "x") + num(vm, self, "width"));
}
Value rect_bottom(Vm& vm, const Value& self, Args&) {
    return Value::number(num(vm, self, "y") + num(vm, self, "height"));
}
Value rect_top_left(Vm& vm, const Value& self, Args&) {
    return make_point(vm, get(vm, self, "x"), get(vm, self, "y"));
}
Value rect_bottom_right(Vm& vm, const Value& self, Args& a) {
    // The argument list is passed on only to fit the native signature; both getters ignore it.
    return make_point(vm, rect_right(vm, self, a), rect_bottom(vm, self, a));
}
Value rect_size(Vm& vm, const Value& self, Args&) {
    return make_point(vm, get(vm, self, "width"), get(vm, self, "height"));
}

// Moving an edge keeps the opposite one where it was.
Value rect_set_left(Vm& vm, const Value& self, Args& a) {
    double v = arg_num(vm, a, 0);
    // The width has to be worked out while x still holds the old edge. With x = 10 and width = 20,
    // setting left to 15 gives width 20 + 10 - 15 = 15, and the right edge stays at 30.
    put(vm, self, "width", num(vm, self, "width") + num(vm, self, "x") - v);
    // The argument itself is stored, not its numeric form, in keeping with fields that hold
    // whatever a script gave.
    put(vm, self, "x", arg(a, 0));
    return Value();
}
Value rect_set_top(Vm& vm, const Value& self, Args& a) {
    double v = arg_num(vm, a, 0);
    // Same order as in rect_set_left: height first, from the old y, so that the bottom edge stays
    // put.
    put(vm, self, "height", num(vm, self, "height") + num(vm, self, "y") - v);
    put(vm, self, "y", arg(a, 0));
    return Value();
}
Value rect_set_right(Vm& vm, const Value& self, Args& a) {
    // Only the width changes. An edge set to the left of x gives a negative width, which isEmpty
    // reports as empty.
    put(vm, self, "width", arg_num(vm, a, 0) - num(vm, self, "x"));
    return Value();
}
Value rect_set_bottom(Vm& vm, const Value& self, Args& a) {
    put(vm, self, "height", arg_num(vm, a, 0) - num(vm, self, "y"));
    return Value();
}
Value rect_set_top_left(Vm& vm, const Value& self, Args& a) {
    // Both coordinates are read before either edge moves, then wrapped as argument lists so the
    // single-edge setters do the work and their rules hold here too.
    Args x{get(vm, arg(a, 0), "x")}, y{get(vm, arg(a, 0), "y")};
    rect_set_left(vm, self, x);
    rect_set_top(vm, self, y);
    return Value();
}
Value rect_set_bottom_right(Vm& vm, const Value& self, Args& a) {
    Args x{get(vm, arg(a, 0), "x")}, y{get(vm, arg(a, 0), "y")};
    rect_set_right(vm, self, x);
    rect_set_bottom(vm, self, y);
    return Value();
}
Value rect_set_size(Vm& vm, const Value& self, Args& a) {
    // A size is carried as a point, x for width and y for height, just as rect_size returns it.
    // The position is not touched.
    put(vm, self, "width", get(vm, arg(a, 0), "x"));
    put(vm, self, "height", get(vm, arg(a, 0), "y"));
    return Value();
}

// A snapshot of a rectangle's four fields as numbers. Methods that take one before writing can
// change the fields in any order without disturbing their own input.
struct Box {
    double x, y, w, h;
};
Box box_of(Vm& vm, const Value& r) {
    return {num(vm, r, "x"), num(vm, r, "y"), num(vm, r, "width"), num(vm, r, "height")};
}

Value rect_to_string(Vm& vm, const Value& self, Args&) {
    std::string t = fields_text(vm, self, {"x", "y", "width", "height"});
    // The text form shortens the last two names, so a rectangle prints as "(x=1, y=2, w=3, h=4)".
    for (auto [from, to] : {std::pair<const char*, const char*>{"width=", "w="}, {"height=", "h="}}) {
        size_t at = t.find(from);
        if (at != std::string::npos) t.replace(at, std::string(from).size(), to);
    }
    return Value::string(t);
}
Value rect_clone(Vm& vm, const Value& self, Args&) {
    Value r = make(vm, Proto::Rectangle);
    // Copies raw values and not numbers, so an undefined side is still undefined in the copy.
    for (const char* n : {"x", "y", "width", "height"}) put(vm, r, n, get(vm, self, n));
    return r;
}
Value rect_is_empty(Vm& vm, const Value& self, Args&) {
    Box b = box_of(vm, self);
    // Written as "not greater than zero" so that a NaN side, such as one from an undefined width,
    // counts as empty along with zero and negative ones.
    return Value::boolean(!(b.w > 0) || !(b.h > 0));
}
Value rect_set_empty(Vm& vm, const Value& self, Args&) {
    for (const char* n : {"x", "y", "width", "height"}) put(vm, self, n, 0.0);
    return Value();
}
// The player's Rectangle is ActionScript: its tests are && chains of
// comparisons, where one with NaN gives undefined and ends the chain, and
// its Math.min and Math.max give NaN for NaN.
struct Chain {
    // Starts as true, the value of a chain in which no comparison has failed.
    Value result = Value::boolean(true);
    Chain& test(double a, double b, bool holds) {
        // The first false or undefined result sticks and later comparisons no longer matter. A
        // false comparison followed by one with NaN therefore gives false, while the reverse order
        // gives undefined.
        bool going = result.type == Value::Bool && result.num != 0;
        if (going) result = std::isnan(a) || std::isnan(b) ? Value() : Value::boolean(holds);
        return *this;
    }
    Chain& ge(double a, double b) { return test(a, b, a >= b); }
    Chain& lt(double a, double b) { return test(a, b, a < b); }
    Chain& le(double a, double b) { return test(a, b, a <= b); }
};
// NaN is tested for explicitly because std::min and std::max return one or the other operand
// depending on argument order when one is NaN.
double min_of(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b); }
double max_of(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b); }

Value rect_contains(Vm& vm, const Value& self, Args& a) {
    Box b = box_of(vm, self);
    double x = arg_num(vm, a, 0), y = arg_num(vm, a, 1);
    // The left and top edges belong to the rectangle, the right and bottom ones do not: with x = 0
    // and width = 10, an x of 0 is inside and 10 is outside. The order of the tests decides
    // between false and undefined when a value is NaN, so keep it.
    return Chain().ge(x, b.x).lt(x, b.x + b.w).ge(y, b.y).lt(y, b.y + b.h).result;
}
Value rect_contains_point(Vm& vm, const Value& self, Args& a) {
    Args xy{get(vm, arg(a, 0), "x"), get(vm, arg(a, 0), "y")};
    return rect_contains(vm, self, xy);
}
Value rect_contains_rect(Vm& vm, const Value& self, Args& a) {
    Box b = box_of(vm, self), o = box_of(vm, arg(a, 0));
    // The far edges are compared with "at most", unlike in rect_contains, so a rectangle contains
    // one of exactly its own place and size.
    return Chain().ge(o.x, b.x).ge(o.y, b.y).le(o.x + o.w, b.x + b.w).le(o.y + o.h, b.y + b.h).result;
}
// Only another Rectangle can be equal.
Value rect_equals(Vm& vm, const Value& self, Args& a) {
    // Stricter than point_equals: a plain object with the same four fields is not equal.
    if (!is_a(vm, arg(a, 0), Proto::Rectangle)) return Value::boolean(false);
    Box b = box_of(vm, self), o = box_of(vm, arg(a, 0));
    return Value::boolean(b.x == o.x && b.y == o.y && b.w == o.w && b.h == o.h);
}
Value rect_inflate(Vm& vm, const Value& self, Args& a) {
    double dx = arg_num(vm, a, 0), dy = arg_num(vm, a, 1);
    // The arguments and the old box are all read before the first write. Each side moves outwards
    // by its amount, so x = 10 and width = 20 inflated by 5 become 5 and 30, with the centre
    // unchanged. Negative amounts shrink, and nothing stops the size from going below zero.
    Box b = box_of(vm, self);
    put(vm, self, "x", b.x - dx);
    put(vm, self, "width", b.w + 2 * dx);
    put(vm, self, "y", b.y - dy);
    put(vm, self, "height", b.h + 2 * dy);
    return Value();
}
Value rect_inflate_point(Vm& vm, const Value& self, Args& a) {
    Args d{get(vm, arg(a, 0), "x"), get(vm, arg(a, 0), "y")};
    return rect_inflate(vm, self, d);
}
Value rect_offset(Vm& vm, const Value& self, Args& a) {
    put(vm, self, "x", num(vm, self, "x") + arg_num(vm, a, 0));
    put(vm, self, "y", num(vm, self, "y") + arg_num(vm, a, 1));
    return Value();
}
Value rect_offset_point(Vm& vm, const Value& self, Args& a) {
    Args d{get(vm, arg(a, 0), "x"), get(vm, arg(a, 0), "y")};
    return rect_offset(vm, self, d);
}
Value rect_intersection(Vm& vm, const Value& self, Args& a) {
    Box b = box_of(vm, self), o = box_of(vm, arg(a, 0));
    // The overlap starts at the greater of the near edges and ends at the lesser of the far ones.
    // Spans 0 to 10 and 5 to 20 give x0 = 5 and x1 = 10, so a width of 5.
    double x0 = max_of(b.x, o.x), y0 = max_of(b.y, o.y);
    double x1 = min_of(b.x + b.w, o.x + o.w), y1 = min_of(b.y + b.h, o.y + o.h);
    // Rectangles that merely share an edge have x1 equal to x0 and do not overlap. The negated
    // form also sends NaN edges here, and the result is then all zeros.
    if (!(x1 > x0) || !(y1 > y0)) return make_rect(vm, 0, 0, 0, 0);
    return make_rect(vm, x0, y0, x1 - x0, y1 - y0);
}
Value rect_intersects(Vm& vm, const Value& self, Args& a) {
    Box b = box_of(vm, self), o = box_of(vm, arg(a, 0));
    double x0 = max_of(b.x, o.x), y0 = max_of(b.y, o.y);
    double x1 = min_of(b.x + b.w, o.x + o.w), y1 = min_of(b.y + b.h, o.y + o.h);
    // The same test as in rect_intersection, so this is true exactly when that one finds an
    // overlap.
    return Value::boolean(x1 > x0 && y1 > y0);
}
// An empty side gives the other; the argument is asked only when it is a
// Rectangle (another object has no isEmpty).
Value rect_union(Vm& vm, const Value& self, Args& a) {
    Box b = box_of(vm, self), o = box_of(vm, arg(a, 0));
    // The receiver is tested first, so when both are empty the result has the argument's fields,
    // converted to numbers.
    if (!(b.w > 0) || !(b.h > 0)) return make_rect(vm, o.x, o.y, o.w, o.h);
    if (is_a(vm, arg(a, 0), Proto::Rectangle) && (!(o.w > 0) || !(o.h > 0))) return make_rect(vm, b.x, b.y, b.w, b.h);
    // The result reaches from the lesser near edge to the greater far edge, gap included: spans 0
    // to 10 and 20 to 30 give x = 0 and width 30. A NaN edge makes the fields on that axis NaN.
    double x0 = min_of(b.x, o.x), y0 = min_of(b.y, o.y);
    double x1 = max_of(b.x + b.w, o.x + o.w), y1 = max_of(b.y + b.h, o.y + o.h);
    return make_rect(vm, x0, y0, x1 - x0, y1 - y0);
}

// ---- Matrix

const char* const kMatrixFields[] = {"a", "b", "c", "d", "tx", "ty"};

// A matrix as numbers. A point maps to (a*x + c*y + tx, b*x + d*y + ty), which is the convention
// multiply, matrix_invert and transformPoint all depend on.
struct Affine {
    double a, b, c, d, tx, ty;
};
Affine affine_of(Vm& vm, const Value& m) {
    return {num(vm, m, "a"), num(vm, m, "b"), num(vm, m, "c"), num(vm, m, "d"), num(vm, m, "tx"), num(vm, m, "ty")};
}
void store(Vm& vm, const Value& m, const Affine& t) {
    // The order here must match kMatrixFields, since values and names are paired by index.
    const double v[] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    for (int i = 0; i < 6; ++i) put(vm, m, kMatrixFields[i], v[i]);
}
// `first` then `then`.
Affine multiply(const Affine& first, const Affine& then) {
    // The first translation passes through the second matrix before the second one's own is added.
    // Moving by tx = 10 and then scaling by 2 gives tx = 20, while the opposite order would leave
    // it at 10.
    return {first.a * then.a + first.b * then.c,     first.a * then.b + first.b * then.d,
            first.c * then.a + first.d * then.c,     first.c * then.b + first.d * then.d,
            first.tx * then.a + first.ty * then.c + then.tx, first.tx * then.b + first.ty * then.d + then.ty};
}

Value matrix_ctor(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) {
        store(vm, self, {1, 0, 0, 1, 0, 0});
        return Value();
    }
    // With any argument present the identity defaults no longer apply: fields without an argument
    // are stored as arg() gives them.
    for (size_t i = 0; i < 6; ++i) put(vm, self, kMatrixFields[i], arg(a, i));
    return Value();
}
Value matrix_to_string(Vm& vm, const Value& self, Args&) {
    return Value::string(fields_text(vm, self, {"a", "b", "c", "d", "tx", "ty"}));
}
Value matrix_clone(Vm& vm, const Value& self, Args&) {
    Value m = make(vm, Proto::Matrix);
    for (const char* n : kMatrixFields) put(vm, m, n, get(vm, self, n));
    return m;
}
Value matrix_identity(Vm& vm, const Value& self, Args&) {
    store(vm, self, {1, 0, 0, 1, 0, 0});
    return Value();
}
Value matrix_concat(Vm& vm, const Value& self, Args& a) {
    // The receiver acts first and the argument after it. Both are read in full before the store,
    // so a matrix can be concatenated with itself.
    store(vm, self, multiply(affine_of(vm, self), affine_of(vm, arg(a, 0))));
    return Value();
}
Value matrix_invert(Vm& vm, const Value& self, Args&) {
    Affine m = affine_of(vm, self);
    double det = m.a * m.d - m.b * m.c;
    // A matrix that flattens the plane has no inverse and becomes the identity. A NaN determinant
    // is not equal to 0 and goes on through the division, leaving NaN fields.
    if (det == 0) {
        store(vm, self, {1, 0, 0, 1, 0, 0});
        return Value();
    }
    Affine r{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
    // The translation is the old one sent through the inverted a, b, c and d and negated, so those
    // four must already be in r. For a scale of 2 with tx = 10 and ty = 0, r.a is 0.5 and tx
    // becomes -5.
    r.tx = -(r.a * m.tx + r.c * m.ty);
    r.ty = -(r.b * m.tx + r.d * m.ty);
    store(vm, self, r);
    return Value();
}
Value matrix_rotate(Vm& vm, const Value& self, Args& a) {
    double r = arg_num(vm, a, 0);
    // The rotation, in radians, is applied after what the matrix already does, so tx and ty turn
    // around the origin as well.
    store(vm, self, multiply(affine_of(vm, self), {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0}));
    return Value();
}
Value matrix_scale(Vm& vm, const Value& self, Args& a) {
    // The scale also comes last and multiplies tx and ty with the rest.
    store(vm, self, multiply(affine_of(vm, self), {arg_num(vm, a, 0), 0, 0, arg_num(vm, a, 1), 0, 0}));
    return Value();
}
Value matrix_translate(Vm& vm, const Value& self, Args& a) {
    // Adding to the two fields equals concatenating a pure translation, and leaves a to d exactly
    // as the script stored them.
    put(vm, self, "tx", num(vm, self, "tx") + arg_num(vm, a, 0));
    put(vm, self, "ty", num(vm, self, "ty") + arg_num(vm, a, 1));
    return Value();
}
// createBox(sx, sy, rotation, tx, ty): a missing rotation is NaN (the
// player's createGradientBox alone takes 0 for it).
Value matrix_create_box(Vm& vm, const Value& self, Args& a) {
    double sx = arg_num(vm, a, 0), sy = arg_num(vm, a, 1);
    double r = arg_num(vm, a, 2);
    double tx = a.size() > 3 ? arg_num(vm, a, 3) : 0, ty = a.size() > 4 ? arg_num(vm, a, 4) : 0;
    // The old contents are replaced, not combined. b takes the y scale and c the x scale, so with
    // unequal scales a rotated box differs from scale() followed by rotate(): for 2, 3 and a
    // quarter turn, b is 3 and c is -2.
    store(vm, self, {sx * std::cos(r), sy * std::sin(r), -sx * std::sin(r), sy * std::cos(r), tx, ty});
    return Value();
}
// A gradient box: the unit gradient square (1638.4 twips) fitted to w x h.
Value matrix_create_gradient_box(Vm& vm, const Value& self, Args& a) {
    double w = arg_num(vm, a, 0), h = arg_num(vm, a, 1);
    double r = a.size() > 2 ? arg_num(vm, a, 2) : 0;
    double tx = a.size() > 3 ? arg_num(vm, a, 3) : 0, ty = a.size() > 4 ? arg_num(vm, a, 4) : 0;
    double sx = w / 1638.4, sy = h / 1638.4;
    // The gradient square is centred on the origin, so half the box is added to bring its corner
    // to (tx, ty) when unrotated. A width of 819.2 gives a scale of 0.5 and shifts x by 409.6.
    store(vm, self, {sx * std::cos(r), sy * std::sin(r), -sx * std::sin(r), sy * std::cos(r), tx + w / 2, ty + h / 2});
    return Value();
}
Value matrix_transform_point(Vm& vm, const Value& self, Args& a) {
    Affine m = affine_of(vm, self);
    double x = num(vm, arg(a, 0), "x"), y = num(vm, arg(a, 0), "y");
    return make_point(vm, m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty);
}
Value matrix_delta_transform_point(Vm& vm, const Value& self, Args& a) {
    Affine m = affine_of(vm, self);
    double x = num(vm, arg(a, 0), "x"), y = num(vm, arg(a, 0), "y");
    // Leaves out tx and ty: it maps a distance or direction, not a position.
    return make_point(vm, m.a * x + m.c * y, m.b * x + m.d * y);
}

// ---- ColorTransform

const char* const kColorFields[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                    "redOffset", "greenOffset", "blueOffset", "alphaOffset"};

Value color_ctor(Vm& vm, const Value& self, Args& a) {
    // The first four names are multipliers and the last four offsets, in the same channel order,
    // so i and i + 4 always belong to one channel. The defaults of 1 and 0 leave a colour
    // unchanged.
    for (size_t i = 0; i < 8; ++i)
        put(vm, self, kColorFields[i], a.empty() ? Value::number(i < 4 ? 1 : 0) : arg(a, i));
    return Value();
}
Value color_to_string(Vm& vm, const Value& self, Args&) {
    return Value::string(fields_text(vm, self, {"redMultiplier", "greenMultiplier", "blueMultiplier",
                                                "alphaMultiplier", "redOffset", "greenOffset", "blueOffset",
                                                "alphaOffset"}));
}
Value color_rgb(Vm& vm, const Value& self, Args&) {
    // Only the low eight bits of each offset count, so 256 reads as 0 and -1 as 255. Offsets 255,
    // 128 and 0 give 0xFF8000.
    uint32_t r = uint32_t(to_int32(num(vm, self, "redOffset"))) & 0xFF;
    uint32_t g = uint32_t(to_int32(num(vm, self, "greenOffset"))) & 0xFF;
    uint32_t b = uint32_t(to_int32(num(vm, self, "blueOffset"))) & 0xFF;
    return Value::number(double((r << 16) | (g << 8) | b));
}
Value color_set_rgb(Vm& vm, const Value& self, Args& a) {
    uint32_t v = uint32_t(to_int32(arg_num(vm, a, 0)));
    // With zero multipliers nothing of the original red, green and blue remains and the offsets
    // alone set the colour. The alpha fields are left as they are.
    put(vm, self, "redMultiplier", 0.0);
    put(vm, self, "greenMultiplier", 0.0);
    put(vm, self, "blueMultiplier", 0.0);
    put(vm, self, "redOffset", double((v >> 16) & 0xFF));
    put(vm, self, "greenOffset", double((v >> 8) & 0xFF));
    put(vm, self, "blueOffset", double(v & 0xFF));
    return Value();
}
Value color_concat(Vm& vm, const Value& self, Args& a) {
    Value o = arg(a, 0);
    for (int i = 0; i < 4; ++i) {
        // The multiplier is read once, before the writes below, because both new values need the
        // old one. The argument's transform works first and the receiver's on its result:
        // multiplier 0.5 and offset 10, concatenated with 0.5 and 20, give offset 10 + 0.5 * 20 =
        // 20 and multiplier 0.25.
        double m = num(vm, self, kColorFields[i]);
        put(vm, self, kColorFields[i + 4],
            num(vm, self, kColorFields[i + 4]) + m * num(vm, o, kColorFields[i + 4]));
        put(vm, self, kColorFields[i], m * num(vm, o, kColorFields[i]));
    }
    return Value();
}

// ---- Transform: reads and writes the placement of a clip.

// The clip a Transform object works on.
struct ClipLink : NativeData {
    // Held weakly, so a Transform kept by a script does not keep its clip alive; users of the link
    // must expect lock() to come back empty.
    std::weak_ptr<Clip> clip;
};

// Where the Transform's clip is placed in its parent (its matrix and
// colour), or nullptr once it is gone.
DisplayObject* linked_placement(const Value& self) {
    // The lock ends on return and the result is a plain pointer, so callers use it at once and
    // must not store it.
    auto* link = data_of<ClipLink>(self);
    auto clip = link ? link->clip.lock() : nullptr;
    return clip ? display_of(*clip) : nullptr;
}

// A Transform is of a clip: without one, `new` gives undefined.
Value transform_ctor(Vm&, const Value& self, Args& a) {
    auto c = clip_of(arg(a, 0));
    // Refuses to attach a link unless there is both an object to carry it and a clip to point to.
    if (self.type != Value::Obj || !c) return Value::no_object();
    auto link = std::make_unique<ClipLink>();
    link->clip = c;
    // The object takes over ownership of the link; from here on it is reached through data_of.
    give_data(self.obj, std::move(link));
    return Value();
}
Value transform_matrix(Vm& vm, const Value& self, Args&) {
    DisplayObject* o = linked_placement(self);
    if (!o) return Value();
    Value m = make(vm, Proto::Matrix);
    const Matrix& t = o->matrix;
    // The placement holds its translation in twips, 20 to a pixel, so 200 is reported as 10. The
    // Matrix is a copy: changing it moves nothing until it is assigned back.
    store(vm, m, {t.a, t.b, t.c, t.d, t.tx / 20.0, t.ty / 20.0});
    return m;
}
// Only a Matrix (or ColorTransform, below) is taken; other objects change nothing.
Value transform_set_matrix(Vm& vm, const Value& self, Args& a) {
    DisplayObject* o = linked_placement(self);
    if (!o || !is_a(vm, arg(a, 0), Proto::Matrix)) return Value();
    Affine m = affine_of(vm, arg(a, 0));
    // Pixels go back to twips here, the reverse of transform_matrix; both have to use the same
    // factor.
    o->matrix = {float(m.a), float(m.b), float(m.c), float(m.d), float(m.tx * 20), float(m.ty * 20)};
    o->scripted = true;
    // The scale and rotation figures are derived anew to agree with the matrix: two scales in
    // percent and an angle in degrees taken from a and b. For a = 0, b = 2, c = -2, d = 0 they are
    // 200, 200 and 90. Lengths have no sign, so a = -1 with b = 0 reads as 100 at 180 degrees.
    o->script_scale_rotation[0] = std::hypot(m.a, m.b) * 100;
    o->script_scale_rotation[1] = std::hypot(m.c, m.d) * 100;
    o->script_scale_rotation[2] = std::atan2(m.b, m.a) * 180 / 3.141592653589793;
    return Value();
}
Value color_object(Vm& vm, const ColorTransform& cx) {
    Value ct = make(vm, Proto::ColorTransform);
    for (int i = 0; i < 4; ++i) {
        // mul and add are indexed in the channel order of kColorFields, which transform_set_color
        // relies on in the other direction.
        put(vm, ct, kColorFields[i], double(cx.mul[i]));
        put(vm, ct, kColorFields[i + 4], double(cx.add[i]));
    }
    return ct;
}
Value transform_color(Vm& vm, const Value& self, Args&) {
    DisplayObject* o = linked_placement(self);
    return o ? color_object(vm, o->cxform) : Value();
}
Value transform_set_color(Vm& vm, const Value& self, Args& a) {
    DisplayObject* o = linked_placement(self);
    if (!o || !is_a(vm, arg(a, 0), Proto::ColorTransform)) return Value();
    for (int i = 0; i < 4; ++i) {
        o->cxform.mul[i] = float(num(vm, arg(a, 0), kColorFields[i]));
        o->cxform.add[i] = float(num(vm, arg(a, 0), kColorFields[i + 4]));
    }
    return Value();
}

// Gives shared ownership, unlike linked_placement, so the clip stays alive while the caller passes
// it to the host or walks its parents.
std::shared_ptr<Clip> linked_clip(const Value& self) {
    auto* link = data_of<ClipLink>(self);
    return link ? link->clip.lock() : nullptr;
}

// The clip's space on the stage, and its colours as drawn: its own
// placement with every one around it.
Value transform_concatenated_matrix(Vm& vm, const Value& self, Args&) {
    auto c = linked_clip(self);
    if (!c) return Value();
    Matrix t = vm.host().to_stage(*c);
    Value m = make(vm, Proto::Matrix);
    store(vm, m, {t.a, t.b, t.c, t.d, t.tx / 20.0, t.ty / 20.0});
    return m;
}
Value transform_concatenated_color(Vm& vm, const Value& self, Args&) {
    auto c = linked_clip(self);
    if (!c) return Value();
    ColorTransform cx;
    // Works from the clip outwards, putting each parent's transform on the left of what has been
    // gathered. A clip without a placement adds nothing, but the walk goes on past it.
    for (auto clip = c; clip; clip = clip->parent.lock())
        if (const DisplayObject* o = display_of(*clip)) cx = o->cxform * cx;
    // The player keeps the result as 16-bit numbers (multipliers in 8.8),
    // which wrap.
    for (int i = 0; i < 4; ++i) {
        // Flooring to steps of 1/256 loses precision, so 0.3 becomes 76/256 = 0.296875. A
        // multiplier of 200 becomes 51200, wraps to -14336 and reads as -56. The step through
        // int64_t matters, because converting an out-of-range double straight to int16_t is
        // undefined.
        cx.mul[i] = float(int16_t(int64_t(std::floor(double(cx.mul[i]) * 256)))) / 256;
        cx.add[i] = float(int16_t(int64_t(std::floor(double(cx.add[i])))));
    }
    return color_object(vm, cx);
}
// The box around what the clip shows, on the stage, in whole pixels.
Value transform_pixel_bounds(Vm& vm, const Value& self, Args&) {
    auto c = linked_clip(self);
    if (!c) return Value();
    Rect r;
    if (!vm.host().bounds(*c, vm.host().to_stage(*c), true, &r)) return make_rect(vm, 0, 0, 0, 0);
    // Rounds outwards so the box covers each pixel it touches: from 30 to 50 twips is 1.5 to 2.5
    // pixels, which gives x = 1 and width 2.
    double x0 = std::floor(r.xmin / 20.0), y0 = std::floor(r.ymin / 20.0);
    return make_rect(vm, x0, y0, std::ceil(r.xmax / 20.0) - x0, std::ceil(r.ymax / 20.0) - y0);
}

// MovieClip.transform: a new Transform of the clip on each read.
Value clip_transform(Vm& vm, const Value& self, Args&) {
    if (!clip_of(self)) return Value();
    Value t = make(vm, Proto::Transform);
    // The constructor is called directly as a plain function with the clip as its argument, so the
    // link is set up in one place only.
    Args a{self};
    transform_ctor(vm, t, a);
    return t;
}
Value clip_set_transform(Vm& vm, const Value& self, Args& a) {
    Value t = make(vm, Proto::Transform);
    Args target{self};
    transform_ctor(vm, t, target);
    // Both properties are read before the clip is changed. Their values are copied into it through
    // a temporary Transform, so the two clips are not tied together afterwards. A property that is
    // not of the expected class is ignored by its setter, and the other still applies.
    Args m{get(vm, arg(a, 0), "matrix")}, c{get(vm, arg(a, 0), "colorTransform")};
    transform_set_matrix(vm, t, m);
    transform_set_color(vm, t, c);
    return Value();
}

}  // namespace

// A flash.geom.Matrix or any object with its six fields, in pixels;
// anything else is no change. Far or odd values are clamped to what
// drawing holds.
Matrix matrix_arg(Vm& vm, const Value& v) {
    if (v.type != Value::Obj) return Matrix();
    double f[6];
    for (int i = 0; i < 6; ++i) {
        f[i] = vm.to_num(vm.get_member(v, kMatrixFields[i]));
        // NaN and infinities become 0 and the rest is held within ten million either way. A
        // missing field ends as 0 too, so an object with none of the six gives an all-zero matrix
        // and not the identity.
        f[i] = std::isfinite(f[i]) ? std::max(-1e7, std::min(1e7, f[i])) : 0;
    }
    return {float(f[0]), float(f[1]), float(f[2]), float(f[3]), float(f[4]), float(f[5])};
}

// Each class gets a fresh prototype that inherits from Object's, filled with its methods and
// accessors. The Proto id given to define_class must be the one used with make() and is_a() for
// that class, or new objects and class checks would refer to a different prototype.
void install_geom(Vm& vm) {
    Object* geom = vm.package("flash.geom");

    Object* point = vm.new_object(vm.proto(Proto::Object));
    Object* point_class = vm.define_class("Point", point_ctor, point, Proto::Point, geom);
    vm.methods(point, {{"toString", point_to_string}, {"clone", point_clone}, {"add", point_add},
                       {"subtract", point_subtract}, {"equals", point_equals}, {"normalize", point_normalize},
                       {"offset", point_offset}});
    vm.property(point, "length", point_length, nullptr);
    // These three take their points as arguments and ignore the receiver, so they sit on the
    // constructor and not on the prototype.
    vm.methods(point_class, {{"distance", point_distance}, {"interpolate", point_interpolate}, {"polar", point_polar}});

    Object* rect = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Rectangle", rect_ctor, rect, Proto::Rectangle, geom);
    vm.methods(rect, {{"toString", rect_to_string}, {"clone", rect_clone}, {"isEmpty", rect_is_empty},
                      {"setEmpty", rect_set_empty}, {"contains", rect_contains}, {"containsPoint", rect_contains_point},
                      {"containsRectangle", rect_contains_rect}, {"equals", rect_equals}, {"inflate", rect_inflate},
                      {"inflatePoint", rect_inflate_point}, {"offset", rect_offset}, {"offsetPoint", rect_offset_point},
                      {"intersection", rect_intersection}, {"intersects", rect_intersects}, {"union", rect_union}});
    vm.property(rect, "left", rect_left, rect_set_left);
    vm.property(rect, "top", rect_top, rect_set_top);
    vm.property(rect, "right", rect_right, rect_set_right);
    vm.property(rect, "bottom", rect_bottom, rect_set_bottom);
    vm.property(rect, "topLeft", rect_top_left, rect_set_top_left);
    vm.property(rect, "bottomRight", rect_bottom_right, rect_set_bottom_right);
    vm.property(rect, "size", rect_size, rect_set_size);

    Object* matrix = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Matrix", matrix_ctor, matrix, Proto::Matrix, geom);
    vm.methods(matrix, {{"toString", matrix_to_string}, {"clone", matrix_clone}, {"identity", matrix_identity},
                        {"concat", matrix_concat}, {"invert", matrix_invert}, {"rotate", matrix_rotate},
                        {"scale", matrix_scale}, {"translate", matrix_translate}, {"createBox", matrix_create_box},
                        {"createGradientBox", matrix_create_gradient_box}, {"transformPoint", matrix_transform_point},
                        {"deltaTransformPoint", matrix_delta_transform_point}});

    Object* color = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("ColorTransform", color_ctor, color, Proto::ColorTransform, geom);
    vm.methods(color, {{"toString", color_to_string}, {"concat", color_concat}});
    vm.property(color, "rgb", color_rgb, color_set_rgb);

    Object* transform = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Transform", transform_ctor, transform, Proto::Transform, geom);
    vm.property(transform, "matrix", transform_matrix, transform_set_matrix);
    vm.property(transform, "colorTransform", transform_color, transform_set_color);
    // The concatenated values and pixelBounds are worked out from the clip and its parents, so
    // they have no setter.
    vm.property(transform, "concatenatedMatrix", transform_concatenated_matrix, nullptr);
    vm.property(transform, "concatenatedColorTransform", transform_concatenated_color, nullptr);
    vm.property(transform, "pixelBounds", transform_pixel_bounds, nullptr);
    vm.property(vm.proto(Proto::MovieClip), "transform", clip_transform, clip_set_transform, kDontEnum | kVersion8);
}

}  // namespace avm1
}  // namespace swf
