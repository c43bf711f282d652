// ExternalInterface: a screen saver has no page around it, so the bridge is
// never available: calls return null and no callback can be added.
#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

Value returns_null(Vm&, const Value&, Args&) { return Value::null(); }
Value returns_false(Vm&, const Value&, Args&) { return Value::boolean(false); }

}  // namespace

void install_external_interface(Vm& vm) {
    Object* external = vm.new_object(vm.proto(Proto::Object));
    Object* ctor = vm.define_class("ExternalInterface", no_op, external, Proto::Count, vm.package("flash.external"));
    vm.define(ctor, "available", Value::boolean(false), kDontEnum);
    vm.methods(ctor, {{"call", returns_null}, {"addCallback", returns_false}});
}

}  // namespace avm1
}  // namespace swf
