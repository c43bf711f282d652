// The action loop: reads one action at a time, checks its length and hands
// it to its family (ops_*.cpp); the stack and register helpers they share.
#include <array>

#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

// Each entry of the action table calls its handler directly: a plain
// function, so the call needs no test for a virtual member, and the
// handler's body may be inlined into it.
using Handler = Vm::Exit (*)(Vm&, Vm::Step&);
template <Vm::Exit (Vm::*handler)(Vm::Step&)>
Vm::Exit run_op(Vm& vm, Vm::Step& s) {
    return (vm.*handler)(s);
}

}  // namespace

// A count, then that many values.
Args Vm::pop_args() {
    double n = to_number(pop(), version_);
    Args args;
    if (!spare_args_.empty()) {
        args = std::move(spare_args_.back());
        spare_args_.pop_back();
    }
    for (size_t k = 0; k < n && !stack_.empty() && k < kMaxStack; ++k) args.push_back(pop());
    return args;
}

void Vm::keep_args(Args&& args) {
    args.clear();
    if (spare_args_.size() < kMaxCallDepth) spare_args_.push_back(std::move(args));
}

Value* Vm::reg(Frame& f, size_t i) {
    if (i < f.regs.size()) return &f.regs[i];
    return i < 4 ? &regs_[i] : nullptr;
}

// With and Try blocks nest like calls and share their depth limit.
Vm::Exit Vm::nested(Frame& f, const uint8_t* code, size_t size, Value* result) {
    if (depth_ >= kMaxCallDepth) return Exit::Abort;
    ++depth_;
    Exit e = exec(f, code, size, result);
    --depth_;
    return e;
}

Vm::Exit Vm::exec(Frame& f, const uint8_t* code, size_t size, Value* result) {
    static const std::array<Handler, 256> handlers = [] {
        std::array<Handler, 256> t{};
        auto add = [&t](const std::vector<uint8_t>& ops, Handler h) {
            for (uint8_t op : ops) t[op] = h;
        };
        add(kStackOps, &run_op<&Vm::stack_op>);
        add(kMemberOps, &run_op<&Vm::member_op>);
        add(kControlOps, &run_op<&Vm::control_op>);
        add(kTimelineOps, &run_op<&Vm::timeline_op>);
        // The commonest actions skip their family's switch.
        t[0x96] = &run_op<&Vm::push_op>;
        t[0x1C] = &run_op<&Vm::get_variable_op>;
        t[0x1D] = &run_op<&Vm::set_variable_op>;
        t[0x4E] = &run_op<&Vm::get_member_op>;
        t[0x4F] = &run_op<&Vm::set_member_op>;
        t[0x99] = t[0x9D] = &run_op<&Vm::jump_op>;
        return t;
    }();
    Reader r(code, size);
    // Function bodies are SWF 5 code even in an SWF 4 movie.
    bool swf4 = swf4_rules();
    frames_.push_back(&f);
    struct Leave {
        std::vector<Frame*>& frames;
        ~Leave() { frames.pop_back(); }
    } leave{frames_};
    while (r.remaining() > 0) {
        // Between actions nothing but the roots holds an object, unless a
        // native function is running further out.
        if (pinned_ == 0 && heap_grown()) collect_now();
        if (memory_->refused) abort();
        if (aborting_) return Exit::Abort;
        if (++*budget_ > limit_ || ((*budget_ & 0xFFF) == 0 && over_time())) {
            abort();
            return Exit::Abort;
        }
        if (f.clip && f.clip->removed) check_target(f);
        uint8_t op = r.u8();
        if (op == 0) break;
        size_t len = op >= 0x80 ? r.u16() : 0;
        if (!r.ok() || len > r.remaining()) break;
        Step s{f, op, Reader(r.here(), len), r, size, result, swf4};
        r.skip(len);
        Handler h = handlers[op];
        if (!h) continue;  // not run: skipped by its length
        Exit e = h(*this, s);
        if (e != Exit::Normal) return e;
        if (throwing_) {  // from a function this action called
            throwing_ = false;
            *result = std::move(thrown_);
            thrown_ = Value();
            return Exit::Throw;
        }
    }
    return Exit::Normal;
}

}  // namespace avm1
}  // namespace swf
