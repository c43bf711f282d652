// The MovieClip methods that measure and move against the stage: hitTest,
// getBounds, getRect, localToGlobal, globalToLocal, startDrag and stopDrag.
#include <algorithm>
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

// hitTest(x, y, shapeFlag) with a point in pixels of its level's space (not
// the stage's, should the level be moved; _lockroot does not change it), or
// hitTest(clip) for overlapping bounds.
Value hit_test(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    if (!c) return Value::boolean(false);
    Host& h = vm.host();
    if (a.size() >= 2) {
        double x = vm.to_num(a[0]) * 20, y = vm.to_num(a[1]) * 20;
        if (!std::isfinite(x) || !std::isfinite(y)) return Value::boolean(false);
        bool shape = to_boolean(arg(a, 2), vm.version());
        auto level = c;
        while (auto p = level->parent.lock()) level = p;
        float sx, sy;
        h.to_stage(*level).apply(float(x), float(y), &sx, &sy);
        return Value::boolean(h.hit_test(*c, sx, sy, shape));
    }
    auto other = target_clip(vm, c, arg(a, 0));
    Rect r1, r2;
    if (!other || !h.bounds(*c, h.to_stage(*c), true, &r1) || !h.bounds(*other, h.to_stage(*other), true, &r2))
        return Value::boolean(false);
    return Value::boolean(r1.xmin <= r2.xmax && r2.xmin <= r1.xmax && r1.ymin <= r2.ymax && r2.ymin <= r1.ymax);
}

// Rewrites the x and y of a point object through `m` (pixels).
void map_point(Vm& vm, const Value& point, const Matrix& m) {
    if (point.type != Value::Obj) return;
    double x = vm.to_num(vm.get_member(point, "x")), y = vm.to_num(vm.get_member(point, "y"));
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    double ox = m.a * x * 20 + m.c * y * 20 + m.tx, oy = m.b * x * 20 + m.d * y * 20 + m.ty;
    vm.set_member(point, "x", Value::number(ox / 20));
    vm.set_member(point, "y", Value::number(oy / 20));
}

// getBounds(space) and getRect(space): the box around the clip in the
// space of another clip (its own by default), with or without line widths.
Value clip_box(Vm& vm, const Value& self, Args& a, bool strokes) {
    auto c = clip_of(self);
    if (!c) return Value();
    auto space = a.empty() ? c : target_clip(vm, c, a[0]);
    if (!space) return Value();
    Host& h = vm.host();
    Matrix m, inv;
    if (space != c) {
        if (!h.to_stage(*space).invert(&inv)) return Value();
        m = inv * h.to_stage(*c);
    }
    // A clip that shows nothing has the player's "no bounds" box.
    const int32_t kNone = 0x7FFFFFF;
    Rect r{kNone, kNone, kNone, kNone};
    h.bounds(*c, m, strokes, &r);
    Object* o = vm.new_object(vm.proto(Proto::Object));
    if (!o) return Value();
    const std::pair<const char*, int32_t> sides[] = {{"xMin", r.xmin}, {"xMax", r.xmax}, {"yMin", r.ymin}, {"yMax", r.ymax}};
    for (const auto& s : sides) vm.set_member(Value::object(o), s.first, Value::number(s.second / 20.0));
    return Value::object(o);
}

Value get_bounds(Vm& vm, const Value& self, Args& a) { return clip_box(vm, self, a, true); }
Value get_rect(Vm& vm, const Value& self, Args& a) { return clip_box(vm, self, a, false); }

// startDrag(lockCenter, left, top, right, bottom): the limits in pixels of
// the parent's space.
Value start_drag(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    if (!c) return Value();
    Rect limits;
    int32_t* sides[] = {&limits.xmin, &limits.ymin, &limits.xmax, &limits.ymax};
    for (size_t i = 0; i < 4; ++i) {
        double v = arg_num(vm, a, i + 1) * 20;
        *sides[i] = std::isfinite(v) ? int32_t(std::max(-1e9, std::min(1e9, v))) : 0;
    }
    vm.host().start_drag(c, to_boolean(arg(a, 0), vm.version()), a.size() > 1 ? &limits : nullptr);
    return Value();
}

Value stop_drag(Vm& vm, const Value&, Args&) {
    vm.host().stop_drag();
    return Value();
}

Value local_to_global(Vm& vm, const Value& self, Args& a) {
    if (auto c = clip_of(self)) map_point(vm, arg(a, 0), vm.host().to_stage(*c));
    return Value();
}

Value global_to_local(Vm& vm, const Value& self, Args& a) {
    Matrix inv;
    if (auto c = clip_of(self))
        if (vm.host().to_stage(*c).invert(&inv)) map_point(vm, arg(a, 0), inv);
    return Value();
}

}  // namespace

void install_clip_geometry(Vm& vm) {
    vm.methods(vm.proto(Proto::MovieClip),
               {{"hitTest", hit_test}, {"getBounds", get_bounds}, {"getRect", get_rect},
                {"localToGlobal", local_to_global}, {"globalToLocal", global_to_local},
                {"startDrag", start_drag}, {"stopDrag", stop_drag}});
}

}  // namespace avm1
}  // namespace swf
