// Control flow and functions: jumps, the constant pool, defining and
// calling functions and methods, return, throw, with and try.
#include "swf/avm1/interp.h"

namespace swf {
namespace avm1 {

const std::vector<uint8_t> Vm::kControlOps = {0x9B, 0x8E, 0x3D, 0x52,
                                              0x3E, 0x2A, 0x94, 0x8F, 0x88};

namespace {

// A With or Try body is a block of its own, but branches in it may leave
// it (a try's last Jump skips the catch code): the branch lands in the
// enclosing block, or leaves that too.
Vm::Exit land(Vm::Step& s, const uint8_t* body) {
    long to = long(body - (s.r.here() - s.r.pos())) + s.f.jump_to;
    if (to < 0 || to > long(s.size)) {
        s.f.jump_to = to;
        return Vm::Exit::Jump;
    }
    s.r.seek(size_t(to));
    return Vm::Exit::Normal;
}

}  // namespace

Vm::Exit Vm::control_op(Step& s) {
    Frame& f = s.f;
    Reader& a = s.a;
    Reader& r = s.r;
    switch (s.op) {
        case 0x88: {                                            // ConstantPool
            auto pool = std::make_shared<std::vector<Value>>();
            int n = a.u16();
            for (int k = 0; k < n && a.ok(); ++k) pool->push_back(Value::string(decode(a.str())));
            f.pool = pool_ = pool;
            break;
        }
        case 0x9B: case 0x8E: {                                 // DefineFunction, DefineFunction2
            Function fn;
            fn.v2 = s.op == 0x8E;
            std::string name = decode(a.str());
            int n = a.u16();
            if (fn.v2) {
                fn.reg_count = a.u8();
                fn.flags = a.u16();
            }
            for (int k = 0; k < n && a.ok(); ++k) {
                fn.param_regs.push_back(fn.v2 ? a.u8() : 0);
                fn.params.push_back(decode(a.str()));
            }
            fn.size = a.u16();
            if (!a.ok() || fn.size > r.remaining()) return Exit::Abort;
            fn.code = r.here();
            r.skip(fn.size);
            Object* o = define_function(f, std::move(fn), name);
            if (name.empty()) push(Value::object(o));
            break;
        }
        case 0x3D: {                                            // CallFunction
            Value name = pop();
            Args args = pop_args();
            std::string buf;
            // A plain call runs with the scope chain's object that had the
            // function as `this` (a local one, the activation), else the
            // current target.
            Value self = Value::object(clip_object(f.clip));
            Value fn = get_variable(f, name_of(name, buf), &self);
            push(invoke(fn, self, args));
            keep_args(std::move(args));
            return stop_if_removed(f, s.result);
        }
        case 0x52: {                                            // CallMethod
            Value name = pop();
            Value obj = pop();
            Args args = pop_args();
            if (obj.type == Value::Undefined || obj.type == Value::Null) {
                push(Value());  // nothing to call: the block goes on whatever happened
                break;
            }
            std::string buf;
            const std::string& n = name_of(name, buf);
            if (name.type == Value::Undefined || n.empty()) push(invoke(obj, Value(), args));
            else if (obj.type == Value::Obj && obj.obj->super_proto) {
                Value method = get_member(obj, n);
                pending_home_ = obj.obj->super_proto->proto;
                push(invoke(method, obj.obj->super_this, args));
            } else {
                push(invoke(get_member(obj, n, true), obj, args));
            }
            keep_args(std::move(args));
            return stop_if_removed(f, s.result);
        }
        case 0x3E:                                              // Return
            *s.result = pop();
            return Exit::Return;
        case 0x2A:                                              // Throw
            *s.result = pop();
            return Exit::Throw;
        case 0x94: {                                            // With
            size_t body = a.u16();
            Value o = pop();
            if (body > r.remaining()) return Exit::Abort;
            const uint8_t* start = r.here();
            r.skip(body);
            if (o.type != Value::Obj) break;
            f.scope.push_back(o.obj);
            Exit e = nested(f, start, body, s.result);
            f.scope.pop_back();
            if (e == Exit::Jump) return land(s, start);
            if (e != Exit::Normal) return e;
            break;
        }
        case 0x8F: {                                            // Try
            uint8_t flags = a.u8();
            size_t try_size = a.u16(), catch_size = a.u16(), finally_size = a.u16();
            std::string catch_name;
            uint8_t catch_reg = 0;
            if (flags & 4) catch_reg = a.u8();
            else catch_name = decode(a.str());
            if (!a.ok() || try_size + catch_size + finally_size > r.remaining()) return Exit::Abort;
            const uint8_t* t = r.here();
            r.skip(try_size + catch_size + finally_size);
            const uint8_t* from = t;  // the block a branch left
            size_t height = stack_.size();
            Exit e = nested(f, t, try_size, s.result);
            if (e == Exit::Throw && (flags & 1)) {
                // What the try block left on the stack goes; what it took stays taken.
                if (stack_.size() > height) stack_.resize(height);
                if (flags & 4) {
                    if (Value* v = reg(f, catch_reg)) *v = *s.result;
                } else {
                    set_variable(f, catch_name, *s.result);
                }
                from = t + try_size;
                e = nested(f, from, catch_size, s.result);
            }
            if (e == Exit::Abort) return e;
            // The usual branch out of the try is to the finally code, which
            // runs next anyway; others go on from there after it.
            const uint8_t* finally_code = t + try_size + catch_size;
            long jump_to = f.jump_to;
            if (e == Exit::Jump && from + jump_to == finally_code) e = Exit::Normal;
            if (flags & 2) {
                f.held.push_back(*s.result);  // what the block returns or throws after the finally
                Exit fe = nested(f, finally_code, finally_size, s.result);
                Value saved = std::move(f.held.back());
                f.held.pop_back();
                if (fe == Exit::Jump) return land(s, finally_code);
                if (fe != Exit::Normal) return fe;
                *s.result = saved;
            }
            if (e == Exit::Jump) {
                f.jump_to = jump_to;
                return land(s, from);
            }
            if (e != Exit::Normal) return e;
            break;
        }
    }
    return Exit::Normal;
}

// Jump and If: every loop and condition takes one, so they have an entry
// of their own in the action table.
Vm::Exit Vm::jump_op(Step& s) {
    int16_t offset = s.a.s16();
    if (s.op == 0x9D && !to_boolean(pop(), version_)) return Exit::Normal;
    long to = long(s.r.pos()) + offset;
    if (to < 0 || to > long(s.size)) {
        s.f.jump_to = to;
        return Exit::Jump;
    }
    s.r.seek(size_t(to));
    return Exit::Normal;
}

}  // namespace avm1
}  // namespace swf
