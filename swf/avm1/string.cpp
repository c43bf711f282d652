// String: its constructor and methods, counting characters (UTF-8 from SWF 6).
#include <algorithm>
#include <cctype>
#include <cmath>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

Value ctor_string(Vm& vm, const Value&, Args& a) { return Value::string(a.empty() ? "" : vm.to_string(a[0])); }

// Indices are 32-bit integers (4294967297 is 1). A method called without
// arguments gives undefined.
Value str_char_at(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    int32_t i = arg_int(vm, a, 0);
    return Value::string(i >= 0 && size_t(i) < cs.size() ? join(vm, cs, size_t(i), size_t(i) + 1) : "");
}

// Past the end SWF 5 reads the 0 that ends the string, later movies NaN.
Value str_char_code_at(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, vm.to_string(self));
    int32_t i = arg_int(vm, a, 0);
    if (i >= 0 && size_t(i) >= cs.size() && vm.version() < 6) return Value::number(0);
    if (!(i >= 0 && size_t(i) < cs.size())) return Value::number(NAN);
    return Value::number(cs[size_t(i)]);
}

// fromCharCode(codes...): each a 16-bit unit; a zero ends the string.
Value str_from_char_code(Vm& vm, const Value&, Args& a) {
    std::vector<uint32_t> cs;
    for (size_t i = 0; i < a.size(); ++i) {
        uint32_t c = uint32_t(arg_int(vm, a, i)) & 0xFFFF;
        if (c == 0) break;
        cs.push_back(c);
    }
    return Value::string(join(vm, cs, 0, cs.size()));
}

// substr(start, count): a negative count ends that far before the end.
Value str_substr(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    size_t from = clamp_index(arg_num(vm, a, 0), cs.size());
    int32_t n = arg(a, 1).type == Value::Undefined ? int32_t(cs.size()) : arg_int(vm, a, 1);
    size_t to = clamp_index(double(int64_t(from) + n), cs.size());
    return Value::string(from < to ? join(vm, cs, from, to) : "");
}

Value str_substring(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    auto idx = [&](size_t i) { return size_t(std::min<int64_t>(std::max(arg_int(vm, a, i), 0), int64_t(cs.size()))); };
    size_t from = idx(0), to = arg(a, 1).type != Value::Undefined ? idx(1) : cs.size();
    if (from > to) std::swap(from, to);
    return Value::string(join(vm, cs, from, to));
}

Value str_slice(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    size_t from = clamp_index(arg_num(vm, a, 0), cs.size());
    size_t to = arg(a, 1).type != Value::Undefined ? clamp_index(arg_num(vm, a, 1), cs.size()) : cs.size();
    return Value::string(from < to ? join(vm, cs, from, to) : "");
}

// indexOf(text, start): a negative start is 0, one past the end finds nothing.
Value str_index_of(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    auto needle = chars(vm, vm.to_string(a[0]));
    int64_t from = std::max(arg_int(vm, a, 1), 0);
    for (size_t i = size_t(from); i + needle.size() <= cs.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), cs.begin() + long(i))) return Value::number(double(i));
    return Value::number(-1);
}

// lastIndexOf(text, start): an undefined start is the end, a negative one finds nothing.
Value str_last_index_of(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) return Value();
    auto cs = chars(vm, vm.to_string(self));
    auto needle = chars(vm, vm.to_string(a[0]));
    if (needle.size() > cs.size()) return Value::number(-1);
    int64_t start = arg(a, 1).type == Value::Undefined ? int64_t(cs.size()) : arg_int(vm, a, 1);
    if (start < 0) return Value::number(-1);
    size_t from = size_t(std::min(start, int64_t(cs.size() - needle.size())));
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

// split(separator, limit). SWF 5 splits at commas when no separator is
// given and keeps the string whole at an empty one; later movies keep it
// whole without a separator and split an empty one into characters.
Value str_split(Vm& vm, const Value& self, Args& a) {
    std::string s = vm.to_string(self);
    std::vector<Value> parts;
    bool swf5 = vm.version() < 6;
    if (arg(a, 0).type == Value::Undefined && !swf5) {
        parts.push_back(Value::string(s));
    } else {
        std::string sep = arg(a, 0).type == Value::Undefined ? "," : vm.to_string(arg(a, 0));
        if (sep.empty() && swf5) {
            parts.push_back(Value::string(s));
        } else if (sep.empty()) {
            auto cs = chars(vm, s);
            for (size_t i = 0; i < cs.size(); ++i) parts.push_back(Value::string(join(vm, cs, i, i + 1)));
        } else {
            size_t at = 0;
            for (size_t next; (next = s.find(sep, at)) != std::string::npos; at = next + sep.size())
                parts.push_back(Value::string(s.substr(at, next - at)));
            parts.push_back(Value::string(s.substr(at)));
        }
        // A limit keeps that many parts at most (none when it is not positive).
        if (arg(a, 1).type != Value::Undefined)
            parts.resize(std::min(parts.size(), size_t(std::max(arg_int(vm, a, 1), 0))));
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
    Object* ctor = vm.define_class("String", ctor_string, proto, Proto::String);
    vm.method(ctor, "fromCharCode", str_from_char_code);
    vm.methods(proto, {{"charAt", str_char_at}, {"charCodeAt", str_char_code_at}, {"substr", str_substr},
                       {"substring", str_substring}, {"slice", str_slice}, {"indexOf", str_index_of},
                       {"lastIndexOf", str_last_index_of}, {"toUpperCase", str_upper},
                       {"toLowerCase", str_lower}, {"split", str_split}, {"concat", str_concat},
                       {"toString", to_string_of_self}, {"valueOf", value_of}});
}

}  // namespace avm1
}  // namespace swf
