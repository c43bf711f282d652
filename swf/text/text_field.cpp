/*
 * Keeps a text field's characters, selection and layout in step. Setters and typing change the
 * RichText and mark the layout dirty; layout() does the work when next asked, and scrolling and
 * hit testing go through it. That call can also move the bounds and the scroll position, so the
 * code reads them only after it. Code that changes a setting directly has to call changed(), or
 * the old layout stays in use. New text takes new_format, and selection ends are character
 * offsets, or -1 for no selection.
 */
#include "swf/text/text_field.h"

#include <algorithm>
#include <cmath>

#include "swf/text/code_page.h"

namespace swf {
namespace text {

// `d` and `f` are kept as plain pointers and must outlive the field. The settings are filled in
// before the text, because reading HTML depends on multiline and version.
TextField::TextField(const EditTextDef* d, const FontDef* f, Rect b, int v) : def(d), font(f), version(v), bounds(b) {
    if (font) {
        new_format.font = font->name;
        new_format.bold = font->bold;
        new_format.italic = font->italic;
    }
    if (!def) return;
    html = def->html;
    multiline = def->multiline;
    word_wrap = def->word_wrap;
    password = def->password;
    border = background = def->border;
    embed_fonts = def->use_outlines;
    selectable = !def->no_select;
    editable = !def->read_only;
    auto_size = def->auto_size ? AutoSize::Left : AutoSize::None;
    max_chars = def->max_length;
    variable = def->variable;
    // Definitions measure in twips, formats in pixels: a height of 240 becomes size 12.
    if (def->has_font || !def->font_class.empty()) new_format.size = float(def->height) / 20;
    if (def->has_color) new_format.color = uint32_t(def->color.r) << 16 | uint32_t(def->color.g) << 8 | def->color.b;
    if (def->has_layout) {
        new_format.align = def->align;
        new_format.left_margin = float(def->left_margin) / 20;
        new_format.right_margin = float(def->right_margin) / 20;
        new_format.indent = float(def->indent) / 20;
        new_format.leading = float(def->leading) / 20;
    }
    if (html) {
        // HTML text names its own styles: the font's bold and italic do not carry in.
        TextFormat own = new_format;
        new_format.bold = new_format.italic = false;
        set_html_text(def->initial_text);
        // Puts bold and italic back, so text set or typed later follows the font again.
        new_format = own;
    } else {
        set_text(def->initial_text);
    }
}

void TextField::set_text(const std::string& utf8) {
    std::u32string s;
    s.reserve(std::min(utf8.size(), kMaxTextChars));
    for (size_t i = 0; i < utf8.size() && s.size() < kMaxTextChars;) {
        uint32_t c = next_utf8(utf8, &i);
        if (c == '\n' && !s.empty() && s.back() == '\r') continue;  // "\r\n" is one break
        s.push_back(c == '\n' ? U'\r' : char32_t(c));
    }
    // Clearing drops the old formats as well, so the text starts over with new_format alone.
    text.clear();
    text.append(s, new_format);
    new_text();
}

void TextField::set_html_text(const std::string& html_text) {
    parse_html(html_text, new_format, HtmlRules{multiline, condense_white, version}, &text);
    new_text();
}

void TextField::new_text() {
    dirty_ = true;
    // A selection from 10 to 12 becomes an empty one at 5 when the new text has 5 characters.
    if (sel_anchor >= 0) select(sel_anchor, sel_caret);  // kept within the new text
}

std::string TextField::plain_text() const { return u32_to_utf8(text.chars); }

const TextLayout& TextField::layout(FontSet& fonts) {
    if (!dirty_) return layout_;
    dirty_ = false;
    LayoutParams p;
    p.word_wrap = word_wrap;
    p.password = password;
    p.embedded = embed_fonts;
    p.field_font = font;
    // The second pass lays the lines out again at the width the first one fitted. Without
    // auto-size or with word wrap one pass is enough, since the width stays.
    for (int pass = 0; pass < 2; ++pass) {
        p.width = float(bounds.xmax - bounds.xmin) - 2 * kGutter;
        layout_text(text, p, fonts, &layout_);
        if (auto_size == AutoSize::None) break;
        // Auto-size fits the bounds to the text: the height always, the
        // width when lines do not wrap, keeping the side the alignment names.
        bounds.ymax = bounds.ymin + int32_t(std::lround(layout_.text_height + 2 * kGutter));
        if (word_wrap) break;
        int32_t w = int32_t(std::lround(layout_.text_width + 2 * kGutter));
        int32_t old = bounds.xmax - bounds.xmin;
        if (w == old) break;
        if (auto_size == AutoSize::Left) bounds.xmax = bounds.xmin + w;
        else if (auto_size == AutoSize::Right) bounds.xmin = bounds.xmax - w;
        else {
            // From 0 to 2000 with w = 1080, xmin moves by 460 and xmax becomes 1540. Taking xmax
            // from xmin keeps the width exact when the halving rounds.
            bounds.xmin += (old - w) / 2;
            bounds.xmax = bounds.xmin + w;
        }
    }
    // The outer max gives 1 even when there are no lines.
    scroll = std::max(1, std::min(scroll, int(layout_.lines.size())));
    return layout_;
}

int TextField::bottom_scroll(FontSet& fonts) {
    const TextLayout& l = layout(fonts);
    if (l.lines.empty()) return 1;
    // Read after layout(), since auto-size may just have changed the height.
    float room = float(bounds.ymax - bounds.ymin) - 2 * kGutter;
    size_t first = size_t(scroll - 1);
    float top = l.lines[first].top;
    size_t last = first;
    while (last + 1 < l.lines.size() && l.lines[last + 1].bottom() - top <= room) ++last;
    return int(last + 1);
}

int TextField::max_scroll(FontSet& fonts) {
    const TextLayout& l = layout(fonts);
    if (l.lines.empty()) return 1;
    float room = float(bounds.ymax - bounds.ymin) - 2 * kGutter;
    // Walks up from the last line while everything below still fits. Five lines of 240 in a room
    // of 700: two take 480, three would take 720, so the result is 4.
    float bottom = l.lines.back().bottom();
    size_t first = l.lines.size() - 1;
    while (first > 0 && bottom - l.lines[first - 1].top <= room) --first;
    return int(first + 1);
}

void TextField::select(double anchor, double caret) {
    double n = double(text.size());
    // Clamps before converting, as an out-of-range double to int is undefined. NaN and negative
    // values give 0, so select() never removes a selection.
    auto clamp = [n](double d) { return int(std::isnan(d) ? 0 : std::max(0.0, std::min(d, n))); };
    sel_anchor = clamp(anchor);
    sel_caret = clamp(caret);
}

void TextField::replace_selection(const std::u32string& s) {
    bool selected = sel_anchor >= 0;
    size_t from = selected ? size_t(sel_begin()) : 0, to = selected ? size_t(sel_end()) : 0;
    size_t added = replace(from, to, s);
    // Uses the count that fitted, not the length of `s`, so the caret stays inside a text that was
    // cut at the limit.
    if (selected) sel_anchor = sel_caret = int(from + added);  // a field without the focus gets no caret
}

// Expects from <= to <= text.size(), as the subtraction is unsigned. The selection is left for the
// caller to move.
size_t TextField::replace(size_t from, size_t to, const std::u32string& s) {
    std::u32string add = s.substr(0, kMaxTextChars - std::min(kMaxTextChars, text.size() - (to - from)));
    text.replace(from, to, add, new_format);
    dirty_ = true;
    return add.size();
}

bool TextField::type_key(int code, char32_t ch) {
    if (sel_anchor < 0) select(double(text.size()), double(text.size()));
    int n = int(text.size()), begin = sel_begin(), end = sel_end();
    // Moving drops the selection and reports false, because the text is unchanged.
    auto move = [&](int to) {
        sel_anchor = sel_caret = std::max(0, std::min(to, n));
        return false;
    };
    auto erase = [&](int from, int to) {
        // Backspace at the start arrives here with from = -1 and does nothing.
        if (from < 0 || from >= to) return false;
        text.replace(size_t(from), size_t(to), U"", new_format);
        sel_anchor = sel_caret = from;
        dirty_ = true;
        return true;
    };
    switch (code) {
        case 8: return begin < end ? erase(begin, end) : erase(begin - 1, begin);   // Backspace
        case 46: return begin < end ? erase(begin, end) : erase(end, end + 1);      // Delete
        case 37: return move(begin < end ? begin : sel_caret - 1);                  // Left
        case 39: return move(begin < end ? end : sel_caret + 1);                    // Right
        case 36: return move(0);                                                    // Home
        case 35: return move(n);                                                    // End
        case 13:
            if (!multiline) return false;
            // Enter leaves the switch here, so the restrict set is not asked about line breaks.
            ch = U'\r';
            break;
        default:
            if (ch < 32 || ch == 127) return false;
            if (restricted && !restrict_allows(restrict_chars, ch)) return false;
    }
    // Selected characters are about to go and do not count: with a limit of 10, a full text and 3
    // selected, 7 remain and the key is taken.
    if (max_chars > 0 && n - (end - begin) >= max_chars) return false;
    replace_selection(std::u32string(1, ch));
    return true;
}

int TextField::char_at(FontSet& fonts, float x, float y) {
    const TextLayout& l = layout(fonts);
    size_t first = size_t(std::max(1, scroll) - 1);
    if (first >= l.lines.size()) return int(text.size());
    float ox = float(bounds.xmin) + kGutter - hscroll;
    // Shifts the layout so that the first line shown sits at the top gutter.
    float oy = float(bounds.ymin) + kGutter - l.lines[first].top;
    const Line* line = &l.lines[first];
    for (size_t i = first; i < l.lines.size() && oy + l.lines[i].top <= y; ++i) line = &l.lines[i];
    // Glyphs stand one for each character of the line.
    size_t at = line->begin;
    for (const PlacedGlyph& g : line->glyphs) {
        size_t next = at + 1;
        float right = next - line->begin < line->glyphs.size() ? line->glyphs[next - line->begin].x : line->width;
        // The boundary flips at the glyph's middle: for a glyph from 100 to 200, a point at 140
        // falls before it and one at 160 after it. The last glyph's right edge is the line's
        // width.
        if (x < ox + line->x + (g.x + right) / 2 || at >= line->end) break;
        at = next;
    }
    return int(std::min(at, line->end));
}

bool restrict_allows(const std::u32string& set, char32_t c) {
    // A leading '^' starts from everything allowed; the loop then meets the same '^' and switches
    // to keeping out. An empty set allows nothing.
    bool allowed = !set.empty() && set[0] == U'^';
    bool keep_out = false;
    for (size_t i = 0; i < set.size(); ++i) {
        char32_t lo = set[i];
        if (lo == U'^') {
            keep_out = !keep_out;
            continue;
        }
        // Comes after the test for '^', so an escaped '^' is an ordinary character. A backslash at
        // the very end stands for itself.
        if (lo == U'\\' && i + 1 < set.size()) lo = set[++i];
        char32_t hi = lo;
        // Needs a character after the '-', so the hyphen in "A-" is taken literally.
        if (i + 2 < set.size() && set[i + 1] == U'-') {
            hi = set[i + 2];
            if (hi == U'\\' && i + 3 < set.size()) ++i, hi = set[i + 2];
            i += 2;
        }
        // The last entry that matches decides: with "A-Z^Q", 'Q' is let in by the range and then
        // kept out again.
        if (c >= lo && c <= hi) allowed = !keep_out;
    }
    return allowed;
}

}  // namespace text
}  // namespace swf
