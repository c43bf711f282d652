// Key and Mouse: the state of the keyboard and the mouse, and their
// listeners (onKeyDown, onKeyUp; onMouseDown, onMouseMove, onMouseUp,
// onMouseWheel), told by the timelines as input comes.
#include <cmath>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// Gives the argument as a key code in 0..255, or -1 for anything else, so that callers can use the
// result as an index after one sign test. The range is checked on the double, before the cast:
// 255.9 becomes 255, while 256, -0.5, NaN and the infinities give -1.
int key_code_arg(Vm& vm, Args& a) {
    double d = arg_num(vm, a, 0);
    return std::isfinite(d) && d >= 0 && d < 256 ? int(d) : -1;
}

Value key_is_down(Vm& vm, const Value&, Args& a) {
    int k = key_code_arg(vm, a);
    return Value::boolean(k >= 0 && vm.host().input().keys[k]);
}

Value key_is_toggled(Vm& vm, const Value&, Args& a) {
    const Input& in = vm.host().input();
    int k = key_code_arg(vm, a);
    // Reports the state of a lock, not whether its key is held down. Code 20 is the CAPSLOCK
    // constant installed below; a code other than these three is never toggled.
    return Value::boolean((k == 20 && in.caps_lock) || (k == 144 && in.num_lock) || (k == 145 && in.scroll_lock));
}

Value key_get_code(Vm& vm, const Value&, Args&) { return Value::number(vm.host().input().last_code); }
Value key_get_ascii(Vm& vm, const Value&, Args&) { return Value::number(vm.host().input().last_ascii); }
Value yes(Vm&, const Value&, Args&) { return Value::boolean(true); }

// Both give 1 when the pointer was visible before the call, else 0.
Value mouse_show(Vm& vm, const Value&, Args&) {
    // A reference into the host's input, so the assignment below takes effect there. The old state
    // has to be read first: a second show in a row gives 1.
    bool& hidden = vm.host().input().mouse_hidden;
    Value was = Value::number(hidden ? 0 : 1);
    hidden = false;
    return was;
}

Value mouse_hide(Vm& vm, const Value&, Args&) {
    bool& hidden = vm.host().input().mouse_hidden;
    // Read before the write, as in mouse_show: hiding a visible pointer twice gives 1, then 0.
    Value was = Value::number(hidden ? 0 : 1);
    hidden = true;
    return was;
}

}  // namespace

void install_key_mouse(Vm& vm) {
    Object* key = vm.new_object(vm.proto(Proto::Object));
    make_broadcaster(vm, key);
    vm.methods(key, {{"isDown", key_is_down}, {"isToggled", key_is_toggled}, {"getCode", key_get_code},
                     {"getAscii", key_get_ascii}, {"isAccessible", yes}});
    const std::pair<const char*, int> codes[] = {
        {"BACKSPACE", 8}, {"TAB", 9},     {"ENTER", 13}, {"SHIFT", 16}, {"CONTROL", 17}, {"ALT", 18},
        {"CAPSLOCK", 20}, {"ESCAPE", 27}, {"SPACE", 32}, {"PGUP", 33},  {"PGDN", 34},    {"END", 35},
        {"HOME", 36},     {"LEFT", 37},   {"UP", 38},    {"RIGHT", 39}, {"DOWN", 40},    {"INSERT", 45},
        {"DELETEKEY", 46}};
    // The constants are fixed for scripts, while Key itself, defined next, is only kept out of
    // for..in.
    for (const auto& c : codes) vm.define(key, c.first, Value::number(c.second), kDontEnum | kDontDelete | kReadOnly);
    vm.define(vm.global(), "Key", Value::object(key), kDontEnum);

    Object* mouse = vm.new_object(vm.proto(Proto::Object));
    make_broadcaster(vm, mouse);
    vm.methods(mouse, {{"show", mouse_show}, {"hide", mouse_hide}});
    vm.define(vm.global(), "Mouse", Value::object(mouse), kDontEnum);
}

}  // namespace avm1
}  // namespace swf
