// What the file says about input: button definitions (DefineButton,
// DefineButton2, DefineButtonSound) and the onClipEvent records of
// PlaceObject2/3.
#include "swf/format/movie_data.h"

namespace swf {
namespace {

// Button records up to their zero byte; false when the list is damaged.
bool parse_button_records(Reader& r, int button_version, std::vector<ButtonRecord>* out) {
    while (r.ok()) {
        uint8_t flags = r.u8();
        if (flags == 0) return r.ok();
        ButtonRecord rec;
        rec.states = flags & 0x0F;
        PlaceInfo& p = rec.place;
        p.has_char = p.has_matrix = true;
        p.char_id = r.u16();
        p.depth = r.u16();
        p.matrix = r.matrix();
        if (button_version == 2) {
            p.has_cxform = true;
            p.cxform = r.cxform(true);
            if (!read_place_effects(r, flags & 0x10, flags & 0x20, &p)) return false;
        }
        if (!r.ok()) return false;
        out->push_back(std::move(rec));
    }
    return false;
}

// An action list that ends at its End action or at the end of the data.
std::vector<uint8_t> rest_of(Reader& r) { return std::vector<uint8_t>(r.here(), r.here() + r.remaining()); }

}  // namespace

bool parse_button(Reader& r, int button_version, ButtonDef* out) {
    if (button_version == 1) {
        if (!parse_button_records(r, 1, &out->records)) return !out->records.empty();
        ButtonAction a;
        a.conditions = ButtonAction::OverDownToOverUp;
        a.code = rest_of(r);
        if (!a.code.empty()) out->actions.push_back(std::move(a));
        return true;
    }
    out->track_as_menu = r.u8() & 1;
    size_t offset_at = r.pos();
    uint16_t offset = r.u16();
    if (!r.ok()) return false;
    if (!parse_button_records(r, 2, &out->records)) return !out->records.empty();
    if (offset == 0) return true;
    size_t at = offset_at + offset;
    // Each condition record gives the distance to the next; 0 ends the list.
    while (at < r.size()) {
        r.seek(at);
        uint16_t size = r.u16();
        ButtonAction a;
        a.conditions = r.u16();
        if (!r.ok()) break;
        size_t end = size == 0 ? r.size() : at + size;
        if (size != 0 && (size < 4 || end > r.size())) break;
        a.code.assign(r.here(), r.here() + (end - r.pos()));
        out->actions.push_back(std::move(a));
        if (size == 0) break;
        at = end;
    }
    return true;
}

bool parse_button_sounds(Reader& r, ButtonDef* def) {
    for (ButtonSound& s : def->sounds) {
        uint16_t id = r.u16();
        if (!r.ok()) return false;
        if (id == 0) continue;
        SoundInfo info;
        if (!read_sound_info(r, &info) || !r.ok()) return false;
        s.sound_id = id;
        s.info = std::move(info);
    }
    return true;
}

void parse_clip_actions(Reader& r, int swf_version, std::vector<ClipAction>* out) {
    bool wide = swf_version >= 6;
    r.u16();                     // reserved
    wide ? r.u32() : r.u16();    // every event used
    while (r.ok()) {
        uint32_t events = wide ? r.u32() : r.u16();
        if (events == 0 || !r.ok()) return;
        uint32_t size = r.u32();
        if (!r.ok() || size > r.remaining()) return;
        Reader body(r.here(), size);
        r.skip(size);
        ClipAction a;
        a.events = events & 0x7FFFF;  // unknown bits mean nothing
        if (events & clip_event::KeyPress) a.key_code = body.u8();
        if (!body.ok()) continue;
        a.code = rest_of(body);
        out->push_back(std::move(a));
    }
}

}  // namespace swf
