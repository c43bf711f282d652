// swf/format owns what the file says: the bounds-checked reader, tag
// parsing, shapes, bitmaps and the movie data built from them. It trusts
// no length and never changes after loading.
//
// The parsed movie: character dictionary and timelines, plain data that
// the running timelines and the renderer read but never change.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "swf/format/reader.h"
#include "swf/format/sound_data.h"
#include "swf/render/effects.h"
#include "swf/render/raster.h"

namespace swf {

// Limits that keep a hostile file from taking unbounded time or memory.
namespace limits {
constexpr size_t kMaxMovieBytes = 64u << 20;       // after decompression
constexpr int kMaxBitmapSide = 8191;
constexpr int64_t kMaxBitmapPixels = 16777215;
constexpr int64_t kMaxMovieBitmapPixels = 64 << 20;
constexpr size_t kMaxShapeEdges = 500000;
constexpr int kMaxNesting = 32;                     // sprites inside sprites
constexpr int kMaxDisplayObjects = 20000;
constexpr int kMaxScriptWorkPerTick = 200000000;  // actions, plus bytes and elements / 16
constexpr long kMaxTagsPerTick = 2000000;     // display list work of one tick
constexpr long kMaxVerbsPerRender = 4000000;  // path work of one picture
constexpr size_t kMaxLoadedBytes = 64u << 20;  // files one player loads by script, all together
constexpr size_t kMaxPendingLoads = 64;        // loads asked for in one tick
}  // namespace limits

struct FillStyle {
    enum Type : uint8_t { Solid, GradientFill, BitmapFill };
    Type type = Solid;
    Rgba color;
    Gradient gradient;
    Matrix matrix;  // gradient square or bitmap pixels -> shape twips
    uint16_t bitmap_id = 0;
    std::shared_ptr<const Bitmap> bitmap;  // a script's bitmap (BitmapData) instead of the character
    bool repeat = true;
    bool smooth = true;
};

struct LineStyle {
    uint16_t width = 0;  // twips
    Rgba color;
    StrokeStyle::Cap start_cap = StrokeStyle::RoundCap, end_cap = StrokeStyle::RoundCap;
    StrokeStyle::Join join = StrokeStyle::RoundJoin;
    float miter_limit = 3;
    bool no_hscale = false, no_vscale = false;
    bool pixel_hinting = false;
    bool has_fill = false;
    FillStyle fill;
};

struct StyleTable {
    std::vector<FillStyle> fills;  // style index i is fills[i-1]
    std::vector<LineStyle> lines;
};

// Shape edges in absolute twips, the form shared by shapes and morph shapes
// before they become paths.
struct ShapeRecord {
    bool edge = false;
    // style change
    bool has_move = false;
    int fill0 = -1, fill1 = -1, line = -1;  // -1: unchanged
    int new_table = -1;                     // index into the style tables
    // edge (straight edges have the control point halfway)
    bool curve = false;
    float x0 = 0, y0 = 0, cx = 0, cy = 0, x1 = 0, y1 = 0;  // move target in x1,y1
};

struct StyledPath {
    int style;  // 1-based index into the layer's style table
    Path path;  // twips
};

// Paths per style and layer, in paint order.
struct ShapeLayer {
    int table = 0;
    std::vector<StyledPath> fills;
    std::vector<StyledPath> strokes;
};

struct ShapeGeometry {
    std::vector<ShapeLayer> layers;
    // Fills overlap by the even-odd rule unless a DefineShape4 asks for
    // the non-zero winding rule.
    bool nonzero = false;
};

struct Timeline;

struct Character {
    enum Kind : uint8_t { Shape, MorphShape, BitmapChar, Sprite, Font, Text, EditText, SoundChar, Button };
    explicit Character(Kind k) : kind(k) {}
    virtual ~Character() = default;
    Kind kind;
};

struct ShapeDef : Character {
    ShapeDef() : Character(Shape) {}
    Rect bounds;
    std::vector<StyleTable> tables;
    ShapeGeometry geometry;
};

struct MorphShapeDef : Character {
    MorphShapeDef() : Character(MorphShape) {}
    Rect start_bounds, end_bounds;
    StyleTable start_styles, end_styles;
    std::vector<ShapeRecord> start_records, end_records;
};

// A bitmap tag as loaded: checked and sized, not yet decoded.
struct EncodedBitmap {
    enum Format : uint8_t { Stb, Lossless, Lossless2 };
    Format format = Stb;
    int width = 0, height = 0;
    std::vector<uint8_t> data;   // Stb: one JPEG, PNG or GIF stream; Lossless: the tag after the id
    std::vector<uint8_t> alpha;  // Stb: the zlib-compressed alpha plane of DefineBitsJPEG3/4
};

// Bitmaps are decoded when first drawn: decoding is most of a big movie's
// load time and memory, and many of its bitmaps are not on the first frame.
struct BitmapDef : Character {
    explicit BitmapDef(EncodedBitmap e) : Character(BitmapChar), width(e.width), height(e.height),
                                          encoded_(std::move(e)) {}
    int width, height;
    // The pixels, decoded on first use; empty when the data turns out damaged.
    const Bitmap& bitmap() const;

  private:
    mutable EncodedBitmap encoded_;  // dropped once decoded
    mutable Bitmap decoded_;
    mutable bool done_ = false;
};

// DefineSound: an event sound, decoded only when it plays.
struct SoundDef : Character {
    SoundDef() : Character(SoundChar) {}
    SoundFormat format;
    uint32_t sample_count = 0;  // per channel, as declared
    int mp3_skip = 0;           // MP3: decoder delay samples to drop at the start
    std::vector<uint8_t> data;  // MP3: whole frames
};

// The events of onClipEvent handlers: the bits of PlaceObject2/3's clip
// event flags (SWF 5 writes only the low 16).
namespace clip_event {
enum : uint32_t {
    Load = 1u << 0, EnterFrame = 1u << 1, Unload = 1u << 2, MouseMove = 1u << 3,
    MouseDown = 1u << 4, MouseUp = 1u << 5, KeyDown = 1u << 6, KeyUp = 1u << 7,
    Data = 1u << 8, Initialize = 1u << 9, Press = 1u << 10, Release = 1u << 11,
    ReleaseOutside = 1u << 12, RollOver = 1u << 13, RollOut = 1u << 14, DragOver = 1u << 15,
    DragOut = 1u << 16, KeyPress = 1u << 17, Construct = 1u << 18,
    // The events that make a clip act as a button under the mouse.
    Mouse = Press | Release | ReleaseOutside | RollOver | RollOut | DragOver | DragOut,
};
}  // namespace clip_event

struct ClipAction {
    uint32_t events = 0;
    uint8_t key_code = 0;  // KeyPress only
    std::vector<uint8_t> code;
};

struct PlaceInfo {
    int depth = 0;  // a file's are 16-bit; scripts place far deeper
    bool move = false;
    bool has_char = false, has_matrix = false, has_cxform = false;
    bool has_ratio = false, has_name = false, has_clip_depth = false;
    bool has_visible = false;
    bool has_filters = false, has_blend = false, has_cache = false, has_background = false;
    uint16_t char_id = 0;
    Matrix matrix;
    ColorTransform cxform;
    uint16_t ratio = 0;
    std::string name;
    uint16_t clip_depth = 0;
    bool visible = true;
    Effects effects;  // the parts its has_ flags name
    // onClipEvent handlers, shared by the copies a go-to makes.
    std::shared_ptr<const std::vector<ClipAction>> clip_actions;
};

// StartSound (by id) and StartSound2 (by exported name).
struct StartSoundTag {
    uint16_t sound_id = 0;
    std::string sound_name;
    SoundInfo info;
};

struct ControlTag {
    enum Kind : uint8_t { Place, Remove, Actions, InitActions, StartSound };
    Kind kind = Place;
    PlaceInfo place;           // Place; Remove uses place.depth
    std::vector<uint8_t> code; // Actions, InitActions
    std::shared_ptr<const StartSoundTag> sound;  // StartSound
};

// DefineSceneAndFrameLabelData: a scene of the main timeline.
struct Scene {
    std::string name;
    uint32_t first_frame = 0;  // 0-based
};

struct Timeline {
    int frame_count = 1;  // the frames in the file
    // A header that declares more frames than the file holds leaves the
    // rest "still loading": the timeline waits at its last frame instead
    // of looping, and a goto into them does nothing.
    int declared_frames = 1;
    // A sprite loops only when its tags end in a shown frame and End; one
    // cut short, or with tags after its last ShowFrame, stays at its last frame.
    bool complete = false;
    // The frames that have tags; empty frames at the end take no memory.
    std::vector<std::vector<ControlTag>> frames;
    std::map<std::string, int> labels;  // lower-case name -> frame
    std::vector<Scene> scenes;          // the main timeline's, when the file names them
    // Stream sound: the head, and the blocks in frame order.
    bool has_stream = false;
    StreamHead stream;
    std::vector<StreamBlock> blocks;

    const std::vector<ControlTag>& tags(int frame) const {
        static const std::vector<ControlTag> kNone;
        return size_t(frame) < frames.size() ? frames[size_t(frame)] : kNone;
    }
    // The stream block of a frame, or null.
    const StreamBlock* block_at(int frame) const;
};

struct SpriteDef : Character {
    SpriteDef() : Character(Sprite) {}
    Timeline timeline;
};

// DefineButton and DefineButton2.
struct ButtonRecord {
    enum State : uint8_t { Up = 1, Over = 2, Down = 4, HitTest = 8 };
    uint8_t states = 0;
    PlaceInfo place;  // character, depth, matrix, colour transform, filters, blend mode
};

struct ButtonAction {
    // Transitions that run the actions; the key code of a key press sits in
    // the top seven bits.
    enum Condition : uint16_t {
        IdleToOverUp = 0x001, OverUpToIdle = 0x002, OverUpToOverDown = 0x004,
        OverDownToOverUp = 0x008, OverDownToOutDown = 0x010, OutDownToOverDown = 0x020,
        OutDownToIdle = 0x040, IdleToOverDown = 0x080, OverDownToIdle = 0x100,
    };
    uint16_t conditions = 0;
    int key_code() const { return conditions >> 9; }
    std::vector<uint8_t> code;
};

// DefineButtonSound: a sound per transition (leave, enter, press, release),
// with its SOUNDINFO record as written for the sound part to read.
struct ButtonSound {
    uint16_t sound_id = 0;  // 0: none
    SoundInfo info;
};

struct ButtonDef : Character {
    ButtonDef() : Character(Button) {}
    bool track_as_menu = false;
    std::vector<ButtonRecord> records;
    std::vector<ButtonAction> actions;
    bool has_cxform = false;  // DefineButtonCxform: applies to every state
    ColorTransform cxform;
    ButtonSound sounds[4];
};

struct MovieData {
    int version = 0;
    Rect stage;
    float frame_rate = 12;
    int header_frame_count = 0;
    bool as3 = false;
    size_t file_size = 0;  // as the header gives it
    int max_recursion = 256;  // ScriptLimits: nested function calls a script may make
    bool has_background = false;
    Rgba background{255, 255, 255, 255};
    Timeline root;
    std::unordered_map<uint16_t, std::unique_ptr<Character>> dictionary;
    std::unordered_map<uint16_t, Rect> scaling_grids;  // DefineScalingGrid: character -> twips
    std::map<int, int> tag_counts;  // tag code -> occurrences, sprites included
    std::map<std::string, uint16_t> exports;  // ExportAssets: name as written -> id
    // ImportAssets: characters another file exports under these names, to
    // go by these ids here. The player reads the files when it starts.
    struct Import {
        std::string url;
        std::vector<std::pair<uint16_t, std::string>> names;
    };
    std::vector<Import> imports;
    // What was found of them: the character and the movie it belongs to.
    std::unordered_map<uint16_t, std::pair<const MovieData*, const Character*>> imported;
    bool has_streams = false;                 // a timeline has stream sound

    const Character* find(uint16_t id) const {
        auto it = dictionary.find(id);
        if (it != dictionary.end()) return it->second.get();
        auto in = imported.find(id);
        return in == imported.end() ? nullptr : in->second.second;
    }
    // The character exported under `name`: exact, then in any letter case
    // (whatever the file's version).
    const Character* find_export(const std::string& name) const;
};

namespace text {
class CodePage;
}
// Reads an SWF file (FWS or CWS). Returns false when nothing usable was
// found; a damaged file keeps what could be read before the damage. Text
// of SWF 5 and older is decoded with `code_page` (null: Windows-1252).
bool parse_movie(const uint8_t* data, size_t size, MovieData* out, const text::CodePage* code_page = nullptr);

// Shapes (shape.cpp).
bool parse_shape(Reader& r, int shape_version, ShapeDef* out);
bool parse_morph_shape(Reader& r, int morph_version, MorphShapeDef* out);
// A font glyph: SHAPE records without style tables, filled as one path.
bool parse_glyph(Reader& r, Path* out);
ShapeGeometry build_geometry(const std::vector<ShapeRecord>& records);
void morph_at(const MorphShapeDef& def, float t, StyleTable* styles, ShapeGeometry* geometry);

// Bitmaps (bitmaps.cpp): read_* check and size a tag's data at load and
// charge its pixels to `pixel_budget`, what the movie may still decode.
bool read_jpeg_family(const uint8_t* data, size_t size, const std::vector<uint8_t>& tables,
                      const uint8_t* alpha_zlib, size_t alpha_size, int64_t* pixel_budget,
                      EncodedBitmap* out);
bool read_lossless(Reader& r, int version, int64_t* pixel_budget, EncodedBitmap* out);
bool decode_bitmap(const EncodedBitmap& in, Bitmap* out);
// Inflates a zlib stream into out[0..cap); returns the bytes written, also
// those inflated before an error.
size_t inflate_into(const uint8_t* data, size_t size, uint8_t* out, size_t cap);

// Sound tags (sound_tags.cpp).
bool parse_define_sound(Reader& r, SoundDef* out);  // after the id
bool parse_stream_head(Reader& r, StreamHead* out);
// Buttons and clip events (events.cpp). A damaged record list keeps the
// records read before the damage.
bool parse_button(Reader& r, int button_version, ButtonDef* out);
bool parse_button_sounds(Reader& r, ButtonDef* def);
void parse_clip_actions(Reader& r, int swf_version, std::vector<ClipAction>* out);
// Filters and blend mode of PlaceObject3 and button records.
bool read_place_effects(Reader& r, bool has_filters, bool has_blend, PlaceInfo* p);

// Tag names for diagnostics (tags.cpp).
const char* tag_name(int code);
enum class TagSupport { Supported, Ignored, Unsupported };
TagSupport tag_support(int code);

}  // namespace swf
