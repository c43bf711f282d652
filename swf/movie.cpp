// Timelines: display list updates, gotos, the tick, and the frame actions.
#include "movie.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace swf {
namespace {

// Plays a movie as a tree of clips, each walking its own timeline. Running a frame changes the
// display list at once but only queues its scripts; start, tick and goto_frame drain that queue
// once the tree has moved. A script may send its clip to another frame, which changes display
// lists again and adds scripts to the same drain. Jumps forward run every frame between, while
// jumps back work out the wanted objects from frame 0 and reconcile them with those present. Tag
// and action counters, reset by those three entry points, limit the work.
void apply_props(DisplayObject* o, const PlaceInfo& p) {
    if (p.has_matrix) o->matrix = p.matrix;
    if (p.has_cxform) o->cxform = p.cxform;
    if (p.has_ratio) o->ratio = p.ratio;
    if (p.has_name) o->name = p.name;
    if (p.has_clip_depth) o->clip_depth = p.clip_depth;
    if (p.has_visible) o->visible = p.visible;
}

// Later placement tags at a depth add their fields to the earlier ones.
void merge_place(PlaceInfo* into, const PlaceInfo& p) {
    if (p.has_char) into->char_id = p.char_id;
    if (p.has_matrix) { into->has_matrix = true; into->matrix = p.matrix; }
    if (p.has_cxform) { into->has_cxform = true; into->cxform = p.cxform; }
    if (p.has_ratio) { into->has_ratio = true; into->ratio = p.ratio; }
    if (p.has_name) { into->has_name = true; into->name = p.name; }
    if (p.has_clip_depth) { into->has_clip_depth = true; into->clip_depth = p.clip_depth; }
    if (p.has_visible) { into->has_visible = true; into->visible = p.visible; }
}

// Folds byte by byte. Label lookups pass their text through here, so they match only keys stored
// in lower case.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A script value: num holds Number and also Bool (as 0 or 1), str holds String. A default one is
// Undefined.
struct Value {
    enum Type : uint8_t { Undefined, Null, Bool, Number, String };
    Type type = Undefined;
    double num = 0;
    std::string str;
};

}  // namespace

// The AVM1 text of a number: integers without a fraction, otherwise 15
// significant digits, exponents without leading zeros.
std::string number_text(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    char buf[40];
    // 1e15 itself falls to the other branch and prints as "1e+15".
    if (n == std::trunc(n) && std::fabs(n) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", n);
        return std::string(buf) == "-0" ? "0" : buf;
    }
    std::snprintf(buf, sizeof buf, "%.15g", n);
    std::string s = buf;
    size_t e = s.find('e');
    if (e != std::string::npos) {
        // Skips the 'e' and the sign, then strips zeros but leaves at least one digit: "1e-07"
        // becomes "1e-7".
        size_t digits = e + 2;
        while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
    }
    return s;
}

namespace {

std::string value_text(const Value& v) {
    switch (v.type) {
        case Value::Undefined: return "undefined";
        case Value::Null: return "null";
        case Value::Bool: return v.num != 0 ? "true" : "false";
        case Value::Number: return number_text(v.num);
        case Value::String: return v.str;
    }
    return std::string();
}

}  // namespace

// The root clip points into the data that data_ owns. No frame runs yet; start() does that for
// frame 0.
Movie::Movie(std::unique_ptr<MovieData> data) : data_(std::move(data)) {
    root_ = new_clip(&data_->root, 0);
}

std::shared_ptr<Clip> Movie::new_clip(const Timeline* tl, int nesting) {
    auto c = std::make_shared<Clip>();
    c->timeline = tl;
    c->nesting = nesting;
    c->born_tick = tick_;
    return c;
}

void Movie::start() {
    actions_this_tick_ = 0;
    tags_this_tick_ = 0;
    run_frame(root_, 0, true);
    run_queue();
}

// Sets the frame number before the tags run. With with_actions false, ordinary scripts of the
// frame are passed over, but init actions are still queued.
void Movie::run_frame(const std::shared_ptr<Clip>& clip, int frame, bool with_actions) {
    clip->frame = frame;
    for (const ControlTag& t : clip->timeline->tags(frame)) {
        ++tags_this_tick_;
        switch (t.kind) {
            case ControlTag::Place: place(*clip, t.place, frame); break;
            case ControlTag::Remove: clip->objects.erase(t.place.depth); break;
            case ControlTag::Actions:
                if (with_actions) queue_.push_back({clip, &t.code});
                break;
            case ControlTag::InitActions:
                // The address of the code identifies a block, so each init block is queued once
                // per movie, however many clips reach it.
                if (std::find(init_done_.begin(), init_done_.end(), &t.code) == init_done_.end()) {
                    init_done_.push_back(&t.code);
                    init_queue_.push_back({clip, &t.code});
                }
                break;
        }
    }
}

// Three cases: a character with no move flag, or at an empty depth, makes a new object; a move at
// an empty depth does nothing; otherwise the object there is updated.
void Movie::place(Clip& clip, const PlaceInfo& p, int frame) {
    auto it = clip.objects.find(p.depth);
    if (p.has_char && (!p.move || it == clip.objects.end())) {
        create_object(clip, p, frame);
        return;
    }
    if (it == clip.objects.end()) return;
    DisplayObject& o = it->second;
    if (p.has_char && p.char_id != o.char_id) {
        // An id missing from the data leaves the old character in place, and just the properties
        // change.
        const Character* c = data_->find(p.char_id);
        if (c && c->kind != Character::Sprite && o.character->kind != Character::Sprite) {
            o.char_id = p.char_id;
            o.character = c;
            // The morph state belonged to the previous character.
            o.morph.reset();
        } else if (c) {
            // A sprite involved: a new instance keeps the old placement.
            PlaceInfo merged = p;
            merged.has_matrix = true;
            merged.matrix = p.has_matrix ? p.matrix : o.matrix;
            merged.has_cxform = true;
            merged.cxform = p.has_cxform ? p.cxform : o.cxform;
            // The first placement's frame is kept because rewind() also keeps it when a later tag
            // swaps the character, and it matches objects by that frame.
            int place_frame = o.place_frame;
            create_object(clip, merged, place_frame);
            return;
        }
    }
    apply_props(&o, p);
}

void Movie::create_object(Clip& clip, const PlaceInfo& p, int frame) {
    // The depth is cleared first, as emplace would not replace an existing entry. The old object
    // stays gone even if the new one is refused below.
    clip.objects.erase(p.depth);
    const Character* c = data_->find(p.char_id);
    if (!c || object_count_ >= limits::kMaxDisplayObjects) return;
    // Too deep a nest of sprites (a sprite that places itself) stops here.
    if (c->kind == Character::Sprite && clip.nesting >= limits::kMaxNesting) return;
    DisplayObject o(&object_count_);
    o.char_id = p.char_id;
    o.character = c;
    o.place_frame = frame;
    apply_props(&o, p);
    if (c->kind == Character::Sprite)
        o.clip = new_clip(&static_cast<const SpriteDef*>(c)->timeline, clip.nesting + 1);
    // Taken before o is moved into the list, so the child can still be run afterwards.
    std::shared_ptr<Clip> child = o.clip;
    clip.objects.emplace(p.depth, std::move(o));
    // Recurses through create_object when the first frame places sprites itself. The child's
    // scripts are queued ahead of any that follow in the parent's frame.
    if (child) run_frame(child, 0, true);
}

// Clamps the zero-based frame to the timeline. Going to the current frame does nothing, so its
// scripts do not run again. From 2 to 5, frames 3 and 4 run without scripts and 5 with them.
void Movie::goto_clip(const std::shared_ptr<Clip>& clip, int frame) {
    frame = std::max(0, std::min(frame, clip->timeline->frame_count - 1));
    if (frame == clip->frame) return;
    if (frame < clip->frame) {
        rewind(clip, frame);
        return;
    }
    // Forward: the frames in between update the display list unseen.
    for (int f = clip->frame + 1; f <= frame; ++f) run_frame(clip, f, f == frame);
}

// Replays the tags up to the target into a plain map by depth, creating nothing, then drops,
// resets or creates objects to match it.
void Movie::rewind(const std::shared_ptr<Clip>& clip, int frame) {
    struct Want {
        PlaceInfo p;
        int place_frame;
        bool kept;
    };
    std::map<int, Want> want;
    const Timeline& tl = *clip->timeline;
    for (int f = 0; f <= frame; ++f) {
        tags_this_tick_ += long(tl.tags(f).size());
        for (const ControlTag& t : tl.tags(f)) {
            if (t.kind == ControlTag::Remove) {
                want.erase(t.place.depth);
            } else if (t.kind == ControlTag::Place) {
                auto it = want.find(t.place.depth);
                // The same test as in place(). A character placed on frame 0 and moved on frame 3
                // stays one entry with place_frame 0.
                if (t.place.has_char && (!t.place.move || it == want.end()))
                    want[t.place.depth] = {t.place, f, false};
                else if (it != want.end())
                    merge_place(&it->second.p, t.place);
            }
        }
    }
    // Objects that the timeline made at the same place survive the jump.
    for (auto it = clip->objects.begin(); it != clip->objects.end();) {
        auto w = want.find(it->first);
        DisplayObject& o = it->second;
        // Same character and same placing frame count as the same object. A surviving sprite keeps
        // its clip, with its current frame and playing state.
        if (w == want.end() || w->second.p.char_id != o.char_id || w->second.place_frame != o.place_frame) {
            it = clip->objects.erase(it);
            continue;
        }
        // apply_props writes only fields the tags set, so values left from later frames must be
        // cleared first.
        o.matrix = Matrix();
        o.cxform = ColorTransform();
        o.ratio = 0;
        o.clip_depth = 0;
        o.visible = true;
        apply_props(&o, w->second.p);
        w->second.kept = true;
        ++it;
    }
    // Missing objects are made before the frame's own scripts are queued, so scripts of new child
    // clips come first.
    for (auto& kv : want)
        if (!kv.second.kept) create_object(*clip, kv.second.p, kv.second.place_frame);
    clip->frame = frame;
    for (const ControlTag& t : tl.tags(frame))
        if (t.kind == ControlTag::Actions) queue_.push_back({clip, &t.code});
}

void Movie::advance_clip(const std::shared_ptr<Clip>& clip, bool is_root, bool loop) {
    if (clip->born_tick == tick_) return;  // placed during this tick: shows its first frame
    // A movie too busy for one tick leaves the rest of its clips standing.
    if (tags_this_tick_ > limits::kMaxTagsPerTick) return;
    // With 10 frames, frame 8 goes on to 9; from 9 a nested clip rewinds to 0, while the root
    // stops unless loop is set. A one-frame clip stays put, but its children still advance.
    int count = clip->timeline->frame_count;
    if (clip->playing && count > 1) {
        if (clip->frame + 1 < count)
            run_frame(clip, clip->frame + 1, true);
        else if (is_root && !loop)
            clip->playing = false;
        else
            rewind(clip, 0);
    }
    // Gathered after this clip has moved, so a sprite its timeline just removed is not advanced.
    std::vector<std::shared_ptr<Clip>> children;
    for (auto& kv : clip->objects)
        if (kv.second.clip) children.push_back(kv.second.clip);
    for (auto& c : children) advance_clip(c, false, loop);
}

void Movie::tick(bool loop) {
    // Counted up first, so clips born in earlier ticks no longer match and may advance.
    ++tick_;
    actions_this_tick_ = 0;
    tags_this_tick_ = 0;
    advance_clip(root_, true, loop);
    run_queue();
}

// Leaves tick_ and the playing state alone; scripts on the target frame may still change the
// latter.
void Movie::goto_frame(int frame) {
    actions_this_tick_ = 0;
    tags_this_tick_ = 0;
    goto_clip(root_, frame);
    run_queue();
}

// Init blocks go first, and since they are checked on each round, ones queued by a running script
// overtake the ordinary blocks still waiting. Blocks left when the action limit is reached are
// discarded.
void Movie::run_queue() {
    size_t i = 0, j = 0;
    while (actions_this_tick_ < limits::kMaxActionsPerTick) {
        // Copied out, since running it can grow the queues and move their elements.
        QueuedActions q;
        if (j < init_queue_.size()) q = init_queue_[j++];
        else if (i < queue_.size()) q = queue_[i++];
        else break;
        // A clip destroyed since queueing is skipped; the locked pointer keeps a live one alive
        // while its script runs.
        if (auto clip = q.clip.lock()) run_actions(clip, *q.code);
    }
    queue_.clear();
    init_queue_.clear();
}

// Runs one block with its own stack and constant pool, neither of which outlives it. Popping an
// empty stack gives Undefined.
void Movie::run_actions(const std::shared_ptr<Clip>& clip, const std::vector<uint8_t>& code) {
    Reader r(code.data(), code.size());
    std::vector<Value> stack;
    std::vector<std::string> pool;
    auto pop = [&stack]() {
        Value v;
        if (!stack.empty()) {
            v = std::move(stack.back());
            stack.pop_back();
        }
        return v;
    };
    auto goto_and = [&](int frame, bool play) {
        goto_clip(clip, frame);
        clip->playing = play;
    };
    // The counter is shared by all blocks of the tick, so one long loop of gotos cannot run
    // forever.
    while (r.remaining() > 0 && ++actions_this_tick_ <= limits::kMaxActionsPerTick) {
        uint8_t op = r.u8();
        if (op == 0) break;
        // Only opcodes from 0x80 up carry a length and a payload.
        size_t len = op >= 0x80 ? r.u16() : 0;
        if (!r.ok() || len > r.remaining()) break;
        // Each action reads from its own payload, and r moves past it first, so an action that
        // reads too little cannot upset the next one.
        Reader a(r.here(), len);
        r.skip(len);
        switch (op) {
            // Stepping past either end is clamped by goto_clip.
            case 0x04: goto_and(clip->frame + 1, false); break;   // NextFrame
            case 0x05: goto_and(clip->frame - 1, false); break;   // PrevFrame
            case 0x06: clip->playing = true; break;                // Play
            case 0x07: clip->playing = false; break;               // Stop
            case 0x81: goto_and(a.u16(), false); break;            // GotoFrame
            case 0x8C: {                                           // GotoLabel
                auto it = clip->timeline->labels.find(lower(a.str()));
                if (it != clip->timeline->labels.end()) goto_and(it->second, false);
                break;
            }
            case 0x9F: {                                           // GotoFrame2
                uint8_t flags = a.u8();
                int bias = (flags & 2) ? a.u16() : 0;
                Value v = pop();
                double n = v.num;
                if (v.type == Value::String) {
                    // "target:frame": the target part is not supported yet.
                    std::string s = v.str.substr(v.str.rfind(':') == std::string::npos ? 0 : v.str.rfind(':') + 1);
                    // A label is tried before a number, so a label named "12" wins over frame 12.
                    auto it = clip->timeline->labels.find(lower(s));
                    if (it != clip->timeline->labels.end()) {
                        goto_and(it->second, flags & 1);
                        break;
                    }
                    char* end = nullptr;
                    n = std::strtod(s.c_str(), &end);
                    // Text that is not wholly a number, such as "12x", causes no jump.
                    if (s.empty() || *end != 0) break;
                } else if (v.type != Value::Number) {
                    break;
                }
                // Written as a negation so that NaN is caught too; out-of-range numbers become 1,
                // which keeps the int conversion defined. A value of 5 with bias 10 goes to
                // zero-based frame 14.
                if (!(n >= 1 && n < 65536 * 2)) n = 1;
                goto_and(int(n) - 1 + bias, flags & 1);
                break;
            }
            case 0x96:                                             // Push
                // One Push can carry several values, each with its own type byte.
                while (a.remaining() > 0 && a.ok()) {
                    Value v;
                    uint8_t type = a.u8();
                    switch (type) {
                        case 0: v.type = Value::String; v.str = a.str(); break;
                        case 1: v.type = Value::Number; v.num = a.f32(); break;
                        case 2: v.type = Value::Null; break;
                        case 3: break;
                        // The register number is consumed and Undefined pushed, which keeps the
                        // stack depth right.
                        case 4: a.u8(); break;  // registers are not kept yet
                        case 5: v.type = Value::Bool; v.num = a.u8() != 0; break;
                        case 6: v.type = Value::Number; v.num = a.f64(); break;
                        case 7: v.type = Value::Number; v.num = int32_t(a.u32()); break;
                        case 8: case 9: {
                            size_t k = type == 8 ? a.u8() : a.u16();
                            // An index outside the pool pushes Undefined.
                            if (k < pool.size()) {
                                v.type = Value::String;
                                v.str = pool[k];
                            }
                            break;
                        }
                        // The size of an unknown type is not known, so the rest of the payload is
                        // dropped and one Undefined pushed.
                        default: a.skip(a.remaining()); break;
                    }
                    // A value cut short is not pushed, and a full stack ignores further ones.
                    if (a.ok() && stack.size() < 65536) stack.push_back(std::move(v));
                }
                break;
            case 0x17: pop(); break;                               // Pop
            case 0x26:                                             // Trace
                // The value is popped with or without a trace handler.
                if (trace_) trace_(value_text(pop()));
                else pop();
                break;
            case 0x88: {                                           // ConstantPool
                // Replaces the whole pool. Strings pushed earlier are copies and stay intact.
                pool.clear();
                int n = a.u16();
                for (int k = 0; k < n && a.ok(); ++k) pool.push_back(a.str());
                break;
            }
            default: break;  // not run yet: skipped by its length
        }
    }
}

}  // namespace swf
