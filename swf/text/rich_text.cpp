// Formatted text and the HTML reader.
#include "swf/text/rich_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "swf/text/code_page.h"

namespace swf {
namespace text {

// A field added to TextFormat has to be compared here too: intern() takes equal formats for one
// and hands the new text the older entry.
bool TextFormat::operator==(const TextFormat& o) const {
    return font == o.font && size == o.size && color == o.color && bold == o.bold && italic == o.italic &&
           underline == o.underline && url == o.url && target == o.target && align == o.align &&
           left_margin == o.left_margin && right_margin == o.right_margin && indent == o.indent &&
           block_indent == o.block_indent && leading == o.leading && letter_spacing == o.letter_spacing &&
           kerning == o.kerning && bullet == o.bullet && tab_stops == o.tab_stops;
}

// Gives the index of `f` in formats. An index held outside format_of is good only until the next
// call, which may renumber the table. `f` must not refer into formats, since the table can be
// replaced before `f` is copied.
uint32_t RichText::intern(const TextFormat& f) {
    // Text is written in runs: the format wanted is nearly always a recent one.
    size_t n = formats.size();
    // Only the last eight entries are searched, so an older equal format is added again: two
    // different indices do not prove two different formats.
    for (size_t k = 0; k < std::min<size_t>(n, 8); ++k)
        if (formats[n - 1 - k] == f) return uint32_t(n - 1 - k);
    // Keeps the table from outgrowing the text. With 2 characters and 10 formats, 10 >= 2 + 8
    // holds, at most 2 formats survive, and adding `f` makes 3 at most.
    if (n >= format_of.size() + 8) {
        // Formats no character uses any more: start the table again.
        std::vector<TextFormat> used;
        std::vector<uint32_t> map(n, UINT32_MAX);
        // Renumbers in order of first use. UINT32_MAX marks a format not met yet; characters that
        // shared an old index share the new one.
        for (uint32_t& i : format_of) {
            if (map[i] == UINT32_MAX) {
                map[i] = uint32_t(used.size());
                used.push_back(formats[i]);
            }
            i = map[i];
        }
        formats = std::move(used);
    }
    formats.push_back(f);
    return uint32_t(formats.size() - 1);
}

void RichText::append(const std::u32string& s, const TextFormat& f) { replace(size(), size(), s, f); }

// Positions past the end move to the end, and a `to` before `from` makes this a plain insertion at
// `from`. Both arrays lose and gain the same number of entries, which format_at() relies on.
void RichText::replace(size_t from, size_t to, const std::u32string& s, const TextFormat& f) {
    from = std::min(from, size());
    to = std::min(std::max(from, to), size());
    // The characters replaced give their room back: with 1048570 characters, 2 of them replaced,
    // the room is 1048576 - 1048568 = 8, and a longer `s` is cut to 8.
    size_t room = kMaxTextChars - (size() - (to - from));
    size_t n = std::min(s.size(), room);
    uint32_t id = intern(f);
    chars.replace(from, to - from, s, 0, n);
    format_of.erase(format_of.begin() + long(from), format_of.begin() + long(to));
    format_of.insert(format_of.begin() + long(from), n, id);
}

namespace {

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    bool empty = false;  // <tag/>: opened and closed at once
    std::vector<std::pair<std::string, std::string>> attrs;  // lower-case names

    // The first of several attributes with one name wins. Null means absent, while an attribute
    // without a value gives an empty string. The pointer lives as long as the tag.
    const std::string* attr(const char* n) const {
        for (const auto& a : attrs)
            if (a.first == n) return &a.second;
        return nullptr;
    }
};

std::string lower(std::string s) {
    // The cast matters for UTF-8 bytes, which may be negative as char; tolower is undefined for
    // such values.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An entity at s[i] ('&'); appends its character and moves past it, or
// returns false when it is no entity (the '&' is then text).
bool read_entity(const std::string& s, size_t* i, uint32_t* out) {
    // At most nine characters may stand between '&' and ';', enough for "#x10FFFF". The limit
    // keeps a lone '&' from pairing with a distant semicolon.
    size_t semi = s.find(';', *i);
    if (semi == std::string::npos || semi - *i > 10) return false;
    std::string name = s.substr(*i + 1, semi - *i - 1);
    static const struct {
        const char* name;
        uint32_t c;
    } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    uint32_t c = 0;
    if (name.size() > 1 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return false;
        for (char d : digits)
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(d)) : std::isdigit(static_cast<unsigned char>(d))))
                return false;
        c = uint32_t(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
        // No more than eight digits get here, so the value fits in 32 bits before this range
        // check.
        if (c == 0 || c > 0x10FFFF) return false;
    } else {
        // Names match in any case, so "&LT;" works too. A `c` still 0 after the loop means no name
        // matched.
        for (const auto& e : kNamed)
            if (lower(name) == e.name) c = e.c;
        if (!c) return false;
    }
    *out = c;
    *i = semi + 1;
    return true;
}

std::string decode_entities(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        uint32_t c;
        if (s[i] == '&' && read_entity(s, &i, &c)) append_utf8(&out, c);
        else out.push_back(s[i++]);
    }
    return out;
}

// The tag between s[start] ('<') and s[end] ('>').
Tag read_tag(const std::string& s, size_t start, size_t end) {
    Tag t;
    size_t i = start + 1;
    if (i < end && s[i] == '/') {
        t.closing = true;
        ++i;
    }
    // The test against `i` keeps the one slash of "</>" from counting both as closing and as
    // empty.
    t.empty = end > i && s[end - 1] == '/';
    while (i < end && !is_space(s[i]) && s[i] != '/') t.name.push_back(s[i++]);
    t.name = lower(t.name);
    // Each pass moves `i` on, even at a stray '=' with no name before it, so odd markup cannot
    // stall the loop.
    while (i < end) {
        while (i < end && (is_space(s[i]) || s[i] == '/')) ++i;
        std::string name;
        while (i < end && !is_space(s[i]) && s[i] != '=' && s[i] != '/') name.push_back(s[i++]);
        while (i < end && is_space(s[i])) ++i;
        std::string value;
        if (i < end && s[i] == '=') {
            ++i;
            while (i < end && is_space(s[i])) ++i;
            if (i < end && (s[i] == '"' || s[i] == '\'')) {
                char q = s[i++];
                while (i < end && s[i] != q) value.push_back(s[i++]);
                // Steps over the closing quote. Without one, `i` lands past `end`, which the `i <
                // end` tests allow for.
                ++i;
            } else {
                while (i < end && !is_space(s[i])) value.push_back(s[i++]);
            }
        }
        // Entities are decoded only after the value is cut out, so a "&quot;" inside it does not
        // end it. A value without a name is dropped.
        if (!name.empty()) t.attrs.emplace_back(lower(name), decode_entities(value));
    }
    return t;
}

// "#" then hex digits, white space after the "#" passed over; the digits
// stop at anything else, and the last six count.
void parse_color(const std::string& v, uint32_t* out) {
    if (v.empty() || v[0] != '#') return;
    size_t i = 1;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    uint32_t c = 0;
    size_t digits = 0;
    for (; i < v.size() && std::isxdigit(static_cast<unsigned char>(v[i])); ++i, ++digits) {
        int d = std::isdigit(static_cast<unsigned char>(v[i])) ? v[i] - '0' : std::tolower(v[i]) - 'a' + 10;
        // The mask drops the oldest digits: "#12345678" gives 0x345678. Short values are not
        // widened: "#F00" gives 0x000F00.
        c = (c << 4 | uint32_t(d)) & 0xFFFFFF;
    }
    if (digits) *out = c;
}

// An unknown word keeps the alignment `a` passed in.
Align parse_align(const std::string& v, Align a) {
    std::string l = lower(v);
    return l == "left" ? Align::Left : l == "right" ? Align::Right : l == "center" ? Align::Center
           : l == "justify" ? Align::Justify : a;
}

// A number attribute.
bool number(const Tag& t, const char* name, float* out) {
    const std::string* v = t.attr(name);
    if (!v || v->empty()) return false;
    char* end = nullptr;
    // Reads a leading number, so "12px" gives 12, and leaves `*out` alone when there is none. The
    // order of the min arguments below also turns a NaN into 10000.
    double d = std::strtod(v->c_str(), &end);
    if (end == v->c_str()) return false;
    *out = float(std::max(-10000.0, std::min(10000.0, d)));
    return true;
}

// FONT SIZE: whole pixels ("+2" and "-2" relative), anything after the
// digits passed over, kept within 1 to 127.
void font_size(const std::string& v, float* size) {
    // `i` is 1 when a sign leads and then also marks the size as relative. The cap at 1e6 keeps a
    // long row of digits finite.
    size_t i = !v.empty() && (v[0] == '+' || v[0] == '-') ? 1 : 0;
    double n = 0;
    size_t digits = 0;
    for (; i + digits < v.size() && std::isdigit(static_cast<unsigned char>(v[i + digits])); ++digits)
        n = std::min(1e6, n * 10 + (v[i + digits] - '0'));
    if (!digits) return;
    // Relative to the enclosing size: from 12, "+2" gives 14, and "-20" gives -8, which is then
    // raised to 1.
    if (i) n = v[0] == '+' ? *size + n : *size - n;
    *size = float(std::max(1.0, std::min(127.0, n)));
}

// `f` comes in as a copy of the enclosing format, and only what the tag names is changed, so
// nested tags inherit the rest. An unknown tag changes nothing.
void apply_tag(const Tag& t, int version, TextFormat* f) {
    const std::string* v;
    if (t.name == "b") f->bold = true;
    else if (t.name == "i") f->italic = true;
    else if (t.name == "u") f->underline = true;
    else if (t.name == "li") f->bullet = true;
    else if (t.name == "p") {
        if ((v = t.attr("align"))) f->align = parse_align(*v, f->align);
    } else if (t.name == "font") {
        if ((v = t.attr("face"))) f->font = *v;
        if ((v = t.attr("size"))) font_size(*v, &f->size);
        if ((v = t.attr("color"))) parse_color(*v, &f->color);
        number(t, "letterspacing", &f->letter_spacing);
        // Kerning can be turned on from SWF 8.
        if ((v = t.attr("kerning")) && (*v == "0" || (*v == "1" && version >= 8))) f->kerning = *v == "1";
    } else if (t.name == "a") {
        if ((v = t.attr("href"))) f->url = *v;
        if ((v = t.attr("target"))) f->target = *v;
    } else if (t.name == "textformat") {
        number(t, "indent", &f->indent);
        number(t, "leading", &f->leading);
        number(t, "blockindent", &f->block_indent);
        number(t, "leftmargin", &f->left_margin);
        number(t, "rightmargin", &f->right_margin);
        if ((v = t.attr("tabstops"))) {
            f->tab_stops.clear();
            const char* p = v->c_str();
            // Whatever strtod cannot read is skipped one character at a time, so "50,100" gives 50
            // and 100. The list was cleared first: stops replace the inherited ones and are not
            // added to them.
            while (*p && f->tab_stops.size() < 64) {
                char* end = nullptr;
                double d = std::strtod(p, &end);
                if (end == p) {
                    ++p;
                    continue;
                }
                f->tab_stops.push_back(float(d));
                p = end;
            }
        }
    }
}

// The font settings a FONT tag carries.
void take_font(const TextFormat& from, TextFormat* to) {
    to->font = from.font;
    to->size = from.size;
    to->color = from.color;
    to->letter_spacing = from.letter_spacing;
    to->kerning = from.kerning;
}

}  // namespace

// Text gathers in `node` until a tag or the end, then goes out in the format on top of the stack.
// `base` must not refer into `out`, which is cleared before `base` is copied.
void parse_html(const std::string& html, const TextFormat& base, const HtmlRules& rules, RichText* out) {
    out->clear();
    // SWF 6 fields read HTML as multiline whatever their setting.
    bool multiline = rules.multiline || rules.version <= 6;
    struct Open {
        std::string name;
        TextFormat format;
    };
    // The bottom entry holds `base` and is never popped, so stack.back() is valid throughout.
    std::vector<Open> stack{{"", base}};
    // A flag and not a count: in "<p><p>a</p>b</p>" the first end tag makes a break and clears it,
    // and the second makes none.
    bool p_open = false;
    // In "<p><font size='20'>a</font></p>" the paragraph's break gets size 20, although the FONT
    // tag is closed by then.
    TextFormat closed_font = base;  // the font of the last </font>
    std::u32string node;           // text between two tags
    auto room = [&]() { return kMaxTextChars - std::min(kMaxTextChars, out->size()); };
    auto put_break = [&](const TextFormat& f) { out->append(U"\r", f); };
    auto end_text = [&]() {
        bool white = true;
        // The test for c < 128 comes before the cast, which could otherwise cut U+0120 down to a
        // space. A no-break space is not white here.
        for (char32_t c : node) white = white && c < 128 && is_space(char(c));
        // Up to SWF 7, "<b>a</b> <i>b</i>" therefore reads as "ab"; from SWF 8 the space stays.
        if (node.empty() || (white && rules.version <= 7)) {
            node.clear();
            return;
        }
        std::u32string t;
        for (char32_t c : node) {
            bool space = c < 128 && is_space(char(c));
            // Line breaks in the source count as white here and become spaces. `t` starts empty
            // for each node, so spaces on both sides of a tag survive this step.
            if (rules.condense_white && space) {
                if (t.empty() || t.back() != U' ') t.push_back(U' ');
            } else {
                t.push_back(c == U'\n' ? U'\r' : c);
            }
        }
        out->append(t.substr(0, room()), stack.back().format);
        node.clear();
    };
    size_t i = 0, n = html.size();
    while (i < n && out->size() + node.size() < kMaxTextChars) {
        char c = html[i];
        if (c == '&') {
            uint32_t e;
            if (read_entity(html, &i, &e)) {
                node.push_back(char32_t(e));
                continue;
            }
        }
        if (c != '<') {
            node.push_back(char32_t(next_utf8(html, &i)));
            continue;
        }
        // Has to run before the tag is acted on, so that the text before it gets the format that
        // was open then.
        end_text();
        size_t end = html.find('>', i);
        if (end == std::string::npos) break;  // an unterminated tag ends the text
        Tag t = read_tag(html, i, end);
        i = end + 1;
        if (t.name.empty() || t.name[0] == '!' || t.name[0] == '?') continue;  // comments and declarations
        if (!t.closing) {
            const TextFormat& top = stack.back().format;
            if (t.name == "br" || t.name == "sbr") {
                if (multiline || t.name == "sbr") put_break(top);
                continue;
            }
            if (t.name == "p") p_open = true;
            // An item starts on a line of its own, but adds no break at the start of the text or
            // right after another break.
            if (t.name == "li" && multiline && out->size() && out->chars.back() != U'\r') put_break(top);
            if (stack.size() >= kMaxHtmlDepth) continue;
            // A copy is needed: `top` refers into the stack, and push_back may move its entries.
            TextFormat f = top;
            apply_tag(t, rules.version, &f);
            stack.push_back({t.name, f});
            // A tag like "<p/>" falls through to the closing code and so still makes its paragraph
            // break.
            if (!t.empty) continue;
        }
        // An end tag closes the innermost open tag when it has its name.
        if (stack.size() <= 1 || stack.back().name != t.name) continue;
        const TextFormat& top = stack.back().format;
        if (t.name == "li" && multiline) put_break(top);
        if (t.name == "p" && multiline && p_open) {
            p_open = false;
            // The paragraph's break is in plain style and the last closed font.
            TextFormat f = top;
            f.bold = f.italic = f.underline = false;
            f.url.clear();
            f.target.clear();
            take_font(closed_font, &f);
            put_break(f);
        }
        // Must come before pop_back, which destroys the entry `top` refers to.
        if (t.name == "font") closed_font = top;
        stack.pop_back();
    }
    end_text();
    if (rules.condense_white && rules.version >= 8) {
        // From SWF 8 white space condenses across tags too: no space opens
        // the text or follows a space or a break.
        size_t keep = 0;
        // Compacts in place; `keep` never passes `k`, so nothing unread is overwritten. "a " and "
        // b" from two nodes become "a b", the space keeping the first one's format. A space before
        // a break or at the end stays.
        for (size_t k = 0; k < out->size(); ++k) {
            bool drop = out->chars[k] == U' ' && (keep == 0 || out->chars[keep - 1] == U' ' || out->chars[keep - 1] == U'\r');
            if (drop) continue;
            out->chars[keep] = out->chars[k];
            out->format_of[keep++] = out->format_of[k];
        }
        out->chars.resize(keep);
        out->format_of.resize(keep);
    }
}

}  // namespace text
}  // namespace swf
