// Stage (its size, how the movie fits the window, onResize) and
// System.capabilities (what the host says about the machine).
#include <cctype>

#include "swf/avm1/builtins.h"
#include "swf/avm1/interp.h"
#include "swf/format/movie_data.h"

namespace swf {
namespace avm1 {
namespace {

// The size scripts see: the window's when the movie does not scale, else
// the movie's own.
double stage_size(Vm& vm, bool across) {
    const StageView& v = vm.host().stage_view();
    if (v.scale == StageView::NoScale && v.width > 0 && v.height > 0) return across ? v.width : v.height;
    Rect r = vm.host().stage();
    return across ? (double(r.xmax) - r.xmin) / 20 : (double(r.ymax) - r.ymin) / 20;
}

Value stage_width(Vm& vm, const Value&, Args&) { return Value::number(stage_size(vm, true)); }
Value stage_height(Vm& vm, const Value&, Args&) { return Value::number(stage_size(vm, false)); }

const char* const kScaleNames[] = {"showAll", "exactFit", "noBorder", "noScale"};

Value get_scale_mode(Vm& vm, const Value&, Args&) {
    return Value::string(kScaleNames[vm.host().stage_view().scale]);
}

// Any letter case; anything else shows all. A change of the size scripts
// see tells the listeners at once.
Value set_scale_mode(Vm& vm, const Value&, Args& a) {
    std::string mode = lower(vm.to_string(arg(a, 0)));
    StageView& v = vm.host().stage_view();
    double w = stage_size(vm, true), h = stage_size(vm, false);
    v.scale = StageView::ShowAll;
    for (int i = 0; i < 4; ++i)
        if (mode == lower(kScaleNames[i])) v.scale = StageView::Scale(i);
    if (w != stage_size(vm, true) || h != stage_size(vm, false)) {
        Args none;
        int budget = 0;
        vm.notify_listeners("Stage", "onResize", none, &budget, limits::kMaxScriptWorkPerTick);
    }
    return Value();
}

// The letters L, T, R and B in any order and case, among anything else;
// read back in that order.
const char kAlignLetters[] = "LTRB";

Value get_align(Vm& vm, const Value&, Args&) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        if (vm.host().stage_view().align & (1 << i)) out += kAlignLetters[i];
    return Value::string(out);
}

Value set_align(Vm& vm, const Value&, Args& a) {
    uint8_t bits = 0;
    for (char c : vm.to_string(arg(a, 0)))
        for (int i = 0; i < 4; ++i)
            if (std::toupper(static_cast<unsigned char>(c)) == kAlignLetters[i]) bits |= uint8_t(1 << i);
    vm.host().stage_view().align = bits;
    return Value();
}

}  // namespace

void install_stage_system(Vm& vm) {
    Object* stage = vm.new_object(vm.proto(Proto::Object));
    make_broadcaster(vm, stage);
    vm.property(stage, "width", stage_width, nullptr);
    vm.property(stage, "height", stage_height, nullptr);
    vm.property(stage, "scaleMode", get_scale_mode, set_scale_mode);
    vm.property(stage, "align", get_align, set_align);
    vm.define(stage, "showMenu", Value::boolean(true), kDontEnum);
    vm.define(vm.global(), "Stage", Value::object(stage), kDontEnum);

    const Machine& m = vm.host().machine();
    Object* caps = vm.new_object(vm.proto(Proto::Object));
    const std::pair<const char*, Value> values[] = {
        {"screenResolutionX", Value::number(m.screen_width)},
        {"screenResolutionY", Value::number(m.screen_height)},
        {"language", Value::string(m.language)},
        {"os", Value::string(m.os)},
        {"version", Value::string(m.version)},
        {"manufacturer", Value::string("reelscreen")},
        {"playerType", Value::string("ActiveX")},
        {"hasAudio", Value::boolean(true)},
        {"hasMP3", Value::boolean(true)},
        {"hasVideoEncoder", Value::boolean(false)},
        {"isDebugger", Value::boolean(false)},
        {"localFileReadDisable", Value::boolean(false)},
        {"screenDPI", Value::number(72)},
        {"screenColor", Value::string("color")},
        {"pixelAspectRatio", Value::number(1)},
        // A screen saver streams, prints, records and broadcasts nothing,
        // plays no video and speaks to no screen reader.
        {"hasStreamingVideo", Value::boolean(false)},
        {"hasStreamingAudio", Value::boolean(false)},
        {"hasScreenPlayback", Value::boolean(false)},
        {"hasScreenBroadcast", Value::boolean(false)},
        {"hasPrinting", Value::boolean(false)},
        {"hasEmbeddedVideo", Value::boolean(false)},
        {"hasAudioEncoder", Value::boolean(false)},
        {"hasAccessibility", Value::boolean(false)},
        {"avHardwareDisable", Value::boolean(true)},
        {"windowlessDisable", Value::boolean(false)},
        {"hasIME", Value::boolean(true)},
        {"hasTLS", Value::boolean(false)},
    };
    for (const auto& v : values) vm.define(caps, v.first, v.second, 0);
    // The same as one query string, in the player's short names.
    std::string server = "A=t&SA=f&SV=f&EV=f&MP3=t&AE=f&VE=f&ACC=f&PR=f&SP=f&SB=f&DEB=f&V=" + escape_text(m.version) +
                         "&M=reelscreen&R=" + std::to_string(m.screen_width) + "x" + std::to_string(m.screen_height) +
                         "&DP=72&COL=color&AR=1.0&OS=" + escape_text(m.os) + "&L=" + m.language +
                         "&PT=ActiveX&AVD=t&LFD=f&WD=f";
    vm.define(caps, "serverString", Value::string(server), 0);
    Object* system = vm.new_object(vm.proto(Proto::Object));
    vm.define(system, "capabilities", Value::object(caps), kDontEnum);
    vm.define(system, "exactSettings", Value::boolean(vm.version() >= 7), kDontEnum | kVersion6);
    Object* ime = vm.new_object(vm.proto(Proto::Object));  // no input method here; listeners only
    make_broadcaster(vm, ime);
    vm.define(system, "IME", Value::object(ime), kDontEnum);
    vm.define(vm.global(), "System", Value::object(system), kDontEnum);
}

}  // namespace avm1
}  // namespace swf
