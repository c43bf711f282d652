// Timelines: display list updates, gotos, the tick, and the frame actions.
#include "swf/display/movie.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"

namespace swf {
namespace {

// Copies the fields whose has_ flag is set and leaves the rest of the object as it was, so a tag
// that only moves an object keeps its name, colours and filters. Nothing here returns a field to
// its default; rewind() has to do that itself before it calls this.
void apply_props(DisplayObject* o, const PlaceInfo& p) {
    if (p.has_matrix) o->matrix = p.matrix;
    if (p.has_cxform) o->cxform = p.cxform;
    if (p.has_ratio) o->ratio = p.ratio;
    if (p.has_name) o->name = p.name;
    if (p.has_clip_depth) o->clip_depth = p.clip_depth;
    if (p.has_visible) o->visible = p.visible;
    if (p.has_filters) o->effects.filters = p.effects.filters;
    if (p.has_blend) o->effects.blend = p.effects.blend;
    if (p.has_cache) o->effects.cache_as_bitmap = p.effects.cache_as_bitmap;
    if (p.has_background) {
        o->effects.has_background = true;
        o->effects.background = p.effects.background;
    }
}

// Later placement tags at a depth add their fields to the earlier ones.
void merge_place(PlaceInfo* into, const PlaceInfo& p) {
    // No has_char is set here because rewind() starts an entry only from a tag that has a
    // character. The frame the entry was first placed on is kept beside it and does not change
    // with a merge.
    if (p.has_char) into->char_id = p.char_id;
    if (p.has_matrix) { into->has_matrix = true; into->matrix = p.matrix; }
    if (p.has_cxform) { into->has_cxform = true; into->cxform = p.cxform; }
    if (p.has_ratio) { into->has_ratio = true; into->ratio = p.ratio; }
    if (p.has_name) { into->has_name = true; into->name = p.name; }
    if (p.has_clip_depth) { into->has_clip_depth = true; into->clip_depth = p.clip_depth; }
    if (p.has_visible) { into->has_visible = true; into->visible = p.visible; }
    if (p.has_filters) { into->has_filters = true; into->effects.filters = p.effects.filters; }
    if (p.has_blend) { into->has_blend = true; into->effects.blend = p.effects.blend; }
    if (p.has_cache) { into->has_cache = true; into->effects.cache_as_bitmap = p.effects.cache_as_bitmap; }
    if (p.has_background) {
        into->has_background = true;
        into->effects.has_background = true;
        into->effects.background = p.effects.background;
    }
}

}  // namespace

// Nothing of the movie runs yet: this makes the main clip and the script machine, and start()
// shows frame 0. data_ is filled before fonts_, which is built from its pointer.
Movie::Movie(std::unique_ptr<MovieData> data, text::FontHost* fonts, const text::CodePage* code_page,
             const avm1::Machine& machine)
    : data_(std::move(data)), fonts_(data_.get(), fonts), code_page_(code_page), machine_(machine) {
    root_ = new_clip(&data_->root, nullptr);
    vm_ = std::make_unique<avm1::Vm>(static_cast<avm1::Host*>(this), data_->version);
    vm_->set_recursion_limit(data_->max_recursion);
    vm_->set_decoder({data_->version, code_page});
}

std::shared_ptr<Clip> Movie::new_clip(const Timeline* tl, const std::shared_ptr<Clip>& parent) {
    auto c = std::make_shared<Clip>();
    c->timeline = tl;
    c->parent = parent;
    // Both links upward are weak: a parent owns its children through its display objects, so a
    // strong link back, or a main timeline's link to itself, would keep clips alive for good.
    c->top = parent ? parent->top : c;
    c->nesting = parent ? parent->nesting + 1 : 0;
    c->movie = parent ? parent->movie : nullptr;
    // This placement takes a token like a placed object does, so a main timeline counts as one
    // towards the limit on display objects.
    if (!parent) c->placement = std::make_unique<DisplayObject>(&object_count_);
    // The list does not own the clips. Entries whose clip is gone stay until the next tick sweeps
    // them out.
    exec_list_.push_back(c);
    return c;
}

void Movie::start() {
    actions_this_tick_ = 0;
    vm_->begin_tick();
    tags_this_tick_ = 0;
    // Imports come before frame 0, since placing an object looks its character up and checks
    // whether it was imported.
    import_assets();
    // The main timeline has the player's version as $version.
    if (avm1::Object* root = vm_->clip_object(root_))
        vm_->define(root, "$version", avm1::Value::string(machine_.version), avm1::kDontEnum);
    run_frame(root_, 0, true);
    run_queue();
    run_loads();
    update_sound();
}

// Display list tags take effect at once while scripts are only queued, so a frame's actions find
// all of its objects in place, whatever the tag order. Without `with_actions` the frame is merely
// passed over: its actions and sounds are skipped, but its init actions still count. `frame` is
// not checked here; callers keep it within the timeline.
void Movie::run_frame(const std::shared_ptr<Clip>& clip, int frame, bool with_actions) {
    clip->frame = frame;
    clip->entered |= with_actions;
    for (const ControlTag& t : clip->timeline->tags(frame)) {
        ++tags_this_tick_;
        switch (t.kind) {
            case ControlTag::Place: place(*clip, t.place, frame); break;
            case ControlTag::Remove: {
                auto it = clip->objects.find(t.place.depth);
                if (it != clip->objects.end()) remove_object(*clip, it);
                break;
            }
            case ControlTag::Actions:
                if (with_actions) queue(Normal, {clip, &t.code});
                break;
            case ControlTag::InitActions:
                // An init action is known by the address of its code and is marked when queued,
                // not when run. A second instance of the sprite, or a second pass over the frame,
                // therefore does not queue it again.
                if (std::find(init_done_.begin(), init_done_.end(), &t.code) == init_done_.end()) {
                    init_done_.push_back(&t.code);
                    queue(Init, {clip, &t.code});
                }
                break;
            case ControlTag::StartSound:
                // Frames a go-to passes over are not heard.
                if (with_actions) start_sound(clip, *t.sound);
                break;
        }
    }
}

// A tag with a character makes a new object, unless it is a move and the depth is taken, when it
// changes the character of what stands there. A tag without one alters the existing object, and
// does nothing at an empty depth.
void Movie::place(Clip& clip, const PlaceInfo& p, int frame) {
    auto it = clip.objects.find(p.depth);
    if (p.has_char && (!p.move || it == clip.objects.end())) {
        create_object(clip, p, frame);
        return;
    }
    // What a script made or moved in depth is no longer the timeline's to change.
    if (it == clip.objects.end() || it->second.placed_by_script) return;
    DisplayObject& o = it->second;
    if (p.has_char && p.char_id != o.char_id) {
        // If the character is not found, the object keeps its old one and just the tag's other
        // properties are applied below.
        const Character* c = data_of(clip).find(p.char_id);
        // Sprites and text fields are instances with state of their own.
        auto stateless = [](const Character* k) {
            return k->kind != Character::Sprite && k->kind != Character::EditText;
        };
        if (c && stateless(c) && stateless(o.character)) {
            o.char_id = p.char_id;
            o.character = c;
            // morph_of() compares nothing but the ratio, so shapes kept from the old character
            // would be drawn for the new one if both had the same ratio.
            o.morph.reset();
        } else if (c) {
            // A new instance keeps the old placement.
            PlaceInfo merged = p;
            merged.has_matrix = true;
            merged.matrix = p.has_matrix ? p.matrix : o.matrix;
            merged.has_cxform = true;
            merged.cxform = p.has_cxform ? p.cxform : o.cxform;
            // Copied out first, because create_object() removes the object `o` refers to. The old
            // frame is passed on since rewind() tells instances by it: a sprite placed on frame 2
            // and exchanged by a move tag on frame 5 still counts as placed on 2, and so survives
            // a jump from 9 back to 6.
            int place_frame = o.place_frame;
            create_object(clip, merged, place_frame);
            return;
        }
    }
    if (o.scripted) {
        // A script has taken over position and colour, so these two are masked out of a copy; the
        // tag's name, ratio, visibility and effects still apply.
        PlaceInfo kept = p;
        kept.has_matrix = kept.has_cxform = false;
        apply_props(&o, kept);
        return;
    }
    apply_props(&o, p);
}

void Movie::create_object(Clip& clip, const PlaceInfo& p, int frame) {
    add_object(clip, p, data_of(clip).find(p.char_id), frame, false);
}

// Returns the new clip for a sprite or button. Null does not have to mean failure: shapes and text
// fields are placed and return null as well.
std::shared_ptr<Clip> Movie::add_object(Clip& clip, const PlaceInfo& p, const Character* c, int frame,
                                        bool by_script) {
    auto old = clip.objects.find(p.depth);
    // The depth must be free before the emplace below, which would not replace an entry. This
    // happens before the checks, so a character that is missing or over a limit still clears the
    // depth.
    if (old != clip.objects.end()) remove_object(clip, old);
    if (!c || c->kind == Character::SoundChar || object_count_ >= limits::kMaxDisplayObjects) return nullptr;
    // Too deep a nest of sprites or buttons (one that places itself) stops here.
    bool container = c->kind == Character::Sprite || c->kind == Character::Button;
    if (container && clip.nesting >= limits::kMaxNesting) return nullptr;
    DisplayObject o(&object_count_);
    o.char_id = p.char_id;
    o.character = c;
    o.place_frame = frame;
    o.placed_by_script = o.made_by_script = by_script;
    apply_props(&o, p);
    // What scripts can reach gets a name when the file gives none (a
    // script's "" stays, as the player keeps it).
    if (!p.has_name && o.name.empty() && (container || c->kind == Character::EditText))
        o.name = "instance" + std::to_string(++instances_);
    // Buttons have no frames of their own but their clip's timeline is read like any other, so
    // they share this empty one. It is static because clips keep a pointer to it.
    static const Timeline kNoFrames;
    if (container) {
        bool sprite = c->kind == Character::Sprite;
        o.clip = new_clip(sprite ? &static_cast<const SpriteDef*>(c)->timeline : &kNoFrames,
                          clip.shared_from_this());
        o.clip->name = o.name;
        // An imported sprite's parts are its own file's characters.
        auto in = data_of(clip).imported.find(p.char_id);
        // new_clip() gave the clip its parent's file. That is changed only when the character
        // placed is the very one the import entry holds, not just one with the same id.
        if (in != data_of(clip).imported.end() && in->second.second == c) o.clip->movie = in->second.first;
        if (sprite) o.clip->clip_actions = p.clip_actions;
        else {
            o.clip->button = static_cast<const ButtonDef*>(c);
            o.clip->track_as_menu = o.clip->button->track_as_menu;
        }
    } else if (c->kind == Character::EditText) {
        const auto* def = static_cast<const text::EditTextDef*>(c);
        // A font id that is missing, or that names something other than a font, leaves the field
        // with a null font.
        const Character* font = def->has_font ? data_of(clip).find(def->font_id) : nullptr;
        o.field = std::make_shared<text::TextField>(
            def, font && font->kind == Character::Font ? static_cast<const text::FontDef*>(font) : nullptr,
            def->bounds, data_of(clip).version);
        o.field->parent = clip.shared_from_this();
        avm1::follow_variable(*vm_, *o.field);
    }
    // Taken before the move, which empties `o`. The object goes on the display list before its
    // first frame runs, so the clip already has its place among its parent's objects by then.
    std::shared_ptr<Clip> child = o.clip;
    clip.objects.emplace(p.depth, std::move(o));
    if (!child) return nullptr;
    if (child->button) {
        set_button_state(child, ButtonRecord::Up);
        return child;
    }
    // These calls queue the events and run none of them. Load is queued ahead of the frame's own
    // actions, and run_frame() then places the children, which go through the same steps one level
    // deeper until the nesting limit.
    clip_event(child, clip_event::Initialize, nullptr);
    // A script that makes a clip constructs it itself. The class is the one
    // registered when construction comes, after the frame's init actions.
    if (!by_script) {
        QueuedActions q;
        q.clip = child;
        q.construct = true;
        queue(Construct, q);
    }
    clip_event(child, clip_event::Load, "onLoad");
    run_frame(child, 0, true);
    return child;
}

// The iterator passed in is used up; callers that loop must go on with the one returned. The depth
// is free afterwards, whether the object was erased or moved below.
std::map<int, DisplayObject>::iterator Movie::remove_object(Clip& clip, std::map<int, DisplayObject>::iterator it) {
    auto child = it->second.clip;
    if (child && !child->removed) {
        unload(child);
        // One whose unload handlers are still to run stays on its parent's
        // stage, below every depth in use (-1 - depth), where scripts find
        // it by name until the handlers have run.
        int below = -1 - it->first;
        // An object at depth 5 waits at -6, and one at depth 0 at -1. If that place is taken, the
        // object is erased at once; its handlers still run, as the queue holds the clip itself.
        // The iterator steps on before the node is extracted, so it stays valid.
        if (!child->gone && !clip.objects.count(below)) {
            auto node = clip.objects.extract(it++);
            node.key() = below;
            clip.objects.insert(std::move(node));
            return it;
        }
    }
    return clip.objects.erase(it);
}

// Children leave before their parent, and each clip's handlers run even
// though it is gone by then.
void Movie::unload(const std::shared_ptr<Clip>& clip) {
    // Children already removed are waiting for their handlers; going into them again would queue
    // their unload events twice.
    for (auto& kv : clip->objects)
        if (kv.second.clip && !kv.second.clip->removed) unload(kv.second.clip);
    clip->removed = true;
    // One that handles its unload stays within reach until it has; buttons hear no unload.
    bool handled = false;
    if (clip->clip_actions)
        for (const ClipAction& a : *clip->clip_actions) handled |= (a.events & clip_event::Unload) != 0;
    // `vars` is null until a script first uses the clip, and then there can be no onUnload of its
    // own to look for.
    if (clip->vars) handled |= vm_->get_member(avm1::Value::object(clip->vars), "onUnload").type == avm1::Value::Obj;
    handled &= !clip->button;
    clip->gone = !handled;
    if (handled) clip_event(clip, clip_event::Unload, "onUnload");
}

void Movie::goto_clip(const std::shared_ptr<Clip>& clip, int frame) {
    const Timeline& tl = *clip->timeline;
    // With 10 frames loaded of 20 declared, a go-to to 14 does nothing. One to 25 goes on and is
    // clamped to 9, and since no frame passed equals 25, no actions run there. A negative frame
    // becomes 0.
    if (frame >= tl.frame_count && frame < tl.declared_frames) return;  // not loaded yet
    // Past the end: the last frame shows, but its actions run only when
    // the go-to names it.
    int target = std::max(0, std::min(frame, tl.frame_count - 1));
    // Going to the frame already shown does not run its actions again.
    if (target == clip->frame) return;
    clip->jumped = true;
    if (target < clip->frame) {
        rewind(clip, target);
        return;
    }
    // Forward: the frames in between update the display list unseen.
    for (int f = clip->frame + 1; f <= target; ++f) run_frame(clip, f, f == frame);
}

// Display lists cannot be played backwards, so the tags from frame 0 to the target are replayed
// into `want` without touching the stage. The stage is then matched against it: what fits is reset
// and kept, what does not is removed, and what is missing is created. Sprites that are kept go on
// from their own current frame.
void Movie::rewind(const std::shared_ptr<Clip>& clip, int frame) {
    struct Want {
        PlaceInfo p;
        int place_frame;
        bool kept;
    };
    // Being ordered by depth, it also creates the missing objects from the lowest depth up.
    std::map<int, Want> want;
    const Timeline& tl = *clip->timeline;
    for (int f = 0; f <= frame; ++f) {
        // Replayed tags count as work too, so short loops in long timelines fall under the tick's
        // limit like ordinary frames.
        tags_this_tick_ += long(tl.tags(f).size());
        for (const ControlTag& t : tl.tags(f)) {
            if (t.kind == ControlTag::Remove) {
                want.erase(t.place.depth);
            } else if (t.kind == ControlTag::Place) {
                auto it = want.find(t.place.depth);
                // Follows the same rule as place(): a new placement starts a new entry with its
                // own frame, while a move onto a taken depth merges and keeps the first frame.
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
        if (o.clip && o.clip->removed) {  // leaves once its unload handlers ran
            ++it;
            continue;
        }
        if (o.placed_by_script && !(o.made_by_script && it->first < avm1::kDepthOffset)) {
            // Marked as kept even though the object may be a different one: creating the
            // timeline's object here would remove what the script put at this depth.
            if (w != want.end()) w->second.kept = true;
            ++it;
            continue;
        }
        // The same character is not enough. If it is placed anew at one depth on frames 3 and 8,
        // those are two instances, so a jump from 9 to 4 removes the second and creates the first
        // again.
        if (w == want.end() || w->second.p.char_id != o.char_id || w->second.place_frame != o.place_frame) {
            it = remove_object(*clip, it);
            continue;
        }
        // apply_props() writes just the fields the tags gave. Without this reset, a filter or
        // colour first set on a later frame would remain after the jump back.
        o.matrix = Matrix();
        o.cxform = ColorTransform();
        o.ratio = 0;
        o.clip_depth = 0;
        o.visible = true;
        o.effects = Effects();
        apply_props(&o, w->second.p);
        w->second.kept = true;
        ++it;
    }
    clip->frame = frame;
    clip->entered = true;
    // The frame's own actions come before those of the clips it brings back.
    for (const ControlTag& t : tl.tags(frame)) {
        if (t.kind == ControlTag::Actions) queue(Normal, {clip, &t.code});
        if (t.kind == ControlTag::StartSound) start_sound(clip, *t.sound);
    }
    // The original frame is passed on, not the target, so that the next rewind recognises the
    // object. With the current frame instead, it would be thrown away and restarted on each jump.
    for (auto& kv : want)
        if (!kv.second.kept) create_object(*clip, kv.second.p, kv.second.place_frame);
}

void Movie::advance_clip(const std::shared_ptr<Clip>& clip, bool is_root, bool loop) {
    int count = clip->timeline->frame_count;
    // A timeline of one frame stays where it is, so its actions do not run again on each tick.
    if (!clip->playing || count <= 1) return;
    if (clip->frame + 1 < count)
        run_frame(clip, clip->frame + 1, true);
    else if (clip->timeline == &data_of(*clip).root ? clip->timeline->declared_frames > count
                                                     : !clip->timeline->complete)
        return;  // waits for frames that never come
    else if (is_root && !loop)
        clip->playing = false;
    else
        rewind(clip, 0);
}

// Each timeline, the newest first, queues its enterFrame event and moves
// on a frame; the queued actions run when all have moved. Clips made
// during the tick have shown their first frame and wait for the next.
void Movie::tick(bool loop) {
    ++tick_;
    loop_ = loop;
    // One allowance of script work covers the queued actions and the timers of this tick.
    actions_this_tick_ = 0;
    vm_->begin_tick();
    tags_this_tick_ = 0;
    complete_sounds();
    // Placing objects during the walk appends to exec_list_, so the walk uses a copy. Its strong
    // pointers also keep a clip alive if its parent drops it meanwhile.
    std::vector<std::shared_ptr<Clip>> order;
    order.reserve(exec_list_.size());
    size_t kept = 0;
    for (auto& w : exec_list_) {
        auto c = w.lock();
        if (!c || c->removed) continue;
        // Live entries are moved down over dead ones in the same pass: with the second of three
        // gone, the third takes its slot and the list is cut to two. Buttons stay listed but have
        // no frames to advance.
        exec_list_[kept++] = w;
        if (!c->button) order.push_back(std::move(c));
    }
    exec_list_.resize(kept);
    // A clip is made after its parent, so newest first lets children move before the parent that
    // might remove them.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::shared_ptr<Clip>& c = *it;
        if (c->removed) continue;
        // A movie too busy for one tick leaves the rest of its clips standing.
        if (tags_this_tick_ > limits::kMaxTagsPerTick) break;
        // Queued before the clip moves, so onEnterFrame runs ahead of the new frame's actions.
        // Stopped clips get it too, as advance_clip() is what checks `playing`.
        clip_event(c, clip_event::EnterFrame, "onEnterFrame");
        advance_clip(c, c == root_, loop);
    }
    check_focus();  // the timelines may have taken the focused object away
    run_queue();
    // Timers run after the frame's scripts, at the movie's own time.
    vm_->run_timers(movie_time_ms(), &actions_this_tick_, limits::kMaxScriptWorkPerTick);
    run_loads();
    collect_garbage();
    update_sound();
    // Dragging comes before the hover check, which then sees the stage as the scripts, the loads
    // and the drag have left it, even if the mouse itself did not move.
    update_drag();
    update_hover();
}

bool Movie::create_text_field(const std::shared_ptr<Clip>& parent, const std::string& name, int depth,
                              const Rect& r) {
    // Checked before the depth is cleared, unlike in add_object(): a refused field leaves the old
    // object standing.
    if (object_count_ >= limits::kMaxDisplayObjects) return false;
    auto old = parent->objects.find(depth);
    if (old != parent->objects.end()) remove_object(*parent, old);
    DisplayObject o(&object_count_);
    o.character = &script_field_;
    o.name = name;
    o.place_frame = parent->frame;
    // All three flags are needed: the timeline's tags must not change the field, and rewind() must
    // be able to tell that a script made it.
    o.scripted = o.placed_by_script = o.made_by_script = true;
    o.script_scale_rotation[0] = o.script_scale_rotation[1] = 100;
    // The position goes into the matrix and the bounds keep the size alone: a box from x 200 to
    // 1200 becomes a shift of 200 and an xmax of 1000.
    o.matrix = Matrix::translate(float(r.xmin), float(r.ymin));
    Rect bounds;
    bounds.xmax = r.xmax - r.xmin;
    bounds.ymax = r.ymax - r.ymin;
    o.field = std::make_shared<text::TextField>(nullptr, nullptr, bounds, data_of(*parent).version);
    o.field->parent = parent;
    parent->objects.emplace(depth, std::move(o));
    return true;
}

// A field does not know its depth, so its parent's objects are searched for it. The loop has to
// end after the removal, which invalidates the iterator. The field may have held the focus, hence
// the check.
void Movie::remove_field(const std::shared_ptr<text::TextField>& field) {
    auto parent = field->parent.lock();
    if (!parent) return;
    for (auto it = parent->objects.begin(); it != parent->objects.end(); ++it)
        if (it->second.field == field) {
            remove_object(*parent, it);
            check_focus();
            return;
        }
}

void Movie::sync_text_variables() {
    // Gathered first and held: a variable's setter may remove clips.
    std::vector<std::pair<std::shared_ptr<Clip>, std::shared_ptr<text::TextField>>> bound;
    for (Clip* c : live_clips())
        for (auto& kv : c->objects)
            if (kv.second.field && !kv.second.field->variable.empty())
                bound.emplace_back(c->shared_from_this(), kv.second.field);
    // The clip in each pair is not used here. It is held because a field has just a weak link to
    // its parent, which could otherwise expire during an earlier field's setter.
    for (const auto& [clip, f] : bound) avm1::follow_variable(*vm_, *f);
}

// Gets a fresh allowance of work like a tick, but the movie's time does not move on, timers and
// loads are not run, and `playing` stays as it was.
void Movie::goto_frame(int frame) {
    actions_this_tick_ = 0;
    vm_->begin_tick();
    tags_this_tick_ = 0;
    goto_clip(root_, frame);
    run_queue();
    update_sound();
}

// Variables are synced after the scripts, so that fields show the values they just set.
void Movie::run_queue() {
    run_actions_queue();
    sync_text_variables();
    collect_garbage();
}

void Movie::run_actions_queue() {
    // Entries are passed by index and stay in their queues until the end, where the finished
    // unloads are looked up. The priority is chosen anew after each action: an init action queued
    // by a frame action runs before the next frame action.
    size_t next[kPriorities] = {};
    while (actions_this_tick_ < limits::kMaxScriptWorkPerTick) {
        int p = kPriorities - 1;
        while (p >= 0 && next[p] >= queues_[p].size()) --p;
        if (p < 0) break;
        QueuedActions q = queues_[p][next[p]++];  // a copy: running it may queue more
        // An earlier action may have removed the clip since this was queued. Its frame actions and
        // events are then dropped, but its unload handlers still run.
        if (q.clip->removed && !q.unload) continue;
        if (q.code) {
            run_actions(q.clip, *q.code);
        } else if (q.construct) {
            avm1::construct_clip(*vm_, q.clip, clip_class(*q.clip), avm1::Value());
        } else if (q.listeners) {
            std::vector<avm1::Value> args;
            // A zero `arg` means that the listeners are called without arguments.
            if (q.arg) args.push_back(avm1::Value::number(q.arg));
            vm_->notify_listeners(q.listeners, q.method, args, &actions_this_tick_, limits::kMaxScriptWorkPerTick);
        } else {
            std::vector<avm1::Value> args;
            vm_->call_event(avm1::Value::object(vm_->clip_object(q.clip)), q.method, args,
                            &actions_this_tick_, limits::kMaxScriptWorkPerTick);
        }
    }
    // Also reached when the work limit ends the loop: what has not run is discarded, not carried
    // over to the next tick, and removed clips still leave the stage even if their handlers had no
    // turn.
    for (auto& q : queues_) {
        for (const QueuedActions& done : q)
            if (done.unload) leave_stage(done.clip);
        q.clear();
    }
}

// Searches for the clip itself because remove_object() has changed its depth. A clip with several
// unload entries comes here more than once, and the later calls find nothing to erase. Erasing
// directly avoids queuing the unload events again.
void Movie::leave_stage(const std::shared_ptr<Clip>& clip) {
    clip->gone = true;
    auto parent = clip->parent.lock();
    if (!parent) return;
    for (auto it = parent->objects.begin(); it != parent->objects.end(); ++it)
        if (it->second.clip == clip) {
            parent->objects.erase(it);
            return;
        }
}

void Movie::run_actions(const std::shared_ptr<Clip>& clip, const std::vector<uint8_t>& code) {
    vm_->run(clip, code.data(), code.size(), &actions_this_tick_, limits::kMaxScriptWorkPerTick);
}

void Movie::goto_frame(const std::shared_ptr<Clip>& clip, int frame, bool play) {
    goto_clip(clip, frame);
    // Set even when goto_clip() did nothing, so a stop on the current frame still stops the clip.
    clip->playing = play;
}

std::vector<Clip*> Movie::live_clips() const {
    std::vector<Clip*> live{root_.get()};
    for (auto& kv : levels_) live.push_back(kv.second.get());
    // The list grows while it is walked, so each clip's children are visited in turn, level by
    // level. It goes by index because adding may move the vector's storage. Clips waiting for
    // their unload handlers are included, and the raw pointers hold only while nothing removes a
    // clip.
    for (size_t i = 0; i < live.size(); ++i)
        for (auto& kv : live[i]->objects)
            if (kv.second.clip) live.push_back(kv.second.clip.get());
    return live;
}

void Movie::collect_garbage() { vm_->collect(); }

const MorphCache& morph_of(DisplayObject& o) {
    // The caller must know that the object's character is a morph shape, as the cast does not
    // check. A new cache has ratio -1, which no object's unsigned ratio equals, so it is always
    // filled. Ratios of 0 to 65535 become 0 to 1; 16384 gives about 0.25.
    if (!o.morph || o.morph->ratio != o.ratio) {
        if (!o.morph) o.morph = std::make_shared<MorphCache>();
        o.morph->ratio = o.ratio;
        morph_at(*static_cast<const MorphShapeDef*>(o.character), float(o.ratio) / 65535.0f, &o.morph->styles,
                 &o.morph->geometry);
    }
    return *o.morph;
}

}  // namespace swf
