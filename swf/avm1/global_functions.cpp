// The global functions: parseInt, parseFloat, isNaN, isFinite, and the
// global NaN and Infinity.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// parseInt as the player reads it: "0x" only at the very start (then
// spaces and a sign may follow), octal only for a string of octal digits
// with nothing before it but a sign, a given radix outside 2..36 gives NaN.
Value parse_int(Vm& vm, const Value&, Args& a) {
    if (a.empty()) return Value();
    std::string s = vm.to_string(a[0]);
    int base = 0;
    if (a.size() > 1) {
        double r = std::trunc(vm.to_num(a[1]));
        if (!(r >= 2 && r <= 36)) return Value::number(NAN);
        base = int(r);
    }
    size_t i = 0;
    bool hex = s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    if (hex) {
        i = 2;
        if (base == 0) base = 16;
    }
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    if (base == 0) {
        bool octal = i == (neg || s[0] == '+' ? 1u : 0u) && i + 1 < s.size() && s[i] == '0';
        for (size_t k = i; octal && k < s.size(); ++k) octal = s[k] >= '0' && s[k] <= '7';
        base = octal ? 8 : 10;
    }
    double v = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i, ++digits) {
        int c = std::tolower(static_cast<unsigned char>(s[i]));
        int d = std::isdigit(c) ? c - '0' : std::isalpha(c) ? c - 'a' + 10 : 99;
        if (d >= base) break;
        v = v * base + d;
    }
    if (digits == 0) return Value::number(NAN);
    return Value::number(neg ? -v : v);
}

Value parse_float(Vm& vm, const Value&, Args& a) {
    std::string s = vm.to_string(arg(a, 0));
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t end = i;
    if (end < s.size() && (s[end] == '+' || s[end] == '-')) ++end;
    size_t digits = 0;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end, ++digits;
    if (end < s.size() && s[end] == '.')
        for (++end; end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]));) ++end, ++digits;
    if (digits == 0) return Value::number(NAN);
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        size_t e = end + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        if (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
            while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) ++e;
            end = e;
        }
    }
    return Value::number(std::strtod(s.substr(i, end - i).c_str(), nullptr));
}

Value is_nan(Vm& vm, const Value&, Args& a) { return Value::boolean(std::isnan(arg_num(vm, a, 0))); }
Value is_finite(Vm& vm, const Value&, Args& a) { return Value::boolean(std::isfinite(arg_num(vm, a, 0))); }

}  // namespace

void install_global_functions(Vm& vm) {
    Object* global = vm.global();
    vm.methods(global, {{"parseInt", parse_int}, {"parseFloat", parse_float}, {"isNaN", is_nan},
                        {"isFinite", is_finite}});
    vm.set_member(Value::object(global), "NaN", Value::number(NAN));
    vm.set_member(Value::object(global), "Infinity", Value::number(INFINITY));
}

}  // namespace avm1
}  // namespace swf
