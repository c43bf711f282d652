// Text: embedded glyphs where their advances put them, line layout as
// tables, the HTML reader, the code page of SWF 5 text, device fonts, and
// damaged text tags.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <variant>
#include <string>

#include "native/hosts.h"
#include "swf/text/code_page.h"
#include "swf/text/fonts.h"
#include "swf/text/text_field.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

// A glyph that is a w x h box standing on the baseline (font units).
FontGlyph box_glyph(uint16_t code, int advance, int w, int h, int scale = 1) {
    FontGlyph g;
    g.code = code;
    g.advance = advance * scale;
    int f = g.shape.add_fill(Fill::solid({0, 0, 0}));
    g.shape.style(-1, f, -1);
    if (w > 0) g.shape.rect(0, -h * scale, w * scale, h * scale);
    return g;
}

// Boxes for 'A' and 'B' (B wider) and an empty space, half an em wide
// each but B, which takes an em.
FontSpec box_font(int version, const std::string& name = "Boxes") {
    FontSpec f;
    f.version = version;
    f.name = name;
    int s = version == 3 ? 20 : 1;
    f.glyphs.push_back(box_glyph('A', 512, 400, 700, s));
    f.glyphs.push_back(box_glyph('B', 1024, 900, 700, s));
    f.glyphs.push_back(box_glyph(' ', 512, 0, 0, s));
    f.ascent = 800 * s;
    f.descent = 224 * s;
    return f;
}

bool dark(const Frame& f, int x, int y) { return f.r(x, y) < 128 && f.g(x, y) < 128 && f.b(x, y) < 128; }

int dark_pixels(const Frame& f, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += dark(f, x, y);
    return n;
}

TEST(SwfText, StaticGlyphsLandWhereTheirAdvancesSay) {
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        MovieWriter m(8, 200, 100, 12);
        m.define_font(1, box_font(version));
        TextRun run;
        run.font = 1;
        run.height = 1024 * 20 / 32;  // 32 px an em: 'A' is 12.5 x 21.9 px
        run.has_color = true;
        run.has_x = run.has_y = true;
        run.x = 20 * 20;
        run.y = 60 * 20;
        run.glyphs = {{0, 60 * 20}, {1, 50 * 20}, {0, 20 * 20}};
        m.define_text(2, Mat(), {run});
        m.place(1, 2);
        m.show_frame();
        swf::Player p;
        load(p, m.finish(false));
        Frame f = render(p, 200, 100);
        EXPECT_TRUE(dark(f, 26, 50));   // A at 20
        EXPECT_FALSE(dark(f, 36, 50));  // its box ends at 32.5
        EXPECT_TRUE(dark(f, 100, 50));  // B at 80, 28 px wide
        EXPECT_FALSE(dark(f, 112, 50));
        EXPECT_TRUE(dark(f, 136, 50));  // A at 130
        EXPECT_FALSE(dark(f, 26, 36));  // above the box's top at 38
        EXPECT_FALSE(dark(f, 26, 62));  // below the baseline
    }
}

// A field with the box font at 20 px (an 'A' or a space is 10 px wide).
struct FieldCase {
    const char* name;
    std::string text;
    int width_px;
    bool wrap;
    swf::text::Align align;
    swf::text::AutoSize auto_size;
    std::vector<size_t> line_starts;
    std::vector<float> line_x_px;
    int xmin_px, xmax_px;  // bounds afterwards
};

// The native hosts for `p`, its trace output landing in `out`.
void watch_traces(swf::Player& p, std::vector<std::string>* out) {
    native::hosts().attach(p);
    p.set_trace_handler([out](const std::string& s) { out->push_back(s); });
}

// What a movie traces as it loads and shows its first frame.
std::vector<std::string> traces_of(MovieWriter& m) {
    std::vector<std::string> out;  // outlives the player, which may trace as it goes
    swf::Player p;
    watch_traces(p, &out);
    load(p, m.finish(false));
    return out;
}

// Fields a and b in the box font, b saying "Hello", bound to the variables named.
void place_bound_fields(MovieWriter& m, const char* var_a, const char* var_b) {
    m.define_font(1, box_font(2));
    const char* vars[] = {var_a, var_b};
    for (int i = 0; i < 2; ++i) {
        EditText e;
        e.font = 1;
        e.use_outlines = true;
        e.variable = vars[i];
        e.has_text = i == 1;
        e.text = "Hello";
        m.define_edit_text(uint16_t(2 + i), e);
        Place pl;
        pl.depth = uint16_t(1 + i);
        pl.id = 2 + i;
        pl.name = i == 0 ? "a" : "b";
        m.place(pl);
    }
}

TEST(SwfText, LayoutWrapsAlignsAndAutoSizes) {
    using swf::text::Align;
    using swf::text::AutoSize;
    MovieWriter m(8, 200, 100, 12);
    m.define_font(1, box_font(2));
    std::vector<uint8_t> bytes = m.finish(false);
    swf::MovieData data;
    ASSERT_TRUE(swf::parse_movie(bytes.data(), bytes.size(), &data));
    const auto* font = static_cast<const swf::text::FontDef*>(data.find(1));
    swf::text::FontSet fonts(&data, nullptr);
    const FieldCase cases[] = {
        {"fits", "AAAA AAAA", 100, true, Align::Left, AutoSize::None, {0}, {0}, 0, 100},
        {"wraps after the space", "AAAA AAAA", 80, true, Align::Left, AutoSize::None, {0, 5}, {0, 0}, 0, 80},
        {"no wrap runs on", "AAAA AAAA", 80, false, Align::Left, AutoSize::None, {0}, {0}, 0, 80},
        {"a long word breaks", "AAAAAAAAAAAA", 60, true, Align::Left, AutoSize::None, {0, 5, 10}, {0, 0, 0}, 0, 60},
        {"breaks start lines", "AA\rA\r", 100, false, Align::Left, AutoSize::None, {0, 3, 5}, {0, 0, 0}, 0, 100},
        {"right", "AB", 100, false, Align::Right, AutoSize::None, {0}, {66}, 0, 100},
        {"centre", "AB", 100, false, Align::Center, AutoSize::None, {0}, {33}, 0, 100},
        {"trailing spaces do not count", "AB  ", 100, false, Align::Right, AutoSize::None, {0}, {66}, 0, 100},
        {"auto-size left grows right", "AAAAAAAAAAAA", 50, false, Align::Left, AutoSize::Left, {0}, {0}, 0, 124},
        {"auto-size right keeps the right", "AAAAAAAAAAAA", 50, false, Align::Left, AutoSize::Right, {0}, {0}, -74, 50},
        {"auto-size centre keeps the centre", "AAAAAA", 100, false, Align::Left, AutoSize::Center, {0}, {0}, 18, 82},
        {"auto-size with wrap keeps the width", "AAAA AAAA", 80, true, Align::Left, AutoSize::Left, {0, 5}, {0, 0}, 0, 80},
        {"auto-size keeps trailing spaces", "AA  ", 10, false, Align::Left, AutoSize::Left, {0}, {0}, 0, 44},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        swf::Rect bounds;
        bounds.xmax = c.width_px * 20;
        bounds.ymax = 400;
        swf::text::TextField field(nullptr, font, bounds, 8);
        field.embed_fonts = true;
        field.word_wrap = c.wrap;
        field.auto_size = c.auto_size;
        field.new_format.font = "Boxes";
        field.new_format.size = 20;
        field.new_format.align = c.align;
        field.set_text(c.text);
        const swf::text::TextLayout& l = field.layout(fonts);
        ASSERT_EQ(l.lines.size(), c.line_starts.size());
        for (size_t i = 0; i < l.lines.size(); ++i) {
            EXPECT_EQ(l.lines[i].begin, c.line_starts[i]) << "line " << i;
            EXPECT_NEAR(l.lines[i].x / 20, c.line_x_px[i], 0.5) << "line " << i;
        }
        EXPECT_EQ(field.bounds.xmin, c.xmin_px * 20);
        EXPECT_EQ(field.bounds.xmax, c.xmax_px * 20);
        // Lines stack by the font's ascent and descent (15.625 + 4.375 px).
        EXPECT_NEAR(l.text_height / 20, 20.0 * double(l.lines.size()), 0.01);
        if (c.auto_size != AutoSize::None) EXPECT_EQ(field.bounds.ymax, int(std::lround(l.text_height + 80)));
    }
    // Advances are whole twips, cut: A at 20.05 pixels is 200.5 twips, placed every 200.
    swf::text::TextField field(nullptr, font, swf::Rect{0, 4000, 0, 400}, 8);
    field.embed_fonts = true;
    field.new_format.font = "Boxes";
    field.new_format.size = 20.05f;
    field.set_text("AAAA");
    EXPECT_EQ(field.layout(fonts).lines.at(0).glyphs.at(3).x, 600);
}

// Glyph advances are whole twips, cut; textWidth is whole pixels, cut, and
// counts the spaces that end a paragraph but not those where a line wrapped.
TEST(SwfText, TextWidthIsCutToWholeTwipsAndPixels) {
    MovieWriter m(8, 200, 100, 12);
    m.define_font(1, box_font(2));
    Actions a;
    a.push(100).push(200).push(0).push(0).push(5).push("c").push(6).push("_root").op(0x1C);
    a.push("createTextField").op(0x52).op(0x17);
    a.push("c").op(0x1C).push("embedFonts").push(1).op(0x4F);
    a.push("f").push(0).push("TextFormat").op(0x40).op(0x3C);
    a.push("f").op(0x1C).push("font").push("Boxes").op(0x4F);
    a.push("f").op(0x1C).push("size").push(20).op(0x4F);
    a.push("f").op(0x1C).push("letterSpacing").push(0.53).op(0x4F);
    a.push("f").op(0x1C).push(1).push("c").op(0x1C).push("setNewTextFormat").op(0x52).op(0x17);
    for (const char* t : {"AAA", "AAA ", "AAAA AAAA AAAA AAAA AAAA"}) {
        a.push("c").op(0x1C).push("wordWrap").push(std::string(t).size() > 4 ? 1 : 0).op(0x4F);
        a.push("c").op(0x1C).push("text").push(t).op(0x4F);
        a.push("c").op(0x1C).push("textWidth").op(0x4E).trace();
    }
    a.stop();
    m.action(a);
    m.show_frame();
    std::vector<std::string> out = traces_of(m);
    // A is 200 twips and 10.6 of spacing: three are 631.8 twips, three and
    // a space 842.4; the widest wrapped line, three words, leaves its space out.
    EXPECT_EQ(out, (std::vector<std::string>{"31", "42", "147"}));
}

// An unrotated field's box lies on pixels: its corner and its size snap
// each, halves down. 10 px at 20.5 spans 20..30; 13.65 px at 38.2 spans
// 38..52.
TEST(SwfText, FieldBoxesSnapCornerAndSizeToPixels) {
    MovieWriter m(8, 100, 100, 12);
    m.background({255, 255, 255});
    EditText e;
    e.border = true;
    e.xmin = e.ymin = 0;
    e.xmax = e.ymax = 200;
    m.define_edit_text(1, e);
    e.xmax = 273;
    m.define_edit_text(2, e);
    m.place(1, 1, Mat::translate(410, 1010));
    m.place(2, 2, Mat::translate(764, 200));
    m.show_frame();
    swf::Player p;
    load(p, m.finish(false));
    Frame f = render(p, 100, 100);
    struct Case {
        int x, y;
        bool line;
    } cases[] = {{20, 55, true}, {21, 55, false}, {30, 55, true}, {31, 55, false}, {25, 50, true}, {25, 60, true},
                 {38, 15, true}, {39, 15, false}, {51, 15, false}, {52, 15, true}};
    for (const Case& c : cases)
        EXPECT_TRUE(c.line ? f.near(c.x, c.y, 0, 0, 0, 8) : f.near(c.x, c.y, 255, 255, 255, 8)) << c.x << "," << c.y;
}

TEST(SwfText, LayoutMarginsIndentLeadingAndLetterSpacing) {
    MovieWriter m(8, 200, 100, 12);
    m.define_font(1, box_font(2));
    std::vector<uint8_t> bytes = m.finish(false);
    swf::MovieData data;
    ASSERT_TRUE(swf::parse_movie(bytes.data(), bytes.size(), &data));
    swf::text::FontSet fonts(&data, nullptr);
    swf::Rect bounds;
    bounds.xmax = 104 * 20;
    bounds.ymax = 400;
    swf::text::TextField field(nullptr, nullptr, bounds, 8);
    field.embed_fonts = true;
    field.word_wrap = true;
    field.new_format.font = "Boxes";
    field.new_format.size = 20;
    field.new_format.left_margin = 10;
    field.new_format.right_margin = 20;
    field.new_format.indent = 15;
    field.new_format.leading = 3;
    field.new_format.letter_spacing = 2;
    // 100 px less the margins leave 70 px; the first line 55 px: four
    // letters of 12 px, then five.
    field.set_text("AAAAAAAAA");
    const swf::text::TextLayout& l = field.layout(fonts);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[1].begin, 4u);
    EXPECT_FLOAT_EQ(l.lines[0].x, 25 * 20);
    EXPECT_FLOAT_EQ(l.lines[1].x, 10 * 20);
    EXPECT_FLOAT_EQ(l.lines[0].glyphs[1].x, 12 * 20);
    EXPECT_NEAR(l.lines[1].top - l.lines[0].top, (20.0 + 3) * 20, 0.01);
}

std::string plain(const swf::text::RichText& t) { return swf::text::u32_to_utf8(t.chars); }

TEST(SwfText, HtmlReadsTheFlashSubset) {
    swf::text::TextFormat base;
    struct Case {
        const char* html;
        const char* text;
    } cases[] = {
        {"<b>a</b>b", "ab"},
        {"a<br>b<BR/>c", "a\rb\rc"},
        {"<p>one</p><p>two</p>", "one\rtwo\r"},
        {"x<p>y</p>", "xy\r"},
        {"x<li>one</li><li>two</li>", "x\rone\rtwo\r"},
        {"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&nbsp;", "<>&\"'AB\xc2\xa0"},
        {"a&unknown;b & c", "a&unknown;b & c"},
        {"line\nnext\r\nlast", "line\rnext\r\rlast"},
        {"<unknown attr=1>kept</unknown>", "kept"},
        {"<b>bold<i", "bold"},             // an unterminated tag ends the text
        {"</b></p>stray closers", "stray closers"},
        {"<font face='A' size=\"20\">x</font>", "x"},
        {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
    };
    for (const Case& c : cases) {
        swf::text::RichText t;
        swf::text::parse_html(c.html, base, {}, &t);
        EXPECT_EQ(plain(t), c.text) << c.html;
        EXPECT_EQ(t.format_of.size(), t.chars.size());
    }
}

TEST(SwfText, HtmlFormatsFollowTheTags) {
    swf::text::TextFormat base;
    base.size = 12;
    swf::text::RichText t;
    swf::text::parse_html(
        "<p align='right'><b>B</b><i>I</i><u>U</u><font color='#ff0000' size='+2' face='Arial'>F</font>"
        "<a href='http://x' target='_blank'>A</a></p>"
        "<textformat indent='5' leading='3' blockindent='7' leftmargin='1' rightmargin='2' tabstops='10,20'>"
        "<p>T</p></textformat><li>L</li>",
        base, {}, &t);
    ASSERT_EQ(plain(t), "BIUFA\rT\rL\r");
    EXPECT_TRUE(t.format_at(0).bold);
    EXPECT_FALSE(t.format_at(1).bold);
    EXPECT_TRUE(t.format_at(1).italic);
    EXPECT_TRUE(t.format_at(2).underline);
    EXPECT_EQ(t.format_at(3).color, 0xFF0000u);
    EXPECT_EQ(t.format_at(3).size, 14);
    EXPECT_EQ(t.format_at(3).font, "Arial");
    EXPECT_EQ(t.format_at(4).url, "http://x");
    EXPECT_EQ(t.format_at(4).target, "_blank");
    EXPECT_EQ(t.format_at(0).align, swf::text::Align::Right);
    const swf::text::TextFormat& tf = t.format_at(6);
    EXPECT_EQ(tf.indent, 5);
    EXPECT_EQ(tf.leading, 3);
    EXPECT_EQ(tf.block_indent, 7);
    EXPECT_EQ(tf.left_margin, 1);
    EXPECT_EQ(tf.right_margin, 2);
    EXPECT_EQ(tf.tab_stops, (std::vector<float>{10, 20}));
    EXPECT_EQ(tf.align, swf::text::Align::Left);
    EXPECT_TRUE(t.format_at(8).bullet);
}

TEST(SwfText, HtmlSurvivesDeepNestingAndCondensesWhite) {
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "<font size='+1'><b>";
    deep += "x";
    swf::text::RichText t;
    swf::text::parse_html(deep, swf::text::TextFormat(), {}, &t);
    EXPECT_EQ(plain(t), "x");
    swf::text::parse_html("  a \n\n b  <br> c", swf::text::TextFormat(), {true, true, 8}, &t);
    EXPECT_EQ(plain(t), "a b \rc");  // runs of white become one space
}

// Breaks count in multiline fields (SWF 6 ones always are); SWF 7 and older
// pass over text that is only white; SWF 8 condenses white across tags.
TEST(SwfText, HtmlBreaksAndWhiteFollowTheFieldAndTheVersion) {
    struct Case {
        const char* html;
        swf::text::HtmlRules rules;
        const char* text;
    } cases[] = {
        {"<p>one</p><p>two</p>", {false, false, 7}, "onetwo"},
        {"<p>one</p><p>two</p>", {false, false, 6}, "one\rtwo\r"},
        {"<li>one</li>two", {false, false, 8}, "onetwo"},
        {"a<br>b<sbr>c", {false, false, 8}, "ab\rc"},
        {"<b>a</b> <i>b</i>\n", {true, false, 7}, "ab"},
        {"<b>a</b> <i>b</i>\n", {true, false, 8}, "a b\r"},
        {"\n \tasdf \t  \n", {true, true, 7}, " asdf "},
        {"\n \tasdf \t  \n", {true, true, 8}, "asdf "},
        {"<p> a</p> <p> b </p>", {true, true, 8}, "a\rb \r"},
    };
    for (const Case& c : cases) {
        swf::text::RichText t;
        swf::text::parse_html(c.html, swf::text::TextFormat(), c.rules, &t);
        EXPECT_EQ(plain(t), c.text) << c.html << " SWF " << c.rules.version;
    }
}

TEST(SwfText, HtmlColoursSizesAndEndTagsAsThePlayerReadsThem) {
    struct Case {
        const char* font;
        uint32_t color;
        float size;
    } cases[] = {
        {"color='#202020' size='20'", 0x202020, 20},
        {"color='202020' size='12.7px'", 0x123456, 12},  // no '#': unchanged
        {"color='#abfg' size='+200'", 0xABF, 127},
        {"color='#  234567' size='0'", 0x234567, 1},
        {"color='#23456789a' size='-5'", 0x56789A, 5},
        {"color='#g1' size='x'", 0x123456, 10},
    };
    for (const Case& c : cases) {
        swf::text::TextFormat base;
        base.color = 0x123456;
        base.size = 10;
        swf::text::RichText t;
        swf::text::parse_html(std::string("<font ") + c.font + ">x</font>", base, {}, &t);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t.format_at(0).color, c.color) << c.font;
        EXPECT_EQ(t.format_at(0).size, c.size) << c.font;
    }
    // An end tag closes only the innermost open tag, and only its own.
    swf::text::RichText t;
    swf::text::parse_html("<b>a<i>b</b>c</i>d</b>e", swf::text::TextFormat(), {}, &t);
    ASSERT_EQ(plain(t), "abcde");
    const bool bold[] = {true, true, true, true, false}, italic[] = {false, true, true, false, false};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.format_at(i).bold, bold[i]) << i;
        EXPECT_EQ(t.format_at(i).italic, italic[i]) << i;
    }
}

// Japanese text in an SWF 5 movie (Shift_JIS) and an SWF 6 one (UTF-8).
std::vector<uint8_t> japanese_field_movie(int version, bool device) {
    MovieWriter m(version, 200, 60, 12);
    m.background({255, 255, 255});
    FontSpec f;
    f.version = 2;
    f.name = "_sans";
    f.layout = false;
    m.define_font(1, f);
    EditText e;
    e.font = 1;
    e.height = 20 * 20;
    e.xmin = 0, e.xmax = 200 * 20, e.ymin = 0, e.ymax = 40 * 20;
    e.has_text = true;
    e.text = version >= 6 ? "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ABC" : "\x93\xfa\x96\x7b\x8c\xea ABC";
    e.use_outlines = !device;
    m.define_edit_text(2, e);
    m.place(1, 2);
    m.show_frame();
    return m.finish(false);
}

TEST(SwfText, ShiftJisInSwf5AndUtf8InSwf6AreTheSameText) {
    const std::string want = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ABC";
    Frame frames[2];
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> bytes = japanese_field_movie(i == 0 ? 5 : 6, true);
        swf::MovieData data;
        ASSERT_TRUE(swf::parse_movie(bytes.data(), bytes.size(), &data, &native::hosts().code_page));
        EXPECT_EQ(static_cast<const swf::text::EditTextDef*>(data.find(2))->initial_text, want);
        swf::Player p;
        native::hosts().attach(p);
        load(p, bytes);
        frames[i] = render(p, 200, 60);
    }
    EXPECT_EQ(frames[0].px, frames[1].px);
    // Device glyphs: the kanji come from the Japanese fallback font.
    EXPECT_GT(dark_pixels(frames[0], 2, 2, 64, 30), 60);
    EXPECT_GT(dark_pixels(frames[0], 64, 2, 120, 30), 30);
    EXPECT_EQ(dark_pixels(frames[0], 0, 34, 200, 60), 0);
}

TEST(SwfText, DeviceFontsFallBackToSans) {
    native::FontHost& fonts = native::hosts().fonts;
    int sans = fonts.find_face("_sans", false, false);
    ASSERT_GE(sans, 0);
    EXPECT_NE(fonts.file_of(sans).find("LiberationSans"), std::string::npos);
    EXPECT_NE(fonts.file_of(fonts.find_face("Times New Roman", false, false)).find("LiberationSerif"), std::string::npos);
    EXPECT_NE(fonts.file_of(fonts.find_face("_typewriter", true, false)).find("LiberationMono-Bold"), std::string::npos);
    EXPECT_NE(fonts.file_of(fonts.find_face("MS UI Gothic", false, false)).find("ipag"), std::string::npos);
    EXPECT_LT(fonts.find_face("No Such Font", false, false), 0);
    // The engine then takes _sans: the text still shows.
    swf::MovieData data;
    swf::text::FontSet set(&data, &fonts);
    swf::text::Face f = set.face("No Such Font", false, false, false);
    EXPECT_EQ(f.device, sans);
    swf::text::GlyphInfo g;
    ASSERT_TRUE(set.glyph(f, 'A', &g));
    EXPECT_FALSE(g.outline->empty());
    EXPECT_GT(g.advance, 0.5f);
    EXPECT_LT(g.advance, 0.8f);
}

TEST(SwfText, CodePagesDecode) {
    EXPECT_EQ(native::hosts().code_page.to_utf8("\x82\xa0\x41\xff"), "\xe3\x81\x82" "A\xef\xbf\xbd");
    EXPECT_EQ(swf::text::windows1252_to_utf8("\x80\xe9"), "\xe2\x82\xac\xc3\xa9");
    swf::text::TextDecoder swf6{6, nullptr};
    EXPECT_EQ(swf6("\x93\xfa"), "\x93\xfa");  // SWF 6 is UTF-8 already
    swf::text::TextDecoder swf5{5, &native::hosts().code_page};
    EXPECT_EQ(swf5("\x93\xfa\x96\x7b"), "\xe6\x97\xa5\xe6\x9c\xac");
    // Bytes that are no UTF-8 stand for themselves.
    EXPECT_EQ(swf::text::utf8_to_u32("a\xe6\x97"), (std::u32string{U'a', 0xE6, 0x97}));
}

// Scripts reading and writing fields: a field follows the variable it
// names and gives it its text; fields made by createTextField; formats.
std::vector<std::string> run_field_scripts() {
    MovieWriter m(6, 200, 100, 12);
    place_bound_fields(m, "score", "greeting");
    auto get = [](Actions& a, const char* path) -> Actions& { return a.push(path).op(0x1C); };
    auto set = [](Actions& a, const char* path, const char* v) -> Actions& { return a.push(path).push(v).op(0x1D); };
    auto call = [&](Actions& a, const char* obj, const char* method, int args) -> Actions& {
        a.push(args);
        get(a, obj);
        return a.push(method).op(0x52);
    };
    Actions f1;
    set(f1, "score", "42");
    m.action(f1);
    m.show_frame();
    Actions f2;
    get(f2, "a.text").trace();    // the variable reached the field
    get(f2, "greeting").trace();  // the field's text made the variable
    set(f2, "a.text", "hi");
    get(f2, "score").trace();     // the script's text reached the variable
    set(f2, "score", "later");
    // createTextField("c", 5, 0, 50, 100, 20), then text, HTML and formats.
    f2.push(20).push(100).push(50).push(0).push(5).push("c");
    call(f2, "_root", "createTextField", 6).op(0x17);
    set(f2, "c.html", "1");
    set(f2, "c.htmlText", "<b>bo&amp;ld</b> plain");
    get(f2, "c.text").trace();
    get(f2, "c.length").trace();
    f2.push(0);
    call(f2, "c", "getTextFormat", 1).push("bold").op(0x4E).trace();
    f2.push(7);
    call(f2, "c", "getTextFormat", 1).push("bold").op(0x4E).trace();
    f2.push("tf").push(0).push("TextFormat").op(0x40).op(0x1D);
    set(f2, "tf.italic", "1");
    get(f2, "tf");
    call(f2, "c", "setTextFormat", 1).op(0x17);
    f2.push(7);
    call(f2, "c", "getTextFormat", 1).push("italic").op(0x4E).trace();
    get(f2, "c._y").trace();
    m.action(f2);
    m.show_frame();
    Actions f3;
    get(f3, "a.text").trace();  // the variable changed again after the field did
    call(f3, "c", "removeTextField", 0).op(0x17);
    get(f3, "c.text").trace();
    f3.stop();
    m.action(f3);
    m.show_frame();

    std::vector<std::string> out;  // outlives the player, which may trace as it goes
    swf::Player p;
    watch_traces(p, &out);
    load(p, m.finish(false));
    p.advance();
    p.advance();
    return out;
}

TEST(SwfText, ScriptsAndVariablesDriveFields) {
    std::vector<std::string> want = {"42",   "Hello", "hi",   "bo&ld plain", "11", "true", "false", "true",
                                     "50",   "later", "undefined"};
    EXPECT_EQ(run_field_scripts(), want);
}

// A field binds its variable when placed and again when the variable's name
// changes; reading its text sees the variable's latest value.
TEST(SwfText, FieldsBindTheirVariablesAtOnce) {
    MovieWriter m(7, 200, 100, 12);
    place_bound_fields(m, "empty", "greeting");
    auto get = [](Actions& a, const char* path) -> Actions& { return a.push(path).op(0x1C); };
    auto set = [](Actions& a, const char* path, const char* v) -> Actions& { return a.push(path).push(v).op(0x1D); };
    Actions a;
    get(a, "greeting").trace();       // the field's text made the variable
    get(a, "empty").op(0x44).trace(); // an empty field makes none
    set(a, "greeting", "x");
    get(a, "b.text").trace();
    set(a, "b.text", "y");
    set(a, "b.variable", "other");
    get(a, "other").trace();          // a new variable starts from the field's first text
    get(a, "b.text").trace();
    get(a, "greeting").trace();
    get(a, "b._target").trace();
    a.stop();
    m.action(a);
    m.show_frame();
    EXPECT_EQ(traces_of(m), (std::vector<std::string>{"Hello", "undefined", "x", "Hello", "Hello", "y", "/b"}));
}

// What a script made field c (createTextField) traces, run on one frame.
std::vector<std::string> field_traces(int version, const std::function<void(Actions&)>& body) {
    MovieWriter m(version, 200, 100, 12);
    Actions a;
    a.push(100).push(200).push(0).push(0).push(5).push("c").push(6).push("_root").op(0x1C);
    a.push("createTextField").op(0x52).op(0x17);
    body(a);
    a.stop();
    m.action(a);
    m.show_frame();
    return traces_of(m);
}

// Values given to field properties as the player takes them.
TEST(SwfText, FieldPropertiesTakeValuesAsThePlayerDoes) {
    auto set_get = [](const char* prop, std::function<void(Actions&)> value) {
        return [=](Actions& a) {
            a.push("c").op(0x1C).push(prop);
            value(a);
            a.op(0x4F).push("c").op(0x1C).push(prop).op(0x4E).trace();
        };
    };
    auto text = [](const char* s) { return [=](Actions& a) { a.push(s); }; };
    struct Case {
        std::function<void(Actions&)> code;
        const char* traced;
    } cases[] = {
        // autoSize: true is "left", false "none"; names in any case; numbers are no names.
        {set_get("autoSize", [](Actions& a) { a.push(0).op(0x12); }), "left"},
        {set_get("autoSize", [](Actions& a) { a.push(1).op(0x12); }), "none"},
        {set_get("autoSize", text("RIght")), "right"},
        {set_get("autoSize", text("true")), "none"},
        {set_get("autoSize", [](Actions& a) { a.push(1); }), "none"},
        // The size of a turned field is the box around it, on whole twips.
        {[](Actions& a) {
             a.push("c").op(0x1C).push("_rotation").push(20).op(0x4F);
             a.push("c").op(0x1C).push("_width").op(0x4E).trace();
         },
         "222.15"},
        // Auto-size on the right moves the field: an empty one keeps its gutters, 4 pixels.
        {[](Actions& a) {
             a.push("c").op(0x1C).push("autoSize").push("right").op(0x4F);
             a.push("c").op(0x1C).push("_x").op(0x4E);
             a.push("c").op(0x1C).push("_x").push(10).op(0x4F);
             a.push("c").op(0x1C).push("_x").op(0x4E).op(0x21).trace();
         },
         "19610"},
        // Settings are TextField.prototype's properties: watch sees their writes.
        {[](Actions& a) {
             Actions cb;
             cb.push("n").op(0x1C).push("!").op(0x47).op(0x3E);
             anonymous_function(a, {"p", "o", "n"}, cb).push("text").push(2).push("c").op(0x1C);
             a.push("watch").op(0x52).op(0x17);
             a.push("c").op(0x1C).push("text").push("a").op(0x4F);
             a.push("c").op(0x1C).push("text").op(0x4E).trace();
         },
         "a!"},
        {[](Actions& a) {
             a.push("text").push(1).push("TextField").op(0x1C).push("prototype").op(0x4E);
             a.push("isPropertyEnumerable").op(0x52).trace();
         },
         "true"},
        // replaceText(1, 3, "EY") on "hello"; a range past the end ends there.
        {[](Actions& a) {
             a.push("c").op(0x1C).push("text").push("hello").op(0x4F);
             a.push("EY").push(3).push(1).push(3).push("c").op(0x1C).push("replaceText").op(0x52).op(0x17);
             a.push("!").push(99).push(5).push(3).push("c").op(0x1C).push("replaceText").op(0x52).op(0x17);
             a.push("c").op(0x1C).push("text").op(0x4E).trace();
         },
         "hEYlo!"},
        // What the field keeps no setting for stays its own.
        {[](Actions& a) {
             a.push("c").op(0x1C).push("tabIndex").push(3).op(0x4F);
             a.push("c").op(0x1C).push("tabIndex").op(0x4E).trace();
         },
         "3"},
        // A field is a broadcaster that listens to itself.
        {[](Actions& a) { a.push("c._listeners").op(0x1C).push(0).op(0x4E).push("c").op(0x1C).op(0x49).trace(); },
         "true"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out = field_traces(8, c.code);
        EXPECT_EQ(out, std::vector<std::string>{c.traced}) << c.traced;
    }
}

// TextFormat keeps each property converted as the player does; the
// constructor's arguments convert in their own way.
TEST(SwfText, TextFormatsConvertWhatTheyAreGiven) {
    auto set_get = [](const char* prop, std::function<void(Actions&)> value) {
        return [=](Actions& a) {
            a.push("f").push(0).push("TextFormat").op(0x40).op(0x3C);  // var f = new TextFormat()
            a.push("f").op(0x1C).push(prop);
            value(a);
            a.op(0x4F).push("f").op(0x1C).push(prop).op(0x4E).trace();
        };
    };
    auto num = [](double d) { return [=](Actions& a) { a.push(d); }; };
    auto text = [](const char* t) { return [=](Actions& a) { a.push(t); }; };
    std::string long_name(70, 'x');
    struct Case {
        std::function<void(Actions&)> code;
        std::string traced;
    } cases[] = {
        {set_get("size", num(2.5)), "2"},  // halves go to even
        {set_get("size", num(3.5)), "4"},
        {set_get("indent", num(4294967295.0)), "-2147483648"},
        {set_get("leftMargin", num(-3)), "0"},
        {set_get("color", num(-3)), "4294967293"},
        {set_get("letterSpacing", num(-2.5)), "-2.5"},
        {set_get("bold", text("test")), "true"},
        {set_get("font", text(long_name.c_str())), std::string(64, 'x')},
        {set_get("align", text("invalid")), "null"},
        {set_get("display", text("Inline")), "block"},
        {set_get("url", [](Actions& a) { a.op(0x96, {0x03}); }), "null"},  // undefined leaves it unset
        // tab stops from any object with a length, {length: 2, 0: 3.5, 1: "7"}, in whole pixels
        {set_get("tabStops", [](Actions& a) { a.push("length").push(2).push("0").push(3.5).push("1").push("7").push(3).op(0x43); }),
         "4,7"},
        // new TextFormat("a", -10.9, 0, 0, 0, 0, "", "", "left", -10.9): cut, negative margins kept
        {[&](Actions& a) {
             a.push("f").push(-10.9).push("left").push("").push("").push(0).push(0).push(0).push(0).push(-10.9).push("a");
             a.push(10).push("TextFormat").op(0x40).op(0x3C);
             a.push("f").op(0x1C).push("size").op(0x4E).trace();
             a.push("f").op(0x1C).push("leftMargin").op(0x4E).trace();
         },
         "-10"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out = field_traces(8, c.code);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], c.traced) << c.traced;
    }
    std::vector<std::string> ctor = field_traces(8, cases[std::size(cases) - 1].code);
    EXPECT_EQ(ctor, (std::vector<std::string>{"-10", "-10"}));
}

// htmlText as the player writes it: a FONT inside another holds only what
// differs and stays open while the runs after it go back to a font open
// already; a paragraph's break closes everything.
TEST(SwfText, HtmlTextNestsFontsAsThePlayerWritesThem) {
    MovieWriter m(8, 200, 100, 12);
    auto set = [](Actions& a, const char* path, const char* v) -> Actions& { return a.push(path).push(v).op(0x1D); };
    auto format = [&](Actions& a, const char* name, const char* key, const char* v, int from, int to) {
        a.push(name).push(0).push("TextFormat").op(0x40).op(0x1D);
        set(a, (std::string(name) + "." + key).c_str(), v);
        a.push(name).op(0x1C).push(to).push(from).push(3).push("c").op(0x1C).push("setTextFormat").op(0x52).op(0x17);
    };
    Actions a;
    a.push(100).push(200).push(0).push(0).push(5).push("c").push(6).push("_root").op(0x1C);
    a.push("createTextField").op(0x52).op(0x17);
    set(a, "c.html", "1");
    set(a, "c.multiline", "1");
    set(a, "c.htmlText", "<p>hello world</p><p><b>x</b></p>");
    format(a, "f1", "font", "Arial", 2, 8);
    format(a, "f2", "size", "14", 4, 6);
    a.push("c.htmlText").op(0x1C).trace();
    a.stop();
    m.action(a);
    m.show_frame();
    std::vector<std::string> out = traces_of(m);
    const std::string font = "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";
    EXPECT_EQ(out, std::vector<std::string>{"<P ALIGN=\"LEFT\">" + font +
                                            "he<FONT FACE=\"Arial\">ll<FONT SIZE=\"14\">o </FONT>wo</FONT>rld</FONT></P>"
                                            "<P ALIGN=\"LEFT\">" + font + "<B>x</B></FONT></P>"});
}

TEST(SwfText, DamagedTextTagsShowWhatTheyCan) {
    // Glyph indexes out of range, heights of zero and the largest, a
    // missing font: nothing to draw for those, no crash.
    MovieWriter m(8, 200, 100, 12);
    m.define_font(1, box_font(2));
    TextRun a;
    a.font = 1;
    a.height = 0;
    a.glyphs = {{0, 100}};
    TextRun b;
    b.font = 1;
    b.height = 65535;
    b.has_y = true;
    b.y = 1000;
    b.glyphs = {{0, 100}, {77, 100}};
    TextRun c;
    c.font = 9;
    c.height = 400;
    c.glyphs = {{0, 100}};
    m.define_text(2, Mat(), {a, b, c});
    m.place(1, 2);
    // A field whose text is 4 MB of letters, bound to a variable of its own name.
    EditText e;
    e.font = 1;
    e.use_outlines = true;
    e.has_text = true;
    e.text.assign(4 << 20, 'A');
    e.variable = "e";
    e.word_wrap = e.multiline = true;
    m.define_edit_text(3, e);
    Place pe;
    pe.depth = 2;
    pe.id = 3;
    pe.name = "e";
    m.place(pe);
    m.show_frame();
    std::vector<uint8_t> bytes = m.finish(false);
    swf::Player p;
    native::hosts().attach(p);
    ASSERT_TRUE(load(p, bytes));
    Frame f = render(p, 200, 100);
    EXPECT_TRUE(dark(f, 50, 30));  // the huge glyph covers the stage above its baseline
    p.advance();
    render(p, 200, 100);

    // Font tags cut short or pointing outside themselves.
    std::vector<uint8_t> font_tag;
    {
        MovieWriter w(8, 10, 10, 12);
        w.define_font(1, box_font(2));
        font_tag = w.finish(false);
    }
    for (size_t cut = 20; cut < font_tag.size(); cut += 7) {
        std::vector<uint8_t> broken(font_tag.begin(), font_tag.begin() + long(cut));
        swf::MovieData d;
        swf::parse_movie(broken.data(), broken.size(), &d);
    }
    // Offsets past the end of the tag: the glyphs are empty.
    std::vector<uint8_t> bad = font_tag;
    for (size_t i = 0; i + 4 < bad.size(); ++i)
        if (bad[i] == 'B' && bad[i + 1] == 'o' && bad[i + 2] == 'x') {
            bad[i + 7 + 2] = 0xFF;  // first offset, high bytes
            bad[i + 7 + 3] = 0x7F;
            break;
        }
    swf::MovieData d;
    ASSERT_TRUE(swf::parse_movie(bad.data(), bad.size(), &d));
    const auto* font = static_cast<const swf::text::FontDef*>(d.find(1));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->glyphs[0].empty());
    EXPECT_FALSE(font->glyphs[1].empty());
}

}  // namespace

// Keys typed into a field with the focus: characters replace the
// selection, editing keys move and delete, maxChars and restrict keep
// characters out, Enter breaks only multiline fields.
TEST(SwfText, TypingEditsTheSelection) {
    struct Case {
        const char* text;
        int anchor, caret;
        const char* restrict;  // null: none
        int max_chars;
        bool multiline;
        std::vector<std::pair<int, char32_t>> keys;  // code, character
        const char* after;
        int caret_after;
    };
    const Case cases[] = {
        {"abc", 3, 3, nullptr, 0, false, {{'D', 'd'}}, "abcd", 4},
        {"abc", 0, 2, nullptr, 0, false, {{'X', 'x'}}, "xc", 1},          // replaces the selection
        {"abc", 1, 1, nullptr, 0, false, {{8, 8}}, "bc", 0},              // Backspace
        {"abc", 0, 0, nullptr, 0, false, {{8, 8}}, "abc", 0},             // nothing before the start
        {"abc", 1, 1, nullptr, 0, false, {{46, 127}}, "ac", 1},           // Delete
        {"abc", 3, 1, nullptr, 0, false, {{46, 127}}, "a", 1},            // the selection
        {"abc", 1, 1, nullptr, 0, false, {{37, 0}, {37, 0}, {37, 0}, {'X', 'x'}}, "xabc", 1},
        {"abc", 1, 1, nullptr, 0, false, {{35, 0}, {'X', 'x'}, {36, 0}, {'Y', 'y'}}, "yabcx", 1},
        {"abc", 0, 3, nullptr, 0, false, {{39, 0}, {'X', 'x'}}, "abcx", 4},  // Right ends the selection
        {"abc", 3, 3, nullptr, 3, false, {{'D', 'd'}}, "abc", 3},         // maxChars
        {"abc", 0, 1, nullptr, 3, false, {{'D', 'd'}}, "dbc", 1},         // a replacement fits
        {"", 0, 0, "0-9", 0, false, {{'A', 'a'}, {'7', '7'}}, "7", 1},
        {"", 0, 0, "^a-c", 0, false, {{'A', 'a'}, {'D', 'd'}}, "d", 1},
        {"", 0, 0, "A-Z^Q", 0, false, {{'Q', 'Q'}, {'R', 'R'}}, "R", 1},
        {"", 0, 0, "\\-", 0, false, {{189, '-'}, {'A', 'A'}}, "-", 1},
        {"", 0, 0, "", 0, false, {{'A', 'a'}}, "", 0},                    // an empty set lets nothing in
        {"ab", 1, 1, nullptr, 0, false, {{13, 13}}, "ab", 1},
        {"ab", 1, 1, nullptr, 0, true, {{13, 13}}, "a\rb", 2},
        {"ab", 1, 1, nullptr, 0, false, {{9, 9}, {27, 27}, {16, 0}}, "ab", 1},  // no control characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        swf::text::TextField f(nullptr, nullptr, swf::Rect{0, 2000, 0, 400}, 8);
        f.set_text(c.text);
        f.max_chars = c.max_chars;
        f.multiline = c.multiline;
        f.restricted = c.restrict != nullptr;
        if (c.restrict) f.restrict_chars = swf::text::utf8_to_u32(c.restrict);
        f.select(c.anchor, c.caret);
        for (const auto& k : c.keys) f.type_key(k.first, k.second);
        EXPECT_EQ(f.plain_text(), c.after);
        EXPECT_EQ(f.sel_caret, c.caret_after);
    }
}

namespace {

// The wheel scrolls the field under the mouse a line a notch, unless its
// mouseWheelEnabled is off: fields t (on) and u (off) of ten lines each.
TEST(SwfText, TheWheelScrollsTheFieldUnderTheMouse) {
    MovieWriter m(8, 100, 100, 12);
    Actions make;
    for (const char* name : {"t", "u"}) {
        bool first = name[0] == 't';
        make.push(40).push(100).push(first ? 0 : 50).push(0).push(first ? 1 : 2).push(name);
        make.push(6).push("_root").op(0x1C).push("createTextField").op(0x52).op(0x17);
        make.push(name).op(0x1C).push("multiline").push(true).op(0x4F);
        make.push(name).op(0x1C).push("text").push("1\r2\r3\r4\r5\r6\r7\r8\r9\r10").op(0x4F);
    }
    make.push("u").op(0x1C).push("mouseWheelEnabled").push(false).op(0x4F);
    m.action(make);
    m.show_frame();
    Actions report;
    report.push("t.scroll").op(0x1C).trace().push("u.scroll").op(0x1C).trace().stop();
    m.action(report);
    m.show_frame();
    std::vector<std::string> out;  // outlives the player, which may trace as it goes
    swf::Player p;
    watch_traces(p, &out);
    ASSERT_TRUE(load(p, m.finish(false)));
    render(p, 100, 100);
    p.mouse_move(10, 10);
    p.mouse_wheel(-2);
    p.mouse_move(10, 60);
    p.mouse_wheel(-2);
    p.advance();
    EXPECT_EQ(out, (std::vector<std::string>{"3", "1"}));
}

// box.setMask(t) with a text field: the box shows only inside the field's
// glyphs and takes the mouse only inside the field's box (where a field
// takes the mouse), and the field itself is not drawn.
TEST(SwfText, AFieldMasksAClipWithItsGlyphs) {
    MovieWriter m(8, 100, 100, 12);
    m.define_font(1, box_font(2));
    EditText e;
    e.font = 1;
    e.use_outlines = true;
    e.height = 40 * 20;
    e.xmin = e.ymin = 0;
    e.xmax = e.ymax = 40 * 20;
    e.has_text = true;
    e.text = "A";  // a box from about (2, 6) to (17, 33)
    m.define_edit_text(2, e);
    m.define_shape(3, rect_shape(0, 0, 100, 100, solid(255, 0, 0)));
    Timeline box;
    box.place(1, 3);
    box.show_frame();
    m.define_sprite(4, box);
    Place under = named_place(4, "box"), over = named_place(2, "t");
    over.depth = 2;
    m.place(under);
    m.place(over);
    Actions a;
    a.push("t").op(0x1C).push(1).push("box").op(0x1C).push("setMask").op(0x52).trace();
    a.push("box").op(0x1C).push("onPress");
    anonymous_function(a, {}, Actions().push("box pressed").trace()).op(0x4F);
    m.action(a.stop());
    m.show_frame();
    std::vector<std::string> out;  // outlives the player, which may trace as it goes
    swf::Player p;
    watch_traces(p, &out);
    ASSERT_TRUE(load(p, m.finish(false)));
    Frame f = render(p, 100, 100);
    EXPECT_TRUE(f.near(10, 20, 255, 0, 0));
    for (auto xy : {std::pair<int, int>{50, 50}, {10, 45}, {25, 20}})
        EXPECT_TRUE(f.near(xy.first, xy.second, 255, 255, 255)) << xy.first << "," << xy.second;
    p.mouse_down(50, 50);
    p.mouse_up(50, 50);
    p.mouse_down(10, 20);
    EXPECT_EQ(out, (std::vector<std::string>{"true", "box pressed"}));
}

}  // namespace

// Text changed by a script: a field without a selection (without the
// focus) gets none, and a selection stays within shorter text.
TEST(SwfText, ScriptedTextKeepsTheSelectionInTheText) {
    struct Case {
        int anchor, caret;  // -1: no selection
        std::function<void(swf::text::TextField&)> change;
        const char* after;
        int anchor_after, caret_after;
    };
    const Case cases[] = {
        {-1, -1, [](auto& f) { f.replace_selection(U"x"); }, "xhello", -1, -1},
        {1, 3, [](auto& f) { f.replace_selection(U"x"); }, "hxlo", 2, 2},
        {5, 0, [](auto& f) { f.set_text("ab"); }, "ab", 2, 0},
        {4, 4, [](auto& f) { f.set_html_text("<b>a</b>"); }, "a", 1, 1},
        {-1, -1, [](auto& f) { f.set_text("ab"); }, "ab", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        swf::text::TextField f(nullptr, nullptr, swf::Rect{0, 2000, 0, 400}, 8);
        f.set_text("hello");
        f.sel_anchor = c.anchor;
        f.sel_caret = c.caret;
        c.change(f);
        EXPECT_EQ(f.plain_text(), c.after);
        EXPECT_EQ(f.sel_anchor, c.anchor_after);
        EXPECT_EQ(f.sel_caret, c.caret_after);
    }
}

// trace(<variable>.<method>(args)), the arguments numbers or strings.
void trace_call(Actions& a, const char* variable, const char* method, const std::vector<std::variant<int, const char*>>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        std::visit([&a](auto v) { a.push(v); }, *it);
    a.push(double(args.size())).push(variable).op(0x1C).push(method).op(0x52).trace();
}

// TextSnapshot reads a clip's own static text in depth order, a line
// ending where a text or a baseline begins, and clamps what it is asked for.
TEST(SwfText, TextSnapshotsReadTheStaticTextOfAClip) {
    MovieWriter m(8, 200, 100, 12);
    m.define_font(1, box_font(2));  // glyphs 0, 1, 2: 'A', 'B', ' '
    TextRun first, second;
    first.font = second.font = 1;
    first.height = second.height = 400;
    first.glyphs = {{0, 200}, {1, 200}};
    second.has_y = true;
    second.y = 400;
    second.glyphs = {{0, 200}, {2, 200}};
    m.define_text(2, Mat(), {first, second});  // "AB", then "A " on the next line
    first.glyphs = {{1, 200}, {0, 200}};
    m.define_text(3, Mat(), {first});  // "BA"
    Timeline sprite;
    sprite.place(1, 2);
    sprite.show_frame();
    m.define_sprite(4, sprite);
    m.place(4, 2);
    m.place(1, 3);
    Place s = named_place(4, "s");  // its text is not the main timeline's
    s.depth = 7;
    m.place(s);
    Actions a;
    a.push("t").push("_root").op(0x1C).push(1).push("TextSnapshot").op(0x40).op(0x1D);
    trace_call(a, "t", "getCount", {});
    trace_call(a, "t", "getText", {0, 100, 1});
    trace_call(a, "t", "getText", {0, 100});
    trace_call(a, "t", "getText", {-3, 2});
    trace_call(a, "t", "getText", {9, 1});
    trace_call(a, "t", "getText", {0});
    trace_call(a, "t", "findText", {0, "ab", 0});
    trace_call(a, "t", "findText", {0, "ab", 1});
    trace_call(a, "t", "findText", {0, "AA", 1});
    trace_call(a, "t", "findText", {-1, "B", 1});
    trace_call(a, "t", "findText", {0, "B"});
    // getTextSnapshot makes one with _global.TextSnapshot, whatever it is then.
    a.push(0).push(0).push("s").op(0x1C).push("getTextSnapshot").op(0x52).push("getCount").op(0x52).trace();
    a.push("_global").op(0x1C).push("TextSnapshot").push("x").op(0x4F);
    a.push(0).push("s").op(0x1C).push("getTextSnapshot").op(0x52).op(0x44).trace();
    m.action(a);
    m.show_frame();
    EXPECT_EQ(traces_of(m), (std::vector<std::string>{"6", "BA\nAB\nA ", "BAABA ", "BA", " ", "undefined", "2",
                                                       "-1", "1", "-1", "undefined", "4", "undefined"}));
}
