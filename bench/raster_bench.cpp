// The rasterizer against cairo's image backend, one paint kind at a time,
// on a 1920x1080 frame of premultiplied 0xAARRGGBB pixels (the same memory
// layout for both). Each row gives the processor time per frame of cairo,
// of ours with the best loops this processor has (SSE2, AVX2 for bilinear
// sampling), with the SSE2 loops only, and with the plain loops (the 32-bit
// program on a processor without SSE2), ours relative to cairo, and diff:
// the mean channel difference between the two pictures (0..255), to show
// both did the same drawing.
//
//   taskset -c 1 build/native/bench/raster_bench
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <ctime>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "swf/render/raster.h"
#include "swf/render/raster_internal.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// A drawing both renderers can do: path commands and a paint.
struct Cmd {
    enum Op { Move, Line, Quad } op;
    float x, y, cx, cy;
};
using Shape = std::vector<Cmd>;

struct Item {
    Shape shape;
    swf::Paint paint;
};

swf::Path to_path(const Shape& s) {
    swf::Path p;
    for (const Cmd& c : s) {
        if (c.op == Cmd::Move) p.move_to(c.x, c.y);
        else if (c.op == Cmd::Line) p.line_to(c.x, c.y);
        else p.quad_to(c.cx, c.cy, c.x, c.y);
    }
    return p;
}

void cairo_shape(cairo_t* cr, const Shape& s) {
    double px = 0, py = 0;
    for (const Cmd& c : s) {
        if (c.op == Cmd::Move) {
            cairo_close_path(cr);
            cairo_move_to(cr, c.x, c.y);
        } else if (c.op == Cmd::Line) {
            cairo_line_to(cr, c.x, c.y);
        } else {  // the quadratic as the equal cubic
            cairo_curve_to(cr, px + 2.0 / 3 * (c.cx - px), py + 2.0 / 3 * (c.cy - py), c.x + 2.0 / 3 * (c.cx - c.x),
                           c.y + 2.0 / 3 * (c.cy - c.y), c.x, c.y);
        }
        px = c.x, py = c.y;
    }
    cairo_close_path(cr);
}

cairo_matrix_t cairo_of(const swf::Matrix& m) {
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return cm;
}

// Cairo's pattern for one of our paints; the pattern matrix maps device
// space to paint space, the inverse of ours.
cairo_pattern_t* cairo_paint(const swf::Paint& p) {
    if (p.kind == swf::Paint::Solid)
        return cairo_pattern_create_rgba(p.color.r / 255.0, p.color.g / 255.0, p.color.b / 255.0, p.color.a / 255.0);
    cairo_pattern_t* pat;
    swf::Matrix to_device = p.matrix;
    if (p.kind == swf::Paint::GradientPaint) {
        // In the unit square: pixman's fixed-point coordinates lose the
        // focal gradient in the -16384..16384 one.
        to_device = p.matrix * swf::Matrix::scale(16384, 16384);
        const swf::Gradient& g = *p.gradient;
        if (g.kind == swf::Gradient::Linear)
            pat = cairo_pattern_create_linear(-1, 0, 1, 0);
        else
            pat = cairo_pattern_create_radial(g.kind == swf::Gradient::Focal ? g.focal : 0, 0, 0, 0, 0, 1);
        for (const auto& s : g.stops)
            cairo_pattern_add_color_stop_rgba(pat, s.ratio / 255.0, s.color.r / 255.0, s.color.g / 255.0,
                                              s.color.b / 255.0, s.color.a / 255.0);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    } else {
        const swf::Bitmap& b = *p.bitmap;
        cairo_surface_t* img = cairo_image_surface_create_for_data(
            (unsigned char*)b.pixels.data(), CAIRO_FORMAT_ARGB32, b.width, b.height, b.width * 4);
        pat = cairo_pattern_create_for_surface(img);
        cairo_surface_destroy(img);
        cairo_pattern_set_filter(pat, p.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(pat, p.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    }
    cairo_matrix_t m = cairo_of(to_device);
    cairo_matrix_invert(&m);
    cairo_pattern_set_matrix(pat, &m);
    return pat;
}

Shape rect_shape(float x0, float y0, float x1, float y1) {
    return {{Cmd::Move, x0, y0, 0, 0}, {Cmd::Line, x1, y0, 0, 0}, {Cmd::Line, x1, y1, 0, 0}, {Cmd::Line, x0, y1, 0, 0}};
}

// A rotated ellipse from eight quadratic arcs.
void add_ellipse(Shape& s, float cx, float cy, float rx, float ry, float rot) {
    const float k = 1 / std::cos(float(M_PI) / 8), c = std::cos(rot), sn = std::sin(rot);
    auto at = [&](float a, float f, float* x, float* y) {
        float ex = rx * f * std::cos(a), ey = ry * f * std::sin(a);
        *x = cx + c * ex - sn * ey;
        *y = cy + sn * ex + c * ey;
    };
    Cmd m{Cmd::Move, 0, 0, 0, 0};
    at(0, 1, &m.x, &m.y);
    s.push_back(m);
    for (int i = 1; i <= 8; ++i) {
        Cmd q{Cmd::Quad, 0, 0, 0, 0};
        at(float(i * M_PI / 4), 1, &q.x, &q.y);
        at(float((i - 0.5) * M_PI / 4), k, &q.cx, &q.cy);
        s.push_back(q);
    }
}

swf::Paint solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    swf::Paint p;
    p.color = {r, g, b, a};
    return p;
}

// A gradient square turned by 30 degrees, about 1200 px across, centred.
swf::Matrix gradient_matrix() {
    const float s = 600.f / 16384, c = std::cos(0.52f), n = std::sin(0.52f);
    return {c * s, n * s, -n * s, c * s, kW / 2.f, kH / 2.f};
}

swf::Gradient gradient(swf::Gradient::Kind kind) {
    swf::Gradient g;
    g.kind = kind;
    g.focal = 0.6f;
    g.stops = {{0, {250, 40, 30, 255}}, {100, {255, 230, 60, 255}}, {180, {40, 200, 90, 255}}, {255, {20, 40, 200, 255}}};
    return g;
}

swf::Bitmap make_bitmap() {
    swf::Bitmap b{512, 512, std::vector<swf::Pixel>(512 * 512)};
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            uint32_t r = x / 2, g = y / 2, bl = ((x / 32 + y / 32) & 1) ? 220 : 40;
            b.pixels[y * 512 + x] = 0xff000000u | r << 16 | g << 8 | bl;
        }
    b.opaque = true;  // as the decoder marks a bitmap without alpha
    return b;
}

std::vector<Item> curves_scene() {
    std::mt19937 rng(7);
    auto u = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    std::vector<Item> items;
    for (int i = 0; i < 60; ++i) {
        Item it;
        add_ellipse(it.shape, u(0, kW), u(0, kH), u(20, 300), u(20, 300), u(0, 3.14f));
        it.paint = solid(uint8_t(u(0, 255)), uint8_t(u(0, 255)), uint8_t(u(0, 255)), uint8_t(u(128, 255)));
        items.push_back(it);
    }
    return items;
}

std::vector<Item> rects_scene() {
    std::mt19937 rng(11);
    auto u = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    std::vector<Item> items;
    for (int i = 0; i < 500; ++i) {
        float x = u(-50, kW), y = u(-50, kH);
        Item it{rect_shape(x, y, x + u(10, 200), y + u(10, 200)),
                solid(uint8_t(u(0, 255)), uint8_t(u(0, 255)), uint8_t(u(0, 255)), i % 2 ? 255 : 160)};
        items.push_back(it);
    }
    return items;
}

std::vector<Item> frame_scene(const swf::Paint& p) { return {{rect_shape(0, 0, kW, kH), p}}; }

struct Frame {
    std::vector<swf::Pixel> px = std::vector<swf::Pixel>(size_t(kW) * kH, 0xff404040u);
};

void draw_ours(swf::Canvas& cv, const std::vector<Item>& items) {
    for (const Item& it : items) cv.fill_path(to_path(it.shape), swf::FillRule::NonZero, it.paint);
}

void draw_cairo(cairo_t* cr, const std::vector<Item>& items) {
    for (const Item& it : items) {
        cairo_new_path(cr);
        cairo_shape(cr, it.shape);
        cairo_pattern_t* pat = cairo_paint(it.paint);
        cairo_set_source(cr, pat);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
    }
}

struct Case {
    std::string name;
    std::function<void(swf::Canvas&)> ours;
    std::function<void(cairo_t*)> cairo;
};

double thread_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

cairo_t* cairo_for(Frame& f) {
    cairo_surface_t* s =
        cairo_image_surface_create_for_data((unsigned char*)f.px.data(), CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
    cairo_t* cr = cairo_create(s);
    cairo_surface_destroy(s);
    return cr;
}

// Mean channel difference between the two renderers' pictures.
double picture_diff(const Case& c) {
    Frame a, b;
    swf::Canvas cv(a.px.data(), kW, kH, kW);
    c.ours(cv);
    cairo_t* cr = cairo_for(b);
    c.cairo(cr);
    cairo_surface_flush(cairo_get_target(cr));
    cairo_destroy(cr);
    double sum = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        for (int s = 0; s < 32; s += 8) sum += std::abs(int(a.px[i] >> s & 255) - int(b.px[i] >> s & 255));
    return sum / (4.0 * a.px.size());
}

// Each iteration draws the case with cairo and with ours at each level of
// loops (best, SSE2 only, plain), timing each on the thread's processor clock:
// interleaving keeps the ratios fair on a busy machine, where the speed
// of the processor drifts from one second to the next.
void register_case(const Case& c) {
    benchmark::RegisterBenchmark(c.name.c_str(), [c](benchmark::State& state) {
        using swf::raster::Simd;
        Frame fc, fo, fs, fp;
        cairo_t* cr = cairo_for(fc);
        swf::Canvas ours(fo.px.data(), kW, kH, kW), sse2(fs.px.data(), kW, kH, kW), plain(fp.px.data(), kW, kH, kW);
        double t_cairo = 0, t_ours = 0, t_sse2 = 0, t_plain = 0;
        auto timed = [](double* total, Simd level, auto&& draw) {
            swf::raster::limit_simd(level);
            double t0 = thread_ms();
            draw();
            *total += thread_ms() - t0;
        };
        for (auto _ : state) {
            timed(&t_cairo, Simd::AVX2, [&] {
                c.cairo(cr);
                cairo_surface_flush(cairo_get_target(cr));
            });
            timed(&t_ours, Simd::AVX2, [&] { c.ours(ours); });
            timed(&t_sse2, Simd::SSE2, [&] { c.ours(sse2); });
            timed(&t_plain, Simd::Plain, [&] { c.ours(plain); });
        }
        swf::raster::limit_simd(Simd::AVX2);
        cairo_destroy(cr);
        double n = double(state.iterations());
        state.counters["cairo_ms"] = t_cairo / n;
        state.counters["ours_ms"] = t_ours / n;
        state.counters["sse2_ms"] = t_sse2 / n;
        state.counters["plain_ms"] = t_plain / n;
        state.counters["vs_cairo"] = t_ours / t_cairo;
        state.counters["sse2_vs_cairo"] = t_sse2 / t_cairo;
        state.counters["plain_vs_cairo"] = t_plain / t_cairo;
        state.counters["diff"] = picture_diff(c);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    static const swf::Gradient linear = gradient(swf::Gradient::Linear);
    static const swf::Gradient radial = gradient(swf::Gradient::Radial);
    static const swf::Gradient focal = gradient(swf::Gradient::Focal);
    static const swf::Bitmap bitmap = make_bitmap();
    auto gradient_paint = [](const swf::Gradient* g) {
        swf::Paint p;
        p.kind = swf::Paint::GradientPaint;
        p.gradient = g;
        p.matrix = gradient_matrix();
        return p;
    };
    swf::Paint bitmap_paint;
    bitmap_paint.kind = swf::Paint::BitmapPaint;
    bitmap_paint.bitmap = &bitmap;
    {
        // 2.5 times larger, turned by 20 degrees, clamped at its edges.
        const float s = 2.5f, c = std::cos(0.35f), n = std::sin(0.35f);
        bitmap_paint.matrix = {c * s, n * s, -n * s, c * s, 500, -150};
    }

    auto scene = [](std::vector<Item> items) {
        auto shared = std::make_shared<std::vector<Item>>(std::move(items));
        return std::make_pair(std::function<void(swf::Canvas&)>([shared](swf::Canvas& cv) { draw_ours(cv, *shared); }),
                              std::function<void(cairo_t*)>([shared](cairo_t* cr) { draw_cairo(cr, *shared); }));
    };
    auto add = [&](const std::string& name, std::vector<Item> items) {
        auto [o, c] = scene(std::move(items));
        register_case({name, o, c});
    };

    register_case({"frame_fill",
                   [](swf::Canvas& cv) { cv.clear(0xff336699u); },
                   [](cairo_t* cr) {
                       cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                       cairo_set_source_rgb(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0);
                       cairo_paint(cr);
                   }});
    add("solid_rects", rects_scene());
    add("curved_paths", curves_scene());
    add("linear_gradient", frame_scene(gradient_paint(&linear)));
    add("radial_gradient", frame_scene(gradient_paint(&radial)));
    add("focal_gradient", frame_scene(gradient_paint(&focal)));
    add("bilinear_bitmap", frame_scene(bitmap_paint));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
