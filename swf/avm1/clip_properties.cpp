// The underscore properties of movie clips: position, scale, rotation,
// alpha, visibility, frames, name and target path.
#include <cctype>
#include <cmath>
#include <iterator>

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

// The properties in kPropertyNames' order, then the one GetProperty cannot name.
enum Prop {
    X, Y, XScale, YScale, CurrentFrame, TotalFrames, Alpha, Visible, Width, Height, Rotation, Target,
    FramesLoaded, Name, DropTarget, Url, HighQuality, FocusRect, SoundBufTime, Quality, XMouse, YMouse,
    LockRoot, NoProp
};

// Every member access of a clip asks this: the name is matched in any
// letter case without copying it.
Prop prop_of(const std::string& name) {
    if (name.size() < 2 || name[0] != '_') return NoProp;
    auto is = [&](const char* p) {
        size_t i = 1;
        for (; i < name.size(); ++i) {
            if (p[i] == 0 || p[i] != fold(name[i])) return false;
        }
        return p[i] == 0;
    };
    for (size_t i = 0; i < std::size(kPropertyNames); ++i)
        if (is(kPropertyNames[i])) return Prop(i);
    return is("_lockroot") ? LockRoot : NoProp;
}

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

namespace {

bool get_display(const DisplayObject* o, Prop k, Value* out) {
    switch (k) {
        case Alpha: *out = Value::number(o ? o->cxform.mul[3] * 100.0 : 100); return true;
        case Visible: *out = Value::boolean(o ? o->visible : true); return true;
        case X: case Y: case XScale: case YScale: case Rotation: break;
        default: return false;
    }
    Placement p = placement_of(o);
    *out = Value::number(k == X ? p.x : k == Y ? p.y : k == XScale ? p.sx : k == YScale ? p.sy : p.rotation);
    return true;
}

bool set_display(DisplayObject* o, Prop k, double v) {
    if (std::isnan(v)) {  // these properties ignore what is no number
        Value ignored;
        return get_display(o, k, &ignored);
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
    switch (k) {
        case X: p.x = to_int32_x86(v * 20) / 20.0; break;
        case Y: p.y = to_int32_x86(v * 20) / 20.0; break;
        case XScale: p.sx = v; break;
        case YScale: p.sy = v; break;
        case Rotation: {
            double r = std::fmod(v, 360);
            p.rotation = r < -180 ? r + 360 : r > 180 ? r - 360 : r;
            break;
        }
        case Alpha:
            // The alpha multiplier is 8.8 fixed point in 16 bits.
            if (o) o->cxform.mul[3] = float(int16_t(uint16_t(to_int32_x86(v * 256 / 100)))) / 256;
            return true;
        case Visible:
            if (o) o->visible = v != 0;
            return true;
        default: return false;
    }
    if (o) {
        o->matrix = matrix_of(p);
        o->script_scale_rotation[0] = p.sx;
        o->script_scale_rotation[1] = p.sy;
        o->script_scale_rotation[2] = p.rotation;
    }
    return true;
}

}  // namespace

bool get_display_property(const DisplayObject* o, const std::string& k, Value* out) {
    return get_display(o, prop_of(k), out);
}

bool set_display_property(DisplayObject* o, const std::string& k, double v) {
    return set_display(o, prop_of(k), v);
}

int8_t focus_rect_of(Vm& vm, const Value& v) {
    if (v.type == Value::Undefined || v.type == Value::Null) return -1;
    return to_boolean(v, vm.version()) ? 1 : 0;
}

Value focus_rect_value(int8_t r) { return r < 0 ? Value::null() : Value::boolean(r != 0); }

bool get_clip_property(Vm& vm, Clip& c, const std::string& name, Value* out) {
    Prop k = prop_of(name);
    if (k == NoProp) return false;
    const DisplayObject* o = display_of(c);
    if (get_display(o, k, out)) return true;
    switch (k) {
        case Width: case Height: {
            double w = 0, h = 0;
            box_in_parent(vm, c, o, &w, &h);
            *out = Value::number(k == Width ? w : h);
            break;
        }
        case CurrentFrame: *out = Value::number(c.frame + 1); break;
        case TotalFrames: *out = Value::number(c.timeline->declared_frames); break;
        case FramesLoaded: *out = Value::number(c.timeline->frame_count); break;
        case Name: *out = Value::string(c.name); break;
        case LockRoot: *out = Value::boolean(c.lock_root); break;
        case SoundBufTime: *out = Value::number(vm.sound_buffer_time); break;
        case FocusRect:
            *out = c.parent.lock() ? focus_rect_value(c.focus_rect) : Value::boolean(vm.focus_rect);
            break;
        case Target: *out = Value::string(target_of(c)); break;
        case Quality: *out = Value::string(vm.host().quality()); break;
        case HighQuality: {
            const std::string& q = vm.host().quality();
            *out = Value::number(q == "LOW" ? 0 : q == "BEST" ? 2 : 1);
            break;
        }
        case DropTarget: {
            auto t = c.drop_target.lock();
            *out = Value::string(t && !t->removed ? target_of(*t) : "");
            break;
        }
        case XMouse: case YMouse: {
            // The mouse in the clip's own space.
            Matrix inv;
            const Input& in = vm.host().input();
            if (!vm.host().to_stage(c).invert(&inv)) inv = Matrix();
            float x, y;
            inv.apply(in.mouse_x, in.mouse_y, &x, &y);
            *out = Value::number(std::round(k == XMouse ? x : y) / 20);
            break;
        }
        default: return false;
    }
    return true;
}

namespace {

// _quality and _highquality, the same from every clip.
void set_quality(Vm& vm, Prop k, const Value& v) {
    std::string& q = vm.host().quality();
    if (k == Quality) {
        std::string s = lower(vm.to_string(v));
        if (s == "low" || s == "medium" || s == "high" || s == "best")
            for (char& ch : q = s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    } else {
        // Whole numbers: 0 is low, 2 and more best, anything else high.
        double n = std::trunc(vm.to_num(v));
        if (!std::isnan(n)) q = n == 0 ? "LOW" : n >= 2 ? "BEST" : "HIGH";
    }
}

}  // namespace

// Any other name with an underscore still reads the value as a number
// (valueOf runs), and a number marks the clip as moved by a script.
bool set_clip_property(Vm& vm, Clip& c, const std::string& name, const Value& value) {
    if (name.empty() || name[0] != '_') return false;
    Prop k = prop_of(name);
    DisplayObject* o = display_of(c);
    switch (k) {
        case Name:
            c.name = vm.to_string(value);
            if (o) o->name = c.name;
            return true;
        case LockRoot: c.lock_root = to_boolean(value, vm.version()); return true;
        case FocusRect:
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
        case Quality: case HighQuality: set_quality(vm, k, value); return true;
        case CurrentFrame: case TotalFrames: case FramesLoaded: case Target: return true;
        default: break;
    }
    // undefined and null set nothing, in SWF 6 as well, where they read as 0.
    const bool none = value.type == Value::Undefined || value.type == Value::Null;
    const double v = none ? std::nan("") : vm.to_num(value);
    if (k == SoundBufTime) {
        if (!std::isnan(v)) vm.sound_buffer_time = to_int32_x86(v);
        return true;
    }
    if (k == Width || k == Height) {
        // The player measures the clip's own box turned as the clip is: the
        // side set takes the size asked for, the other keeps the size it has
        // now (in whole twips), each as a scale of that turned box. The other
        // scale keeps its sign.
        double w0 = 0, h0 = 0, w = 0, h = 0;
        if (!std::isfinite(v)) return true;
        if (!box_in_parent(vm, c, nullptr, &w0, &h0) || !box_in_parent(vm, c, o, &w, &h)) {
            // An empty clip has no size to scale: both its scales become 0,
            // so what it gets later does not show either.
            set_display(o, XScale, 0);
            set_display(o, YScale, 0);
            return true;
        }
        Placement p = placement_of(o);
        double r = p.rotation * 3.141592653589793 / 180, cs = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
        double wide = w0 * cs + h0 * sn, high = w0 * sn + h0 * cs;
        auto scale = [](double size, double side) { return side > 0 ? size / side * 100 : std::nan(""); };
        if (k == Width) {
            set_display(o, XScale, scale(v, wide));
            set_display(o, YScale, std::copysign(scale(h, high), p.sy));
        } else {
            set_display(o, YScale, scale(v, high));
            set_display(o, XScale, std::copysign(scale(w, wide), p.sx));
        }
        return true;
    }
    if (!set_display(o, k, v)) return false;
    if (k == Visible && v == 0) vm.host().check_focus();  // hidden things lose the focus
    return true;
}

}  // namespace avm1
}  // namespace swf
