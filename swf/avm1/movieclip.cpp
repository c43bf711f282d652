// MovieClip: the timeline methods of clips (play, stop, go-to with an
// optional scene, next and previous frame).
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

Value clip_play(Vm&, const Value& self, Args&) {
    if (auto c = clip_of(self)) c->playing = true;
    return Value();
}

Value clip_stop(Vm&, const Value& self, Args&) {
    if (auto c = clip_of(self)) c->playing = false;
    return Value();
}

// The first frame of the scene a name gives (any letter case), or 0
// when the timeline names no such scene.
int scene_start(const Timeline& tl, const std::string& name) {
    for (const Scene& s : tl.scenes)
        if (lower(s.name) == lower(name)) return int(std::min<uint32_t>(s.first_frame, 0xFFFF));
    return 0;
}

// A frame number or a label (any letter case), after an optional scene:
// numbers count from the scene's first frame, labels name any frame.
Value goto_frame(Vm& vm, const Value& self, Args& a, bool play) {
    auto c = clip_of(self);
    if (!c || a.empty()) return Value();
    int start = a.size() >= 2 ? scene_start(*c->timeline, vm.to_string(a[0])) : 0;
    const Value& at = a.size() >= 2 ? a[1] : a[0];
    int frame = -1;
    if (at.type == Value::String) {
        // "path:frame" names another clip's frame.
        std::string t = at.str();
        size_t colon = t.rfind(':');
        if (colon != std::string::npos) {
            c = clip_at(vm, c, t.substr(0, colon));
            if (!c) return Value();
            t = t.substr(colon + 1);
        }
        auto it = c->timeline->labels.find(lower(t));
        if (it != c->timeline->labels.end()) frame = it->second;
        else {
            double n = parse_number(t, vm.version());
            if (std::isfinite(n) && std::fabs(n) < 1e9) frame = start + int(n) - 1;
        }
    } else {
        double n = vm.to_num(at);
        if (std::isfinite(n) && std::fabs(n) < 1e9) frame = start + int(n) - 1;
    }
    if (frame >= 0) vm.host().goto_frame(c, frame, play);
    return Value();
}

Value goto_and_play(Vm& vm, const Value& self, Args& a) { return goto_frame(vm, self, a, true); }
Value goto_and_stop(Vm& vm, const Value& self, Args& a) { return goto_frame(vm, self, a, false); }

Value next_frame(Vm& vm, const Value& self, Args&) {
    if (auto c = clip_of(self)) vm.host().goto_frame(c, c->frame + 1, false);
    return Value();
}

Value prev_frame(Vm& vm, const Value& self, Args&) {
    if (auto c = clip_of(self)) vm.host().goto_frame(c, c->frame - 1, false);
    return Value();
}

}  // namespace

void install_movieclip(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("MovieClip", no_op, proto, Proto::MovieClip);
    vm.methods(proto, {{"play", clip_play}, {"stop", clip_stop}, {"gotoAndPlay", goto_and_play},
                       {"gotoAndStop", goto_and_stop}, {"nextFrame", next_frame}, {"prevFrame", prev_frame}});
}

}  // namespace avm1
}  // namespace swf
