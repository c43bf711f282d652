// Variables: scope chains, `this`, _root and _global, and paths with
// slashes, dots and colons; tellTarget moves the target.
#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {

// Paths: "/a/b", "_root.a.b", "_parent", "this", "a.b" from the current timeline.
Value Vm::resolve_path(Frame& f, const std::string& path) {
    if (path.empty()) return Value::object(clip_object(f.clip));
    Value cur = Value::object(clip_object(f.clip));
    size_t i = 0;
    if (path[0] == '/') {
        cur = Value::object(clip_object(root_of(f.clip)));
        i = 1;
    }
    bool first = true;
    while (i < path.size()) {
        std::string part = path_part(path, &i);
        if (part.empty()) return Value();  // "a//b" names nothing ("a/" ends before)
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

std::shared_ptr<Clip> Vm::timeline() { return frames_.empty() ? host_->root() : frames_.back()->clip; }

Value Vm::get_variable(Frame& f, const std::string& name) {
    size_t sep = name.find_last_of(":.");
    if (sep != std::string::npos || name.find('/') != std::string::npos) {
        if (sep == std::string::npos) return resolve_path(f, name);
        Value target = resolve_path(f, name.substr(0, sep));
        return get_member(target, name.substr(sep + 1));
    }
    std::string k = key(name);
    if (k == "this") return f.self.type == Value::Obj ? f.self : Value::object(clip_object(f.clip));
    if (k == key("_root")) return Value::object(clip_object(root_of(f.clip)));
    int level = 0;
    if (level_name(k, &level)) {
        auto c = host_->level(level, false);
        return c ? Value::object(clip_object(c)) : Value();
    }
    if (k == key("_global")) return Value::object(global_);
    for (size_t i = f.scope.size(); i-- > 0;) {
        bool found = false;
        Value v;
        if (f.scope[i]) v = lookup(f.scope[i], name, &found);
        if (found || (int(i) == f.locals_at && special_local(f, k, &v))) return v;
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
        Value ignored;
        if (f.scope[i]) lookup(f.scope[i], name, &found);
        else if (int(i) == f.locals_at) found = special_local(f, key(name), &ignored);
        if (found || i == 0) {
            set_member(Value::object(int(i) == f.locals_at ? activation(f) : f.scope[i]), name, v);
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

// tellTarget: timeline actions and variables both go to the new clip.
void Vm::retarget(Frame& f, const std::shared_ptr<Clip>& clip) {
    Object* o = clip_object(clip);
    if (!o) return;
    f.clip = clip;
    if (!f.scope.empty() && f.locals_at != 0) f.scope.front() = o;
}

}  // namespace avm1
}  // namespace swf
