// Timeline actions: frames and labels, play and stop, tellTarget, clip
// properties by number, copying and removing sprites, trace, the clock,
// dragging, and the URL actions (loads; a screen saver opens no browser).
#include <algorithm>
#include <cmath>

#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {

// Carries out the actions that move, copy, drag and load clips, one switch case per opcode, taking
// operands either from the action's own bytes (s.a) or from the value stack. Work on the display
// goes to host_ or to the clip helpers, while play and stop only set a field of the current clip.
// GotoFrame2 and Call share named_frame to turn a stack value into a clip and a frame, and the two
// WaitForFrame actions share frame_loaded and skip_actions. Frames are counted from 0 inside, but
// frame numbers taken from the stack count from 1.
const std::vector<uint8_t> Vm::kTimelineOps = {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x81, 0x8C, 0x9F, 0x8B, 0x20, 0x22,
                                               0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x34, 0x8A, 0x8D, 0x9A, 0x83,
                                               0x9E};

// Gives back a clip plus either a label's frame, counted from 0, or a number as the script wrote
// it, counted from 1; label stays -1 when no label matched. A false result means there is no clip
// to act on, so callers must leave then.
bool Vm::named_frame(Frame& f, const Value& v, std::shared_ptr<Clip>* clip, int* label, double* n) {
    *clip = f.clip;
    *label = -1;
    if (v.type != Value::String) {
        *n = to_num(v);
        return *clip != nullptr;
    }
    std::string t = v.str();
    // The last colon parts path from frame: "a:b:5" looks up the path "a:b" and leaves "5".
    // Without a colon the current clip stays the target.
    size_t colon = t.rfind(':');
    if (colon != std::string::npos) {
        Value c = resolve_path(f, t.substr(0, colon));
        *clip = c.type == Value::Obj ? c.obj->clip.lock() : nullptr;
        t = t.substr(colon + 1);
    }
    if (!*clip) return false;
    // The lookup uses lower case, so labels match only if the timeline's keys are in lower case
    // too.
    auto it = (*clip)->timeline->labels.find(lower(t));
    if (it != (*clip)->timeline->labels.end()) *label = it->second;
    *n = parse_number(t, version_);
    return true;
}

namespace {

// ifFrameLoaded: the whole file is here, so every frame up to the
// player's limit of 16000 counts as loaded, and so do negative ones;
// frames a short file declares but lacks never come.
bool frame_loaded(const Clip& clip, int64_t index) {
    const Timeline& tl = *clip.timeline;
    // Negative indexes pass here as well. With 10 frames present and 10 declared, index 500 is
    // loaded and 16001 is not; with 12 declared, index 10 is not loaded.
    if (index < tl.frame_count) return true;
    return tl.frame_count >= tl.declared_frames && index <= 16000;
}

// The actions an ifFrameLoaded guards are skipped while its frame is not loaded.
void skip_actions(Reader& r, int count) {
    // The count is of actions, not bytes. An opcode of 0x80 or above is followed by a 16-bit
    // length and that many operand bytes; a lower one is a single byte.
    for (int k = 0; k < count && r.remaining() > 0; ++k) {
        uint8_t op = r.u8();
        if (op >= 0x80) r.skip(std::min<size_t>(r.u16(), r.remaining()));
    }
}

}  // namespace

Vm::Exit Vm::timeline_op(Step& s) {
    Frame& f = s.f;
    switch (s.op) {
        case 0x04: host_->goto_frame(f.clip, f.clip->frame + 1, false); break;  // NextFrame
        case 0x05: host_->goto_frame(f.clip, f.clip->frame - 1, false); break;  // PrevFrame
        case 0x06: f.clip->playing = true; break;               // Play
        case 0x07: f.clip->playing = false; break;              // Stop
        case 0x08: {                                            // ToggleQuality
            std::string& q = host_->quality();
            // Any setting other than "LOW" turns to "LOW", so repeated toggling only moves between
            // two values.
            q = q == "LOW" ? "HIGH" : "LOW";
            break;
        }
        case 0x09: host_->stop_all_sounds(); break;             // StopSounds
        case 0x81: host_->goto_frame(f.clip, s.a.u16(), false); break;  // GotoFrame
        case 0x8C: {                                            // GotoLabel
            auto it = f.clip->timeline->labels.find(lower(decode(s.a.str())));
            if (it != f.clip->timeline->labels.end()) host_->goto_frame(f.clip, it->second, false);
            break;
        }
        case 0x9F: {                                            // GotoFrame2
            uint8_t flags = s.a.u8();
            // The bias is present in the operand bytes only when bit 2 is set.
            int bias = (flags & 2) ? s.a.u16() : 0;
            Value v = pop();
            std::shared_ptr<Clip> target;
            int label = -1;
            double n = 0;
            if (!named_frame(f, v, &target, &label, &n)) break;
            // A label wins over a number, so a frame labelled "5" is found before the fifth frame.
            if (label >= 0) {
                host_->goto_frame(target, label, flags & 1);
                break;
            }
            // Text that is neither a label nor a number leaves the clip where it is, whereas a NaN
            // that was not text goes on to become frame 1.
            if (v.type == Value::String && std::isnan(n)) break;
            // Written as a negated range so that NaN fails it too. With n = 5.7 and a bias of 10
            // the target index is 5 - 1 + 10 = 14.
            if (!(n >= 1 && n < 65536 * 2)) n = 1;
            host_->goto_frame(target, int(n) - 1 + bias, flags & 1);
            break;
        }
        case 0x9E: {                                            // Call
            // The frame's scripts run now, on the clip that has it, with
            // this script's stack. An object names a frame by its text; a
            // number wraps to 32 bits.
            std::shared_ptr<Clip> target;
            int label = -1;
            double n = 0;
            Value v = pop();
            if (v.type == Value::Obj) v = Value::string(to_string(v));
            if (!named_frame(f, v, &target, &label, &n)) break;
            uint32_t w = uint32_t(to_int32(n));
            // Zero and negative numbers find no frame: -1 wraps to 4294967295, far above the frame
            // count.
            int frame = label >= 0 ? label : w >= 1 && w <= uint32_t(target->timeline->frame_count) ? int(w) - 1 : -1;
            if (frame < 0) break;
            // A frame may hold several action tags; they run in order, each in a new Frame whose
            // scope begins with the target clip's object.
            for (const ControlTag& t : target->timeline->tags(frame)) {
                if (t.kind != ControlTag::Actions) continue;
                Frame called;
                called.clip = called.base = target;
                called.base_was_removed = target->removed;
                called.scope.push_back(clip_object(target));
                called.pool = pool_;
                Exit e = nested(called, t.code.data(), t.code.size(), s.result);
                // Only a throw or an abort ends the caller as well; after any other exit the next
                // tag still runs.
                if (e == Exit::Throw || e == Exit::Abort) return e;
            }
            // The scripts just run may have removed this script's own clip, as a constructor may
            // in NewObject.
            return stop_if_removed(f, s.result);
        }
        case 0x8B: set_target(f, decode(s.a.str())); break;  // SetTarget
        case 0x20: {                                            // SetTarget2
            // A clip goes by its path (the first clip of that name is
            // the target); anything else by its text.
            Value t = pop();
            std::string path;
            if (!clip_of(t) || !display_path(t.obj, &path)) path = to_string(t);
            set_target(f, path);
            break;
        }
        case 0x22: {                                            // GetProperty
            // Truncation makes 3.9 property 3; NaN fails the range test below, so the name table
            // is never indexed with it.
            double index = std::trunc(pop_num());
            Value t = pop();
            Value c = t.type == Value::Obj ? t : resolve_path(f, to_string(t));
            // One value is pushed in every case, undefined when the index or target is unusable,
            // which keeps the stack in step.
            push(index >= 0 && index < 22 && !f.no_target ? get_member(c, kPropertyNames[int(index)]) : Value());
            break;
        }
        case 0x23: {                                            // SetProperty
            Value v = pop();
            double index = std::trunc(pop_num());
            Value t = pop();
            Value c = t.type == Value::Obj ? t : resolve_path(f, to_string(t));
            if (index >= 0 && index < 22 && !f.no_target) set_member(c, kPropertyNames[int(index)], v);
            break;
        }
        case 0x24: {                                            // CloneSprite
            Value depth = Value::number(to_num(pop()) - kDepthOffset);
            std::string name = to_string(pop());
            Value source = pop();
            Value c = source.type == Value::Obj ? source : resolve_path(f, to_string(source));
            // All three operands are popped before this test, so a source that is no clip copies
            // nothing yet leaves the stack right.
            if (auto clip = clip_of(c)) duplicate(*this, clip, name, depth, Value());
            break;
        }
        case 0x25: {                                            // RemoveSprite
            Value t = pop();
            Value c = t.type == Value::Obj ? t : resolve_path(f, to_string(t));
            if (auto clip = clip_of(c)) remove(*this, clip);
            break;
        }
        case 0x26:                                              // Trace
            trace(pop());
            break;
        case 0x27: {                                            // StartDrag
            Value t = pop();
            bool lock = to_boolean(pop(), version_);
            Rect limits;
            bool constrained = to_boolean(pop(), version_);
            // The four sides are on the stack only when this flag is true; popping them otherwise
            // would eat values of later actions.
            if (constrained) {
                int32_t* sides[] = {&limits.ymax, &limits.xmax, &limits.ymin, &limits.xmin};
                for (int32_t* side : sides) {
                    // Pixels become twips, 20 to the pixel: 10.5 gives 210. The clamp to 1e9 keeps
                    // the cast within 32 bits, and NaN or infinity gives 0.
                    double v = pop_num() * 20;
                    *side = std::isfinite(v) ? int32_t(std::max(-1e9, std::min(1e9, v))) : 0;
                }
            }
            Value c = t.type == Value::Obj ? t : resolve_path(f, to_string(t));
            if (auto clip = c.type == Value::Obj ? c.obj->clip.lock() : nullptr)
                host_->start_drag(clip, lock, constrained ? &limits : nullptr);
            break;
        }
        case 0x28: host_->stop_drag(); break;                   // EndDrag
        case 0x34: push(Value::number(std::floor(host_->movie_time_ms()))); break;  // GetTime
        case 0x8A: {                                            // WaitForFrame
            int frame = s.a.u16();
            int skip = s.a.u8();
            // The skip advances s.r, the script's reader, not s.a, which holds just this action's
            // operands.
            if (!frame_loaded(*f.clip, frame)) skip_actions(s.r, skip);
            break;
        }
        case 0x8D: {                                            // WaitForFrame2
            int skip = s.a.u8();
            // Frame numbers wrap to 32 bits; what is not a whole number is loaded.
            double n = to_num(pop());
            if (n == std::floor(n) && std::isfinite(n)) {
                // Stack numbers count from 1, hence the subtraction: 4294967299 wraps to 3 and
                // gives index 2, while 0 gives -1, which counts as loaded.
                auto index = int32_t(uint32_t(int64_t(std::fmod(n, 4294967296.0)) - 1));
                if (!frame_loaded(*f.clip, index)) skip_actions(s.r, skip);
            }
            break;
        }
        case 0x83: {                                            // GetURL
            std::string url = decode(s.a.str());
            std::string target = decode(s.a.str());
            load_url(*this, f.clip, url, target, false, false);
            break;
        }
        case 0x9A: {                                            // GetURL2
            uint8_t flags = s.a.u8();
            // The target lies above the URL on the stack, the reverse of their order in GetURL's
            // operand bytes.
            std::string target = to_string(pop());
            std::string url = to_string(pop());
            load_url(*this, f.clip, url, target, flags & 0x40, flags & 0x80);
            break;
        }
    }
    return Exit::Normal;
}

}  // namespace avm1
}  // namespace swf
