// ExternalInterface: a screen saver has no page around it, so the bridge is
// never available: calls return null and no callback can be added. The
// helpers that quote text for the bridge still work.
#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

Value returns_null(Vm&, const Value&, Args&) { return Value::null(); }
Value returns_false(Vm&, const Value&, Args&) { return Value::boolean(false); }

const std::pair<char, const char*> kEntities[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"}};

// Nothing or an empty string gives null; anything else is text.
Value escape_xml(Vm& vm, const Value&, Args& a) {
    std::string s = a.empty() ? std::string() : vm.to_string(a[0]);
    if (s.empty()) return Value::null();
    std::string out;
    for (char c : s) {
        const char* entity = nullptr;
        for (const auto& e : kEntities)
            if (e.first == c) entity = e.second;
        if (entity) out += entity;
        else out += c;
    }
    return Value::string(out);
}

// Only the five entities, spelled exactly so, turn back into characters.
Value unescape_xml(Vm& vm, const Value&, Args& a) {
    std::string s = a.empty() ? std::string() : vm.to_string(a[0]);
    if (s.empty()) return Value::null();
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        bool replaced = false;
        for (const auto& e : kEntities) {
            size_t n = std::char_traits<char>::length(e.second);
            if (s.compare(i, n, e.second) == 0) {
                out += e.first;
                i += n - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += s[i];
    }
    return Value::string(out);
}

}  // namespace

void install_external_interface(Vm& vm) {
    Object* external = vm.new_object(vm.proto(Proto::Object));
    Object* ctor = vm.define_class("ExternalInterface", no_op, external, Proto::Count, vm.package("flash.external"));
    vm.define(ctor, "available", Value::boolean(false), kDontEnum);
    vm.methods(ctor, {{"call", returns_null}, {"addCallback", returns_false},
                      {"_escapeXML", escape_xml}, {"_unescapeXML", unescape_xml}});
}

}  // namespace avm1
}  // namespace swf
