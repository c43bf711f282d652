// Formatted text: characters, each with a character format, and the HTML
// subset the Flash player reads into it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "swf/text/text.h"

namespace swf {
namespace text {

// Every property of text as a TextFormat names it; sizes in pixels. The
// paragraph properties (align to tab stops) count from a paragraph's first
// character.
struct TextFormat {
    std::string font = "Times New Roman";
    float size = 12;
    uint32_t color = 0;  // 0xRRGGBB
    bool bold = false, italic = false, underline = false;
    std::string url, target;
    Align align = Align::Left;
    float left_margin = 0, right_margin = 0, indent = 0, block_indent = 0, leading = 0;
    float letter_spacing = 0;
    bool kerning = false, bullet = false;
    std::vector<float> tab_stops;

    bool operator==(const TextFormat& o) const;
    bool operator!=(const TextFormat& o) const { return !(*this == o); }
};

// Line breaks are '\r' (a "\n" set by a script becomes one).
struct RichText {
    std::u32string chars;
    std::vector<uint32_t> format_of;  // per character, into formats
    std::vector<TextFormat> formats;

    size_t size() const { return chars.size(); }
    const TextFormat& format_at(size_t i) const { return formats[format_of[i]]; }
    uint32_t intern(const TextFormat& f);
    void append(const std::u32string& s, const TextFormat& f);
    void clear() { chars.clear(); format_of.clear(); formats.clear(); }
    // Replaces characters [from, to) with s in format f.
    void replace(size_t from, size_t to, const std::u32string& s, const TextFormat& f);
};

// Characters a text can hold; longer text is cut there.
constexpr size_t kMaxTextChars = 1u << 20;
// Nested tags followed; deeper ones count as text's own format.
constexpr size_t kMaxHtmlDepth = 256;

// How a field reads HTML: breaks of P, LI and BR count only in multiline
// fields (SWF 6 fields always are); SWF 7 and older pass over text that is
// only white space; condenseWhite turns white runs into one space.
struct HtmlRules {
    bool multiline = true;
    bool condense_white = false;
    int version = 8;
};

// Reads the HTML subset (p, br, sbr, font, b, i, u, a, li, textformat and
// character entities) into formatted text starting from `base`. Unknown
// tags are kept as plain nesting; an end tag closes only the innermost
// open tag of its name; malformed markup keeps what it can.
void parse_html(const std::string& html, const TextFormat& base, const HtmlRules& rules, RichText* out);

}  // namespace text
}  // namespace swf
