// flash.filters: BitmapFilter and its nine kinds, their properties with
// the player's defaults and clamps, clone; and the conversion between
// these objects and the filters the renderer draws.
#include "swf/avm1/filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// Scripts see angles in degrees while the renderer's Filter keeps radians; filter_of and
// filter_object use this to go each way, so 45 degrees crosses as about 0.785.
constexpr double kPi = 3.141592653589793;
constexpr double kDefaultAngle = 44.9999999772279;  // the player's 45 degrees, as it reads back
// The size of the three stop arrays. Both places that fill the colours cut the count to this, so a
// loop up to count stays inside the arrays.
constexpr int kMaxStops = 16;

enum class Kind : uint8_t {
    Base, Bevel, Blur, ColorMatrix, Convolution, Displacement, DropShadow, Glow, GradientBevel, GradientGlow,
};

enum class BevelType : uint8_t { Inner, Outer, Full };

// Everything a script sees of a filter, in the units it sees.
struct FilterData : NativeData {
    Kind kind = Kind::Base;
    // One struct serves all kinds, so these defaults are shared; fresh changes those that differ,
    // such as the blur and strength of a glow.
    double distance = 4, angle = kDefaultAngle;  // degrees
    uint32_t color = 0, highlight = 0xFFFFFF;    // 0xRRGGBB
    uint8_t alpha = 255, highlight_alpha = 255;
    int quality = 1;
    double strength = 1, blur_x = 4, blur_y = 4;
    bool inner = false, knockout = false, hide_object = false;
    BevelType type = BevelType::Inner;
    int count = 0;  // gradient stops in use; the slots keep values beyond it
    uint32_t colors[kMaxStops] = {};
    // Stop alphas are fractions in steps of 1/255, unlike the single alphas above, which are
    // bytes.
    double alphas[kMaxStops] = {};
    int ratios[kMaxStops] = {};
    // The identity, as four rows of five: entries 0, 6, 12 and 18 pass each channel through and
    // the fifth column adds nothing.
    double matrix[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    int matrix_x = 0, matrix_y = 0;
    // The convolution's matrix. It may hold more numbers than matrix_x * matrix_y, since the
    // setters grow it with the dimensions but do not cut it.
    std::vector<double> kernel;
    double divisor = 1, bias = 0;
    bool preserve_alpha = true, clamp = true;
    Object* map = nullptr;  // a BitmapData
    int map_x = 0, map_y = 0, component_x = 0, component_y = 0;
    double scale_x = 0, scale_y = 0;
    Filter::MapMode mode = Filter::Wrap;

    // The map is a plain pointer to an object the collector owns. Reporting it here keeps it alive
    // for as long as the filter is.
    void visit(std::vector<Object*>& out) const override {
        if (map) out.push_back(map);
    }
};

// Null when the value carries no filter data; get, set, clone and filter_of test for that, since a
// script can call these natives on other objects.
FilterData* data(const Value& self) { return data_of<FilterData>(self); }

// The properties, a number each so that one pair of natives serves them all.
enum Prop {
    // Ratios has to stay last: the accessor table is sized from it, and a property added after it
    // would get no natives.
    Distance, Angle, Color, Alpha, HighlightColor, HighlightAlpha, ShadowColor, ShadowAlpha, Quality, Strength,
    Inner, Knockout, HideObject, BlurX, BlurY, Type, Matrix, MatrixX, MatrixY, Divisor, Bias, PreserveAlpha,
    Clamp, MapBitmap, MapPoint, ComponentX, ComponentY, ScaleX, ScaleY, Mode, Colors, Alphas, Ratios,
};

// Indexed by Prop, so a new property goes at the same position in both lists.
const char* const kPropNames[] = {
    "distance", "angle", "color", "alpha", "highlightColor", "highlightAlpha", "shadowColor", "shadowAlpha",
    "quality", "strength", "inner", "knockout", "hideObject", "blurX", "blurY", "type", "matrix", "matrixX",
    "matrixY", "divisor", "bias", "preserveAlpha", "clamp", "mapBitmap", "mapPoint", "componentX", "componentY",
    "scaleX", "scaleY", "mode", "colors", "alphas", "ratios",
};

// Not a number becomes the lower bound, which keeps the casts to int and byte that follow defined.
// A quality of "abc" thus gives 0, and a scale of "abc" gives -65535.
double clamp_num(double v, double lo, double hi) { return std::isnan(v) ? lo : std::min(hi, std::max(lo, v)); }

// Alphas are kept as bytes: 0.5 reads back as 127/255.
uint8_t alpha_byte(double a) { return uint8_t(clamp_num(a, 0, 1) * 255); }

// An array-like value: its length and elements (a string counts its
// characters, each reading as not a number).
struct ArrayLike {
    // Separates an empty list, which setters act on, from a value that is no list at all, which
    // they mostly ignore.
    bool ok = false;
    size_t length = 0;
    // Stays null for a string, which is how element knows to answer not a number for each of its
    // characters.
    Object* obj = nullptr;
};

ArrayLike array_like(Vm& vm, const Value& v) {
    ArrayLike a;
    if (v.type == Value::String) {
        a.ok = true;
        a.length = chars(vm, v.str()).size();
    } else if (v.type == Value::Obj) {
        a.ok = true;
        a.obj = v.obj;
        double n = vm.to_num(vm.get_member(v, "length"));
        // A missing, negative or infinite length counts as empty. The limit of 65536 bounds what a
        // script can make the kernel allocate by claiming a huge length.
        a.length = std::isfinite(n) && n > 0 ? size_t(std::min(n, 65536.0)) : 0;
    }
    return a;
}

// Elements read as numbers, null and undefined as not a number.
double element(Vm& vm, const ArrayLike& a, size_t i) {
    if (!a.obj) return NAN;
    // Elements are read as members named "0", "1" and so on, so any object with a length will do,
    // not only a real array.
    Value e = vm.get_member(Value::object(a.obj), std::to_string(i));
    if (e.type == Value::Null || e.type == Value::Undefined) return NAN;
    return vm.to_num(e);
}

// Builds a new array for each read. A script that changes an element of the result has not changed
// the filter; it must assign the whole array back.
Value number_array(Vm& vm, const double* v, size_t n) {
    Args elems;
    for (size_t i = 0; i < n; ++i) elems.push_back(Value::number(v[i]));
    return Value::object(vm.new_array(std::move(elems)));
}

Value make_point(Vm& vm, double x, double y) {
    // The class is looked up by name at each call, so the point is made by whatever
    // flash.geom.Point is at that moment.
    Value ctor = vm.get_member(Value::object(vm.package("flash.geom")), "Point");
    Args a{Value::number(x), Value::number(y)};
    return vm.construct(ctor, a);
}

Value get(Vm& vm, const Value& self, Prop p) {
    FilterData* d = data(self);
    if (!d) return Value();
    switch (p) {
        case Distance: return Value::number(d->distance);
        case Angle: return Value::number(d->angle);
        // The bevel's shadow colour and the plain colour share one field, as do their alphas,
        // because no kind lists both names.
        case Color: case ShadowColor: return Value::number(d->color);
        case Alpha: case ShadowAlpha: return Value::number(d->alpha / 255.0);
        case HighlightColor: return Value::number(d->highlight);
        case HighlightAlpha: return Value::number(d->highlight_alpha / 255.0);
        case Quality: return Value::number(d->quality);
        case Strength: return Value::number(d->strength);
        case Inner: return Value::boolean(d->inner);
        case Knockout: return Value::boolean(d->knockout);
        case HideObject: return Value::boolean(d->hide_object);
        case BlurX: return Value::number(d->blur_x);
        case BlurY: return Value::number(d->blur_y);
        case Type: return Value::string(d->type == BevelType::Inner ? "inner" : d->type == BevelType::Outer ? "outer" : "full");
        // One property name covers two stores: the fixed twenty numbers of a colour matrix, or the
        // kernel, whose length varies.
        case Matrix:
            return d->kind == Kind::ColorMatrix ? number_array(vm, d->matrix, 20)
                                                : number_array(vm, d->kernel.data(), d->kernel.size());
        case MatrixX: return Value::number(d->matrix_x);
        case MatrixY: return Value::number(d->matrix_y);
        case Divisor: return Value::number(d->divisor);
        case Bias: return Value::number(d->bias);
        case PreserveAlpha: return Value::boolean(d->preserve_alpha);
        case Clamp: return Value::boolean(d->clamp);
        case MapBitmap: return Value::object(d->map);
        case MapPoint: return make_point(vm, d->map_x, d->map_y);
        case ComponentX: return Value::number(d->component_x);
        case ComponentY: return Value::number(d->component_y);
        case ScaleX: return Value::number(d->scale_x);
        case ScaleY: return Value::number(d->scale_y);
        case Mode: {
            // Indexed by the mode, so the names must keep the order of Filter::MapMode.
            static const char* const kModes[] = {"wrap", "clamp", "ignore", "color"};
            return Value::string(kModes[d->mode]);
        }
        case Colors: {
            double v[kMaxStops];
            for (int i = 0; i < d->count; ++i) v[i] = d->colors[i];
            return number_array(vm, v, size_t(d->count));
        }
        case Alphas: return number_array(vm, d->alphas, size_t(d->count));
        case Ratios: {
            double v[kMaxStops];
            for (int i = 0; i < d->count; ++i) v[i] = d->ratios[i];
            return number_array(vm, v, size_t(d->count));
        }
    }
    return Value();
}

// Wraps to 32 bits and then drops the top byte: 0x1FF0000 becomes 0xFF0000, and -1 becomes
// 0xFFFFFF.
uint32_t rgb_of(Vm& vm, const Value& v) { return uint32_t(to_int32(vm.to_num(v))) & 0xFFFFFF; }

// Takes off whole turns and keeps the sign: 405 gives 45 and -405 gives -45, not 315. Values that
// are not finite are stored as they come.
double angle_of(double deg) {
    if (!std::isfinite(deg)) return deg;
    return std::signbit(deg) ? -std::fmod(-deg, 360.0) : std::fmod(deg, 360.0);
}

// Assignments by scripts and constructor arguments both come through here, so they get the same
// conversions and clamps. On an object without filter data it does nothing.
void set(Vm& vm, const Value& self, Prop p, const Value& v) {
    FilterData* d = data(self);
    if (!d) return;
    // The listed properties take objects or text and read v in their own case; the others share
    // this one conversion to a number.
    const double n = p == MapBitmap || p == MapPoint || p == Matrix || p == Colors || p == Alphas || p == Ratios ||
                             p == Type || p == Mode
                         ? 0
                         : vm.to_num(v);
    const bool truth = to_boolean(v, vm.version());
    switch (p) {
        case Distance: d->distance = n; break;
        case Angle: d->angle = angle_of(n); break;
        case Color: case ShadowColor: d->color = rgb_of(vm, v); break;
        case Alpha: case ShadowAlpha: d->alpha = alpha_byte(n); break;
        case HighlightColor: d->highlight = rgb_of(vm, v); break;
        case HighlightAlpha: d->highlight_alpha = alpha_byte(n); break;
        // The cast drops the fraction after clamping, so 2.7 is kept as 2 and 20 as 15.
        case Quality: d->quality = int(clamp_num(n, 0, 15)); break;
        case Strength: d->strength = clamp_num(n, 0, 255); break;
        case Inner: d->inner = truth; break;
        case Knockout: d->knockout = truth; break;
        case HideObject: d->hide_object = truth; break;
        case BlurX: d->blur_x = clamp_num(n, 0, 255); break;
        case BlurY: d->blur_y = clamp_num(n, 0, 255); break;
        case Type: {
            std::string t = vm.to_string(v);
            // Any text but "inner" and "outer" means full, including misspelt ones.
            d->type = t == "inner" ? BevelType::Inner : t == "outer" ? BevelType::Outer : BevelType::Full;
            break;
        }
        case Matrix: {
            if (v.type == Value::Null || v.type == Value::Undefined) break;
            ArrayLike a = array_like(vm, v);
            if (d->kind == Kind::ColorMatrix) {
                // Twenty entries always; what the value lacks is not a number.
                for (size_t i = 0; i < 20; ++i) d->matrix[i] = i < a.length ? element(vm, a, i) : NAN;
            } else {
                // As long as given, at least matrixX * matrixY (the rest zero).
                size_t n = std::max(a.length, size_t(d->matrix_x * d->matrix_y));
                // The old kernel is replaced, not merged. With matrixX and matrixY at 3, an array
                // of five numbers gives nine entries, the last four zero; an array of twelve keeps
                // all twelve.
                d->kernel.assign(n, 0);
                for (size_t i = 0; i < a.length; ++i) d->kernel[i] = element(vm, a, i);
            }
            break;
        }
        case MatrixX: case MatrixY: {
            (p == MatrixX ? d->matrix_x : d->matrix_y) = int(clamp_num(n, 0, 15));
            // Either side may still be 0, which asks for no entries: setting matrixX to 3 first
            // wants 0, and matrixY to 3 after it wants 9. With both at most 15, this asks for no
            // more than 225.
            size_t want = size_t(d->matrix_x * d->matrix_y);
            if (d->kernel.size() < want) d->kernel.resize(want, 0);  // grows, never shrinks
            break;
        }
        case Divisor: d->divisor = n; break;
        case Bias: d->bias = n; break;
        case PreserveAlpha: d->preserve_alpha = truth; break;
        case Clamp: d->clamp = truth; break;
        case MapBitmap:
            // A value that is no object, or an object without native data, leaves the previous map
            // in place.
            if (v.type == Value::Obj && v.obj->data) d->map = v.obj;
            break;
        case MapPoint: {
            double x = NAN, y = NAN;
            if (v.type == Value::Obj) {
                x = vm.to_num(vm.get_member(v, "x"));
                y = vm.to_num(vm.get_member(v, "y"));
            }
            // Both coordinates must be finite or neither counts: x of 5 with y missing gives 0, 0.
            bool ok = std::isfinite(x) && std::isfinite(y);
            d->map_x = ok ? to_int32(x) : 0;
            d->map_y = ok ? to_int32(y) : 0;
            break;
        }
        // The whole integer is kept so that it reads back as set; filter_of passes on only its low
        // eight bits, so 257 draws as 1.
        case ComponentX: d->component_x = to_int32(n); break;
        case ComponentY: d->component_y = to_int32(n); break;
        case ScaleX: d->scale_x = clamp_num(n, -65535, 65535); break;
        case ScaleY: d->scale_y = clamp_num(n, -65535, 65535); break;
        case Mode: {
            std::string m = vm.to_string(v);
            // Unknown text falls back to wrap.
            d->mode = m == "clamp" ? Filter::Clamp : m == "ignore" ? Filter::Ignore : m == "color" ? Filter::MapColor
                                                                                                   : Filter::Wrap;
            break;
        }
        case Colors: {
            // The colours set how many stops there are; alphas and ratios keep their slots.
            ArrayLike a = array_like(vm, v);
            // A plain number gets past this test with a length of 0 and so removes all stops;
            // null, undefined and booleans leave them as they are.
            if (!a.ok && v.type != Value::Number) break;
            d->count = int(std::min<size_t>(a.length, kMaxStops));
            // When the count grows, the new stops take whatever alphas and ratios their slots
            // already hold: zero if never set, or values from an earlier, longer list.
            for (int i = 0; i < d->count; ++i) {
                double c = element(vm, a, size_t(i));
                d->colors[i] = std::isfinite(c) ? uint32_t(to_int32(c)) & 0xFFFFFF : 0;
            }
            break;
        }
        case Alphas: {
            ArrayLike a = array_like(vm, v);
            if (!a.ok) break;
            // The count stays as it is. Stops beyond the given list become opaque, and extra
            // alphas are dropped. This rounds where alpha_byte truncates, so 0.5 is kept as
            // 128/255 here, not 127/255.
            for (int i = 0; i < d->count; ++i)
                d->alphas[i] = size_t(i) < a.length ? std::round(clamp_num(element(vm, a, size_t(i)), 0, 1) * 255) / 255 : 1;
            break;
        }
        case Ratios: {
            ArrayLike a = array_like(vm, v);
            if (!a.ok) break;
            // Ratios can lower the number of stops but not raise it: three colours with two ratios
            // leave two stops. Only setting the colours again brings the third back.
            d->count = int(std::min<size_t>(size_t(d->count), a.length));
            for (int i = 0; i < d->count; ++i) d->ratios[i] = int(clamp_num(element(vm, a, size_t(i)), 0, 255));
            break;
        }
    }
}

// A native receives just the vm, self and the arguments, so the property number travels as a
// template argument, giving each property its own function.
template <int P>
Value getter(Vm& vm, const Value& self, Args&) { return get(vm, self, Prop(P)); }
template <int P>
Value setter(Vm& vm, const Value& self, Args& a) {
    set(vm, self, Prop(P), arg(a, 0));
    return Value();
}

struct Accessors {
    Native get, set;
};
// Expands 0, 1, 2 and so on into one getter and setter pair each, so that the position in the
// table is the Prop value.
template <int... P>
constexpr std::array<Accessors, sizeof...(P)> accessors(std::integer_sequence<int, P...>) {
    return {{{getter<P>, setter<P>}...}};
}
const auto kAccessors = accessors(std::make_integer_sequence<int, Ratios + 1>());

// Each kind: its properties in the order the player lists them, and the
// constructor's arguments in theirs.
struct KindInfo {
    Kind kind;
    const char* name;
    std::vector<Prop> props;
    std::vector<Prop> args;
};

// The position in this table, not the Kind value, is what construct and install_filters count by:
// BevelFilter is 0 here while Kind::Bevel is 1. A new row also needs the constructor count in
// install_filters raised.
const std::vector<KindInfo>& kinds() {
    static const std::vector<KindInfo> k = {
        {Kind::Bevel, "BevelFilter",
         {Distance, Angle, HighlightColor, HighlightAlpha, ShadowColor, ShadowAlpha, Quality, Strength, Knockout,
          BlurX, BlurY, Type},
         {Distance, Angle, HighlightColor, HighlightAlpha, ShadowColor, ShadowAlpha, BlurX, BlurY, Strength, Quality,
          Type, Knockout}},
        {Kind::Blur, "BlurFilter", {BlurX, BlurY, Quality}, {BlurX, BlurY, Quality}},
        {Kind::ColorMatrix, "ColorMatrixFilter", {Matrix}, {Matrix}},
        {Kind::Convolution, "ConvolutionFilter",
         {MatrixX, MatrixY, Matrix, Divisor, Bias, PreserveAlpha, Clamp, Color, Alpha},
         {MatrixX, MatrixY, Matrix, Divisor, Bias, PreserveAlpha, Clamp, Color, Alpha}},
        {Kind::Displacement, "DisplacementMapFilter",
         {MapBitmap, MapPoint, ComponentX, ComponentY, ScaleX, ScaleY, Mode, Color, Alpha},
         {MapBitmap, MapPoint, ComponentX, ComponentY, ScaleX, ScaleY, Mode, Color, Alpha}},
        {Kind::DropShadow, "DropShadowFilter",
         {Distance, Angle, Color, Alpha, Quality, Inner, Knockout, BlurX, BlurY, Strength, HideObject},
         {Distance, Angle, Color, Alpha, BlurX, BlurY, Strength, Quality, Inner, Knockout, HideObject}},
        {Kind::Glow, "GlowFilter", {Color, Alpha, Quality, Inner, Knockout, BlurX, BlurY, Strength},
         {Color, Alpha, BlurX, BlurY, Strength, Quality, Inner, Knockout}},
        {Kind::GradientBevel, "GradientBevelFilter",
         {Distance, Angle, Colors, Alphas, Ratios, BlurX, BlurY, Quality, Strength, Knockout, Type},
         {Distance, Angle, Colors, Alphas, Ratios, BlurX, BlurY, Strength, Quality, Type, Knockout}},
        {Kind::GradientGlow, "GradientGlowFilter",
         {Distance, Angle, Colors, Alphas, Ratios, BlurX, BlurY, Quality, Strength, Knockout, Type},
         {Distance, Angle, Colors, Alphas, Ratios, BlurX, BlurY, Strength, Quality, Type, Knockout}},
    };
    return k;
}

// The defaults each kind starts from before its constructor's arguments.
std::unique_ptr<FilterData> fresh(Kind kind) {
    auto d = std::make_unique<FilterData>();
    d->kind = kind;
    switch (kind) {
        case Kind::Glow:
            d->color = 0xFF0000;
            d->blur_x = d->blur_y = 6;
            d->strength = 2;
            break;
        // With alpha at 0, the colour used by convolution and displacement starts out transparent
        // until a script sets its alpha.
        case Kind::Convolution:
            d->alpha = 0;
            break;
        case Kind::Displacement:
            d->alpha = 0;
            break;
        default: break;
    }
    return d;
}

// K is a row of kinds(), from which the real kind is read.
template <int K>
Value construct(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj) return Value();
    const KindInfo& info = kinds()[size_t(K)];
    // The data has to be attached before the arguments are applied, because set finds it through
    // self.
    if (!give_data(self.obj, fresh(info.kind))) return Value();
    // Arguments go through set in the listed order, and that order matters: matrixX and matrixY
    // come before matrix so the kernel is padded to their product, and colors before alphas and
    // ratios because it sets the count they work on.
    for (size_t i = 0; i < info.args.size() && i < a.size(); ++i) {
        // Passing undefined keeps the kind's default for that argument and lets later ones still
        // be given.
        if (a[i].type == Value::Undefined) continue;
        if (a[i].type == Value::Null && info.args[i] == Matrix) continue;
        set(vm, self, info.args[i], a[i]);
    }
    return Value();
}

template <int... K>
constexpr std::array<Native, sizeof...(K)> constructors(std::integer_sequence<int, K...>) {
    return {{construct<K>...}};
}

// Attaches no filter data, so filter_of turns down a bare BitmapFilter.
Value base_ctor(Vm&, const Value&, Args&) { return Value(); }
Value base_clone(Vm&, const Value&, Args&) { return Value(); }

Value clone(Vm& vm, const Value& self, Args&) {
    FilterData* d = data(self);
    if (!d) return Value();
    // Reusing the prototype keeps the clone in the same class. Members a script added to the
    // original itself are not carried over.
    Object* o = vm.new_object(self.obj->proto);
    if (!o) return Value();
    // The kernel and stops are copied, so later changes do not cross over; the map is a pointer,
    // so both filters share one bitmap object.
    o->data = std::make_unique<FilterData>(*d);
    return Value::object(o);
}

}  // namespace

void install_filters(Vm& vm) {
    Object* filters = vm.package("flash.filters");
    Object* base = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("BitmapFilter", base_ctor, base, Proto::Count, filters);
    vm.method(base, "clone", base_clone, 0);
    // The nine here must equal the number of rows in kinds(), since the loop below indexes this
    // array by row.
    static const auto ctors = constructors(std::make_integer_sequence<int, 9>());
    for (size_t k = 0; k < kinds().size(); ++k) {
        const KindInfo& info = kinds()[k];
        // Each kind inherits from BitmapFilter's prototype and hides its clone, which returns
        // undefined, with one that copies.
        Object* proto = vm.new_object(base);
        vm.define_class(info.name, ctors[k], proto, Proto::Count, filters);
        // The accessors sit on the prototype and hold no values; they reach the instance's data
        // through self.
        for (Prop p : info.props) vm.property(proto, kPropNames[p], kAccessors[p].get, kAccessors[p].set, 0);
        vm.method(proto, "clone", clone, 0);  // listed before the properties, as the player lists it
    }
}

// From script object to drawable filter. On false, out is left untouched, because the result is
// built in a local and moved over only at the end.
bool filter_of(const Value& v, Filter* out) {
    FilterData* d = data(v);
    if (!d || d->kind == Kind::Base) return false;
    Filter f;
    auto rgba = [](uint32_t rgb, uint8_t a) { return Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), a}; };
    f.blur_x = d->blur_x;
    f.blur_y = d->blur_y;
    f.quality = d->quality;
    f.angle = d->angle * kPi / 180;
    f.distance = d->distance;
    f.strength = d->strength;
    f.color = rgba(d->color, d->alpha);
    f.highlight = rgba(d->highlight, d->highlight_alpha);
    f.inner = d->inner;
    f.knockout = d->knockout;
    f.hide_object = d->hide_object;
    switch (d->kind) {
        case Kind::Blur: f.kind = Filter::Blur; break;
        case Kind::Glow: f.kind = Filter::Glow; break;
        case Kind::DropShadow: f.kind = Filter::DropShadow; break;
        case Kind::Bevel: case Kind::GradientBevel: case Kind::GradientGlow:
            f.kind = d->kind == Kind::Bevel ? Filter::Bevel : d->kind == Kind::GradientBevel ? Filter::GradientBevel
                                                                                            : Filter::GradientGlow;
            // The three types become two flags: inner sets only inner, full sets only on_top, and
            // outer sets neither. This replaces the inner copied above, which bevels do not expose
            // as a property.
            f.inner = d->type == BevelType::Inner;
            f.on_top = d->type == BevelType::Full;
            // Rounding matters here: the stored fraction 128/255 times 255 may land just under
            // 128, and a plain cast would lose a step.
            for (int i = 0; i < d->count; ++i)
                f.stops.push_back({uint8_t(d->ratios[i]), rgba(d->colors[i], uint8_t(std::lround(d->alphas[i] * 255)))});
            break;
        case Kind::ColorMatrix:
            f.kind = Filter::ColorMatrix;
            for (int i = 0; i < 20; ++i) f.matrix[size_t(i)] = float(d->matrix[i]);
            break;
        case Kind::Convolution:
            f.kind = Filter::Convolution;
            f.cols = d->matrix_x;
            f.rows = d->matrix_y;
            f.kernel.assign(d->kernel.begin(), d->kernel.end());
            f.divisor = float(d->divisor);
            f.bias = float(d->bias);
            f.preserve_alpha = d->preserve_alpha;
            f.clamp = d->clamp;
            // For convolution and displacement the script's color and alpha are also handed over
            // under another name, the one filter_object reads back.
            f.default_color = rgba(d->color, d->alpha);
            break;
        case Kind::Displacement:
            f.kind = Filter::DisplacementMap;
            // The bitmap is looked up at each conversion, so a map assigned since the last one is
            // picked up.
            f.map = bitmap_of(Value::object(d->map));
            f.map_x = d->map_x;
            f.map_y = d->map_y;
            f.component_x = uint8_t(d->component_x);
            f.component_y = uint8_t(d->component_y);
            f.scale_x = d->scale_x;
            f.scale_y = d->scale_y;
            f.mode = d->mode;
            f.map_color = rgba(d->color, d->alpha);
            break;
        case Kind::Base: return false;
    }
    *out = std::move(f);
    return true;
}

// The reverse of filter_of. It fills the data directly instead of through set, so the renderer's
// values are not clamped or converted again.
Value filter_object(Vm& vm, const Filter& f) {
    Kind kind;
    switch (f.kind) {
        case Filter::DropShadow: kind = Kind::DropShadow; break;
        case Filter::Blur: kind = Kind::Blur; break;
        case Filter::Glow: kind = Kind::Glow; break;
        case Filter::Bevel: kind = Kind::Bevel; break;
        case Filter::GradientGlow: kind = Kind::GradientGlow; break;
        case Filter::Convolution: kind = Kind::Convolution; break;
        case Filter::ColorMatrix: kind = Kind::ColorMatrix; break;
        case Filter::GradientBevel: kind = Kind::GradientBevel; break;
        default: kind = Kind::Displacement; break;
    }
    // Always found: each kind the switch can yield has a row in the table.
    const KindInfo* info = nullptr;
    for (const KindInfo& k : kinds())
        if (k.kind == kind) info = &k;
    // The prototype is taken from the class as scripts see it now, without running its
    // constructor. If it is no longer an object, the plain Object prototype stands in.
    Value proto = vm.get_member(vm.get_member(Value::object(vm.package("flash.filters")), info->name), "prototype");
    Object* o = vm.new_object(proto.type == Value::Obj ? proto.obj : vm.proto(Proto::Object));
    if (!o) return Value();
    auto d = fresh(kind);
    auto rgb = [](Rgba c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
    d->blur_x = f.blur_x;
    d->blur_y = f.blur_y;
    d->quality = f.quality;
    d->angle = f.angle * 180 / kPi;
    d->distance = f.distance;
    d->strength = f.strength;
    d->color = rgb(f.color);
    d->alpha = f.color.a;
    d->highlight = rgb(f.highlight);
    d->highlight_alpha = f.highlight.a;
    d->inner = f.inner;
    d->knockout = f.knockout;
    d->hide_object = f.hide_object;
    // on_top is tested first because it alone means full; only without it does inner tell the
    // other two apart.
    d->type = f.on_top ? BevelType::Full : f.inner ? BevelType::Inner : BevelType::Outer;
    d->count = int(std::min<size_t>(f.stops.size(), kMaxStops));
    for (int i = 0; i < d->count; ++i) {
        d->colors[i] = rgb(f.stops[size_t(i)].color);
        // Dividing by 255 lets filter_of round back to the same byte, so 128 survives the trip
        // both ways.
        d->alphas[i] = f.stops[size_t(i)].color.a / 255.0;
        d->ratios[i] = f.stops[size_t(i)].ratio;
    }
    for (int i = 0; i < 20; ++i) d->matrix[i] = f.matrix[size_t(i)];
    d->matrix_x = f.cols;
    d->matrix_y = f.rows;
    d->kernel.assign(f.kernel.begin(), f.kernel.end());
    d->divisor = f.divisor;
    d->bias = f.bias;
    d->preserve_alpha = f.preserve_alpha;
    d->clamp = f.clamp;
    // Must follow the general copy above, since it overwrites the colour and alpha taken from
    // f.color with the ones these two kinds actually use.
    if (f.kind == Filter::Convolution) {
        d->color = rgb(f.default_color);
        d->alpha = f.default_color.a;
    } else if (f.kind == Filter::DisplacementMap) {
        d->color = rgb(f.map_color);
        d->alpha = f.map_color.a;
        d->map_x = f.map_x;
        d->map_y = f.map_y;
        d->component_x = f.component_x;
        d->component_y = f.component_y;
        d->scale_x = f.scale_x;
        d->scale_y = f.scale_y;
        d->mode = f.mode;
    }
    o->data = std::move(d);
    return Value::object(o);
}

}  // namespace avm1
}  // namespace swf
