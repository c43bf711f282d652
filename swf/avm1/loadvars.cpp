// LoadVars: variables as URL-encoded text, read with decode and written
// with toString.
#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// name=value&... over the enumerable properties in for..in order, each
// side escaped.
Value loadvars_to_string(Vm& vm, const Value& self, Args&) {
    if (self.type != Value::Obj) return Value();
    std::vector<std::string> names = vm.enumerable_names(self.obj);
    std::string out;
    for (size_t i = names.size(); i-- > 0;) {
        std::string value = vm.to_string(vm.get_member(self, names[i]));
        if (!out.empty()) out += '&';
        out += escape_text(names[i]) + '=' + escape_text(value);
    }
    return Value::string(out);
}

// Each name=value pair separated by & becomes a property; a pair without
// = sets nothing.
Value loadvars_decode(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj || a.empty()) return Value();
    std::string text = vm.to_string(a[0]);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        std::string pair = text.substr(start, end - start);
        size_t eq = pair.find('=');
        if (eq != std::string::npos)
            vm.set_member(self, unescape_text(pair.substr(0, eq)), Value::string(unescape_text(pair.substr(eq + 1))));
        start = end + 1;
    }
    return Value();
}

}  // namespace

void install_loadvars(Vm& vm) {
    Object* loadvars = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("LoadVars", no_op, loadvars);
    vm.methods(loadvars, {{"toString", loadvars_to_string}, {"decode", loadvars_decode}});
}

}  // namespace avm1
}  // namespace swf
