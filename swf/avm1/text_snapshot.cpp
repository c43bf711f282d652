// TextSnapshot: a clip's static text as it was when the object was made,
// read by character index; MovieClip.getTextSnapshot makes one.
#include <cctype>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {
namespace {

struct Snapshot : NativeData {
    std::vector<uint32_t> chars;
    std::vector<bool> line_start;  // a line of the text begins at this character
    std::vector<bool> selected;
};

Value snapshot_ctor(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj) return Value();
    auto s = std::make_unique<Snapshot>();
    if (auto clip = clip_of(arg(a, 0)))
        for (const auto& line : vm.host().static_text(*clip))
            for (size_t i = 0; i < line.size(); ++i) {
                s->chars.push_back(line[i]);
                s->line_start.push_back(i == 0 && !s->line_start.empty());
            }
    s->selected.assign(s->chars.size(), false);
    give_data(self.obj, std::move(s));
    return Value();
}

// A range [from, to) of a text of n > 0 characters as the player takes
// one: `from` inside it, `to` at least one past it.
void clamp_range(Vm& vm, const Args& a, size_t n, size_t* from, size_t* to) {
    *from = size_t(std::min<int64_t>(std::max(arg_int(vm, a, 0), 0), int64_t(n) - 1));
    *to = size_t(std::min<int64_t>(std::max<int64_t>(arg_int(vm, a, 1), int64_t(*from) + 1), int64_t(n)));
}

// The characters of [from, to) that `take` picks, a line ending before
// each that begins a line when asked for.
template <class Pick>
Value text_of_range(Vm& vm, const Snapshot& s, size_t from, size_t to, bool line_endings, Pick take) {
    std::vector<uint32_t> out;
    for (size_t i = from; i < to; ++i) {
        if (!take(i)) continue;
        if (line_endings && s.line_start[i] && !out.empty()) out.push_back('\n');
        out.push_back(s.chars[i]);
    }
    return Value::string(join(vm, out, 0, out.size()));
}

Value get_count(Vm&, const Value& self, Args&) {
    Snapshot* s = data_of<Snapshot>(self);
    return s ? Value::number(double(s->chars.size())) : Value();
}

// getText(from, to[, includeLineEndings]): undefined for other counts of
// arguments, and for no text.
Value get_text(Vm& vm, const Value& self, Args& a) {
    Snapshot* s = data_of<Snapshot>(self);
    if (!s || a.size() < 2 || a.size() > 3 || s->chars.empty()) return Value();
    size_t from, to;
    clamp_range(vm, a, s->chars.size(), &from, &to);
    return text_of_range(vm, *s, from, to, a.size() > 2 && to_boolean(a[2], vm.version()), [](size_t) { return true; });
}

uint32_t fold(uint32_t c) { return c < 0x80 ? uint32_t(std::tolower(int(c))) : c; }

// findText(from, text, caseSensitive): the index of the first match at or
// after `from`, or -1; lines do not join, so no match holds a line ending.
Value find_text(Vm& vm, const Value& self, Args& a) {
    Snapshot* s = data_of<Snapshot>(self);
    if (!s || a.size() != 3) return Value();
    int32_t from = arg_int(vm, a, 0);
    std::vector<uint32_t> want = chars(vm, vm.to_string(a[1]));
    bool exact = to_boolean(a[2], vm.version());
    size_t n = s->chars.size();
    if (from < 0 || want.empty() || want.size() > n) return Value::number(-1);
    for (size_t i = size_t(from); i + want.size() <= n; ++i) {
        size_t k = 0;
        while (k < want.size() && (exact ? s->chars[i + k] == want[k] : fold(s->chars[i + k]) == fold(want[k]))) ++k;
        if (k == want.size()) return Value::number(double(i));
    }
    return Value::number(-1);
}

Value set_selected(Vm& vm, const Value& self, Args& a) {
    Snapshot* s = data_of<Snapshot>(self);
    if (!s || a.size() < 3 || s->chars.empty()) return Value();
    size_t from, to;
    clamp_range(vm, a, s->chars.size(), &from, &to);
    std::fill(s->selected.begin() + long(from), s->selected.begin() + long(to), to_boolean(a[2], vm.version()));
    return Value();
}

Value get_selected(Vm& vm, const Value& self, Args& a) {
    Snapshot* s = data_of<Snapshot>(self);
    if (!s || a.size() < 2 || s->chars.empty()) return Value();
    size_t from, to;
    clamp_range(vm, a, s->chars.size(), &from, &to);
    for (size_t i = from; i < to; ++i)
        if (s->selected[i]) return Value::boolean(true);
    return Value::boolean(false);
}

Value get_selected_text(Vm& vm, const Value& self, Args& a) {
    Snapshot* s = data_of<Snapshot>(self);
    if (!s) return Value();
    return text_of_range(vm, *s, 0, s->chars.size(), to_boolean(arg(a, 0), vm.version()), [s](size_t i) { return s->selected[i]; });
}

Value get_text_snapshot(Vm& vm, const Value& self, Args&) {
    Args a{self};
    return vm.construct(vm.get_member(Value::object(vm.global()), "TextSnapshot"), a);
}

}  // namespace

void install_text_snapshot(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("TextSnapshot", snapshot_ctor, proto);
    // Listed by for..in, as the player lists them; hidden from SWF 5.
    vm.methods(proto, {{"getCount", get_count}, {"setSelected", set_selected}, {"getSelected", get_selected},
                       {"getText", get_text}, {"getSelectedText", get_selected_text},
                       {"hitTestTextNearPos", no_op}, {"findText", find_text}, {"setSelectColor", no_op},
                       {"getTextRunInfo", no_op}},
               kDontDelete | kVersion6);
    vm.method(vm.proto(Proto::MovieClip), "getTextSnapshot", get_text_snapshot, kDontEnum | kVersion6);
}

}  // namespace avm1
}  // namespace swf
