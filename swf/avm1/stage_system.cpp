// Stage (its size and the settings a movie may read back) and
// System.capabilities (what the host says about the machine).
#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// The movie always fills the window at its own proportions, so the stage
// keeps the size the movie declares and onResize is never told.
Value stage_width(Vm& vm, const Value&, Args&) {
    Rect r = vm.host().stage();
    return Value::number((double(r.xmax) - r.xmin) / 20);
}

Value stage_height(Vm& vm, const Value&, Args&) {
    Rect r = vm.host().stage();
    return Value::number((double(r.ymax) - r.ymin) / 20);
}

}  // namespace

void install_stage_system(Vm& vm) {
    Object* stage = vm.new_object(vm.proto(Proto::Object));
    make_broadcaster(vm, stage);
    vm.property(stage, "width", stage_width, nullptr);
    vm.property(stage, "height", stage_height, nullptr);
    vm.define(stage, "scaleMode", Value::string("showAll"), kDontEnum);
    vm.define(stage, "align", Value::string(""), kDontEnum);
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
    };
    for (const auto& v : values) vm.define(caps, v.first, v.second, 0);
    Object* system = vm.new_object(vm.proto(Proto::Object));
    vm.define(system, "capabilities", Value::object(caps), kDontEnum);
    Object* ime = vm.new_object(vm.proto(Proto::Object));  // no input method here; listeners only
    make_broadcaster(vm, ime);
    vm.define(system, "IME", Value::object(ime), kDontEnum);
    vm.define(vm.global(), "System", Value::object(system), kDontEnum);
}

}  // namespace avm1
}  // namespace swf
