// Blend modes: how a display object's pixels combine with what lies
// beneath them. Everything but Normal draws the object into a layer of its
// own first and composites that layer with one of these formulas.
#pragma once
#include <cstdint>

#include "swf/render/raster.h"

namespace swf {

// The values of the PlaceObject3 BlendMode byte (0 reads as Normal too).
enum class BlendMode : uint8_t {
    Normal = 1, Layer, Multiply, Screen, Lighten, Darken, Difference, Add, Subtract,
    Invert, Alpha, Erase, Overlay, Hardlight,
};

// The mode of a BlendMode byte; unknown values are Normal.
BlendMode blend_mode_from_byte(int v);
// "normal", "layer", ... as the blendMode property names them; nullptr
// for an unknown mode.
const char* blend_mode_name(BlendMode m);
bool blend_mode_from_name(const char* name, BlendMode* out);

// One premultiplied pixel of a layer blended onto one beneath it.
Pixel blend_pixel(Pixel dst, Pixel src, BlendMode mode);

// dst[i] = src[i] (scaled by cov[i] when cov is given) blended onto dst[i].
void blend_span(Pixel* dst, const Pixel* src, const uint8_t* cov, int n, BlendMode mode);

namespace raster {
// The plain loop and the SSE2 one for the modes that have it (nullptr
// otherwise, or without SSE2), for the tests and the benchmark.
using BlendSpanFn = void (*)(Pixel* dst, const Pixel* src, int n);
BlendSpanFn plain_blend_loop(BlendMode mode);
BlendSpanFn sse2_blend_loop(BlendMode mode);
}  // namespace raster

}  // namespace swf
