// The parser on movies made by the writer: every tag kind, the bitmap
// formats, the containers, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "swf/format/movie_data.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

// A w x h JPEG of one colour.
std::vector<uint8_t> jpeg_of(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<std::vector<uint8_t>*>(ctx);
            v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, 3, rgb.data(), 100);
    return out;
}

const swf::Bitmap& bitmap(const swf::MovieData& m, uint16_t id) {
    const swf::Character* c = m.find(id);
    EXPECT_TRUE(c && c->kind == swf::Character::BitmapChar) << "bitmap " << id;
    static swf::Bitmap empty;
    return c && c->kind == swf::Character::BitmapChar ? static_cast<const swf::BitmapDef*>(c)->bitmap() : empty;
}

bool near_pixel(swf::Pixel p, uint32_t want, int tol) {
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int((p >> s) & 255) - int((want >> s) & 255)) > tol) return false;
    return true;
}

// One movie with a definition or control tag of every kind the engine reads.
std::vector<uint8_t> every_tag_movie(bool compress) {
    MovieWriter m(8, 100, 80, 24);
    m.tag(69, std::vector<uint8_t>{0, 0, 0, 0});
    m.background({10, 20, 30});
    for (int v = 1; v <= 4; ++v) {
        ShapeBuilder s = rect_shape(0, 0, 10, 10, solid(255, 0, 0));
        Line l;
        l.end_cap = 2;
        l.join = 2;
        s.style(-1, -1, s.add_line(l));
        s.line_to(0, 0);
        m.define_shape(uint16_t(v), s, v);
    }
    ShapeBuilder a = rect_shape(0, 0, 10, 10, solid(0, 255, 0)), b = rect_shape(5, 5, 20, 20, solid(0, 0, 255));
    m.define_morph(5, a, b, 1);
    m.define_morph(6, a, b, 2);
    m.define_lossless(7, 2, 1, {{1, 2, 3, 255}, {4, 5, 6, 255}}, 1);
    m.define_lossless(8, 1, 1, {{255, 0, 0, 128}}, 2);
    std::vector<uint8_t> jpeg = jpeg_of(8, 8, 200, 100, 50), tables, image;
    m.define_jpeg2(9, jpeg);
    m.define_jpeg3(10, jpeg, std::vector<uint8_t>(64, 0x80));
    split_jpeg(jpeg, &tables, &image);
    m.jpeg_tables(tables);
    m.define_bits(11, image);
    Timeline sprite;
    sprite.place(1, 1);
    sprite.label("Inner");
    sprite.show_frame();
    sprite.show_frame();
    m.define_sprite(12, sprite);
    m.label("Start");
    m.place1(1, 1, Mat());
    Place p;
    p.depth = 2;
    p.id = 12;
    p.name = "clip";
    p.ratio = 7;
    p.clip_depth = 5;
    p.has_cxform = true;
    p.cxform.add[3] = -10;
    m.place(p);
    m.action(Actions().push("hi").trace());
    Buffer init;
    init.u16(12);
    init.bytes(Actions().push("init").trace().bytes());
    m.tag(59, init);
    Buffer po3;  // a character with a blur filter, a blend mode, hidden
    po3.u8(0x02);
    po3.u8(0x01 | 0x02 | 0x20);
    po3.u16(3);
    po3.u16(1);
    po3.u8(1);
    po3.u8(1);
    po3.bytes(std::vector<uint8_t>(9, 0x11));
    po3.u8(3);
    po3.u8(0);
    po3.rgba({});
    m.tag(70, po3);
    m.show_frame();
    m.remove1(1, 1);
    m.remove(2);
    m.show_frame();
    return m.finish(compress);
}

// Strings end at their zero byte; one cut short, or none at all, reads what
// there is and marks the reader bad.
TEST(SwfParse, ReaderStrings) {
    struct Case {
        std::string bytes;
        std::string want;
        bool ok;
        size_t pos;
    } cases[] = {
        {std::string("ab\0c", 4), "ab", true, 3},
        {std::string("\0", 1), "", true, 1},
        {"ab", "ab", false, 2},
        {"", "", false, 0},
    };
    for (const Case& c : cases) {
        const auto* data = c.bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(c.bytes.data());
        swf::Reader r(data, c.bytes.size());
        EXPECT_EQ(r.str(), c.want) << c.want;
        EXPECT_EQ(r.ok(), c.ok) << c.want;
        EXPECT_EQ(r.pos(), c.pos) << c.want;
    }
}

TEST(SwfParse, EveryTagKind) {
    for (bool compress : {false, true}) {
        std::vector<uint8_t> bytes = every_tag_movie(compress);
        swf::MovieData m;
        ASSERT_TRUE(swf::parse_movie(bytes.data(), bytes.size(), &m));
        EXPECT_EQ(m.version, 8);
        EXPECT_EQ(m.stage.xmax, 2000);
        EXPECT_EQ(m.stage.ymax, 1600);
        EXPECT_FLOAT_EQ(m.frame_rate, 24);
        EXPECT_FALSE(m.as3);
        EXPECT_TRUE(m.has_background);
        EXPECT_EQ(m.background.b, 30);
        for (uint16_t id = 1; id <= 4; ++id) {
            const auto* s = static_cast<const swf::ShapeDef*>(m.find(id));
            ASSERT_TRUE(s && s->kind == swf::Character::Shape) << id;
            ASSERT_EQ(s->geometry.layers.size(), 1u);
            EXPECT_EQ(s->geometry.layers[0].fills.size(), 1u);
            EXPECT_EQ(s->geometry.layers[0].strokes.size(), 1u);
        }
        const auto* line4 = &static_cast<const swf::ShapeDef*>(m.find(4))->tables[0].lines[0];
        EXPECT_EQ(line4->end_cap, swf::StrokeStyle::SquareCap);
        EXPECT_EQ(line4->join, swf::StrokeStyle::MiterJoin);
        for (uint16_t id : {5, 6}) {
            const auto* ms = static_cast<const swf::MorphShapeDef*>(m.find(id));
            ASSERT_TRUE(ms && ms->kind == swf::Character::MorphShape) << id;
            auto edges = [](const std::vector<swf::ShapeRecord>& r) {
                return std::count_if(r.begin(), r.end(), [](const swf::ShapeRecord& e) { return e.edge; });
            };
            EXPECT_EQ(edges(ms->start_records), 4) << id;
            EXPECT_EQ(edges(ms->end_records), 4) << id;
            EXPECT_EQ(ms->end_styles.fills[0].color.b, 255);
        }
        EXPECT_EQ(bitmap(m, 7).width, 2);
        EXPECT_EQ(bitmap(m, 7).pixels[1], 0xFF040506u);
        EXPECT_EQ(bitmap(m, 8).pixels[0] >> 24, 128u);
        for (uint16_t id : {9, 11}) {
            ASSERT_EQ(bitmap(m, id).width, 8) << id;
            EXPECT_TRUE(near_pixel(bitmap(m, id).pixels[27], 0xFFC86432u, 6)) << id;
        }
        EXPECT_TRUE(near_pixel(bitmap(m, 10).pixels[27], 0x80643219u, 6));
        // Opaque: every alpha is 255 (JPEG without alpha, lossless of the
        // first version), which lets the rasterizer skip blending.
        for (uint16_t id : {7, 9, 11}) EXPECT_TRUE(bitmap(m, id).opaque) << id;
        for (uint16_t id : {8, 10}) EXPECT_FALSE(bitmap(m, id).opaque) << id;
        const auto* sprite = static_cast<const swf::SpriteDef*>(m.find(12));
        ASSERT_TRUE(sprite && sprite->kind == swf::Character::Sprite);
        EXPECT_EQ(sprite->timeline.frame_count, 2);
        EXPECT_EQ(sprite->timeline.labels.at("inner"), 0);

        ASSERT_EQ(m.root.frame_count, 2);
        EXPECT_EQ(m.root.labels.at("start"), 0);
        const auto& f0 = m.root.frames[0];
        ASSERT_EQ(f0.size(), 5u);
        EXPECT_EQ(f0[0].kind, swf::ControlTag::Place);
        const swf::PlaceInfo& pi = f0[1].place;
        EXPECT_TRUE(pi.has_char && pi.has_name && pi.has_ratio && pi.has_clip_depth && pi.has_cxform);
        EXPECT_EQ(pi.name, "clip");
        EXPECT_EQ(pi.ratio, 7);
        EXPECT_EQ(pi.clip_depth, 5);
        EXPECT_FLOAT_EQ(pi.cxform.add[3], -10);
        EXPECT_EQ(f0[2].kind, swf::ControlTag::Actions);
        EXPECT_EQ(f0[3].kind, swf::ControlTag::InitActions);
        EXPECT_TRUE(f0[4].place.has_char && f0[4].place.has_visible && !f0[4].place.visible);
        EXPECT_EQ(f0[4].place.depth, 3);
        ASSERT_EQ(m.root.frames[1].size(), 2u);
        EXPECT_EQ(m.root.frames[1][1].place.depth, 2);
    }
}

// Lossless formats: colour-mapped rows padded to four bytes, 15-bit, and
// premultiplied alpha in the second version.
TEST(SwfParse, LosslessFormats) {
    MovieWriter m(8, 10, 10, 12);
    // 3 x 2 colour-mapped: rows of 3 indices padded to 4.
    m.define_lossless_raw(1, 1, 3, 3, 2, 2, {255, 0, 0, 0, 0, 255, /*rows*/ 0, 1, 0, 9, 1, 1, 0, 9});
    m.define_lossless_raw(2, 2, 3, 1, 1, 1, {100, 50, 0, 128, /*row*/ 0, 0, 0, 0});
    // 15-bit: 0x7C00 is pure red; one pixel, row padded to four bytes.
    m.define_lossless_raw(3, 1, 4, 1, 1, 0, {0x7C, 0x00, 0, 0});
    m.define_lossless_raw(4, 2, 5, 1, 1, 0, {128, 128, 64, 0});
    m.show_frame();
    std::vector<uint8_t> bytes = m.finish(false);
    swf::MovieData d;
    ASSERT_TRUE(swf::parse_movie(bytes.data(), bytes.size(), &d));
    EXPECT_EQ(bitmap(d, 1).pixels, (std::vector<swf::Pixel>{0xFFFF0000, 0xFF0000FF, 0xFFFF0000,
                                                           0xFF0000FF, 0xFF0000FF, 0xFFFF0000}));
    EXPECT_EQ(bitmap(d, 2).pixels[0], 0x80643200u);
    EXPECT_EQ(bitmap(d, 3).pixels[0], 0xFFFF0000u);
    EXPECT_EQ(bitmap(d, 4).pixels[0], 0x80804000u);
}

// JPEG data with the erroneous FF D9 FF D8 start, tables and image in one
// DefineBitsJPEG2 body, damaged tables, and Huffman tables the decoder
// must not see (too big, or used without being defined).
TEST(SwfParse, JpegOddities) {
    std::vector<uint8_t> jpeg = jpeg_of(4, 4, 0, 200, 0), tables, image;
    split_jpeg(jpeg, &tables, &image);
    std::vector<uint8_t> erroneous = {0xFF, 0xD9, 0xFF, 0xD8};
    erroneous.insert(erroneous.end(), jpeg.begin(), jpeg.end());
    std::vector<uint8_t> joined = tables;
    joined.insert(joined.end(), image.begin(), image.end());
    // A Huffman table of 272 codes (more than a table can hold) in front.
    std::vector<uint8_t> huge = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x23, 0x00};
    for (int i = 0; i < 16; ++i) huge.push_back(17);
    huge.resize(huge.size() + 272, 0);
    huge.insert(huge.end(), jpeg.begin() + 2, jpeg.end());
    // Shared tables ending in a cut-off comment: the decoder must not read
    // the image's first bytes as the rest of it.
    std::vector<uint8_t> cut_tables(tables.begin(), tables.end() - 2);
    cut_tables.insert(cut_tables.end(), {0xFF, 0xFE, 0x00, 0x30, 0xAB});
    // A scan that uses Huffman tables no segment defines.
    std::vector<uint8_t> undefined_table = jpeg;
    for (size_t i = 0; i + 6 < undefined_table.size(); ++i) {
        if (undefined_table[i] == 0xFF && undefined_table[i + 1] == 0xDA) {
            undefined_table[i + 6] = 0x22;
            break;
        }
    }
    MovieWriter m(8, 10, 10, 12);
    m.define_jpeg2(5, undefined_table);
    m.define_jpeg2(1, erroneous);
    m.define_jpeg2(2, joined);
    m.define_jpeg2(3, huge);
    m.jpeg_tables(cut_tables);
    m.define_bits(4, image);
    m.show_frame();
    std::vector<uint8_t> bytes = m.finish(false);
    swf::MovieData d;
    ASSERT_TRUE(swf::parse_movie(bytes.data(), bytes.size(), &d));
    for (uint16_t id : {1, 2, 4}) {
        ASSERT_EQ(bitmap(d, id).pixels.size(), 16u) << id;
        EXPECT_TRUE(near_pixel(bitmap(d, id).pixels[5], 0xFF00C800u, 6)) << id;
    }
    EXPECT_EQ(d.find(3), nullptr);
    EXPECT_EQ(d.find(5), nullptr);
}

TEST(SwfParse, Containers) {
    swf::MovieData d;
    std::vector<uint8_t> good = every_tag_movie(false);
    std::vector<uint8_t> lzma = good;
    lzma[0] = 'Z';
    EXPECT_FALSE(swf::parse_movie(lzma.data(), lzma.size(), &d));
    const uint8_t garbage[] = "not a movie at all";
    EXPECT_FALSE(swf::parse_movie(garbage, sizeof garbage, &d));
    EXPECT_FALSE(swf::parse_movie(nullptr, 0, &d));

    // The header's length is where the movie ends, also when the file goes
    // on: here after the first of two frames (the second ShowFrame and End
    // are the last four bytes).
    MovieWriter two(8, 10, 10, 12);
    two.show_frame();
    two.show_frame();
    std::vector<uint8_t> cut = two.finish(false);
    for (bool shorter : {false, true}) {
        uint32_t declared = uint32_t(cut.size() - (shorter ? 4 : 0));
        for (int i = 0; i < 4; ++i) cut[4 + size_t(i)] = uint8_t(declared >> (8 * i));
        swf::Player q;
        ASSERT_TRUE(load(q, cut));
        EXPECT_EQ(q.frame_count(), shorter ? 1 : 2);
    }

    swf::Player p;
    EXPECT_FALSE(p.load_file("/nonexistent/movie.swf"));
    EXPECT_FALSE(p.loaded());
    p.set_background_text("#123456");
    Frame f = render(p, 4, 4);
    EXPECT_TRUE(f.near(2, 2, 0x12, 0x34, 0x56, 0));
}

// Every opaque pixel of a frame: a damaged movie still draws a whole
// picture over its background, never leaves a pixel unwritten.
bool all_opaque(const Frame& f) {
    return std::all_of(f.px.begin(), f.px.end(), [](swf::Pixel p) { return p >> 24 == 255; });
}

// Every prefix of a movie, and every single-byte corruption of it, loads
// what it can, plays and draws (the sanitizer tree of the test command
// checks the memory accesses).
TEST(SwfParse, DamagedInputPlaysWhatItCan) {
    for (bool compress : {false, true}) {
        std::vector<uint8_t> good = every_tag_movie(compress);
        size_t first_loaded = 0;  // shortest prefix that loads
        for (size_t n = 0; n <= good.size(); ++n) {
            swf::Player p;
            bool loaded = p.load_memory(good.data(), n);
            // Once the header is there, the rest is kept as far as it goes.
            if (!loaded) EXPECT_EQ(first_loaded, 0u) << "prefix " << n << " of " << good.size();
            if (loaded && !first_loaded) first_loaded = n;
            p.advance();
            Frame f = render(p, 16, 12);
            EXPECT_TRUE(all_opaque(f)) << "prefix " << n;
        }
        // The header, the stage rectangle, the rate and the frame count
        // (inside the zlib stream's first block when compressed).
        EXPECT_GT(first_loaded, 8u);
        EXPECT_LT(first_loaded, compress ? good.size() / 2 : 40u);
    }
    std::vector<uint8_t> good = every_tag_movie(false);
    int loaded = 0;
    for (size_t i = 8; i < good.size(); ++i) {
        std::vector<uint8_t> bad = good;
        bad[i] ^= 0xA5;
        swf::Player p;
        loaded += p.load_memory(bad.data(), bad.size());
        p.advance();
        p.goto_frame(0);
        Frame f = render(p, 16, 12);
        EXPECT_TRUE(all_opaque(f)) << "byte " << i;
    }
    // Only a damaged header can keep a movie from loading.
    EXPECT_GT(loaded, int(good.size()) - 40);
}

}  // namespace

namespace {

// DefineButton2 with its records and conditions, DefineButtonCxform and
// DefineButtonSound adding to it, DefineButton with its one action list,
// and onClipEvent records in both flag widths.
TEST(SwfParse, ButtonsAndClipEvents) {
    MovieWriter m(6, 10, 10, 12);
    m.define_shape(1, rect_shape(0, 0, 5, 5, solid(1, 2, 3)));
    m.define_button(2, {{1 | 2, 1, 3, Mat::translate(20, 40)}, {8, 1, 4, {}}},
                    {{0x004, Actions().stop()}, {uint16_t(0x008 | ('x' << 9)), Actions().play()}}, true);
    Buffer cx;
    cx.u16(2);
    CxForm half;
    half.mul[0] = 0.5f;
    cx.cxform(half, false);
    m.tag(23, cx);
    Buffer sound;
    sound.u16(2);
    sound.u16(0);      // leave: none
    sound.u16(7);      // enter: sound 7, loops 3
    sound.u8(0x04);
    sound.u16(3);
    sound.u16(0);
    sound.u16(0);
    m.tag(17, sound);
    m.define_button(3, {{15, 1, 1, {}}}, {{0, Actions().next_frame()}}, false, 1);
    Place p;
    p.id = 1;
    p.clip_events = {{swf::clip_event::KeyPress | swf::clip_event::Load, 13, Actions().stop()}};
    m.place(p);
    m.show_frame();
    swf::MovieData d;
    std::vector<uint8_t> bytes = m.finish(false);
    ASSERT_TRUE(swf::parse_movie(bytes.data(), bytes.size(), &d));

    const auto* b = static_cast<const swf::ButtonDef*>(d.find(2));
    ASSERT_TRUE(b && b->kind == swf::Character::Button);
    EXPECT_TRUE(b->track_as_menu);
    ASSERT_EQ(b->records.size(), 2u);
    EXPECT_EQ(b->records[0].states, 3);
    EXPECT_EQ(b->records[0].place.depth, 3);
    EXPECT_EQ(b->records[0].place.matrix.ty, 40);
    EXPECT_EQ(b->records[1].states, 8);
    ASSERT_EQ(b->actions.size(), 2u);
    EXPECT_EQ(b->actions[0].conditions, 0x004);
    EXPECT_EQ(b->actions[1].key_code(), 'x');
    EXPECT_EQ(b->actions[1].code, Actions().play().bytes());
    EXPECT_TRUE(b->has_cxform);
    EXPECT_FLOAT_EQ(b->cxform.mul[0], 0.5f);
    EXPECT_EQ(b->sounds[0].sound_id, 0);
    EXPECT_EQ(b->sounds[1].sound_id, 7);
    EXPECT_EQ(b->sounds[1].info.loops, 3);

    const auto* b1 = static_cast<const swf::ButtonDef*>(d.find(3));
    ASSERT_TRUE(b1 && b1->kind == swf::Character::Button);
    ASSERT_EQ(b1->actions.size(), 1u);
    EXPECT_EQ(b1->actions[0].conditions, swf::ButtonAction::OverDownToOverUp);

    const auto& tags = d.root.tags(0);
    ASSERT_EQ(tags.size(), 1u);
    ASSERT_TRUE(tags[0].place.clip_actions);
    ASSERT_EQ(tags[0].place.clip_actions->size(), 1u);
    EXPECT_EQ((*tags[0].place.clip_actions)[0].key_code, 13);
    EXPECT_EQ((*tags[0].place.clip_actions)[0].code, Actions().stop().bytes());

    // SWF 5 writes 16-bit event flags.
    MovieWriter m5(5, 10, 10, 12);
    p.narrow_events = true;
    p.clip_events = {{swf::clip_event::EnterFrame | swf::clip_event::DragOver, 0, Actions().play()}};
    m5.place(p);
    m5.show_frame();
    swf::MovieData d5;
    bytes = m5.finish(false);
    ASSERT_TRUE(swf::parse_movie(bytes.data(), bytes.size(), &d5));
    ASSERT_TRUE(d5.root.tags(0)[0].place.clip_actions);
    EXPECT_EQ((*d5.root.tags(0)[0].place.clip_actions)[0].events,
              swf::clip_event::EnterFrame | swf::clip_event::DragOver);
}

}  // namespace
