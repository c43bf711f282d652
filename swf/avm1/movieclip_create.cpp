// MovieClip methods that make, move and remove clips: attachMovie,
// duplicateMovieClip, createEmptyMovieClip, removeMovieClip, swapDepths,
// the depth queries, getSWFVersion; and Object.registerClass.
#include <cctype>
#include <cmath>
#include <map>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

// The classes registered for exported sprites, kept on _global so that the
// collector sees them.
struct ClipClasses : NativeData {
    // Keyed by vm.key(name). register_class and clip_class must both go through it, or a lookup
    // would miss.
    std::map<std::string, Value> by_name;
    std::vector<Value> held;  // see hold()
    // Pushes `obj` without looking at the type, so both containers may hold object values only:
    // register_class stores nothing but functions, and hold turns other values away.
    void visit(std::vector<Object*>& out) const override {
        for (auto& kv : by_name) out.push_back(kv.second.obj);
        for (auto& v : held) out.push_back(v.obj);
    }
};

ClipClasses* clip_classes(Vm& vm, bool make) { return global_part<ClipClasses>(vm.global(), make); }

// registerClass(name, constructor), or (name, null) to forget it; any
// other second argument is refused.
Value register_class(Vm& vm, const Value&, Args& a) {
    if (a.size() < 2) return Value::boolean(false);
    const Value& ctor = a[1];
    bool function = ctor.type == Value::Obj && (ctor.obj->fn || ctor.obj->native);
    // An undefined second argument passes here and forgets the class like null does, but leaving
    // the argument out was already refused above.
    if (!function && ctor.type != Value::Null && ctor.type != Value::Undefined) return Value::boolean(false);
    ClipClasses* classes = clip_classes(vm, true);
    if (!classes) return Value::boolean(false);
    std::string name = vm.key(vm.to_string(a[0]));
    if (function) classes->by_name[name] = ctor;
    else classes->by_name.erase(name);
    // True as well when there was no class of that name to forget.
    return Value::boolean(true);
}

Value object_of(Vm& vm, const std::shared_ptr<Clip>& c) { return c ? Value::object(vm.clip_object(c)) : Value(); }

Value attach_movie(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    if (!c || a.size() < 3) return Value();
    std::string id = vm.to_string(a[0]), name = vm.to_string(a[1]);
    int depth = display_depth(vm, a[2]);
    // Checked before the host is asked, so a depth out of range makes no clip and the call gives
    // undefined.
    if (depth < 0) return Value();
    auto made = vm.host().attach_clip(c, id, name, depth);
    if (!made) return Value();
    // The class is asked for by the clip just made. When it is undefined, construct_clip still
    // copies the fourth argument's properties and runs the construct events.
    construct_clip(vm, made, vm.host().clip_class(*made), arg(a, 3));
    return object_of(vm, made);
}

Value create_empty(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    if (!c || a.size() < 2) return Value();
    std::string name = vm.to_string(a[0]);
    int depth = display_depth(vm, a[1]);
    if (depth < 0) return Value();
    auto made = vm.host().attach_clip(c, "", name, depth);
    // No class and no properties to copy, but the call is still needed for the construct events.
    if (made) construct_clip(vm, made, Value(), Value());
    return object_of(vm, made);
}

Value duplicate_method(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    if (!c || a.size() < 2) return Value();
    std::string name = vm.to_string(a[0]);
    // A duplicate that could not be made comes back as nullptr, which object_of turns into
    // undefined.
    return object_of(vm, duplicate(vm, c, name, a[1], arg(a, 2)));
}

Value remove_method(Vm& vm, const Value& self, Args&) {
    if (auto c = clip_of(self)) remove(vm, c);
    return Value();
}

Value get_depth(Vm&, const Value& self, Args&) {
    auto c = clip_of(self);
    // Undoes the shift of display_depth, since scripts count from kDepthOffset: an object at
    // kDepthOffset + 3 is at depth 3.
    return c ? Value::number(depth_of(*c) - kDepthOffset) : Value();
}

Value next_highest_depth(Vm&, const Value& self, Args&) {
    auto c = clip_of(self);
    if (!c) return Value();
    // The last key of the ordered map is the highest depth in use. Objects below script depth 0 do
    // not count: with the highest at kDepthOffset - 5 the result is 0, with it at kDepthOffset + 3
    // it is 4.
    int highest = c->objects.empty() ? 0 : std::max(c->objects.rbegin()->first, kDepthOffset - 1) + 1;
    return Value::number(std::max(highest, kDepthOffset) - kDepthOffset);
}

Value instance_at_depth(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    if (!c || a.empty()) return Value();
    double d = vm.to_num(a[0]);
    if (!std::isfinite(d)) return Value();
    // Rounds down, so 2.7 looks at depth 2 and -0.5 at depth -1.
    auto it = c->objects.find(int(int64_t(std::floor(d)) + kDepthOffset));
    if (it == c->objects.end()) return Value();
    // Shapes and text have no object of their own: the clip stands for them.
    return it->second.clip ? object_of(vm, it->second.clip) : self;
}

// A number moves the clip to that depth; a clip (or a path to one) with
// the same parent trades places with it; undefined does nothing.
Value swap_depths(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    auto parent = c ? c->parent.lock() : nullptr;
    if (!parent || a.empty() || a[0].type == Value::Undefined) return Value();
    int depth = -1;
    // A number is always a depth and never tried as a path.
    if (a[0].type != Value::Number) {
        auto other = target_clip(vm, c, a[0]);
        if (other) {
            // Depths are keys in the parent's own map, so a clip under another parent has none to
            // trade.
            if (other->parent.lock() != parent) return Value();
            // Already in the display list's numbering, so it must not go through display_depth,
            // which would add the offset again.
            depth = depth_of(*other);
        }
    }
    // Also reached by a value that named no clip: the string "5" is tried as a path first and then
    // taken as depth 5.
    if (depth < 0) depth = display_depth(vm, a[0]);
    // `removed` is tested last because converting the argument above may run script code that
    // removes the clip.
    if (depth >= 0 && !c->removed) vm.host().swap_depths(c, depth);
    return Value();
}

Value swf_version(Vm& vm, const Value& self, Args&) {
    auto c = clip_of(self);
    return c ? Value::number(vm.host().swf_version(*c)) : Value::number(-1);
}

}  // namespace

// Reads the number in "_level12". With `any_tail`, other characters may follow the digits, as in
// "_level3/a"; without it the name must end there. `level` may be written even when the result is
// false, for a number above kMaxLevel, so use it only on true.
bool level_name(const std::string& name, int* level, bool any_tail) {
    if (name.size() <= 6 || name.compare(0, 6, "_level") != 0) return false;
    int n = 0;
    size_t i = 6;
    // Stopping once n passes kMaxLevel keeps a long run of digits from overflowing the int.
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && n <= kMaxLevel; ++i)
        n = n * 10 + (name[i] - '0');
    if (i == 6 || (i < name.size() && !any_tail)) return false;
    *level = n;
    return n <= kMaxLevel;
}

// Climbs to the nearest clip with lock_root, which may be the starting clip itself. Where there is
// no parent left, the clip's `top` is preferred while it is still alive. A null clip gives null.
std::shared_ptr<Clip> root_of(std::shared_ptr<Clip> clip) {
    while (clip && !clip->lock_root) {
        auto parent = clip->parent.lock();
        if (!parent) {
            auto top = clip->top.lock();
            return top ? top : clip;
        }
        clip = parent;
    }
    return clip;
}

// The path is resolved from the clip's own object, with root_of deciding what counts as the root,
// so lock_root applies to paths too.
std::shared_ptr<Clip> clip_at(Vm& vm, const std::shared_ptr<Clip>& from, const std::string& path) {
    Value self = Value::object(vm.clip_object(from));
    return clip_of(vm.target_path(self.obj, root_of(from), path, self));
}

// An object that is a clip is taken directly; any other value is converted to a string and read as
// a path. An empty path gives nullptr, not `from`.
std::shared_ptr<Clip> target_clip(Vm& vm, const std::shared_ptr<Clip>& from, const Value& t) {
    if (t.type == Value::Obj)
        if (auto c = clip_of(t)) return c;
    std::string path = vm.to_string(t);
    return path.empty() ? nullptr : clip_at(vm, from, path);
}

int display_depth(Vm& vm, const Value& depth) {
    // Added in 64 bits, since a script depth near the top of the 32-bit range plus the offset
    // would overflow an int. Script depth 0 becomes kDepthOffset, and a result outside
    // 0..kMaxDepth becomes -1.
    int64_t d = int64_t(to_int32(vm.to_num(depth))) + kDepthOffset;
    return d >= 0 && d <= kMaxDepth ? int(d) : -1;
}

// Searches the parent's objects by address, so the cost grows with their number. It gives 0 both
// for a clip without a parent and for one its parent does not list, so 0 alone does not prove a
// place.
int depth_of(const Clip& clip) {
    auto p = clip.parent.lock();
    if (!p) return 0;
    for (auto& kv : p->objects)
        if (kv.second.clip.get() == &clip) return kv.first;
    return 0;
}

std::shared_ptr<Clip> duplicate(Vm& vm, const std::shared_ptr<Clip>& clip, const std::string& name,
                                const Value& depth_arg, const Value& init) {
    // Converted before the clip is checked, since the conversion may run script code that removes
    // it.
    int depth = display_depth(vm, depth_arg);
    if (depth < 0 || clip->removed || !clip->parent.lock()) return nullptr;
    auto made = vm.host().duplicate_clip(clip, name, depth);
    if (!made) return nullptr;
    Object* from = clip->vars;
    Value ctor = from ? vm.get_member(Value::object(from), "__constructor__") : Value();
    // The copy takes the class that construct_clip recorded on the source, not the one registered
    // now, so a later registerClass does not change it. A source that still has the plain
    // MovieClip prototype, or has no object yet, passes no class.
    construct_clip(vm, made, from && from->proto != vm.proto(Proto::MovieClip) ? ctor : Value(), init);
    return made;
}

void remove(Vm& vm, const std::shared_ptr<Clip>& clip) {
    int depth = depth_of(*clip);
    // Clips outside this range of depths, and clips without a parent, stay where they are without
    // any report.
    if (clip->parent.lock() && depth >= kDepthOffset && depth <= kMaxRemovableDepth) vm.host().remove_clip(clip);
}

// Keeps an object reachable for the collector from outside the script's own variables. Each call
// with `on` adds an entry and each call without it takes one away, so calls must be paired: after
// two holds and one release the object is still held.
void hold(Vm& vm, const Value& v, bool on) {
    ClipClasses* state = clip_classes(vm, true);
    if (!state || v.type != Value::Obj) return;
    if (on) {
        state->held.push_back(v);
        return;
    }
    for (auto it = state->held.begin(); it != state->held.end(); ++it)
        if (it->obj == v.obj) {
            // Erasing invalidates the iterator, so the loop must end here; this also limits a
            // release to one entry.
            state->held.erase(it);
            return;
        }
}

Value clip_class(Vm& vm, const std::string& export_name) {
    // A lookup does not need the table to exist: without one, no class is registered and the
    // result is undefined.
    ClipClasses* classes = clip_classes(vm, false);
    if (!classes) return Value();
    auto it = classes->by_name.find(vm.key(export_name));
    return it == classes->by_name.end() ? Value() : it->second;
}

// Sets a new clip up in a fixed order: prototype, properties from `init`, construct events, then
// the constructor. The constructor can therefore already use the methods of its class and the
// values passed in.
void construct_clip(Vm& vm, const std::shared_ptr<Clip>& clip, const Value& ctor, const Value& init) {
    Object* o = vm.clip_object(clip);
    if (!o) return;
    Value self = Value::object(o);
    // A constructor whose "prototype" is not an object counts as no class: the clip keeps its
    // prototype and the constructor is not called at the end.
    Value proto = ctor.type == Value::Obj ? vm.get_member(ctor, "prototype") : Value();
    if (proto.type == Value::Obj) {
        o->proto = proto.obj;
        // duplicate reads this property to give a copy the same class.
        vm.define(o, "__constructor__", ctor, kDontEnum);
        if (vm.version() < 7) vm.define(o, "constructor", ctor, kDontEnum);
    }
    if (init.type == Value::Obj) {
        Object* from = init.obj;
        // Gathers the own enumerable properties with their `order` first in the pair, so that
        // sorting restores that order, which walking the table need not follow.
        std::vector<std::pair<uint64_t, const Property*>> props;
        for (auto& kv : from->props)
            if (!(kv.second.flags & kDontEnum)) props.push_back({kv.second.order, &kv.second});
        std::sort(props.begin(), props.end());
        // Goes through get_member and set_member instead of copying the stored values, with the
        // class prototype already in place on the clip.
        for (auto& p : props) vm.set_member(self, p.second->name, vm.get_member(init, p.second->name));
    }
    vm.host().construct_events(clip);
    if (proto.type == Value::Obj) {
        Args none;
        vm.call(ctor, self, none);
    }
}

void install_movieclip_create(Vm& vm) {
    // Adds to the prototype that install_movieclip registers, so that function has to run first.
    Object* proto = vm.proto(Proto::MovieClip);
    vm.methods(proto, {{"attachMovie", attach_movie},
                       {"createEmptyMovieClip", create_empty},
                       {"duplicateMovieClip", duplicate_method},
                       {"removeMovieClip", remove_method},
                       {"swapDepths", swap_depths},
                       {"getDepth", get_depth},
                       {"getNextHighestDepth", next_highest_depth},
                       {"getInstanceAtDepth", instance_at_depth},
                       {"getSWFVersion", swf_version}});
    Value object = vm.get_member(Value::object(vm.global()), "Object");
    // Object must be on _global by now, otherwise registerClass is not installed.
    if (object.type == Value::Obj) vm.method(object.obj, "registerClass", register_class);
}

}  // namespace avm1
}  // namespace swf
