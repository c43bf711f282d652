// Timelines: display list updates, gotos, the tick, and the frame actions.
#include "swf/display/movie.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace swf {
namespace {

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

Movie::Movie(std::unique_ptr<MovieData> data, text::FontHost* fonts)
    : data_(std::move(data)), fonts_(data_.get(), fonts) {
    root_ = new_clip(&data_->root, nullptr);
    vm_ = std::make_unique<avm1::Vm>(static_cast<avm1::Host*>(this), data_->version);
    vm_->set_recursion_limit(data_->max_recursion);
}

std::shared_ptr<Clip> Movie::new_clip(const Timeline* tl, const std::shared_ptr<Clip>& parent) {
    auto c = std::make_shared<Clip>();
    c->timeline = tl;
    c->parent = parent;
    c->nesting = parent ? parent->nesting + 1 : 0;
    c->born_tick = tick_;
    return c;
}

void Movie::start() {
    actions_this_tick_ = 0;
    vm_->begin_tick();
    tags_this_tick_ = 0;
    run_frame(root_, 0, true);
    run_queue();
    update_sound();
}

void Movie::run_frame(const std::shared_ptr<Clip>& clip, int frame, bool with_actions) {
    clip->frame = frame;
    clip->entered |= with_actions;
    for (const ControlTag& t : clip->timeline->tags(frame)) {
        ++tags_this_tick_;
        switch (t.kind) {
            case ControlTag::Place: place(*clip, t.place, frame); break;
            case ControlTag::Remove: clip->objects.erase(t.place.depth); break;
            case ControlTag::Actions:
                if (with_actions) queue_.push_back({clip, &t.code});
                break;
            case ControlTag::InitActions:
                if (std::find(init_done_.begin(), init_done_.end(), &t.code) == init_done_.end()) {
                    init_done_.push_back(&t.code);
                    init_queue_.push_back({clip, &t.code});
                }
                break;
            case ControlTag::StartSound:
                // Frames a go-to passes over are not heard.
                if (with_actions) start_sound(*t.sound);
                break;
        }
    }
}

void Movie::place(Clip& clip, const PlaceInfo& p, int frame) {
    auto it = clip.objects.find(p.depth);
    if (p.has_char && (!p.move || it == clip.objects.end())) {
        create_object(clip, p, frame);
        return;
    }
    if (it == clip.objects.end()) return;
    DisplayObject& o = it->second;
    if (p.has_char && p.char_id != o.char_id) {
        const Character* c = data_->find(p.char_id);
        // Sprites and text fields are instances with state of their own.
        auto stateless = [](const Character* k) {
            return k->kind != Character::Sprite && k->kind != Character::EditText;
        };
        if (c && stateless(c) && stateless(o.character)) {
            o.char_id = p.char_id;
            o.character = c;
            o.morph.reset();
        } else if (c) {
            // A new instance keeps the old placement.
            PlaceInfo merged = p;
            merged.has_matrix = true;
            merged.matrix = p.has_matrix ? p.matrix : o.matrix;
            merged.has_cxform = true;
            merged.cxform = p.has_cxform ? p.cxform : o.cxform;
            int place_frame = o.place_frame;
            create_object(clip, merged, place_frame);
            return;
        }
    }
    if (o.scripted) {
        PlaceInfo kept = p;
        kept.has_matrix = kept.has_cxform = false;
        apply_props(&o, kept);
        return;
    }
    apply_props(&o, p);
}

void Movie::create_object(Clip& clip, const PlaceInfo& p, int frame) {
    clip.objects.erase(p.depth);
    const Character* c = data_->find(p.char_id);
    if (!c || c->kind == Character::SoundChar || object_count_ >= limits::kMaxDisplayObjects) return;
    // Too deep a nest of sprites (a sprite that places itself) stops here.
    if (c->kind == Character::Sprite && clip.nesting >= limits::kMaxNesting) return;
    DisplayObject o(&object_count_);
    o.char_id = p.char_id;
    o.character = c;
    o.place_frame = frame;
    apply_props(&o, p);
    if (c->kind == Character::Sprite) {
        o.clip = new_clip(&static_cast<const SpriteDef*>(c)->timeline, clip.shared_from_this());
        o.clip->name = o.name;
    } else if (c->kind == Character::EditText) {
        const auto* def = static_cast<const text::EditTextDef*>(c);
        const Character* font = def->has_font ? data_->find(def->font_id) : nullptr;
        o.field = std::make_shared<text::TextField>(
            def, font && font->kind == Character::Font ? static_cast<const text::FontDef*>(font) : nullptr,
            def->bounds);
    }
    std::shared_ptr<Clip> child = o.clip;
    clip.objects.emplace(p.depth, std::move(o));
    if (child) run_frame(child, 0, true);
}

void Movie::goto_clip(const std::shared_ptr<Clip>& clip, int frame) {
    frame = std::max(0, std::min(frame, clip->timeline->frame_count - 1));
    if (frame == clip->frame) return;
    clip->jumped = true;
    if (frame < clip->frame) {
        rewind(clip, frame);
        return;
    }
    // Forward: the frames in between update the display list unseen.
    for (int f = clip->frame + 1; f <= frame; ++f) run_frame(clip, f, f == frame);
}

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
        if (w == want.end() || w->second.p.char_id != o.char_id || w->second.place_frame != o.place_frame) {
            it = clip->objects.erase(it);
            continue;
        }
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
    for (auto& kv : want)
        if (!kv.second.kept) create_object(*clip, kv.second.p, kv.second.place_frame);
    clip->frame = frame;
    clip->entered = true;
    for (const ControlTag& t : tl.tags(frame)) {
        if (t.kind == ControlTag::Actions) queue_.push_back({clip, &t.code});
        if (t.kind == ControlTag::StartSound) start_sound(*t.sound);
    }
}

void Movie::advance_clip(const std::shared_ptr<Clip>& clip, bool is_root, bool loop) {
    if (clip->born_tick == tick_) return;  // placed during this tick: shows its first frame
    // A movie too busy for one tick leaves the rest of its clips standing.
    if (tags_this_tick_ > limits::kMaxTagsPerTick) return;
    int count = clip->timeline->frame_count;
    if (clip->playing && count > 1) {
        if (clip->frame + 1 < count)
            run_frame(clip, clip->frame + 1, true);
        else if (is_root && !loop)
            clip->playing = false;
        else
            rewind(clip, 0);
    }
    std::vector<std::shared_ptr<Clip>> children;
    for (auto& kv : clip->objects)
        if (kv.second.clip) children.push_back(kv.second.clip);
    for (auto& c : children) advance_clip(c, false, loop);
}

void Movie::tick(bool loop) {
    ++tick_;
    loop_ = loop;
    actions_this_tick_ = 0;
    vm_->begin_tick();
    tags_this_tick_ = 0;
    advance_clip(root_, true, loop);
    run_queue();
    update_sound();
}

void Movie::goto_frame(int frame) {
    actions_this_tick_ = 0;
    vm_->begin_tick();
    tags_this_tick_ = 0;
    goto_clip(root_, frame);
    run_queue();
    update_sound();
}

void Movie::run_queue() {
    size_t i = 0, j = 0;
    while (actions_this_tick_ < limits::kMaxScriptWorkPerTick) {
        QueuedActions q;
        if (j < init_queue_.size()) q = init_queue_[j++];
        else if (i < queue_.size()) q = queue_[i++];
        else break;
        if (auto clip = q.clip.lock()) run_actions(clip, *q.code);
    }
    queue_.clear();
    init_queue_.clear();
    collect_garbage();
}

void Movie::run_actions(const std::shared_ptr<Clip>& clip, const std::vector<uint8_t>& code) {
    vm_->run(clip, code.data(), code.size(), &actions_this_tick_, limits::kMaxScriptWorkPerTick);
}

void Movie::goto_frame(const std::shared_ptr<Clip>& clip, int frame, bool play) {
    goto_clip(clip, frame);
    clip->playing = play;
}

std::vector<Clip*> Movie::live_clips() const {
    std::vector<Clip*> live{root_.get()};
    for (size_t i = 0; i < live.size(); ++i)
        for (auto& kv : live[i]->objects)
            if (kv.second.clip) live.push_back(kv.second.clip.get());
    return live;
}

// Between ticks no script runs, so the live timelines are the only roots.
void Movie::collect_garbage() { vm_->collect(live_clips()); }

}  // namespace swf
