// swf/avm1 owns ActionScript 1 and 2: the interpreter, values and their
// conversions, and the built-in classes.
//
// value.h      values and the conversions that need no interpreter
// avm1.h       objects, functions, the host callbacks and the Vm's public
//              helpers (this file)
// interp.h     the interpreter's insides, shared by the ops_*.cpp files
// builtins.h   the built-in classes: one install_<family> function per file,
//              called in order from one list
#pragma once
#include <chrono>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "swf/avm1/machine.h"
#include "swf/avm1/value.h"
#include "swf/format/reader.h"
#include "swf/text/text.h"

namespace swf {

struct Clip;
namespace text {
struct TextField;
class FontSet;
}  // namespace text
struct SoundDef;
namespace audio {
struct SoundTransform;
}

namespace avm1 {

class Vm;
constexpr size_t kMaxStack = 65536;  // values on the action stack
// ASCII only, as the C locale folds: the bytes of UTF-8 text stay as they are.
inline char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
std::string lower(std::string s);  // folded letter by letter
using Args = std::vector<Value>;
using Native = Value (*)(Vm& vm, const Value& self, Args& args);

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
    Object* target = nullptr;  // the object of the clip it was defined on
};

// Property attributes as ASSetPropFlags numbers them: the first three, then
// bits that keep a property out of sight of movies older than a version.
enum : uint16_t {
    kDontEnum = 1,    // left out of for..in
    kDontDelete = 2,
    kReadOnly = 4,
    kVersion6 = 0x80,
    kVersion7 = 0x400,
    kVersion8 = 0x1000,
    kVersion9 = 0x2000,
    kVersion10 = 0x4000,
};

struct Property {
    std::string name;  // as first written
    Value value;
    Value getter, setter;  // addProperty: reads and writes go through these functions
    uint64_t order = 0;    // creation order: for..in lists the newest first
    uint16_t flags = 0;
};

// Object.watch: a function that sees each write of one name.
struct Watch {
    Value fn, user;
    uint64_t order = 0;  // counts its nested runs while the name has no property
};

// What a built-in class keeps in its objects beyond properties (a Date's
// time, an XML node's links). `visit` names the objects it holds, and
// `bytes` the memory it takes, for the collector.
struct NativeData {
    virtual ~NativeData() = default;
    virtual void visit(std::vector<Object*>& out) const { (void)out; }
    virtual size_t bytes() const { return 0; }
};

// Keys are short, and most differ in length or first letter: those are
// told apart without a call to compare the rest. (A map of a few
// properties compares its keys one by one rather than hashing.)
struct SameKey {
    bool operator()(const std::string& a, const std::string& b) const {
        return a.size() == b.size() &&
               (a.empty() || (a[0] == b[0] && (a.size() == 1 || std::memcmp(&a[1], &b[1], a.size() - 1) == 0)));
    }
};

struct Object {
    // By key (lower case below SWF 7); unordered, as for..in and every other
    // listing go by each property's `order`.
    std::unordered_map<std::string, Property, std::hash<std::string>, SameKey> props;
    Object* proto = nullptr;
    bool is_array = false;  // elements are properties "0", "1", ...; "length" follows them
    Native native = nullptr;
    std::unique_ptr<Function> fn;
    Value prim;                // String, Number and Boolean objects
    std::weak_ptr<Clip> clip;  // a timeline's own object, and
    std::string path;          // the clip's target path when the object was made
    std::weak_ptr<text::TextField> field;  // a text field's own object
    Object* super_proto = nullptr;  // a "super" object: the prototype above which it looks
    Value super_this;
    std::vector<Object*> interfaces;  // a prototype's: what its class implements
    std::unique_ptr<NativeData> data;
    std::map<std::string, Watch> watches;  // by key
    bool marked = false;
};

// The native data of a built-in class's object, if `v` is one.
template <class T>
T* data_of(const Value& v) {
    return v.type == Value::Obj ? dynamic_cast<T*>(v.obj->data.get()) : nullptr;
}

// Gives a constructor's object its native data, refused (false) when it
// holds another class's: XML nodes point at each other as nodes, and one
// turned into a Color under its tree would break every walk of it.
inline bool give_data(Object* o, std::unique_ptr<NativeData> d) {
    const NativeData* had = o->data.get();
    if (had && typeid(*had) != typeid(*d)) return false;
    o->data = std::move(d);
    return true;
}

// What built-in classes keep for the whole movie (timers, registered
// classes), on _global where the collector sees it: a part per class.
struct GlobalParts : NativeData {
    std::vector<std::unique_ptr<NativeData>> parts;
    void visit(std::vector<Object*>& out) const override {
        for (const auto& p : parts) p->visit(out);
    }
    size_t bytes() const override {
        size_t n = 0;
        for (const auto& p : parts) n += p->bytes();
        return n;
    }
};

// The class's part of _global's data, made on first use when `make`;
// null when _global holds data of another kind.
template <class T>
T* global_part(Object* global, bool make = true) {
    auto* all = dynamic_cast<GlobalParts*>(global->data.get());
    if (!all) {
        if (global->data || !make) return nullptr;
        global->data = std::make_unique<GlobalParts>();
        all = static_cast<GlobalParts*>(global->data.get());
    }
    for (const auto& p : all->parts)
        if (auto* t = dynamic_cast<T*>(p.get())) return t;
    if (!make) return nullptr;
    all->parts.push_back(std::make_unique<T>());
    return static_cast<T*>(all->parts.back().get());
}

// What the keyboard and the mouse say, kept by the host as input comes.
struct Input {
    float mouse_x = 0, mouse_y = 0;  // stage twips
    bool keys[256] = {};             // held down, by key code
    int last_code = 0, last_ascii = 0;
    bool caps_lock = false, num_lock = false, scroll_lock = false;
    bool mouse_hidden = false;       // Mouse.hide
};

// How the movie fits the host's window (Stage.scaleMode, Stage.align) and
// the window's size in pixels.
struct StageView {
    enum Scale : uint8_t { ShowAll, ExactFit, NoBorder, NoScale } scale = ShowAll;
    enum : uint8_t { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    uint8_t align = 0;          // the bits above; none: centred
    int width = 0, height = 0;  // the window; 0 until the host says
};

// A file a script asks to load: a movie or variables into a clip, or into
// a level when `target` is null; a clip or level unloaded; or text for an
// object's onData (LoadVars).
struct LoadRequest {
    enum Kind : uint8_t { Movie, Variables, Unload, Data };
    Kind kind = Movie;
    std::shared_ptr<Clip> target;
    int level = -1;
    std::string url;
    // Movie: the MovieClipLoader told how it went; Data: the object whose
    // onData gets the text.
    Value listener;
};

// Callbacks into the timelines.
class Host {
public:
    virtual ~Host() = default;
    virtual void goto_frame(const std::shared_ptr<Clip>& clip, int frame, bool play) = 0;
    virtual std::shared_ptr<Clip> root() = 0;
    virtual void trace(const std::string& text) = 0;
    // fscommand(command, args): getURL of "FSCommand:command" with args as
    // the target, for the program that plays the movie.
    virtual void fscommand(const std::string& command, const std::string& args) = 0;
    virtual double movie_time_ms() = 0;  // getTimer: time played, in whole ticks

    // Input and geometry, for Key, Mouse, Stage, System and the clip
    // methods that measure. Coordinates are twips.
    virtual Input& input() = 0;
    virtual const Machine& machine() = 0;
    virtual Rect stage() = 0;
    virtual StageView& stage_view() = 0;
    // The drawing quality as _quality names it ("LOW", "MEDIUM", "HIGH",
    // "BEST"): the player's, which scripts may change.
    virtual std::string& quality() = 0;
    virtual Matrix to_stage(const Clip& clip) = 0;  // the clip's own space -> the stage
    virtual bool hit_test(Clip& clip, float x, float y, bool shape) = 0;  // a stage point
    // The box around what the clip shows, its own space mapped by `m`, in
    // whole twips; false when it shows nothing.
    virtual bool bounds(Clip& clip, const Matrix& m, bool strokes, Rect* out) = 0;
    // startDrag (limits: in the parent's twips, or null) and stopDrag.
    virtual void start_drag(const std::shared_ptr<Clip>& clip, bool lock_center, const Rect* limits) = 0;
    virtual void stop_drag() = 0;

    // Clips made, moved and removed by script (swf/display/script_clips.cpp),
    // at display-list depths (see clips.h). What was at the depth goes.
    // An instance of the sprite exported as `export_name`, or with no
    // export name a clip with one empty frame; null when nothing is exported
    // under that name or the movie holds too many objects.
    virtual std::shared_ptr<Clip> attach_clip(const std::shared_ptr<Clip>& parent, const std::string& export_name,
                                              const std::string& name, int depth) = 0;
    // The class registered for a clip's character under any name it is
    // exported by; undefined when none is.
    virtual Value clip_class(const Clip& clip) = 0;
    // Runs a new clip's onClipEvent(construct) handlers and its onConstruct
    // method, each on its own: what they throw is reported, not passed on.
    virtual void construct_events(const std::shared_ptr<Clip>& clip) = 0;
    // A copy beside the original: its character, placement, colour and clip events.
    virtual std::shared_ptr<Clip> duplicate_clip(const std::shared_ptr<Clip>& clip, const std::string& name,
                                                 int depth) = 0;
    virtual void remove_clip(const std::shared_ptr<Clip>& clip) = 0;
    // Moves a clip to another depth of its parent; what was there takes its place.
    virtual void swap_depths(const std::shared_ptr<Clip>& clip, int depth) = 0;
    virtual int swf_version(const Clip& clip) = 0;  // of the movie file the clip came from
    // The characters of the clip's own static text in depth order, a list
    // per line: each text starts a line, and so does a run on a new baseline.
    virtual std::vector<std::vector<uint32_t>> static_text(const Clip& clip) = 0;

    // Loading (swf/display/loading.cpp), done at the start of the next tick.
    virtual void load(const LoadRequest& r) = 0;
    // _levelN (0 is the main movie), made when asked to; null when missing.
    virtual std::shared_ptr<Clip> level(int n, bool make) = 0;
    virtual size_t bytes_loaded(const Clip& clip) = 0;  // of the file behind the clip's timeline
    // Text fields: the fonts that lay them out, and fields made and removed
    // by scripts (false when the depth or the object limit refuses).
    virtual text::FontSet& fonts() = 0;
    virtual bool create_text_field(const std::shared_ptr<Clip>& parent, const std::string& name, int depth,
                                   const Rect& bounds) = 0;
    virtual void remove_field(const std::shared_ptr<text::TextField>& field) = 0;
    // Bitmaps for scripts. attachBitmap: the pixels (shared with their
    // BitmapData) at a display-list depth of `parent`, snapped to whole
    // pixels never (0), always (1) or when drawn unrotated at their own size (2).
    virtual void attach_bitmap(const std::shared_ptr<Clip>& parent, std::shared_ptr<const Bitmap> image, int depth,
                               bool smooth, int snapping) = 0;
    // BitmapData.draw: the clip as it shows without its own placement, its
    // twips mapped by `m` onto the canvas.
    virtual void draw_into(Clip& clip, Canvas& canvas, const Matrix& m) = 0;
    // BitmapData.loadBitmap: the bitmap exported under `name`, or null.
    virtual const Bitmap* exported_bitmap(const std::string& name) = 0;
    // Keyboard focus: the object of the focused clip, button or text field,
    // or null. Moving it tells the objects (onKillFocus, onSetFocus) and the
    // Selection listeners before it returns; false when the target cannot
    // take the focus (null for both takes it away).
    virtual Value focus() = 0;
    virtual bool set_focus(const std::shared_ptr<Clip>& clip, const std::shared_ptr<text::TextField>& field) = 0;
    // After a script hid or removed something: the focus leaves what can no
    // longer keep it.
    virtual void check_focus() = 0;

    // Sound, for the Sound class and stopAllSounds. `owner` is the clip a
    // Sound object was made for (null: the whole movie); the sounds it
    // starts play under its transform and stop with it.
    virtual const SoundDef* exported_sound(const std::string& name) = 0;
    // A voice, or 0 when none could start. `sound_object` hears
    // onSoundComplete when it ends.
    virtual int start_sound(const SoundDef& sound, double offset_seconds, int loops,
                            const std::shared_ptr<Clip>& owner, Object* sound_object) = 0;
    // The voices of `sound` (any when null) that `owner` started (any when null).
    virtual void stop_sounds(const SoundDef* sound, const std::shared_ptr<Clip>& owner) = 0;
    virtual void stop_all_sounds() = 0;
    virtual audio::SoundTransform& global_sound_transform() = 0;
    // Where a voice is in its sound; -1 once it no longer plays.
    virtual double sound_position_ms(int voice) = 0;
    // Objects the host holds for scripts (Sound objects whose sounds play):
    // roots for the collector.
    virtual void held_objects(std::vector<Object*>* out) = 0;
};

// A Sound object hears that the sound `voice` it started has ended: its
// position becomes the sound's length (sound.cpp).
void sound_ended(Object* sound_object, int voice);

// The timeline behind a clip's object, if it still lives.
std::shared_ptr<Clip> clip_of(const Value& v);
// A clip's object whose clip has left for good: scripts read it as "",
// its own members and properties as undefined.
bool dangling(const Object* o);

// The scripts of one tick may run this long; then they are abandoned and
// the movie plays on (the Flash player asked after 15 s; a screen saver
// cannot ask, and must keep answering its window).
constexpr std::chrono::milliseconds kScriptTimePerTick{3000};

// The prototypes the interpreter itself reaches for.
enum class Proto {
    Object, Function, Array, String, Number, Boolean, MovieClip, Button,
    Point, Rectangle, Matrix, ColorTransform, Transform, TextField, XMLNode,
    Count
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
    // Calls `self.name(args)` for an event when it names a function; the
    // call counts against `budget` like a block of frame actions.
    void call_event(const Value& self, const std::string& name, Args& args, int* budget, int limit);
    // Tells the listeners of _global[object] (Key, Mouse, Stage) about an
    // event, as broadcastMessage does.
    void notify_listeners(const std::string& object, const std::string& message, Args& args, int* budget,
                          int limit);
    // Runs the setInterval and setTimeout callbacks due by `now_ms`.
    void run_timers(double now_ms, int* budget, int limit);
    // Frees the objects that nothing reaches any more: the roots are
    // _global, the prototypes, the objects of living clips and whatever
    // running scripts hold. Scripts also collect between actions when the
    // heap has grown, unless a native function is running.
    void collect();
    // Starts the clock of a tick's scripts (see kScriptTimePerTick) with an
    // empty stack.
    void begin_tick();
    // ScriptLimits: nested function calls past this stop the script.
    void set_recursion_limit(int calls) { max_recursion_ = calls; }
    // Counts work beyond one action (bytes built, elements touched).
    void charge(size_t work);
    // Stops the running script: every action and call returns at once.
    void abort();
    // Counts `bytes` more of script memory (array elements a native adds);
    // false, with the script stopped, when they do not fit the budget.
    bool grow(size_t bytes);
    // The memory the scripts hold (for measuring; limit settable for tests).
    ScriptMemory& memory() { return *memory_; }
    size_t object_count() const { return heap_.size(); }

    int version() const { return version_; }
    int sound_buffer_time = 5;  // _soundbuftime in seconds: kept for scripts, sound needs no buffer
    bool focus_rect = true;     // _focusrect of the main timelines: the yellow box for everything
    Host& host() { return *host_; }

    // Conversions that may run a script's valueOf or toString.
    std::string to_string(const Value& v);
    double to_num(const Value& v);
    // trace's output: undefined prints as such in every version.
    void trace(const Value& v) { host_->trace(v.type == Value::Undefined ? "undefined" : to_string(v)); }

    // Objects and their members. new_object gives nullptr (and stops the
    // script) past the memory budget.
    Object* new_object(Object* proto);
    Object* new_array(Args elems);
    // An array's own length, a 32-bit integer that may be negative.
    int32_t array_length(Object* a) {
        Property* p = own(a, "length");
        return p ? to_int32(to_number(p->value, version_)) : 0;
    }
    Object* new_native(Native fn);  // a function object that runs `fn`
    Object* clip_object(const std::shared_ptr<Clip>& clip);
    // A clip's object whose clip has left the stage stands for the clip now
    // at the path it was made with, when there is one; `v` otherwise.
    Value current(Value v) { return v.type == Value::Obj && !v.obj->path.empty() ? moved_clip(std::move(v)) : v; }
    Object* field_object(const std::shared_ptr<text::TextField>& field);
    // A variable by name or path as seen from a timeline (text fields
    // bound to variables); `found` tells undefined from missing.
    Value get_variable_at(const std::shared_ptr<Clip>& clip, const std::string& path, bool* found);
    void set_variable_at(const std::shared_ptr<Clip>& clip, const std::string& path, const Value& v);
    // The object a target path names from `start` ("a.b", "a:b", "/a/b",
    // "../a"), or undefined; a leading '/' starts at `root`'s object, and a
    // first "this" is `self`.
    Value target_path(Object* start, const std::shared_ptr<Clip>& root, const std::string& path, const Value& self);

    // Strings of SWF 5 and older movies are in the system's code page.
    void set_decoder(const text::TextDecoder& decoder) { decoder_ = decoder; }
    std::string decode(const std::string& bytes) const { return decoder_(bytes); }
    // Text from outside the movie (loaded variables): in the code page
    // below SWF 6 or when System.useCodepage is set, else UTF-8.
    std::string decode_external(const std::string& bytes);
    // The running script's timeline (the main timeline outside scripts).
    std::shared_ptr<Clip> timeline();
    // Reads and writes as scripts do: getters and setters, watches, read-only
    // properties, clips' own properties. A script's own GetMember and
    // CallMethod (by_script) also ask __resolve for what is found nowhere;
    // the player's own lookups (valueOf, toString, handlers) do not.
    Value get_member(const Value& base, const std::string& name, bool by_script = false);
    void set_member(const Value& base, const std::string& name, const Value& v, bool hidden = false);
    // A number no property has yet, as a new property would take.
    uint64_t new_order() { return next_order_++; }
    // Writes an own property with its attributes, passing by setters and watches.
    void define(Object* on, const std::string& name, const Value& v, uint16_t flags);
    // A property read and written through native functions (`set` may be null: read-only).
    void property(Object* on, const char* name, Native get, Native set, uint16_t flags = kDontEnum);
    // Deletes an own property unless it is flagged kDontDelete.
    bool remove_member(Object* o, const std::string& name);
    // The property `name` of `o` itself, as this movie's version sees it.
    Property* own_property(Object* o, const std::string& name) { return own(o, key(name)); }
    std::string key(const std::string& name) const;  // case folded below SWF 7
    // Names equal as this movie's version compares them.
    // Most names differ in length or in their last letter: those are told
    // apart before the rest is compared.
    bool same_name(const std::string& a, const std::string& b) const {
        if (version_ >= 7) return a == b;
        if (a.size() != b.size() || (!a.empty() && fold(a.back()) != fold(b.back()))) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (fold(a[i]) != fold(b[i])) return false;
        return true;
    }
    // A value as a name: a string as it is, anything else converted into `buf`.
    const std::string& name_of(const Value& v, std::string& buf) {
        return v.type == Value::String ? v.str() : (buf = to_string(v));
    }
    // The same without a copy from SWF 7 on: `name` itself, else `folded`.
    const std::string& key(const std::string& name, std::string& folded) const {
        if (version_ >= 7) return name;
        return folded = lower(name);
    }
    // Calls a function from native code: while it runs nothing is collected,
    // so natives may keep objects in their own variables.
    Value call(const Value& fn, const Value& self, Args& args);
    Value construct(const Value& ctor, Args& args);
    bool instance_of(const Value& o, const Value& ctor);

    // Building the classes (see builtins.h).
    Object* global() const { return global_; }
    Object* proto(Proto p) const { return protos_[int(p)]; }
    // A method hidden from for..in, as the built-in ones are.
    void method(Object* on, const char* name, Native fn, uint16_t flags = kDontEnum);
    void methods(Object* on, std::initializer_list<std::pair<const char*, Native>> list, uint16_t flags = kDontEnum);
    // The constructor `name` with its prototype, in _global or in a package
    // object such as flash.geom (see package()); `slot` names a prototype
    // the interpreter needs again.
    Object* define_class(const char* name, Native ctor, Object* proto, Proto slot = Proto::Count,
                         Object* in = nullptr);
    // The names for..in lists, last visited first (the order it pushes them).
    std::vector<std::string> enumerable_names(Object* o);
    // The package object at a dotted path under _global ("flash.geom"), made when missing.
    Object* package(const std::string& path);

    struct Frame;
    struct Step;
    // Jump: a branch left the block for Frame::jump_to (see ops_control.cpp).
    enum class Exit { Normal, Return, Throw, Abort, Jump };

private:
    Exit exec(Frame& f, const uint8_t* code, size_t size, Value* result);
    Exit nested(Frame& f, const uint8_t* code, size_t size, Value* result);
    // A call from a script: the new frame holds `fn`, `self` and `args` for
    // the collector, which may run while it does.
    Value invoke(const Value& fn, const Value& self, Args& args);
    // The function's activation object and its `arguments` and `super`,
    // made when the code first needs them.
    Object* activation(Frame& f);
    // A local variable while the function has no activation object, by key;
    // and setting one, wherever the locals are.
    Value* local(Frame& f, const std::string& k);
    void set_local(Frame& f, const std::string& name, const Value& v);
    bool forget_local(Frame& f, const std::string& k);  // delete: false when there is none
    Value arguments_of(Frame& f);
    Value super_of(Frame& f);
    bool special_local(Frame& f, const std::string& k, Value* out);
    Value moved_clip(Value v);  // current() of a clip's object
    void collect_now();
    // The heap has grown enough since the last collection to collect again.
    bool heap_grown() const {
        return heap_.size() >= next_collect_objects_ || memory_->used() >= next_collect_bytes_;
    }
    void mark(std::vector<Object*>& work);
    // Set up by each entry from the host (run, events, timers): the tick's
    // budget and the player's memory; on the way out an exception that no
    // script caught is reported and the stopped state cleared.
    class Entry;
    void uncaught(const Value& thrown);
    // An exception that left the outermost called function is reported
    // (and calls work again).
    void report_thrown();
    int entries_ = 0;
    // The actions, a family each (ops_*.cpp); each lists the op codes it runs.
    Exit stack_op(Step& s);
    Exit member_op(Step& s);
    Exit control_op(Step& s);
    Exit timeline_op(Step& s);
    // The commonest actions, each with an entry of its own in the action
    // table rather than a case in its family's switch.
    Exit push_op(Step& s);
    void push_other(Step& s, uint8_t type);
    Exit get_variable_op(Step& s);
    Exit set_variable_op(Step& s);
    Exit get_member_op(Step& s);
    Exit set_member_op(Step& s);
    Exit jump_op(Step& s);
    static const std::vector<uint8_t> kStackOps, kMemberOps, kControlOps, kTimelineOps;

    // Inline: every action moves values through them, and a call would pass
    // each value through memory once more.
    Value pop() {
        if (stack_.empty()) return Value();
        Value v = std::move(stack_.back());
        stack_.pop_back();
        return v;
    }
    void push(Value&& v) {
        if (stack_.size() < kMaxStack) stack_.push_back(std::move(v));
    }
    void push(const Value& v) {  // copied straight into its place (a constant, a register)
        if (stack_.size() < kMaxStack) stack_.push_back(v);
    }
    double pop_num() { return to_num(pop()); }
    Args pop_args();
    // A call's arguments once it is done: their room serves the next call's.
    void keep_args(Args&& args);
    Value* reg(Frame& f, size_t i);

    // After a call or a `new` that took the block's own clip off the stage,
    // the player runs no more of the block: it returns undefined.
    Exit stop_if_removed(Frame& f, Value* result);
    Value this_of(Frame& f);
    // `owner`, when asked for, gets the object that had the variable (the
    // one a path names, or the scope chain's, a function's activation for a
    // local), and is left alone else.
    Value get_variable(Frame& f, const std::string& name, Value* owner = nullptr);
    void set_variable(Frame& f, const std::string& name, const Value& v);
    Value resolve_path(Frame& f, const std::string& path);
    // The frame GotoFrame2 or Call names: a label (*label, 0-based) or a
    // number (*n, 1-based, NaN when the text is neither), after "path:"
    // when a clip is named; false when that path names no clip.
    bool named_frame(Frame& f, const Value& v, std::shared_ptr<Clip>* clip, int* label, double* n);
    bool path_in_scope(Frame& f, const std::string& path, const std::function<bool(Object*)>& take);
    // What __resolve up the chain of `o` answers for a name found nowhere.
    Value resolve(Object* o, const std::string& name, const Value& self);
    // A clip's child by instance name: its object, or the clip's own for
    // a shape, text or bitmap (which have none); false when none is named so.
    bool child_named(Object* o, const std::string& name, Value* out);
    void set_target(Frame& f, const std::string& path);
    void check_target(Frame& f);
    void retarget(Frame& f, const std::shared_ptr<Clip>& clip);
    Value lookup(Object* o, const std::string& name, bool* found);
    Value lookup(Object* o, const std::string& name, bool* found, const Value& self);
    Property* own(Object* o, const std::string& k) {
        auto it = o->props.find(k);
        return it != o->props.end() && visible(it->second.flags) ? &it->second : nullptr;
    }
    void set_array_length(Object* a, int32_t n);
    // A property flagged for a later version than the movie's is not there.
    bool visible(uint16_t flags) const { return (flags & later_versions_) == 0; }
    // The code running is a SWF 4 movie's own (not a function in it).
    bool swf4_rules() const { return version_ < 5 && depth_ == 0; }
    Value watched(Object* o, const std::string& k, const std::string& name, const Value& old, const Value& v);
    Object* define_function(Frame& f, Function fn, const std::string& name);

    bool over_time();
    // Runs a getter, setter or watcher of the property numbered `slot`
    // unless 65 of its own run already: then gives `past`.
    Value nested(uint64_t slot, const Value& fn, const Value& self, Args& args, const Value& past);
    Value accessor(const Property& p, bool set, const Value& self, Args& args);

    Host* host_;
    int version_;
    uint16_t later_versions_;  // the kVersionN flags of versions after version_
    text::TextDecoder decoder_;
    int depth_ = 0;   // nested calls and blocks on the native stack
    int calls_ = 0;   // nested function calls, as the movie's recursion limit counts them
    std::map<uint64_t, int> nesting_;  // see nested()
    int max_recursion_ = 256;
    bool aborting_ = false;
    bool out_of_time_ = false;
    std::chrono::steady_clock::time_point tick_start_ = std::chrono::steady_clock::now();
    int* budget_ = nullptr;
    int limit_ = 0;
    std::vector<Value> stack_;  // shared by every block and call, as in the player
    Value regs_[4];             // the movie's registers
    // The constant pool declared last, by any block: the next block starts with it.
    std::shared_ptr<std::vector<Value>> pool_ = std::make_shared<std::vector<Value>>();
    std::vector<std::unique_ptr<Object>> heap_;
    std::shared_ptr<ScriptMemory> memory_ = std::make_shared<ScriptMemory>();
    size_t next_collect_objects_ = 10000, next_collect_bytes_ = 8 << 20;  // when scripts collect
    std::vector<Frame*> frames_;  // running, innermost last: roots for the collector
    // The frames of returned calls, cleared, for the next calls: their
    // vectors keep their room, so most calls allocate nothing.
    class CallFrame;
    std::vector<std::unique_ptr<Frame>> spare_frames_;
    std::vector<Args> spare_args_;  // see keep_args
    int pinned_ = 0;              // native functions running: no collecting
    bool throwing_ = false;       // an exception leaves a called function...
    Value thrown_;                // ...with this value
    uint64_t next_order_ = 0;
    Object* pending_home_ = nullptr;  // a call through "super": the callee's own super starts above it
    Object* global_ = nullptr;
    Object* protos_[int(Proto::Count)] = {};
};

}  // namespace avm1
}  // namespace swf
