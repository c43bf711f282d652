// Variables: scope chains, `this`, _root and _global, and paths with
// slashes, dots and colons; tellTarget moves the target.
#include <algorithm>

#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {

// Names part at ':', '.' and '/', though after a '/' a dot is part of
// the name; ".." is the parent. A clip's children come before its
// variables here, the other way round from members.
Value Vm::target_path(Object* start, const std::shared_ptr<Clip>& root, const std::string& path, const Value& self) {
    Object* cur = start;
    size_t i = 0;
    bool slash = false;
    if (!path.empty() && path[0] == '/') {
        if (!root) return Value();
        cur = clip_object(root);
        slash = true;
        i = 1;
    }
    for (bool first = true; i < path.size(); first = false) {
        while (i < path.size() && path[i] == ':') ++i;
        Value v;
        if (path.compare(i, 2, "..") == 0 && (i + 2 >= path.size() || path[i + 2] == '/' || path[i + 2] == ':')) {
            slash |= i + 2 < path.size() && path[i + 2] == '/';
            i += 3;
            auto c = cur->clip.lock();
            auto parent = c ? c->parent.lock() : nullptr;
            if (!parent) return Value();
            v = Value::object(clip_object(parent));
        } else {
            size_t j = i;
            while (j < path.size() && path[j] != ':' && path[j] != '/' && (slash || path[j] != '.')) ++j;
            slash |= j < path.size() && path[j] == '/';
            std::string name = path.substr(i, j - i);
            i = j + 1;
            bool found = false;
            if (first && key(name) == "this") v = self;
            else if (!child_named(cur, name, &v)) v = current(lookup(cur, name, &found));
        }
        if (v.type != Value::Obj || dangling(v.obj)) return Value();
        cur = v.obj;
    }
    return Value::object(cur);
}

// Frame code's `this` is the clip the code belongs to, wherever
// tellTarget sends its actions.
Value Vm::this_of(Frame& f) { return f.self.type == Value::Obj ? f.self : Value::object(clip_object(f.base)); }

Value Vm::resolve_path(Frame& f, const std::string& path) {
    Value self = this_of(f);
    return target_path(clip_object(f.clip), root_of(f.clip), path, self);
}

std::shared_ptr<Clip> Vm::timeline() { return frames_.empty() ? host_->root() : frames_.back()->clip; }

// A path with a variable at its end ("a.b:v") or a slash path is tried
// from each object of the scope chain in turn, innermost first.
Value Vm::get_variable(Frame& f, const std::string& name, Value* owner) {
    // Most names are plain: a loop over their few letters tells them.
    if (std::any_of(name.begin(), name.end(), [](char c) { return c == ':' || c == '.' || c == '/'; })) {
        size_t sep = name.find_last_of(":.");
        std::string path = name.substr(0, sep);
        Value v;
        if (path_in_scope(f, path, [&](Object* target) {
                if (sep == std::string::npos) {
                    v = Value::object(target);
                    return true;
                }
                bool found = false;
                v = lookup(target, name.substr(sep + 1), &found);
                if (found && owner) *owner = Value::object(target);
                return found;
            }) || sep != std::string::npos)
            return v;
    }
    std::string folded;
    const std::string& k = key(name, folded);
    // SWF 4 movies see no globals (NaN, Infinity, ...), though a later movie
    // they load does; the name _global came with SWF 6.
    auto version = [&] { return f.clip ? host_->swf_version(*f.clip) : version_; };
    if (k[0] == 't' && k == "this") {
        if (f.want_this) return this_of(f);
        // A function that preloads or suppresses `this` finds its timeline
        // by that name from SWF 6 on, and nothing before.
        if (version() >= 6) return Value::object(clip_object(f.base));
    }
    if (k[0] == '_') {
        if (k == "_root") return Value::object(clip_object(root_of(f.clip)));
        int level = 0;
        if (level_name(k, &level)) {
            auto c = host_->level(level, false);
            return c ? Value::object(clip_object(c)) : Value();
        }
        if (k == "_global" && version() >= 6) return Value::object(global_);
    }
    for (size_t i = f.scope.size(); i-- > 0;) {
        Object* o = f.scope[i];
        // Most variables are plain values of the object itself.
        if (o && !o->super_proto)
            if (const Property* p = own(o, k); p && p->getter.type != Value::Obj) {
                if (owner) *owner = Value::object(o);
                return p->value;
            }
        bool found = false;
        Value v;
        if (o) {
            v = lookup(o, name, &found);
        } else if (int(i) == f.locals_at) {
            const Value* l = local(f, k);
            if (l) v = *l;
            found = l || special_local(f, k, &v);
        }
        if (found) {
            // A local's owner is the activation, made now if it is not yet.
            if (Object* at = owner ? (o ? o : activation(f)) : nullptr) *owner = Value::object(at);
            return v;
        }
    }
    bool found = false;
    return version() >= 5 ? lookup(global_, name, &found) : Value();
}

// The path from each object of the scope chain, innermost first, then
// _global, until `take` accepts what it names.
bool Vm::path_in_scope(Frame& f, const std::string& path, const std::function<bool(Object*)>& take) {
    Value self = this_of(f);
    auto root = root_of(f.clip);
    for (size_t i = f.scope.size() + 1; i-- > 0;) {
        Object* start = i == 0 ? global_ : f.scope[i - 1];
        if (!start && int(i - 1) == f.locals_at && !f.vars.empty()) start = activation(f);  // a path from a local
        if (!start) continue;
        Value t = target_path(start, root, path, self);
        if (t.type == Value::Obj && take(t.obj)) return true;
    }
    return false;
}

// A path's variable is set on the first object the path names; a plain
// name where the scope chain has it, else on the timeline.
void Vm::set_variable(Frame& f, const std::string& name, const Value& v) {
    size_t sep = name.find_last_of(":.");
    if (sep != std::string::npos) {
        path_in_scope(f, name.substr(0, sep), [&](Object* target) {
            set_member(Value::object(target), name.substr(sep + 1), v);
            return true;
        });
        return;
    }
    std::string folded;
    const std::string& k = key(name, folded);
    for (size_t i = f.scope.size(); i-- > 0;) {
        Object* o = f.scope[i];
        // Most assignments change a plain value the object already has
        // (names with an underscore may be a clip's own properties).
        if (o && name[0] != '_' && !o->is_array && !o->super_proto && o->watches.empty())
            if (Property* p = own(o, k); p && p->setter.type != Value::Obj) {
                if (!(p->flags & kReadOnly) && !dangling(o)) p->value = v;
                return;
            }
        bool found = false;
        Value ignored;
        if (o) lookup(o, name, &found);
        else if (int(i) == f.locals_at) found = local(f, k) || special_local(f, k, &ignored);
        if (found || i == 0) {
            if (int(i) == f.locals_at) set_local(f, name, v);
            else set_member(Value::object(f.scope[i]), name, v);
            return;
        }
    }
    set_member(Value::object(clip_object(f.clip)), name, v);
}

Value Vm::get_variable_at(const std::shared_ptr<Clip>& clip, const std::string& path, bool* found) {
    Frame f;
    f.clip = f.base = clip;
    f.scope.push_back(clip_object(clip));
    Object* o = f.scope.front();
    std::string name = path;
    size_t sep = path.find_last_of(":.");
    if (sep != std::string::npos) {
        Value base = resolve_path(f, path.substr(0, sep));
        o = base.type == Value::Obj ? base.obj : nullptr;
        name = path.substr(sep + 1);
    }
    *found = false;
    return o ? lookup(o, name, found) : Value();
}

void Vm::set_variable_at(const std::shared_ptr<Clip>& clip, const std::string& path, const Value& v) {
    Frame f;
    f.clip = f.base = clip;
    f.scope.push_back(clip_object(clip));
    set_variable(f, path, v);
}

// tellTarget: a path from the script's own clip, "" being that clip again.
// One that names nothing sends timeline actions and variables to _root,
// and the target's properties read as undefined.
void Vm::set_target(Frame& f, const std::string& path) {
    Value base = Value::object(clip_object(f.base));
    auto clip = path.empty() ? f.base : clip_of(target_path(base.obj, root_of(f.base), path, base));
    f.no_target = !clip;
    retarget(f, clip ? clip : root_of(f.base));
}

// A target taken off the stage by the script itself hands its actions
// and variables to the script's own clip, or to _root when that went too.
void Vm::check_target(Frame& f) {
    if (f.base_was_removed || !f.clip || !f.clip->removed) return;
    retarget(f, f.base->removed ? root_of(f.base) : f.base);
}

// Timeline actions and variables both go to the new clip.
void Vm::retarget(Frame& f, const std::shared_ptr<Clip>& clip) {
    Object* o = clip_object(clip);
    if (!o) return;
    f.clip = clip;
    if (!f.scope.empty() && f.locals_at != 0) f.scope.front() = o;
}

}  // namespace avm1
}  // namespace swf
