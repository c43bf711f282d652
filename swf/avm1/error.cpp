// Error: a message and a name, both on the prototype until a script sets its own.
#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

Value error_ctor(Vm& vm, const Value& self, Args& a) {
    if (arg(a, 0).type != Value::Undefined) vm.set_member(self, "message", a[0]);
    return Value();
}

// The message as it is: the player converts nothing.
Value error_to_string(Vm& vm, const Value& self, Args&) { return vm.get_member(self, "message"); }

}  // namespace

void install_error(Vm& vm) {
    Object* error = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Error", error_ctor, error);
    vm.define(error, "name", Value::string("Error"), kDontEnum);
    vm.define(error, "message", Value::string("Error"), kDontEnum);
    vm.method(error, "toString", error_to_string);
}

}  // namespace avm1
}  // namespace swf
