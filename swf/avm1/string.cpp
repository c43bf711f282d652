// String: its constructor and methods, counting characters (UTF-8 from SWF 6).
#include <algorithm>
#include <cctype>
#include <cmath>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

Value ctor_string(Vm& vm, const Value&, Args& a) { return Value::string(a.empty() ? "" : vm.to_string(a[0])); }

Value str_char_at(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    double i = arg_num(vm, a, 0);
    return Value::string(i >= 0 && i < cs.size() ? join(vm, cs, size_t(i), size_t(i) + 1) : "");
}

Value str_char_code_at(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    double i = std::trunc(arg_num(vm, a, 0));
    if (!(i >= 0 && i < cs.size())) return Value::number(NAN);
    return Value::number(cs[size_t(i)]);
}

Value str_substr(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    size_t from = clamp_index(arg_num(vm, a, 0), cs.size());
    double n = a.size() > 1 ? arg_num(vm, a, 1) : double(cs.size());
    if (std::isnan(n) || n < 0) n = 0;
    return Value::string(join(vm, cs, from, from + size_t(std::min(n, double(cs.size())))));
}

Value str_substring(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    auto idx = [&](size_t i) {
        double d = arg_num(vm, a, i);
        return std::isnan(d) || d < 0 ? size_t(0) : size_t(std::min(std::trunc(d), double(cs.size())));
    };
    size_t from = idx(0), to = a.size() > 1 && arg(a, 1).type != Value::Undefined ? idx(1) : cs.size();
    if (from > to) std::swap(from, to);
    return Value::string(join(vm, cs, from, to));
}

Value str_slice(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    size_t from = clamp_index(arg_num(vm, a, 0), cs.size());
    size_t to = a.size() > 1 ? clamp_index(arg_num(vm, a, 1), cs.size()) : cs.size();
    return Value::string(from < to ? join(vm, cs, from, to) : "");
}

Value str_index_of(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    auto needle = chars(vm, vm.to_string(arg(a, 0)));
    double start = a.size() > 1 ? arg_num(vm, a, 1) : 0;
    size_t from = std::isnan(start) || start < 0 ? 0 : size_t(std::min(start, double(cs.size())));
    for (size_t i = from; i + needle.size() <= cs.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), cs.begin() + long(i))) return Value::number(double(i));
    return Value::number(-1);
}

Value str_last_index_of(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    auto needle = chars(vm, vm.to_string(arg(a, 0)));
    if (needle.size() > cs.size()) return Value::number(-1);
    double start = a.size() > 1 ? arg_num(vm, a, 1) : double(cs.size());
    if (std::isnan(start) || start < 0) return Value::number(-1);
    size_t from = size_t(std::min(start, double(cs.size() - needle.size())));
    for (size_t i = from + 1; i-- > 0;)
        if (std::equal(needle.begin(), needle.end(), cs.begin() + long(i))) return Value::number(double(i));
    return Value::number(-1);
}

Value str_upper(Vm& vm, const Value& self, Args&) {
    std::string s = vm.to_string(self);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return Value::string(s);
}

Value str_lower(Vm& vm, const Value& self, Args&) {
    std::string s = vm.to_string(self);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return Value::string(s);
}

Value str_split(Vm& vm, const Value& self, Args& a) {
    std::string s = vm.to_string(self);
    std::vector<Value> parts;
    if (arg(a, 0).type == Value::Undefined) {
        parts.push_back(Value::string(s));
    } else {
        std::string sep = vm.to_string(arg(a, 0));
        if (sep.empty()) {
            auto cs = chars(vm, s);
            for (size_t i = 0; i < cs.size(); ++i) parts.push_back(Value::string(join(vm, cs, i, i + 1)));
        } else {
            size_t at = 0;
            for (size_t next; (next = s.find(sep, at)) != std::string::npos; at = next + sep.size())
                parts.push_back(Value::string(s.substr(at, next - at)));
            parts.push_back(Value::string(s.substr(at)));
        }
    }
    return Value::object(vm.new_array(std::move(parts)));
}

Value str_concat(Vm& vm, const Value& self, Args& a) {
    std::string s = vm.to_string(self);
    for (auto& v : a) s += vm.to_string(v);
    return Value::string(s);
}

}  // namespace

void install_string(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("String", ctor_string, proto, Proto::String);
    vm.methods(proto, {{"charAt", str_char_at}, {"charCodeAt", str_char_code_at}, {"substr", str_substr},
                       {"substring", str_substring}, {"slice", str_slice}, {"indexOf", str_index_of},
                       {"lastIndexOf", str_last_index_of}, {"toUpperCase", str_upper},
                       {"toLowerCase", str_lower}, {"split", str_split}, {"concat", str_concat},
                       {"toString", to_string_of_self}, {"valueOf", value_of}});
}

}  // namespace avm1
}  // namespace swf
