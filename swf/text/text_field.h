// A text field on stage: its text and formats, its settings as scripts
// see them, its layout, and the variable it shows.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "swf/text/layout.h"
#include "swf/text/rich_text.h"

namespace swf {
struct Clip;
namespace avm1 {
struct Object;
}
namespace text {

enum class AutoSize : uint8_t { None, Left, Center, Right };

struct TextField {
    // A field as DefineEditText places it (null: made by a script with
    // createTextField, at the bounds given), in a movie of `version`.
    TextField(const EditTextDef* def, const FontDef* font, Rect bounds, int version);

    const EditTextDef* def = nullptr;
    const FontDef* font = nullptr;  // the field's own font from its definition
    int version = 8;                // of the movie it is in: how it reads HTML
    Rect bounds;                    // twips
    RichText text;
    TextFormat new_format;          // format of text set from now on
    bool html = false, multiline = false, word_wrap = false, password = false;
    bool border = false, background = false, embed_fonts = false, selectable = true;
    bool editable = false, condense_white = false;
    int8_t focus_rect = -1;  // _focusrect as a script set it: -1 not set (null), 0 or 1
    bool mouse_wheel_enabled = true;  // the wheel scrolls it while the mouse is over it
    uint32_t border_color = 0, background_color = 0xFFFFFF;
    AutoSize auto_size = AutoSize::None;
    int max_chars = 0;
    std::string variable;
    int scroll = 1;    // first line shown, from 1
    std::u32string restrict_chars;  // what typing may enter (restrict); empty: anything
    bool restricted = false;        // restrict set (an empty set lets nothing in)
    // The selection, in characters: from the anchor to the caret; -1 while
    // the field has no selection (it has one only while it has the focus).
    int sel_anchor = -1, sel_caret = -1;
    float hscroll = 0; // twips

    // Variable binding: the text last taken from or given to the variable.
    std::string bound_value;
    bool bound = false;

    std::weak_ptr<Clip> parent;         // the timeline it is on
    std::weak_ptr<Clip> masks;          // the clip a script's setMask made it the mask of
    avm1::Object* object = nullptr;     // its script object, made on first use

    // Plain text in the new format; HTML read into formats.
    void set_text(const std::string& utf8);
    void set_html_text(const std::string& html_text);
    std::string plain_text() const;  // UTF-8, breaks as '\r'
    // Lays the text out again when it or a setting changed, and lets
    // auto-size move the bounds.
    const TextLayout& layout(FontSet& fonts);
    void changed() { dirty_ = true; }
    int max_scroll(FontSet& fonts);
    // Selection: both ends clamped to the text; `all` selects everything.
    void select(double anchor, double caret);
    void select_all() { select(0, double(text.size())); }
    int sel_begin() const { return std::min(sel_anchor, sel_caret); }
    int sel_end() const { return std::max(sel_anchor, sel_caret); }
    // Puts `s` in place of the selection (at the start without one), in
    // the new format; a caret goes after it.
    void replace_selection(const std::u32string& s);
    // Puts `s` in place of characters [from, to), in the new format; gives
    // how many characters of it fit.
    size_t replace(size_t from, size_t to, const std::u32string& s);
    // A key typed while the field has the focus: a character (`ch`, 0 for
    // none) or an editing key (Windows key codes: Backspace, Delete, the
    // arrows, Home, End, Enter). Returns true when the text changed.
    bool type_key(int code, char32_t ch);
    // The character boundary nearest a point of the field (its own twips).
    int char_at(FontSet& fonts, float x, float y);
    int bottom_scroll(FontSet& fonts);

private:
    void new_text();

    TextLayout layout_;
    bool dirty_ = true;
};

// Whether restrict's character set lets `c` in: characters and ranges
// ("A-Z"), "^" switching to characters kept out, "\\" taking the next one
// as it is.
bool restrict_allows(const std::u32string& set, char32_t c);

// Twips between the field's bounds and its text on each side.
constexpr float kGutter = 40;

}  // namespace text
}  // namespace swf
