// Video, NetStream, NetConnection, Camera, Microphone and Accessibility: a
// screen saver plays no streams, opens no devices and speaks to no screen
// reader, so these exist for the scripts that name them and do nothing;
// Camera.get and Microphone.get find no device.
#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

Value no_device(Vm&, const Value&, Args&) { return Value::null(); }
Value no_reader(Vm&, const Value&, Args&) { return Value::boolean(false); }

}  // namespace

void install_media_stubs(Vm& vm) {
    Object* video = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("Video", no_op, video);
    vm.methods(video, {{"attachVideo", no_op}, {"clear", no_op}});

    Object* connection = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("NetConnection", no_op, connection);
    vm.methods(connection, {{"connect", no_op}, {"close", no_op}});

    Object* stream = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("NetStream", no_op, stream);
    vm.methods(stream, {{"play", no_op}, {"pause", no_op}, {"seek", no_op}, {"close", no_op},
                        {"setBufferTime", no_op}});

    for (const char* device : {"Camera", "Microphone"}) {
        Object* p = vm.new_object(vm.proto(Proto::Object));
        Object* ctor = vm.define_class(device, no_op, p);
        vm.method(ctor, "get", no_device);
        vm.define(ctor, "names", Value::object(vm.new_array({})), kDontEnum);
    }

    // A plain object; its methods are Flash 6's.
    Object* accessibility = vm.new_object(vm.proto(Proto::Object));
    vm.define(vm.global(), "Accessibility", Value::object(accessibility), kDontEnum);
    const uint16_t flags = kDontEnum | kDontDelete | kVersion6;
    vm.method(accessibility, "isActive", no_reader, flags);
    vm.method(accessibility, "updateProperties", no_op, flags);
    vm.method(accessibility, "sendEvent", no_op, flags);
}

}  // namespace avm1
}  // namespace swf
