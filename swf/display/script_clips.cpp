// Clips that scripts make, copy, move in depth and remove, and the classes
// Object.registerClass gives the sprites the timeline places.
#include "swf/avm1/clips.h"
#include "swf/display/movie.h"

namespace swf {
namespace {

// What createEmptyMovieClip makes: a sprite with one empty frame.
const SpriteDef& empty_sprite() {
    // One shared instance lives until the program ends, so a placed sprite can keep a plain
    // pointer to it.
    static const SpriteDef kEmpty;
    return kEmpty;
}

// Finds the entry in the parent's display list that holds this very clip, comparing addresses. The
// depth is written only on success, and the pointer leads into parent.objects, so it must not be
// used once that entry is gone.
DisplayObject* display_object(Clip& parent, const Clip& clip, int* depth) {
    for (auto& kv : parent.objects)
        if (kv.second.clip.get() == &clip) {
            *depth = kv.first;
            return &kv.second;
        }
    return nullptr;
}

}  // namespace

std::shared_ptr<Clip> Movie::attach_clip(const std::shared_ptr<Clip>& parent, const std::string& export_name,
                                         const std::string& name, int depth) {
    const Character* c = &empty_sprite();
    PlaceInfo p;
    if (!export_name.empty()) {
        const MovieData& data = data_of(*parent);
        c = data.find_export(export_name);
        // An unknown export name, or one that names something other than a sprite, attaches
        // nothing.
        if (!c || c->kind != Character::Sprite) return nullptr;
        // find_export yields the character without its id, so the id is searched for among the
        // exports. clip_class later needs it to match the object to its export names.
        for (auto& kv : data.exports)
            if (data.find(kv.second) == c) p.char_id = kv.second;
    }
    p.depth = depth;
    p.has_name = true;
    p.name = name;
    return add_object(*parent, p, c, parent->frame, true);
}

// Places a second object with the same character, matrix, colour transform and clip actions under
// the same parent. The result is null when the clip has no living parent or is not in its display
// list.
std::shared_ptr<Clip> Movie::duplicate_clip(const std::shared_ptr<Clip>& clip, const std::string& name, int depth) {
    auto parent = clip->parent.lock();
    int from_depth = 0;
    DisplayObject* from = parent ? display_object(*parent, *clip, &from_depth) : nullptr;
    if (!from) return nullptr;
    PlaceInfo p;
    p.char_id = from->char_id;
    p.depth = depth;
    p.has_matrix = p.has_cxform = p.has_name = true;
    p.matrix = from->matrix;
    p.cxform = from->cxform;
    p.name = name;
    p.clip_actions = clip->clip_actions;
    // What is still needed from the old entry is copied out before add_object runs, as from may
    // not be valid afterwards.
    bool scripted = from->scripted;
    double scale_rotation[3] = {from->script_scale_rotation[0], from->script_scale_rotation[1],
                                from->script_scale_rotation[2]};
    const Character* c = from->character;
    // The original may stand at the depth the copy takes.
    auto made = add_object(*parent, p, c, parent->frame, true);
    if (!made) return nullptr;
    // The copy gets a Drawing of its own, so later drawing in one clip does not show in the other.
    if (clip->drawing) made->drawing = std::make_shared<Drawing>(*clip->drawing);
    int depth_made = 0;
    if (DisplayObject* o = display_object(*parent, *made, &depth_made)) {
        o->scripted = scripted;
        std::copy(scale_rotation, scale_rotation + 3, o->script_scale_rotation);
    }
    return made;
}

// The bitmap becomes a rectangle filled with it, a shape of its own.
void Movie::attach_bitmap(const std::shared_ptr<Clip>& parent, std::shared_ptr<const Bitmap> image, int depth,
                          bool smooth, int snapping) {
    auto shape = std::make_shared<ShapeDef>();
    // Shape coordinates are twips, 20 to a pixel: a 100 by 50 bitmap gives a shape of 2000 by
    // 1000. The size is read here because image is moved from below.
    const float w = float(image->width) * 20, h = float(image->height) * 20;
    shape->bounds = {0, int32_t(w), 0, int32_t(h)};
    FillStyle f;
    f.type = FillStyle::BitmapFill;
    f.bitmap = std::move(image);
    f.matrix = Matrix::scale(20, 20);
    f.repeat = false;
    f.smooth = smooth;
    shape->tables.resize(1);
    shape->tables[0].fills.push_back(std::move(f));
    ShapeLayer layer;
    // Fill styles are numbered from 1, so this names the single fill pushed above.
    layer.fills.push_back({1, Path::rect(0, 0, w, h)});
    shape->geometry.layers.push_back(std::move(layer));
    PlaceInfo p;
    p.depth = depth;
    add_object(*parent, p, shape.get(), parent->frame, true);
    auto it = parent->objects.find(depth);
    // Only an entry that really shows this shape may take it over; otherwise the shape is freed on
    // return.
    if (it == parent->objects.end() || it->second.character != shape.get()) return;
    // The entry's character is a plain pointer, so the entry must also own the shape to keep it
    // alive.
    it->second.script_shape = std::move(shape);
    it->second.pixel_snapping = uint8_t(snapping);
}

const Bitmap* Movie::exported_bitmap(const std::string& name) {
    const Character* c = data_->find_export(name);
    return c && c->kind == Character::BitmapChar ? &static_cast<const BitmapDef*>(c)->bitmap() : nullptr;
}

// Focus on the clip or on anything inside it counts, hence the walk up through the parents.
void Movie::remove_clip(const std::shared_ptr<Clip>& clip) {
    // The focus leaves first, while scripts still see who had it.
    for (auto f = focus_.clip.lock(); f; f = f->parent.lock())
        if (f == clip) {
            move_focus(nullptr, nullptr);
            break;
        }
    auto parent = clip->parent.lock();
    // Tested after the focus has moved, since a script run by that may already have removed the
    // clip.
    if (!parent || clip->removed) return;
    for (auto it = parent->objects.begin(); it != parent->objects.end(); ++it)
        if (it->second.clip == clip) {
            remove_object(*parent, it);
            check_focus();
            return;
        }
}

// With the clip at depth 3 and a target of 7, an object at 7 goes to 3; if 7 is free, the clip
// just moves and 3 is left empty.
void Movie::swap_depths(const std::shared_ptr<Clip>& clip, int depth) {
    auto parent = clip->parent.lock();
    int from_depth = 0;
    if (!parent || !display_object(*parent, *clip, &from_depth) || from_depth == depth) return;
    auto from = parent->objects.find(from_depth);
    auto to = parent->objects.find(depth);
    if (to != parent->objects.end()) {
        std::swap(from->second, to->second);
        from->second.placed_by_script = true;
        to->second.placed_by_script = true;
        return;
    }
    // The key can change only while the node is out of the map. The insert cannot collide, because
    // the depth was just found to be free.
    auto node = parent->objects.extract(from);
    node.key() = depth;
    node.mapped().placed_by_script = true;
    parent->objects.insert(std::move(node));
}

avm1::Value Movie::clip_class(const Clip& clip) {
    auto parent = clip.parent.lock();
    int depth = 0;
    const DisplayObject* o = parent ? display_object(*parent, clip, &depth) : nullptr;
    if (!o) return avm1::Value();
    for (auto& kv : data_of(clip).exports) {
        if (kv.second != o->char_id) continue;
        // A character may be exported under several names; the first whose lookup gives an object
        // wins.
        avm1::Value ctor = avm1::clip_class(*vm_, kv.first);
        if (ctor.type == avm1::Value::Obj) return ctor;
    }
    return avm1::Value();
}

// Collects the character codes of text placed directly in the clip, one vector per line; child
// clips are not searched.
std::vector<std::vector<uint32_t>> Movie::static_text(const Clip& clip) {
    std::vector<std::vector<uint32_t>> lines;
    for (const auto& kv : clip.objects) {
        const Character* c = kv.second.character;
        if (!c || c->kind != Character::Text) continue;
        bool first = true;
        float y = 0;
        for (const text::TextRecord& rec : static_cast<const text::StaticTextDef*>(c)->records) {
            // Records at y 200, 200 and 400 give two lines. The first flag opens a line even when
            // a text starts at y 0, the value y begins with.
            if (first || rec.y != y) lines.emplace_back();
            first = false;
            y = rec.y;
            const Character* f = data_of(clip).find(rec.font_id);
            // Without a font the glyphs cannot be turned into codes, but the line opened above
            // stays, perhaps empty.
            if (!f || f->kind != Character::Font) continue;
            const auto& codes = static_cast<const text::FontDef*>(f)->codes;
            for (const text::GlyphEntry& g : rec.glyphs)
                if (g.index < codes.size()) lines.back().push_back(codes[g.index]);
        }
    }
    return lines;
}

// Runs the Construct clip actions first, then the onConstruct handler.
void Movie::construct_events(const std::shared_ptr<Clip>& clip) {
    if (clip->clip_actions)
        for (const ClipAction& a : *clip->clip_actions)
            if (a.events & clip_event::Construct) run_actions(clip, a.code);
    std::vector<avm1::Value> none;
    vm_->call_event(avm1::Value::object(vm_->clip_object(clip)), "onConstruct", none, &actions_this_tick_,
                    limits::kMaxScriptWorkPerTick);
}

}  // namespace swf
