// swf/text owns text: fonts (embedded outlines and the host's device
// fonts), static text, text fields with their formats and HTML, character
// sets, and laying glyphs out in lines.
//
// The text characters as the file defines them: plain data, read once.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "swf/format/movie_data.h"

namespace swf {
namespace text {

class CodePage;

// A font from DefineFont/DefineFont2/DefineFont3, with what DefineFontInfo,
// DefineFontName and DefineFontAlignZones add to it.
struct FontDef : Character {
    FontDef() : Character(Font) {}
    std::string name;           // UTF-8, as the file names it ("_sans", "Arial", ...)
    std::string display_name;   // DefineFontName
    bool bold = false, italic = false, small_text = false;
    bool shift_jis = false, ansi = false;
    float em = 1024;            // font units per em: 20480 for DefineFont3
    std::vector<Path> glyphs;   // font units, y down, origin on the baseline
    std::vector<uint32_t> codes;  // per glyph: its character (Unicode)
    std::unordered_map<uint32_t, uint32_t> glyph_of;  // character -> glyph index
    bool has_layout = false;
    float ascent = 0, descent = 0, leading = 0;  // font units
    std::vector<float> advances;                 // per glyph, font units
    std::unordered_map<uint64_t, float> kerning;  // (left << 32 | right) characters -> font units
    int csm_hint = 0;  // alignment zones: thin, medium or thick
    struct Zone {
        float x = 0, width = 0, y = 0, height = 0;
        bool has_x = false, has_y = false;
    };
    std::vector<Zone> zones;  // per glyph

    bool has_outlines() const { return !glyphs.empty(); }
    // Glyph index of a character, or -1.
    int glyph(uint32_t c) const {
        auto it = glyph_of.find(c);
        return it == glyph_of.end() ? -1 : int(it->second);
    }
};

// Anti-aliasing settings of CSMTextSettings, kept for the text that names them.
struct TextRendering {
    bool advanced = false;  // "FlashType"
    int grid_fit = 0;       // none, pixel, subpixel
    float thickness = 0, sharpness = 0;
};

struct GlyphEntry {
    uint32_t index = 0;
    int32_t advance = 0;  // twips
};

// One run of DefineText: glyphs of one font, size and colour on a line.
struct TextRecord {
    uint16_t font_id = 0;
    Rgba color;
    float x = 0, y = 0;  // twips, where the first glyph's origin is
    float height = 0;    // twips: the em size
    std::vector<GlyphEntry> glyphs;
};

struct StaticTextDef : Character {
    StaticTextDef() : Character(Text) {}
    Rect bounds;
    Matrix matrix;
    std::vector<TextRecord> records;
    TextRendering rendering;
};

enum class Align : uint8_t { Left, Right, Center, Justify };

// DefineEditText: a text field as placed on the timeline.
struct EditTextDef : Character {
    EditTextDef() : Character(EditText) {}
    Rect bounds;
    bool word_wrap = false, multiline = false, password = false, read_only = false;
    bool auto_size = false, no_select = false, border = false, was_static = false;
    bool html = false, use_outlines = false;
    bool has_font = false;
    uint16_t font_id = 0;
    std::string font_class;
    int height = 240;  // twips
    bool has_color = false;
    Rgba color{0, 0, 0, 255};
    int max_length = 0;  // 0: none
    bool has_layout = false;
    Align align = Align::Left;
    int left_margin = 0, right_margin = 0, indent = 0, leading = 0;  // twips
    std::string variable;
    std::string initial_text;  // UTF-8
    TextRendering rendering;
};

// Strings of SWF 5 and earlier are in the system's code page, later ones
// in UTF-8; this turns either into UTF-8.
struct TextDecoder {
    int swf_version = 6;
    const CodePage* code_page = nullptr;  // null: Windows-1252
    std::string operator()(const std::string& bytes) const;
};

// Tag parsers, each given the tag body after the character or font id.
// False when the tag is unusable; a damaged tail keeps what came before.
bool parse_font(Reader& r, int tag_version, const TextDecoder& decode, FontDef* out);
bool parse_font_info(Reader& r, int info_version, const TextDecoder& decode, FontDef* font);
bool parse_font_align_zones(Reader& r, FontDef* font);
bool parse_static_text(Reader& r, int tag_version, StaticTextDef* out);
bool parse_edit_text(Reader& r, const TextDecoder& decode, EditTextDef* out);
bool parse_csm_settings(Reader& r, TextRendering* out);

}  // namespace text
}  // namespace swf
