// The MovieClip methods that measure against the stage: hitTest,
// localToGlobal and globalToLocal.
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

// hitTest(x, y, shapeFlag) with a stage point in pixels, or hitTest(clip)
// for overlapping bounds.
Value hit_test(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    if (!c) return Value::boolean(false);
    Host& h = vm.host();
    if (a.size() >= 2) {
        double x = vm.to_num(a[0]) * 20, y = vm.to_num(a[1]) * 20;
        if (!std::isfinite(x) || !std::isfinite(y)) return Value::boolean(false);
        bool shape = to_boolean(arg(a, 2), vm.version());
        return Value::boolean(h.hit_test(*c, float(x), float(y), shape));
    }
    Value target = arg(a, 0);
    if (target.type == Value::String) target = vm.get_member(Value::object(vm.clip_object(h.root())), target.str());
    auto other = clip_of(target);
    Rect r1, r2;
    if (!other || !h.bounds(*c, &r1) || !h.bounds(*other, &r2)) return Value::boolean(false);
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
    vm.methods(vm.proto(Proto::MovieClip), {{"hitTest", hit_test}, {"localToGlobal", local_to_global},
                                             {"globalToLocal", global_to_local}});
}

}  // namespace avm1
}  // namespace swf
