// Formatted text and the HTML reader.
#include "swf/text/rich_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "swf/text/code_page.h"

namespace swf {
namespace text {

bool TextFormat::operator==(const TextFormat& o) const {
    return font == o.font && size == o.size && color == o.color && bold == o.bold && italic == o.italic &&
           underline == o.underline && url == o.url && target == o.target && align == o.align &&
           left_margin == o.left_margin && right_margin == o.right_margin && indent == o.indent &&
           block_indent == o.block_indent && leading == o.leading && letter_spacing == o.letter_spacing &&
           kerning == o.kerning && bullet == o.bullet && tab_stops == o.tab_stops;
}

uint32_t RichText::intern(const TextFormat& f) {
    // Text is written in runs: the format wanted is nearly always a recent one.
    size_t n = formats.size();
    for (size_t k = 0; k < std::min<size_t>(n, 8); ++k)
        if (formats[n - 1 - k] == f) return uint32_t(n - 1 - k);
    if (n >= format_of.size() + 8) {
        // Formats no character uses any more: start the table again.
        std::vector<TextFormat> used;
        std::vector<uint32_t> map(n, UINT32_MAX);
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

void RichText::replace(size_t from, size_t to, const std::u32string& s, const TextFormat& f) {
    from = std::min(from, size());
    to = std::min(std::max(from, to), size());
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
    std::vector<std::pair<std::string, std::string>> attrs;  // lower-case names

    const std::string* attr(const char* n) const {
        for (const auto& a : attrs)
            if (a.first == n) return &a.second;
        return nullptr;
    }
};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An entity at s[i] ('&'); appends its character and moves past it, or
// returns false when it is no entity (the '&' is then text).
bool read_entity(const std::string& s, size_t* i, uint32_t* out) {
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
        if (c == 0 || c > 0x10FFFF) return false;
    } else {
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
    while (i < end && !is_space(s[i]) && s[i] != '/') t.name.push_back(s[i++]);
    t.name = lower(t.name);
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
                ++i;
            } else {
                while (i < end && !is_space(s[i])) value.push_back(s[i++]);
            }
        }
        if (!name.empty()) t.attrs.emplace_back(lower(name), decode_entities(value));
    }
    return t;
}

bool parse_color(const std::string& v, uint32_t* out) {
    std::string h = v;
    if (!h.empty() && h[0] == '#') h.erase(0, 1);
    if (h.empty() || h.size() > 8) return false;
    for (char c : h)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    *out = uint32_t(std::strtoul(h.c_str(), nullptr, 16)) & 0xFFFFFF;
    return true;
}

Align parse_align(const std::string& v, Align a) {
    std::string l = lower(v);
    return l == "left" ? Align::Left : l == "right" ? Align::Right : l == "center" ? Align::Center
           : l == "justify" ? Align::Justify : a;
}

// A number attribute; sizes may be relative ("+2").
bool number(const Tag& t, const char* name, float* out, bool relative = false) {
    const std::string* v = t.attr(name);
    if (!v || v->empty()) return false;
    char* end = nullptr;
    double d = std::strtod(v->c_str(), &end);
    if (end == v->c_str()) return false;
    bool rel = relative && ((*v)[0] == '+' || (*v)[0] == '-');
    *out = float(std::max(-10000.0, std::min(10000.0, rel ? *out + d : d)));
    return true;
}

void apply_tag(const Tag& t, TextFormat* f) {
    const std::string* v;
    if (t.name == "b") f->bold = true;
    else if (t.name == "i") f->italic = true;
    else if (t.name == "u") f->underline = true;
    else if (t.name == "li") f->bullet = true;
    else if (t.name == "p") {
        if ((v = t.attr("align"))) f->align = parse_align(*v, f->align);
    } else if (t.name == "font") {
        if ((v = t.attr("face"))) f->font = *v;
        number(t, "size", &f->size, true);
        f->size = std::max(0.f, f->size);
        if ((v = t.attr("color"))) parse_color(*v, &f->color);
        number(t, "letterspacing", &f->letter_spacing);
        float k = f->kerning;
        if (number(t, "kerning", &k)) f->kerning = k != 0;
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

bool known(const std::string& name) {
    static const char* const kTags[] = {"b", "i", "u", "li", "p", "font", "a", "textformat", "span"};
    for (const char* k : kTags)
        if (name == k) return true;
    return false;
}

}  // namespace

void parse_html(const std::string& html, const TextFormat& base, bool condense_white, RichText* out) {
    out->clear();
    struct Open {
        std::string name;
        TextFormat format;
    };
    std::vector<Open> stack{{"", base}};
    std::u32string run;  // characters waiting in the current format
    bool ended_paragraph = false;  // the last character closed a paragraph
    auto flush = [&]() {
        if (!run.empty()) out->append(run, stack.back().format);
        run.clear();
    };
    auto put = [&](uint32_t c) {
        run.push_back(c);
        ended_paragraph = false;
    };
    auto at_line_start = [&]() {
        if (!run.empty()) return run.back() == '\r';
        return out->chars.empty() || out->chars.back() == '\r';
    };
    size_t i = 0, n = html.size();
    while (i < n && out->size() + run.size() < kMaxTextChars) {
        char c = html[i];
        if (c == '<') {
            size_t end = html.find('>', i);
            if (end == std::string::npos) break;  // an unterminated tag ends the text
            Tag t = read_tag(html, i, end);
            i = end + 1;
            if (t.name == "br" || t.name == "sbr") {
                put('\r');
                continue;
            }
            bool paragraph = t.name == "p" || t.name == "li";
            if (!t.closing && known(t.name)) {
                if (paragraph && !at_line_start()) put('\r');
                if (stack.size() >= kMaxHtmlDepth) continue;
                flush();
                TextFormat f = stack.back().format;
                apply_tag(t, &f);
                stack.push_back({t.name, f});
            } else if (t.closing) {
                size_t k = stack.size();
                while (k > 1 && stack[k - 1].name != t.name) --k;
                if (k <= 1) continue;
                if (paragraph) {
                    // The break belongs to the paragraph it ends.
                    put('\r');
                    ended_paragraph = true;
                }
                flush();
                stack.resize(k - 1);
            }
            continue;
        }
        if (c == '&') {
            uint32_t e;
            if (read_entity(html, &i, &e)) {
                put(e);
                continue;
            }
        }
        if (is_space(c) && condense_white) {
            while (i < n && is_space(html[i])) ++i;
            if (!at_line_start() && !(run.empty() ? out->chars.empty() : run.back() == ' ')) put(' ');
            continue;
        }
        if (c == '\r' || c == '\n') {
            i += c == '\r' && i + 1 < n && html[i + 1] == '\n' ? 2 : 1;
            put('\r');
            continue;
        }
        put(next_utf8(html, &i));
    }
    flush();
    // The last paragraph's own break is not kept.
    if (ended_paragraph && !out->chars.empty()) out->replace(out->size() - 1, out->size(), U"", base);
}

}  // namespace text
}  // namespace swf
