// The list of built-in families, and the helpers their natives share.
#include "swf/avm1/builtins.h"
#include "swf/avm1/filters.h"

#include <algorithm>
#include <cmath>

namespace swf {
namespace avm1 {

// Sets up a Vm's built-in classes by running each family's installer once, in array order, on the
// same Vm. The small functions after it hold no state of their own: some turn a script value or
// string into a form natives can index, others have the native signature and so can be registered
// directly as methods or constructors.
void install_builtins(Vm& vm) {
    using Install = void (*)(Vm&);
    const Install families[] = {install_object, install_function, install_array,
                                install_string, install_number_boolean, install_math,
                                install_global_functions, install_movieclip, install_movieclip_create, install_movieclip_loader, install_geom,
                                install_as_broadcaster, install_key_mouse, install_stage_system,
                                install_timers, install_clip_geometry, install_button, install_color,
                                install_error, install_loadvars, install_system, install_media_stubs,
                                install_context_menu, install_external_interface, install_filters,
                                install_bitmap_data, install_clip_effects, install_movieclip_draw, install_date,
                                install_text_field, install_selection, install_text_snapshot, install_xml_node, install_xml,
                                install_shared_object, install_sound};
    for (Install install : families) install(vm);
}

// The type test comes first because obj is read only for object values; callers must handle
// nullptr.
Object* array_of(const Value& self) { return self.type == Value::Obj && self.obj->is_array ? self.obj : nullptr; }

std::vector<uint32_t> chars(Vm& vm, const std::string& s) { return chars_of(s, vm.version()); }

std::string join(Vm& vm, const std::vector<uint32_t>& cs, size_t from, size_t to) {
    return text_of(cs, from, to, vm.version());
}

// With n = 5, -2 gives 3, -9 gives 0 and 8 gives 5, so the result stays within 0 to n; n itself is
// one past the last element.
size_t clamp_index(double d, size_t n) {
    int64_t i = to_int32(d);
    return size_t(i < 0 ? std::max<int64_t>(0, int64_t(n) + i) : std::min<int64_t>(i, int64_t(n)));
}

Value value_of(Vm&, const Value& self, Args&) {
    // Vm::construct stores a native constructor's primitive result in prim; an object without one
    // is returned itself.
    if (self.type == Value::Obj && self.obj->prim.type != Value::Undefined) return self.obj->prim;
    return self;
}

Value to_string_of_self(Vm& vm, const Value& self, Args&) { return Value::string(vm.to_string(self)); }

Value no_op(Vm&, const Value&, Args&) { return Value(); }

}  // namespace avm1
}  // namespace swf
