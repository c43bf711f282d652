// Array: its constructor and methods.
#include <algorithm>
#include <cmath>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

Value ctor_array(Vm& vm, const Value&, Args& a) {
    if (a.size() == 1 && a[0].type == Value::Number) {
        double n = a[0].num;
        return Value::object(vm.new_array(Args(n >= 0 && n <= (1 << 20) ? size_t(n) : 0)));
    }
    return Value::object(vm.new_array(a));
}

std::string join_array(Vm& vm, Object* o, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < o->elems.size(); ++i) {
        if (i) out += sep;
        out += vm.to_string(o->elems[i]);
        if (out.size() > (1u << 24)) break;
    }
    return out;
}

Value arr_join(Vm& vm, const Value& self, Args& a) {
    Object* o = array_of(self);
    if (!o) return Value();
    std::string sep = arg(a, 0).type == Value::Undefined ? "," : vm.to_string(arg(a, 0));
    return Value::string(join_array(vm, o, sep));
}

Value arr_to_string(Vm& vm, const Value& self, Args&) {
    Object* o = array_of(self);
    return o ? Value::string(join_array(vm, o, ",")) : Value::string("[object Object]");
}

Value arr_push(Vm&, const Value& self, Args& a) {
    Object* o = array_of(self);
    if (!o) return Value();
    for (auto& v : a)
        if (o->elems.size() < (1u << 20)) o->elems.push_back(v);
    return Value::number(double(o->elems.size()));
}

Value arr_pop(Vm&, const Value& self, Args&) {
    Object* o = array_of(self);
    if (!o || o->elems.empty()) return Value();
    Value v = o->elems.back();
    o->elems.pop_back();
    return v;
}

Value arr_shift(Vm&, const Value& self, Args&) {
    Object* o = array_of(self);
    if (!o || o->elems.empty()) return Value();
    Value v = o->elems.front();
    o->elems.erase(o->elems.begin());
    return v;
}

Value arr_unshift(Vm&, const Value& self, Args& a) {
    Object* o = array_of(self);
    if (!o) return Value();
    if (o->elems.size() + a.size() <= (1u << 20)) o->elems.insert(o->elems.begin(), a.begin(), a.end());
    return Value::number(double(o->elems.size()));
}

Value arr_reverse(Vm&, const Value& self, Args&) {
    if (Object* o = array_of(self)) std::reverse(o->elems.begin(), o->elems.end());
    return self;
}

Value arr_concat(Vm& vm, const Value& self, Args& a) {
    Object* o = array_of(self);
    std::vector<Value> out = o ? o->elems : std::vector<Value>();
    for (auto& v : a) {
        if (Object* p = array_of(v)) out.insert(out.end(), p->elems.begin(), p->elems.end());
        else out.push_back(v);
        if (out.size() > (1u << 20)) break;
    }
    return Value::object(vm.new_array(std::move(out)));
}

Value arr_slice(Vm& vm, const Value& self, Args& a) {
    Object* o = array_of(self);
    if (!o) return Value();
    size_t n = o->elems.size();
    size_t from = clamp_index(a.empty() ? 0 : vm.to_num(a[0]), n);
    size_t to = a.size() > 1 ? clamp_index(vm.to_num(a[1]), n) : n;
    std::vector<Value> out;
    if (from < to) out.assign(o->elems.begin() + long(from), o->elems.begin() + long(to));
    return Value::object(vm.new_array(std::move(out)));
}

Value arr_splice(Vm& vm, const Value& self, Args& a) {
    Object* o = array_of(self);
    if (!o || a.empty()) return Value();
    size_t n = o->elems.size();
    size_t from = clamp_index(vm.to_num(a[0]), n);
    double count = a.size() > 1 ? vm.to_num(a[1]) : double(n - from);
    size_t del = std::isnan(count) || count < 0 ? 0 : size_t(std::min(count, double(n - from)));
    std::vector<Value> removed(o->elems.begin() + long(from), o->elems.begin() + long(from + del));
    o->elems.erase(o->elems.begin() + long(from), o->elems.begin() + long(from + del));
    if (a.size() > 2 && o->elems.size() + a.size() <= (1u << 20))
        o->elems.insert(o->elems.begin() + long(from), a.begin() + 2, a.end());
    return Value::object(vm.new_array(std::move(removed)));
}

}  // namespace

void install_array(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Array", ctor_array, proto, Proto::Array);
    vm.methods(proto, {{"join", arr_join}, {"toString", arr_to_string}, {"push", arr_push}, {"pop", arr_pop},
                       {"shift", arr_shift}, {"unshift", arr_unshift}, {"reverse", arr_reverse},
                       {"concat", arr_concat}, {"slice", arr_slice}, {"splice", arr_splice}});
}

}  // namespace avm1
}  // namespace swf
