// The pixel operations of scripts' bitmaps (BitmapData): filling,
// copying, channels, noise, Perlin noise, dissolves, thresholds, palette
// maps and the like, on premultiplied pixels with the Flash Player's
// rounding. Colours given and returned are straight 0xAARRGGBB.
#pragma once
#include <cstdint>
#include <vector>

#include "swf/render/raster.h"

namespace swf {
namespace bitmap {

// Straight colour to the stored premultiplied pixel, and back.
Pixel store(uint32_t argb, bool transparent);
uint32_t load(Pixel p);

struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// A copy of `src` (in the source) to (dx, dy) (in the destination) cut to
// both bitmaps; false when nothing is left. On success src, dx and dy are
// the part that remains.
bool clip_copy(int src_w, int src_h, int dst_w, int dst_h, IRect* src, int* dx, int* dy);
// `r` cut to the bitmap.
IRect clip_rect(const Bitmap& b, IRect r);

void fill_rect(Bitmap& b, IRect r, uint32_t argb, bool transparent);
// copyPixels; `alpha` (with its own point) replaces the source's alpha.
void copy_pixels(Bitmap& dst, bool dst_transparent, const Bitmap& src, bool src_transparent, IRect r, int dx,
                 int dy, const Bitmap* alpha, int ax, int ay, bool merge_alpha);
// Channels are 1 red, 2 green, 4 blue, 8 alpha.
void copy_channel(Bitmap& dst, bool dst_transparent, const Bitmap& src, IRect r, int dx, int dy, int src_channel,
                  int dst_channel);
void color_transform(Bitmap& b, bool transparent, IRect r, const ColorTransform& cx);
// Fills the 4-connected area of the colour at (x, y).
bool flood_fill(Bitmap& b, bool transparent, int x, int y, uint32_t argb);
void noise(Bitmap& b, bool transparent, int seed, int low, int high, int channels, bool gray);
void perlin_noise(Bitmap& b, bool transparent, double base_x, double base_y, int octaves, int seed, bool stitch,
                  bool fractal, int channels, bool gray, const std::vector<double>& offsets);
// Returns the seed for the next call.
int pixel_dissolve(Bitmap& dst, bool dst_transparent, const Bitmap& src, bool same, IRect r, int dx, int dy,
                   int seed, int count, uint32_t fill);
// op: one of "<", "<=", ">", ">=", "==", "!="; returns the pixels changed.
enum class Compare { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
int threshold(Bitmap& dst, bool dst_transparent, const Bitmap& src, IRect r, int dx, int dy, Compare op,
              uint32_t threshold, uint32_t color, uint32_t mask, bool copy_source);
void palette_map(Bitmap& dst, bool dst_transparent, const Bitmap& src, IRect r, int dx, int dy,
                 const uint32_t* maps[4]);  // red, green, blue, alpha tables of 256, or nullptr
void merge(Bitmap& dst, bool dst_transparent, const Bitmap& src, IRect r, int dx, int dy, const int mult[4]);
void scroll(Bitmap& b, int dx, int dy);
// The box around the pixels whose (colour & mask) is (find) or is not (!find) `color`.
IRect color_bounds(const Bitmap& b, uint32_t mask, uint32_t color, bool find);

}  // namespace bitmap
}  // namespace swf
