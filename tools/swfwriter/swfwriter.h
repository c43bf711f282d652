// A small SWF writer: enough tags to build test movies on the fly and the
// demo movie. Coordinates are twips unless a name says pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace swfw {

struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Mat {
    float a = 1, b = 0, c = 0, d = 1;
    int tx = 0, ty = 0;  // twips
    static Mat translate(int x, int y) { return {1, 0, 0, 1, x, y}; }
    // Scale, rotation (radians) and translation, applied in that order.
    static Mat srt(float sx, float sy, float radians, int x, int y);
};

struct CxForm {
    float mul[4] = {1, 1, 1, 1};  // r, g, b, a
    int add[4] = {0, 0, 0, 0};
};

// Little-endian bytes and MSB-first bit fields.
class Buffer {
public:
    std::vector<uint8_t> data;
    void u8(uint32_t v);
    void u16(uint32_t v);
    void u32(uint32_t v);
    void str(const std::string& s);
    void bytes(const std::vector<uint8_t>& b) { data.insert(data.end(), b.begin(), b.end()); }
    void ub(uint32_t v, int bits);
    void sb(int32_t v, int bits);
    void align();
    void rect(int xmin, int xmax, int ymin, int ymax);
    void matrix(const Mat& m);
    void cxform(const CxForm& c, bool alpha);
    void rgb(Color c);
    void rgba(Color c);

private:
    uint32_t acc_ = 0;
    int nbits_ = 0;
};

int bits_signed(int32_t v);  // bits an SB field needs for v

struct Stop {
    uint8_t ratio;
    Color color;
};

struct Fill {
    uint8_t type = 0x00;  // SWF fill style type
    Color color;
    Mat matrix;
    std::vector<Stop> stops;
    uint8_t spread = 0, interp = 0;
    float focal = 0;
    uint16_t bitmap = 0;
    static Fill solid(Color c);
    // Gradient square -16384..16384 mapped by m.
    static Fill linear(const Mat& m, std::vector<Stop> stops);
    static Fill radial(const Mat& m, std::vector<Stop> stops);
    static Fill focal_radial(const Mat& m, std::vector<Stop> stops, float focal);
    // type 0x40 repeat smoothed, 0x41 clipped, 0x42/0x43 the same unsmoothed
    static Fill bitmap_fill(uint16_t id, const Mat& m, uint8_t type = 0x41);
};

struct Line {
    uint16_t width = 20;
    Color color;
    // LINESTYLE2 fields (DefineShape4 only)
    uint8_t start_cap = 0, end_cap = 0, join = 0;  // round/none/square, round/bevel/miter
    float miter = 3;
    bool no_hscale = false, no_vscale = false;
    bool has_fill = false;
    Fill fill;
};

// Shape records with their style tables.
class ShapeBuilder {
public:
    int add_fill(const Fill& f);  // 1-based index in the current table
    int add_line(const Line& l);
    void new_styles();            // DefineShape2 and later
    // -1 leaves a style unchanged; 0 clears it.
    void style(int fill0, int fill1, int line);
    void move_to(int x, int y);
    void line_to(int x, int y);
    void curve_to(int cx, int cy, int x, int y);
    // Closed helpers: fill1 on the inside of a clockwise outline.
    void rect(int x, int y, int w, int h);
    void circle(int cx, int cy, int r);

    // DefineShape body after the id.
    void write(Buffer& b, int version) const;
    // Only the SHAPE records (morph shapes).
    void write_records(Buffer& b, int version, bool with_styles) const;
    void bounds(int* xmin, int* xmax, int* ymin, int* ymax) const;

    struct Table {
        std::vector<Fill> fills;
        std::vector<Line> lines;
    };
    struct Record {
        enum Kind { Style, Move, Straight, Curve } kind;
        int a = 0, b = 0, c = 0, d = 0;   // style: fill0, fill1, line; edges: absolute points
        int table = -1;                   // Style: new table index
    };
    std::vector<Table> tables{1};
    std::vector<Record> records;
    bool nonzero = false;  // DefineShape4: fills overlap by the non-zero winding rule

private:
    int x_ = 0, y_ = 0;
};

// Action bytes for DoAction.
class Actions {
public:
    Actions& stop() { return op(0x07); }
    Actions& play() { return op(0x06); }
    Actions& next_frame() { return op(0x04); }
    Actions& prev_frame() { return op(0x05); }
    Actions& goto_frame(uint16_t frame0);
    Actions& goto_label(const std::string& label);
    Actions& goto_frame2(bool play);  // pops the frame (1-based number or label)
    Actions& push(const std::string& s);
    Actions& push(double v);
    Actions& push_int(int32_t v);
    Actions& constant_pool(const std::vector<std::string>& pool);
    Actions& push_constant(uint16_t index);
    Actions& trace() { return op(0x26); }
    Actions& op(uint8_t code, const std::vector<uint8_t>& payload = {});
    Actions& raw(const std::vector<uint8_t>& bytes);  // e.g. a function body after its definition
    std::vector<uint8_t> bytes() const;  // with the End action

private:
    std::vector<uint8_t> code_;
};

// FILTER records for PlaceObject3 (blur and shadows in pixels, angle in
// radians).
namespace filter {
std::vector<uint8_t> blur(float bx, float by, int passes);
std::vector<uint8_t> glow(Color c, float bx, float by, float strength, int passes, bool inner = false,
                          bool knockout = false);
std::vector<uint8_t> drop_shadow(Color c, float bx, float by, float angle, float distance, float strength,
                                 int passes, bool inner = false, bool knockout = false, bool hide = false);
std::vector<uint8_t> color_matrix(const float m[20]);
std::vector<uint8_t> convolution(int cols, int rows, float divisor, float bias, const std::vector<float>& k,
                                 Color dflt, bool clamp, bool preserve_alpha);
}  // namespace filter
// An onClipEvent handler of a placement: event flags as PlaceObject2
// writes them, the key code for keyPress.
struct ClipEventHandler {
    uint32_t events = 0;
    uint8_t key_code = 0;
    Actions actions;
};

struct Place {
    uint16_t depth = 1;
    int id = -1;  // -1: no character (modify)
    bool move = false;
    bool has_matrix = false;
    Mat matrix;
    bool has_cxform = false;
    CxForm cxform;
    int ratio = -1;
    std::string name;
    int clip_depth = -1;
    // PlaceObject3 fields; any of them makes the tag a PlaceObject3.
    std::vector<std::vector<uint8_t>> filters;  // filter:: records
    bool has_filters = false;
    int blend_mode = -1;   // the BlendMode byte
    int cache = -1;        // the BitmapCache byte
    bool has_background = false;
    Color background;
    std::vector<ClipEventHandler> clip_events;
    bool narrow_events = false;  // SWF 5: 16-bit event flags
};

struct ButtonPart {
    uint8_t states = 0;  // 1 up, 2 over, 4 down, 8 hit test
    uint16_t id = 0;
    uint16_t depth = 1;
    Mat matrix;
};

struct ButtonCondition {
    uint16_t conditions = 0;  // DefineButton2 condition bits, key code << 9
    Actions actions;
};

// Control tags of one timeline (the main one or a sprite's).
class Timeline {
public:
    void tag(int code, const Buffer& body);
    void tag(int code, const std::vector<uint8_t>& body);
    void place(const Place& p);                 // PlaceObject2
    void place(uint16_t depth, uint16_t id, const Mat& m = Mat());
    void place1(uint16_t depth, uint16_t id, const Mat& m);  // PlaceObject
    void move(uint16_t depth, const Mat& m);
    void remove(uint16_t depth);                // RemoveObject2
    void remove1(uint16_t depth, uint16_t id);  // RemoveObject
    void show_frame();
    void label(const std::string& name);
    void action(const Actions& a);
    int frames() const { return frames_; }
    const std::vector<uint8_t>& data() const { return data_; }

protected:
    std::vector<uint8_t> data_;
    int frames_ = 0;
};

// A font: glyph outlines (font units, y down: 1024 an em, 20480 for
// DefineFont3) with their characters and advances.
struct FontGlyph {
    ShapeBuilder shape;  // one fill: style(-1, 1, -1) or style(1, -1, -1)
    uint16_t code = 0;
    int advance = 0;
};

struct FontSpec {
    int version = 2;  // 1 DefineFont (DefineFontInfo carries name and codes), 2, 3
    std::string name;  // bytes as stored
    bool bold = false, italic = false, shift_jis = false, ansi = false;
    bool wide_codes = true;
    std::vector<FontGlyph> glyphs;
    bool layout = true;
    int ascent = 900, descent = 200, leading = 0;
    struct Kern {
        uint16_t left, right;
        int16_t adjust;
    };
    std::vector<Kern> kerning;
};

// A DefineText record: what is set changes, the rest carries over.
struct TextRun {
    int font = -1;  // with height
    int height = 0;
    bool has_color = false;
    Color color;
    bool has_x = false, has_y = false;
    int x = 0, y = 0;
    std::vector<std::pair<uint32_t, int>> glyphs;  // index, advance (twips)
};

struct EditText {
    int xmin = 0, xmax = 2000, ymin = 0, ymax = 400;
    bool word_wrap = false, multiline = false, password = false, read_only = true;
    bool auto_size = false, no_select = false, border = false, html = false, use_outlines = false;
    int font = -1;  // with height
    int height = 240;
    bool has_color = false;
    Color color;
    int max_length = -1;
    bool layout = false;
    int align = 0, left_margin = 0, right_margin = 0, indent = 0, leading = 0;
    std::string variable;
    bool has_text = false;
    std::string text;  // bytes as stored
};

class MovieWriter : public Timeline {
public:
    MovieWriter(int version, int width_px, int height_px, float fps);
    void background(Color c);
    void define_shape(uint16_t id, const ShapeBuilder& s, int version = 3);
    // Start and end must have the same edges; only the end's moves count.
    void define_morph(uint16_t id, const ShapeBuilder& start, const ShapeBuilder& end,
                      int version = 1);
    void define_sprite(uint16_t id, const Timeline& t);
    void define_font(uint16_t id, const FontSpec& f);
    void define_text(uint16_t id, const Mat& m, const std::vector<TextRun>& runs, int version = 1);
    void define_edit_text(uint16_t id, const EditText& e);
    void define_scaling_grid(uint16_t id, int xmin, int xmax, int ymin, int ymax);  // twips
    // DefineButton2 (DefineButton when version is 1: one action list, run on release).
    void define_button(uint16_t id, const std::vector<ButtonPart>& parts,
                       const std::vector<ButtonCondition>& actions, bool track_as_menu = false, int version = 2);
    // Straight RGBA pixels, stored as format 5 (premultiplied in v2).
    void define_lossless(uint16_t id, int w, int h, const std::vector<Color>& pixels, int version);
    // Raw lossless payload before compression, for every format.
    void define_lossless_raw(uint16_t id, int version, int format, int w, int h, int table_size,
                             const std::vector<uint8_t>& raw);
    void define_jpeg2(uint16_t id, const std::vector<uint8_t>& jpeg);
    void define_jpeg3(uint16_t id, const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alpha);
    void jpeg_tables(const std::vector<uint8_t>& tables);
    void define_bits(uint16_t id, const std::vector<uint8_t>& image);
    // The file: "FWS", or "CWS" with zlib when compress is set. The frame
    // count is the number of frames shown unless given.
    std::vector<uint8_t> finish(bool compress, int frame_count = -1) const;

private:
    int version_;
    int width_, height_;
    float fps_;
};

// ExportAssets: character `id` under `name` (attachMovie, attachSound).
void export_asset(Timeline& t, uint16_t id, const std::string& name);

// Splits a JPEG file into its tables (DQT/DHT, as a JPEGTables body) and
// the rest (a DefineBits image), both with SOI/EOI.
void split_jpeg(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>* tables, std::vector<uint8_t>* image);
std::vector<uint8_t> zlib_compress(const std::vector<uint8_t>& data);

}  // namespace swfw
