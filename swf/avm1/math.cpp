// Math: its functions and constants.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// The first two arguments are converted, in order, even when a function
// uses one (a script's valueOf sees both, as in the player); missing ones are NaN.
std::vector<double> numbers(Vm& vm, const Args& a, size_t want) {
    // Converting an argument may run script code, so the loop goes strictly left to right and
    // stops after the second argument.
    std::vector<double> n;
    for (size_t i = 0; i < a.size() && i < 2; ++i) n.push_back(vm.to_num(a[i]));
    // Pads with NaN but never drops a converted value: one argument with `want` 2 gives {x, NaN},
    // so math1 may read n[0] and math2 n[1] without a check.
    n.resize(std::max(n.size(), want), NAN);
    return n;
}

// The C function is a template argument, so each instance is a plain function that fits the Native
// column of kMath.
template <double (*F)(double)>
Value math1(Vm& vm, const Value&, Args& a) { return Value::number(F(numbers(vm, a, 1)[0])); }
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double round_half_up(double d) { return std::floor(d + 0.5); }
template <double (*F)(double, double)>
Value math2(Vm& vm, const Value&, Args& a) {
    auto n = numbers(vm, a, 2);
    return Value::number(F(n[0], n[1]));
}
// NaN is tested first because std::min picks by comparison, and a comparison with NaN is false:
// std::min(1, NaN) would return 1.
double min2(double x, double y) { return std::isnan(x) || std::isnan(y) ? NAN : std::min(x, y); }
double max2(double x, double y) { return std::isnan(x) || std::isnan(y) ? NAN : std::max(x, y); }
Value math_min(Vm& vm, const Value& self, Args& a) {
    // Only an empty call gives Infinity. With one argument the second is padded with NaN, so
    // min(5) is NaN.
    return a.empty() ? Value::number(INFINITY) : math2<min2>(vm, self, a);
}
Value math_max(Vm& vm, const Value& self, Args& a) {
    // The same rule as math_min, with -Infinity for an empty call.
    return a.empty() ? Value::number(-INFINITY) : math2<max2>(vm, self, a);
}
Value math_random(Vm& vm, const Value&, Args& a) {
    // Called only for the effects of converting the arguments; the result is dropped.
    numbers(vm, a, 0);
    // The 1.0 makes the sum a double, which avoids integer overflow and keeps the result below 1.
    return Value::number(std::rand() / (RAND_MAX + 1.0));
}

// A number no function has still converts its arguments.
Value math_unknown(Vm& vm, const Value&, Args& a) {
    numbers(vm, a, 0);
    return Value::number(NAN);
}

// In the player's numbering.
const std::pair<const char*, Native> kMath[] = {
    {"abs", math1<std::fabs>},   {"min", math_min},          {"max", math_max},          {"sin", math1<std::sin>},
    {"cos", math1<std::cos>},    {"atan2", math2<std::atan2>}, {"tan", math1<std::tan>},   {"exp", math1<std::exp>},
    {"log", math1<std::log>},    {"sqrt", math1<std::sqrt>}, {"round", math1<round_half_up>}, {"random", math_random},
    {"floor", math1<std::floor>}, {"ceil", math1<std::ceil>}, {"atan", math1<std::atan>}, {"asin", math1<std::asin>},
    {"acos", math1<std::acos>},  {"pow", math2<std::pow>}};

}  // namespace

// The index is a position in kMath, 0 for abs up to 17 for pow, and asnative passes it on from
// scripts for group 200. Moving or inserting a row changes which function a number reaches.
Native math_native(uint32_t index) { return index < std::size(kMath) ? kMath[index].second : math_unknown; }

void install_math(Vm& vm) {
    Object* math = vm.new_object(vm.proto(Proto::Object));
    vm.set_member(Value::object(vm.global()), "Math", Value::object(math));
    for (const auto& m : kMath) vm.method(math, m.first, m.second);
    const std::pair<const char*, double> constants[] = {
        {"PI", 3.141592653589793}, {"E", 2.718281828459045}, {"LN2", 0.6931471805599453},
        {"LN10", 2.302585092994046}, {"LOG2E", 1.4426950408889634}, {"LOG10E", 0.4342944819032518},
        {"SQRT2", 1.4142135623730951}, {"SQRT1_2", 0.7071067811865476}};
    for (auto& c : constants) vm.set_member(Value::object(math), c.first, Value::number(c.second));
}

}  // namespace avm1
}  // namespace swf
