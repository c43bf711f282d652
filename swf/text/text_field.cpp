#include "swf/text/text_field.h"

#include <algorithm>
#include <cmath>

#include "swf/text/code_page.h"

namespace swf {
namespace text {

TextField::TextField(const EditTextDef* d, const FontDef* f, Rect b) : def(d), font(f), bounds(b) {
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
    text.clear();
    text.append(s, new_format);
    dirty_ = true;
}

void TextField::set_html_text(const std::string& html_text) {
    parse_html(html_text, new_format, condense_white, &text);
    dirty_ = true;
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
            bounds.xmin += (old - w) / 2;
            bounds.xmax = bounds.xmin + w;
        }
    }
    scroll = std::max(1, std::min(scroll, int(layout_.lines.size())));
    return layout_;
}

int TextField::bottom_scroll(FontSet& fonts) {
    const TextLayout& l = layout(fonts);
    if (l.lines.empty()) return 1;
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
    float bottom = l.lines.back().bottom();
    size_t first = l.lines.size() - 1;
    while (first > 0 && bottom - l.lines[first - 1].top <= room) --first;
    return int(first + 1);
}

}  // namespace text
}  // namespace swf
