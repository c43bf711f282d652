// Functions: defining them, calls from scripts and from native code, the
// activation with `arguments` and `super`, constructors, and the entries
// from the host (frame actions and events).
#include <algorithm>

#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {

Vm::Entry::Entry(Vm& vm, int* budget, int limit) : vm_(vm), memory_(vm.memory_) {
    if (vm_.entries_++ > 0) return;
    vm_.budget_ = budget;
    vm_.limit_ = limit;
    vm_.aborting_ = false;
    vm_.memory_->refused = false;
}

Vm::Entry::~Entry() {
    if (--vm_.entries_ > 0) return;
    vm_.report_thrown();
    vm_.aborting_ = false;
}

void Vm::report_thrown() {
    if (!throwing_) return;
    throwing_ = false;
    Value thrown = std::move(thrown_);
    thrown_ = Value();
    uncaught(thrown);
}

void Vm::uncaught(const Value& thrown) {
    aborting_ = false;
    host_->trace("Warning: Uncaught exception, " + to_string(thrown));
}

Object* Vm::define_function(Frame& f, Function fn, const std::string& name) {
    if (f.locals_at >= 0 && !activation(f)) return nullptr;  // the new function sees the locals
    Object* o = new_object(proto(Proto::Function));
    if (!o) return nullptr;
    fn.scope = f.scope;
    fn.pool = f.pool;
    fn.target = clip_object(f.base);
    o->fn = std::make_unique<Function>(std::move(fn));
    if (Object* p = new_object(proto(Proto::Object))) {
        set_member(Value::object(p), "constructor", Value::object(o), true);
        define(o, "prototype", Value::object(p), kDontEnum | kDontDelete);
    }
    if (!name.empty()) {
        Object* where = f.locals ? f.locals : f.scope.empty() ? global_ : f.scope.front();
        set_member(Value::object(where), name, Value::object(o));
    }
    return o;
}

Object* Vm::activation(Frame& f) {
    if (!f.locals && f.locals_at >= 0) {
        f.locals = new_object(nullptr);
        if (!f.locals) return nullptr;
        f.scope[size_t(f.locals_at)] = f.locals;
        for (Frame::Var& v : f.vars) set_member(Value::object(f.locals), v.key, v.value);
        f.vars.clear();
    }
    return f.locals;
}

namespace {
std::vector<Vm::Frame::Var>::iterator find_var(Vm::Frame& f, const std::string& k) {
    return std::find_if(f.vars.begin(), f.vars.end(), [&k](const Vm::Frame::Var& v) { return SameKey()(v.key, k); });
}
}  // namespace

Value* Vm::local(Frame& f, const std::string& k) {
    auto at = find_var(f, k);
    return at == f.vars.end() ? nullptr : &at->value;
}

bool Vm::forget_local(Frame& f, const std::string& k) {
    auto at = find_var(f, k);
    if (at == f.vars.end()) return false;
    f.vars.erase(at);
    return true;
}

// A few variables are kept in the frame; past those, or for a name with a
// meaning on objects, the activation object holds them.
void Vm::set_local(Frame& f, const std::string& name, const Value& v) {
    constexpr size_t kFrameVars = 16;
    std::string folded;
    const std::string& k = key(name, folded);
    if (!f.locals) {
        if (Value* at = local(f, k)) {
            *at = v;
            return;
        }
        if (f.vars.size() < kFrameVars && k != "__proto__") {
            f.vars.push_back({k, v});
            return;
        }
    }
    if (Object* o = activation(f)) set_member(Value::object(o), name, v);
}

Value Vm::arguments_of(Frame& f) {
    if (!f.arguments) {
        f.arguments = new_array(f.args ? *f.args : Args());
        if (!f.arguments) return Value();
        Value a = Value::object(f.arguments);
        set_member(a, "callee", f.callee, true);
        set_member(a, "caller", f.caller.type == Value::Obj ? f.caller : Value::null(), true);
    }
    return Value::object(f.arguments);
}

// "super": lookups from the prototype's prototype, calls to its constructor, on this.
// Above a timeline it is undefined.
Value Vm::super_of(Frame& f) {
    if (!f.super && f.home && !f.home->clip.lock()) {
        f.super = new_object(nullptr);
        if (!f.super) return Value();
        f.super->super_proto = f.home;
        f.super->super_this = f.self;
    }
    return Value::object(f.super);
}

// `arguments` and `super` are variables of every function's activation
// unless DefineFunction2 suppresses them (or preloads `super`); they are
// made when first named.
bool Vm::special_local(Frame& f, const std::string& k, Value* out) {
    if (f.want_arguments && k == "arguments") *out = arguments_of(f);
    else if (f.want_super && k == "super") *out = super_of(f);
    else return false;
    return true;
}

Value Vm::call(const Value& fv, const Value& self, Args& args) {
    ++pinned_;
    Value r = invoke(fv, self, args);
    --pinned_;
    return r;
}

Value Vm::invoke(const Value& fv, const Value& self, Args& args) {
    Object* home = pending_home_;
    pending_home_ = nullptr;
    if (fv.type != Value::Obj || aborting_ || throwing_) return Value();
    if (depth_ >= kMaxCallDepth) {
        abort();
        return Value();
    }
    Object* fo = fv.obj;
    if (fo->super_this.type == Value::Obj) {
        bool found = false;
        Value ctor = lookup(fo->super_proto, "__constructor__", &found);
        pending_home_ = fo->super_proto->proto;
        return invoke(ctor, fo->super_this, args);
    }
    if (fo->native) {
        ++depth_;
        ++pinned_;
        Value r = fo->native(*this, self, args);
        --pinned_;
        --depth_;
        return r;
    }
    if (!fo->fn) return Value();
    // Past the movie's recursion limit the player stops the whole script.
    if (calls_ + 1 >= max_recursion_) {
        abort();
        return Value();
    }
    const Function& fn = *fo->fn;
    CallFrame frame(*this);
    Frame& f = *frame;
    f.base = fn.target ? fn.target->clip.lock() : nullptr;
    if (!f.base || f.base->gone)
        if (auto now = clip_of(current(Value::object(fn.target)))) f.base = now;
    bool closure = version_ > 5;
    if (!closure || (f.base && f.base->removed)) {
        // Up to SWF 5 a function runs on the clip it is a method of, or
        // else on the timeline that calls it, not where it was defined,
        // and sees that clip's variables, not those around its definition.
        // A later one does so too once the clip that defined it is gone.
        std::shared_ptr<Clip> on = self.type == Value::Obj ? self.obj->clip.lock() : nullptr;
        if (!on && !frames_.empty()) on = frames_.back()->base;
        if (on) f.base = on;
    }
    if (!f.base) f.base = host_->root();
    f.clip = f.base;
    f.base_was_removed = f.base->removed;
    f.scope.reserve((closure ? fn.scope.size() : 1) + 1);  // and the locals
    if (closure) f.scope = fn.scope;
    else f.scope.push_back(clip_object(f.base));
    f.locals_at = int(f.scope.size());
    f.scope.push_back(nullptr);
    f.pool = fn.pool;
    f.self = self;
    f.callee = fv;
    if (!frames_.empty()) f.caller = frames_.back()->callee;
    f.args = &args;
    f.regs.resize(fn.v2 ? size_t(fn.reg_count) : 0);
    if (!home && self.type == Value::Obj) home = self.obj->proto;
    f.home = home;
    f.want_super = home && !(fn.flags & 0x30);
    f.want_arguments = !(fn.flags & 0x08);
    f.want_this = !fn.v2 || !(fn.flags & 0x03);
    if (fn.v2) {
        size_t r = 1;
        auto preload = [&](const Value& v) {
            if (r < f.regs.size()) f.regs[r++] = v;
        };
        // Suppressing `this` or `super` wins over preloading it.
        if (fn.flags & 0x01) preload(fn.flags & 0x02 ? Value() : self);
        if (fn.flags & 0x04) preload(arguments_of(f));
        if (fn.flags & 0x10) preload(fn.flags & 0x20 ? Value() : super_of(f));
        if (fn.flags & 0x40) preload(Value::object(clip_object(root_of(f.base))));
        if (fn.flags & 0x80) {
            // No parent takes no register: the next preload moves up.
            if (auto parent = f.base->parent.lock()) preload(Value::object(clip_object(parent)));
        }
        if (fn.flags & 0x100) preload(Value::object(global_));
    }
    for (size_t i = 0; i < fn.params.size(); ++i) {
        Value a = i < args.size() ? args[i] : Value();
        size_t reg = fn.v2 ? fn.param_regs[i] : 0;
        if (reg != 0 && reg < f.regs.size()) f.regs[reg] = a;
        else set_local(f, fn.params[i], a);
    }
    if (aborting_) return Value();
    ++depth_;
    ++calls_;
    Value result;
    // What the function leaves on the stack stays there for its caller:
    // the stack is the player's, not the function's.
    Exit e = exec(f, fn.code, fn.size, &result);
    --calls_;
    --depth_;
    if (e == Exit::Throw) {
        // The caller's block goes on throwing (see exec).
        throwing_ = true;
        thrown_ = std::move(result);
        return Value();
    }
    return e == Exit::Return ? result : Value();
}

Vm::Exit Vm::stop_if_removed(Frame& f, Value* result) {
    if (f.base_was_removed || !f.base || !f.base->removed) return Exit::Normal;
    *result = Value();
    return Exit::Return;
}

bool Vm::instance_of(const Value& o, const Value& ctor) {
    Value want = get_member(ctor, "prototype");
    if (o.type != Value::Obj || ctor.type != Value::Obj) return false;
    // An interface counts with every interface it extends (its prototype implements them).
    auto implements = [&](const auto& self, Object* iface, int depth) -> bool {
        if (iface == ctor.obj) return true;
        if (depth >= 16) return false;
        Value p = get_member(Value::object(iface), "prototype");
        if (p.type != Value::Obj) return false;
        for (Object* i : p.obj->interfaces)
            if (self(self, i, depth + 1)) return true;
        return false;
    };
    int hops = 0;
    for (Object* p = o.obj->proto; p && hops < 64; p = p->proto, ++hops) {
        if (p == want.obj) return true;
        for (Object* i : p->interfaces)
            if (implements(implements, i, 0)) return true;
    }
    return false;
}

// `new` of what is no function (Key, Mouse, a plain object) makes nothing.
Value Vm::construct(const Value& ctor, Args& args) {
    if (ctor.type != Value::Obj || (!ctor.obj->fn && !ctor.obj->native)) return Value();
    Value p = get_member(ctor, "prototype");
    Object* o = new_object(p.type == Value::Obj ? p.obj : proto(Proto::Object));
    if (!o) return Value();
    Value self = Value::object(o);
    set_member(self, "__constructor__", ctor, true);
    if (version_ < 7) set_member(self, "constructor", ctor, true);
    Value r = invoke(ctor, self, args);
    if (ctor.obj->native && r.is_no_object()) return Value();
    if (ctor.obj->native && r.type != Value::Obj && r.type != Value::Undefined) o->prim = r;
    // A String object's length is its own, to be changed but not deleted.
    if (o->prim.type == Value::String)
        define(o, "length", Value::number(double(chars_of(o->prim.str(), version_).size())), kDontEnum | kDontDelete);
    return r.type == Value::Obj ? r : self;
}

void Vm::run(const std::shared_ptr<Clip>& clip, const uint8_t* code, size_t size, int* budget, int limit) {
    if (out_of_time_) return;
    Entry entry(*this, budget, limit);
    Frame f;
    f.clip = f.base = clip;
    f.base_was_removed = clip->removed;
    Object* self = clip_object(clip);
    if (!self) return;
    f.scope.push_back(self);
    f.pool = pool_;
    for (Value& r : regs_) r = Value();  // each block starts with empty registers
    Value thrown;
    if (exec(f, code, size, &thrown) == Exit::Throw) uncaught(thrown);
}

void Vm::call_event(const Value& self, const std::string& name, Args& args, int* budget, int limit) {
    Entry entry(*this, budget, limit);
    Value fn = get_member(self, name);
    if (fn.type == Value::Obj && (fn.obj->fn || fn.obj->native)) invoke(fn, self, args);
    report_thrown();  // a handler's exception never reaches the script that caused the event
}

}  // namespace avm1
}  // namespace swf
