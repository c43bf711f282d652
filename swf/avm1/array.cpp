// Array: its constructor and methods.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/avm1/interp.h"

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

// The arrays being joined on this thread, innermost last: an array that
// holds itself (directly or further down) joins as empty inside itself
// instead of recursing until the call limit.
thread_local std::vector<const Object*> joining;

std::string join_array(Vm& vm, Object* o, const std::string& sep) {
    if (std::find(joining.begin(), joining.end(), o) != joining.end()) return std::string();
    joining.push_back(o);
    struct Leave {
        ~Leave() { joining.pop_back(); }
    } leave;
    vm.charge(o->elems.size() * 16);  // an element a step of the tick's work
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

Value arr_push(Vm& vm, const Value& self, Args& a) {
    Object* o = array_of(self);
    if (!o || !vm.grow(a.size() * kElementBytes)) return Value();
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

Value arr_unshift(Vm& vm, const Value& self, Args& a) {
    Object* o = array_of(self);
    if (!o || !vm.grow(a.size() * kElementBytes)) return Value();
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
    size_t to = a.size() > 1 && a[1].type != Value::Undefined ? clamp_index(vm.to_num(a[1]), n) : n;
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
    if (a.size() > 2 && o->elems.size() + a.size() <= (1u << 20) && vm.grow((a.size() - 2) * kElementBytes))
        o->elems.insert(o->elems.begin() + long(from), a.begin() + 2, a.end());
    return Value::object(vm.new_array(std::move(removed)));
}

// Array.sort and sortOn options.
enum : int { kCaseInsensitive = 1, kDescending = 2, kUniqueSort = 4, kReturnIndexedArray = 8, kNumeric = 16 };

// -1, 0 or 1 as the options order two values; undefined sorts last.
int compare_values(Vm& vm, const Value& x, const Value& y, int options) {
    bool ux = x.type == Value::Undefined, uy = y.type == Value::Undefined;
    if (ux || uy) return ux == uy ? 0 : ux ? 1 : -1;
    if (options & kNumeric) {
        double p = vm.to_num(x), q = vm.to_num(y);
        if (x.type == Value::Number && y.type == Value::Number)
            return p < q ? -1 : p > q ? 1 : 0;
        if (!(std::isnan(p) || std::isnan(q))) return p < q ? -1 : p > q ? 1 : 0;
    }
    std::string p = vm.to_string(x), q = vm.to_string(y);
    if (options & kCaseInsensitive) {
        for (char& c : p) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : q) c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return p < q ? -1 : p > q ? 1 : 0;
}

// Sorts the array's elements by `compare`; UNIQUESORT and RETURNINDEXEDARRAY
// as Flash: 0 for a tie, an array of indices instead of a sorted array.
template <class Compare>
Value sort_elements(Vm& vm, Object* o, int options, Compare compare) {
    std::vector<size_t> order(o->elems.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<Value> elems = o->elems;  // a comparator may change the array
    bool tie = false;
    vm.charge(elems.size() * 16);
    // A merge sort stays in bounds even when the comparator contradicts itself.
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
        int c = compare(elems[i], elems[j]);
        if (c == 0) tie = true;
        return (options & kDescending) ? c > 0 : c < 0;
    });
    if ((options & kUniqueSort) && tie) return Value::number(0);
    std::vector<Value> out;
    for (size_t i : order) out.push_back(options & kReturnIndexedArray ? Value::number(double(i)) : elems[i]);
    if (options & kReturnIndexedArray) return Value::object(vm.new_array(std::move(out)));
    o->elems = std::move(out);
    return Value::object(o);
}

// sort(), sort(options), sort(compareFunction), sort(compareFunction, options).
Value arr_sort(Vm& vm, const Value& self, Args& a) {
    Object* o = array_of(self);
    if (!o) return Value();
    Value fn = arg(a, 0);
    bool has_fn = fn.type == Value::Obj && (fn.obj->fn || fn.obj->native);
    int options = to_int32(vm.to_num(arg(a, has_fn ? 1 : 0)));
    if (!has_fn)
        return sort_elements(vm, o, options, [&](const Value& x, const Value& y) { return compare_values(vm, x, y, options); });
    return sort_elements(vm, o, options, [&](const Value& x, const Value& y) {
        Args pair{x, y};
        double r = vm.to_num(vm.call(fn, Value(), pair));
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    });
}

// sortOn(name or [names], options or [options per name]).
Value arr_sort_on(Vm& vm, const Value& self, Args& a) {
    Object* o = array_of(self);
    if (!o || a.empty()) return Value();
    std::vector<std::string> names;
    std::vector<int> per_name;
    if (Object* list = array_of(a[0])) {
        for (auto& v : list->elems) names.push_back(vm.to_string(v));
    } else {
        names.push_back(vm.to_string(a[0]));
    }
    int options = 0;
    if (Object* list = array_of(arg(a, 1))) {
        for (auto& v : list->elems) per_name.push_back(to_int32(vm.to_num(v)));
        if (per_name.size() != names.size()) per_name.clear();
    } else {
        options = to_int32(vm.to_num(arg(a, 1)));
    }
    return sort_elements(vm, o, options, [&](const Value& x, const Value& y) {
        for (size_t k = 0; k < names.size(); ++k) {
            int opts = per_name.empty() ? options : per_name[k];
            int c = compare_values(vm, vm.get_member(x, names[k]), vm.get_member(y, names[k]), opts);
            if (!per_name.empty() && (opts & kDescending) != (options & kDescending)) c = -c;
            if (c) return c;
        }
        return 0;
    });
}

}  // namespace

void install_array(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Array", ctor_array, proto, Proto::Array);
    vm.methods(proto, {{"join", arr_join}, {"toString", arr_to_string}, {"push", arr_push}, {"pop", arr_pop},
                       {"shift", arr_shift}, {"unshift", arr_unshift}, {"reverse", arr_reverse},
                       {"concat", arr_concat}, {"slice", arr_slice}, {"splice", arr_splice},
                       {"sort", arr_sort}, {"sortOn", arr_sort_on}});
    Value ctor = vm.get_member(Value::object(vm.global()), "Array");
    const std::pair<const char*, double> constants[] = {{"CASEINSENSITIVE", kCaseInsensitive},
                                                        {"DESCENDING", kDescending},
                                                        {"UNIQUESORT", kUniqueSort},
                                                        {"RETURNINDEXEDARRAY", kReturnIndexedArray},
                                                        {"NUMERIC", kNumeric}};
    for (auto& c : constants) vm.define(ctor.obj, c.first, Value::number(c.second), kDontEnum | kDontDelete | kReadOnly);
}

}  // namespace avm1
}  // namespace swf
