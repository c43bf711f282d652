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
namespace avm1 {

constexpr int kMaxCallDepth = 400;  // native nesting; the native stack of a 1 MB thread must hold it
constexpr size_t kMaxStack = 65536;
constexpr size_t kMaxObjects = 200000;
constexpr size_t kMaxArray = 1 << 20;
constexpr size_t kMaxString = 1 << 24;

struct Vm::Frame {
    std::shared_ptr<Clip> clip;  // the timeline that timeline actions act on
    std::shared_ptr<Clip> base;
    std::vector<Object*> scope;  // innermost last; _global is implied
    Object* locals = nullptr;    // where DefineLocal writes
    Value self;
    Value callee;
    std::vector<Value> regs;     // DefineFunction2's own; the rest are the movie's four
    std::shared_ptr<std::vector<Value>> pool;
};

// One action as its handler sees it.
struct Vm::Step {
    Frame& f;
    uint8_t op;
    Reader a;        // the action's own bytes
    Reader& r;       // the block: jumps move it, With, Try and functions take their bodies from it
    size_t size;     // of the block
    Value* result;   // what Return and Throw hand back
    bool swf4;       // SWF 4 rules: comparisons give 1 or 0
};

std::string lower(std::string s);
void cap(std::string* s);  // to the longest string a script may build

// The underscore properties of movie clips (clip_properties.cpp), any
// letter case; GetProperty and SetProperty number the first 22.
extern const char* const kPropertyNames[22];
bool get_clip_property(Vm& vm, Clip& c, const std::string& name, Value* out);
bool set_clip_property(Vm& vm, Clip& c, const std::string& name, double v, bool truth);

}  // namespace avm1
}  // namespace swf
