// The AVM1 machine: objects and their members, calls and constructors,
// running a block of frame actions, and collecting garbage.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "swf/avm1/builtins.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void cap(std::string* s) {
    if (s->size() > kMaxString) s->resize(kMaxString);
}

std::shared_ptr<Clip> clip_of(const Value& v) { return v.type == Value::Obj ? v.obj->clip.lock() : nullptr; }

// The roots everything else hangs from come first; the classes follow.
Vm::Vm(Host* host, int version) : host_(host), version_(version) {
    protos_[int(Proto::Object)] = new_object(nullptr);
    protos_[int(Proto::Function)] = new_object(proto(Proto::Object));
    global_ = new_object(proto(Proto::Object));
    install_builtins(*this);
}
Vm::~Vm() = default;

std::string Vm::key(const std::string& name) const { return version_ < 7 ? lower(name) : name; }

Object* Vm::new_object(Object* proto) {
    if (heap_.size() >= kMaxObjects) return nullptr;
    heap_.push_back(std::make_unique<Object>());
    heap_.back()->proto = proto;
    return heap_.back().get();
}

Object* Vm::new_array(Args elems) {
    Object* a = new_object(proto(Proto::Array));
    if (!a) return nullptr;
    a->is_array = true;
    a->elems = std::move(elems);
    return a;
}

Object* Vm::new_native(Native fn) {
    Object* o = new_object(proto(Proto::Function));
    if (o) o->native = fn;
    return o;
}

Object* Vm::clip_object(const std::shared_ptr<Clip>& clip) {
    if (!clip->vars) {
        clip->vars = new_object(proto(Proto::MovieClip));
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
        Args none;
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
            Args none;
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
            o = proto(Proto::String);
            break;
        case Value::Number: o = proto(Proto::Number); break;
        case Value::Bool: o = proto(Proto::Boolean); break;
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
    Object* o = new_object(proto(Proto::Function));
    if (!o) return nullptr;
    fn.scope = f.scope;
    fn.pool = f.pool;
    fn.target = f.base;
    o->fn = std::make_unique<Function>(std::move(fn));
    if (Object* p = new_object(proto(Proto::Object))) {
        set_member(Value::object(p), "constructor", Value::object(o), true);
        set_member(Value::object(o), "prototype", Value::object(p), true);
    }
    if (!name.empty()) {
        Object* where = f.locals ? f.locals : f.scope.empty() ? global_ : f.scope.front();
        set_member(Value::object(where), name, Value::object(o));
    }
    return o;
}

Value Vm::call(const Value& fv, const Value& self, Args& args) {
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
    Value want = get_member(ctor, "prototype");
    if (o.type != Value::Obj || ctor.type != Value::Obj) return false;
    int hops = 0;
    for (Object* p = o.obj->proto; p && hops < 64; p = p->proto, ++hops) {
        if (p == want.obj) return true;
        if (std::find(p->interfaces.begin(), p->interfaces.end(), ctor.obj) != p->interfaces.end()) return true;
    }
    return false;
}

Value Vm::construct(const Value& ctor, Args& args) {
    if (ctor.type != Value::Obj) return Value();
    Value p = get_member(ctor, "prototype");
    Object* o = new_object(p.type == Value::Obj ? p.obj : proto(Proto::Object));
    if (!o) return Value();
    Value self = Value::object(o);
    set_member(self, "__constructor__", ctor, true);
    if (version_ < 7) set_member(self, "constructor", ctor, true);
    Value r = call(ctor, self, args);
    if (ctor.obj->native && r.type != Value::Obj && r.type != Value::Undefined) o->prim = r;
    return r.type == Value::Obj ? r : self;
}

void Vm::method(Object* on, const char* name, Native fn) {
    set_member(Value::object(on), name, Value::object(new_native(fn)), true);
}

void Vm::methods(Object* on, std::initializer_list<std::pair<const char*, Native>> list) {
    for (auto& m : list) method(on, m.first, m.second);
}

Object* Vm::define_class(const char* name, Native ctor, Object* p, Proto slot) {
    Object* c = new_native(ctor);
    set_member(Value::object(c), "prototype", Value::object(p), true);
    set_member(Value::object(p), "constructor", Value::object(c), true);
    set_member(Value::object(global_), name, Value::object(c), true);
    if (slot != Proto::Count) protos_[int(slot)] = p;
    return c;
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
