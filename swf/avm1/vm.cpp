// The AVM1 interpreter: the stack machine, variables, functions, objects.
#include "swf/avm1/avm1.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "swf/display/movie.h"
#include "swf/format/reader.h"

namespace swf {
namespace avm1 {
namespace {

constexpr int kMaxCallDepth = 100;     // the native stack of a 1 MB thread must hold it
constexpr size_t kMaxStack = 65536;
constexpr size_t kMaxObjects = 200000;
constexpr size_t kMaxArray = 1 << 20;
constexpr size_t kMaxString = 1 << 24;

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}


bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void cap(std::string* s) {
    if (s->size() > kMaxString) s->resize(kMaxString);
}

// Strings count characters, not bytes: from SWF 6 on they are UTF-8.
std::vector<uint32_t> chars_of(const std::string& s, int version) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int n = 0;
        uint32_t cp = c;
        if (version >= 6 && c >= 0xC0) {
            n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            cp = c & (0x3F >> n);
            if (i + n >= s.size()) n = int(s.size() - 1 - i);
            for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

std::string text_of(const std::vector<uint32_t>& cs, size_t from, size_t to, int version) {
    std::string out;
    for (size_t i = from; i < to && i < cs.size(); ++i) {
        uint32_t c = cs[i];
        if (version < 6 || c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The longest decimal number at the start of s (after spaces); its length
// in *used, 0 when there is none.
double scan_decimal(const std::string& s, size_t start, size_t* used) {
    size_t i = start;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; ++digits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; ++digits; }
    }
    if (digits == 0) {
        *used = 0;
        return NAN;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            i = j;
        }
    }
    *used = i - start;
    return std::strtod(s.substr(start, i - start).c_str(), nullptr);
}

// GetProperty and SetProperty number these.
const char* const kPropertyNames[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes",
                                      "_alpha", "_visible", "_width", "_height", "_rotation", "_target",
                                      "_framesloaded", "_name", "_droptarget", "_url", "_highquality",
                                      "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

DisplayObject* display_of(const Clip& c) {
    auto p = c.parent.lock();
    if (!p) return nullptr;
    for (auto& kv : p->objects)
        if (kv.second.clip.get() == &c) return &kv.second;
    return nullptr;
}

std::string target_of(const Clip& c) {
    std::string path;
    for (auto p = c.shared_from_this(); p->parent.lock(); p = p->parent.lock()) path = "/" + p->name + path;
    return path.empty() ? "/" : path;
}

// The placement of a clip as scale, rotation and position.
struct Placement {
    double x, y, sx, sy, rotation;
};

// A script's own numbers stay exact; the float matrix would round them.
Placement placement_of(const DisplayObject* o) {
    Matrix m = o ? o->matrix : Matrix();
    if (o && o->scripted) {
        const double* k = o->script_scale_rotation;
        return {m.tx / 20.0, m.ty / 20.0, k[0], k[1], k[2]};
    }
    return {m.tx / 20.0, m.ty / 20.0, std::hypot(m.a, m.b) * 100, std::hypot(m.c, m.d) * 100,
            std::atan2(m.b, m.a) * 180 / 3.141592653589793};
}

Matrix matrix_of(const Placement& p) {
    double r = p.rotation * 3.141592653589793 / 180;
    double sx = p.sx / 100, sy = p.sy / 100;
    return {float(sx * std::cos(r)), float(sx * std::sin(r)), float(-sy * std::sin(r)), float(sy * std::cos(r)),
            float(p.x * 20), float(p.y * 20)};
}

// The underscore properties of movie clips, any letter case.
bool get_clip_property(const Clip& c, const std::string& name, Value* out) {
    std::string k = lower(name);
    if (k.empty() || k[0] != '_') return false;
    const DisplayObject* o = display_of(c);
    Placement p = placement_of(o);
    if (k == "_x") *out = Value::number(p.x);
    else if (k == "_y") *out = Value::number(p.y);
    else if (k == "_xscale") *out = Value::number(p.sx);
    else if (k == "_yscale") *out = Value::number(p.sy);
    else if (k == "_rotation") *out = Value::number(p.rotation);
    else if (k == "_alpha") *out = Value::number(o ? o->cxform.mul[3] * 100.0 : 100);
    else if (k == "_visible") *out = Value::boolean(o ? o->visible : true);
    else if (k == "_currentframe") *out = Value::number(c.frame + 1);
    else if (k == "_totalframes" || k == "_framesloaded") *out = Value::number(c.timeline->frame_count);
    else if (k == "_name") *out = Value::string(c.name);
    else if (k == "_target") *out = Value::string(target_of(c));
    else return false;
    return true;
}

bool set_clip_property(const Clip& c, const std::string& name, double v, bool truth) {
    std::string k = lower(name);
    if (k.empty() || k[0] != '_') return false;
    DisplayObject* o = display_of(c);
    Placement p = placement_of(o);
    if (o && !o->scripted) {
        o->scripted = true;
        o->script_scale_rotation[0] = p.sx;
        o->script_scale_rotation[1] = p.sy;
        o->script_scale_rotation[2] = p.rotation;
    }
    bool finite = std::isfinite(v) && std::fabs(v) < 1e9;
    if (k == "_x") p.x = finite ? v : p.x;
    else if (k == "_y") p.y = finite ? v : p.y;
    else if (k == "_xscale") p.sx = finite ? v : p.sx;
    else if (k == "_yscale") p.sy = finite ? v : p.sy;
    else if (k == "_rotation") p.rotation = finite ? v : p.rotation;
    else if (k == "_alpha") {
        if (o && finite) o->cxform.mul[3] = float(v / 100);
        return true;
    } else if (k == "_visible") {
        if (o) o->visible = truth;
        return true;
    } else {
        return k == "_currentframe" || k == "_totalframes" || k == "_framesloaded" || k == "_target";
    }
    if (o) {
        o->matrix = matrix_of(p);
        o->script_scale_rotation[0] = p.sx;
        o->script_scale_rotation[1] = p.sy;
        o->script_scale_rotation[2] = p.rotation;
    }
    return true;
}

}  // namespace

std::string number_text(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    char buf[40];
    if (n == std::trunc(n) && std::fabs(n) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", n);
        return std::string(buf) == "-0" ? "0" : buf;
    }
    std::snprintf(buf, sizeof buf, "%.15g", n);
    std::string s = buf;
    size_t e = s.find('e');
    if (e != std::string::npos) {
        size_t digits = e + 2;
        while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
    }
    return s;
}

double parse_number(const std::string& s, int version) {
    size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    if (i == s.size()) return version >= 5 ? NAN : 0;
    if (version >= 6 && s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        int64_t v = 0;
        for (size_t k = i + 2; k < s.size(); ++k) {
            int d = std::isdigit(static_cast<unsigned char>(s[k])) ? s[k] - '0'
                    : std::isxdigit(static_cast<unsigned char>(s[k])) ? std::tolower(s[k]) - 'a' + 10 : -1;
            if (d < 0) return NAN;
            v = (v * 16 + d) & 0xFFFFFFFF;
        }
        return double(int32_t(uint32_t(v)));
    }
    size_t used = 0;
    double d = scan_decimal(s, i, &used);
    if (used == 0 || i + used != s.size()) return version >= 5 ? NAN : 0;
    return d;
}

double to_number(const Value& v, int version) {
    switch (v.type) {
        case Value::Undefined:
        case Value::Null: return version >= 7 ? NAN : 0;
        case Value::Bool:
        case Value::Number: return v.num;
        case Value::String: return parse_number(v.str(), version);
        case Value::Obj: return v.obj->prim.type != Value::Undefined ? to_number(v.obj->prim, version) : NAN;
    }
    return NAN;
}

bool to_boolean(const Value& v, int version) {
    switch (v.type) {
        case Value::Undefined:
        case Value::Null: return false;
        case Value::Bool: return v.num != 0;
        case Value::Number: return v.num != 0 && !std::isnan(v.num);
        case Value::String:
            if (version >= 7) return !v.str().empty();
            return to_boolean(Value::number(parse_number(v.str(), version)), version);
        case Value::Obj: return true;
    }
    return false;
}

int32_t to_int32(double d) {
    if (!std::isfinite(d)) return 0;
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return int32_t(uint32_t(m));
}

namespace {
std::atomic<size_t> text_bytes{0};
constexpr size_t kMaxTextBytes = size_t(256) << 20;
}  // namespace

SharedText::SharedText(std::string s) {
    if (s.empty()) return;
    size_t n = s.size();
    if (text_bytes.fetch_add(n) + n > kMaxTextBytes) {
        text_bytes -= n;
        return;
    }
    p_ = std::shared_ptr<const std::string>(new std::string(std::move(s)), [n](const std::string* t) {
        text_bytes -= n;
        delete t;
    });
}

const std::string& SharedText::get() const {
    static const std::string empty;
    return p_ ? *p_ : empty;
}

struct Vm::Frame {
    std::shared_ptr<Clip> clip;  // the timeline that timeline actions act on
    std::shared_ptr<Clip> base;
    std::vector<Object*> scope;  // innermost last; _global is implied
    Object* locals = nullptr;    // where DefineLocal writes
    Value self;
    Value callee;
    std::vector<Value> regs;     // DefineFunction2's own; the rest are the movie's four
    std::shared_ptr<std::vector<Value>> pool;
};

Vm::Vm(Host* host, int version) : host_(host), version_(version) { install_globals(); }
Vm::~Vm() = default;

std::string Vm::key(const std::string& name) const { return version_ < 7 ? lower(name) : name; }

Object* Vm::new_object(Object* proto) {
    if (heap_.size() >= kMaxObjects) return nullptr;
    heap_.push_back(std::make_unique<Object>());
    heap_.back()->proto = proto;
    return heap_.back().get();
}

Object* Vm::new_array(std::vector<Value> elems) {
    Object* a = new_object(array_proto_);
    if (!a) return nullptr;
    a->is_array = true;
    a->elems = std::move(elems);
    return a;
}

Object* Vm::native(Native fn) {
    Object* o = new_object(function_proto_);
    o->native = fn;
    return o;
}

Object* Vm::clip_object(const std::shared_ptr<Clip>& clip) {
    if (!clip->vars) {
        clip->vars = new_object(clip_proto_);
        if (clip->vars) clip->vars->clip = clip;
    }
    return clip->vars;
}

std::string Vm::to_string(const Value& v) {
    switch (v.type) {
        case Value::Undefined: return version_ >= 7 ? "undefined" : "";
        case Value::Null: return "null";
        case Value::Bool: return v.num != 0 ? "true" : "false";
        case Value::Number: return number_text(v.num);
        case Value::String: return v.str();
        case Value::Obj: break;
    }
    Object* o = v.obj;
    if (o->prim.type != Value::Undefined) return to_string(o->prim);
    Value f = get_member(v, "toString");
    auto c = o->clip.lock();
    if (f.type == Value::Obj && (f.obj->fn || !c) && depth_ < kMaxCallDepth) {
        std::vector<Value> none;
        Value r = call(f, v, none);
        if (r.type != Value::Obj) return to_string(r);
    }
    if (c) {
        std::string path;
        for (Clip* p = c.get(); p; p = p->parent.lock().get()) {
            if (!p->parent.lock()) return "_level0" + path;
            path = "." + p->name + path;
        }
    }
    return o->native || o->fn ? "[type Function]" : "[object Object]";
}

double Vm::to_num(const Value& v) {
    if (v.type == Value::Obj && v.obj->prim.type == Value::Undefined) {
        Value f = get_member(v, "valueOf");
        if (f.type == Value::Obj && depth_ < kMaxCallDepth) {
            std::vector<Value> none;
            Value r = call(f, v, none);
            if (r.type != Value::Obj) return to_number(r, version_);
        }
    }
    return to_number(v, version_);
}

Value Vm::lookup(Object* o, const std::string& name, bool* found) {
    std::string k = key(name);
    if (k == "__proto__" && !o->props.count(k)) {
        *found = o->proto != nullptr;
        return Value::object(o->proto);
    }
    if (o->super_proto) o = o->super_proto->proto;
    for (int hops = 0; o && hops < 64; o = o->proto, ++hops) {
        if (o->is_array) {
            if (k == "length") {
                *found = true;
                return Value::number(double(o->elems.size()));
            }
            char* end = nullptr;
            unsigned long idx = std::strtoul(k.c_str(), &end, 10);
            if (!k.empty() && *end == 0 && std::isdigit(static_cast<unsigned char>(k[0]))) {
                *found = idx < o->elems.size();
                return *found ? o->elems[idx] : Value();
            }
        }
        auto it = o->props.find(k);
        if (it != o->props.end()) {
            *found = true;
            return it->second.value;
        }
        if (auto c = o->clip.lock()) {
            Value v;
            if (get_clip_property(*c, name, &v)) {
                *found = true;
                return v;
            }
            if (k == key("_parent")) {
                auto p = c->parent.lock();
                *found = p != nullptr;
                return p ? Value::object(clip_object(p)) : Value();
            }
            for (auto& kv : c->objects)
                if (kv.second.clip && key(kv.second.name) == k) {
                    *found = true;
                    return Value::object(clip_object(kv.second.clip));
                }
        }
    }
    *found = false;
    return Value();
}

Value Vm::get_member(const Value& base, const std::string& name) {
    Object* o = nullptr;
    switch (base.type) {
        case Value::Obj: o = base.obj; break;
        case Value::String:
            if (name == "length") return Value::number(double(chars_of(base.str(), version_).size()));
            o = string_proto_;
            break;
        case Value::Number: o = number_proto_; break;
        case Value::Bool: o = boolean_proto_; break;
        default: return Value();
    }
    if (o->prim.type == Value::String && name == "length")
        return Value::number(double(chars_of(o->prim.str(), version_).size()));
    bool found = false;
    return lookup(o, name, &found);
}

void Vm::set_member(const Value& base, const std::string& name, const Value& v, bool hidden) {
    if (base.type != Value::Obj) return;
    Object* o = base.obj;
    std::string k = key(name);
    if (auto c = o->clip.lock())
        if (!name.empty() && name[0] == '_' && set_clip_property(*c, name, to_num(v), to_boolean(v, version_)))
            return;
    if (k == "__proto__") {
        o->proto = v.obj;  // any value reads back as written, only objects inherit
        hidden = true;
    }
    if (o->is_array) {
        if (k == "length") {
            double n = to_number(v, version_);
            if (n >= 0 && n <= kMaxArray) o->elems.resize(size_t(n));
            return;
        }
        char* end = nullptr;
        unsigned long idx = std::strtoul(k.c_str(), &end, 10);
        if (!k.empty() && *end == 0 && std::isdigit(static_cast<unsigned char>(k[0]))) {
            if (idx >= kMaxArray) return;
            if (idx >= o->elems.size()) o->elems.resize(idx + 1);
            o->elems[idx] = v;
            return;
        }
    }
    auto it = o->props.find(k);
    if (it != o->props.end()) it->second.value = v;
    else o->props.emplace(k, Property{name, v, next_order_++, hidden});
}

Object* Vm::define_function(Frame& f, Function fn, const std::string& name) {
    Object* o = new_object(function_proto_);
    if (!o) return nullptr;
    fn.scope = f.scope;
    fn.pool = f.pool;
    fn.target = f.base;
    o->fn = std::make_unique<Function>(std::move(fn));
    Object* proto = new_object(object_proto_);
    if (proto) {
        set_member(Value::object(proto), "constructor", Value::object(o), true);
        set_member(Value::object(o), "prototype", Value::object(proto), true);
    }
    if (!name.empty()) {
        Object* where = f.locals ? f.locals : f.scope.empty() ? global_ : f.scope.front();
        set_member(Value::object(where), name, Value::object(o));
    }
    return o;
}

Value Vm::call(const Value& fv, const Value& self, std::vector<Value>& args) {
    Object* home = pending_home_;
    pending_home_ = nullptr;
    if (fv.type != Value::Obj || depth_ >= kMaxCallDepth) return Value();
    Object* fo = fv.obj;
    if (fo->super_this.type == Value::Obj) {
        bool found = false;
        Value ctor = lookup(fo->super_proto, "__constructor__", &found);
        pending_home_ = fo->super_proto->proto;
        return call(ctor, fo->super_this, args);
    }
    if (fo->native) {
        ++depth_;
        Value r = fo->native(*this, self, args);
        --depth_;
        return r;
    }
    if (!fo->fn) return Value();
    const Function& fn = *fo->fn;
    Frame f;
    f.base = fn.target.lock();
    if (!f.base) f.base = host_->root();
    f.clip = f.base;
    f.scope = fn.scope;
    f.pool = fn.pool;
    f.self = self;
    f.callee = fv;
    f.locals = new_object(nullptr);
    if (!f.locals) return Value();
    f.scope.push_back(f.locals);
    f.regs.resize(fn.v2 ? fn.reg_count : 0);
    Object* arguments = new_array(args);
    if (arguments) set_member(Value::object(arguments), "callee", fv, true);
    Value locals = Value::object(f.locals);
    // "super": lookups from the prototype's prototype, calls to its constructor, on this.
    Value super;
    if (!home && self.type == Value::Obj) home = self.obj->proto;
    if (!(fn.flags & 0x20) && home) {
        if (Object* s = new_object(nullptr)) {
            s->super_proto = home;
            s->super_this = self;
            super = Value::object(s);
        }
    }
    if (fn.v2) {
        size_t r = 1;
        auto preload = [&](const Value& v) {
            if (r < f.regs.size()) f.regs[r++] = v;
        };
        Value root = Value::object(clip_object(host_->root()));
        auto parent = f.base->parent.lock();
        if (fn.flags & 0x01) preload(self);
        if (fn.flags & 0x04) preload(Value::object(arguments));
        if (fn.flags & 0x10) preload(super);
        if (fn.flags & 0x40) preload(root);
        if (fn.flags & 0x80) preload(parent ? Value::object(clip_object(parent)) : Value());
        if (fn.flags & 0x100) preload(Value::object(global_));
        if (!(fn.flags & 0x08)) set_member(locals, "arguments", Value::object(arguments));
        for (size_t i = 0; i < fn.params.size(); ++i) {
            Value a = i < args.size() ? args[i] : Value();
            size_t reg = fn.param_regs[i];
            if (reg != 0 && reg < f.regs.size()) f.regs[reg] = a;
            else set_member(locals, fn.params[i], a);
        }
        if (!(fn.flags & 0x20)) set_member(locals, "super", super, true);
    } else {
        set_member(locals, "super", super, true);
        set_member(locals, "arguments", Value::object(arguments));
        for (size_t i = 0; i < fn.params.size(); ++i)
            set_member(locals, fn.params[i], i < args.size() ? args[i] : Value());
    }
    ++depth_;
    Value result;
    size_t base = stack_.size();
    Exit e = exec(f, fn.code, fn.size, &result);
    if (stack_.size() > base) stack_.resize(base);
    --depth_;
    return e == Exit::Return ? result : Value();
}

bool Vm::instance_of(const Value& o, const Value& ctor) {
    Value proto = get_member(ctor, "prototype");
    if (o.type != Value::Obj || ctor.type != Value::Obj) return false;
    int hops = 0;
    for (Object* p = o.obj->proto; p && hops < 64; p = p->proto, ++hops) {
        if (p == proto.obj) return true;
        if (std::find(p->interfaces.begin(), p->interfaces.end(), ctor.obj) != p->interfaces.end()) return true;
    }
    return false;
}

Value Vm::construct(const Value& ctor, std::vector<Value>& args) {
    if (ctor.type != Value::Obj) return Value();
    if (ctor.obj == array_ctor_) return call(ctor, Value(), args);
    Value proto = get_member(ctor, "prototype");
    Object* o = new_object(proto.type == Value::Obj ? proto.obj : object_proto_);
    if (!o) return Value();
    Value self = Value::object(o);
    set_member(self, "__constructor__", ctor, true);
    if (version_ < 7) set_member(self, "constructor", ctor, true);
    Value r = call(ctor, self, args);
    if (ctor.obj->native && r.type != Value::Obj && r.type != Value::Undefined) o->prim = r;
    return r.type == Value::Obj ? r : self;
}

// Paths: "/a/b", "_root.a.b", "_parent", "this", "a.b" from the current timeline.
Value Vm::resolve_path(Frame& f, const std::string& path) {
    if (path.empty()) return Value::object(clip_object(f.clip));
    Value cur = Value::object(clip_object(f.clip));
    size_t i = 0;
    if (path[0] == '/') {
        cur = Value::object(clip_object(host_->root()));
        i = 1;
    }
    bool first = true;
    while (i < path.size()) {
        size_t j = path.find_first_of("/.:", i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        i = j + 1;
        if (part.empty()) continue;
        if (part == "..") {
            cur = get_member(cur, "_parent");
        } else if (first && path[0] != '/') {
            cur = get_variable(f, part);
        } else {
            cur = get_member(cur, part);
        }
        first = false;
        if (cur.type != Value::Obj) return Value();
    }
    return cur;
}

Value Vm::get_variable(Frame& f, const std::string& name) {
    size_t sep = name.find_last_of(":.");
    if (sep != std::string::npos || name.find('/') != std::string::npos) {
        if (sep == std::string::npos) return resolve_path(f, name);
        Value target = resolve_path(f, name.substr(0, sep));
        return get_member(target, name.substr(sep + 1));
    }
    std::string k = key(name);
    if (k == "this") return f.self.type == Value::Obj ? f.self : Value::object(clip_object(f.clip));
    if (k == key("_root") || k == key("_level0")) return Value::object(clip_object(host_->root()));
    if (k == key("_global")) return Value::object(global_);
    for (size_t i = f.scope.size(); i-- > 0;) {
        bool found = false;
        Value v = lookup(f.scope[i], name, &found);
        if (found) return v;
    }
    bool found = false;
    return lookup(global_, name, &found);
}

void Vm::set_variable(Frame& f, const std::string& name, const Value& v) {
    size_t sep = name.find_last_of(":.");
    if (sep != std::string::npos) {
        set_member(resolve_path(f, name.substr(0, sep)), name.substr(sep + 1), v);
        return;
    }
    for (size_t i = f.scope.size(); i-- > 0;) {
        bool found = false;
        lookup(f.scope[i], name, &found);
        if (found || i == 0) {
            set_member(Value::object(f.scope[i]), name, v);
            return;
        }
    }
    set_member(Value::object(clip_object(f.clip)), name, v);
}

// tellTarget: timeline actions and variables both go to the new clip.
void Vm::retarget(Frame& f, const std::shared_ptr<Clip>& clip) {
    Object* o = clip_object(clip);
    if (!o) return;
    f.clip = clip;
    if (!f.scope.empty()) f.scope.front() = o;
}

void Vm::run(const std::shared_ptr<Clip>& clip, const uint8_t* code, size_t size, int* budget, int limit) {
    budget_ = budget;
    limit_ = limit;
    Frame f;
    f.clip = f.base = clip;
    Object* self = clip_object(clip);
    if (!self) return;
    f.scope.push_back(self);
    f.pool = std::make_shared<std::vector<Value>>();
    for (Value& r : regs_) r = Value();  // each block starts with empty registers
    Value thrown;
    if (exec(f, code, size, &thrown) == Exit::Throw)
        host_->trace("Warning: Uncaught exception, " + to_string(thrown));
}

namespace {

// Equality of the SWF 5+ "==" operator.
bool loose_equals(Vm& vm, const Value& a, const Value& b) {
    auto nullish = [](const Value& v) { return v.type == Value::Undefined || v.type == Value::Null; };
    if (nullish(a) || nullish(b)) return nullish(a) && nullish(b);
    if (a.type == b.type) {
        switch (a.type) {
            case Value::Bool:
            case Value::Number: return a.num == b.num;
            case Value::String: return a.str() == b.str();
            case Value::Obj: return a.obj == b.obj;
            default: return true;
        }
    }
    if (a.type == Value::Obj && b.type == Value::Obj) return a.obj == b.obj;
    if (a.type == Value::Obj || b.type == Value::Obj) {
        const Value& o = a.type == Value::Obj ? a : b;
        const Value& p = a.type == Value::Obj ? b : a;
        if (o.obj->native || o.obj->fn) return false;
        return vm.to_num(o) == to_number(p, vm.version());
    }
    return to_number(a, vm.version()) == to_number(b, vm.version());
}

bool strict_equals(const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case Value::Bool:
        case Value::Number: return a.num == b.num;
        case Value::String: return a.str() == b.str();
        case Value::Obj: return a.obj == b.obj;
        default: return true;
    }
}

// Objects become a number or a string before an operator sees them.
Value primitive(Vm& vm, const Value& v) {
    if (v.type != Value::Obj) return v;
    if (v.obj->prim.type != Value::Undefined) return v.obj->prim;
    Value f = vm.get_member(v, "valueOf");
    if (f.type == Value::Obj && f.obj->fn) {
        std::vector<Value> none;
        Value r = vm.call(f, v, none);
        if (r.type != Value::Obj) return r;
    }
    return Value::string(vm.to_string(v));
}

}  // namespace

// With and Try blocks nest like calls and share their depth limit.
Vm::Exit Vm::nested(Frame& f, const uint8_t* code, size_t size, Value* result) {
    if (depth_ >= kMaxCallDepth) return Exit::Abort;
    ++depth_;
    Exit e = exec(f, code, size, result);
    --depth_;
    return e;
}

Vm::Exit Vm::exec(Frame& f, const uint8_t* code, size_t size, Value* result) {
    Reader r(code, size);
    std::vector<Value>& st = stack_;
    auto reg = [&](size_t i) -> Value* {
        if (i < f.regs.size()) return &f.regs[i];
        return i < 4 ? &regs_[i] : nullptr;
    };
    auto pop = [&st]() {
        Value v;
        if (!st.empty()) {
            v = std::move(st.back());
            st.pop_back();
        }
        return v;
    };
    auto push = [&st](Value v) {
        if (st.size() < kMaxStack) st.push_back(std::move(v));
    };
    auto pop_num = [&]() { return to_num(pop()); };
    auto pop_args = [&]() {
        double n = to_number(pop(), version_);
        std::vector<Value> args;
        for (size_t k = 0; k < n && !st.empty() && k < kMaxStack; ++k) args.push_back(pop());
        return args;
    };
    // SWF 4 comparisons give 1 or 0; later ones true or false.
    // Function bodies are SWF 5 code even in an SWF 4 movie.
    bool swf4 = version_ < 5 && depth_ == 0;
    auto push_truth = [&](bool b) { push(swf4 ? Value::number(b) : Value::boolean(b)); };
    auto goto_and = [&](int frame, bool play) {
        host_->goto_frame(f.clip, frame, play);
    };
    while (r.remaining() > 0) {
        if (++*budget_ > limit_) return Exit::Abort;
        uint8_t op = r.u8();
        if (op == 0) break;
        size_t len = op >= 0x80 ? r.u16() : 0;
        if (!r.ok() || len > r.remaining()) break;
        Reader a(r.here(), len);
        r.skip(len);
        switch (op) {
            case 0x04: goto_and(f.clip->frame + 1, false); break;  // NextFrame
            case 0x05: goto_and(f.clip->frame - 1, false); break;  // PrevFrame
            case 0x06: f.clip->playing = true; break;               // Play
            case 0x07: f.clip->playing = false; break;              // Stop
            case 0x0A: { double b = pop_num(); push(Value::number(pop_num() + b)); break; }
            case 0x0B: { double b = pop_num(); push(Value::number(pop_num() - b)); break; }
            case 0x0C: { double b = pop_num(); push(Value::number(pop_num() * b)); break; }
            case 0x0D: {                                            // Divide
                double b = pop_num(), x = pop_num();
                if (b == 0 && swf4) push(Value::string("#ERROR#"));
                else push(Value::number(x / b));
                break;
            }
            case 0x0E: { double b = pop_num(); push_truth(pop_num() == b); break; }  // Equals
            case 0x0F: { double b = pop_num(); push_truth(pop_num() < b); break; }   // Less
            case 0x10: { bool b = to_boolean(pop(), version_); push_truth(to_boolean(pop(), version_) && b); break; }
            case 0x11: { bool b = to_boolean(pop(), version_); push_truth(to_boolean(pop(), version_) || b); break; }
            case 0x12: push_truth(!to_boolean(pop(), version_)); break;  // Not
            case 0x13: { std::string b = to_string(pop()); push_truth(to_string(pop()) == b); break; }
            case 0x14: push(Value::number(double(chars_of(to_string(pop()), version_).size()))); break;
            case 0x15: case 0x35: {                                 // StringExtract, MBStringExtract
                double count = pop_num(), index = pop_num();
                auto cs = chars_of(to_string(pop()), version_);
                double from = std::isnan(index) ? 0 : std::max(0.0, std::trunc(index) - 1);
                double n = std::isnan(count) ? 0 : std::trunc(count);
                if (n < 0) n = double(cs.size());
                from = std::min(from, double(cs.size()));
                double to = std::min(from + n, double(cs.size()));
                push(Value::string(text_of(cs, size_t(from), size_t(to), version_)));
                break;
            }
            case 0x17: pop(); break;                                // Pop
            case 0x18: {                                            // ToInteger
                push(Value::number(to_int32(pop_num())));
                break;
            }
            case 0x1C: {                                            // GetVariable
                std::string name = to_string(pop());
                push(get_variable(f, name));
                break;
            }
            case 0x1D: {                                            // SetVariable
                Value v = pop();
                set_variable(f, to_string(pop()), v);
                break;
            }
            case 0x20: {                                            // SetTarget2
                Value t = pop();
                Value c = t.type == Value::Obj ? t : resolve_path(f, to_string(t));
                auto clip = c.type == Value::Obj ? c.obj->clip.lock() : nullptr;
                retarget(f, clip ? clip : f.base);
                break;
            }
            case 0x21: {                                            // StringAdd
                std::string b = to_string(pop());
                std::string s = to_string(pop()) + b;
                cap(&s);
                push(Value::string(std::move(s)));
                break;
            }
            case 0x22: {                                            // GetProperty
                double index = std::trunc(pop_num());
                Value t = pop();
                Value c = t.type == Value::Obj ? t : resolve_path(f, to_string(t));
                push(index >= 0 && index < 22 ? get_member(c, kPropertyNames[int(index)]) : Value());
                break;
            }
            case 0x23: {                                            // SetProperty
                Value v = pop();
                double index = std::trunc(pop_num());
                Value t = pop();
                Value c = t.type == Value::Obj ? t : resolve_path(f, to_string(t));
                if (index >= 0 && index < 22) set_member(c, kPropertyNames[int(index)], v);
                break;
            }
            case 0x24: pop(); pop(); pop(); break;                  // CloneSprite
            case 0x25: pop(); break;                                // RemoveSprite
            case 0x26: {                                            // Trace
                Value v = pop();
                host_->trace(v.type == Value::Undefined ? "undefined" : to_string(v));
                break;
            }
            case 0x27: {                                            // StartDrag
                pop();
                pop();
                if (to_boolean(pop(), version_)) for (int k = 0; k < 4; ++k) pop();
                break;
            }
            case 0x29: { std::string b = to_string(pop()); push_truth(to_string(pop()) < b); break; }
            case 0x68: { std::string b = to_string(pop()); push_truth(to_string(pop()) > b); break; }
            case 0x2A:                                              // Throw
                *result = pop();
                return Exit::Throw;
            case 0x30: {                                            // RandomNumber
                double n = pop_num();
                push(Value::number(n >= 1 ? std::floor(std::rand() / (RAND_MAX + 1.0) * std::trunc(n)) : 0));
                break;
            }
            case 0x31: push(Value::number(double(chars_of(to_string(pop()), version_).size()))); break;
            case 0x32: case 0x36: {                                 // CharToAscii
                auto cs = chars_of(to_string(pop()), op == 0x36 ? 6 : version_);
                push(cs.empty() ? Value::number(version_ >= 7 ? NAN : 0) : Value::number(cs[0]));
                break;
            }
            case 0x33: case 0x37: {                                 // AsciiToChar
                uint32_t c = uint32_t(to_int32(pop_num())) & (op == 0x37 || version_ >= 6 ? 0xFFFF : 0xFF);
                push(Value::string(c ? text_of({c}, 0, 1, op == 0x37 ? 6 : version_) : std::string()));
                break;
            }
            case 0x34: push(Value::number(std::floor(host_->movie_time_ms()))); break;  // GetTime
            case 0x3A: {                                            // Delete
                std::string name = key(to_string(pop()));
                Value o = pop();
                bool done = o.type == Value::Obj && o.obj->props.erase(name) > 0;
                push(Value::boolean(done));
                break;
            }
            case 0x3B: {                                            // Delete2
                std::string name = key(to_string(pop()));
                bool done = false;
                for (size_t i = f.scope.size(); i-- > 0 && !done;) done = f.scope[i]->props.erase(name) > 0;
                push(Value::boolean(done));
                break;
            }
            case 0x3C: {                                            // DefineLocal
                Value v = pop();
                std::string name = to_string(pop());
                set_member(Value::object(f.locals ? f.locals : f.scope.front()), name, v);
                break;
            }
            case 0x41: {                                            // DefineLocal2
                std::string name = to_string(pop());
                Object* where = f.locals ? f.locals : f.scope.front();
                bool found = false;
                lookup(where, name, &found);
                if (!found) set_member(Value::object(where), name, Value());
                break;
            }
            case 0x3D: {                                            // CallFunction
                std::string name = to_string(pop());
                std::vector<Value> args = pop_args();
                push(call(get_variable(f, name), Value(), args));
                break;
            }
            case 0x52: {                                            // CallMethod
                Value name = pop();
                Value obj = pop();
                std::vector<Value> args = pop_args();
                std::string n = to_string(name);
                if (name.type == Value::Undefined || n.empty()) push(call(obj, Value(), args));
                else if (obj.type == Value::Obj && obj.obj->super_proto) {
                    Value method = get_member(obj, n);
                    pending_home_ = obj.obj->super_proto->proto;
                    push(call(method, obj.obj->super_this, args));
                } else {
                    push(call(get_member(obj, n), obj, args));
                }
                break;
            }
            case 0x3E:                                              // Return
                *result = pop();
                return Exit::Return;
            case 0x3F: { double b = pop_num(); push(Value::number(std::fmod(pop_num(), b))); break; }
            case 0x40: {                                            // NewObject
                std::string name = to_string(pop());
                std::vector<Value> args = pop_args();
                push(construct(get_variable(f, name), args));
                break;
            }
            case 0x53: {                                            // NewMethod
                Value name = pop();
                Value obj = pop();
                std::vector<Value> args = pop_args();
                std::string n = to_string(name);
                push(construct(n.empty() ? obj : get_member(obj, n), args));
                break;
            }
            case 0x42: push(Value::object(new_array(pop_args()))); break;  // InitArray
            case 0x43: {                                            // InitObject
                double n = pop_num();
                Object* o = new_object(object_proto_);
                for (size_t k = 0; k < n && !st.empty(); ++k) {
                    Value v = pop();
                    std::string name = to_string(pop());
                    if (o) set_member(Value::object(o), name, v);
                }
                push(Value::object(o));
                break;
            }
            case 0x44: {                                            // TypeOf
                Value v = pop();
                const char* t = "undefined";
                switch (v.type) {
                    case Value::Null: t = "null"; break;
                    case Value::Bool: t = "boolean"; break;
                    case Value::Number: t = "number"; break;
                    case Value::String: t = "string"; break;
                    case Value::Obj:
                        t = v.obj->clip.lock() ? "movieclip" : v.obj->native || v.obj->fn ? "function" : "object";
                        break;
                    default: break;
                }
                push(Value::string(t));
                break;
            }
            case 0x46: case 0x55: {                                 // Enumerate, Enumerate2
                Value v = pop();
                Value o = op == 0x46 ? get_variable(f, to_string(v)) : v;
                push(Value::null());
                if (o.type != Value::Obj) break;
                for (size_t k = 0; k < o.obj->elems.size(); ++k) push(Value::string(std::to_string(k)));
                std::vector<const Property*> props;
                for (auto& kv : o.obj->props)
                    if (!kv.second.hidden) props.push_back(&kv.second);
                std::sort(props.begin(), props.end(), [](const Property* x, const Property* y) { return x->order < y->order; });
                for (const Property* p : props) push(Value::string(p->name));
                break;
            }
            case 0x47: {                                            // Add2
                Value b = pop();
                Value x = primitive(*this, pop());
                b = primitive(*this, b);
                if (x.type == Value::String || b.type == Value::String) {
                    std::string s = to_string(x) + to_string(b);
                    cap(&s);
                    push(Value::string(std::move(s)));
                } else {
                    push(Value::number(to_number(x, version_) + to_number(b, version_)));
                }
                break;
            }
            case 0x48: case 0x67: {                                 // Less2, Greater
                Value b = pop();
                Value x = primitive(*this, pop());
                b = primitive(*this, b);
                if (op == 0x67) std::swap(x, b);
                if (x.type == Value::String && b.type == Value::String) {
                    push(Value::boolean(x.str() < b.str()));
                } else {
                    double p = to_number(x, version_), q = to_number(b, version_);
                    if (std::isnan(p) || std::isnan(q)) push(Value());
                    else push(Value::boolean(p < q));
                }
                break;
            }
            case 0x49: { Value b = pop(); Value x = pop(); push(Value::boolean(loose_equals(*this, x, b))); break; }
            case 0x66: { Value b = pop(); Value x = pop(); push(Value::boolean(strict_equals(x, b))); break; }
            case 0x4A: push(Value::number(pop_num())); break;           // ToNumber
            case 0x4B: push(Value::string(to_string(pop()))); break;    // ToString
            case 0x4C: { Value v = st.empty() ? Value() : st.back(); push(v); break; }  // PushDuplicate
            case 0x4D: {                                            // StackSwap
                Value b = pop();
                Value x = pop();
                push(b);
                push(x);
                break;
            }
            case 0x4E: {                                            // GetMember
                std::string name = to_string(pop());
                Value o = pop();
                push(get_member(o, name));
                break;
            }
            case 0x4F: {                                            // SetMember
                Value v = pop();
                std::string name = to_string(pop());
                set_member(pop(), name, v);
                break;
            }
            case 0x50: push(Value::number(pop_num() + 1)); break;   // Increment
            case 0x51: push(Value::number(pop_num() - 1)); break;   // Decrement
            case 0x54: {                                            // InstanceOf
                Value ctor = pop();
                Value o = pop();
                push(Value::boolean(instance_of(o, ctor)));
                break;
            }
            case 0x2B: {                                            // CastOp
                Value o = pop();
                Value ctor = pop();
                push(instance_of(o, ctor) ? o : Value::null());
                break;
            }
            case 0x2C: {                                            // ImplementsOp
                Value ctor = pop();
                std::vector<Value> interfaces = pop_args();
                Value proto = get_member(ctor, "prototype");
                if (proto.type != Value::Obj) break;
                proto.obj->interfaces.clear();
                for (auto& i : interfaces)
                    if (i.type == Value::Obj) proto.obj->interfaces.push_back(i.obj);
                break;
            }
            case 0x60: { int32_t b = to_int32(pop_num()); push(Value::number(to_int32(pop_num()) & b)); break; }
            case 0x61: { int32_t b = to_int32(pop_num()); push(Value::number(to_int32(pop_num()) | b)); break; }
            case 0x62: { int32_t b = to_int32(pop_num()); push(Value::number(to_int32(pop_num()) ^ b)); break; }
            case 0x63: {                                            // BitLShift
                int s = to_int32(pop_num()) & 31;
                push(Value::number(int32_t(uint32_t(to_int32(pop_num())) << s)));
                break;
            }
            case 0x64: { int s = to_int32(pop_num()) & 31; push(Value::number(to_int32(pop_num()) >> s)); break; }
            case 0x65: {                                            // BitURShift
                int s = to_int32(pop_num()) & 31;
                push(Value::number(uint32_t(to_int32(pop_num())) >> s));
                break;
            }
            case 0x69: {                                            // Extends
                Value super = pop();
                Value sub = pop();
                Value sp = get_member(super, "prototype");
                Object* proto = new_object(sp.type == Value::Obj ? sp.obj : object_proto_);
                if (proto) {
                    set_member(Value::object(proto), "__constructor__", super, true);
                    set_member(sub, "prototype", Value::object(proto));
                }
                break;
            }
            case 0x81: goto_and(a.u16(), false); break;             // GotoFrame
            case 0x87: {                                            // StoreRegister
                if (Value* v = reg(a.u8())) *v = st.empty() ? Value() : st.back();
                break;
            }
            case 0x88: {                                            // ConstantPool
                auto pool = std::make_shared<std::vector<Value>>();
                int n = a.u16();
                for (int k = 0; k < n && a.ok(); ++k) pool->push_back(Value::string(a.str()));
                f.pool = pool;
                break;
            }
            case 0x8B: {                                            // SetTarget
                std::string path = a.str();
                Value c = resolve_path(f, path);
                auto clip = c.type == Value::Obj ? c.obj->clip.lock() : nullptr;
                retarget(f, clip && !path.empty() ? clip : f.base);
                break;
            }
            case 0x8C: {                                            // GotoLabel
                auto it = f.clip->timeline->labels.find(lower(a.str()));
                if (it != f.clip->timeline->labels.end()) goto_and(it->second, false);
                break;
            }
            case 0x8D: pop(); break;                                // WaitForFrame2
            case 0x9F: {                                            // GotoFrame2
                uint8_t flags = a.u8();
                int bias = (flags & 2) ? a.u16() : 0;
                Value v = pop();
                std::shared_ptr<Clip> target = f.clip;
                double n = v.num;
                if (v.type == Value::String) {
                    std::string s = v.str();
                    size_t colon = s.rfind(':');
                    if (colon != std::string::npos) {
                        Value t = resolve_path(f, s.substr(0, colon));
                        target = t.type == Value::Obj ? t.obj->clip.lock() : nullptr;
                        s = s.substr(colon + 1);
                        if (!target) break;
                    }
                    auto it = target->timeline->labels.find(lower(s));
                    if (it != target->timeline->labels.end()) {
                        host_->goto_frame(target, it->second, flags & 1);
                        break;
                    }
                    n = parse_number(s, version_);
                    if (std::isnan(n)) break;
                } else {
                    n = to_num(v);
                }
                if (!(n >= 1 && n < 65536 * 2)) n = 1;
                host_->goto_frame(target, int(n) - 1 + bias, flags & 1);
                break;
            }
            case 0x94: {                                            // With
                size_t body = a.u16();
                Value o = pop();
                if (body > r.remaining()) return Exit::Abort;
                const uint8_t* start = r.here();
                r.skip(body);
                if (o.type != Value::Obj) break;
                f.scope.push_back(o.obj);
                Exit e = nested(f, start, body, result);
                f.scope.pop_back();
                if (e != Exit::Normal) return e;
                break;
            }
            case 0x8F: {                                            // Try
                uint8_t flags = a.u8();
                size_t try_size = a.u16(), catch_size = a.u16(), finally_size = a.u16();
                std::string catch_name;
                uint8_t catch_reg = 0;
                if (flags & 4) catch_reg = a.u8();
                else catch_name = a.str();
                if (!a.ok() || try_size + catch_size + finally_size > r.remaining()) return Exit::Abort;
                const uint8_t* t = r.here();
                r.skip(try_size + catch_size + finally_size);
                Exit e = nested(f, t, try_size, result);
                if (e == Exit::Throw && (flags & 1)) {
                    if (flags & 4) {
                        if (Value* v = reg(catch_reg)) *v = *result;
                    } else {
                        set_variable(f, catch_name, *result);
                    }
                    e = nested(f, t + try_size, catch_size, result);
                }
                if (e == Exit::Abort) return e;
                if (flags & 2) {
                    Value saved = *result;
                    Exit fe = nested(f, t + try_size + catch_size, finally_size, result);
                    if (fe != Exit::Normal) return fe;
                    *result = saved;
                }
                if (e != Exit::Normal) return e;
                break;
            }
            case 0x96:                                              // Push
                while (a.remaining() > 0 && a.ok()) {
                    Value v;
                    uint8_t type = a.u8();
                    switch (type) {
                        case 0: v = Value::string(a.str()); break;
                        case 1: v.type = Value::Number; v.num = a.f32(); break;
                        case 2: v.type = Value::Null; break;
                        case 3: break;
                        case 4: {
                            if (Value* rv = reg(a.u8())) v = *rv;
                            break;
                        }
                        case 5: v.type = Value::Bool; v.num = a.u8() != 0; break;
                        case 6: v.type = Value::Number; v.num = a.f64(); break;
                        case 7: v.type = Value::Number; v.num = int32_t(a.u32()); break;
                        case 8: case 9: {
                            size_t k = type == 8 ? a.u8() : a.u16();
                            if (k < f.pool->size()) v = (*f.pool)[k];
                            break;
                        }
                        default: a.skip(a.remaining()); break;
                    }
                    if (a.ok()) push(std::move(v));
                }
                break;
            case 0x99: case 0x9D: {                                 // Jump, If
                int16_t offset = a.s16();
                if (op == 0x9D && !to_boolean(pop(), version_)) break;
                long to = long(r.pos()) + offset;
                if (to < 0 || to > long(size)) return Exit::Abort;
                r.seek(size_t(to));
                break;
            }
            case 0x9A: pop(); pop(); break;                         // GetURL2
            case 0x9E: pop(); break;                                // Call
            case 0x9B: case 0x8E: {                                 // DefineFunction, DefineFunction2
                Function fn;
                fn.v2 = op == 0x8E;
                std::string name = a.str();
                int n = a.u16();
                if (fn.v2) {
                    fn.reg_count = a.u8();
                    fn.flags = a.u16();
                }
                for (int k = 0; k < n && a.ok(); ++k) {
                    fn.param_regs.push_back(fn.v2 ? a.u8() : 0);
                    fn.params.push_back(a.str());
                }
                fn.size = a.u16();
                if (!a.ok() || fn.size > r.remaining()) return Exit::Abort;
                fn.code = r.here();
                r.skip(fn.size);
                Object* o = define_function(f, std::move(fn), name);
                if (name.empty()) push(Value::object(o));
                break;
            }
            default: break;  // not run: skipped by its length
        }
    }
    return Exit::Normal;
}

void Vm::collect(const std::vector<Clip*>& live) {
    if (heap_.size() < 2 * live_after_collect_ + 1000) return;
    for (auto& o : heap_) o->marked = false;
    std::vector<Object*> work{global_};
    for (Clip* c : live)
        if (c->vars) work.push_back(c->vars);
    auto add = [&work](const Value& v) {
        if (v.type == Value::Obj) work.push_back(v.obj);
    };
    for (auto& v : stack_) add(v);
    for (auto& v : regs_) add(v);
    while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        if (!o || o->marked) continue;
        o->marked = true;
        work.push_back(o->proto);
        for (auto& kv : o->props) add(kv.second.value);
        for (auto& v : o->elems) add(v);
        add(o->prim);
        add(o->super_this);
        work.push_back(o->super_proto);
        work.insert(work.end(), o->interfaces.begin(), o->interfaces.end());
        if (o->fn)
            for (Object* s : o->fn->scope) work.push_back(s);
    }
    heap_.erase(std::remove_if(heap_.begin(), heap_.end(), [](const std::unique_ptr<Object>& o) { return !o->marked; }),
                heap_.end());
    live_after_collect_ = heap_.size();
}

}  // namespace avm1
}  // namespace swf
