// The SWF container and the tag stream.
#include <algorithm>
#include <cctype>
#include <memory>

#include "swf/format/movie_data.h"
#include "swf/text/text.h"

namespace swf {
namespace {

// Tag codes as they appear in the upper ten bits of a record head. read_tags compares against them
// and hands the rest to read_sound_tag and read_tag. A code with no case there is skipped without
// harm, because read_tags has already moved past the body by its length.
enum Tag {
    kEnd = 0, kShowFrame = 1, kDefineShape = 2, kPlaceObject = 4, kRemoveObject = 5,
    kDefineBits = 6, kJPEGTables = 8, kSetBackgroundColor = 9, kDefineFont = 10,
    kDefineText = 11, kDoAction = 12, kDefineFontInfo = 13,
    kDefineBitsLossless = 20, kDefineBitsJPEG2 = 21, kDefineShape2 = 22,
    kPlaceObject2 = 26, kRemoveObject2 = 28, kDefineShape3 = 32, kDefineBitsJPEG3 = 35,
    kDefineText2 = 33, kDefineBitsLossless2 = 36, kDefineEditText = 37, kDefineSprite = 39,
    kFrameLabel = 43, kDefineMorphShape = 46, kDefineFont2 = 48, kDoInitAction = 59,
    kScriptLimits = 65, kDefineFontInfo2 = 62, kFileAttributes = 69, kPlaceObject3 = 70, kDoABCOld = 72,
    kDefineFontAlignZones = 73, kCSMTextSettings = 74, kDefineFont3 = 75, kDoABC = 82,
    kDefineShape4 = 83, kDefineMorphShape2 = 84, kDefineFontName = 88, kDefineBitsJPEG4 = 90, kDefineScalingGrid = 78,
    kDefineSound = 14, kStartSound = 15, kSoundStreamHead = 18, kSoundStreamBlock = 19,
    kSoundStreamHead2 = 45, kExportAssets = 56, kImportAssets = 57, kImportAssets2 = 71, kStartSound2 = 89, kDefineSceneAndFrameLabelData = 86,
    kDefineButton = 7, kDefineButtonSound = 17, kDefineButtonCxform = 23, kDefineButton2 = 34,
};

// Works byte by byte. The cast to unsigned char matters: std::tolower is undefined for negative
// values, which bytes from 0x80 up would give where char is signed. Label keys pass through here
// before they are stored, so a lookup has to lower its key too.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Signed 16.16 fixed point. The cast to int32_t comes before the division so that negative values
// survive: 0x00018000 gives 1.5 and 0xFFFF8000 gives -0.5.
float fixed16(Reader& r) { return float(int32_t(r.u32())) / 65536.0f; }

// The flags byte of shadows and glows: inner, knockout, composite source,
// then the passes.
void shadow_flags(Reader& r, Filter* f, int pass_bits) {
    // The number of passes takes the low pass_bits bits. With 5 the mask is 0x1F; with 4 it is
    // 0x0F and bit 0x10 is free to carry on_top. For example 0xA3 with 5 bits is inner, no
    // knockout, object shown, 3 passes.
    uint8_t b = r.u8();
    f->inner = b & 0x80;
    f->knockout = b & 0x40;
    // The bit is stored the other way round: set means the object is drawn, so hide_object is its
    // negation.
    f->hide_object = !(b & 0x20);
    if (pass_bits == 4) f->on_top = b & 0x10;
    f->quality = b & ((1 << pass_bits) - 1);
}

// One FILTER record; false when the id is unknown or the data ends.
bool read_filter(Reader& r, Filter* f) {
    // A filter record carries no length of its own. After an unknown id the start of the next
    // record cannot be found, which is why the default case fails the whole list.
    int id = r.u8();
    switch (id) {
        case Filter::DropShadow:
            f->color = r.rgba();
            f->blur_x = fixed16(r);
            f->blur_y = fixed16(r);
            f->angle = fixed16(r);
            f->distance = fixed16(r);
            f->strength = r.fixed8();
            shadow_flags(r, f, 5);
            break;
        case Filter::Blur:
            f->blur_x = fixed16(r);
            f->blur_y = fixed16(r);
            // The passes sit in the upper five bits here, so a byte of 0x18 gives 3.
            f->quality = r.u8() >> 3;
            break;
        case Filter::Glow:
            f->color = r.rgba();
            f->blur_x = fixed16(r);
            f->blur_y = fixed16(r);
            f->strength = r.fixed8();
            shadow_flags(r, f, 5);
            f->hide_object = false;  // glows always show the object
            break;
        case Filter::Bevel:
            // Highlight first: the file format's documents have the two swapped.
            f->highlight = r.rgba();
            f->color = r.rgba();
            f->blur_x = fixed16(r);
            f->blur_y = fixed16(r);
            f->angle = fixed16(r);
            f->distance = fixed16(r);
            f->strength = r.fixed8();
            shadow_flags(r, f, 4);
            f->hide_object = false;
            break;
        case Filter::GradientGlow:
        case Filter::GradientBevel: {
            int n = r.u8();
            // The file stores all colours first and then all ratios, hence two loops over the same
            // stops. With n = 2 that is eight bytes of colour followed by two of ratio.
            f->stops.resize(size_t(n));
            for (auto& s : f->stops) s.color = r.rgba();
            for (auto& s : f->stops) s.ratio = r.u8();
            f->blur_x = fixed16(r);
            f->blur_y = fixed16(r);
            f->angle = fixed16(r);
            f->distance = fixed16(r);
            f->strength = r.fixed8();
            shadow_flags(r, f, 4);
            f->hide_object = false;
            break;
        }
        case Filter::Convolution: {
            f->cols = r.u8();
            f->rows = r.u8();
            f->divisor = r.f32();
            f->bias = r.f32();
            // Both sides are single bytes, so the kernel can reach 255 * 255 = 65025 values. The
            // size is compared with the bytes left before the resize, so a short record cannot
            // cause a large allocation that its data would not fill.
            size_t n = size_t(f->cols) * size_t(f->rows);
            if (n * 4 > r.remaining()) return false;
            f->kernel.resize(n);
            for (float& k : f->kernel) k = r.f32();
            f->default_color = r.rgba();
            uint8_t b = r.u8();
            f->clamp = b & 0x02;
            f->preserve_alpha = b & 0x01;
            break;
        }
        case Filter::ColorMatrix:
            for (float& v : f->matrix) v = r.f32();
            break;
        default:
            return false;
    }
    // The kind is set last and the reader is checked once for the whole record, since reads past
    // the end give zeros. On false the caller drops the filter, so half-read fields are not used.
    f->kind = Filter::Kind(id);
    return r.ok();
}

// A filter list; a damaged one keeps the filters read before the damage.
bool read_filters(Reader& r, std::vector<Filter>* out) {
    int count = r.u8();
    for (int i = 0; i < count && r.ok(); ++i) {
        Filter f;
        if (!read_filter(r, &f)) return false;
        out->push_back(std::move(f));
    }
    return r.ok();
}

// Fills `p` from any of the three place tags. False means that a field needed for placing was cut
// off, and read_tag then drops the tag. Damage in the later, optional fields still returns true
// with what was read before it.
bool parse_place(Reader& r, int code, int version, PlaceInfo* p) {
    if (code == kPlaceObject) {
        p->has_char = true;
        p->char_id = r.u16();
        p->depth = r.u16();
        p->has_matrix = true;
        p->matrix = r.matrix();
        if (!r.ok()) return false;
        // The oldest tag has no flags byte. Whether a colour transform follows is told only by
        // bytes being left over, and it has no alpha channel.
        if (r.remaining() > 0) {
            p->has_cxform = true;
            p->cxform = r.cxform(false);
        }
        return r.ok();
    }
    uint8_t f = r.u8();
    // The second flags byte exists only in kPlaceObject3. With zero in its place every extended
    // field below counts as absent, so both newer tags share one path.
    uint8_t f2 = code == kPlaceObject3 ? r.u8() : 0;
    p->move = f & 0x01;
    p->has_char = f & 0x02;
    p->has_matrix = f & 0x04;
    p->has_cxform = f & 0x08;
    p->has_ratio = f & 0x10;
    p->has_name = f & 0x20;
    p->has_clip_depth = f & 0x40;
    bool has_filters = f2 & 0x01, has_blend = f2 & 0x02, has_cache = f2 & 0x04;
    bool has_class = f2 & 0x08, has_image = f2 & 0x10;
    p->has_visible = f2 & 0x20;
    bool has_background = f2 & 0x40;
    p->depth = r.u16();
    // The class name is not kept, but it has to be read: it lies before the character id, and
    // without this step every field after it would be taken from the wrong place.
    if (has_class || (has_image && p->has_char)) r.str();
    if (p->has_char) p->char_id = r.u16();
    if (p->has_matrix) p->matrix = r.matrix();
    if (p->has_cxform) p->cxform = r.cxform(true);
    if (p->has_ratio) p->ratio = r.u16();
    if (p->has_name) p->name = r.str();
    if (p->has_clip_depth) p->clip_depth = r.u16();
    // One check covers all the fields above, since a failed read leaves the reader bad for good.
    if (!r.ok()) return false;
    // What follows is optional: a damaged tail keeps what came before it.
    if (!read_place_effects(r, has_filters, has_blend, p)) return true;
    // The tail is read in file order: filters, blend mode, cache byte, visibility, background,
    // clip actions. The fields have no lengths, so one that is present has to be consumed before
    // the next can be found.
    if (has_cache) {
        uint8_t b = r.u8();
        if (!r.ok()) return true;
        p->has_cache = true;
        p->effects.cache_as_bitmap = b != 0;
    }
    if (p->has_visible) {
        p->visible = r.u8() != 0;
        if (!r.ok()) {
            // has_visible was already taken from the flags byte. It is withdrawn when the value
            // byte is missing, as the zero of the failed read would otherwise look like a request
            // to hide the object.
            p->has_visible = false;
            return true;
        }
    }
    if (has_background) {
        // Read into a local first, so that a cut colour leaves the effects without a background
        // instead of with a partly zeroed one.
        Rgba c = r.rgba();
        if (r.ok()) {
            p->has_background = true;
            p->effects.has_background = true;
            p->effects.background = c;
        }
    }
    // The clip actions come last and depend on the file version. The list is attached only when
    // something was parsed, so clip_actions is left untouched both for a missing list and for an
    // empty one.
    if ((f & 0x80) && r.ok() && version >= 5) {
        auto actions = std::make_shared<std::vector<ClipAction>>();
        parse_clip_actions(r, version, actions.get());
        if (!actions->empty()) p->clip_actions = std::move(actions);
    }
    return true;
}

// The state of one parse_movie call. read_tags splits a stream into records and offers each to
// read_sound_tag, then to read_tag; for a sprite read_tag calls read_tags again on the sprite's
// own body. All results go into `m`, which the parser does not own. parse_movie fills the members
// by position, so their order matters.
struct Parser {
    MovieData* m;
    text::TextDecoder decode;
    // Tables shared by the kDefineBits images. They are filled by the first non-empty kJPEGTables
    // tag, so an image that comes before that tag is read with empty tables.
    std::vector<uint8_t> jpeg_tables;
    // Handed by address to each bitmap reader, so that all images of a movie draw on one allowance
    // instead of having one each.
    int64_t pixel_budget = limits::kMaxMovieBitmapPixels;

    void define(uint16_t id, std::unique_ptr<Character> c) {
        // The first definition of an id wins, as in the Flash player.
        m->dictionary.emplace(id, std::move(c));
    }

    // A character defined earlier, when it is of the kind wanted.
    template <typename T>
    T* defined(uint16_t id, Character::Kind kind) {
        // The kind is compared before the cast, which makes the static_cast valid as long as the
        // caller pairs T with its own kind. A missing id and an id of another kind both give null.
        // The dictionary keeps ownership.
        auto it = m->dictionary.find(id);
        if (it == m->dictionary.end() || it->second->kind != kind) return nullptr;
        return static_cast<T*>(it->second.get());
    }

    // Every bitmap tag starts with the character id; the code then decides how the rest is split.
    // A bitmap that cannot be read defines nothing, so its id stays free for a later tag.
    void define_bitmap(int code, Reader& r) {
        EncodedBitmap e;
        uint16_t id = r.u16();
        bool ok = false;
        if (code == kDefineBitsLossless || code == kDefineBitsLossless2) {
            ok = read_lossless(r, code == kDefineBitsLossless ? 1 : 2, &pixel_budget, &e);
        } else if (code == kDefineBits) {
            ok = read_jpeg_family(r.here(), r.remaining(), jpeg_tables, nullptr, 0, &pixel_budget, &e);
        } else if (code == kDefineBitsJPEG2) {
            ok = read_jpeg_family(r.here(), r.remaining(), {}, nullptr, 0, &pixel_budget, &e);
        } else {
            // Layout of the two formats with alpha: image size, for kDefineBitsJPEG4 two more
            // bytes, the image, and alpha data up to the end. With 100 bytes left after the id, a
            // kDefineBitsJPEG3 of image size 60 leaves 100 - 4 - 60 = 36 bytes of alpha.
            size_t image_size = r.u32();
            if (code == kDefineBitsJPEG4) r.u16();  // deblocking
            if (!r.ok() || image_size > r.remaining()) return;
            // Taken before the skip; after it here() points to the alpha data.
            const uint8_t* image = r.here();
            r.skip(image_size);
            ok = read_jpeg_family(image, image_size, {}, r.here(), r.remaining(), &pixel_budget, &e);
        }
        if (ok) define(id, std::make_unique<BitmapDef>(std::move(e)));
    }

    // Reads tags into `tl` until End or the end of the data. Definition tags
    // count only on the main timeline.
    void read_tags(Reader& r, Timeline* tl, bool main, int declared_frames) {
        // The last entry is the frame being filled, so its index is always size() - 1. It starts
        // with one open frame, and ShowFrame closes that frame by adding the next.
        std::vector<std::vector<ControlTag>> frames(1);
        while (r.remaining() >= 2) {
            uint16_t head = r.u16();
            // Ten bits of code above six bits of length. A head of 0x0243 is 579 = 9 * 64 + 3:
            // kSetBackgroundColor with a body of three bytes.
            int code = head >> 6;
            size_t len = head & 0x3f;
            // 0x3f is not a length but a mark that the real one follows as 32 bits.
            if (len == 0x3f) len = r.u32();
            if (!r.ok() || len > r.remaining()) break;  // truncated: keep what we have
            // Each body gets a reader of its own, so a handler that reads too far runs into the
            // end of its tag and not into the next one. Skipping the body before dispatch means
            // handlers may return early or leave bytes unread.
            Reader t(r.here(), len);
            r.skip(len);
            // Counts every complete tag, also those of sprites and those that no handler knows.
            // The code is at most 1023, being 16 bits less 6.
            ++m->tag_counts[code];
            if (code == kEnd) {
                // Set only when an End tag is met and no control tags wait for a ShowFrame. A
                // stream that just stops leaves the flag as it was.
                tl->complete = frames.back().empty();
                break;
            }
            if (code == kShowFrame) {
                // Keeps the list to 65536 entries, the open one included; a further ShowFrame ends
                // the reading.
                if (frames.size() > 65535) break;
                frames.emplace_back();
                continue;
            }
            if (read_sound_tag(code, t, tl, &frames.back(), int(frames.size()) - 1)) continue;
            read_tag(code, t, &frames.back(), &tl->labels, int(frames.size()) - 1, main);
        }
        // Blocks are of no use without a stream head. This is decided after the loop, so a head
        // that comes later than the first blocks still saves them.
        if (!tl->has_stream) tl->blocks.clear();
        // Or-ed, so that a stream inside a sprite marks the whole movie.
        m->has_streams |= tl->has_stream;
        // The frames in the file play, whatever the header declares. Tags
        // after the last ShowFrame still make a frame of their own; empty
        // frames at the end need no storage.
        int shown = int(frames.size()) - (frames.back().empty() ? 1 : 0);
        while (!frames.empty() && frames.back().empty()) frames.pop_back();
        // Two ShowFrame tags with nothing behind them give three entries, the last one empty,
        // hence 2 frames. A control tag behind them makes it 3. As trailing empty frames were
        // popped after counting, `frames` may be shorter than frame_count, and an index has to be
        // checked against its own size.
        tl->frame_count = std::max(1, shown);
        tl->declared_frames = std::max(tl->frame_count, declared_frames);
        tl->frames = std::move(frames);
        // A label after the last ShowFrame names a frame that does not exist, since labels alone
        // do not make one. With two frames such a label has index 2 and is moved to 1.
        for (auto& kv : tl->labels) kv.second = std::min(kv.second, tl->frame_count - 1);
    }

    // The sound tags of any timeline; false for other tags.
    bool read_sound_tag(int code, Reader& t, Timeline* tl, std::vector<ControlTag>* frame, int frame_index) {
        // True means that the tag was a sound tag, not that it was readable: a damaged one is
        // consumed here without leaving anything in the frame.
        switch (code) {
            case kStartSound: case kStartSound2: {
                auto s = std::make_shared<StartSoundTag>();
                if (code == kStartSound) s->sound_id = t.u16();
                else s->sound_name = t.str();
                if (!read_sound_info(t, &s->info)) return true;
                ControlTag c;
                c.kind = ControlTag::StartSound;
                c.sound = std::move(s);
                frame->push_back(std::move(c));
                return true;
            }
            case kSoundStreamHead: case kSoundStreamHead2:
                // The first head that parses wins. One that fails leaves has_stream false, so a
                // later head gets its chance.
                if (!tl->has_stream) tl->has_stream = parse_stream_head(t, &tl->stream);
                return true;
            // A second block for the same frame is ignored. The bytes are copied because the
            // reader only points into the movie data, which the timeline outlives.
            case kSoundStreamBlock:
                // One block a frame; blocks come in frame order.
                if (tl->blocks.empty() || tl->blocks.back().frame < frame_index)
                    tl->blocks.push_back({frame_index, std::vector<uint8_t>(t.here(), t.here() + t.remaining())});
                return true;
            default:
                return false;
        }
    }

    // The first switch handles the tags that any timeline may hold, the second the definitions and
    // movie-wide settings. Control tags are appended to `frame` in file order.
    void read_tag(int code, Reader& t, std::vector<ControlTag>* frame,
                  std::map<std::string, int>* labels, int frame_index, bool main) {
        switch (code) {
            case kPlaceObject: case kPlaceObject2: case kPlaceObject3: {
                ControlTag c;
                c.kind = ControlTag::Place;
                if (!parse_place(t, code, m->version, &c.place)) return;
                // parse_place delivers the raw bytes of the name; the decoder, set up with the
                // file version and code page, turns them into text here.
                c.place.name = decode(c.place.name);
                frame->push_back(std::move(c));
                return;
            }
            case kRemoveObject: case kRemoveObject2: {
                ControlTag c;
                c.kind = ControlTag::Remove;
                // The older tag names the character before the depth. Only the depth is kept, so
                // the id is read just to get past it.
                if (code == kRemoveObject) t.u16();
                c.place.depth = t.u16();
                if (t.ok()) frame->push_back(std::move(c));
                return;
            }
            case kDoAction: case kDoInitAction: {
                // as3 has to be known by now: it is set by tags earlier in the stream, and action
                // tags read before those have already gone into their frames.
                if (m->as3) return;
                ControlTag c;
                c.kind = code == kDoAction ? ControlTag::Actions : ControlTag::InitActions;
                if (code == kDoInitAction) t.u16();  // sprite id: the code runs once either way
                if (!t.ok()) return;
                // The rest of the body is the bytecode, copied because the buffer behind the
                // reader may be freed at the end of parse_movie.
                c.code.assign(t.here(), t.here() + t.remaining());
                frame->push_back(std::move(c));
                return;
            }
            case kFrameLabel: {
                std::string name = decode(t.str());
                // emplace keeps the first frame when a label is repeated, and names that differ
                // only in case count as the same label.
                if (!name.empty()) labels->emplace(lower(name), frame_index);
                return;
            }
            default: break;
        }
        // Sprites stop here. This also bounds the recursion: a sprite definition inside a sprite
        // is not read, so read_tags nests one level at most.
        if (!main) return;
        switch (code) {
            case kSetBackgroundColor:
                // The first complete colour wins. A tag cut short leaves has_background false, so
                // a later one may still set it.
                if (!m->has_background) {
                    m->background = t.rgb();
                    m->has_background = t.ok();
                }
                return;
            case kFileAttributes:
                // The flag switches off the action tags that follow, see the first switch.
                m->as3 = (t.u8() & 0x08) != 0;
                return;
            case kDefineSceneAndFrameLabelData: {
                // Counts come from the file: entries are read while bytes last.
                uint32_t scenes = t.encoded_u32();
                for (uint32_t i = 0; i < scenes && t.ok(); ++i) {
                    Scene sc;
                    sc.first_frame = t.encoded_u32();
                    sc.name = decode(t.str());
                    if (t.ok()) m->root.scenes.push_back(std::move(sc));
                }
                uint32_t labels = t.encoded_u32();
                for (uint32_t i = 0; i < labels && t.ok(); ++i) {
                    uint32_t frame = t.encoded_u32();
                    std::string name = decode(t.str());
                    // These labels share the map of the frame labels, where the first entry for a
                    // name stays. The bound makes the conversion to int exact, and read_tags
                    // clamps the indices to the real frame count once the stream is read.
                    if (t.ok() && !name.empty() && frame < 0x10000) m->root.labels.emplace(lower(name), int(frame));
                }
                return;
            }
            case kScriptLimits: {
                int calls = t.u16();
                // Zero keeps the limit that is already set; the remaining bytes of the tag are not
                // read.
                if (t.ok() && calls > 0) m->max_recursion = calls;
                return;
            }
            case kDoABC: case kDoABCOld:
                m->as3 = true;
                return;
            case kJPEGTables:
                if (jpeg_tables.empty()) jpeg_tables.assign(t.here(), t.here() + t.remaining());
                return;
            case kDefineShape: case kDefineShape2: case kDefineShape3: case kDefineShape4: {
                auto def = std::make_unique<ShapeDef>();
                uint16_t id = t.u16();
                // The version tells parse_shape the field layout: alpha in colours from 3 on,
                // extended line flags from 4 on.
                int v = code == kDefineShape ? 1 : code == kDefineShape2 ? 2 : code == kDefineShape3 ? 3 : 4;
                // A character enters the dictionary only when its parser accepts it, so a damaged
                // definition does not occupy the id.
                if (parse_shape(t, v, def.get())) define(id, std::move(def));
                return;
            }
            case kDefineMorphShape: case kDefineMorphShape2: {
                auto def = std::make_unique<MorphShapeDef>();
                uint16_t id = t.u16();
                if (parse_morph_shape(t, code == kDefineMorphShape ? 1 : 2, def.get()))
                    define(id, std::move(def));
                return;
            }
            case kDefineBits: case kDefineBitsJPEG2: case kDefineBitsJPEG3: case kDefineBitsJPEG4:
            case kDefineBitsLossless: case kDefineBitsLossless2:
                define_bitmap(code, t);
                return;
            case kDefineFont: case kDefineFont2: case kDefineFont3: {
                auto def = std::make_unique<text::FontDef>();
                uint16_t id = t.u16();
                int v = code == kDefineFont ? 1 : code == kDefineFont2 ? 2 : 3;
                if (t.ok() && text::parse_font(t, v, decode, def.get())) define(id, std::move(def));
                return;
            }
            case kDefineFontInfo: case kDefineFontInfo2: case kDefineFontAlignZones: case kDefineFontName: {
                // These tags extend a font that must have been defined before them. Reading the id
                // here also moves `t` to the body that the calls below parse.
                text::FontDef* font = defined<text::FontDef>(t.u16(), Character::Font);
                if (!font) return;
                if (code == kDefineFontAlignZones) text::parse_font_align_zones(t, font);
                else if (code == kDefineFontName) font->display_name = decode(t.str());
                else text::parse_font_info(t, code == kDefineFontInfo ? 1 : 2, decode, font);
                return;
            }
            case kDefineText: case kDefineText2: {
                auto def = std::make_unique<text::StaticTextDef>();
                uint16_t id = t.u16();
                if (t.ok() && text::parse_static_text(t, code == kDefineText ? 1 : 2, def.get()))
                    define(id, std::move(def));
                return;
            }
            case kDefineEditText: {
                auto def = std::make_unique<text::EditTextDef>();
                uint16_t id = t.u16();
                if (t.ok() && text::parse_edit_text(t, decode, def.get())) define(id, std::move(def));
                return;
            }
            case kCSMTextSettings: {
                uint16_t id = t.u16();
                text::TextRendering settings;
                if (!text::parse_csm_settings(t, &settings)) return;
                // The tag does not say which kind of text it belongs to, so both are tried. A
                // character has a single kind, so at most one lookup succeeds.
                if (auto* st = defined<text::StaticTextDef>(id, Character::Text)) st->rendering = settings;
                if (auto* et = defined<text::EditTextDef>(id, Character::EditText)) et->rendering = settings;
                return;
            }
            case kDefineScalingGrid: {
                uint16_t id = t.u16();
                Rect grid = t.rect();
                // A grid without width or height is refused: xmin = xmax would leave no middle
                // part to scale. The first grid for an id stays.
                if (t.ok() && grid.xmin < grid.xmax && grid.ymin < grid.ymax) m->scaling_grids.emplace(id, grid);
                return;
            }
            case kDefineSound: {
                auto def = std::make_unique<SoundDef>();
                uint16_t id = t.u16();
                if (parse_define_sound(t, def.get())) define(id, std::move(def));
                return;
            }
            case kExportAssets: {
                int count = t.u16();
                for (int i = 0; i < count && t.ok(); ++i) {
                    uint16_t id = t.u16();
                    std::string name = t.str();
                    if (t.ok()) m->exports[name] = id;  // a name exported again is the later character's
                }
                return;
            }
            case kImportAssets: case kImportAssets2: {
                MovieData::Import in;
                in.url = t.str();
                if (code == kImportAssets2) t.skip(2);  // reserved
                int count = t.u16();
                for (int i = 0; i < count && t.ok(); ++i) {
                    uint16_t id = t.u16();
                    std::string name = t.str();
                    if (t.ok()) in.names.emplace_back(id, std::move(name));
                }
                // An import is kept only when its whole list was read, unlike the exports above,
                // which are taken one by one up to the damage.
                if (t.ok()) m->imports.push_back(std::move(in));
                return;
            }
            case kDefineButton: case kDefineButton2: {
                auto def = std::make_unique<ButtonDef>();
                uint16_t id = t.u16();
                if (parse_button(t, code == kDefineButton ? 1 : 2, def.get())) define(id, std::move(def));
                return;
            }
            case kDefineButtonCxform: case kDefineButtonSound: {
                // They add to a button defined before them.
                auto it = m->dictionary.find(t.u16());
                if (it == m->dictionary.end() || it->second->kind != Character::Button) return;
                auto* button = static_cast<ButtonDef*>(it->second.get());
                if (code == kDefineButtonSound) {
                    parse_button_sounds(t, button);
                } else if (!button->has_cxform) {
                    // Read into a local so that a cut record leaves the button as it was.
                    // has_cxform makes the first complete transform the one that counts.
                    ColorTransform cx = t.cxform(false);
                    if (t.ok()) {
                        button->cxform = cx;
                        button->has_cxform = true;
                    }
                }
                return;
            }
            case kDefineSprite: {
                auto def = std::make_unique<SpriteDef>();
                uint16_t id = t.u16();
                int frames = t.u16();
                if (!t.ok()) return;
                // The declared count only feeds declared_frames; the real number comes from the
                // ShowFrame tags in the body. The sprite is defined even when its stream breaks
                // off, with the frames read so far.
                read_tags(t, &def->timeline, false, frames);
                define(id, std::move(def));
                return;
            }
            default:
                return;
        }
    }
};

}  // namespace

// Reads filters, then the blend mode, in file order. False tells the caller that the data is
// damaged and that nothing behind this point can be located. has_filters is set before the list is
// read, so filters from a damaged list still take effect.
bool read_place_effects(Reader& r, bool has_filters, bool has_blend, PlaceInfo* p) {
    if (has_filters) {
        p->has_filters = true;
        if (!read_filters(r, &p->effects.filters)) return false;
    }
    if (has_blend) {
        uint8_t b = r.u8();
        if (!r.ok()) return false;
        p->has_blend = true;
        p->effects.blend = blend_mode_from_byte(b);
    }
    return true;
}

bool parse_movie(const uint8_t* data, size_t size, MovieData* out, const text::CodePage* code_page) {
    // The first eight bytes are never compressed: three of signature, the version, and the total
    // length. After them false is returned only when the stage, rate and frame count cannot be
    // read; damage in the tags keeps what came before it.
    if (!data || size < 8) return false;
    bool compressed = data[0] == 'C';
    if (!((data[0] == 'F' || compressed) && data[1] == 'W' && data[2] == 'S')) return false;
    out->version = data[3];
    // Low byte first. Each byte is widened to unsigned before the shift, as shifting a high byte
    // into the sign bit of an int has to be avoided.
    uint32_t declared = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                        uint32_t(data[7]) << 24;
    out->file_size = declared;
    // The declared length includes the eight header bytes, so 108 means a body of 100. A value of
    // 8 or less gives an empty body, which then fails the header check below.
    size_t body_size = declared > 8 ? std::min<size_t>(declared - 8, limits::kMaxMovieBytes) : 0;
    // The player reads no further than the length the header gives, also
    // when the file goes on.
    const uint8_t* body = data + 8;
    // For a plain file the shorter of the two lengths counts: 90 bytes on disk with 108 declared
    // leave 82 to read.
    size_t body_len = std::min(size - 8, body_size);
    // Inflated in one piece of the header's length, left uninitialised: a
    // header that claims too much costs address space, not memory.
    std::unique_ptr<uint8_t[]> inflated;
    if (compressed) {
        inflated.reset(new uint8_t[body_size]);
        // The returned length replaces body_len, so the uninitialised part of the buffer behind it
        // is not read.
        body_len = inflate_into(data + 8, size - 8, inflated.get(), body_size);
        body = inflated.get();
    }
    // The reader points into `data` or into `inflated`, and the latter is freed on return.
    // Whatever a tag handler keeps in the movie must therefore be a copy.
    Reader r(body, body_len);
    out->stage = r.rect();
    // Frames per second in 8.8 fixed point: 0x1800 gives 24.
    out->frame_rate = float(r.u16()) / 256.0f;
    out->header_frame_count = r.u16();
    if (!r.ok()) return false;
    Parser p{out, {out->version, code_page}, {}};
    p.read_tags(r, &out->root, true, out->header_frame_count);
    return true;
}

}  // namespace swf
