// MovieClip's drawing methods (lineStyle, beginFill, moveTo, lineTo,
// curveTo, endFill, clear and their gradient and bitmap kinds): they read
// their arguments as the Flash player does and hand the picture to the
// clip's Drawing (swf/display/drawing.h). Coordinates come in pixels and
// are kept in whole twips, as the player keeps them.
#include <algorithm>
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/avm1/filters.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

// The clip's drawing, made on first use.
Drawing* drawing_of(const Value& self) {
    auto c = clip_of(self);
    if (!c) return nullptr;
    if (!c->drawing) c->drawing = std::make_shared<Drawing>();
    return c->drawing.get();
}

// Pixels to whole twips; NaN is 0 and far values stop well inside what the
// rasterizer's float coordinates hold exactly.
float twips(double px) {
    if (!std::isfinite(px * 20)) return std::isnan(px) ? 0.f : std::copysign(float(1 << 27), float(px));
    return float(std::trunc(std::max(-double(1 << 27), std::min(double(1 << 27), px * 20))));
}

// A colour number and an alpha in percent (clamped to 0..100).
Rgba color_arg(Vm& vm, const Args& a, size_t rgb, size_t alpha) {
    uint32_t c = uint32_t(to_int32(vm.to_num(arg(a, rgb))));
    double pct = 100;
    if (alpha < a.size()) {
        pct = vm.to_num(a[alpha]);
        pct = std::isnan(pct) ? 0 : std::max(0.0, std::min(100.0, pct));
    }
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(pct / 100 * 255)};
}

std::string string_arg(Vm& vm, const Args& a, size_t i) { return i < a.size() ? vm.to_string(a[i]) : std::string(); }

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

double member_num(Vm& vm, const Value& o, const char* name) { return finite_or_zero(vm.to_num(vm.get_member(o, name))); }

// A gradient's matrix from a script: {matrixType: "box", x, y, w, h, r},
// the old 3×3 form {a, b, d, e, g, h} over a unit square, or a Matrix
// {a, b, c, d, tx, ty} over the gradient square of ±819.2 pixels; mapped
// to what a shape's gradient matrix says (±16384 -> twips).
Matrix gradient_matrix(Vm& vm, const Value& m) {
    if (vm.to_string(vm.get_member(m, "matrixType")) == "box") {
        double w = member_num(vm, m, "w"), h = member_num(vm, m, "h"), r = member_num(vm, m, "r");
        double x = member_num(vm, m, "x"), y = member_num(vm, m, "y");
        double sx = w / 1638.4, sy = h / 1638.4;
        return {float(std::cos(r) * sx), float(std::sin(r) * sx), float(-std::sin(r) * sy), float(std::cos(r) * sy),
                twips(x + w / 2), twips(y + h / 2)};
    }
    if (vm.get_member(m, "tx").type == Value::Undefined && vm.get_member(m, "g").type != Value::Undefined) {
        const double k = 1 / 1638.4;
        return {float(member_num(vm, m, "a") * k), float(member_num(vm, m, "b") * k),
                float(member_num(vm, m, "d") * k), float(member_num(vm, m, "e") * k), twips(member_num(vm, m, "g")),
                twips(member_num(vm, m, "h"))};
    }
    Matrix p = matrix_arg(vm, m);
    return {p.a, p.b, p.c, p.d, twips(p.tx), twips(p.ty)};
}

// The gradient of beginGradientFill and lineGradientStyle:
// (type, colors, alphas, ratios, matrix[, spread, interpolation, focal]).
// False, changing nothing, when the player ignores the call: too few or too
// many arguments, a type other than "linear" or "radial", arrays of
// different lengths, or a ratio outside -1..256.
bool gradient_args(Vm& vm, const Args& a, FillStyle* out) {
    if (a.size() < 5 || a.size() > 8) return false;
    Gradient g;
    std::string type = vm.to_string(a[0]);
    if (type != "linear" && type != "radial") return false;
    double n = vm.to_num(vm.get_member(a[1], "length"));
    if (!(n >= 0) || n != vm.to_num(vm.get_member(a[2], "length")) || n != vm.to_num(vm.get_member(a[3], "length")))
        return false;
    // A shape holds at most 15 colours; the rest are not shown.
    for (int i = 0; i < std::min(n, 15.0); ++i) {
        std::string k = std::to_string(i);
        uint32_t c = uint32_t(to_int32(vm.to_num(vm.get_member(a[1], k))));
        double alpha = vm.to_num(vm.get_member(a[2], k));
        alpha = std::isnan(alpha) ? 0 : std::max(0.0, std::min(100.0, alpha));
        double ratio = vm.to_num(vm.get_member(a[3], k));
        if (ratio <= -1 || ratio >= 256) return false;
        g.stops.push_back({uint8_t(std::isnan(ratio) || ratio < 0 ? 0 : ratio),
                           {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(alpha / 100 * 255)}});
    }
    std::string spread = string_arg(vm, a, 5), interp = string_arg(vm, a, 6);
    g.spread = spread == "reflect" ? Gradient::Reflect : spread == "repeat" ? Gradient::Repeat : Gradient::Pad;
    g.interp = interp == "linearRGB" ? Gradient::LinearRGB : Gradient::RGB;
    double focal = a.size() > 7 ? finite_or_zero(vm.to_num(a[7])) : 0;
    g.kind = type == "linear" ? Gradient::Linear : focal != 0 ? Gradient::Focal : Gradient::Radial;
    g.focal = float(std::max(-1.0, std::min(1.0, focal)));
    out->type = FillStyle::GradientFill;
    out->gradient = std::move(g);
    out->matrix = gradient_matrix(vm, a[4]);
    return true;
}

// lineStyle(thickness, rgb, alpha, pixelHinting, noScale, capsStyle,
// jointStyle, miterLimit); no thickness (or undefined): no lines.
Value line_style(Vm& vm, const Value& self, Args& a) {
    Drawing* d = drawing_of(self);
    if (!d) return Value();
    if (arg(a, 0).type == Value::Undefined) {
        d->line_style(nullptr);
        return Value();
    }
    LineStyle l;
    double w = vm.to_num(a[0]);
    l.width = uint16_t(std::isnan(w) ? 0 : twips(std::max(0.0, std::min(255.0, w))));
    l.color = a.size() > 1 ? color_arg(vm, a, 1, 2) : Rgba{0, 0, 0, 255};
    l.pixel_hinting = a.size() > 3 && to_boolean(a[3], vm.version());
    std::string scale = string_arg(vm, a, 4), caps = string_arg(vm, a, 5), joints = string_arg(vm, a, 6);
    l.no_hscale = scale == "none" || scale == "horizontal";
    l.no_vscale = scale == "none" || scale == "vertical";
    l.start_cap = l.end_cap = caps == "none" ? StrokeStyle::NoCap : caps == "square" ? StrokeStyle::SquareCap
                                                                                     : StrokeStyle::RoundCap;
    l.join = joints == "miter" ? StrokeStyle::MiterJoin : joints == "bevel" ? StrokeStyle::BevelJoin
                                                                            : StrokeStyle::RoundJoin;
    if (l.join == StrokeStyle::MiterJoin && a.size() > 7) {
        double m = vm.to_num(a[7]);
        l.miter_limit = float(std::isnan(m) ? 0 : std::max(0.0, std::min(255.0, m)));
    }
    d->line_style(&l);
    return Value();
}

Value line_gradient_style(Vm& vm, const Value& self, Args& a) {
    Drawing* d = drawing_of(self);
    FillStyle f;
    if (d && gradient_args(vm, a, &f)) d->line_fill(f);
    return Value();
}

// beginFill(rgb, alpha); no colour (or undefined): the fill ends.
Value begin_fill(Vm& vm, const Value& self, Args& a) {
    Drawing* d = drawing_of(self);
    if (!d) return Value();
    if (arg(a, 0).type == Value::Undefined) {
        d->end_fill();
        return Value();
    }
    FillStyle f;
    f.color = color_arg(vm, a, 0, 1);
    d->begin_fill(f);
    return Value();
}

Value begin_gradient_fill(Vm& vm, const Value& self, Args& a) {
    Drawing* d = drawing_of(self);
    if (!d) return Value();
    if (arg(a, 0).type == Value::Undefined) {
        d->end_fill();
        return Value();
    }
    // Before SWF 8 the call takes exactly the five arguments of Flash 7.
    if (vm.version() < 8 && a.size() > 5) return Value();
    FillStyle f;
    if (gradient_args(vm, a, &f)) d->begin_fill(f);
    return Value();
}

// beginBitmapFill(bitmapData, matrix, repeat = true, smoothing = false): the
// bitmap shown as it is when drawn, later changes included.
Value begin_bitmap_fill(Vm& vm, const Value& self, Args& a) {
    Drawing* d = drawing_of(self);
    if (!d) return Value();
    FillStyle f;
    f.bitmap = bitmap_of(arg(a, 0));
    if (!f.bitmap) {
        d->end_fill();
        return Value();
    }
    f.type = FillStyle::BitmapFill;
    // Bitmap pixels -> clip pixels, in twips.
    Matrix m = matrix_arg(vm, arg(a, 1));
    f.matrix = {m.a * 20, m.b * 20, m.c * 20, m.d * 20, twips(m.tx), twips(m.ty)};
    f.repeat = a.size() <= 2 || a[2].type == Value::Undefined || to_boolean(a[2], vm.version());
    f.smooth = a.size() > 3 && to_boolean(a[3], vm.version());
    d->begin_fill(f);
    return Value();
}

Value end_fill(Vm&, const Value& self, Args&) {
    if (Drawing* d = drawing_of(self)) d->end_fill();
    return Value();
}

Value clear(Vm&, const Value& self, Args&) {
    auto c = clip_of(self);
    if (c && c->drawing) c->drawing->clear();
    return Value();
}

Value move_to(Vm& vm, const Value& self, Args& a) {
    Drawing* d = a.size() >= 2 ? drawing_of(self) : nullptr;
    if (d) d->move_to(twips(vm.to_num(a[0])), twips(vm.to_num(a[1])));
    return Value();
}

Value line_to(Vm& vm, const Value& self, Args& a) {
    Drawing* d = a.size() >= 2 ? drawing_of(self) : nullptr;
    if (d) d->line_to(twips(vm.to_num(a[0])), twips(vm.to_num(a[1])));
    return Value();
}

Value curve_to(Vm& vm, const Value& self, Args& a) {
    Drawing* d = a.size() >= 4 ? drawing_of(self) : nullptr;
    if (d) {
        float p[4];
        for (int i = 0; i < 4; ++i) p[i] = twips(vm.to_num(a[size_t(i)]));
        d->curve_to(p[0], p[1], p[2], p[3]);
    }
    return Value();
}

}  // namespace

void install_movieclip_draw(Vm& vm) {
    Object* proto = vm.proto(Proto::MovieClip);
    vm.methods(proto, {{"lineStyle", line_style}, {"beginFill", begin_fill}, {"beginGradientFill", begin_gradient_fill},
                       {"moveTo", move_to}, {"lineTo", line_to}, {"curveTo", curve_to}, {"endFill", end_fill},
                       {"clear", clear}},
               kDontEnum | kDontDelete | kVersion6);
    vm.methods(proto, {{"lineGradientStyle", line_gradient_style}, {"beginBitmapFill", begin_bitmap_fill}},
               kDontEnum | kDontDelete | kVersion8);
}

}  // namespace avm1
}  // namespace swf
