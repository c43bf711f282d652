// swf/render owns drawing: the rasterizer, its paints and strokes, the
// SIMD loops, masks, and the walk that draws a movie's display list.
//
// The rasterizer: anti-aliased paths filled with the non-zero rule, painted
// with solid colours, gradients or bitmaps, composited source-over into a
// premultiplied 32-bit pixel buffer. Portable C++, no platform headers.
//
// Coordinates given to the rasterizer are device pixels (floats); the caller
// has already applied the display-object matrix to the path. Paint matrices
// map paint space (gradient square / bitmap pixels) to device pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace swf {

// 0xAARRGGBB in a uint32_t, premultiplied alpha: the layout of a 32-bit
// top-down Windows DIB and easy to turn into RGBA for PNG files.
using Pixel = uint32_t;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty (the SWF MATRIX record's
// ScaleX, RotateSkew0, RotateSkew1, ScaleY, TranslateX, TranslateY).
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Matrix translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // this applied after `inner`: result(p) = this(inner(p))
    Matrix operator*(const Matrix& inner) const;
    bool invert(Matrix* out) const;  // false when singular
    void apply(float x, float y, float* ox, float* oy) const {
        *ox = a * x + c * y + tx;
        *oy = b * x + d * y + ty;
    }
};

// SWF CXFORM with alpha: channel' = channel * mul + add, add in 0..255 units.
struct ColorTransform {
    float mul[4] = {1, 1, 1, 1};  // r, g, b, a
    float add[4] = {0, 0, 0, 0};
    // this applied after `inner`
    ColorTransform operator*(const ColorTransform& inner) const;
    Rgba apply(Rgba c) const;
    bool is_identity() const;
};

// A path in device pixels: contours of lines and quadratic curves.
struct Path {
    enum Verb : uint8_t { Move, Line, Quad };
    std::vector<Verb> verbs;
    std::vector<float> pts;  // x,y pairs: Move 1, Line 1, Quad 2 (control, end)
    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float cx, float cy, float x, float y);
    void clear() { verbs.clear(); pts.clear(); }
    bool empty() const { return verbs.empty(); }
    // Appends `other` transformed by m.
    void append(const Path& other, const Matrix& m);
    // The rectangle x0,y0 - x1,y1 mapped by m, closed (so it also strokes whole).
    static Path rect(float x0, float y0, float x1, float y1, const Matrix& m = Matrix());
};

struct GradientStop {
    uint8_t ratio;  // 0..255
    Rgba color;
};

struct Gradient {
    enum Kind : uint8_t { Linear, Radial, Focal };
    enum Spread : uint8_t { Pad, Reflect, Repeat };
    enum Interp : uint8_t { RGB, LinearRGB };
    Kind kind = Linear;
    Spread spread = Pad;
    Interp interp = RGB;
    float focal = 0;  // -1..1, Focal only
    std::vector<GradientStop> stops;
};

// Decoded bitmap: premultiplied pixels, row-major, width*height.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    bool opaque = false;  // every alpha is 255: fully covered pixels skip blending
};

struct Paint {
    enum Kind : uint8_t { Solid, GradientPaint, BitmapPaint };
    Kind kind = Solid;
    Rgba color;                           // Solid (straight alpha)
    const Gradient* gradient = nullptr;   // GradientPaint: gradient square is -16384..16384 in paint space
    const Bitmap* bitmap = nullptr;       // BitmapPaint: paint space is bitmap pixels
    Matrix matrix;                        // paint space -> device pixels
    bool repeat = false;                  // bitmap: repeat (true) or clamp to edge (false)
    bool smooth = true;                   // bitmap: bilinear (true) or nearest (false)
    ColorTransform cxform;                // applied to the paint's colours
};

enum class FillRule { NonZero, EvenOdd };
enum class BlendMode : uint8_t;  // blend.h

struct StrokeStyle {
    enum Cap : uint8_t { RoundCap, NoCap, SquareCap };
    enum Join : uint8_t { RoundJoin, BevelJoin, MiterJoin };
    float width = 1;      // device pixels; below 1 is drawn as a 1-pixel hairline
    Cap start_cap = RoundCap, end_cap = RoundCap;
    Join join = RoundJoin;
    float miter_limit = 3;
};

// Outline of a stroked path as a fillable (non-zero) path, in device pixels.
Path stroke_path(const Path& path, const StrokeStyle& style);

// A target pixel buffer with an optional stack of clip masks.
class Canvas {
public:
    Canvas(Pixel* pixels, int width, int height, int stride_pixels);
    // Draws into another buffer from now on, keeping the scratch memory (and
    // the mask buffers while the size stays), so a player that renders every
    // frame allocates nothing per frame.
    void retarget(Pixel* pixels, int width, int height, int stride_pixels);

    int width() const { return width_; }
    int height() const { return height_; }

    void set_antialias(bool on) { antialias_ = on; }
    void clear(Pixel p);
    void fill_path(const Path& path, FillRule rule, const Paint& paint);
    // Blends a w x h coverage map (a byte a pixel, rows one after another)
    // with its top left at pixel (x, y), in a solid paint: text glyphs drawn
    // once and kept. Other paints draw nothing.
    void fill_coverage(const uint8_t* cov, int w, int h, int x, int y, const Paint& paint);

    // Draws a layer (premultiplied, its corner at x, y) through its colour
    // transform with a blend mode (blend.h), through the masks in force.
    void composite(const Bitmap& layer, int x, int y, BlendMode mode, const ColorTransform& cx);

    // Masks: between begin_mask and end_mask, fill_path draws into a new
    // coverage mask instead of the pixels; afterwards every fill is
    // multiplied by the intersection of all pushed masks until pop_mask.
    void begin_mask();
    void end_mask();
    void pop_mask();
    // Pushes a mask of the path filled (non-zero) at full coverage; pop_mask ends it.
    void push_clip(const Path& p);

private:
    Pixel* px_;
    int width_, height_, stride_;
    bool antialias_ = true;
    // Implementation state (coverage scratch, masks) is the rasterizer's own.
    struct Impl;
    Impl* impl_ = nullptr;
public:
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

}  // namespace swf
