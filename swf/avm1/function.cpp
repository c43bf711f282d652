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

}  // namespace

void install_function(Vm& vm) {
    Object* proto = vm.proto(Proto::Function);
    vm.methods(proto, {{"call", fn_call}, {"apply", fn_apply}});
    vm.define_class("Function", no_op, proto);
}

}  // namespace avm1
}  // namespace swf
