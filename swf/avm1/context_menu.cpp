// ContextMenu and ContextMenuItem as scripts build them: the custom items,
// the built-in items a movie may hide, and copies of both.
#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

// Builds menus and menu items as ordinary objects whose state lives in properties that scripts can
// read and replace. The constructors fill in those properties, and the copy methods read them back
// and go through the global constructors again, so a copy starts as a properly constructed object.
// Copying a menu also calls the copy method of each custom item.
const char* const kBuiltIn[] = {"save", "zoom", "quality", "play", "loop", "rewind", "forward_back", "print"};

// Makes a fresh object at each call, so no two menus share their flags.
Value make_built_in(Vm& vm, bool shown) {
    Value items = Value::object(vm.new_object(vm.proto(Proto::Object)));
    for (const char* name : kBuiltIn) vm.set_member(items, name, Value::boolean(shown));
    return items;
}

Value menu_ctor(Vm& vm, const Value& self, Args& a) {
    vm.set_member(self, "onSelect", arg(a, 0));
    vm.set_member(self, "customItems", Value::object(vm.new_array({})));
    vm.set_member(self, "builtInItems", make_built_in(vm, true));
    return Value();
}

// Replaces the whole settings object, so a reference a script took earlier keeps its old flags.
Value menu_hide_built_in(Vm& vm, const Value& self, Args&) {
    vm.set_member(self, "builtInItems", make_built_in(vm, false));
    return Value();
}

// Looks the class up by name at the time of the call, so a constructor that a script has put in
// its place is the one used.
Value construct_global(Vm& vm, const char* name, Args& a) {
    return vm.construct(vm.get_member(Value::object(vm.global()), name), a);
}

// A new menu with the same handler, built-in settings and copies of the items.
Value menu_copy(Vm& vm, const Value& self, Args&) {
    Args a{vm.get_member(self, "onSelect")};
    Value copy = construct_global(vm, "ContextMenu", a);
    Value built_in = vm.get_member(self, "builtInItems"), copied = vm.get_member(copy, "builtInItems");
    // Flags are copied one by one into the object the new menu already has; sharing the object
    // would let a change to one menu show in the other.
    for (const char* name : kBuiltIn) vm.set_member(copied, name, vm.get_member(built_in, name));
    Object* items = array_of(vm.get_member(self, "customItems"));
    Object* into = array_of(vm.get_member(copy, "customItems"));
    if (items && into) {
        Args none;
        // The call goes through the item's own property with the item as `this`, so an overridden
        // copy method is respected.
        for (const Value& item : elements_of(vm, items))
            push_element(vm, into, vm.call(vm.get_member(item, "copy"), item, none));
    }
    return copy;
}

// The order must match the parameters of item_ctor, since item_copy passes these values by
// position.
const char* const kItemFields[] = {"caption", "onSelect", "separatorBefore", "enabled", "visible"};

Value item_ctor(Vm& vm, const Value& self, Args& a) {
    vm.set_member(self, "caption", arg(a, 0));
    vm.set_member(self, "onSelect", arg(a, 1));
    // The argument count decides the defaults: with a caption alone, separatorBefore is false
    // while enabled and visible are true.
    vm.set_member(self, "separatorBefore", Value::boolean(a.size() > 2 && to_boolean(a[2], vm.version())));
    vm.set_member(self, "enabled", Value::boolean(a.size() <= 3 || to_boolean(a[3], vm.version())));
    vm.set_member(self, "visible", Value::boolean(a.size() <= 4 || to_boolean(a[4], vm.version())));
    return Value();
}

Value item_copy(Vm& vm, const Value& self, Args&) {
    Args a;
    for (const char* field : kItemFields) a.push_back(vm.get_member(self, field));
    return construct_global(vm, "ContextMenuItem", a);
}

}  // namespace

void install_context_menu(Vm& vm) {
    Object* menu = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("ContextMenu", menu_ctor, menu);
    vm.methods(menu, {{"hideBuiltInItems", menu_hide_built_in}, {"copy", menu_copy}});
    Object* item = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("ContextMenuItem", item_ctor, item);
    vm.method(item, "copy", item_copy);
}

}  // namespace avm1
}  // namespace swf
