// Number and Boolean: constructors, toString with a radix, valueOf, the
// Number constants.
#include <cmath>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// Converts script values to numbers and booleans, and writes numbers as text in a given radix.
// Number without an argument is 0, while Boolean must first find out whether it is constructing.
// The installer ties each constructor to its prototype, then adds the methods and the Number
// constants.
Value ctor_number(Vm& vm, const Value&, Args& a) { return Value::number(a.empty() ? 0 : vm.to_num(a[0])); }
// Boolean() called without an argument gives undefined; new Boolean() is false.
Value ctor_boolean(Vm& vm, const Value& self, Args& a) {
    if (a.empty()) {
        // Having an object as self does not prove a call with new, so its own __constructor__ must
        // also be this very function.
        Property* c = self.type == Value::Obj ? vm.own_property(self.obj, "__constructor__") : nullptr;
        bool constructing = c && c->value.type == Value::Obj && c->value.obj->native == ctor_boolean;
        if (!constructing) return Value();
    }
    return Value::boolean(to_boolean(arg(a, 0), vm.version()));
}

Value number_to_string(Vm& vm, const Value& self, Args& a) {
    double n = vm.to_num(self);
    double radix = a.empty() ? 10 : vm.to_num(a[0]);
    // Radix 10 keeps the fraction; other radixes drop it below. The negated range also catches a
    // NaN radix, and NaN or infinity must leave here because neither can be cast to an integer.
    if (radix == 10 || !(radix >= 2 && radix <= 36) || !std::isfinite(n)) return Value::string(number_text(n));
    int64_t v = int64_t(std::trunc(n));
    bool neg = v < 0;
    uint64_t u = uint64_t(neg ? -v : v);
    std::string out;
    // Digits come lowest first, so each goes in front: 255 in radix 16 gives "f", then "ff". The
    // body runs once even for zero, giving "0".
    do {
        out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[u % uint64_t(radix)]);
        u /= uint64_t(radix);
    } while (u);
    return Value::string(neg ? "-" + out : out);
}

}  // namespace

void install_number_boolean(Vm& vm) {
    Object* number = vm.new_object(vm.proto(Proto::Object));
    Value ctor = Value::object(vm.define_class("Number", ctor_number, number, Proto::Number));
    vm.methods(number, {{"toString", number_to_string}, {"valueOf", value_of}});
    vm.set_member(ctor, "NaN", Value::number(NAN));
    vm.set_member(ctor, "POSITIVE_INFINITY", Value::number(INFINITY));
    vm.set_member(ctor, "NEGATIVE_INFINITY", Value::number(-INFINITY));
    vm.set_member(ctor, "MAX_VALUE", Value::number(1.7976931348623157e308));
    vm.set_member(ctor, "MIN_VALUE", Value::number(4.9406564584124654e-324));

    Object* boolean = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Boolean", ctor_boolean, boolean, Proto::Boolean);
    vm.methods(boolean, {{"toString", to_string_of_self}, {"valueOf", value_of}});
}

}  // namespace avm1
}  // namespace swf
