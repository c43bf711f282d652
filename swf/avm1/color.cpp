// Color: the colour transform of a clip as the older API sets it, whole
// colours (setRGB) or per channel in percent and offset (setTransform).
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

// The target stays readable as `target`, fixed, as the Flash player keeps it.
Value color_ctor(Vm& vm, const Value& self, Args& a) {
    if (self.type == Value::Obj) vm.define(self.obj, "target", arg(a, 0), kDontEnum | kDontDelete | kReadOnly);
    return Value();
}

// The placement of the clip the target names now: the player looks it up
// at each call, a path (or an object's string) from the calling timeline.
DisplayObject* target_placement(Vm& vm, const Value& self) {
    auto from = vm.timeline();
    if (self.type != Value::Obj || !from) return nullptr;
    auto c = target_clip(vm, from, vm.get_member(self, "target"));
    return c ? display_of(*c) : nullptr;
}

Value set_rgb(Vm& vm, const Value& self, Args& a) {
    DisplayObject* o = target_placement(vm, self);
    if (!o || a.empty()) return Value();
    uint32_t rgb = uint32_t(to_int32(vm.to_num(a[0])));
    for (int i = 0; i < 3; ++i) {
        o->cxform.mul[i] = 0;
        o->cxform.add[i] = float((rgb >> (16 - 8 * i)) & 0xFF);
    }
    return Value();
}

Value get_rgb(Vm& vm, const Value& self, Args&) {
    DisplayObject* o = target_placement(vm, self);
    if (!o) return Value();
    // The offsets as they are, negative ones too, or-ed together.
    int32_t rgb = 0;
    for (int i = 0; i < 3; ++i) rgb |= int32_t(uint32_t(int32_t(o->cxform.add[i])) << (16 - 8 * i));
    return Value::number(rgb);
}

// Per channel: the percentage and the offset, r, g, b and a.
const char* const kFields[4][2] = {{"ra", "rb"}, {"ga", "gb"}, {"ba", "bb"}, {"aa", "ab"}};

// Only the object's own fields count, undefined ones too. The player
// keeps a transform in 16 bits a value, multipliers in 1/256ths, and
// wraps what does not fit.
Value set_transform(Vm& vm, const Value& self, Args& a) {
    DisplayObject* o = target_placement(vm, self);
    if (!o || arg(a, 0).type != Value::Obj) return Value();
    Object* t = a[0].obj;
    auto wrap16 = [](double v) { return double(int16_t(to_int32(v))); };
    for (int i = 0; i < 4; ++i) {
        if (vm.own_property(t, kFields[i][0]))
            o->cxform.mul[i] = float(wrap16(vm.to_num(vm.get_member(a[0], kFields[i][0])) * 2.56) / 256);
        if (vm.own_property(t, kFields[i][1]))
            o->cxform.add[i] = float(wrap16(vm.to_num(vm.get_member(a[0], kFields[i][1]))));
    }
    return Value();
}

Value get_transform(Vm& vm, const Value& self, Args&) {
    DisplayObject* o = target_placement(vm, self);
    if (!o) return Value();
    Value t = Value::object(vm.new_object(vm.proto(Proto::Object)));
    for (int i = 0; i < 4; ++i) {
        vm.set_member(t, kFields[i][0], Value::number(double(o->cxform.mul[i]) * 100));
        vm.set_member(t, kFields[i][1], Value::number(double(o->cxform.add[i])));
    }
    return t;
}

}  // namespace

void install_color(Vm& vm) {
    Object* color = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Color", color_ctor, color);
    vm.methods(color, {{"setRGB", set_rgb}, {"getRGB", get_rgb}, {"setTransform", set_transform},
                       {"getTransform", get_transform}});
}

}  // namespace avm1
}  // namespace swf
