// What the timelines do with sound: StartSound plays event sounds, stream
// sound follows its timeline (it stops with it, restarts where a go-to
// lands), and the stream that plays sets the pace of the movie.
#include <algorithm>
#include <cmath>

#include "swf/display/movie.h"

namespace swf {

void Movie::start_sound(const std::shared_ptr<Clip>& clip, const StartSoundTag& tag) {
    play_sound(tag.sound_name.empty() ? data_->find(tag.sound_id) : data_->find_export(tag.sound_name), tag.info,
               clip);
}

void Movie::play_sound(const Character* c, const SoundInfo& info, const std::shared_ptr<Clip>& owner) {
    if (!c || c->kind != Character::SoundChar) return;
    const auto* sound = static_cast<const SoundDef*>(c);
    if (info.stop) {
        stop_sounds(sound, nullptr);
        return;
    }
    if (info.no_multiple && mixer_.playing(sound)) return;
    play_event(*sound, audio::event_options(info), owner, nullptr);
}

int Movie::play_event(const SoundDef& sound, const audio::EventOptions& options, const std::shared_ptr<Clip>& owner,
                      avm1::Object* sound_object) {
    int voice = mixer_.start_event(sound, options);
    if (voice == 0) return 0;
    EventPlay e;
    e.voice = voice;
    e.owner = owner;
    e.for_clip = owner != nullptr;
    e.sound_object = sound_object;
    e.sound = &sound;
    events_.push_back(e);
    return voice;
}

const SoundDef* Movie::exported_sound(const std::string& name) {
    const Character* c = data_->find_export(name);
    return c && c->kind == Character::SoundChar ? static_cast<const SoundDef*>(c) : nullptr;
}

int Movie::start_sound(const SoundDef& sound, double offset_seconds, int loops, const std::shared_ptr<Clip>& owner,
                       avm1::Object* sound_object) {
    audio::EventOptions o;
    o.offset_seconds = offset_seconds;
    o.loops = loops;
    return play_event(sound, o, owner, sound_object);
}

void Movie::stop_sounds(const SoundDef* sound, const std::shared_ptr<Clip>& owner) {
    for (auto it = events_.begin(); it != events_.end();) {
        if ((!sound || it->sound == sound) && (!owner || it->owner.lock() == owner)) {
            mixer_.stop(it->voice);
            it = events_.erase(it);
        } else {
            ++it;
        }
    }
}

void Movie::held_objects(std::vector<avm1::Object*>* out) {
    for (const EventPlay& e : events_)
        if (e.sound_object) out->push_back(e.sound_object);
    out->insert(out->end(), completing_.begin(), completing_.end());
}

void Movie::stop_all_sounds() {
    mixer_.stop_all();
    streams_.clear();
    events_.clear();
}

void Movie::note_ended() {
    for (const auto& ended : mixer_.take_ended()) {
        for (StreamPlay& s : streams_)
            if (s.voice == ended.first) s.end_clock = ended.second;
        for (EventPlay& e : events_)
            if (e.voice == ended.first) e.end_clock = ended.second;
    }
}

void Movie::complete_sounds() {
    note_ended();
    uint64_t clock = mixer_.clock();
    const uint64_t heard = clock - std::min(clock, audio_latency_);
    for (auto it = events_.begin(); it != events_.end();) {
        if (heard < it->end_clock) {
            ++it;
            continue;
        }
        if (it->sound_object) {
            avm1::sound_ended(it->sound_object, it->voice);
            completing_.push_back(it->sound_object);
        }
        it = events_.erase(it);
    }
    // Held until the last handler ran: the collector may run in any of them.
    for (size_t i = 0; i < completing_.size(); ++i) {
        avm1::Args none;
        vm_->call_event(avm1::Value::object(completing_[i]), "onSoundComplete", none, &actions_this_tick_,
                        limits::kMaxScriptWorkPerTick);
    }
    completing_.clear();
}

void Movie::update_sound() {
    note_ended();
    // The sounds of a Sound object made for a clip stop when the clip goes.
    auto gone = [](const std::weak_ptr<Clip>& w) {
        auto c = w.lock();
        return !c || c->removed;
    };
    for (auto it = events_.begin(); it != events_.end();) {
        if (it->for_clip && it->sound_object && gone(it->owner)) {
            mixer_.stop(it->voice);
            it = events_.erase(it);
        } else {
            ++it;
        }
    }
    update_streams();
    // Each voice plays under the transforms of its clip, the clips above
    // it and the whole movie's.
    auto turned = [this](const std::shared_ptr<Clip>& owner) {
        audio::Transform t;
        for (auto c = owner; c; c = c->parent.lock()) t = c->sound_transform.mix() * t;
        return global_sound_.mix() * t;
    };
    for (const EventPlay& e : events_) mixer_.set_transform(e.voice, turned(e.owner.lock()));
    for (const StreamPlay& s : streams_) mixer_.set_transform(s.voice, turned(s.clip.lock()));
}

void Movie::update_streams() {
    if (!data_->has_streams) return;
    // A stream stops with its timeline, or when a go-to moves the timeline
    // away from where the sound is; it starts when a playing timeline
    // enters a frame with a block that no stream has played yet (mixed
    // ahead, a stream may be over before the timeline is there).
    for (Clip* c : live_clips()) {
        bool entered = c->entered, jumped = c->jumped;
        c->entered = c->jumped = false;
        if (!c->timeline->has_stream) continue;
        auto it = std::find_if(streams_.begin(), streams_.end(), [this, c](const StreamPlay& s) {
            return s.clip.lock().get() == c && tick_ < end_tick(s);
        });
        if (it != streams_.end() && (!c->playing || jumped)) {
            mixer_.stop(it->voice);
            streams_.erase(it);
            it = streams_.end();
        }
        if (it != streams_.end() || !entered || !c->playing || !c->timeline->block_at(c->frame)) continue;
        // Sprites loop; the main timeline as the player says.
        bool loop = c != root_.get() || loop_;
        int voice = mixer_.start_stream(*c->timeline, c->frame, loop);
        if (voice == 0) continue;
        // The timeline's earlier stream, ended, no longer paces anything.
        streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                      [c](const StreamPlay& s) { return s.clip.lock().get() == c; }),
                       streams_.end());
        StreamPlay s;
        s.clip = c->shared_from_this();
        s.voice = voice;
        s.start_clock = mixer_.clock();
        s.start_tick = tick_;
        streams_.push_back(s);
    }
    // Streams of timelines that left the stage stop with them.
    for (auto it = streams_.begin(); it != streams_.end();) {
        auto c = it->clip.lock();
        if (!c || c->removed) {
            mixer_.stop(it->voice);
            it = streams_.erase(it);
        } else {
            ++it;
        }
    }
}

// A stream's blocks are a frame's worth each: the tick its sound runs to.
uint64_t Movie::end_tick(const StreamPlay& s) const {
    if (s.end_clock == UINT64_MAX) return UINT64_MAX;
    double fps = std::max(data_->frame_rate, 1.0f / 256);
    return s.start_tick + uint64_t(std::llround(double(s.end_clock - s.start_clock) * fps / audio::kRate));
}

int Movie::ticks_due_by_sound() const {
    uint64_t clock = mixer_.clock();
    const uint64_t heard = clock - std::min(clock, audio_latency_);
    // The main timeline's stream first, else the first one that plays; an
    // ended stream paces the timeline until both have reached its end.
    const StreamPlay* pace = nullptr;
    for (const StreamPlay& s : streams_) {
        if (heard >= s.end_clock && tick_ >= end_tick(s)) continue;
        if (!pace || s.clip.lock() == root_) pace = &s;
    }
    if (!pace) return -1;
    uint64_t played = std::min(heard, pace->end_clock);
    if (played <= pace->start_clock) return 0;
    double fps = std::max(data_->frame_rate, 1.0f / 256);
    int64_t target = int64_t(pace->start_tick) + int64_t(double(played - pace->start_clock) * fps / audio::kRate);
    return int(std::clamp<int64_t>(target - int64_t(tick_), 0, 1 << 20));
}

}  // namespace swf
