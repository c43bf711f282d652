// The global functions and objects of AVM1 that scripts use most: Object,
// Array, String, Number, Boolean, Math, parseInt and friends, and the
// timeline methods of movie clips.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "swf/avm1/avm1.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {

using Args = std::vector<Value>;

namespace {

Value arg(const Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }

std::string text(Vm& vm, const Value& self) { return vm.to_string(self); }

// Characters of a string for index arithmetic (bytes below SWF 6).
std::vector<std::string> chars(Vm& vm, const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        unsigned char c = s[i];
        if (vm.version() >= 6 && c >= 0xC0) n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        n = std::min(n, s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string join(const std::vector<std::string>& cs, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < cs.size(); ++i) out += cs[i];
    return out;
}

// A relative index as slice and substr take it: negative counts from the end.
size_t clamp_index(double d, size_t n) {
    if (std::isnan(d)) return 0;
    if (d < 0) d = std::max(0.0, double(n) + std::trunc(d));
    return size_t(std::min(std::trunc(d), double(n)));
}

Value num(double d) { return Value::number(d); }
double arg_num(Vm& vm, const Args& a, size_t i) { return vm.to_num(arg(a, i)); }

Value str_char_at(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, text(vm, self));
    double i = arg_num(vm, a, 0);
    return Value::string(i >= 0 && i < cs.size() ? cs[size_t(i)] : "");
}

Value str_char_code_at(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, text(vm, self));
    double i = std::trunc(arg_num(vm, a, 0));
    if (!(i >= 0 && i < cs.size())) return num(NAN);
    const std::string& c = cs[size_t(i)];
    uint32_t cp = static_cast<unsigned char>(c[0]);
    if (c.size() > 1) {
        cp &= 0x3F >> (c.size() - 1);
        for (size_t k = 1; k < c.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(c[k]) & 0x3F);
    }
    return num(cp);
}

Value str_substr(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, text(vm, self));
    size_t from = clamp_index(arg_num(vm, a, 0), cs.size());
    double n = a.size() > 1 ? arg_num(vm, a, 1) : double(cs.size());
    if (std::isnan(n) || n < 0) n = 0;
    return Value::string(join(cs, from, from + size_t(std::min(n, double(cs.size())))));
}

Value str_substring(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, text(vm, self));
    auto idx = [&](size_t i) {
        double d = arg_num(vm, a, i);
        return std::isnan(d) || d < 0 ? size_t(0) : size_t(std::min(std::trunc(d), double(cs.size())));
    };
    size_t from = idx(0), to = a.size() > 1 && arg(a, 1).type != Value::Undefined ? idx(1) : cs.size();
    if (from > to) std::swap(from, to);
    return Value::string(join(cs, from, to));
}

Value str_slice(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, text(vm, self));
    size_t from = clamp_index(arg_num(vm, a, 0), cs.size());
    size_t to = a.size() > 1 ? clamp_index(arg_num(vm, a, 1), cs.size()) : cs.size();
    return Value::string(from < to ? join(cs, from, to) : "");
}

Value str_index_of(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, text(vm, self));
    auto needle = chars(vm, vm.to_string(arg(a, 0)));
    double start = a.size() > 1 ? arg_num(vm, a, 1) : 0;
    size_t from = std::isnan(start) || start < 0 ? 0 : size_t(std::min(start, double(cs.size())));
    for (size_t i = from; i + needle.size() <= cs.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), cs.begin() + long(i))) return num(double(i));
    return num(-1);
}

Value str_last_index_of(Vm& vm, const Value& self, Args& a) {
    auto cs = chars(vm, text(vm, self));
    auto needle = chars(vm, vm.to_string(arg(a, 0)));
    if (needle.size() > cs.size()) return num(-1);
    double start = a.size() > 1 ? arg_num(vm, a, 1) : double(cs.size());
    if (std::isnan(start) || start < 0) return num(-1);
    size_t from = size_t(std::min(start, double(cs.size() - needle.size())));
    for (size_t i = from + 1; i-- > 0;)
        if (std::equal(needle.begin(), needle.end(), cs.begin() + long(i))) return num(double(i));
    return num(-1);
}

Value str_upper(Vm& vm, const Value& self, Args&) {
    std::string s = text(vm, self);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return Value::string(s);
}

Value str_lower(Vm& vm, const Value& self, Args&) {
    std::string s = text(vm, self);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return Value::string(s);
}

Value str_split(Vm& vm, const Value& self, Args& a) {
    std::string s = text(vm, self);
    std::vector<Value> parts;
    if (arg(a, 0).type == Value::Undefined) {
        parts.push_back(Value::string(s));
    } else {
        std::string sep = vm.to_string(arg(a, 0));
        if (sep.empty()) {
            for (auto& c : chars(vm, s)) parts.push_back(Value::string(c));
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
    std::string s = text(vm, self);
    for (auto& v : a) s += vm.to_string(v);
    return Value::string(s);
}

Value to_string_of_self(Vm& vm, const Value& self, Args&) { return Value::string(vm.to_string(self)); }

Value value_of(Vm&, const Value& self, Args&) {
    if (self.type == Value::Obj && self.obj->prim.type != Value::Undefined) return self.obj->prim;
    return self;
}

Value number_to_string(Vm& vm, const Value& self, Args& a) {
    double n = vm.to_num(self);
    double radix = a.empty() ? 10 : vm.to_num(a[0]);
    if (radix == 10 || !(radix >= 2 && radix <= 36) || !std::isfinite(n)) return Value::string(number_text(n));
    int64_t v = int64_t(std::trunc(n));
    bool neg = v < 0;
    uint64_t u = uint64_t(neg ? -v : v);
    std::string out;
    do {
        out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[u % uint64_t(radix)]);
        u /= uint64_t(radix);
    } while (u);
    return Value::string(neg ? "-" + out : out);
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

Object* array_of(const Value& self) { return self.type == Value::Obj && self.obj->is_array ? self.obj : nullptr; }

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
    return num(double(o->elems.size()));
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
    return num(double(o->elems.size()));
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

Value obj_to_string(Vm&, const Value&, Args&) { return Value::string("[object Object]"); }

Value obj_has_own(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj) return Value::boolean(false);
    std::string k = vm.to_string(arg(a, 0));
    if (vm.version() < 7) for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return Value::boolean(self.obj->props.count(k) > 0);
}

Value fn_call(Vm& vm, const Value& self, Args& a) {
    Args rest(a.size() > 1 ? a.begin() + 1 : a.end(), a.end());
    return vm.call(self, arg(a, 0), rest);
}

Value fn_apply(Vm& vm, const Value& self, Args& a) {
    Object* list = array_of(arg(a, 1));
    Args rest = list ? list->elems : Args();
    return vm.call(self, arg(a, 0), rest);
}

// Constructors called as functions convert; with new they fill `self`.
Value ctor_object(Vm& vm, const Value& self, Args& a) {
    if (arg(a, 0).type == Value::Obj) return a[0];
    return self.type == Value::Obj ? self : Value::object(vm.new_object(nullptr));
}
Value ctor_array(Vm& vm, const Value&, Args& a) {
    if (a.size() == 1 && a[0].type == Value::Number) {
        double n = a[0].num;
        return Value::object(vm.new_array(Args(n >= 0 && n <= (1 << 20) ? size_t(n) : 0)));
    }
    return Value::object(vm.new_array(a));
}
Value ctor_string(Vm& vm, const Value&, Args& a) { return Value::string(a.empty() ? "" : vm.to_string(a[0])); }
Value ctor_number(Vm& vm, const Value&, Args& a) { return num(a.empty() ? 0 : vm.to_num(a[0])); }
Value ctor_boolean(Vm& vm, const Value&, Args& a) { return Value::boolean(to_boolean(arg(a, 0), vm.version())); }

Value parse_int(Vm& vm, const Value&, Args& a) {
    std::string s = vm.to_string(arg(a, 0));
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    double radix = a.size() > 1 ? vm.to_num(a[1]) : 0;
    if (std::isnan(radix)) radix = 0;
    int base = int(radix);
    if (base == 0) {
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else if (i + 1 < s.size() && s[i] == '0' && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            base = 8;
        } else {
            base = 10;
        }
    }
    if (base < 2 || base > 36) return num(NAN);
    double v = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i, ++digits) {
        int c = std::tolower(static_cast<unsigned char>(s[i]));
        int d = std::isdigit(c) ? c - '0' : std::isalpha(c) ? c - 'a' + 10 : 99;
        if (d >= base) break;
        v = v * base + d;
    }
    if (digits == 0) return num(NAN);
    return num(neg ? -v : v);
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
    if (digits == 0) return num(NAN);
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        size_t e = end + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        if (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
            while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) ++e;
            end = e;
        }
    }
    return num(std::strtod(s.substr(i, end - i).c_str(), nullptr));
}

Value is_nan(Vm& vm, const Value&, Args& a) { return Value::boolean(std::isnan(arg_num(vm, a, 0))); }
Value is_finite(Vm& vm, const Value&, Args& a) { return Value::boolean(std::isfinite(arg_num(vm, a, 0))); }
Value no_op(Vm&, const Value&, Args&) { return Value(); }

template <double (*F)(double)>
Value math1(Vm& vm, const Value&, Args& a) { return num(F(arg_num(vm, a, 0))); }
double round_half_up(double d) { return std::floor(d + 0.5); }
Value math_atan2(Vm& vm, const Value&, Args& a) { return num(std::atan2(arg_num(vm, a, 0), arg_num(vm, a, 1))); }
Value math_pow(Vm& vm, const Value&, Args& a) { return num(std::pow(arg_num(vm, a, 0), arg_num(vm, a, 1))); }
Value math_min(Vm& vm, const Value&, Args& a) {
    if (a.empty()) return num(INFINITY);
    double x = arg_num(vm, a, 0), y = arg_num(vm, a, 1);
    return num(std::isnan(x) || std::isnan(y) ? NAN : std::min(x, y));
}
Value math_max(Vm& vm, const Value&, Args& a) {
    if (a.empty()) return num(-INFINITY);
    double x = arg_num(vm, a, 0), y = arg_num(vm, a, 1);
    return num(std::isnan(x) || std::isnan(y) ? NAN : std::max(x, y));
}
Value math_random(Vm&, const Value&, Args&) { return num(std::rand() / (RAND_MAX + 1.0)); }

std::shared_ptr<Clip> clip_of(const Value& self) {
    return self.type == Value::Obj ? self.obj->clip.lock() : nullptr;
}
Value clip_play(Vm&, const Value& self, Args&) {
    if (auto c = clip_of(self)) c->playing = true;
    return Value();
}
Value clip_stop(Vm&, const Value& self, Args&) {
    if (auto c = clip_of(self)) c->playing = false;
    return Value();
}

}  // namespace

// Clip methods that move the playhead need the host: they live on Vm.
struct Builtins {
    static Value goto_frame(Vm& vm, const Value& self, Args& a, bool play) {
        auto c = clip_of(self);
        if (!c || a.empty()) return Value();
        int frame = -1;
        if (a[0].type == Value::String) {
            std::string want = a[0].str();
            for (char& ch : want) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            auto it = c->timeline->labels.find(want);
            if (it != c->timeline->labels.end()) frame = it->second;
            else {
                double n = parse_number(a[0].str(), vm.version());
                if (std::isfinite(n)) frame = int(n) - 1;
            }
        } else {
            double n = vm.to_num(a[0]);
            if (std::isfinite(n) && std::fabs(n) < 1e9) frame = int(n) - 1;
        }
        if (frame >= 0) vm.host_->goto_frame(c, frame, play);
        return Value();
    }
    static Value goto_and_play(Vm& vm, const Value& self, Args& a) { return goto_frame(vm, self, a, true); }
    static Value goto_and_stop(Vm& vm, const Value& self, Args& a) { return goto_frame(vm, self, a, false); }
    static Value next_frame(Vm& vm, const Value& self, Args&) {
        if (auto c = clip_of(self)) vm.host_->goto_frame(c, c->frame + 1, false);
        return Value();
    }
    static Value prev_frame(Vm& vm, const Value& self, Args&) {
        if (auto c = clip_of(self)) vm.host_->goto_frame(c, c->frame - 1, false);
        return Value();
    }
};

void Vm::install_globals() {
    object_proto_ = new_object(nullptr);
    function_proto_ = new_object(object_proto_);
    global_ = new_object(object_proto_);
    auto method = [this](Object* on, const char* name, Native fn) {
        set_member(Value::object(on), name, Value::object(native(fn)), true);
    };
    auto ctor = [this](const char* name, Native fn, Object* proto) {
        Object* c = native(fn);
        set_member(Value::object(c), "prototype", Value::object(proto), true);
        set_member(Value::object(proto), "constructor", Value::object(c), true);
        set_member(Value::object(global_), name, Value::object(c), true);
        return c;
    };
    method(object_proto_, "toString", obj_to_string);
    method(object_proto_, "valueOf", value_of);
    method(object_proto_, "hasOwnProperty", obj_has_own);
    method(function_proto_, "call", fn_call);
    method(function_proto_, "apply", fn_apply);
    ctor("Object", ctor_object, object_proto_);
    ctor("Function", no_op, function_proto_);

    array_proto_ = new_object(object_proto_);
    array_ctor_ = ctor("Array", ctor_array, array_proto_);
    const std::pair<const char*, Native> array_methods[] = {
        {"join", arr_join}, {"toString", arr_to_string}, {"push", arr_push}, {"pop", arr_pop},
        {"shift", arr_shift}, {"unshift", arr_unshift}, {"reverse", arr_reverse},
        {"concat", arr_concat}, {"slice", arr_slice}, {"splice", arr_splice}};
    for (auto& m : array_methods) method(array_proto_, m.first, m.second);

    string_proto_ = new_object(object_proto_);
    ctor("String", ctor_string, string_proto_);
    const std::pair<const char*, Native> string_methods[] = {
        {"charAt", str_char_at}, {"charCodeAt", str_char_code_at}, {"substr", str_substr},
        {"substring", str_substring}, {"slice", str_slice}, {"indexOf", str_index_of},
        {"lastIndexOf", str_last_index_of}, {"toUpperCase", str_upper}, {"toLowerCase", str_lower},
        {"split", str_split}, {"concat", str_concat}, {"toString", to_string_of_self}, {"valueOf", value_of}};
    for (auto& m : string_methods) method(string_proto_, m.first, m.second);

    number_proto_ = new_object(object_proto_);
    ctor("Number", ctor_number, number_proto_);
    method(number_proto_, "toString", number_to_string);
    method(number_proto_, "valueOf", value_of);
    Value number_ctor = get_member(Value::object(global_), "Number");
    set_member(number_ctor, "NaN", num(NAN));
    set_member(number_ctor, "POSITIVE_INFINITY", num(INFINITY));
    set_member(number_ctor, "NEGATIVE_INFINITY", num(-INFINITY));
    set_member(number_ctor, "MAX_VALUE", num(1.7976931348623157e308));
    set_member(number_ctor, "MIN_VALUE", num(4.9406564584124654e-324));

    boolean_proto_ = new_object(object_proto_);
    ctor("Boolean", ctor_boolean, boolean_proto_);
    method(boolean_proto_, "toString", to_string_of_self);
    method(boolean_proto_, "valueOf", value_of);

    Object* math = new_object(object_proto_);
    set_member(Value::object(global_), "Math", Value::object(math));
    const std::pair<const char*, Native> math_methods[] = {
        {"abs", math1<std::fabs>}, {"floor", math1<std::floor>}, {"ceil", math1<std::ceil>},
        {"round", math1<round_half_up>}, {"sqrt", math1<std::sqrt>}, {"sin", math1<std::sin>},
        {"cos", math1<std::cos>}, {"tan", math1<std::tan>}, {"asin", math1<std::asin>},
        {"acos", math1<std::acos>}, {"atan", math1<std::atan>}, {"exp", math1<std::exp>},
        {"log", math1<std::log>}, {"atan2", math_atan2}, {"pow", math_pow}, {"min", math_min},
        {"max", math_max}, {"random", math_random}};
    for (auto& m : math_methods) method(math, m.first, m.second);
    const std::pair<const char*, double> math_constants[] = {
        {"PI", 3.141592653589793}, {"E", 2.718281828459045}, {"LN2", 0.6931471805599453},
        {"LN10", 2.302585092994046}, {"LOG2E", 1.4426950408889634}, {"LOG10E", 0.4342944819032518},
        {"SQRT2", 1.4142135623730951}, {"SQRT1_2", 0.7071067811865476}};
    for (auto& c : math_constants) set_member(Value::object(math), c.first, num(c.second));

    const std::pair<const char*, Native> functions[] = {
        {"parseInt", parse_int}, {"parseFloat", parse_float}, {"isNaN", is_nan},
        {"isFinite", is_finite}, {"ASSetPropFlags", no_op}};
    for (auto& m : functions) method(global_, m.first, m.second);
    set_member(Value::object(global_), "NaN", num(NAN));
    set_member(Value::object(global_), "Infinity", num(INFINITY));

    clip_proto_ = new_object(object_proto_);
    ctor("MovieClip", no_op, clip_proto_);
    const std::pair<const char*, Native> clip_methods[] = {
        {"play", clip_play}, {"stop", clip_stop}, {"gotoAndPlay", Builtins::goto_and_play},
        {"gotoAndStop", Builtins::goto_and_stop}, {"nextFrame", Builtins::next_frame},
        {"prevFrame", Builtins::prev_frame}};
    for (auto& m : clip_methods) method(clip_proto_, m.first, m.second);
}

}  // namespace avm1
}  // namespace swf
