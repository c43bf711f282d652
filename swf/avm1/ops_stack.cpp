// Stack, arithmetic, comparison, logic, string and conversion actions, and
// Push with its registers and constant pool.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "swf/avm1/interp.h"

namespace swf {
namespace avm1 {
namespace {

// The player counts NaN equal to NaN.
bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Objects become what valueOf gives before an operator sees them, or
// stay the object when that is no primitive.
Value primitive(Vm& vm, const Value& v) {
    if (v.type != Value::Obj) return v;
    if (v.obj->prim.type != Value::Undefined) return v.obj->prim;
    Value f = vm.get_member(v, "valueOf");
    if (f.type != Value::Obj) return Value();  // nothing to ask (no prototype): undefined
    if (f.obj->fn || f.obj->native) {
        Args none;
        Value r = vm.call(f, v, none);
        if (r.type != Value::Obj) return r;
    }
    return v;
}

// Clips compare by the path their objects were made with: one placed again
// under a name equals the one that stood there before.
bool same_object(const Object* a, const Object* b) { return a == b || (!a->path.empty() && a->path == b->path); }

bool loose_equals(Vm& vm, const Value& a, const Value& b) {
    auto nullish = [](const Value& v) { return v.type == Value::Undefined || v.type == Value::Null; };
    if (nullish(a) && nullish(b)) return true;
    if (nullish(a) || nullish(b)) {
        // An object without valueOf (as _global) has no value and equals undefined.
        const Value& o = nullish(a) ? b : a;
        if (o.type != Value::Obj || o.obj->native || o.obj->fn) return false;
        Value f = vm.get_member(o, "valueOf");
        return f.type != Value::Obj;
    }
    if (a.type == b.type) {
        switch (a.type) {
            case Value::Bool: return a.num == b.num;
            case Value::Number: return same_number(a.num, b.num);
            case Value::String: return a.str() == b.str();
            case Value::Obj: return same_object(a.obj, b.obj);
            default: return true;
        }
    }
    if (a.type == Value::Obj || b.type == Value::Obj) {
        const Value& o = a.type == Value::Obj ? a : b;
        const Value& p = a.type == Value::Obj ? b : a;
        if (o.obj->native || o.obj->fn) return false;
        Value q = primitive(vm, o);
        return q.type != Value::Obj && q.type != Value::Undefined && loose_equals(vm, q, p);
    }
    return to_number(a, vm.version()) == to_number(b, vm.version());
}

bool strict_equals(const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case Value::Bool: return a.num == b.num;
        case Value::Number: return same_number(a.num, b.num);
        case Value::String: return a.str() == b.str();
        case Value::Obj: return same_object(a.obj, b.obj);
        default: return true;
    }
}

}  // namespace

const std::vector<uint8_t> Vm::kStackOps = {
    0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x35, 0x17, 0x18, 0x21,
    0x29, 0x68, 0x30, 0x31, 0x32, 0x36, 0x33, 0x37, 0x3F, 0x47, 0x48, 0x67, 0x49, 0x66, 0x4A, 0x4B,
    0x4C, 0x4D, 0x50, 0x51, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x87};

Vm::Exit Vm::stack_op(Step& s) {
    // Arithmetic on numbers, the common case, works on the stack in place:
    // no conversion can call a script, and no value needs to move.
    const size_t n = stack_.size();
    if (n >= 1 && stack_[n - 1].type == Value::Number && (s.op == 0x50 || s.op == 0x51)) {
        stack_[n - 1].num += s.op == 0x50 ? 1 : -1;  // Increment, Decrement
        return Exit::Normal;
    }
    if (n >= 2 && stack_[n - 1].type == Value::Number && stack_[n - 2].type == Value::Number) {
        double& x = stack_[n - 2].num;
        const double b = stack_[n - 1].num;
        bool done = true;
        switch (s.op) {
            case 0x0A: case 0x47: x += b; break;  // Add, Add2
            case 0x0B: x -= b; break;
            case 0x0C: x *= b; break;
            case 0x0D: if (b == 0 && s.swf4) done = false; else x /= b; break;
            case 0x3F: x = std::fmod(x, b); break;
            case 0x48: case 0x67: {               // Less2, Greater: NaN compares as undefined
                const double p = s.op == 0x48 ? x : b, q = s.op == 0x48 ? b : x;
                stack_[n - 2] = std::isnan(p) || std::isnan(q) ? Value() : Value::boolean(p < q);
                break;
            }
            default: done = false; break;
        }
        if (done) {
            stack_.pop_back();
            return Exit::Normal;
        }
    }
    switch (s.op) {
        case 0x0A: {  // Add (SWF 4): the first operand converts first, as with Less
            Value b = pop();
            double x = pop_num();
            push(Value::number(x + to_num(b)));
            break;
        }
        case 0x0B: { double b = pop_num(); push(Value::number(pop_num() - b)); break; }
        case 0x0C: { double b = pop_num(); push(Value::number(pop_num() * b)); break; }
        case 0x0D: {                                            // Divide
            double b = pop_num(), x = pop_num();
            if (b == 0 && s.swf4) push(Value::string("#ERROR#"));
            else push(Value::number(x / b));
            break;
        }
        case 0x0E: { double b = pop_num(); push(Value::boolean(pop_num() == b)); break; }  // Equals
        case 0x0F: {  // Less: unlike Equals, converts the first operand first
            Value b = pop();
            double x = pop_num();
            push(Value::boolean(x < to_num(b)));
            break;
        }
        case 0x10: { bool b = to_boolean(pop(), version_); push(Value::boolean(to_boolean(pop(), version_) && b)); break; }
        case 0x11: { bool b = to_boolean(pop(), version_); push(Value::boolean(to_boolean(pop(), version_) || b)); break; }
        case 0x12: push(Value::boolean(!to_boolean(pop(), version_))); break;  // Not
        case 0x13: { std::string b = to_string(pop()); push(Value::boolean(to_string(pop()) == b)); break; }
        case 0x14: push(Value::number(double(chars_of(to_string(pop()), version_).size()))); break;
        case 0x15: case 0x35: {                                 // StringExtract, MBStringExtract
            // Index (from 1) and count are 32-bit integers; a negative count takes the rest.
            double count = to_int32(pop_num()), index = to_int32(pop_num());
            auto cs = chars_of(to_string(pop()), version_);
            double from = std::max(0.0, index - 1);
            double n = count < 0 ? double(cs.size()) : count;
            from = std::min(from, double(cs.size()));
            double to = std::min(from + n, double(cs.size()));
            push(Value::string(text_of(cs, size_t(from), size_t(to), version_)));
            break;
        }
        case 0x17: pop(); break;                                // Pop
        case 0x18: push(Value::number(to_int32(pop_num()))); break;  // ToInteger
        case 0x21: {                                            // StringAdd
            std::string b = to_string(pop());
            std::string t = to_string(pop()) + b;
            cap(&t);
            push(Value::string(std::move(t)));
            break;
        }
        case 0x29: { std::string b = to_string(pop()); push(Value::boolean(to_string(pop()) < b)); break; }
        case 0x68: { std::string b = to_string(pop()); push(Value::boolean(to_string(pop()) > b)); break; }
        case 0x30: {                                            // RandomNumber
            double n = pop_num();
            push(Value::number(n >= 1 ? std::floor(std::rand() / (RAND_MAX + 1.0) * std::trunc(n)) : 0));
            break;
        }
        case 0x31: push(Value::number(double(chars_of(to_string(pop()), version_).size()))); break;
        case 0x32: case 0x36: {                                 // CharToAscii
            auto cs = chars_of(to_string(pop()), s.op == 0x36 ? 6 : version_);
            // A character beyond 16 bits (a surrogate pair) reads as U+FFFD.
            uint32_t c = cs.empty() ? 0 : cs[0] >= 0xD800 && cs[0] < 0xE000 ? 0xFFFD : cs[0];
            push(cs.empty() ? Value::number(version_ >= 7 ? NAN : 0) : Value::number(c));
            break;
        }
        case 0x33: case 0x37: {                                 // AsciiToChar
            uint32_t c = uint32_t(to_int32(pop_num())) & (s.op == 0x37 || version_ >= 6 ? 0xFFFF : 0xFF);
            push(Value::string(c ? text_of({c}, 0, 1, s.op == 0x37 ? 6 : version_) : std::string()));
            break;
        }
        case 0x3F: { double b = pop_num(); push(Value::number(std::fmod(pop_num(), b))); break; }
        case 0x47: {                                            // Add2
            // An object whose valueOf gives no primitive joins a string as
            // its text; beside anything else it is a number (NaN).
            Value b = pop();
            Value x = primitive(*this, pop());
            b = primitive(*this, b);
            if (x.type == Value::Obj && b.type == Value::String) x = Value::string(to_string(x));
            if (b.type == Value::Obj && x.type == Value::String) b = Value::string(to_string(b));
            if (x.type == Value::String || b.type == Value::String) {
                std::string t = to_string(x) + to_string(b);
                cap(&t);
                push(Value::string(std::move(t)));
            } else {
                push(Value::number(to_number(x, version_) + to_number(b, version_)));
            }
            break;
        }
        case 0x48: case 0x67: {                                 // Less2, Greater
            // An object (not a clip) that gives no primitive compares false;
            // the second operand is then never asked.
            auto plain = [](const Value& v) { return v.type == Value::Obj && !v.obj->clip.lock() && !v.obj->field.lock(); };
            Value b = pop();
            Value x = primitive(*this, pop());
            if (!plain(x)) b = primitive(*this, b);
            if (plain(x) || plain(b)) {
                push(Value::boolean(false));
                break;
            }
            if (s.op == 0x67) std::swap(x, b);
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
        case 0x4C: { Value v = stack_.empty() ? Value() : stack_.back(); push(v); break; }  // PushDuplicate
        case 0x4D: {                                            // StackSwap
            Value b = pop();
            Value x = pop();
            push(b);
            push(x);
            break;
        }
        case 0x50: push(Value::number(pop_num() + 1)); break;   // Increment
        case 0x51: push(Value::number(pop_num() - 1)); break;   // Decrement
        case 0x60: { int32_t b = to_int32(pop_num()); push(Value::number(to_int32(pop_num()) & b)); break; }
        case 0x61: { int32_t b = to_int32(pop_num()); push(Value::number(to_int32(pop_num()) | b)); break; }
        case 0x62: { int32_t b = to_int32(pop_num()); push(Value::number(to_int32(pop_num()) ^ b)); break; }
        case 0x63: {                                            // BitLShift
            int n = to_int32(pop_num()) & 31;
            push(Value::number(int32_t(uint32_t(to_int32(pop_num())) << n)));
            break;
        }
        case 0x64: { int n = to_int32(pop_num()) & 31; push(Value::number(to_int32(pop_num()) >> n)); break; }
        case 0x65: {                                            // BitURShift
            int n = to_int32(pop_num()) & 31;
            uint32_t r = uint32_t(to_int32(pop_num())) >> n;
            // SWF 8 and 9 movies get the bits back signed (-1 >>> 0 is -1).
            push(Value::number(version_ == 8 || version_ == 9 ? double(int32_t(r)) : double(r)));
            break;
        }
        case 0x87: {                                            // StoreRegister
            if (Value* v = reg(s.f, s.a.u8())) *v = stack_.empty() ? Value() : stack_.back();
            break;
        }
    }
    return Exit::Normal;
}

// Push: about half of all actions, so it has an entry of its own in the
// action table rather than a case in the family's switch. Constants and
// numbers, nearly all that compilers push, are read here; the rest in
// push_other, which keeps this function small.
Vm::Exit Vm::push_op(Step& s) {
    Reader& a = s.a;
    while (a.remaining() > 0 && a.ok()) {
        uint8_t type = a.u8();
        if (type == 8 || type == 9) {
            size_t k = type == 8 ? a.u8() : a.u16();
            if (!a.ok()) break;
            const std::vector<Value>& pool = *s.f.pool;
            if (k < pool.size()) push(pool[k]);
            else push(Value());
        } else if (type == 6) {
            double d = a.f64();
            if (a.ok()) push(Value::number(d));
        } else {
            push_other(s, type);
        }
    }
    return Exit::Normal;
}

void Vm::push_other(Step& s, uint8_t type) {
    Value v;
    switch (type) {
        case 0: v = Value::string(decode(s.a.str())); break;
        case 1: v.type = Value::Number; v.num = s.a.f32(); break;
        case 2: v.type = Value::Null; break;
        case 3: break;
        case 4: {
            if (Value* rv = reg(s.f, s.a.u8())) v = *rv;
            break;
        }
        case 5: v.type = Value::Bool; v.num = s.a.u8() != 0; break;
        case 7: v.type = Value::Number; v.num = int32_t(s.a.u32()); break;
        default: s.a.skip(s.a.remaining()); break;
    }
    if (s.a.ok()) push(std::move(v));
}

}  // namespace avm1
}  // namespace swf
