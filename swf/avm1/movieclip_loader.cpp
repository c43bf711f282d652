// Loading other files: MovieClip.loadMovie, loadVariables and
// unloadMovie, the GetURL actions that load into clips and levels, and
// MovieClipLoader. The host reads the files on the next tick.
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

// Turns script calls and GetURL actions into LoadRequest records and passes them to the host,
// which does the loading itself. A request names its place in one of two ways: a clip with level
// -1, or a level number with a null clip. Clip methods use their own clip, while the
// MovieClipLoader methods resolve their argument through loader_target first. Only loadClip sets a
// listener, the loader object itself, and tell_loader broadcasts an event to such a loader's
// listeners.
void request(Vm& vm, LoadRequest::Kind kind, const std::shared_ptr<Clip>& target, int level,
             const std::string& url, const Value& listener = Value()) {
    LoadRequest r;
    r.kind = kind;
    r.target = target;
    r.level = level;
    r.url = url;
    r.listener = listener;
    vm.host().load(r);
}

Value load_movie(Vm& vm, const Value& self, Args& a) {
    if (auto c = clip_of(self)) request(vm, LoadRequest::Movie, c, -1, vm.to_string(arg(a, 0)));
    return Value();
}

Value load_variables(Vm& vm, const Value& self, Args& a) {
    if (auto c = clip_of(self)) request(vm, LoadRequest::Variables, c, -1, vm.to_string(arg(a, 0)));
    return Value();
}

Value unload_movie(Vm& vm, const Value& self, Args&) {
    if (auto c = clip_of(self)) request(vm, LoadRequest::Unload, c, -1, std::string());
    return Value();
}

// make_broadcaster has to run before _listeners is read, since the loader is then added to that
// list. Without this entry a broadcast would miss handlers set on the loader itself.
Value loader_ctor(Vm& vm, const Value& self, Args&) {
    if (self.type != Value::Obj) return Value();
    make_broadcaster(vm, self.obj);
    // A loader hears its own events.
    Value listeners = vm.get_member(self, "_listeners");
    if (Object* list = array_of(listeners)) push_element(vm, list, self);
    return Value();
}

// The clip or level a MovieClipLoader call names: a clip, a path, or a
// level number (rounded down).
bool loader_target(Vm& vm, const Value& t, std::shared_ptr<Clip>* clip, int* level) {
    *level = -1;
    if (t.type == Value::Number) {
        // Written as a negated range so that NaN, which fails both comparisons, is refused along
        // with negative and too large numbers. A level of 2.7 passes and becomes 2.
        if (!(t.num >= 0 && t.num <= kMaxLevel)) return false;
        *level = int(t.num);
        *clip = vm.host().level(*level, false);
        // True even when the level holds no clip yet, so a movie can be loaded into an empty
        // level. Callers that need the clip must test it themselves, as get_progress does.
        return true;
    }
    if (t.type == Value::Obj) *clip = clip_of(t);
    else if (t.type == Value::String) *clip = clip_at(vm, vm.host().root(), t.str());
    // A value of another type leaves the caller's null clip in place and so fails here.
    return *clip != nullptr;
}

// Too few arguments give undefined, a bad address or target gives false. The address must already
// be a string; it is not converted.
Value load_clip(Vm& vm, const Value& self, Args& a) {
    if (a.size() < 2) return Value();
    std::shared_ptr<Clip> clip;
    int level = -1;
    if (a[0].type != Value::String || !loader_target(vm, a[1], &clip, &level)) return Value::boolean(false);
    request(vm, LoadRequest::Movie, level >= 0 ? nullptr : clip, level, a[0].str(), self);
    return Value::boolean(true);
}

Value unload_clip(Vm& vm, const Value&, Args& a) {
    std::shared_ptr<Clip> clip;
    int level = -1;
    if (a.empty() || !loader_target(vm, a[0], &clip, &level)) return Value::boolean(false);
    request(vm, LoadRequest::Unload, level >= 0 ? nullptr : clip, level, std::string());
    return Value::boolean(true);
}

// An unresolved target or an empty level gives an object without the two members. Otherwise both
// hold the same count, so a script comparing them finds the load complete.
Value get_progress(Vm& vm, const Value&, Args& a) {
    Object* o = vm.new_object(vm.proto(Proto::Object));
    std::shared_ptr<Clip> clip;
    int level = -1;
    if (!o || a.empty() || !loader_target(vm, a[0], &clip, &level) || !clip) return Value::object(o);
    double bytes = double(vm.host().bytes_loaded(*clip));
    vm.set_member(Value::object(o), "bytesLoaded", Value::number(bytes));
    vm.set_member(Value::object(o), "bytesTotal", Value::number(bytes));
    return Value::object(o);
}

Value bytes_loaded(Vm& vm, const Value& self, Args&) {
    auto c = clip_of(self);
    return c ? Value::number(double(vm.host().bytes_loaded(*c))) : Value();
}

}  // namespace

// GetURL and GetURL2: a clip target (or a "_levelN" name) loads a movie or
// variables there, an empty address unloads; anything else would open a
// browser window, which a screen saver never does.
void load_url(Vm& vm, const std::shared_ptr<Clip>& from, const std::string& url, const std::string& target,
              bool target_is_clip, bool variables) {
    // Tested before any target is resolved, because here the target is the command's argument and
    // not a place. "FSCommand:quit" passes "quit" on, the text after the ten-character prefix.
    if (lower(url.substr(0, 10)) == "fscommand:") {
        vm.host().fscommand(url.substr(10), target);
        return;
    }
    int level = -1;
    std::shared_ptr<Clip> clip;
    if (level_name(vm.key(target), &level)) {
        clip = vm.host().level(level, false);
        // Variables need an existing clip to receive them, whereas a movie may go into an empty
        // level.
        if (variables && !clip) return;
    } else if (target_is_clip || variables) {
        clip = clip_at(vm, from, target);
        if (!clip) return;
        level = -1;
    } else {
        return;
    }
    // Variables are tested first, so an empty address unloads only when a movie was asked for.
    LoadRequest::Kind kind = variables ? LoadRequest::Variables : url.empty() ? LoadRequest::Unload : LoadRequest::Movie;
    request(vm, kind, level >= 0 ? nullptr : clip, level, url);
}

// The arguments are taken by value, so putting the event name in front leaves the caller's list
// unchanged.
void tell_loader(Vm& vm, const Value& loader, const char* event, Args args, int* budget, int limit) {
    args.insert(args.begin(), Value::string(event));
    vm.call_event(loader, "broadcastMessage", args, budget, limit);
}

void install_movieclip_loader(Vm& vm) {
    Object* clip = vm.proto(Proto::MovieClip);
    vm.methods(clip, {{"loadMovie", load_movie},
                      {"loadVariables", load_variables},
                      {"unloadMovie", unload_movie},
                      {"getBytesLoaded", bytes_loaded},
                      {"getBytesTotal", bytes_loaded}});
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("MovieClipLoader", loader_ctor, proto);
    vm.methods(proto, {{"loadClip", load_clip}, {"unloadClip", unload_clip}, {"getProgress", get_progress}});
}

}  // namespace avm1
}  // namespace swf
