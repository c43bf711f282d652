// SharedObject: local shared objects as a player plays them when the user
// has refused local storage. The screen saver keeps nothing between runs
// (its movie plays from a new temporary copy each time, and the program
// writes no file but its settings), so getLocal gives an object whose data
// lives as long as the player, one per name and path, and flush answers
// false, as the player does when storage is refused.
#include <cstring>
#include <map>
#include <set>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// The shared objects made so far, by name and path; kept on the
// SharedObject function.
struct SharedObjects : NativeData {
    std::map<std::string, Object*> by_key;
    void visit(std::vector<Object*>& out) const override {
        for (auto& kv : by_key) out.push_back(kv.second);
    }
};

SharedObjects* store(Vm& vm, const Value& self) {
    if (auto* s = data_of<SharedObjects>(self)) return s;
    return data_of<SharedObjects>(vm.get_member(Value::object(vm.global()), "SharedObject"));
}

// The characters a name may not hold (a slash may: it makes folders).
bool valid_name(const std::string& name) {
    return !name.empty() && name.find_first_of("~%&\\;:\"',<>?# ") == std::string::npos;
}

Value get_local(Vm& vm, const Value& self, Args& a) {
    SharedObjects* s = store(vm, self);
    std::string name = vm.to_string(arg(a, 0));
    if (!s || arg(a, 0).type == Value::Undefined || !valid_name(name)) return Value::null();
    std::string path = arg(a, 1).type == Value::Undefined ? std::string() : vm.to_string(a[1]);
    std::string key = path + '\n' + name;
    auto it = s->by_key.find(key);
    if (it != s->by_key.end()) return Value::object(it->second);
    Value ctor = vm.get_member(Value::object(vm.global()), "SharedObject");
    Value proto = vm.get_member(ctor, "prototype");
    Object* so = vm.new_object(proto.type == Value::Obj ? proto.obj : vm.proto(Proto::Object));
    Object* data = vm.new_object(vm.proto(Proto::Object));
    if (!so || !data) return Value::null();
    vm.define(so, "data", Value::object(data), kDontDelete);
    s->by_key[key] = so;
    return Value::object(so);
}

// Nothing is written: storage is refused.
Value flush(Vm&, const Value&, Args&) { return Value::boolean(false); }

Value clear(Vm& vm, const Value& self, Args&) {
    Value data = vm.get_member(self, "data");
    if (data.type != Value::Obj) return Value();
    for (const std::string& name : vm.enumerable_names(data.obj)) vm.remove_member(data.obj, name);
    return Value();
}

// The bytes the data would take in a shared object file: each property
// as its name and its value in the player's encoding (AMF0), an object
// met again as a reference. The walk keeps its own stack, so deep data
// costs no native stack.
Value get_size(Vm& vm, const Value& self, Args&) {
    Value data = vm.get_member(self, "data");
    if (data.type != Value::Obj) return Value::number(0);
    size_t size = 0;
    std::set<Object*> seen{data.obj};
    std::vector<Object*> todo{data.obj};
    bool top = true;
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        for (const std::string& name : vm.enumerable_names(o)) {
            Value v = vm.get_member(Value::object(o), name);
            size += 2 + name.size();
            switch (v.type) {
                case Value::Number: size += 9; break;
                case Value::Bool: size += 2; break;
                case Value::String: size += (v.str().size() > 0xFFFF ? 5 : 3) + v.str().size(); break;
                case Value::Obj:
                    if (v.obj->native || v.obj->fn) {
                        size -= 2 + name.size();  // functions are not stored
                    } else if (!seen.insert(v.obj).second) {
                        size += 3;
                    } else {
                        size += v.obj->is_array ? 8 : 4;  // marker, count, end
                        todo.push_back(v.obj);
                    }
                    break;
                default: size += 1;
            }
            if (top) ++size;  // a top-level value ends with a padding byte
        }
        top = false;
        vm.charge(o->props.size());
    }
    return Value::number(double(size));
}

}  // namespace

void install_shared_object(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    Object* ctor = vm.define_class("SharedObject", no_op, proto);
    ctor->data = std::make_unique<SharedObjects>();
    vm.method(ctor, "getLocal", get_local);
    vm.method(ctor, "getRemote", [](Vm&, const Value&, Args&) { return Value::null(); });
    vm.method(ctor, "deleteAll", [](Vm&, const Value&, Args&) { return Value::boolean(false); });
    vm.method(ctor, "getDiskUsage", [](Vm&, const Value&, Args&) { return Value::number(0); });
    vm.methods(proto, {{"flush", flush},
                       {"clear", clear},
                       {"getSize", get_size},
                       {"close", no_op},
                       {"connect", [](Vm&, const Value&, Args&) { return Value::boolean(false); }},
                       {"send", no_op},
                       {"setFps", [](Vm&, const Value&, Args&) { return Value::boolean(false); }}});
}

}  // namespace avm1
}  // namespace swf
