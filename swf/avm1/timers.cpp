// setInterval, setTimeout and their clear functions: callbacks that the
// timelines run after each frame, when they are due.
#include <cmath>
#include <map>

#include "swf/avm1/builtins.h"
#include "swf/avm1/interp.h"

namespace swf {
namespace avm1 {
namespace {

constexpr size_t kMaxTimers = 10000;
constexpr int kMaxCallsPerRun = 10;  // a 1 ms interval cannot starve drawing

struct Timer {
    double due = 0, interval = 0;
    bool repeat = false;
    Value fn;           // the function form: setInterval(fn, ms, ...)
    Value target;       // the method form: setInterval(obj, "name", ms, ...)
    std::string method;
    Args args;
};

// Kept on _global, so the collector reaches every callback and argument.
struct Timers : NativeData {
    std::map<int, Timer> list;  // by id
    int next_id = 1;
    void visit(std::vector<Object*>& out) const override {
        for (const auto& kv : list) {
            for (const Value* v : {&kv.second.fn, &kv.second.target})
                if (v->type == Value::Obj) out.push_back(v->obj);
            for (const Value& a : kv.second.args)
                if (a.type == Value::Obj) out.push_back(a.obj);
        }
    }
};

Timers* timers_of(Vm& vm) { return global_part<Timers>(vm.global()); }

bool is_function(const Value& v) { return v.type == Value::Obj && (v.obj->fn || v.obj->native); }

Value add_timer(Vm& vm, Args& a, bool repeat) {
    Timers* t = timers_of(vm);
    if (!t || t->list.size() >= kMaxTimers) return Value();
    Timer timer;
    size_t at;
    if (is_function(arg(a, 0))) {
        timer.fn = a[0];
        at = 1;
    } else if (arg(a, 0).type == Value::Obj) {
        timer.target = a[0];
        timer.method = vm.to_string(arg(a, 1));
        at = 2;
    } else {
        return Value();
    }
    if (a.size() <= at || a[at].type == Value::Undefined) return Value();
    double ms = vm.to_num(a[at]);
    timer.interval = std::isfinite(ms) && ms > 0 ? std::min(ms, 1e9) : 0;
    timer.repeat = repeat;
    timer.due = vm.host().movie_time_ms() + timer.interval;
    timer.args.assign(a.begin() + long(at) + 1, a.end());
    int id = t->next_id++;
    t->list.emplace(id, std::move(timer));
    return Value::number(id);
}

Value set_interval(Vm& vm, const Value&, Args& a) { return add_timer(vm, a, true); }
Value set_timeout(Vm& vm, const Value&, Args& a) { return add_timer(vm, a, false); }

Value clear_timer(Vm& vm, const Value&, Args& a) {
    if (Timers* t = timers_of(vm)) {
        double id = arg_num(vm, a, 0);
        if (std::isfinite(id) && std::fabs(id) < 1e9) t->list.erase(int(id));
    }
    return Value();
}

}  // namespace

void Vm::run_timers(double now_ms, int* budget, int limit) {
    Entry entry(*this, budget, limit);
    Timers* t = timers_of(*this);
    if (!t) return;
    for (int calls = 0; calls < kMaxCallsPerRun; ++calls) {
        // The earliest due, the first made among equals.
        auto next = t->list.end();
        for (auto it = t->list.begin(); it != t->list.end(); ++it)
            if (it->second.due <= now_ms && (next == t->list.end() || it->second.due < next->second.due)) next = it;
        if (next == t->list.end()) return;
        Timer timer = next->second;  // the callback may clear or add timers
        if (timer.repeat) {
            // An interval shorter than a millisecond counts as one.
            next->second.due += std::max(timer.interval, 1.0);
            if (next->second.due < now_ms - 1000) next->second.due = now_ms;
        } else {
            t->list.erase(next);
        }
        Args args = std::move(timer.args);
        if (timer.fn.type == Value::Obj) call(timer.fn, Value(), args);
        else call(get_member(timer.target, timer.method), timer.target, args);
        report_thrown();  // one callback's exception leaves the others due to run
    }
}

void install_timers(Vm& vm) {
    vm.methods(vm.global(), {{"setInterval", set_interval}, {"setTimeout", set_timeout},
                             {"clearInterval", clear_timer}, {"clearTimeout", clear_timer}});
}

}  // namespace avm1
}  // namespace swf
