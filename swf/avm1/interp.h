// The interpreter's insides, shared by vm.cpp, variables.cpp, exec.cpp and
// the action families in ops_*.cpp: the frame of a running block, one
// action as its handler sees it, limits and the helpers several share.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "swf/avm1/avm1.h"
#include "swf/format/reader.h"

namespace swf {
struct DisplayObject;
namespace avm1 {

constexpr int kMaxCallDepth = 400;  // native nesting; the native stack of a 1 MB thread must hold it
constexpr size_t kMaxArray = 1 << 20;
constexpr size_t kMaxString = 1 << 24;
// What the memory budget counts for an object and a property: the
// structures and what the allocator adds to them.
constexpr size_t kObjectBytes = sizeof(Object) + 32;
constexpr size_t kPropertyBytes = sizeof(std::pair<const std::string, Property>) + 48;

struct Vm::Frame {
    std::shared_ptr<Clip> clip;  // the timeline that timeline actions act on
    std::shared_ptr<Clip> base;
    bool base_was_removed = false;  // when the block began: such a block is not stopped for it
    bool no_target = false;      // a tellTarget named nothing: `clip` is _root meanwhile
    std::vector<Object*> scope;  // innermost last; _global is implied
    // A function's activation object (its local variables), made when
    // first needed; until then its place in `scope` holds nullptr and the
    // variables are kept in `vars`, by key. Nothing but the function's own
    // code can reach them until a function defined in it captures the
    // scope chain, so most calls never make the object.
    Object* locals = nullptr;
    int locals_at = -1;          // -1: frame code, whose locals go to the timeline
    struct Var {
        std::string key;
        Value value;
    };
    std::vector<Var> vars;
    Value self;
    Value callee;
    Value caller;                // the function that called this one
    Args* args = nullptr;        // the call's arguments
    Object* home = nullptr;      // where `super` looks from
    Object* arguments = nullptr;  // made once, when first asked for
    Object* super = nullptr;
    // `arguments` and `super` as variables, made when first named.
    bool want_arguments = false, want_super = false;
    // `this` as a variable: not in a DefineFunction2 that preloads or suppresses it.
    bool want_this = true;
    std::vector<Value> regs;     // DefineFunction2's own; the rest are the movie's four
    std::shared_ptr<std::vector<Value>> pool;
    std::vector<Value> held;     // values a block keeps while more code runs (a try's pending result)
    long jump_to = 0;            // Exit::Jump's target, from the start of the block it left

    // Back to a new frame, every field, keeping the room of the vectors.
    void reset() {
        clip.reset();
        base.reset();
        base_was_removed = no_target = false;
        scope.clear();
        locals = nullptr;
        locals_at = -1;
        vars.clear();
        self = callee = caller = Value();
        args = nullptr;
        home = arguments = super = nullptr;
        want_arguments = want_super = false;
        want_this = true;
        regs.clear();
        pool.reset();
        held.clear();
        jump_to = 0;
    }
};

class Vm::CallFrame {
public:
    explicit CallFrame(Vm& vm) : vm_(vm) {
        if (vm.spare_frames_.empty()) {
            f_ = std::make_unique<Frame>();
        } else {
            f_ = std::move(vm.spare_frames_.back());
            vm.spare_frames_.pop_back();
        }
    }
    ~CallFrame() {
        f_->reset();
        vm_.spare_frames_.push_back(std::move(f_));
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;
    Frame& operator*() { return *f_; }

private:
    Vm& vm_;
    std::unique_ptr<Frame> f_;
};

class Vm::Entry {
public:
    Entry(Vm& vm, int* budget, int limit);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    Vm& vm_;
    MemoryScope memory_;
};

// One action as its handler sees it.
struct Vm::Step {
    Frame& f;
    uint8_t op;
    Reader a;        // the action's own bytes
    Reader& r;       // the block: jumps move it, With, Try and functions take their bodies from it
    size_t size;     // of the block
    Value* result;   // what Return and Throw hand back
    bool swf4;       // swf4_rules() when the block started: division by zero gives "#ERROR#"
};

void cap(std::string* s);  // to the longest string a script may build

// The underscore properties of movie clips (clip_properties.cpp), any
// letter case; GetProperty and SetProperty number the first 22.
extern const char* const kPropertyNames[22];
// The placed object behind a clip (nullptr for the main timeline).
DisplayObject* display_of(const Clip& c);
DisplayObject* display_of(const text::TextField& f);  // text_field.cpp
std::shared_ptr<text::TextField> field_of(const Value& v);  // the text field a value names, if any
bool get_clip_property(Vm& vm, Clip& c, const std::string& name, Value* out);
// A clip's or text field's path in dots ("_level0.a.b"), false for other objects (vm.cpp).
bool display_path(const Object* o, std::string* out);
// A clip's target path, "/a/b" by instance names ("/": the main timeline).
std::string target_of(const Clip& c);
bool set_clip_property(Vm& vm, Clip& c, const std::string& name, const Value& v);
// The placement every display object has (_x, _y, _xscale, _yscale,
// _rotation, _alpha, _visible), by lower-case name.
bool get_display_property(const DisplayObject* o, const std::string& k, Value* out);
bool set_display_property(DisplayObject* o, const std::string& k, double v);
// _focusrect of a clip or field as a script sets it: -1 (not set, read as
// null) for undefined and null, else 0 or 1; and as it reads.
int8_t focus_rect_of(Vm& vm, const Value& v);
Value focus_rect_value(int8_t r);
// Text fields' own properties (text_field.cpp), any letter case.
bool get_field_property(Vm& vm, const std::shared_ptr<text::TextField>& f, const std::string& name, Value* out);
bool set_field_property(Vm& vm, const std::shared_ptr<text::TextField>& f, const std::string& name, const Value& v);
// New text in a field, from a script or typed: its layout and the variable
// it shows (as HTML when the field is) follow.
void text_changed(Vm& vm, text::TextField& f);
// A field shows the variable it names; a variable not there yet takes the
// field's text when it has some.
void follow_variable(Vm& vm, text::TextField& f);

}  // namespace avm1
}  // namespace swf
