// LoadVars: variables as URL-encoded text, read with decode and written
// with toString, loaded from local files with load and sendAndLoad.
#include <algorithm>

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

Value loadvars_decode(Vm& vm, const Value& self, Args& a) {
    if (self.type == Value::Obj && !a.empty()) set_form_variables(vm, self, vm.to_string(a[0]), true);
    return Value();
}

// Asks the host for a file's text, which `into`.onData gets on a later tick.
Value load_into(Vm& vm, const Value& url, const Value& into) {
    if (into.type != Value::Obj || url.type == Value::Undefined) return Value::boolean(false);
    vm.set_member(into, "loaded", Value::boolean(false));
    vm.define(into.obj, "_bytesLoaded", Value::number(0), kDontDelete);
    vm.host().load({LoadRequest::Data, nullptr, -1, vm.to_string(url), into});
    return Value::boolean(true);
}

// What a load gives, undefined when it failed: the variables (through
// the object's own decode, which a script may replace), then onLoad.
Value loadvars_on_data(Vm& vm, const Value& self, Args& a) {
    bool ok = arg(a, 0).type != Value::Undefined;
    if (ok) vm.call(vm.get_member(self, "decode"), self, a);
    report_load(vm, self, ok);
    return Value();
}

}  // namespace

Value load_text(Vm& vm, const Value& self, Args& a) { return load_into(vm, arg(a, 0), self); }

// Local files hear nothing sent: the reply is the file's text.
Value send_and_load_text(Vm& vm, const Value&, Args& a) { return load_into(vm, arg(a, 0), arg(a, 1)); }

// The counts are the object's own properties, which scripts cannot delete.
void report_bytes(Vm& vm, const Value& self, size_t bytes) {
    if (self.type != Value::Obj) return;
    vm.define(self.obj, "_bytesLoaded", Value::number(double(bytes)), kDontDelete);
    vm.define(self.obj, "_bytesTotal", Value::number(double(bytes)), kDontDelete);
}

Value get_bytes_loaded(Vm& vm, const Value& self, Args&) { return vm.get_member(self, "_bytesLoaded"); }
Value get_bytes_total(Vm& vm, const Value& self, Args&) { return vm.get_member(self, "_bytesTotal"); }

void report_load(Vm& vm, const Value& self, bool ok) {
    if (ok) vm.set_member(self, "loaded", Value::boolean(true));
    Args success{Value::boolean(ok)};
    vm.call(vm.get_member(self, "onLoad"), self, success);
}

void set_form_variables(Vm& vm, const Value& on, const std::string& text, bool utf8) {
    auto unplus = [&](std::string s) {
        std::replace(s.begin(), s.end(), '+', ' ');
        s = unescape_text(s);
        return utf8 ? s : vm.decode_external(s);
    };
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find('&', start), text.size());
        std::string pair = text.substr(start, end - start);
        size_t eq = pair.find('=');
        if (eq != std::string::npos && eq > 0)
            vm.set_member(on, unplus(pair.substr(0, eq)), Value::string(unplus(pair.substr(eq + 1))));
        start = end + 1;
    }
}

void install_loadvars(Vm& vm) {
    Object* loadvars = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("LoadVars", no_op, loadvars);
    vm.methods(loadvars, {{"toString", loadvars_to_string},
                          {"decode", loadvars_decode},
                          {"load", load_text},
                          {"sendAndLoad", send_and_load_text},
                          {"getBytesLoaded", get_bytes_loaded},
                          {"getBytesTotal", get_bytes_total},
                          {"send", no_op},
                          {"addRequestHeader", no_op},
                          {"onData", loadvars_on_data}});
}

}  // namespace avm1
}  // namespace swf
