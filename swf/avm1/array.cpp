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
        Object* o = vm.new_array(Args());
        if (o) vm.set_member(Value::object(o), "length", a[0]);
        return Value::object(o);
    }
    return Value::object(vm.new_array(a));
}

// The methods work on any object, through its "length" (an array's own
// count, whatever a getter added on it says) and its own element
// properties (a getter or an inherited element reads as undefined); they
// visit kMaxArray elements at most.
int32_t length_of(Vm& vm, Object* o) {
    int32_t n = o->is_array ? vm.array_length(o) : to_int32(vm.to_num(vm.get_member(Value::object(o), "length")));
    return std::min(n, int32_t(kMaxArray));
}

Value element(Vm& vm, Object* o, int32_t i) {
    Property* p = vm.own_property(o, std::to_string(i));
    return p ? p->value : Value();
}

void set_element(Vm& vm, Object* o, int32_t i, const Value& v) {
    vm.set_member(Value::object(o), std::to_string(i), v);
}

// Deleting fails quietly for an element flagged DontDelete, which then keeps
// its place in for..in order.
void remove_element(Vm& vm, Object* o, int32_t i) { vm.remove_member(o, std::to_string(i)); }

void set_length(Vm& vm, Object* o, int32_t n) { vm.set_member(Value::object(o), "length", Value::number(n)); }

Object* object_of(const Value& self) { return self.type == Value::Obj ? self.obj : nullptr; }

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
    int32_t n = length_of(vm, o);
    vm.charge(size_t(std::max(n, 0)) * 16);  // an element a step of the tick's work
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        if (i) out += sep;
        out += vm.to_string(element(vm, o, i));
        if (out.size() > kMaxString) break;
    }
    return out;
}

Value arr_join(Vm& vm, const Value& self, Args& a) {
    Object* o = object_of(self);
    if (!o) return Value();
    std::string sep = arg(a, 0).type == Value::Undefined ? "," : vm.to_string(arg(a, 0));
    return Value::string(join_array(vm, o, sep));
}

Value arr_to_string(Vm& vm, const Value& self, Args&) {
    Object* o = object_of(self);
    return o ? Value::string(join_array(vm, o, ",")) : Value();
}

Value arr_push(Vm& vm, const Value& self, Args& a) {
    Object* o = object_of(self);
    if (!o) return Value();
    int32_t n = length_of(vm, o);
    for (const Value& v : a) set_element(vm, o, n++, v);
    set_length(vm, o, n);
    return Value::number(n);
}

Value arr_pop(Vm& vm, const Value& self, Args&) {
    Object* o = object_of(self);
    if (!o) return Value();
    int32_t n = length_of(vm, o);
    if (n <= 0) return Value();
    Value v = element(vm, o, n - 1);
    remove_element(vm, o, n - 1);
    set_length(vm, o, n - 1);
    return v;
}

// shift and unshift move every element: each is deleted, then written
// again where it goes (holes come back as undefined).
Value arr_shift(Vm& vm, const Value& self, Args&) {
    Object* o = object_of(self);
    if (!o) return Value();
    int32_t n = length_of(vm, o);
    if (n <= 0) return Value();
    Args values = elements_of(vm, o);
    for (int32_t i = 0; i < n; ++i) remove_element(vm, o, i);
    for (int32_t i = 1; i < n; ++i) set_element(vm, o, i - 1, values[size_t(i)]);
    set_length(vm, o, n - 1);
    return values[0];
}

Value arr_unshift(Vm& vm, const Value& self, Args& a) {
    Object* o = object_of(self);
    if (!o) return Value();
    Args values = elements_of(vm, o);
    int32_t n = int32_t(values.size()), k = int32_t(a.size());
    for (int32_t i = 0; i < n; ++i) remove_element(vm, o, i);
    for (int32_t i = n; i-- > 0;) set_element(vm, o, i + k, values[size_t(i)]);
    for (int32_t i = 0; i < k; ++i) set_element(vm, o, i, a[size_t(i)]);
    set_length(vm, o, n + k);
    return Value::number(n + k);
}

// Swaps the ends pairwise towards the middle, which stays untouched.
Value arr_reverse(Vm& vm, const Value& self, Args&) {
    Object* o = object_of(self);
    if (!o) return Value();
    int32_t n = length_of(vm, o);
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        Value x = element(vm, o, i), y = element(vm, o, j);
        remove_element(vm, o, i);
        remove_element(vm, o, j);
        set_element(vm, o, i, y);
        set_element(vm, o, j, x);
    }
    return self;
}

Value arr_concat(Vm& vm, const Value& self, Args& a) {
    Object* o = object_of(self);
    Args out = o ? elements_of(vm, o) : Args();
    for (auto& v : a) {
        Args more = array_of(v) ? elements_of(vm, v.obj) : Args{v};
        out.insert(out.end(), more.begin(), more.end());
        if (out.size() > kMaxArray) break;
    }
    return Value::object(vm.new_array(std::move(out)));
}

Value arr_slice(Vm& vm, const Value& self, Args& a) {
    Object* o = object_of(self);
    if (!o) return Value();
    Args all = elements_of(vm, o);
    size_t n = all.size();
    size_t from = clamp_index(a.empty() ? 0 : vm.to_num(a[0]), n);
    size_t to = a.size() > 1 && a[1].type != Value::Undefined ? clamp_index(vm.to_num(a[1]), n) : n;
    Args out;
    if (from < to) out.assign(all.begin() + long(from), all.begin() + long(to));
    return Value::object(vm.new_array(std::move(out)));
}

// splice(start, count, items...): no start, an undefined count or a
// negative one change nothing and give undefined.
Value arr_splice(Vm& vm, const Value& self, Args& a) {
    Object* o = object_of(self);
    if (!o || arg(a, 0).type == Value::Undefined) return Value();
    Args all = elements_of(vm, o);
    size_t n = all.size();
    size_t from = clamp_index(vm.to_num(a[0]), n);
    size_t del = n - from;
    if (a.size() > 1) {
        if (a[1].type == Value::Undefined) return Value();
        int32_t count = to_int32(vm.to_num(a[1]));
        if (count < 0) return Value();
        del = std::min(size_t(count), del);
    }
    Args removed(all.begin() + long(from), all.begin() + long(from + del));
    Args items(a.size() > 2 ? a.begin() + 2 : a.end(), a.end());
    // The tail moves first, from the end it moves towards.
    auto move = [&](size_t i) { set_element(vm, o, int32_t(i - del + items.size()), all[i]); };
    if (items.size() > del) {
        for (size_t i = n; i-- > from + del;) move(i);
    } else {
        for (size_t i = from + del; i < n; ++i) move(i);
    }
    for (size_t i = 0; i < items.size(); ++i) set_element(vm, o, int32_t(from + i), items[i]);
    set_length(vm, o, int32_t(n - del + items.size()));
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
    Args elems = elements_of(vm, o);  // a comparator may change the array
    std::vector<size_t> order(elems.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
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
    for (size_t i = 0; i < out.size(); ++i) set_element(vm, o, int32_t(i), out[i]);
    return Value::object(o);
}

// sort(), sort(options), sort(compareFunction), sort(compareFunction, options).
Value arr_sort(Vm& vm, const Value& self, Args& a) {
    Object* o = object_of(self);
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
    Object* o = object_of(self);
    if (!o || a.empty()) return Value();
    std::vector<std::string> names;
    std::vector<int> per_name;
    if (Object* list = array_of(a[0])) {
        for (auto& v : elements_of(vm, list)) names.push_back(vm.to_string(v));
    } else {
        names.push_back(vm.to_string(a[0]));
    }
    int options = 0;
    if (Object* list = array_of(arg(a, 1))) {
        for (auto& v : elements_of(vm, list)) per_name.push_back(to_int32(vm.to_num(v)));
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

Args elements_of(Vm& vm, Object* o) {
    Args out;
    for (int32_t i = 0, n = length_of(vm, o); i < n; ++i) out.push_back(element(vm, o, i));
    return out;
}

void push_element(Vm& vm, Object* o, const Value& v) {
    int32_t n = length_of(vm, o);
    set_element(vm, o, n, v);
    set_length(vm, o, n + 1);
}

void set_elements(Vm& vm, Object* a, const Args& values) {
    for (size_t i = 0; i < values.size(); ++i) set_element(vm, a, int32_t(i), values[i]);
    set_length(vm, a, int32_t(values.size()));
}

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
