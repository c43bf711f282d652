// The built-in classes and global functions, a file per class or family.
//
// Each file defines one install_<family>(Vm&) that makes its constructors
// (Vm::define_class), adds its methods to their prototypes (Vm::methods)
// and its functions to _global; install_builtins calls them in the order
// of its list in builtins.cpp. A new family adds its function there and
// its declaration here.
#pragma once
#include <string>
#include <vector>

#include "swf/avm1/avm1.h"

namespace swf {
struct DisplayObject;
namespace avm1 {

void install_object(Vm& vm);            // object.cpp: Object
void install_function(Vm& vm);          // function.cpp: Function, call, apply
void install_array(Vm& vm);             // array.cpp: Array
void install_string(Vm& vm);            // string.cpp: String
void install_number_boolean(Vm& vm);    // number_boolean.cpp: Number, Boolean
void install_math(Vm& vm);              // math.cpp: Math
void install_global_functions(Vm& vm);  // global_functions.cpp: parseInt, isNaN, ...
void install_movieclip(Vm& vm);         // movieclip.cpp: MovieClip
void install_movieclip_create(Vm& vm);  // movieclip_create.cpp: attachMovie, depths, Object.registerClass
void install_movieclip_loader(Vm& vm);  // movieclip_loader.cpp: loadMovie, loadVariables, MovieClipLoader
void install_as_broadcaster(Vm& vm);    // as_broadcaster.cpp: AsBroadcaster
void install_key_mouse(Vm& vm);         // key_mouse.cpp: Key, Mouse
void install_stage_system(Vm& vm);      // stage_system.cpp: Stage, System.capabilities
void install_timers(Vm& vm);            // timers.cpp: setInterval, setTimeout and their clear functions
void install_clip_geometry(Vm& vm);     // clip_geometry.cpp: hitTest, localToGlobal, globalToLocal
void install_button(Vm& vm);            // button.cpp: Button, and what makes a clip act as one
void install_geom(Vm& vm);              // geom.cpp: flash.geom
void install_color(Vm& vm);             // color.cpp: Color
void install_loadvars(Vm& vm);          // loadvars.cpp: LoadVars (decode, toString)
void install_system(Vm& vm);            // system.cpp: System.security and the rest of System
void install_media_stubs(Vm& vm);       // media_stubs.cpp: Video, NetStream, Camera, Microphone
void install_context_menu(Vm& vm);      // context_menu.cpp: ContextMenu, ContextMenuItem
void install_date(Vm& vm);              // date.cpp: Date
void install_error(Vm& vm);             // error.cpp: Error
void install_external_interface(Vm& vm);  // external_interface.cpp: flash.external.ExternalInterface
void install_clip_effects(Vm& vm);      // clip_effects.cpp: MovieClip's filters, blendMode, cacheAsBitmap, ...
void install_movieclip_draw(Vm& vm);    // movieclip_draw.cpp: lineStyle, beginFill, lineTo, ...
void install_text_field(Vm& vm);        // text_field.cpp: TextField, TextFormat, createTextField
void install_selection(Vm& vm);         // selection.cpp: Selection
void install_text_snapshot(Vm& vm);     // text_snapshot.cpp: TextSnapshot, MovieClip.getTextSnapshot
void install_sound(Vm& vm);             // sound.cpp: Sound

void install_xml_node(Vm& vm);          // xml_node.cpp: XMLNode
void install_xml(Vm& vm);               // xml.cpp: XML
void install_shared_object(Vm& vm);     // shared_object.cpp: SharedObject

void install_builtins(Vm& vm);

// Gives `o` the listener list and methods of AsBroadcaster.initialize.
void make_broadcaster(Vm& vm, Object* o);

// Helpers the natives share (builtins.cpp).
inline Value arg(const Args& a, size_t i) { return i < a.size() ? a[i] : Value(); }
// Whether a native constructor runs for `new`, on the object made for it,
// rather than as a plain call, whose `this` is a timeline or a text field.
inline bool made_by_new(const Value& self) {
    return self.type == Value::Obj && self.obj->clip.expired() && self.obj->field.expired();
}
inline double arg_num(Vm& vm, const Args& a, size_t i) { return vm.to_num(arg(a, i)); }
inline int32_t arg_int(Vm& vm, const Args& a, size_t i) { return to_int32(arg_num(vm, a, i)); }
// The array behind `self`, or nullptr.
Object* array_of(const Value& self);
// An object's elements 0 to its length as the Array methods see them, and
// one added at the end (array.cpp).
Args elements_of(Vm& vm, Object* o);
void push_element(Vm& vm, Object* o, const Value& v);
// Writes `values` as the elements of the array `a`, its length their count.
void set_elements(Vm& vm, Object* a, const Args& values);
// A string as the units its methods index (see chars_of), and back.
std::vector<uint32_t> chars(Vm& vm, const std::string& s);
std::string join(Vm& vm, const std::vector<uint32_t>& cs, size_t from, size_t to);
// A relative index as slice and substr take it, a 32-bit integer (4294967297
// is 1): negative counts from the end.
size_t clamp_index(double d, size_t n);
// A script's matrix {a, b, c, d, tx, ty} in pixels, finite; identity for a
// non-object (geom.cpp).
Matrix matrix_arg(Vm& vm, const Value& v);
// escape and unescape as the global functions do them (global_functions.cpp).
std::string escape_text(const std::string& s);
std::string unescape_text(const std::string& s);
// Form data as a loaded file, a URL's query or LoadVars.decode gives it:
// name=value pairs between '&', '+' for a space and %XX for a byte, each
// pair a member of `on`. The bytes are UTF-8, or read as text from outside
// the movie (see Vm::decode_external). A pair without a name sets nothing
// (loadvars.cpp).
void set_form_variables(Vm& vm, const Value& on, const std::string& text, bool utf8);
// The end of an object's load (LoadVars, XML): `loaded` set when it worked,
// then its onLoad told whether it did (loadvars.cpp).
void report_load(Vm& vm, const Value& self, bool ok);
// A text file's size as its loader sees it, set before its onData runs (loadvars.cpp).
void report_bytes(Vm& vm, const Value& self, size_t bytes);
// load and sendAndLoad of LoadVars and XML, and their byte counts (loadvars.cpp).
Value load_text(Vm& vm, const Value& self, Args& a);
Value send_and_load_text(Vm& vm, const Value& self, Args& a);
Value get_bytes_loaded(Vm& vm, const Value& self, Args& a);
Value get_bytes_total(Vm& vm, const Value& self, Args& a);
// Object.prototype.hasOwnProperty (object.cpp).
Value obj_has_own(Vm& vm, const Value& self, Args& a);
// Math's function number `index`, as ASnative(200, index) gives it (math.cpp).
Native math_native(uint32_t index);
// Whether `proto` is on v's prototype chain, as isPrototypeOf asks (object.cpp).
bool has_prototype(const Value& v, const Object* proto);
// Methods several classes share.
Value value_of(Vm& vm, const Value& self, Args& a);
Value to_string_of_self(Vm& vm, const Value& self, Args& a);
Value no_op(Vm& vm, const Value& self, Args& a);

}  // namespace avm1
}  // namespace swf
