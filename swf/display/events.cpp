// Events: onClipEvent handlers and event methods, buttons and their
// states, and the mouse and keyboard input that reaches the movie.
#include <cmath>

#include "swf/avm1/interp.h"
#include "swf/display/hit_test.h"
#include "swf/display/movie.h"

namespace swf {

// A mouse transition of a button or of a clip acting as one. DefineButton2
// conditions, the clip event, the event method and the state shown after.
struct Transition {
    uint16_t condition;
    uint32_t clip_event;
    const char* method;
    uint8_t state;
};

namespace {

using avm1::Value;

const Transition kRollOver{ButtonAction::IdleToOverUp, clip_event::RollOver, "onRollOver", ButtonRecord::Over};
const Transition kRollOut{ButtonAction::OverUpToIdle, clip_event::RollOut, "onRollOut", ButtonRecord::Up};
const Transition kPress{ButtonAction::OverUpToOverDown, clip_event::Press, "onPress", ButtonRecord::Down};
const Transition kRelease{ButtonAction::OverDownToOverUp, clip_event::Release, "onRelease", ButtonRecord::Over};
const Transition kReleaseOutside{ButtonAction::OutDownToIdle, clip_event::ReleaseOutside, "onReleaseOutside",
                                 ButtonRecord::Up};
const Transition kDragOut{ButtonAction::OverDownToOutDown, clip_event::DragOut, "onDragOut", ButtonRecord::Over};
const Transition kDragOver{ButtonAction::OutDownToOverDown, clip_event::DragOver, "onDragOver", ButtonRecord::Down};
// Menus (trackAsMenu) take a press that began elsewhere.
const Transition kMenuEnter{ButtonAction::IdleToOverDown, clip_event::DragOver, "onDragOver", ButtonRecord::Down};
const Transition kMenuLeave{ButtonAction::OverDownToIdle, clip_event::DragOut, "onDragOut", ButtonRecord::Up};

const char* const kMouseMethods[] = {"onPress", "onRelease", "onReleaseOutside", "onRollOver",
                                     "onRollOut", "onDragOver", "onDragOut"};

}  // namespace

bool truthy(const Value& v, bool otherwise) {
    return v.type == Value::Undefined ? otherwise : avm1::to_boolean(v, 7);
}

int button_key_code(int code, int ascii) {
    static const struct {
        int code, key;
    } kSpecial[] = {{37, 1},  {39, 2},  {36, 3},  {35, 4},  {45, 5},  {46, 6},  {8, 8},
                    {13, 13}, {38, 14}, {40, 15}, {33, 16}, {34, 17}, {9, 18},  {27, 19}};
    for (const auto& s : kSpecial)
        if (s.code == code) return s.key;
    return ascii >= 32 && ascii < 127 ? ascii : 0;
}

void Movie::clip_event(const std::shared_ptr<Clip>& clip, uint32_t event, const char* method) {
    Priority p = event == clip_event::Initialize ? Init : event == clip_event::Construct ? Construct : Normal;
    bool unload = event == clip_event::Unload && clip->removed;  // one emptied by unloadMovie stays
    if (clip->clip_actions)
        for (const ClipAction& a : *clip->clip_actions)
            if (a.events & event) queue(p, {clip, &a.code, nullptr, unload});
    if (method) queue(p, {clip, nullptr, method, unload});
}

void Movie::broadcast_clip_event(uint32_t event, const char* method) {
    // Children before their parent, the topmost first.
    std::vector<std::shared_ptr<Clip>> order;
    std::vector<std::shared_ptr<Clip>> work{root_};
    while (!work.empty()) {
        auto c = work.back();
        work.pop_back();
        order.push_back(c);
        for (auto& kv : c->objects)
            if (kv.second.clip && !kv.second.clip->button) work.push_back(kv.second.clip);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) clip_event(*it, event, method);
}

void Movie::set_button_state(const std::shared_ptr<Clip>& button, uint8_t state) {
    // DefineButtonSound's four sounds go with over to up, up to over, over
    // to down and down to over, in that order.
    const uint8_t kUp = ButtonRecord::Up, kOver = ButtonRecord::Over, kDown = ButtonRecord::Down;
    const uint8_t changes[4][2] = {{kOver, kUp}, {kUp, kOver}, {kOver, kDown}, {kDown, kOver}};
    for (int i = 0; i < 4; ++i) {
        const ButtonSound& s = button->button->sounds[i];
        if (s.sound_id && changes[i][0] == button->button_state && changes[i][1] == state)
            play_sound(data_->find(s.sound_id), s.info, button);
    }
    button->button_state = state;
    std::map<int, const ButtonRecord*> want;
    for (const ButtonRecord& r : button->button->records)
        if (r.states & state) want[r.place.depth] = &r;
    // Children in both states stay; the others go or come.
    for (auto it = button->objects.begin(); it != button->objects.end();) {
        auto w = want.find(it->first);
        if (w == want.end() || w->second->place.char_id != it->second.char_id) it = remove_object(*button, it);
        else ++it;
    }
    for (auto& kv : want) {
        PlaceInfo p = kv.second->place;
        if (button->button->has_cxform) p.cxform = button->button->cxform * p.cxform;
        p.has_cxform = true;
        auto it = button->objects.find(kv.first);
        if (it == button->objects.end()) create_object(*button, p, 0);
        else {
            it->second.matrix = p.matrix;
            it->second.cxform = p.cxform;
        }
    }
}

void Movie::button_event(const std::shared_ptr<Clip>& target, uint16_t condition, int key_code) {
    auto parent = target->parent.lock();
    if (!parent) return;
    for (const ButtonAction& a : target->button->actions) {
        bool match = key_code ? a.key_code() == key_code : (a.conditions & condition) != 0;
        if (match) queue(Normal, {parent, &a.code});
    }
}

bool Movie::handles_mouse(const std::shared_ptr<Clip>& clip) {
    if (clip->clip_actions)
        for (const ClipAction& a : *clip->clip_actions)
            if (a.events & clip_event::Mouse) return true;
    if (!clip->vars) return false;
    Value self = Value::object(clip->vars);
    for (const char* m : kMouseMethods)
        if (vm_->get_member(self, m).type == Value::Obj) return true;
    return false;
}

bool Movie::enabled(const Clip& clip) {
    return !clip.vars || truthy(vm_->get_member(Value::object(clip.vars), "enabled"), true);
}

// A clip's trackAsMenu is a plain property, which its prototypes may
// hold; a button's answers for the button itself.
bool Movie::track_as_menu(const Clip& clip) {
    return clip.vars ? truthy(vm_->get_member(Value::object(clip.vars), "trackAsMenu"), false) : clip.track_as_menu;
}

bool Movie::hit_character(const Character* c, const Matrix& m, float x, float y, int level) {
    if (!c || level > limits::kMaxNesting) return false;
    switch (c->kind) {
        case Character::Shape: {
            Matrix inv;
            if (!m.invert(&inv)) return false;
            float lx, ly;
            inv.apply(x, y, &lx, &ly);
            const auto* s = static_cast<const ShapeDef*>(c);
            if (lx < s->bounds.xmin || lx > s->bounds.xmax || ly < s->bounds.ymin || ly > s->bounds.ymax)
                return false;
            return shape_contains(s->geometry, &s->tables, nullptr, lx, ly);
        }
        case Character::Sprite:
            // A sprite in a hit state counts by what its first frame places.
            for (const ControlTag& t : static_cast<const SpriteDef*>(c)->timeline.tags(0))
                if (t.kind == ControlTag::Place && t.place.has_char &&
                    hit_character(data_->find(t.place.char_id), m * t.place.matrix, x, y, level + 1))
                    return true;
            return false;
        case Character::Button:
            for (const ButtonRecord& r : static_cast<const ButtonDef*>(c)->records)
                if ((r.states & ButtonRecord::HitTest) &&
                    hit_character(data_->find(r.place.char_id), m * r.place.matrix, x, y, level + 1))
                    return true;
            return false;
        default:
            return false;
    }
}

// What an object on stage covers: its shape as it is now, a text's box.
bool Movie::hit_object(DisplayObject& o, const Matrix& m, float x, float y, int level) {
    if (o.clip) return hit_area(*o.clip, m, x, y);
    Matrix inv;
    float lx, ly;
    if (!o.character || !m.invert(&inv)) return false;
    inv.apply(x, y, &lx, &ly);
    auto inside = [&](const Rect& r) { return lx >= r.xmin && lx <= r.xmax && ly >= r.ymin && ly <= r.ymax; };
    switch (o.character->kind) {
        case Character::MorphShape:
            return shape_contains(morph_of(o).geometry, nullptr, &morph_of(o).styles, lx, ly);
        case Character::Text:
            return inside(static_cast<const text::StaticTextDef*>(o.character)->bounds);
        case Character::EditText:
            return o.field && inside(o.field->bounds);
        default:
            return hit_character(o.character, m, x, y, level);
    }
}

// Whether a mask below `depth`, or a script's mask of the clip there,
// hides the point from what is at `depth`.
bool Movie::masked_out(Clip& clip, int depth, const Matrix& m, float x, float y) {
    for (auto& kv : clip.objects) {
        if (kv.first >= depth) break;
        DisplayObject& mask = kv.second;
        if (mask.clip_depth >= depth && !hit_object(mask, m * mask.matrix, x, y, clip.nesting)) return true;
    }
    auto at = clip.objects.find(depth);
    if (at == clip.objects.end() || !at->second.clip) return false;
    const Clip& masked = *at->second.clip;
    auto mask = masked.mask.lock();
    if (mask && !mask->removed) return !hit_area(*mask, to_stage(*mask), x, y);
    Matrix m_field;
    DisplayObject* field = mask_field(masked, &m_field);
    return field && !hit_object(*field, m_field * field->matrix, x, y, clip.nesting);
}

// The text field a script made the clip's mask, and the matrix from the
// field's timeline to the stage; null while it has none on the stage.
DisplayObject* Movie::mask_field(const Clip& clip, Matrix* timeline_to_stage) {
    auto field = clip.mask_field.lock();
    auto parent = field ? field->parent.lock() : nullptr;
    DisplayObject* o = parent && !parent->removed ? avm1::display_of(*field) : nullptr;
    if (o) *timeline_to_stage = to_stage(*parent);
    return o;
}

// A button's hit area is its hit-test state; a clip's is what it shows,
// hidden or not, where its masks let it show.
bool Movie::hit_area(Clip& clip, const Matrix& m, float x, float y) {
    if (clip.nesting > limits::kMaxNesting) return false;
    if (clip.button) {
        for (const ButtonRecord& r : clip.button->records)
            if ((r.states & ButtonRecord::HitTest) &&
                hit_character(data_->find(r.place.char_id), m * r.place.matrix, x, y, clip.nesting))
                return true;
        return false;
    }
    if (clip.drawing) {
        Matrix inv;
        float lx, ly;
        if (m.invert(&inv)) {
            inv.apply(x, y, &lx, &ly);
            if (clip.drawing->contains(lx, ly)) return true;
        }
    }
    for (auto& kv : clip.objects) {
        DisplayObject& o = kv.second;
        if (o.clip_depth > 0 || (o.clip && masks_a_clip(*o.clip)) || (o.field && masks_a_clip(*o.field))) continue;
        if (hit_object(o, m * o.matrix, x, y, clip.nesting) && !masked_out(clip, kv.first, m, x, y)) return true;
    }
    return false;
}

// Where a clip takes the mouse: its hitArea clip when a script names one.
bool Movie::mouse_area(const std::shared_ptr<Clip>& clip, const Matrix& m, float x, float y) {
    if (!clip->button && clip->vars) {
        auto area = avm1::clip_of(vm_->get_member(Value::object(clip->vars), "hitArea"));
        if (area && !area->removed) return hit_area(*area, to_stage(*area), x, y);
    }
    return hit_area(*clip, m, x, y);
}

// The topmost enabled button, or clip acting as one, under the point.
std::shared_ptr<Clip> Movie::pick(const std::shared_ptr<Clip>& clip, const Matrix& m, float x, float y) {
    if (clip->nesting > limits::kMaxNesting) return nullptr;
    for (auto it = clip->objects.rbegin(); it != clip->objects.rend(); ++it) {
        DisplayObject& o = it->second;
        if (!o.visible || !o.clip || o.clip_depth > 0 || masks_a_clip(*o.clip)) continue;
        Matrix om = m * o.matrix;
        const std::shared_ptr<Clip>& c = o.clip;
        std::shared_ptr<Clip> found;
        if (c->button || handles_mouse(c)) {
            if (enabled(*c) && mouse_area(c, om, x, y)) found = c;
            else if (c->button) continue;
        }
        if (!found) found = pick(c, om, x, y);
        // A mask hides what it does not cover from the mouse too (asked only
        // once something is hit: most points hit nothing).
        if (found && !masked_out(*clip, it->first, m, x, y)) return found;
    }
    return nullptr;
}

void Movie::transition(const std::shared_ptr<Clip>& target, const Transition& t) {
    if (target->button) {
        set_button_state(target, t.state);
        button_event(target, t.condition, 0);
        if (data_->version >= 6) queue(Normal, {target, nullptr, t.method});
    } else {
        clip_event(target, t.clip_event, t.method);
    }
}

void Movie::act_as_mouse(const std::shared_ptr<Clip>& target, MouseAct act) {
    if (act == MouseAct::RollOver) transition(target, kRollOver);
    else if (act == MouseAct::RollOut) transition(target, kRollOut);
    else {
        transition(target, kPress);
        transition(target, kRelease);
    }
}

void Movie::update_hover() {
    if (!mouse_.inside) return;
    auto target = pick(root_, placed(*root_), mouse_.x, mouse_.y);
    auto hovered = mouse_.hovered.lock();
    auto pressed = mouse_.pressed.lock();
    if (hovered && hovered->removed) hovered = nullptr;
    if (pressed && pressed->removed) pressed = nullptr;
    // While the button is held only the pressed one, or a menu, is entered.
    if (mouse_.down && target && target != pressed && !track_as_menu(*target))
        target = nullptr;
    if (target == hovered) return;
    if (hovered) {
        if (!mouse_.down) transition(hovered, kRollOut);
        else if (hovered == pressed) transition(hovered, track_as_menu(*pressed) ? kMenuLeave : kDragOut);
        else transition(hovered, kMenuLeave);
    }
    if (target) {
        if (!mouse_.down) transition(target, kRollOver);
        else if (target == pressed) transition(target, kDragOver);
        else transition(target, kMenuEnter);
    }
    mouse_.hovered = target;
    run_queue();
}

void Movie::mouse_move(float x, float y) {
    actions_this_tick_ = 0;
    bool moved = !mouse_.inside || x != mouse_.x || y != mouse_.y;
    mouse_.x = input_.mouse_x = x;
    mouse_.y = input_.mouse_y = y;
    mouse_.inside = true;
    if (moved) {
        update_drag();
        broadcast_clip_event(clip_event::MouseMove, "onMouseMove");
        queue(Normal, {root_, nullptr, "onMouseMove", false, "Mouse"});
        run_queue();
    }
    update_hover();
}

void Movie::mouse_button(bool down) {
    if (down == mouse_.down) return;
    actions_this_tick_ = 0;
    mouse_.down = down;
    const char* method = down ? "onMouseDown" : "onMouseUp";
    broadcast_clip_event(down ? clip_event::MouseDown : clip_event::MouseUp, method);
    queue(Normal, {root_, nullptr, method, false, "Mouse"});
    run_queue();
    auto hovered = mouse_.hovered.lock();
    if (hovered && hovered->removed) hovered = nullptr;
    if (down) {
        focus_by_mouse();
        mouse_.pressed = hovered;
        if (hovered) transition(hovered, kPress);
    } else {
        auto pressed = mouse_.pressed.lock();
        if (pressed && pressed->removed) pressed = nullptr;
        if (hovered) transition(hovered, kRelease);
        if (pressed && pressed != hovered) transition(pressed, kReleaseOutside);
        mouse_.pressed.reset();
        // What is under the mouse now is entered as over.
        if (hovered != pick(root_, placed(*root_), mouse_.x, mouse_.y)) {
            if (hovered) transition(hovered, kRollOut);
            mouse_.hovered.reset();
        }
    }
    run_queue();
    update_hover();
}

void Movie::key(bool down, int code, int ascii) {
    if (code < 0 || code > 255) return;
    actions_this_tick_ = 0;
    input_.keys[code] = down;
    if (down) {
        input_.last_code = code;
        input_.last_ascii = ascii;
        if (code == 20) input_.caps_lock = !input_.caps_lock;
        if (code == 144) input_.num_lock = !input_.num_lock;
        if (code == 145) input_.scroll_lock = !input_.scroll_lock;
    }
    broadcast_clip_event(down ? clip_event::KeyDown : clip_event::KeyUp, nullptr);
    queue(Normal, {root_, nullptr, down ? "onKeyDown" : "onKeyUp", false, "Key"});
    run_queue();  // the key's listeners hear of it before the focused object takes it
    if (down && code == 9) tab(input_.keys[16]);  // Shift+Tab goes back
    else if (down) focus_key(code, ascii);
    int press = down ? button_key_code(code, ascii) : 0;
    if (press) {
        // Key presses reach every clip's keyPress handler and every button
        // on the stage that waits for that key.
        std::vector<std::shared_ptr<Clip>> work{root_};
        while (!work.empty()) {
            auto c = work.back();
            work.pop_back();
            if (c->button) button_event(c, 0, press);
            else if (c->clip_actions)
                for (const ClipAction& a : *c->clip_actions)
                    if ((a.events & clip_event::KeyPress) && a.key_code == press) queue(Normal, {c, &a.code});
            for (auto& kv : c->objects)
                if (kv.second.clip) work.push_back(kv.second.clip);
        }
    }
    run_queue();
    update_hover();
}

void Movie::resize(int width, int height) {
    if (width == stage_view_.width && height == stage_view_.height) return;
    stage_view_.width = width;
    stage_view_.height = height;
    if (stage_view_.scale != avm1::StageView::NoScale) return;
    actions_this_tick_ = 0;
    queue(Normal, {root_, nullptr, "onResize", false, "Stage"});
    run_queue();
}

void Movie::mouse_wheel(int delta) {
    actions_this_tick_ = 0;
    // The field under the mouse scrolls a line a notch, before the listeners hear of it.
    auto f = field_under(*root_, placed(*root_));
    if (f && f->mouse_wheel_enabled)
        f->scroll = std::max(1, std::min(f->scroll - delta, f->max_scroll(fonts_)));
    QueuedActions a{root_, nullptr, "onMouseWheel", false, "Mouse"};
    a.arg = delta;
    queue(Normal, a);
    run_queue();
}

Matrix Movie::to_stage(const Clip& clip) {
    Matrix m;
    for (const Clip* c = &clip; c; ) {
        auto parent = c->parent.lock();
        if (!parent) return c->placement ? c->placement->matrix * m : m;
        if (const DisplayObject* o = avm1::display_of(*c)) m = o->matrix * m;
        c = parent.get();
    }
    return m;
}

bool Movie::hit_test(Clip& clip, float x, float y, bool shape) {
    Matrix m = to_stage(clip);
    if (shape) return hit_area(clip, m, x, y);
    Rect r;
    return bounds(clip, m, true, &r) && x >= r.xmin && x <= r.xmax && y >= r.ymin && y <= r.ymax;
}

// The player measures a clip in its own space, in whole twips, and maps
// that box, as the box around the mapped box (never tighter around the
// mapped shapes).
bool Movie::bounds(Clip& clip, const Matrix& m, bool strokes, Rect* out) {
    Bounds own = clip_bounds(clip, Matrix(), 0, strokes ? BoxOf::Placed : BoxOf::PlacedEdges);
    if (!(own.x0 <= own.x1 && own.y0 <= own.y1)) return false;
    Bounds b;
    const float xs[2] = {std::round(own.x0), std::round(own.x1)};
    const float ys[2] = {std::round(own.y0), std::round(own.y1)};
    for (float x : xs)
        for (float y : ys) {
            float px, py;
            m.apply(x, y, &px, &py);
            b.add(px, py);
        }
    *out = {int32_t(std::lround(b.x0)), int32_t(std::lround(b.x1)), int32_t(std::lround(b.y0)),
            int32_t(std::lround(b.y1))};
    return true;
}

void Movie::start_drag(const std::shared_ptr<Clip>& clip, bool lock_center, const Rect* limits) {
    drag_ = {};
    auto parent = clip->parent.lock();
    Matrix inv;
    if (!parent || !to_stage(*parent).invert(&inv)) return;
    drag_.clip = clip;
    if (!lock_center) {
        // Keeps the point under the mouse where it is.
        float mx, my;
        inv.apply(mouse_.x, mouse_.y, &mx, &my);
        Matrix own = to_stage(*clip);
        float cx, cy;
        inv.apply(own.tx, own.ty, &cx, &cy);
        drag_.dx = cx - mx;
        drag_.dy = cy - my;
    }
    if (limits) {
        drag_.constrained = true;
        drag_.limits = {std::min(limits->xmin, limits->xmax), std::max(limits->xmin, limits->xmax),
                        std::min(limits->ymin, limits->ymax), std::max(limits->ymin, limits->ymax)};
    }
    update_drag();
}

void Movie::update_drag() {
    auto c = drag_.clip.lock();
    if (!c) return;
    auto parent = c->parent.lock();
    Matrix inv;
    if (c->removed || !parent || !to_stage(*parent).invert(&inv)) {
        drag_ = {};
        return;
    }
    float x, y;
    inv.apply(mouse_.x, mouse_.y, &x, &y);
    x += drag_.dx;
    y += drag_.dy;
    if (drag_.constrained) {
        x = std::min(std::max(x, float(drag_.limits.xmin)), float(drag_.limits.xmax));
        y = std::min(std::max(y, float(drag_.limits.ymin)), float(drag_.limits.ymax));
    }
    avm1::set_clip_property(*vm_, *c, "_x", avm1::Value::number(std::round(x) / 20.0));
    avm1::set_clip_property(*vm_, *c, "_y", avm1::Value::number(std::round(y) / 20.0));
    c->drop_target = clip_under(root_, placed(*root_), mouse_.x, mouse_.y, c.get());
}

// The innermost clip under a stage point whose shapes are hit, leaving out
// `skip` and what it holds.
std::shared_ptr<Clip> Movie::clip_under(const std::shared_ptr<Clip>& clip, const Matrix& m, float x, float y,
                                        const Clip* skip) {
    if (clip->nesting > limits::kMaxNesting) return nullptr;
    for (auto it = clip->objects.rbegin(); it != clip->objects.rend(); ++it) {
        DisplayObject& o = it->second;
        if (!o.visible || o.clip_depth > 0 || o.clip.get() == skip) continue;
        Matrix om = m * o.matrix;
        if (!o.clip) {
            if (hit_object(o, om, x, y, clip->nesting)) return clip == root_ ? nullptr : clip;
            continue;
        }
        if (o.clip->button) {
            if (hit_area(*o.clip, om, x, y)) return o.clip;
            continue;
        }
        if (auto inner = clip_under(o.clip, om, x, y, skip)) return inner;
    }
    return nullptr;
}

bool Movie::hand_cursor() {
    auto hovered = mouse_.hovered.lock();
    if (!hovered || hovered->removed) return false;
    return !hovered->vars || truthy(vm_->get_member(Value::object(hovered->vars), "useHandCursor"), true);
}

}  // namespace swf
