// Variable, member and object actions: get and set, delete, locals, new,
// array and object literals, typeof, for..in, instanceof and classes.
#include <algorithm>

#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {

const std::vector<uint8_t> Vm::kMemberOps = {0x3A, 0x3B, 0x3C, 0x41, 0x40, 0x53, 0x42,
                                             0x43, 0x44, 0x45, 0x46, 0x55, 0x54, 0x2B, 0x2C, 0x69};

// for..in order: the prototypes' names before the object's own, the
// furthest prototype first, each object's newest first (a name hidden
// below is left out); listed here last first, as they are pushed.
// Names flagged for a later version are listed too, as the player lists them.
std::vector<std::string> Vm::enumerable_names(Object* o) {
    std::vector<std::string> names;
    std::vector<std::string> seen;
    int hops = 0;
    for (Object* p = o; p && hops < 64; p = p->proto, ++hops) {
        std::vector<const Property*> props;
        for (auto& kv : p->props)
            if (std::find(seen.begin(), seen.end(), kv.first) == seen.end()) {
                seen.push_back(kv.first);
                if (!(kv.second.flags & kDontEnum)) props.push_back(&kv.second);
            }
        std::sort(props.begin(), props.end(), [](const Property* x, const Property* y) { return x->order < y->order; });
        for (const Property* q : props) names.push_back(q->name);
    }
    return names;
}

Vm::Exit Vm::member_op(Step& s) {
    Frame& f = s.f;
    switch (s.op) {
        case 0x3A: {                                            // Delete
            std::string name = to_string(pop());
            Value o = pop();
            bool done = o.type == Value::Obj && remove_member(o.obj, name);
            push(Value::boolean(done));
            break;
        }
        case 0x3B: {                                            // Delete2
            std::string name = to_string(pop());
            bool done = false;
            for (size_t i = f.scope.size(); i-- > 0 && !done;) {
                if (f.scope[i]) done = remove_member(f.scope[i], name);
                else if (int(i) == f.locals_at) done = forget_local(f, key(name));
            }
            // Past the scope chain, a global by that name goes too, as names are looked up.
            if (!done && version() >= 5) done = remove_member(global_, name);
            push(Value::boolean(done));
            break;
        }
        case 0x3C: {                                            // DefineLocal
            Value v = pop();
            std::string name = to_string(pop());
            // Inside with, a name the object itself has is set there.
            Object* where = nullptr;
            for (size_t i = f.scope.size(); i-- > size_t(f.locals_at + 1);)
                if (own_property(f.scope[i], name)) {
                    where = f.scope[i];
                    break;
                }
            if (where) set_member(Value::object(where), name, v);
            else if (f.locals_at >= 0) set_local(f, name, v);
            else set_member(Value::object(f.scope.front()), name, v);
            break;
        }
        case 0x41: {                                            // DefineLocal2
            std::string name = to_string(pop());
            if (f.locals_at >= 0 && !f.locals) {
                if (!local(f, key(name))) set_local(f, name, Value());
                break;
            }
            Object* where = f.locals_at >= 0 ? f.locals : f.scope.front();
            bool found = false;
            if (where) lookup(where, name, &found);
            if (where && !found) set_member(Value::object(where), name, Value());
            break;
        }
        case 0x40: {                                            // NewObject
            std::string name = to_string(pop());
            Args args = pop_args();
            push(construct(get_variable(f, name), args));
            return stop_if_removed(f, s.result);
        }
        case 0x53: {                                            // NewMethod
            Value name = pop();
            Value obj = pop();
            Args args = pop_args();
            if (obj.type == Value::Undefined || obj.type == Value::Null) {
                push(Value());
                break;
            }
            // No name (undefined or empty): the object itself is the constructor.
            std::string n = name.type == Value::Undefined ? std::string() : to_string(name);
            push(construct(n.empty() ? obj : get_member(obj, n), args));
            return stop_if_removed(f, s.result);
        }
        case 0x42: {                                            // InitArray
            // A count no array can have takes nothing and makes nothing.
            double n = to_number(stack_.empty() ? Value() : stack_.back(), version_);
            if (!(n >= 0 && n <= 2147483647.0)) {
                pop();
                push(Value());
            } else {
                push(Value::object(new_array(pop_args())));
            }
            break;
        }
        case 0x43: {                                            // InitObject
            double n = pop_num();
            Object* o = new_object(proto(Proto::Object));
            for (size_t k = 0; k < n && !stack_.empty(); ++k) {
                Value v = pop();
                std::string name = to_string(pop());
                if (o) set_member(Value::object(o), name, v);
            }
            push(Value::object(o));
            break;
        }
        case 0x45: {                                            // TargetPath: of clips and fields only
            Value v = pop();
            std::string path;
            push(v.type == Value::Obj && display_path(v.obj, &path) ? Value::string(path) : Value());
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
                    if (auto c = v.obj->clip.lock()) t = c->button ? "object" : "movieclip";
                    else t = v.obj->native || v.obj->fn ? "function" : "object";
                    break;
                default: break;
            }
            push(Value::string(t));
            break;
        }
        case 0x46: case 0x55: {                                 // Enumerate, Enumerate2
            Value v = pop();
            Value o = s.op == 0x46 ? get_variable(f, to_string(v)) : v;
            push(Value::null());
            if (o.type != Value::Obj) break;
            // A clip lists its own properties first, then the named things
            // on its stage from the top depth down: the loop pops the names,
            // so they are pushed in the opposite order.
            std::vector<std::string> names = enumerable_names(o.obj);
            if (auto c = o.obj->clip.lock())
                for (auto& kv : c->objects)
                    if (!kv.second.name.empty() && std::find(names.begin(), names.end(), kv.second.name) == names.end())
                        push(Value::string(kv.second.name));
            for (const std::string& name : names) push(Value::string(name));
            break;
        }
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
            Args interfaces = pop_args();
            Value p = get_member(ctor, "prototype");
            if (p.type != Value::Obj) break;
            p.obj->interfaces.clear();
            for (auto& i : interfaces)
                if (i.type == Value::Obj) p.obj->interfaces.push_back(i.obj);
            break;
        }
        case 0x69: {                                            // Extends
            Value super = pop();
            Value sub = pop();
            Value sp = get_member(super, "prototype");
            Object* p = new_object(sp.type == Value::Obj ? sp.obj : proto(Proto::Object));
            if (p) {
                set_member(Value::object(p), "__constructor__", super, true);
                set_member(sub, "prototype", Value::object(p));
            }
            break;
        }
    }
    return Exit::Normal;
}

// The commonest actions after Push have entries of their own in the
// action table too: GetVariable, SetVariable, GetMember and SetMember.
Vm::Exit Vm::get_variable_op(Step& s) {
    Value name = pop();
    std::string buf;
    push(current(get_variable(s.f, name_of(name, buf))));
    return Exit::Normal;
}

Vm::Exit Vm::set_variable_op(Step& s) {
    Value v = pop();
    Value name = pop();
    std::string buf;
    set_variable(s.f, name_of(name, buf), v);
    return Exit::Normal;
}

Vm::Exit Vm::get_member_op(Step&) {
    Value name = pop();
    Value o = pop();
    std::string buf;
    push(get_member(o, name_of(name, buf), true));
    return Exit::Normal;
}

Vm::Exit Vm::set_member_op(Step&) {
    Value v = pop();
    Value name = pop();
    std::string buf;
    const std::string& n = name_of(name, buf);
    set_member(pop(), n, v);
    return Exit::Normal;
}

}  // namespace avm1
}  // namespace swf
