// The underscore properties of movie clips: position, scale, rotation,
// alpha, visibility, frames, name and target path.
#include <cctype>
#include <cmath>

#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {

const char* const kPropertyNames[22] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes",
                                        "_alpha", "_visible", "_width", "_height", "_rotation", "_target",
                                        "_framesloaded", "_name", "_droptarget", "_url", "_highquality",
                                        "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

// Scripts ask this for every property of every clip: the depth it was last
// found at answers at once, and a search of the parent only when it moved.
DisplayObject* display_of(const Clip& c) {
    auto p = c.parent.lock();
    if (!p) return c.placement.get();
    auto at = p->objects.find(c.depth_hint);
    if (at != p->objects.end() && at->second.clip.get() == &c) return &at->second;
    for (auto& kv : p->objects)
        if (kv.second.clip.get() == &c) {
            c.depth_hint = kv.first;
            return &kv.second;
        }
    return nullptr;
}

namespace {

// The placement of a clip as scale, rotation and position.
struct Placement {
    double x, y, sx, sy, rotation;
};

// A script's own numbers stay exact; the float matrix would round them.
Placement placement_of(const DisplayObject* o) {
    Matrix m = o ? o->matrix : Matrix();
    if (o && o->scripted) {
        const double* k = o->script_scale_rotation;
        return {m.tx / 20.0, m.ty / 20.0, k[0], k[1], k[2]};
    }
    double a = m.a, b = m.b, c = m.c, d = m.d;  // in doubles: a float pi reads as 180.0000048
    return {m.tx / 20.0, m.ty / 20.0, std::hypot(a, b) * 100, std::hypot(c, d) * 100,
            std::atan2(b, a) * 180 / 3.141592653589793};
}

// A scale or rotation that is not finite leaves its part of the matrix 0:
// the clip draws nothing rather than overflowing.
Matrix matrix_of(const Placement& p) {
    double r = p.rotation * 3.141592653589793 / 180;
    double sx = p.sx / 100, sy = p.sy / 100;
    auto part = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e9 ? float(v) : 0.0f; };
    return {part(sx * std::cos(r)), part(sx * std::sin(r)), part(-sy * std::sin(r)), part(sy * std::cos(r)),
            float(p.x * 20), float(p.y * 20)};
}

// The box around the clip in its parent's space (pixels), or nothing.
bool box_in_parent(Vm& vm, Clip& c, const DisplayObject* o, double* w, double* h) {
    Rect r;
    if (!vm.host().bounds(c, o ? o->matrix : Matrix(), true, &r)) return false;
    *w = (double(r.xmax) - r.xmin) / 20;
    *h = (double(r.ymax) - r.ymin) / 20;
    return true;
}

}  // namespace

std::string target_of(const Clip& c) {
    std::string path;
    for (auto p = c.shared_from_this(); p->parent.lock(); p = p->parent.lock()) path = "/" + p->name + path;
    return path.empty() ? "/" : path;
}

bool get_display_property(const DisplayObject* o, const std::string& k, Value* out) {
    Placement p = placement_of(o);
    if (k == "_x") *out = Value::number(p.x);
    else if (k == "_y") *out = Value::number(p.y);
    else if (k == "_xscale") *out = Value::number(p.sx);
    else if (k == "_yscale") *out = Value::number(p.sy);
    else if (k == "_rotation") *out = Value::number(p.rotation);
    else if (k == "_alpha") *out = Value::number(o ? o->cxform.mul[3] * 100.0 : 100);
    else if (k == "_visible") *out = Value::boolean(o ? o->visible : true);
    else return false;
    return true;
}

bool set_display_property(DisplayObject* o, const std::string& k, double v) {
    if (std::isnan(v)) {  // these properties ignore what is no number
        Value ignored;
        return get_display_property(o, k, &ignored);
    }
    Placement p = placement_of(o);
    if (o && !o->scripted) {
        o->scripted = true;
        o->script_scale_rotation[0] = p.sx;
        o->script_scale_rotation[1] = p.sy;
        o->script_scale_rotation[2] = p.rotation;
    }
    // Positions are whole twips in an int32; scales are kept as given, a
    // rotation must be finite and is brought into -180 to 180.
    if (k == "_x") p.x = to_int32_x86(v * 20) / 20.0;
    else if (k == "_y") p.y = to_int32_x86(v * 20) / 20.0;
    else if (k == "_xscale") p.sx = v;
    else if (k == "_yscale") p.sy = v;
    else if (k == "_rotation") {
        double r = std::fmod(v, 360);
        p.rotation = r < -180 ? r + 360 : r > 180 ? r - 360 : r;
    }
    else if (k == "_alpha") {
        // The alpha multiplier is 8.8 fixed point in 16 bits.
        if (o) o->cxform.mul[3] = float(int16_t(uint16_t(to_int32_x86(v * 256 / 100)))) / 256;
        return true;
    } else if (k == "_visible") {
        if (o) o->visible = v != 0;
        return true;
    } else {
        return false;
    }
    if (o) {
        o->matrix = matrix_of(p);
        o->script_scale_rotation[0] = p.sx;
        o->script_scale_rotation[1] = p.sy;
        o->script_scale_rotation[2] = p.rotation;
    }
    return true;
}

int8_t focus_rect_of(Vm& vm, const Value& v) {
    if (v.type == Value::Undefined || v.type == Value::Null) return -1;
    return to_boolean(v, vm.version()) ? 1 : 0;
}

Value focus_rect_value(int8_t r) { return r < 0 ? Value::null() : Value::boolean(r != 0); }

bool get_clip_property(Vm& vm, Clip& c, const std::string& name, Value* out) {
    std::string k = lower(name);
    if (k.empty() || k[0] != '_') return false;
    const DisplayObject* o = display_of(c);
    if (get_display_property(o, k, out)) return true;
    if (k == "_width" || k == "_height") {
        double w = 0, h = 0;
        box_in_parent(vm, c, o, &w, &h);
        *out = Value::number(k == "_width" ? w : h);
    }
    else if (k == "_currentframe") *out = Value::number(c.frame + 1);
    else if (k == "_totalframes") *out = Value::number(c.timeline->declared_frames);
    else if (k == "_framesloaded") *out = Value::number(c.timeline->frame_count);
    else if (k == "_name") *out = Value::string(c.name);
    else if (k == "_lockroot") *out = Value::boolean(c.lock_root);
    else if (k == "_soundbuftime") *out = Value::number(vm.sound_buffer_time);
    else if (k == "_focusrect") {
        *out = c.parent.lock() ? focus_rect_value(c.focus_rect) : Value::boolean(vm.focus_rect);
    }
    else if (k == "_target") *out = Value::string(target_of(c));
    else if (k == "_quality") *out = Value::string(vm.host().quality());
    else if (k == "_highquality") {
        const std::string& q = vm.host().quality();
        *out = Value::number(q == "LOW" ? 0 : q == "BEST" ? 2 : 1);
    }
    else if (k == "_droptarget") {
        auto t = c.drop_target.lock();
        *out = Value::string(t && !t->removed ? target_of(*t) : "");
    }
    else if (k == "_xmouse" || k == "_ymouse") {
        // The mouse in the clip's own space.
        Matrix inv;
        const Input& in = vm.host().input();
        if (!vm.host().to_stage(c).invert(&inv)) inv = Matrix();
        float x, y;
        inv.apply(in.mouse_x, in.mouse_y, &x, &y);
        *out = Value::number(std::round(k == "_xmouse" ? x : y) / 20);
    }
    else return false;
    return true;
}

bool set_quality_property(Vm& vm, const std::string& name, const Value& v) {
    std::string k = lower(name);
    std::string& q = vm.host().quality();
    if (k == "_quality") {
        std::string s = lower(vm.to_string(v));
        if (s == "low" || s == "medium" || s == "high" || s == "best")
            for (char& ch : q = s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    } else if (k == "_highquality") {
        // Whole numbers: 0 is low, 2 and more best, anything else high.
        double n = std::trunc(vm.to_num(v));
        if (!std::isnan(n)) q = n == 0 ? "LOW" : n >= 2 ? "BEST" : "HIGH";
    } else {
        return false;
    }
    return true;
}

bool set_clip_property(Vm& vm, Clip& c, const std::string& name, const Value& value) {
    std::string k = lower(name);
    if (k.empty() || k[0] != '_') return false;
    DisplayObject* o = display_of(c);
    if (k == "_name") {
        c.name = vm.to_string(value);
        if (o) o->name = c.name;
        return true;
    }
    if (k == "_lockroot") {
        c.lock_root = to_boolean(value, vm.version());
        return true;
    }
    if (k == "_focusrect") {
        // A clip takes the value as a boolean, undefined and null unset
        // it. The main timeline's, which holds for everything, takes
        // numbers only: an object turns it off; undefined, null and what
        // is no number leave it as it is.
        if (c.parent.lock()) {
            c.focus_rect = focus_rect_of(vm, value);
        } else if (value.type == Value::Obj) {
            vm.focus_rect = false;
        } else if (value.type != Value::Undefined && value.type != Value::Null) {
            double n = vm.to_num(value);
            if (!std::isnan(n)) vm.focus_rect = n != 0;
        }
        return true;
    }
    if (k == "_currentframe" || k == "_totalframes" || k == "_framesloaded" || k == "_target") return true;
    // undefined and null set nothing, in SWF 6 as well, where they read as 0.
    const bool none = value.type == Value::Undefined || value.type == Value::Null;
    const double v = none ? std::nan("") : vm.to_num(value);
    if (k == "_soundbuftime") {
        if (!std::isnan(v)) vm.sound_buffer_time = to_int32_x86(v);
        return true;
    }
    if (k == "_width" || k == "_height") {
        // The player measures the clip's own box turned as the clip is: the
        // side set takes the size asked for, the other keeps the size it has
        // now (in whole twips), each as a scale of that turned box. The other
        // scale keeps its sign.
        double w0 = 0, h0 = 0, w = 0, h = 0;
        if (!std::isfinite(v) || !box_in_parent(vm, c, nullptr, &w0, &h0) || !box_in_parent(vm, c, o, &w, &h))
            return true;
        Placement p = placement_of(o);
        double r = p.rotation * 3.141592653589793 / 180, cs = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
        double wide = w0 * cs + h0 * sn, high = w0 * sn + h0 * cs;
        auto scale = [](double size, double side) { return side > 0 ? size / side * 100 : std::nan(""); };
        if (k == "_width") {
            set_display_property(o, "_xscale", scale(v, wide));
            set_display_property(o, "_yscale", std::copysign(scale(h, high), p.sy));
        } else {
            set_display_property(o, "_yscale", scale(v, high));
            set_display_property(o, "_xscale", std::copysign(scale(w, wide), p.sx));
        }
        return true;
    }
    if (!set_display_property(o, k, v)) return false;
    if (k == "_visible" && v == 0) vm.host().check_focus();  // hidden things lose the focus
    return true;
}

}  // namespace avm1
}  // namespace swf
