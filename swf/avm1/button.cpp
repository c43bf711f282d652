// Button with its trackAsMenu, and what makes any clip act as one:
// enabled and useHandCursor (a clip's trackAsMenu, like the event methods,
// onPress and the rest, is a plain property the player reads).
#include "swf/avm1/builtins.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

Value track_as_menu(Vm&, const Value& self, Args&) {
    auto c = clip_of(self);
    return Value::boolean(c && c->track_as_menu);
}

Value set_track_as_menu(Vm& vm, const Value& self, Args& a) {
    if (auto c = clip_of(self)) c->track_as_menu = to_boolean(arg(a, 0), vm.version());
    return Value();
}

// Depths as scripts count them: the first the timeline uses is -16383.
Value button_depth(Vm&, const Value& self, Args&) {
    auto c = clip_of(self);
    auto parent = c ? c->parent.lock() : nullptr;
    if (parent)
        for (auto& kv : parent->objects)
            if (kv.second.clip == c) return Value::number(kv.first - 16384);
    return Value();
}

void act_as_button(Vm& vm, Object* proto) {
    vm.define(proto, "enabled", Value::boolean(true), kDontEnum);
    vm.define(proto, "useHandCursor", Value::boolean(true), kDontEnum);
}

}  // namespace

void install_button(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Button", no_op, proto, Proto::Button);
    vm.method(proto, "getDepth", button_depth);
    vm.property(proto, "trackAsMenu", track_as_menu, set_track_as_menu);
    act_as_button(vm, proto);
    act_as_button(vm, vm.proto(Proto::MovieClip));
}

}  // namespace avm1
}  // namespace swf
