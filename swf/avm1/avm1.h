// swf/avm1 owns ActionScript 1 and 2: the interpreter, values and their
// conversions, and the built-in classes.
//
// ActionScript 1/2 (AVM1): values, objects and the action interpreter.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace swf {

struct Clip;

namespace avm1 {

struct Object;

// Strings are shared, not copied, and all of them together stay within a
// budget: past it new strings come out empty.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string s);
    const std::string& get() const;

private:
    std::shared_ptr<const std::string> p_;
};

struct Value {
    enum Type : uint8_t { Undefined, Null, Bool, Number, String, Obj };
    Type type = Undefined;
    double num = 0;
    SharedText text;
    Object* obj = nullptr;

    const std::string& str() const { return text.get(); }
    static Value boolean(bool b) { Value v; v.type = Bool; v.num = b; return v; }
    static Value number(double n) { Value v; v.type = Number; v.num = n; return v; }
    static Value string(std::string s) { Value v; v.type = String; v.text = SharedText(std::move(s)); return v; }
    static Value object(Object* o) {
        Value v;
        if (o) { v.type = Obj; v.obj = o; }
        return v;
    }
    static Value null() { Value v; v.type = Null; return v; }
};

// Conversions that depend only on the movie's version.
double to_number(const Value& v, int version);  // objects give NaN
bool to_boolean(const Value& v, int version);
int32_t to_int32(double d);
// Number text as trace prints it: integers without a fraction, otherwise
// 15 significant digits, exponents without leading zeros.
std::string number_text(double n);
double parse_number(const std::string& s, int version);  // ToNumber of a string

class Vm;
using Native = Value (*)(Vm& vm, const Value& self, std::vector<Value>& args);

// A function written in ActionScript: its body lies in the movie data.
struct Function {
    const uint8_t* code = nullptr;
    size_t size = 0;
    std::vector<std::string> params;
    std::vector<uint8_t> param_regs;  // DefineFunction2: 0 = a variable
    int reg_count = 4;
    uint16_t flags = 0;
    bool v2 = false;
    std::vector<Object*> scope;       // the scope chain where it was defined
    std::shared_ptr<std::vector<Value>> pool;
    std::weak_ptr<Clip> target;
};

struct Property {
    std::string name;  // as first written
    Value value;
    uint64_t order = 0;   // creation order: for..in lists the newest first
    bool hidden = false;  // left out of for..in
};

struct Object {
    std::map<std::string, Property> props;  // by key (lower case below SWF 7)
    Object* proto = nullptr;
    bool is_array = false;
    std::vector<Value> elems;  // arrays
    Native native = nullptr;
    std::unique_ptr<Function> fn;
    Value prim;                // String, Number and Boolean objects
    std::weak_ptr<Clip> clip;  // a timeline's own object
    Object* super_proto = nullptr;  // a "super" object: the prototype above which it looks
    Value super_this;
    std::vector<Object*> interfaces;  // a prototype's: what its class implements
    bool marked = false;
};

// Callbacks into the timelines.
class Host {
public:
    virtual ~Host() = default;
    virtual void goto_frame(const std::shared_ptr<Clip>& clip, int frame, bool play) = 0;
    virtual std::shared_ptr<Clip> root() = 0;
    virtual void trace(const std::string& text) = 0;
    virtual double movie_time_ms() = 0;  // getTimer: time played, in whole ticks
};

class Vm {
public:
    Vm(Host* host, int version);
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    // Runs one block of frame actions on `clip`; `budget` counts actions
    // against the movie's per-tick limit.
    void run(const std::shared_ptr<Clip>& clip, const uint8_t* code, size_t size, int* budget, int limit);
    // Frees objects that no live timeline reaches.
    void collect(const std::vector<Clip*>& live);

    int version() const { return version_; }
    std::string to_string(const Value& v);
    double to_num(const Value& v);
    Value get_member(const Value& base, const std::string& name);
    void set_member(const Value& base, const std::string& name, const Value& v, bool hidden = false);
    Value call(const Value& fn, const Value& self, std::vector<Value>& args);
    Object* new_object(Object* proto);
    Object* new_array(std::vector<Value> elems);
    Object* clip_object(const std::shared_ptr<Clip>& clip);
    Object* array_proto() const { return array_proto_; }

    struct Frame;
    enum class Exit { Normal, Return, Throw, Abort };

private:
    Exit exec(Frame& f, const uint8_t* code, size_t size, Value* result);
    Exit nested(Frame& f, const uint8_t* code, size_t size, Value* result);
    Value get_variable(Frame& f, const std::string& name);
    void set_variable(Frame& f, const std::string& name, const Value& v);
    Value resolve_path(Frame& f, const std::string& path);
    void retarget(Frame& f, const std::shared_ptr<Clip>& clip);
    Value lookup(Object* o, const std::string& name, bool* found);
    Object* define_function(Frame& f, Function fn, const std::string& name);
    Value construct(const Value& ctor, std::vector<Value>& args);
    bool instance_of(const Value& o, const Value& ctor);
    std::string key(const std::string& name) const;
    void install_globals();
    Object* native(Native fn);

    Host* host_;
    int version_;
    int depth_ = 0;
    int* budget_ = nullptr;
    int limit_ = 0;
    std::vector<Value> stack_;  // shared by every block and call, as in the player
    Value regs_[4];             // the movie's registers
    std::vector<std::unique_ptr<Object>> heap_;
    size_t live_after_collect_ = 0;
    uint64_t next_order_ = 0;
    Object* pending_home_ = nullptr;  // a call through "super": the callee's own super starts above it
    Object* global_ = nullptr;
    Object* object_proto_ = nullptr;
    Object* function_proto_ = nullptr;
    Object* array_proto_ = nullptr;
    Object* string_proto_ = nullptr;
    Object* number_proto_ = nullptr;
    Object* boolean_proto_ = nullptr;
    Object* clip_proto_ = nullptr;
    Object* array_ctor_ = nullptr;
    friend struct Builtins;
};

}  // namespace avm1
}  // namespace swf
