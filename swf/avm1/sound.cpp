// Sound: a script's hold on event sounds. Made for a clip (new Sound(mc)),
// it starts sounds that play under that clip's transform and stops them;
// made for nothing, it turns and stops the whole movie's sound.
#include <cmath>
#include <cstdint>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

// A Sound object names its clip as scripts do: by a target path looked up
// from the running script's timeline at each use, or by a clip reference,
// which holds while that clip keeps its place and name and is otherwise
// looked up again by the path it had.
struct SoundObject : NativeData {
    bool for_clip = false;
    std::string path;           // as given, or the clip's from the main timeline
    std::weak_ptr<Clip> clip;   // the clip given
    const SoundDef* sound = nullptr;
    int voice = 0;          // the last sound it started
    double position = 0;    // ms, where that sound was when it ended
};

SoundObject* sound_of(const Value& self) {
    return self.type == Value::Obj ? dynamic_cast<SoundObject*>(self.obj->data.get()) : nullptr;
}

// The clip the object's sounds belong to now, or null.
std::shared_ptr<Clip> owner_of(Vm& vm, SoundObject* s) {
    if (!s->for_clip) return nullptr;
    if (auto c = s->clip.lock())
        if (!c->removed && target_of(*c) == s->path) return c;
    return clip_at(vm, vm.timeline(), s->path);
}

// The transform the object turns: its clip's or the movie's; null while
// its clip is not there.
audio::SoundTransform* transform_of(Vm& vm, const Value& self) {
    SoundObject* s = sound_of(self);
    if (!s) return nullptr;
    if (!s->for_clip) return &vm.host().global_sound_transform();
    auto c = owner_of(vm, s);
    return c ? &c->sound_transform : nullptr;
}

double duration_ms(const SoundDef& d) {
    return std::round(double(d.sample_count) * 1000.0 / std::max(1, d.format.rate));
}

Value sound_ctor(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj) return Value();
    auto s = std::make_unique<SoundObject>();
    if (!a.empty() && a[0].type != Value::Undefined) {
        s->for_clip = true;
        if (auto c = clip_of(a[0])) {
            s->clip = c;
            s->path = target_of(*c);
        } else {
            s->path = vm.to_string(a[0]);
        }
    }
    give_data(self.obj, std::move(s));
    return Value();
}

Value get_duration(Vm&, const Value& self, Args&) {
    SoundObject* s = sound_of(self);
    return s && s->sound ? Value::number(duration_ms(*s->sound)) : Value();
}

Value get_position(Vm& vm, const Value& self, Args&) {
    SoundObject* s = sound_of(self);
    if (!s || !s->sound) return Value();
    double now = s->voice ? vm.host().sound_position_ms(s->voice) : -1;
    return Value::number(std::round(now >= 0 ? now : s->position));
}

Value attach_sound(Vm& vm, const Value& self, Args& a) {
    SoundObject* s = sound_of(self);
    // An object made for a clip that cannot be found now attaches nothing.
    if (!s || a.empty() || (s->for_clip && !owner_of(vm, s))) return Value();
    const SoundDef* d = vm.host().exported_sound(vm.to_string(a[0]));
    if (!d) return Value();
    s->sound = d;
    s->position = 0;
    // duration and position appear on the object itself once it has a sound.
    if (!vm.own_property(self.obj, "duration")) vm.property(self.obj, "duration", get_duration, nullptr, kDontEnum | kDontDelete);
    if (!vm.own_property(self.obj, "position")) vm.property(self.obj, "position", get_position, nullptr, kDontEnum | kDontDelete);
    return Value();
}

Value sound_start(Vm& vm, const Value& self, Args& a) {
    SoundObject* s = sound_of(self);
    if (!s || !s->sound) return Value();
    double offset = a.empty() ? 0 : vm.to_num(a[0]);
    double loops = a.size() < 2 ? 1 : vm.to_num(a[1]);
    // Loops as a 16-bit count, at least one.
    int n = !(loops >= 1) ? 1 : loops > 65535 ? 65535 : int(loops);
    auto owner = owner_of(vm, s);
    if (s->for_clip && !owner) return Value();
    int voice = vm.host().start_sound(*s->sound, std::isfinite(offset) && offset > 0 ? offset : 0, n, owner,
                                      self.obj);
    if (voice) s->voice = voice;
    return Value();
}

// stop("name"): that exported sound wherever it plays; stop(): what the
// object's clip started, or every sound for an object made for nothing.
// An object whose clip cannot be found now stops nothing.
Value sound_stop(Vm& vm, const Value& self, Args& a) {
    SoundObject* s = sound_of(self);
    if (!s) return Value();
    auto owner = owner_of(vm, s);
    if (s->for_clip && !owner) return Value();
    if (!a.empty()) {
        if (const SoundDef* d = vm.host().exported_sound(vm.to_string(a[0]))) vm.host().stop_sounds(d, nullptr);
    } else if (s->for_clip) {
        vm.host().stop_sounds(nullptr, owner);
    } else {
        vm.host().stop_all_sounds();
    }
    return Value();
}

Value get_volume(Vm& vm, const Value& self, Args&) {
    audio::SoundTransform* t = transform_of(vm, self);
    return t ? Value::number(t->volume) : Value();
}

Value set_volume(Vm& vm, const Value& self, Args& a) {
    if (audio::SoundTransform* t = transform_of(vm, self)) t->volume = a.empty() ? 0 : to_int32_x86(vm.to_num(a[0]));
    return Value();
}

Value get_pan(Vm& vm, const Value& self, Args&) {
    audio::SoundTransform* t = transform_of(vm, self);
    return t ? Value::number(t->pan()) : Value();
}

Value set_pan(Vm& vm, const Value& self, Args& a) {
    if (audio::SoundTransform* t = transform_of(vm, self)) t->set_pan(a.empty() ? 0 : to_int32_x86(vm.to_num(a[0])));
    return Value();
}

Value get_transform(Vm& vm, const Value& self, Args&) {
    audio::SoundTransform* t = transform_of(vm, self);
    if (!t) return Value();
    Value o = Value::object(vm.new_object(vm.proto(Proto::Object)));
    vm.set_member(o, "ll", Value::number(t->ll));
    vm.set_member(o, "lr", Value::number(t->lr));
    vm.set_member(o, "rl", Value::number(t->rl));
    vm.set_member(o, "rr", Value::number(t->rr));
    return o;
}

// Only the fields the object has itself change; the rest stay.
Value set_transform(Vm& vm, const Value& self, Args& a) {
    audio::SoundTransform* target = transform_of(vm, self);
    if (!target || a.empty() || a[0].type != Value::Obj) return Value();
    audio::SoundTransform t = *target;
    struct Field {
        const char* name;
        int32_t audio::SoundTransform::*field;
    } fields[] = {{"ll", &audio::SoundTransform::ll},
                  {"lr", &audio::SoundTransform::lr},
                  {"rl", &audio::SoundTransform::rl},
                  {"rr", &audio::SoundTransform::rr}};
    for (const Field& f : fields)
        if (vm.own_property(a[0].obj, f.name)) t.*f.field = to_int32(vm.to_num(vm.get_member(a[0], f.name)));
    // Reading the fields may have run scripts: the clip is looked up again.
    if ((target = transform_of(vm, self))) *target = t;
    return Value();
}

// A sound of the movie's own has nothing to load.
Value sound_bytes_loaded(Vm&, const Value& self, Args&) { return sound_of(self) ? Value::number(0) : Value(); }

}  // namespace

void install_sound(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    const uint16_t fixed = kDontEnum | kDontDelete | kReadOnly;
    vm.methods(proto,
               {{"attachSound", attach_sound},
                {"start", sound_start},
                {"stop", sound_stop},
                {"getVolume", get_volume},
                {"setVolume", set_volume},
                {"getPan", get_pan},
                {"setPan", set_pan},
                {"getTransform", get_transform},
                {"setTransform", set_transform}},
               fixed);
    vm.methods(proto,
               {{"getDuration", get_duration},
                {"setDuration", no_op},
                {"getPosition", get_position},
                {"setPosition", no_op},
                {"getBytesLoaded", sound_bytes_loaded},
                {"getBytesTotal", no_op}},
               fixed | kVersion6);
    vm.define_class("Sound", sound_ctor, proto);
}

void sound_ended(Object* sound_object, int voice) {
    SoundObject* s = sound_object ? dynamic_cast<SoundObject*>(sound_object->data.get()) : nullptr;
    if (!s || s->voice != voice) return;
    s->voice = 0;
    s->position = s->sound ? duration_ms(*s->sound) : 0;
}

}  // namespace avm1
}  // namespace swf
