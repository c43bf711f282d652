// Selection: the keyboard focus as target paths, the selection of the
// focused text field, and the listeners told when the focus moves.
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/text/text_field.h"

namespace swf {
namespace avm1 {
namespace {

// The focused text field, if the focus is on one.
std::shared_ptr<text::TextField> focused_field(Vm& vm) {
    Value f = vm.host().focus();
    return f.type == Value::Obj ? f.obj->field.lock() : nullptr;
}

Value get_focus(Vm& vm, const Value&, Args&) {
    Value f = vm.host().focus();
    return f.type == Value::Obj ? Value::string(vm.to_string(f)) : Value::null();
}

// Takes a clip, a button or a text field, or a target path naming one
// from the calling timeline; null or undefined takes the focus away.
Value set_focus(Vm& vm, const Value&, Args& a) {
    Value t = arg(a, 0);
    if (t.type == Value::String) {
        bool found = false;
        t = vm.get_variable_at(vm.timeline(), t.str(), &found);
        if (!found || t.type != Value::Obj) return Value::boolean(false);
    }
    if (t.type == Value::Undefined || t.type == Value::Null) return Value::boolean(vm.host().set_focus(nullptr, nullptr));
    if (t.type != Value::Obj) return Value::boolean(false);
    auto clip = clip_of(t);
    auto field = t.obj->field.lock();
    if (!clip && !field) return Value::boolean(false);
    return Value::boolean(vm.host().set_focus(clip, field));
}

Value begin_index(Vm& vm, const Value&, Args&) {
    auto f = focused_field(vm);
    return Value::number(f && f->sel_anchor >= 0 ? f->sel_begin() : -1);
}

Value end_index(Vm& vm, const Value&, Args&) {
    auto f = focused_field(vm);
    return Value::number(f && f->sel_anchor >= 0 ? f->sel_end() : -1);
}

Value caret_index(Vm& vm, const Value&, Args&) {
    auto f = focused_field(vm);
    return Value::number(f && f->sel_anchor >= 0 ? f->sel_caret : -1);
}

// setSelection(from, to): to the end of the text when `to` is missing;
// nothing without arguments.
Value set_selection(Vm& vm, const Value&, Args& a) {
    auto f = focused_field(vm);
    if (!f || a.empty()) return Value();
    double from = arg_num(vm, a, 0);
    double to = a.size() > 1 ? arg_num(vm, a, 1) : double(f->text.size());
    f->select(from, std::isnan(to) ? double(f->text.size()) : to);
    return Value();
}

}  // namespace

void install_selection(Vm& vm) {
    Object* selection = vm.new_object(vm.proto(Proto::Object));
    make_broadcaster(vm, selection);
    vm.methods(selection, {{"getFocus", get_focus}, {"setFocus", set_focus}, {"getBeginIndex", begin_index},
                           {"getEndIndex", end_index}, {"getCaretIndex", caret_index},
                           {"setSelection", set_selection}});
    vm.define(vm.global(), "Selection", Value::object(selection), kDontEnum);
}

}  // namespace avm1
}  // namespace swf
