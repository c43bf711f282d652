// Math: its functions and constants.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

template <double (*F)(double)>
Value math1(Vm& vm, const Value&, Args& a) { return Value::number(F(arg_num(vm, a, 0))); }
double round_half_up(double d) { return std::floor(d + 0.5); }
Value math_atan2(Vm& vm, const Value&, Args& a) { return Value::number(std::atan2(arg_num(vm, a, 0), arg_num(vm, a, 1))); }
Value math_pow(Vm& vm, const Value&, Args& a) { return Value::number(std::pow(arg_num(vm, a, 0), arg_num(vm, a, 1))); }
Value math_min(Vm& vm, const Value&, Args& a) {
    if (a.empty()) return Value::number(INFINITY);
    double x = arg_num(vm, a, 0), y = arg_num(vm, a, 1);
    return Value::number(std::isnan(x) || std::isnan(y) ? NAN : std::min(x, y));
}
Value math_max(Vm& vm, const Value&, Args& a) {
    if (a.empty()) return Value::number(-INFINITY);
    double x = arg_num(vm, a, 0), y = arg_num(vm, a, 1);
    return Value::number(std::isnan(x) || std::isnan(y) ? NAN : std::max(x, y));
}
Value math_random(Vm&, const Value&, Args&) { return Value::number(std::rand() / (RAND_MAX + 1.0)); }

}  // namespace

void install_math(Vm& vm) {
    Object* math = vm.new_object(vm.proto(Proto::Object));
    vm.set_member(Value::object(vm.global()), "Math", Value::object(math));
    vm.methods(math, {{"abs", math1<std::fabs>}, {"floor", math1<std::floor>}, {"ceil", math1<std::ceil>},
                      {"round", math1<round_half_up>}, {"sqrt", math1<std::sqrt>}, {"sin", math1<std::sin>},
                      {"cos", math1<std::cos>}, {"tan", math1<std::tan>}, {"asin", math1<std::asin>},
                      {"acos", math1<std::acos>}, {"atan", math1<std::atan>}, {"exp", math1<std::exp>},
                      {"log", math1<std::log>}, {"atan2", math_atan2}, {"pow", math_pow}, {"min", math_min},
                      {"max", math_max}, {"random", math_random}});
    const std::pair<const char*, double> constants[] = {
        {"PI", 3.141592653589793}, {"E", 2.718281828459045}, {"LN2", 0.6931471805599453},
        {"LN10", 2.302585092994046}, {"LOG2E", 1.4426950408889634}, {"LOG10E", 0.4342944819032518},
        {"SQRT2", 1.4142135623730951}, {"SQRT1_2", 0.7071067811865476}};
    for (auto& c : constants) vm.set_member(Value::object(math), c.first, Value::number(c.second));
}

}  // namespace avm1
}  // namespace swf
