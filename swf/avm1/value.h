// AVM1 values and the conversions between them that depend only on the
// movie's version (those that may call scripts live on the Vm).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swf {
namespace avm1 {

struct Object;

// The memory that the scripts of one player hold: strings as they are
// made and freed, objects as the collector last measured them plus what
// was made since. A request past `limit` is refused (a string comes out
// empty, an object is not made) and `refused` is set: the interpreter
// then stops the running script.
struct ScriptMemory {
    size_t limit = size_t(128) << 20;
    size_t strings = 0;
    size_t heap = 0;
    bool refused = false;
    size_t used() const { return strings + heap; }
    bool fits(size_t more) const { return more <= limit && used() <= limit - more; }
};

// While one lives, strings made on this thread count against `memory`
// (a player's interpreter sets it around everything it runs).
class MemoryScope {
public:
    explicit MemoryScope(const std::shared_ptr<ScriptMemory>& memory);
    ~MemoryScope();
    MemoryScope(const MemoryScope&) = delete;
    MemoryScope& operator=(const MemoryScope&) = delete;

private:
    const std::shared_ptr<ScriptMemory>* previous_;
};

// Strings are shared, not copied, and count against the memory of the
// player that made them (see MemoryScope). A player's values never leave
// the thread that runs it, so the count of holders is a plain number:
// every value pushed or popped copies or drops one, and an atomic count
// cost more than the rest of such an action.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string s);
    SharedText(const SharedText& o) : p_(o.p_) {
        if (p_) ++p_->holders;
    }
    SharedText(SharedText&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    SharedText& operator=(const SharedText& o) {
        Rep* q = o.p_;  // before release(), which clears o.p_ when o is this
        if (q) ++q->holders;
        release();
        p_ = q;
        return *this;
    }
    SharedText& operator=(SharedText&& o) noexcept {
        if (this != &o) {
            release();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    ~SharedText() { release(); }
    const std::string& get() const { return p_ ? p_->text : empty(); }

private:
    struct Rep {
        std::string text;
        size_t holders = 1;
        size_t charged = 0;                    // to `memory`, when there is one
        std::shared_ptr<ScriptMemory> memory;
    };
    void release() {
        if (p_ && --p_->holders == 0) destroy(p_);
        p_ = nullptr;
    }
    static void destroy(Rep* r);
    static const std::string& empty();
    Rep* p_ = nullptr;
};

struct Value {
    enum Type : uint8_t { Undefined, Null, Bool, Number, String, Obj };
    // The two pointers are kept apart: a value is moved field by field as
    // it was written, and a copy that took both in one wide load from two
    // narrow stores waited for them.
    Type type = Undefined;
    SharedText text;
    double num = 0;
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
    // What a native constructor returns to make `new` give undefined (a
    // BitmapData too large, say).
    static Value no_object() { Value v; v.num = 1; return v; }
    bool is_no_object() const { return type == Undefined && num == 1; }
};

double to_number(const Value& v, int version);  // objects give NaN
bool to_boolean(const Value& v, int version);
int32_t to_int32(double d);
// A double to int32 as the x86 conversion the player uses in some setters
// does it: truncated, and anything out of range (NaN and infinities too)
// becomes INT32_MIN.
int32_t to_int32_x86(double d);
// Number text as trace prints it: integers without a fraction, otherwise
// 15 significant digits, exponents without leading zeros.
std::string number_text(double n);
double parse_number(const std::string& s, int version);  // ToNumber of a string

// Strings count characters, not bytes: they are UTF-8 text (that of SWF 5
// and older movies decoded from the system's code page as it is read),
// counted in UTF-16 units as the player holds them (a character past
// U+FFFF is two).
std::vector<uint32_t> chars_of(const std::string& s, int version);
std::string text_of(const std::vector<uint32_t>& cs, size_t from, size_t to, int version);

}  // namespace avm1
}  // namespace swf
