// BitmapData's pixel operations as tables: the stored form of colours,
// clipping, copies, channels, thresholds, palettes, fills, scrolling,
// noise and Perlin noise.
#include <gtest/gtest.h>

#include <set>

#include "swf/render/bitmap_ops.h"

using namespace swf::bitmap;
using swf::Bitmap;
using swf::Pixel;

namespace {

// Fills through store(), so the pixels hold the stored form and not the ARGB value passed in. The
// count is multiplied as size_t, and with transparent false the alpha given is ignored.
Bitmap make(int w, int h, uint32_t argb, bool transparent = true) {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.pixels.assign(size_t(w) * h, store(argb, transparent));
    return b;
}

// Goes through load(), so tests compare plain ARGB colours. Nothing checks x and y; they must lie
// inside the bitmap.
uint32_t get(const Bitmap& b, int x, int y) { return load(b.pixels[size_t(y) * b.width + x]); }

TEST(BitmapOps, StoredColoursReadBack) {
    struct Case {
        uint32_t in;
        bool transparent;
        Pixel stored;
        uint32_t read;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, true, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0x80FFFFFFu, true, 0x80808080u, 0x80FFFFFFu},
        {0x80BBBBBBu, true, 0x805E5E5Eu, 0x80BBBBBBu},  // 187 * 128 / 255 rounds to 94, and back to 187
        {0x00FFFFFFu, true, 0x00000000u, 0x00000000u},  // no alpha, no colour
        {0x80FFFFFFu, false, 0xFFFFFFFFu, 0xFFFFFFFFu}, // opaque bitmaps ignore alpha
        {0x02FF00FFu, true, 0x02020002u, 0x02FF00FFu},
    };
    // Storing and reading back are checked apart, so an error in one can't be hidden by the
    // opposite error in the other. The last row shows the loss at low alpha at its mildest: 255 *
    // 2 / 255 is stored as 2 and still reads back as 255.
    for (const Case& c : cases) {
        EXPECT_EQ(store(c.in, c.transparent), c.stored) << std::hex << c.in;
        EXPECT_EQ(load(c.stored), c.read) << std::hex << c.in;
    }
}

TEST(BitmapOps, CopiesAreCutToBothBitmaps) {
    struct Case {
        IRect src;
        int dx, dy;
        bool ok;
        IRect want;
        int wdx, wdy;
    };
    const Case cases[] = {
        {{0, 0, 4, 4}, 0, 0, true, {0, 0, 4, 4}, 0, 0},
        {{-2, -1, 4, 4}, 0, 0, true, {0, 0, 2, 3}, 2, 1},   // off the source's corner
        {{0, 0, 4, 4}, 8, 8, true, {0, 0, 2, 2}, 8, 8},     // past the destination's edge
        {{0, 0, 4, 4}, -3, 0, true, {3, 0, 1, 4}, 0, 0},
        {{0, 0, 4, 4}, 10, 0, false, {}, 0, 0},
        {{0, 0, -4, 4}, 0, 0, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        // clip_copy changes the rectangle and the target point in place, so each constant case is
        // copied first. The source is 6 by 6 and the destination 10 by 10. In the second row two
        // columns and one row are cut from a 4 by 4 rectangle, which leaves 2 by 3, and the target
        // point moves by the same 2 and 1.
        IRect r = c.src;
        int dx = c.dx, dy = c.dy;
        ASSERT_EQ(clip_copy(6, 6, 10, 10, &r, &dx, &dy), c.ok);
        // A refused copy has no result to compare; its row leaves the wanted values empty.
        if (!c.ok) continue;
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
        EXPECT_EQ(dx, c.wdx);
        EXPECT_EQ(dy, c.wdy);
    }
}

TEST(BitmapOps, CopyPixelsBlendsOnlyWhereItShould) {
    const Bitmap half = make(2, 2, 0x80FF0000u);  // red at half alpha
    Bitmap dst = make(2, 2, 0xFF0000FFu);
    copy_pixels(dst, true, half, true, {0, 0, 2, 2}, 0, 0, nullptr, 0, 0, false);
    EXPECT_EQ(get(dst, 0, 0), 0x80FF0000u);  // transparent onto transparent: replaced
    dst = make(2, 2, 0xFF0000FFu);
    // The same copy with only the last argument, the merge flag, turned on. dst is rebuilt first
    // because the copy above replaced its pixels.
    copy_pixels(dst, true, half, true, {0, 0, 2, 2}, 0, 0, nullptr, 0, 0, true);
    EXPECT_EQ(get(dst, 0, 0) >> 24, 0xFFu);  // merged: red over blue
    // Red at alpha 128 over opaque blue gives about 128 red and 127 blue. The limit of 120 leaves
    // room for rounding.
    EXPECT_GT(get(dst, 0, 0) >> 16 & 255, 120u);
    EXPECT_GT(get(dst, 0, 0) & 255, 120u);
    Bitmap opaque = make(2, 2, 0xFF0000FFu, false);
    // Placed at 1, 1, only one pixel of the 2 by 2 source still lands on the bitmap, so pixel 0, 0
    // has to keep its blue.
    copy_pixels(opaque, false, half, true, {0, 0, 2, 2}, 1, 1, nullptr, 0, 0, false);
    EXPECT_EQ(get(opaque, 0, 0), 0xFF0000FFu);  // outside the copy
    EXPECT_EQ(get(opaque, 1, 1) >> 24, 0xFFu);  // an opaque bitmap stays opaque
}

TEST(BitmapOps, ChannelsThresholdsAndPalettes) {
    Bitmap src = make(2, 1, 0xFF102030u);
    Bitmap dst = make(2, 1, 0xFF000000u);
    // Channels are given as bits, 1 for red and 4 for blue. Only the source's red 0x10 may arrive;
    // its 0x20 and 0x30 must not show up.
    copy_channel(dst, true, src, {0, 0, 2, 1}, 0, 0, 1, 4);  // red into blue
    EXPECT_EQ(get(dst, 0, 0), 0xFF000010u);

    Bitmap t = make(3, 1, 0xFF000000u);
    t.pixels[1] = store(0xFF808080u, true);
    // The mask 0x00FFFFFF keeps alpha out of the comparison: 0x808080 is above 0x404040 and
    // 0x000000 is not, so one pixel is hit. Source and destination are the same bitmap, and the
    // pixels that fail the test keep their colour.
    int n = threshold(t, true, t, {0, 0, 3, 1}, 0, 0, Compare::Greater, 0x00404040, 0xFFFF0000u, 0x00FFFFFF, false);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(get(t, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(get(t, 0, 0), 0xFF000000u);

    uint32_t reds[256];
    // The table inverts red, and its entries already sit in the red byte. Red 0x10 becomes 0xEF,
    // while the channels with a null table pass through unchanged.
    for (uint32_t i = 0; i < 256; ++i) reds[i] = (255 - i) << 16;
    const uint32_t* maps[4] = {reds, nullptr, nullptr, nullptr};
    Bitmap p = make(1, 1, 0xFF10FF00u);
    palette_map(p, true, p, {0, 0, 1, 1}, 0, 0, maps);
    EXPECT_EQ(get(p, 0, 0), 0xFFEFFF00u);
}

TEST(BitmapOps, FloodFillScrollAndColourBounds) {
    Bitmap b = make(4, 4, 0xFFFFFFFFu);
    // Two black neighbours in row 1, so the fill has to spread from 1, 1 to reach 2, 1.
    b.pixels[1 * 4 + 1] = b.pixels[1 * 4 + 2] = store(0xFF000000u, true);
    EXPECT_TRUE(flood_fill(b, true, 1, 1, 0xFFFF0000u));
    EXPECT_EQ(get(b, 2, 1), 0xFFFF0000u);
    EXPECT_EQ(get(b, 0, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(flood_fill(b, true, 1, 1, 0xFFFF0000u));  // already that colour
    EXPECT_FALSE(flood_fill(b, true, 9, 9, 0xFF00FF00u));

    // The box around the pixels that match: the red run covers columns 1 and 2 of row 1.
    IRect r = color_bounds(b, 0xFFFFFFFFu, 0xFFFF0000u, true);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.w, 2);
    EXPECT_EQ(r.h, 1);

    // The red pixel from 1, 1 arrives at 2, 2.
    scroll(b, 1, 1);
    EXPECT_EQ(get(b, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(get(b, 0, 0), 0xFFFFFFFFu);  // what nothing moves into stays
    Bitmap same = b;
    scroll(b, 4, 0);  // a whole width or more: nothing
    EXPECT_EQ(b.pixels, same.pixels);
}

TEST(BitmapOps, NoiseFollowsTheSeedAndTheChannels) {
    Bitmap a = make(8, 8, 0), b = make(8, 8, 0);
    // The channel bits 1 | 4 ask for red and blue only. a and b get identical arguments and must
    // come out identical.
    noise(a, true, 42, 0, 255, 1 | 4, false);
    noise(b, true, 42, 0, 255, 1 | 4, false);
    EXPECT_EQ(a.pixels, b.pixels);
    std::set<uint32_t> reds;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t c = get(a, x, y);
            EXPECT_EQ(c >> 24, 0xFFu);      // alpha not asked for: opaque
            EXPECT_EQ(c >> 8 & 255, 0u);    // nor green
            reds.insert(c >> 16 & 255);
        }
    // 64 pixels with more than 20 different reds show that the values really vary from pixel to
    // pixel.
    EXPECT_GT(reds.size(), 20u);
    // The first value of the Park-Miller sequence from seed 1 is 16807.
    Bitmap one = make(1, 1, 0);
    // With the range 0 to 255 the value is taken modulo 256, so red is 16807 - 65 * 256 = 167.
    noise(one, false, 1, 0, 255, 1, false);
    EXPECT_EQ(get(one, 0, 0) >> 16 & 255, 16807u % 256);
}

TEST(BitmapOps, PerlinNoiseStaysInRangeAndFollowsTheSeed) {
    Bitmap a = make(32, 32, 0), b = make(32, 32, 0), c = make(32, 32, 0);
    // a and b share every argument and c differs only in its seed, 8 instead of 7. Channel mask 15
    // includes alpha, which gives the premultiplied check below varying alphas to work on.
    perlin_noise(a, true, 16, 16, 3, 7, false, true, 15, false, {});
    perlin_noise(b, true, 16, 16, 3, 7, false, true, 15, false, {});
    perlin_noise(c, true, 16, 16, 3, 8, false, true, 15, false, {});
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, c.pixels);
    for (Pixel p : a.pixels)
        for (int s = 0; s < 24; s += 8) ASSERT_LE(p >> s & 255, p >> 24);  // stays premultiplied
    // Gray, opaque: every pixel grey.
    perlin_noise(a, false, 10, 10, 2, 3, true, false, 7, true, {});
    for (Pixel p : a.pixels) {
        ASSERT_EQ(p >> 24, 0xFFu);
        ASSERT_EQ(p >> 16 & 255, p & 255);
    }
}

TEST(BitmapOps, DissolveVisitsEveryPixelOnce) {
    Bitmap b = make(7, 5, 0xFF000000u);
    // One call paints the starting pixel and then as many as asked for, so 34 steps cover all 35
    // pixels. Its return value is the seed that carries the sequence on.
    int seed = pixel_dissolve(b, true, b, true, {0, 0, 7, 5}, 0, 0, 3, 7 * 5 - 1, 0xFFFFFFFFu);
    for (Pixel p : b.pixels) EXPECT_EQ(p, 0xFFFFFFFFu);
    Bitmap c = make(7, 5, 0xFF000000u);
    // Continues from the returned seed on a fresh black bitmap. Eleven white pixels mean that none
    // of the eleven was visited twice.
    pixel_dissolve(c, true, c, true, {0, 0, 7, 5}, 0, 0, seed, 10, 0xFFFFFFFFu);
    int white = 0;
    for (Pixel p : c.pixels) white += p == 0xFFFFFFFFu;
    EXPECT_EQ(white, 11);  // the corner and ten more
}

}  // namespace
