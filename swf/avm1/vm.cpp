// The AVM1 machine: objects and their members, calls and constructors,
// running a block of frame actions, and collecting garbage.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"
#include "swf/text/text_field.h"

namespace swf {
namespace avm1 {

std::string lower(std::string s) {
    for (char& c : s) c = fold(c);
    return s;
}

void cap(std::string* s) {
    if (s->size() > kMaxString) s->resize(kMaxString);
}

std::shared_ptr<Clip> clip_of(const Value& v) {
    auto c = v.type == Value::Obj ? v.obj->clip.lock() : nullptr;
    return c && !c->gone ? c : nullptr;
}

bool dangling(const Object* o) {
    if (auto c = o->clip.lock()) return c->gone;
    // An expired link still tells a clip's object from one that never had a clip.
    std::weak_ptr<Clip> none;
    return o->clip.owner_before(none) || none.owner_before(o->clip);
}

// The roots everything else hangs from come first; the classes follow.
Vm::Vm(Host* host, int version)
    : host_(host),
      version_(version),
      later_versions_(uint16_t((version < 6 ? kVersion6 : 0) | (version < 7 ? kVersion7 : 0) |
                               (version < 8 ? kVersion8 : 0) | (version < 9 ? kVersion9 : 0) |
                               (version < 10 ? kVersion10 : 0))) {
    MemoryScope scope(memory_);
    protos_[int(Proto::Object)] = new_object(nullptr);
    protos_[int(Proto::Function)] = new_object(proto(Proto::Object));
    global_ = new_object(nullptr);  // _global inherits nothing, not even valueOf
    install_builtins(*this);
}
Vm::~Vm() = default;

std::string Vm::key(const std::string& name) const { return version_ < 7 ? lower(name) : name; }

bool Vm::grow(size_t bytes) {
    if (!memory_->fits(bytes)) {
        memory_->refused = true;
        abort();
        return false;
    }
    memory_->heap += bytes;
    return true;
}

Object* Vm::new_object(Object* proto) {
    if (!grow(kObjectBytes)) return nullptr;
    heap_.push_back(std::make_unique<Object>());
    heap_.back()->proto = proto;
    return heap_.back().get();
}

Object* Vm::new_array(Args elems) {
    Object* a = new_object(proto(Proto::Array));
    if (!a) return nullptr;
    a->is_array = true;
    for (size_t i = 0; i < elems.size(); ++i) define(a, std::to_string(i), elems[i], 0);
    define(a, "length", Value::number(double(elems.size())), kDontEnum | kDontDelete);
    return a;
}

Object* Vm::new_native(Native fn) {
    Object* o = new_object(proto(Proto::Function));
    if (o) o->native = fn;
    return o;
}

Object* Vm::field_object(const std::shared_ptr<text::TextField>& field) {
    if (!field->object) {
        field->object = new_object(proto(Proto::TextField));
        if (field->object) {
            field->object->field = field;
            // A field broadcasts to listeners, itself the first.
            make_broadcaster(*this, field->object);
            Value listeners = get_member(Value::object(field->object), "_listeners");
            if (listeners.type == Value::Obj) push_element(*this, listeners.obj, Value::object(field->object));
        }
    }
    return field->object;
}

std::string Vm::decode_external(const std::string& bytes) {
    bool found = false;
    Object* system = lookup(global_, "System", &found).obj;
    bool codepage = system && to_boolean(lookup(system, "useCodepage", &found), version_);
    return text::TextDecoder{codepage ? 5 : version_, decoder_.code_page}(bytes);
}

Object* Vm::clip_object(const std::shared_ptr<Clip>& clip) {
    // The buttons of SWF 5 movies have no object of their own: scripts see
    // the timeline they are on.
    if (clip->button && version_ < 6)
        if (auto parent = clip->parent.lock()) return clip_object(parent);
    if (!clip->vars) {
        clip->vars = new_object(proto(clip->button ? Proto::Button : Proto::MovieClip));
        if (clip->vars) {
            clip->vars->clip = clip;
            display_path(clip->vars, &clip->vars->path);
        }
    }
    return clip->vars;
}

// The path is walked by the names on each stage, not through variables.
Value Vm::moved_clip(Value v) {
    if (!dangling(v.obj)) return v;
    const std::string& path = v.obj->path;
    size_t dot = path.find('.');
    int level = 0;
    if (!level_name(path.substr(0, dot), &level)) return v;
    auto c = host_->level(level, false);
    Value at = c ? Value::object(clip_object(c)) : Value();
    for (; at.type == Value::Obj && dot != std::string::npos; dot = path.find('.', dot + 1)) {
        size_t next = path.find('.', dot + 1);
        if (!child_named(at.obj, path.substr(dot + 1, next - dot - 1), &at)) return v;
    }
    auto now = clip_of(at);
    return now && !now->gone ? at : v;
}

std::string Vm::to_string(const Value& v) {
    switch (v.type) {
        case Value::Undefined: return version_ >= 7 ? "undefined" : "";
        case Value::Null: return "null";
        case Value::Bool:  // SWF 4 code writes booleans as numbers
            return swf4_rules() ? (v.num != 0 ? "1" : "0") : v.num != 0 ? "true" : "false";
        case Value::Number: return number_text(v.num);
        case Value::String: return v.str();
        case Value::Obj: break;
    }
    Object* o = v.obj;
    if (o->prim.type != Value::Undefined) return to_string(o->prim);
    if (dangling(o)) return "";
    Value f = get_member(v, "toString");
    auto c = o->clip.lock();
    auto field = o->field.lock();
    // Clips and text fields are named by their paths unless a script's own
    // toString says otherwise; only a string from toString counts, anything
    // else names the type.
    bool named = c || field;
    if (f.type == Value::Obj && (f.obj->fn || f.obj->native) && (f.obj->fn || !named) && depth_ < kMaxCallDepth) {
        Args none;
        Value r = call(f, v, none);
        if (r.type == Value::String) return r.str();
        if (!named) return o->native || o->fn ? "[type Function]" : "[type Object]";
    }
    std::string path;
    if (display_path(o, &path)) return path;
    return o->native || o->fn ? "[type Function]" : "[type Object]";
}

bool display_path(const Object* o, std::string* out) {
    auto c = o->clip.lock();
    std::string path;
    if (auto field = o->field.lock()) {
        const DisplayObject* d = display_of(*field);
        c = field->parent.lock();
        if (!d || !c) return false;
        path = "." + d->name;
    }
    for (Clip* p = c.get(); p; p = p->parent.lock().get()) {
        if (!p->parent.lock()) {
            *out = "_level" + std::to_string(p->level) + path;
            return true;
        }
        path = "." + p->name + path;
    }
    return false;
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

namespace {

// An array's element number, as the player reads it from a name: spaces,
// a minus and decimal digits, wrapping like a 32-bit integer ("4294967297"
// is 1); false for other names.
bool array_index(const std::string& k, int32_t* idx) {
    size_t i = 0;
    while (i < k.size() && std::isspace(static_cast<unsigned char>(k[i]))) ++i;
    bool minus = i < k.size() && k[i] == '-';
    if (minus) ++i;
    if (i == k.size()) return false;
    uint32_t n = 0;
    for (; i < k.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(k[i]))) return false;
        n = n * 10 + uint32_t(k[i] - '0');
    }
    *idx = int32_t(minus ? 0u - n : n);
    return true;
}

}  // namespace

// A shorter length deletes the elements from it to the old length (those
// flagged DontDelete stay); its own value is the number as a 32-bit
// integer, negative ones included.
void Vm::set_array_length(Object* a, int32_t n) {
    int32_t old = array_length(a);
    int32_t from = std::max(n, 0);
    if (from < old) {
        auto cut = [&](decltype(a->props)::iterator it) {
            return it->second.flags & kDontDelete ? std::next(it) : a->props.erase(it);
        };
        if (uint32_t(old - from) <= a->props.size()) {
            for (int32_t i = from; i < old; ++i) {
                auto it = a->props.find(std::to_string(i));
                if (it != a->props.end()) cut(it);
            }
        } else {
            for (auto it = a->props.begin(); it != a->props.end();) {
                int32_t i = 0;
                bool element = array_index(it->first, &i) && i >= from && i < old && std::to_string(i) == it->first;
                it = element ? cut(it) : std::next(it);
            }
        }
    }
    if (Property* len = own(a, "length")) len->value = Value::number(n);
}

Value Vm::lookup(Object* o, const std::string& name, bool* found) {
    return lookup(o, name, found, Value::object(o));
}

// Getters run with `self` as this, wherever on the chain they were found.
Value Vm::lookup(Object* o, const std::string& name, bool* found, const Value& self) {
    std::string folded;
    const std::string& k = key(name, folded);
    if (k[0] == '_' && k == "__proto__" && !o->props.count(k)) {
        *found = o->proto != nullptr;
        return Value::object(o->proto);
    }
    if (o->super_proto) o = o->super_proto->proto;
    int hops = 0;
    for (; o && hops < 256; o = o->proto, ++hops) {
        if (Property* p = own(o, k)) {
            *found = true;
            if (p->getter.type != Value::Obj) return p->value;
            Args none;
            return accessor(*p, false, self, none);
        }
        if (auto c = o->clip.lock()) {
            Value v;
            if (get_clip_property(*this, *c, name, &v)) {
                *found = true;
                return v;
            }
            if (k == "_parent") {
                auto p = c->parent.lock();
                *found = p != nullptr;
                return p ? Value::object(clip_object(p)) : Value();
            }
            if (k == "_root") {
                *found = true;
                return Value::object(clip_object(root_of(c)));
            }
            if (k == "_global" && host_->swf_version(*c) >= 6) {  // a name from SWF 6 on
                *found = true;
                return Value::object(global_);
            }
            int level = 0;
            if (level_name(k, &level, true)) {
                auto l = host_->level(level, false);
                *found = l != nullptr;
                return l ? Value::object(clip_object(l)) : Value();
            }
            Value child;
            if (child_named(o, name, &child)) {
                *found = true;
                return child;
            }
        }
        // A field's other settings are TextField.prototype's properties.
        if (auto tf = o->field.lock(); tf && !name.empty() && name[0] == '_') {
            Value v;
            if (get_field_property(*this, tf, name, &v)) {
                *found = true;
                return v;
            }
        }
    }
    // A chain that goes on and on (one that loops) stops the whole script,
    // as in the player.
    if (o) abort();
    *found = false;
    return Value();
}

bool Vm::child_named(Object* o, const std::string& name, Value* out) {
    auto c = o->clip.lock();
    if (!c) return false;
    for (auto& kv : c->objects) {
        const std::string& n = kv.second.name;
        if (n.empty() || !same_name(n, name)) continue;
        if (kv.second.clip) *out = Value::object(clip_object(kv.second.clip));
        else if (kv.second.field) *out = Value::object(field_object(kv.second.field));
        else *out = Value::object(clip_object(c));
        return true;
    }
    return false;
}

Value Vm::get_member(const Value& base, const std::string& name, bool by_script) {
    Object* o = nullptr;
    switch (base.type) {
        case Value::Obj:
            o = base.obj;
            // Only what its class gives (valueOf, toString) is left.
            if (dangling(o)) {
                if (!o->proto) return Value();
                o = o->proto;
            }
            break;
        case Value::String:
            if (name == "length") return Value::number(double(chars_of(base.str(), version_).size()));
            o = proto(Proto::String);
            break;
        case Value::Number: o = proto(Proto::Number); break;
        case Value::Bool: o = proto(Proto::Boolean); break;
        default: return Value();
    }
    if (o->prim.type == Value::String && name == "length" && !own_property(o, name))
        return Value::number(double(chars_of(o->prim.str(), version_).size()));
    bool found = false;
    Value v = current(lookup(o, name, &found, base));
    if (found || !by_script || base.type != Value::Obj || version_ < 6) return v;
    return resolve(o, name, base);
}

// A name found nowhere goes to the first __resolve up the chain that holds
// an object (not a clip): called with the name when it is a function.
Value Vm::resolve(Object* o, const std::string& name, const Value& self) {
    const std::string k = key("__resolve");
    for (int hops = 0; o && hops < 256; o = o->proto, ++hops) {
        Property* r = own(o, k);
        if (!r || r->getter.type == Value::Obj || r->value.type != Value::Obj || r->value.obj->clip.lock()) continue;
        if (!r->value.obj->fn && !r->value.obj->native) return Value();
        Args args{Value::string(name)};
        return call(r->value, self, args);
    }
    return Value();
}

// A watch on the name sees the old and new value and says what is stored.
Value Vm::watched(Object* o, const std::string& k, const std::string& name, const Value& old, const Value& v) {
    auto w = o->watches.find(k);
    if (w == o->watches.end()) return v;
    Watch watch = w->second;
    Property* p = own(o, k);
    Args args{Value::string(name), old, v, watch.user};
    return nested(p ? p->order : watch.order, watch.fn, Value::object(o), args, v);
}

void Vm::set_member(const Value& base, const std::string& name, const Value& v, bool hidden) {
    if (base.type != Value::Obj || dangling(base.obj)) return;
    Object* o = base.obj;
    std::string folded;
    const std::string& k = key(name, folded);
    if (name[0] == '_') {
        if (auto c = o->clip.lock())
            if (set_clip_property(*this, *c, name, v)) return;
        if (auto tf = o->field.lock())
            if (set_field_property(*this, tf, name, v)) return;
    }
    if (k == "__proto__") {
        o->proto = v.obj;  // any value reads back as written, only objects inherit
        hidden = true;
    }
    int32_t idx = 0;
    if (o->is_array) {
        // An element past the end lengthens the array; a new length cuts it.
        if (k == "length") {
            set_array_length(o, to_int32(to_num(v)));
            return;
        }
        if (array_index(k, &idx) && idx >= array_length(o)) set_array_length(o, int32_t(uint32_t(idx) + 1));
    }
    if (Property* p = own(o, k)) {
        if (p->setter.type == Value::Obj) {
            Value stored = o->watches.empty() ? v : watched(o, k, name, p->value, v);
            Args args{stored};
            accessor(*p, true, base, args);
            // The value is also kept beneath the accessors once the setter is
            // done, so the outermost write of a recursing setter stays.
            if ((p = own(o, k))) p->value = stored;
        } else if (!(p->flags & kReadOnly)) {
            if (o->watches.empty()) {
                p->value = v;
            } else {  // the watcher may have changed the object
                Value stored = watched(o, k, name, p->value, v);
                if ((p = own(o, k))) p->value = stored;
            }
        }
        return;
    }
    // A property added higher up the chain with a setter is set through it;
    // a plain one is what a watcher sees as the old value.
    Value inherited;
    int hops = 0;
    for (Object* up = o->proto; up && hops < 64; up = up->proto, ++hops) {
        Property* p = own(up, k);
        if (p && p->setter.type == Value::Obj) {
            Args args{o->watches.empty() ? v : watched(o, k, name, p->value, v)};
            accessor(*p, true, base, args);
            return;
        }
        if (p && p->getter.type == Value::Obj) return;  // read-only further up: the write does nothing
        if (p) {
            inherited = p->value;
            break;
        }
    }
    Value stored = o->watches.empty() ? v : watched(o, k, name, inherited, v);
    if (!grow(kPropertyBytes + k.size())) return;
    o->props.insert_or_assign(k, Property{name, stored, Value(), Value(), next_order_++, uint16_t(hidden ? kDontEnum : 0)});
}

void Vm::define(Object* on, const std::string& name, const Value& v, uint16_t flags) {
    std::string k = key(name);
    auto it = on->props.find(k);
    if (it == on->props.end() && !grow(kPropertyBytes + k.size())) return;
    uint64_t order = it != on->props.end() ? it->second.order : next_order_++;
    on->props[k] = Property{name, v, Value(), Value(), order, flags};
}

void Vm::property(Object* on, const char* name, Native get, Native set, uint16_t flags) {
    std::string k = key(name);
    if (!grow(kPropertyBytes + k.size())) return;
    on->props[k] = Property{name, Value(), Value::object(new_native(get)),
                            set ? Value::object(new_native(set)) : Value(), next_order_++, flags};
}

// __proto__ is every object's own property: deleted, the object inherits nothing.
bool Vm::remove_member(Object* o, const std::string& name) {
    std::string k = key(name);
    auto it = o->props.find(k);
    bool link = k == "__proto__" && o->proto;
    if (it == o->props.end()) {
        if (link) o->proto = nullptr;
        return link;
    }
    if ((it->second.flags & kDontDelete) || !visible(it->second.flags)) return false;
    if (link) o->proto = nullptr;
    o->props.erase(it);
    return true;
}

void Vm::method(Object* on, const char* name, Native fn, uint16_t flags) {
    define(on, name, Value::object(new_native(fn)), flags);
}

void Vm::methods(Object* on, std::initializer_list<std::pair<const char*, Native>> list, uint16_t flags) {
    for (auto& m : list) method(on, m.first, m.second, flags);
}

Object* Vm::define_class(const char* name, Native ctor, Object* p, Proto slot, Object* in) {
    Object* c = new_native(ctor);
    define(c, "prototype", Value::object(p), kDontEnum | kDontDelete);
    set_member(Value::object(p), "constructor", Value::object(c), true);
    set_member(Value::object(in ? in : global_), name, Value::object(c), true);
    if (slot != Proto::Count) protos_[int(slot)] = p;
    return c;
}

// The player runs a property's getters, setters and watchers nested 65 deep
// at most, however many plain calls lie between them.
Value Vm::nested(uint64_t slot, const Value& fn, const Value& self, Args& args, const Value& past) {
    constexpr int kMaxNesting = 65;
    int& depth = nesting_[slot];
    if (depth >= kMaxNesting) return past;
    ++depth;
    Value r = call(fn, self, args);
    if (--nesting_[slot] == 0) nesting_.erase(slot);
    return r;
}

Value Vm::accessor(const Property& p, bool set, const Value& self, Args& args) {
    Value fn = set ? p.setter : p.getter;  // the call may remove the property
    return nested(p.order, fn, self, args, p.value);
}

void Vm::begin_tick() {
    tick_start_ = std::chrono::steady_clock::now();
    out_of_time_ = false;
    // What a script leaves on the stack reaches the scripts after it in the
    // same tick, not those of the next.
    stack_.clear();
}

void Vm::abort() { aborting_ = true; }

void Vm::charge(size_t work) {
    if (!budget_) return;
    *budget_ += int(std::min<size_t>(work / 16, size_t(limit_)));
}

// Called every few thousand units of work: past the tick's time the
// running script and every script after it this tick are abandoned.
bool Vm::over_time() {
    if (std::chrono::steady_clock::now() - tick_start_ > kScriptTimePerTick) out_of_time_ = true;
    return out_of_time_;
}

Object* Vm::package(const std::string& path) {
    Object* at = global_;
    size_t start = 0;
    while (at && start <= path.size()) {
        size_t dot = std::min(path.find('.', start), path.size());
        std::string part = path.substr(start, dot - start);
        // Found even where the movie's version hides it.
        auto it = at->props.find(key(part));
        Value next = it != at->props.end() ? it->second.value : Value();
        if (next.type != Value::Obj) {
            next = Value::object(new_object(proto(Proto::Object)));
            // The packages are Flash 8's: older movies see no `flash`.
            if (at == global_) define(at, part, next, kDontEnum | kVersion8);
            else set_member(Value::object(at), part, next, true);
        }
        at = next.obj;
        start = dot + 1;
    }
    return at;
}

}  // namespace avm1
}  // namespace swf
