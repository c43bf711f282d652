// Function: call and apply.

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

Value fn_call(Vm& vm, const Value& self, Args& a) {
    Args rest(a.size() > 1 ? a.begin() + 1 : a.end(), a.end());
    return vm.call(self, arg(a, 0), rest);
}

Value fn_apply(Vm& vm, const Value& self, Args& a) {
    Object* list = array_of(arg(a, 1));
    Args rest = list ? elements_of(vm, list) : Args();
    return vm.call(self, arg(a, 0), rest);
}

// Function(x) gives x back; Function() a new object without a prototype,
// and `new Function()` the object made for it.
Value ctor_function(Vm& vm, const Value& self, Args& a) {
    if (!a.empty()) return a[0];
    return made_by_new(self) ? self : Value::object(vm.new_object(nullptr));
}

}  // namespace

void install_function(Vm& vm) {
    Object* proto = vm.proto(Proto::Function);
    vm.methods(proto, {{"call", fn_call}, {"apply", fn_apply}});
    vm.define_class("Function", ctor_function, proto);
}

}  // namespace avm1
}  // namespace swf
