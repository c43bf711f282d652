// Object: its constructor, toString, valueOf and hasOwnProperty.
#include <cctype>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// Constructors called as functions convert; with new they fill `self`.
Value ctor_object(Vm& vm, const Value& self, Args& a) {
    if (arg(a, 0).type == Value::Obj) return a[0];
    return self.type == Value::Obj ? self : Value::object(vm.new_object(nullptr));
}

Value obj_to_string(Vm&, const Value&, Args&) { return Value::string("[object Object]"); }

Value obj_has_own(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj) return Value::boolean(false);
    std::string k = vm.to_string(arg(a, 0));
    if (vm.version() < 7) for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return Value::boolean(self.obj->props.count(k) > 0);
}

}  // namespace

void install_object(Vm& vm) {
    Object* proto = vm.proto(Proto::Object);
    vm.methods(proto, {{"toString", obj_to_string}, {"valueOf", value_of}, {"hasOwnProperty", obj_has_own}});
    vm.define_class("Object", ctor_object, proto);
}

}  // namespace avm1
}  // namespace swf
