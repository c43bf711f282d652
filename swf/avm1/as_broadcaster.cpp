// AsBroadcaster: objects that keep a list of listeners and tell each of
// them about an event (Key, Mouse and Stage are made so).
#include <algorithm>

#include "swf/avm1/builtins.h"
#include "swf/avm1/interp.h"

namespace swf {
namespace avm1 {
namespace {

// Listeners are found again by identity (or, for plain values, by value).
bool same(const Value& a, const Value& b) {
    // A number 1 and a string "1" therefore count as two different listeners.
    if (a.type != b.type) return false;
    switch (a.type) {
        case Value::Obj: return a.obj == b.obj;
        case Value::String: return a.str() == b.str();
        case Value::Number:
        case Value::Bool: return a.num == b.num;
        default: return true;
    }
}

Object* listeners_of(Vm& vm, const Value& self) {
    Value l = vm.get_member(self, "_listeners");
    return array_of(l);
}

Value add_listener(Vm& vm, const Value& self, Args& a) {
    Object* l = listeners_of(vm, self);
    if (!l) return Value::boolean(true);
    Value who = arg(a, 0);
    // A listener added twice is told once.
    Args e = elements_of(vm, l);
    // Dropping the old entry before appending also moves a repeated listener to the end: adding A
    // to [A, B] gives [B, A], and that is the order of the calls.
    e.erase(std::remove_if(e.begin(), e.end(), [&](const Value& v) { return same(v, who); }), e.end());
    e.push_back(who);
    set_elements(vm, l, e);
    return Value::boolean(true);
}

Value remove_listener(Vm& vm, const Value& self, Args& a) {
    Object* l = listeners_of(vm, self);
    if (!l) return Value::boolean(false);
    Value who = arg(a, 0);
    Args e = elements_of(vm, l);
    auto it = std::find_if(e.begin(), e.end(), [&](const Value& v) { return same(v, who); });
    if (it == e.end()) return Value::boolean(false);
    e.erase(it);
    set_elements(vm, l, e);
    return Value::boolean(true);
}

Value broadcast_message(Vm& vm, const Value& self, Args& a) {
    Object* l = listeners_of(vm, self);
    if (!l || a.empty()) return Value();
    // The conversion may run a script's toString, so it comes before the snapshot: what that
    // script does to this list still counts for this broadcast.
    std::string message = vm.to_string(a[0]);
    Args rest(a.begin() + 1, a.end());
    Args listeners = elements_of(vm, l);  // a listener may add or remove listeners
    for (const Value& who : listeners) {
        Value fn = vm.get_member(who, message);
        // Vm::call takes its arguments by mutable reference, so each listener gets a fresh copy.
        Args args = rest;
        if (fn.type == Value::Obj) vm.call(fn, who, args);
    }
    // True means the list had entries, even when none of them has a method of that name.
    return Value::boolean(!listeners.empty());
}

Value initialize(Vm& vm, const Value& self, Args& a) {
    Value target = arg(a, 0);
    if (target.type != Value::Obj) return Value();
    // The methods are read from `self`, so it must be an object that has all three, as
    // AsBroadcaster does.
    for (const char* name : {"addListener", "removeListener", "broadcastMessage"})
        vm.define(target.obj, name, vm.get_member(self, name), kDontEnum);
    // Each object gets an array of its own; initializing one again starts it with an empty list.
    vm.define(target.obj, "_listeners", Value::object(vm.new_array({})), kDontEnum);
    return Value();
}

}  // namespace

void make_broadcaster(Vm& vm, Object* o) {
    // Found by name in _global, so install_as_broadcaster must have run first.
    Value broadcaster = vm.get_member(Value::object(vm.global()), "AsBroadcaster");
    Args a{Value::object(o)};
    initialize(vm, broadcaster, a);
}

void Vm::notify_listeners(const std::string& object, const std::string& message, Args& args, int* budget,
                          int limit) {
    // Set up before the first lookup, since get_member can already run a script's getter.
    Entry entry(*this, budget, limit);
    Value source = get_member(Value::object(global_), object);
    // The name goes first, where broadcast_message splits it off: [message, x, y] calls each
    // handler with (x, y).
    Args a{Value::string(message)};
    a.insert(a.end(), args.begin(), args.end());
    broadcast_message(*this, source, a);
}

void install_as_broadcaster(Vm& vm) {
    Object* b = vm.new_object(vm.proto(Proto::Object));
    vm.methods(b, {{"initialize", initialize}, {"addListener", add_listener},
                   {"removeListener", remove_listener}, {"broadcastMessage", broadcast_message}});
    vm.define(vm.global(), "AsBroadcaster", Value::object(b), kDontEnum);
}

}  // namespace avm1
}  // namespace swf
