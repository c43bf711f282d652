// Object: its constructor, and the methods every object inherits:
// toString, valueOf, hasOwnProperty, isPropertyEnumerable, isPrototypeOf,
// addProperty, watch and unwatch; ASSetPropFlags.
#include <cstdlib>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// Constructors called as functions convert; with new they fill `self`.
// Object(v): an object as it is, a string, number or boolean in its
// wrapper object, anything else a new object.
Value ctor_object(Vm& vm, const Value& self, Args& a) {
    const Value v = arg(a, 0);
    if (v.type == Value::Obj) return v;
    if (v.type == Value::String || v.type == Value::Number || v.type == Value::Bool) {
        Proto p = v.type == Value::String ? Proto::String : v.type == Value::Number ? Proto::Number : Proto::Boolean;
        Object* o = vm.new_object(vm.proto(p));
        if (!o) return Value();
        o->prim = v;
        return Value::object(o);
    }
    // `new Object()` gives the object made for it; a plain call Object()
    // (its `this` a timeline) a bare object.
    return made_by_new(self) ? self : Value::object(vm.new_object(nullptr));
}

Value obj_to_string(Vm&, const Value& self, Args&) {
    bool fn = self.type == Value::Obj && (self.obj->fn || self.obj->native);
    return Value::string(fn ? "[type Function]" : "[object Object]");
}

// An own property by name. Every object with a prototype holds its
// __proto__; no object holds the empty name.
bool has_own(Vm& vm, const Value& self, const std::string& name) {
    if (self.type != Value::Obj || name.empty()) return false;
    if (vm.key(name) == "__proto__") return self.obj->proto != nullptr;
    return vm.own_property(self.obj, name) != nullptr;
}


Value obj_is_enumerable(Vm& vm, const Value& self, Args& a) {
    std::string name = vm.to_string(arg(a, 0));
    if (self.type != Value::Obj) return Value::boolean(false);
    Property* p = vm.own_property(self.obj, name);
    if (!p) return Value::boolean(false);
    return Value::boolean(!(p->flags & kDontEnum));
}

Value obj_is_prototype_of(Vm&, const Value& self, Args& a) {
    return Value::boolean(self.type == Value::Obj && has_prototype(arg(a, 0), self.obj));
}

// addProperty(name, getter, setter): true when it was added.
Value obj_add_property(Vm& vm, const Value& self, Args& a) {
    std::string name = vm.to_string(arg(a, 0));
    Value get = arg(a, 1), set = arg(a, 2);
    bool callable = get.type == Value::Obj && (get.obj->fn || get.obj->native);
    if (self.type != Value::Obj || name.empty() || !callable) return Value::boolean(false);
    if (set.type != Value::Null && !(set.type == Value::Obj && (set.obj->fn || set.obj->native)))
        return Value::boolean(false);
    Property* old = vm.own_property(self.obj, name);
    uint16_t flags = old ? old->flags : 0;
    // The value stays beneath the accessors: watchers see it as the old value.
    vm.define(self.obj, name, old ? Value(old->value) : Value(), flags);
    Property* p = vm.own_property(self.obj, name);
    p->getter = get;
    p->setter = set.type == Value::Obj ? set : Value();
    return Value::boolean(true);
}

Value obj_watch(Vm& vm, const Value& self, Args& a) {
    Value fn = arg(a, 1);
    if (self.type != Value::Obj || a.empty() || fn.type != Value::Obj || !(fn.obj->fn || fn.obj->native))
        return Value::boolean(false);
    Watch& w = self.obj->watches[vm.key(vm.to_string(a[0]))];
    if (w.fn.type != Value::Obj) w.order = vm.new_order();  // a new watch
    w.fn = fn;
    w.user = arg(a, 2);
    return Value::boolean(true);
}

Value obj_unwatch(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj || a.empty()) return Value::boolean(false);
    return Value::boolean(self.obj->watches.erase(vm.key(vm.to_string(a[0]))) > 0);
}

// ASSetPropFlags(object, names, set, clear): names is a comma list, an
// array of names, or null for every property (undefined is the name
// "undefined").
Value as_set_prop_flags(Vm& vm, const Value&, Args& a) {
    Value target = arg(a, 0);
    if (target.type != Value::Obj) return Value();
    uint16_t set = uint16_t(to_int32(arg_num(vm, a, 2)));
    uint16_t clear = a.size() > 3 ? uint16_t(to_int32(arg_num(vm, a, 3))) : 0;
    auto change = [&](Property& p) { p.flags = uint16_t((p.flags & ~clear) | set); };
    Value names = arg(a, 1);
    if (names.type == Value::Null) {
        for (auto& kv : target.obj->props) change(kv.second);
        return Value();
    }
    std::vector<std::string> list;
    if (Object* arr = array_of(names)) {
        for (auto& v : elements_of(vm, arr)) list.push_back(vm.to_string(v));
    } else {
        std::string s = vm.to_string(names);
        size_t at = 0;
        for (size_t comma; (comma = s.find(',', at)) != std::string::npos; at = comma + 1)
            list.push_back(s.substr(at, comma - at));
        list.push_back(s.substr(at));
    }
    for (auto& n : list) {
        auto it = target.obj->props.find(vm.key(n));
        if (it != target.obj->props.end()) change(it->second);
    }
    return Value();
}

}  // namespace

bool has_prototype(const Value& v, const Object* proto) {
    if (v.type != Value::Obj) return false;
    int hops = 0;
    for (Object* p = v.obj->proto; p && hops < 256; p = p->proto, ++hops)
        if (p == proto) return true;
    return false;
}

Value obj_has_own(Vm& vm, const Value& self, Args& a) {
    return Value::boolean(!a.empty() && has_own(vm, self, vm.to_string(a[0])));
}

void install_object(Vm& vm) {
    Object* proto = vm.proto(Proto::Object);
    vm.methods(proto, {{"toString", obj_to_string}, {"valueOf", value_of}});
    vm.methods(proto, {{"hasOwnProperty", obj_has_own}, {"isPropertyEnumerable", obj_is_enumerable},
                       {"isPrototypeOf", obj_is_prototype_of}, {"addProperty", obj_add_property},
                       {"watch", obj_watch}, {"unwatch", obj_unwatch}},
               kDontEnum | kVersion6);
    vm.define_class("Object", ctor_object, proto);
    vm.method(vm.global(), "ASSetPropFlags", as_set_prop_flags);
}

}  // namespace avm1
}  // namespace swf
