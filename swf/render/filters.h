// Bitmap filters (Flash 8): blur, drop shadow, glow, bevel, gradient glow
// and bevel, colour matrix, convolution and displacement map, applied to a
// display object's layer of premultiplied pixels.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/render/raster.h"

namespace swf {

struct Filter {
    // The SWF filter ids (0..7); DisplacementMap exists only in scripts.
    enum Kind : uint8_t {
        DropShadow, Blur, Glow, Bevel, GradientGlow, Convolution, ColorMatrix, GradientBevel, DisplacementMap,
    };
    Kind kind = Blur;

    // Blur and everything built on it; pixels at the stage's own scale.
    // (Doubles: scripts read back what they set.)
    double blur_x = 4, blur_y = 4;
    int quality = 1;  // box passes, 0..15
    // Shadows, glows and bevels.
    double angle = 0.7853981633974483;  // radians, clockwise from the x axis
    double distance = 4;                // pixels
    double strength = 1;                // 0..255
    Rgba color{0, 0, 0, 255};  // shadow or glow; a bevel's shadow
    Rgba highlight{255, 255, 255, 255};  // a bevel's highlight
    bool inner = false;        // inside the object's shape
    bool knockout = false;     // the object itself left out, its shape cut out of the effect
    bool hide_object = false;  // drop shadow: the shadow alone
    bool on_top = false;       // bevels: inside and outside ("full")
    std::vector<GradientStop> stops;  // gradient glow and bevel, straight colours

    // Colour matrix: four rows of (r, g, b, a, offset), offsets in 0..255.
    std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

    // Convolution: a rows x cols kernel, row by row.
    int cols = 0, rows = 0;
    std::vector<float> kernel;
    float divisor = 1, bias = 0;
    bool preserve_alpha = true, clamp = true;
    Rgba default_color{0, 0, 0, 0};  // outside the image when not clamping

    // Displacement map: the map's pixels shift the image's.
    enum MapMode : uint8_t { Wrap, Clamp, Ignore, MapColor };
    std::shared_ptr<const Bitmap> map;
    int map_x = 0, map_y = 0;           // where the map's corner lies on the image
    uint8_t component_x = 0, component_y = 0;  // 1 red, 2 green, 4 blue, 8 alpha
    double scale_x = 0, scale_y = 0;
    MapMode mode = Wrap;
    Rgba map_color{0, 0, 0, 0};
};

// How far a filter's result reaches beyond its input, in whole pixels.
struct FilterReach {
    int left = 0, top = 0, right = 0, bottom = 0;
};
FilterReach filter_reach(const Filter& f);

// The filter as drawn on a stage shown at sx, sy pixels per stage pixel:
// blurs and distances grow with the stage, as in the Flash Player.
Filter scale_filter(const Filter& f, float sx, float sy);

// Whether the filter changes anything at all (a blur of 0 does not).
bool filter_is_visible(const Filter& f);

// Memory kept between filters so that a frame allocates nothing.
struct FilterScratch {
    std::vector<uint8_t> plane;    // a shadow's alpha
    std::vector<Pixel> px;         // a copy of the image, or the effect's colours
    std::vector<uint8_t> a, b, c;  // the blur's own
};

// Applies a filter to an image in place. The image must already have room
// for the filter's reach around what is drawn in it.
void apply_filter(const Filter& f, Bitmap* image, FilterScratch* scratch);

// Box blur of premultiplied pixels (4 bytes each) or of an alpha plane
// (1 byte each), `passes` times, as the blur filter does it. Pixels beyond
// the edges count as transparent.
void blur_pixels(Pixel* px, int w, int h, float blur_x, float blur_y, int passes, FilterScratch* scratch);
void blur_plane(uint8_t* a, int w, int h, float blur_x, float blur_y, int passes, FilterScratch* scratch);

namespace raster {
// The width of one box pass for a blur amount (1: no blur), and its
// reach on each side.
int box_width(float blur);
int box_reach(int width);
}  // namespace raster

}  // namespace swf
