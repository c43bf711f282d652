// The global functions: parseInt, parseFloat, isNaN, isFinite, escape,
// unescape, and the global NaN and Infinity.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// parseInt as the player reads it: "0x" only at the very start (then
// spaces and a sign may follow; a sign before it is dropped), octal only for a string of octal digits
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
    } else if (s.size() >= 3 && (s[0] == '-' || s[0] == '+') && s[1] == '0' && (s[2] == 'x' || s[2] == 'X')) {
        i = 2;  // a sign before "0x" goes with the "0": the digits start at the 'x'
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

// parseFloat as the player reads it: digits after a second '.' still count
// (and no exponent follows then), the exponent wraps as a 32-bit integer,
// and fraction digits add up one by one (".1499999" is 0.14999990000000005).
Value parse_float(Vm& vm, const Value&, Args& a) {
    if (a.empty()) return Value();
    std::string s = vm.to_string(a[0]);
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    double v = 0, scale = 1;
    int digits = 0, dots = 0;
    for (; i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'); ++i) {
        if (s[i] == '.') {
            ++dots;
        } else if (dots) {
            scale /= 10;
            v += (s[i] - '0') * scale;
        } else {
            v = v * 10 + (s[i] - '0');
        }
        digits += s[i] != '.';
    }
    if (digits == 0) return Value::number(NAN);
    if (dots < 2 && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t e = i + 1;
        bool eneg = e < s.size() && s[e] == '-';
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        uint32_t n = 0;
        for (; e < s.size() && std::isdigit(static_cast<unsigned char>(s[e])); ++e) n = n * 10 + uint32_t(s[e] - '0');
        int32_t exp = int32_t(eneg ? 0u - n : n);
        if (v != 0) v *= std::pow(10.0, exp);
    }
    return Value::number(neg ? -v : v);
}

// No argument at all is NaN, whatever undefined converts to.
double arg_or_nan(Vm& vm, const Args& a) { return a.empty() ? NAN : vm.to_num(a[0]); }
Value is_nan(Vm& vm, const Value&, Args& a) { return Value::boolean(std::isnan(arg_or_nan(vm, a))); }
Value is_finite(Vm& vm, const Value&, Args& a) { return Value::boolean(std::isfinite(arg_or_nan(vm, a))); }

Value escape(Vm& vm, const Value&, Args& a) {
    if (a.empty()) return Value();
    return Value::string(escape_text(vm.to_string(a[0])));
}

Value unescape(Vm& vm, const Value&, Args& a) {
    if (a.empty()) return Value();
    return Value::string(unescape_text(vm.to_string(a[0])));
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Every byte but ASCII letters and digits as %XX (a character above 127 as
// the bytes of its UTF-8 form).
std::string escape_text(const std::string& s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) && c < 128) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// %XX back to its byte; a % without two hex digits after it stays as it is.
std::string unescape_text(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        int hi = s[i] == '%' && i + 2 < s.size() ? hex_digit(s[i + 1]) : -1;
        int lo = hi >= 0 ? hex_digit(s[i + 2]) : -1;
        if (lo >= 0) {
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

namespace {

Value trace_value(Vm& vm, const Value&, Args& a) {
    vm.trace(arg(a, 0));
    return Value();
}

// ASnative(group, index): the player's built-in functions by number, as its
// own class code reaches them. The index wraps at 32 bits; an index known
// to no function here gives one that does nothing.
Value asnative(Vm& vm, const Value&, Args& a) {
    if (a.size() != 2 || !std::isfinite(vm.to_num(a[0]))) return Value();
    double group = std::trunc(vm.to_num(a[0]));
    uint32_t index = uint32_t(to_int32(vm.to_num(a[1])));
    static const struct {
        double group;
        uint32_t index;
        Native fn;
    } kKnown[] = {{100, 0, escape},    {100, 1, unescape},    {100, 2, parse_int},
                  {100, 3, parse_float}, {100, 4, trace_value}, {101, 5, obj_has_own}};
    if (group == 200) return Value::object(vm.new_native(math_native(index)));
    for (const auto& k : kKnown)
        if (k.group == group && k.index == index) return Value::object(vm.new_native(k.fn));
    return Value::object(vm.new_native(no_op));
}

}  // namespace

void install_global_functions(Vm& vm) {
    Object* global = vm.global();
    vm.methods(global, {{"parseInt", parse_int}, {"parseFloat", parse_float}, {"isNaN", is_nan},
                        {"isFinite", is_finite}, {"escape", escape}, {"unescape", unescape},
                        {"ASnative", asnative}});
    vm.set_member(Value::object(global), "NaN", Value::number(NAN));
    vm.set_member(Value::object(global), "Infinity", Value::number(INFINITY));
}

}  // namespace avm1
}  // namespace swf
