// Flash 8 effects at 1920x1080: the blur filter over the whole frame, a
// multiply blend of a full-frame layer, and whole frames through the
// player with glowing, shadowed clips (moving, so that every frame filters
// them anew, and standing still, where the cached bitmaps are drawn).
// Each loop also runs held to the plain loops, for the 32-bit program on a
// processor without SSE2.
//
//   taskset -c 1 build/native/bench/effects_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "swf/player.h"
#include "swf/render/bitmap_ops.h"
#include "swf/render/blend.h"
#include "swf/render/filters.h"
#include "swf/render/raster_internal.h"
#include "swfwriter.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// A frame of soft premultiplied content: blobs of colour on transparency.
std::vector<swf::Pixel> content() {
    std::vector<swf::Pixel> px(size_t(kW) * kH);
    std::mt19937 rng(1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int a = (x / 40 + y / 40) % 3 ? 255 : 0;
            uint32_t c = rng() & 0x7f7f7f;
            px[size_t(y) * kW + x] = a ? 0xff000000u | c : 0;
        }
    return px;
}

// range(0): the loops allowed: 2 AVX2, 1 SSE2, 0 plain.
void limit(benchmark::State& state) {
    const swf::raster::Simd levels[] = {swf::raster::Simd::Plain, swf::raster::Simd::SSE2, swf::raster::Simd::AVX2};
    swf::raster::limit_simd(levels[state.range(0)]);
}

void BM_Blur16q3FullFrame(benchmark::State& state) {
    limit(state);
    const std::vector<swf::Pixel> src = content();
    std::vector<swf::Pixel> px;
    swf::FilterScratch s;
    for (auto _ : state) {
        state.PauseTiming();
        px = src;
        state.ResumeTiming();
        swf::blur_pixels(px.data(), kW, kH, 16, 16, 3, &s);
        benchmark::DoNotOptimize(px.data());
    }
    swf::raster::limit_simd(swf::raster::Simd::AVX2);
}
BENCHMARK(BM_Blur16q3FullFrame)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MultiplyFullFrame(benchmark::State& state) {
    limit(state);
    const std::vector<swf::Pixel> layer = content();
    std::vector<swf::Pixel> dst(size_t(kW) * kH, 0xff808080u);
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y)
            swf::blend_span(dst.data() + size_t(y) * kW, layer.data() + size_t(y) * kW, nullptr, kW,
                            swf::BlendMode::Multiply);
        benchmark::DoNotOptimize(dst.data());
    }
    swf::raster::limit_simd(swf::raster::Simd::AVX2);
}
BENCHMARK(BM_MultiplyFullFrame)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// 50 clips of 60x60 px (a circle and a square), each with a glow and a drop
// shadow (unless not `filtered`), on a 1920x1080 stage; with `moving` every
// clip turns a little each frame.
std::vector<uint8_t> glowing_clips(bool moving, bool filtered) {
    swfw::MovieWriter m(8, kW, kH, 30);
    m.background({40, 60, 90});
    swfw::ShapeBuilder s;
    int f = s.add_fill(swfw::Fill::solid({230, 180, 40}));
    s.style(-1, f, -1);
    s.circle(0, 0, 25 * 20);
    s.rect(-30 * 20, 10 * 20, 20 * 20, 20 * 20);
    m.define_shape(1, s);
    swfw::Timeline clip;
    clip.place(1, 1);
    clip.show_frame();
    m.define_sprite(2, clip);
    const int frames = 8;
    for (int frame = 0; frame < frames; ++frame) {
        for (int i = 0; i < 50; ++i) {
            swfw::Place p;
            p.depth = uint16_t(i + 1);
            p.has_matrix = true;
            float turn = moving ? 0.1f * frame : 0;
            p.matrix = swfw::Mat::srt(1, 1, turn + i, (100 + (i % 10) * 180) * 20, (120 + (i / 10) * 200) * 20);
            if (frame == 0) {
                p.id = 2;
                if (filtered)
                    p.filters = {swfw::filter::glow({255, 255, 255, 255}, 8, 8, 1, 1),
                             swfw::filter::drop_shadow({0, 0, 0, 200}, 6, 6, 0.785f, 5, 1, 1)};
            } else {
                p.move = true;
            }
            if (frame == 0 || moving) m.place(p);
        }
        m.show_frame();
    }
    return m.finish(false);
}

void BM_GlowAndShadow50Clips(benchmark::State& state) {
    limit(state);
    swf::Player p;
    std::vector<uint8_t> movie = glowing_clips(state.range(1) == 1, state.range(1) != 2);
    p.load_memory(movie.data(), movie.size());
    std::vector<swf::Pixel> px(size_t(kW) * kH);
    p.render(px.data(), kW, kH, kW);
    for (auto _ : state) {
        p.advance();
        p.render(px.data(), kW, kH, kW);
        benchmark::DoNotOptimize(px.data());
    }
    swf::raster::limit_simd(swf::raster::Simd::AVX2);
}
// range(1): 1 moving (filtered every frame), 0 standing (drawn from the
// cache), 2 standing without filters (what the cache should cost).
BENCHMARK(BM_GlowAndShadow50Clips)
    ->ArgNames({"simd", "clips"})
    ->Args({2, 1})
    ->Args({0, 1})
    ->Args({2, 0})
    ->Args({2, 2})
    ->Unit(benchmark::kMillisecond);

// BitmapData.perlinNoise(128, 128, 4, seed, false, true, 7, false) on 512x512.
void BM_PerlinNoise512x4(benchmark::State& state) {
    swf::Bitmap b;
    b.width = b.height = 512;
    b.pixels.assign(size_t(512) * 512, 0);
    for (auto _ : state) {
        swf::bitmap::perlin_noise(b, true, 128, 128, 4, 7, false, true, 7, false, {});
        benchmark::DoNotOptimize(b.pixels.data());
    }
}
BENCHMARK(BM_PerlinNoise512x4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
