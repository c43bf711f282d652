// The rest of System: security (a movie played from a local file, never
// on the network), the clipboard and settings panel a screen saver does not
// offer, and the code page switch.
#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {

void install_system(Vm& vm) {
    Value system = vm.get_member(Value::object(vm.global()), "System");
    if (system.type != Value::Obj) return;
    Object* security = vm.new_object(vm.proto(Proto::Object));
    vm.methods(security, {{"allowDomain", no_op}, {"allowInsecureDomain", no_op}, {"loadPolicyFile", no_op}});
    vm.define(security, "sandboxType", Value::string("localWithFile"), kDontEnum);
    vm.define(system.obj, "security", Value::object(security), kDontEnum);
    vm.methods(system.obj, {{"setClipboard", no_op}, {"showSettings", no_op}});
    vm.define(system.obj, "useCodepage", Value::boolean(false), kDontEnum);
    vm.define(system.obj, "exactSettings", Value::boolean(vm.version() >= 7), kDontEnum);
}

}  // namespace avm1
}  // namespace swf
