// Keyboard focus: which button, clip or text field takes the keys, the
// Tab order, typing into input fields and the focus rectangle.
#include <algorithm>

#include "swf/avm1/interp.h"
#include "swf/display/movie.h"
#include "swf/text/code_page.h"

namespace swf {

using avm1::Value;

namespace {

// An object's own flag when it has an object (tabEnabled, tabChildren...).
Value flag_of(avm1::Vm& vm, avm1::Object* o, const char* name) {
    return o ? vm.get_member(Value::object(o), name) : Value();
}

// One object of the tab order and where it is on the stage.
struct TabStop {
    std::shared_ptr<Clip> clip;
    std::shared_ptr<text::TextField> field;
    double index = 0;  // tabIndex, when set
    bool indexed = false;
    float x = 0, y = 0;
};

// On the stage and shown: the clip and every timeline around it.
bool shown(std::shared_ptr<Clip> clip) {
    for (; clip && !clip->removed; clip = clip->parent.lock()) {
        if (!clip->parent.lock()) return true;
        const DisplayObject* o = avm1::display_of(*clip);
        if (!o || !o->visible) return false;
    }
    return false;
}

}  // namespace

Value Movie::focus() {
    auto field = focus_.field.lock();
    if (field) return Value::object(vm_->field_object(field));
    auto clip = focus_.clip.lock();
    return clip ? Value::object(vm_->clip_object(clip)) : Value::null();
}

// What is on the stage and shown may have the focus: text fields, buttons
// that are enabled, and clips that act as buttons or ask for it
// (focusEnabled).
bool Movie::can_focus(const std::shared_ptr<Clip>& clip, const std::shared_ptr<text::TextField>& field) {
    if (field) {
        const DisplayObject* o = avm1::display_of(*field);
        return o && o->visible && shown(field->parent.lock());
    }
    if (!clip || clip == root_ || !shown(clip)) return false;
    if (clip->button) return enabled(*clip);
    return truthy(flag_of(*vm_, clip->vars, "focusEnabled"), false) ||
           truthy(flag_of(*vm_, clip->vars, "tabEnabled"), false) || handles_mouse(clip);
}

bool Movie::set_focus(const std::shared_ptr<Clip>& clip, const std::shared_ptr<text::TextField>& field) {
    if ((clip || field) && !can_focus(clip, field)) return false;
    focus_.shown = false;
    move_focus(clip, field);
    return true;
}

void Movie::move_focus(const std::shared_ptr<Clip>& clip, const std::shared_ptr<text::TextField>& field) {
    auto old_clip = focus_.clip.lock();
    auto old_field = focus_.field.lock();
    // Buttons and clips show the focus as the mouse over them, every time
    // they are given it.
    if (old_clip && !old_clip->removed) act_as_mouse(old_clip, MouseAct::RollOut);
    if (clip) act_as_mouse(clip, MouseAct::RollOver);
    if (clip == old_clip && field == old_field) return;
    Value old_value = focus();
    focus_.clip = clip;
    focus_.field = field;
    if (old_field) old_field->sel_anchor = old_field->sel_caret = -1;
    Value new_value = focus();
    int limit = limits::kMaxScriptWorkPerTick;
    std::vector<Value> args{new_value};
    if (old_value.type == Value::Obj) vm_->call_event(old_value, "onKillFocus", args, &actions_this_tick_, limit);
    args = {old_value};
    if (new_value.type == Value::Obj) vm_->call_event(new_value, "onSetFocus", args, &actions_this_tick_, limit);
    args = {old_value, new_value};
    vm_->notify_listeners("Selection", "onSetFocus", args, &actions_this_tick_, limit);
    // A field takes the focus with all its text selected, once the
    // listeners have run.
    if (field && field == focus_.field.lock() && (field->selectable || field->editable)) field->select_all();
}

void Movie::check_focus() {
    auto clip = focus_.clip.lock();
    auto field = focus_.field.lock();
    if ((clip || field) && !can_focus(clip, field)) move_focus(nullptr, nullptr);
}

void Movie::tab(bool back) {
    // The candidates in display order, then sorted: by tabIndex when any
    // object has one (only those take part), else by where they are, top
    // to bottom and left to right.
    std::vector<TabStop> stops;
    std::vector<std::shared_ptr<Clip>> work{root_};
    while (!work.empty() && stops.size() < 10000) {
        auto c = work.back();
        work.pop_back();
        Matrix m = to_stage(*c);
        for (auto it = c->objects.rbegin(); it != c->objects.rend(); ++it) {
            DisplayObject& o = it->second;
            if (!o.visible || o.clip_depth > 0) continue;
            TabStop s{o.clip, o.field};
            avm1::Object* obj = o.clip ? o.clip->vars : o.field ? o.field->object : nullptr;
            Value tab_enabled = flag_of(*vm_, obj, "tabEnabled");
            bool take = false;
            // The walk passes by what is hidden: only each object's own flags count.
            if (o.field) take = o.field->editable && truthy(tab_enabled, true);
            else if (o.clip && o.clip->button) take = truthy(tab_enabled, true) && enabled(*o.clip);
            else if (o.clip) {
                take = truthy(tab_enabled, handles_mouse(o.clip));
                if (truthy(flag_of(*vm_, obj, "tabChildren"), true)) work.push_back(o.clip);
            }
            if (!take) continue;
            Value index = flag_of(*vm_, obj, "tabIndex");
            if (index.type == Value::Number) {
                s.indexed = true;
                s.index = index.num;
            }
            Rect r;
            if (o.clip && bounds(*o.clip, m * o.matrix, true, &r)) {
                s.x = float(r.xmin);
                s.y = float(r.ymin);
            } else if (o.field) (m * o.matrix).apply(float(o.field->bounds.xmin), float(o.field->bounds.ymin), &s.x, &s.y);
            stops.push_back(s);
        }
    }
    bool indexed = std::any_of(stops.begin(), stops.end(), [](const TabStop& s) { return s.indexed; });
    if (indexed) {
        stops.erase(std::remove_if(stops.begin(), stops.end(), [](const TabStop& s) { return !s.indexed; }),
                    stops.end());
        std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) { return a.index < b.index; });
    } else {
        std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
    }
    if (stops.empty()) return;
    auto clip = focus_.clip.lock();
    auto field = focus_.field.lock();
    size_t n = stops.size(), at = n;
    for (size_t i = 0; i < n; ++i)
        if ((field && stops[i].field == field) || (!field && clip && stops[i].clip == clip)) at = i;
    size_t next = at == n ? (back ? n - 1 : 0) : back ? (at + n - 1) % n : (at + 1) % n;
    move_focus(stops[next].clip, stops[next].field);
    focus_.shown = !stops[next].field;
}

void Movie::focus_key(int code, int ascii) {
    auto field = focus_.field.lock();
    if (field && field->editable) {
        char32_t ch = char32_t(ascii);
        if (ascii >= 0x80) {
            // The key's character is a byte of the system's code page (a
            // byte that only starts a character types nothing).
            std::string b(1, char(ascii));
            std::u32string s = text::utf8_to_u32(code_page_ ? code_page_->to_utf8(b) : text::windows1252_to_utf8(b));
            ch = s.size() == 1 && s[0] != 0xFFFD ? s[0] : 0;
        }
        if (!field->type_key(code, ch)) return;
        avm1::text_changed(*vm_, *field);
        Value self = Value::object(vm_->field_object(field));
        std::vector<Value> args{self};
        vm_->call_event(self, "onChanged", args, &actions_this_tick_, limits::kMaxScriptWorkPerTick);
        return;
    }
    auto clip = focus_.clip.lock();
    if (!field && clip && !clip->removed && (code == 13 || code == 32)) {
        act_as_mouse(clip, MouseAct::Click);
    }
}

// The topmost text field under the mouse that can be selected or typed into.
std::shared_ptr<text::TextField> Movie::field_under(Clip& clip, const Matrix& m) {
    if (clip.nesting > limits::kMaxNesting) return nullptr;
    for (auto it = clip.objects.rbegin(); it != clip.objects.rend(); ++it) {
        DisplayObject& o = it->second;
        if (!o.visible || o.clip_depth > 0) continue;
        if (o.clip) {
            if (auto f = field_under(*o.clip, m * o.matrix)) return f;
        } else if (o.field && (o.field->editable || o.field->selectable) &&
                   hit_object(o, m * o.matrix, mouse_.x, mouse_.y, clip.nesting)) {
            return o.field;
        }
    }
    return nullptr;
}

void Movie::focus_by_mouse() {
    focus_.shown = false;
    auto hit = field_under(*root_, placed(*root_));
    if (!hit) {
        if (focus_.field.lock()) move_focus(nullptr, nullptr);
        return;
    }
    if (hit != focus_.field.lock()) move_focus(nullptr, hit);
    // The caret goes where the field was pressed.
    auto parent = hit->parent.lock();
    const DisplayObject* o = avm1::display_of(*hit);
    Matrix inv;
    if (parent && o && (to_stage(*parent) * o->matrix).invert(&inv)) {
        float x, y;
        inv.apply(mouse_.x, mouse_.y, &x, &y);
        int at = hit->char_at(fonts_, x, y);
        hit->select(at, at);
    }
}

}  // namespace swf
