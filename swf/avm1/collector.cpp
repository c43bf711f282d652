// The garbage collector: marks what the roots reach, frees the rest and
// measures what is left against the memory budget.
#include <algorithm>

#include "swf/avm1/interp.h"

namespace swf {
namespace avm1 {
namespace {

// Frees script objects by mark and sweep. A collection gathers roots from the globals, built-in
// prototypes, objects of living clips and fields, call frames, stack, registers, the pending
// thrown value and whatever the host holds, then marks everything reachable from them. Unmarked
// objects are dropped from the heap, which owns them, and the survivors are measured to set the
// thresholds for the next run. A reference kept in a new place must be added to the roots or to
// the marking, or its object is freed while still in use.
constexpr size_t kMinObjectsBetween = 10000;
constexpr size_t kMinBytesBetween = size_t(8) << 20;

// An estimate, not an exact count: containers are charged per entry, and property names by their
// length on top.
size_t bytes_of(const Object& o) {
    size_t n = kObjectBytes + o.props.size() * kPropertyBytes;
    for (const auto& kv : o.props) n += kv.first.size();
    n += o.watches.size() * (sizeof(std::pair<const std::string, Watch>) + 48);
    if (o.fn) n += sizeof(Function) + o.fn->scope.size() * sizeof(Object*) + o.fn->params.size() * 40;
    if (o.data) n += o.data->bytes();
    return n;
}

}  // namespace

// Works through an explicit list instead of recursing, so a long chain of objects cannot exhaust
// the native stack.
void Vm::mark(std::vector<Object*>& work) {
    auto add = [&work](const Value& v) {
        if (v.type == Value::Obj) work.push_back(v.obj);
    };
    while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        // Null pointers may be pushed freely because they are dropped here; the mark test is what
        // ends cycles.
        if (!o || o->marked) continue;
        o->marked = true;
        work.push_back(o->proto);
        for (auto& kv : o->props) {
            add(kv.second.value);
            add(kv.second.getter);
            add(kv.second.setter);
        }
        for (auto& kv : o->watches) {
            add(kv.second.fn);
            add(kv.second.user);
        }
        if (o->data) o->data->visit(work);
        add(o->prim);
        add(o->super_this);
        work.push_back(o->super_proto);
        work.insert(work.end(), o->interfaces.begin(), o->interfaces.end());
        if (o->fn) {
            work.insert(work.end(), o->fn->scope.begin(), o->fn->scope.end());
            work.push_back(o->fn->target);
        }
    }
}

void Vm::collect() {
    if (heap_grown()) collect_now();
}

void Vm::collect_now() {
    MemoryScope scope(memory_);
    std::vector<Object*> work{global_, pending_home_};
    work.insert(work.end(), std::begin(protos_), std::end(protos_));
    for (auto& o : heap_) {
        // Marks left from the last run must go first, or dead objects would pass as reached and
        // their references would not be followed.
        o->marked = false;
        if (!o->clip.expired() || !o->field.expired()) work.push_back(o.get());  // a living clip's or field's own object
    }
    auto add = [&work](const Value& v) {
        if (v.type == Value::Obj) work.push_back(v.obj);
    };
    for (const Frame* f : frames_) {
        work.insert(work.end(), f->scope.begin(), f->scope.end());
        work.insert(work.end(), {f->locals, f->home, f->arguments, f->super});
        for (const Value* v : {&f->self, &f->callee, &f->caller}) add(*v);
        if (f->args)
            for (const Value& v : *f->args) add(v);
        for (const Value& v : f->regs) add(v);
        for (const Frame::Var& v : f->vars) add(v.value);
        for (const Value& v : f->held) add(v);
    }
    for (const Value& v : stack_) add(v);
    for (const Value& v : regs_) add(v);
    add(thrown_);
    host_->held_objects(&work);
    mark(work);
    heap_.erase(std::remove_if(heap_.begin(), heap_.end(), [](const std::unique_ptr<Object>& o) { return !o->marked; }),
                heap_.end());
    size_t bytes = 0;
    for (const auto& o : heap_) bytes += bytes_of(*o);
    memory_->heap = bytes;
    // Next time when the heap has doubled, and well before the budget runs out.
    size_t used = memory_->used();
    // The sizes are unsigned, so a heap already over the limit must give 0 here rather than wrap
    // round.
    size_t headroom = memory_->limit > used ? memory_->limit - used : 0;
    // With 4000 objects left the next threshold is 14000; with 50000 it is 100000.
    next_collect_objects_ = heap_.size() + std::max(heap_.size(), kMinObjectsBetween);
    // With 20 MB used of a 30 MB limit the step is 5 MB, half the headroom, rather than 20.
    next_collect_bytes_ = used + std::min(std::max(used, kMinBytesBetween), headroom / 2);
}

}  // namespace avm1
}  // namespace swf
