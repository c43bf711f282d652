// MovieClip: the timeline methods of clips (play, stop, go-to, next and
// previous frame).
#include <cmath>

#include "swf/avm1/builtins.h"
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

// A frame number or a label (any letter case).
Value goto_frame(Vm& vm, const Value& self, Args& a, bool play) {
    auto c = clip_of(self);
    if (!c || a.empty()) return Value();
    int frame = -1;
    if (a[0].type == Value::String) {
        std::string want = a[0].str();
        for (char& ch : want) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        auto it = c->timeline->labels.find(want);
        if (it != c->timeline->labels.end()) frame = it->second;
        else {
            double n = parse_number(a[0].str(), vm.version());
            if (std::isfinite(n)) frame = int(n) - 1;
        }
    } else {
        double n = vm.to_num(a[0]);
        if (std::isfinite(n) && std::fabs(n) < 1e9) frame = int(n) - 1;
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
