// MovieClip's display effects: setMask, and the Flash 8 properties
// filters, blendMode, cacheAsBitmap, opaqueBackground, scrollRect and
// scale9Grid.
#include <cmath>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/avm1/filters.h"
#include "swf/avm1/interp.h"
#include "swf/display/movie.h"

namespace swf {
namespace avm1 {
namespace {

DisplayObject* object_of(const Value& self) {
    auto c = clip_of(self);
    return c ? display_of(*c) : nullptr;
}

Value get_filters(Vm& vm, const Value& self, Args&) {
    Args out;
    if (DisplayObject* o = object_of(self))
        for (const Filter& f : o->effects.filters) out.push_back(filter_object(vm, f));
    return Value::object(vm.new_array(std::move(out)));
}

// Copies of the filter objects in the array; anything else in it is left out.
Value set_filters(Vm& vm, const Value& self, Args& a) {
    DisplayObject* o = object_of(self);
    Value v = arg(a, 0);
    if (!o || v.type != Value::Obj) return Value();
    std::vector<Filter> fs;
    double n = vm.to_num(vm.get_member(v, "length"));
    for (int i = 0; i < (std::isfinite(n) ? std::min(int(n), 64) : 0); ++i) {
        Filter f;
        if (filter_of(vm.get_member(v, std::to_string(i)), &f)) fs.push_back(std::move(f));
    }
    o->effects.filters = std::move(fs);
    return Value();
}

Value get_blend_mode(Vm&, const Value& self, Args&) {
    DisplayObject* o = object_of(self);
    return Value::string(blend_mode_name(o ? o->effects.blend : BlendMode::Normal));
}

// A mode's name or number; anything else leaves the mode as it is.
Value set_blend_mode(Vm& vm, const Value& self, Args& a) {
    DisplayObject* o = object_of(self);
    Value v = arg(a, 0);
    if (!o) return Value();
    BlendMode m;
    if (v.type == Value::Number) {
        if (v.num >= 1 && v.num <= 14) o->effects.blend = BlendMode(int(v.num));
    } else if (blend_mode_from_name(vm.to_string(v).c_str(), &m)) {
        o->effects.blend = m;
    }
    return Value();
}

Value get_cache(Vm&, const Value& self, Args&) {
    DisplayObject* o = object_of(self);
    return Value::boolean(o && o->effects.cache_as_bitmap);
}

Value set_cache(Vm& vm, const Value& self, Args& a) {
    if (DisplayObject* o = object_of(self)) o->effects.cache_as_bitmap = to_boolean(arg(a, 0), vm.version());
    return Value();
}

Value get_background(Vm&, const Value& self, Args&) {
    DisplayObject* o = object_of(self);
    if (!o || !o->effects.has_background) return Value();
    Rgba c = o->effects.background;
    return Value::number(double(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b));
}

// A colour, or null and undefined for none.
Value set_background(Vm& vm, const Value& self, Args& a) {
    DisplayObject* o = object_of(self);
    Value v = arg(a, 0);
    if (!o) return Value();
    o->effects.has_background = v.type != Value::Null && v.type != Value::Undefined;
    uint32_t c = uint32_t(to_int32(vm.to_num(v)));
    o->effects.background = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    return Value();
}

Value rectangle(Vm& vm, const DisplayObject::Area& r) {
    Value ctor = vm.get_member(Value::object(vm.package("flash.geom")), "Rectangle");
    Args a{Value::number(r.x), Value::number(r.y), Value::number(r.w), Value::number(r.h)};
    return vm.construct(ctor, a);
}

// Any object with x, y, width and height sets the area; anything else clears it.
void set_area(Vm& vm, const Value& v, DisplayObject::Area* r) {
    r->set = false;
    if (v.type != Value::Obj) return;
    double f[4];
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        f[i] = vm.to_num(vm.get_member(v, names[i]));
        if (!std::isfinite(f[i])) return;
        f[i] = std::max(-1e7, std::min(1e7, f[i]));  // far beyond any stage, within twips' range
    }
    *r = {true, f[0], f[1], f[2], f[3]};
}

Value get_scroll_rect(Vm& vm, const Value& self, Args&) {
    DisplayObject* o = object_of(self);
    return o && o->scroll_rect.set ? rectangle(vm, o->scroll_rect) : Value();
}

Value set_scroll_rect(Vm& vm, const Value& self, Args& a) {
    if (DisplayObject* o = object_of(self)) set_area(vm, arg(a, 0), &o->scroll_rect);
    return Value();
}

Value get_grid(Vm& vm, const Value& self, Args&) {
    DisplayObject* o = object_of(self);
    return o && o->scale9_grid.set ? rectangle(vm, o->scale9_grid) : Value();
}

Value set_grid(Vm& vm, const Value& self, Args& a) {
    if (DisplayObject* o = object_of(self)) set_area(vm, arg(a, 0), &o->scale9_grid);
    return Value();
}

// setMask(clip, text field or target path): the clip shows only where the
// mask's shapes or glyphs are, and the mask is drawn as nothing else; a mask
// masks one clip at a time. Null or undefined takes the mask away; without
// an argument nothing happens, and what names neither is refused.
Value set_mask(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    if (!c || a.empty()) return Value();
    std::shared_ptr<Clip> mask;
    std::shared_ptr<text::TextField> field;
    if (a[0].type != Value::Null && a[0].type != Value::Undefined) {
        mask = a[0].type == Value::Obj ? clip_of(a[0]) : target_clip(vm, vm.timeline(), a[0]);
        if (!mask) field = field_of(a[0]);
        if (!mask && !field) return Value::boolean(false);
    }
    // A timeline's mask layer keeps to its part: it takes no mask itself.
    DisplayObject* o = display_of(*c);
    if (o && o->clip_depth > 0) return Value::boolean(true);
    if (auto old = c->mask.lock()) old->masks.reset();
    if (auto old = c->mask_field.lock()) old->masks.reset();
    c->mask.reset();
    c->mask_field.reset();
    // A mask layer of the timeline taken by a script masks only the script's clip.
    if (mask) {
        if (DisplayObject* m = display_of(*mask)) m->clip_depth = 0;
        if (auto other = mask->masks.lock()) other->mask.reset();
        c->mask = mask;
        mask->masks = c;
    } else if (field) {
        if (DisplayObject* m = display_of(*field)) m->clip_depth = 0;
        if (auto other = field->masks.lock()) other->mask_field.reset();
        c->mask_field = field;
        field->masks = c;
    }
    return Value::boolean(true);
}

}  // namespace

void install_clip_effects(Vm& vm) {
    Object* proto = vm.proto(Proto::MovieClip);
    vm.method(proto, "setMask", set_mask, kDontEnum | kVersion6);
    const uint16_t flags = kDontEnum | kVersion8;
    vm.property(proto, "filters", get_filters, set_filters, flags);
    vm.property(proto, "blendMode", get_blend_mode, set_blend_mode, flags);
    vm.property(proto, "cacheAsBitmap", get_cache, set_cache, flags);
    vm.property(proto, "opaqueBackground", get_background, set_background, flags);
    vm.property(proto, "scrollRect", get_scroll_rect, set_scroll_rect, flags);
    vm.property(proto, "scale9Grid", get_grid, set_grid, flags);
}

}  // namespace avm1
}  // namespace swf
