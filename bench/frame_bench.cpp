// Whole frames through the public player, single core, at 1920x1080 (the
// screen a screen saver fills):
//   frame/demo           the demo movie
//   frame/peer/<test>    each peer visual movie (skipped without the folder),
//                        with their median and worst printed at the end
//   load/...             a ~1.5 MB movie made here (large JPEG and lossless
//                        bitmaps under many gradient shapes), loaded and its
//                        first frame rendered
// A frame row is the time of one tick: advance, then render, averaged over
// the movie's frames as it plays on (looping). Targets: a frame under 8 ms
// (a quarter of a 30 fps frame), loading plus the first frame under 50 ms.
//
//   taskset -c 1 build/native/bench/frame_bench
#include <benchmark/benchmark.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <time.h>
#include <vector>

#include "demo_movie.h"
#include "swf/player.h"
#include "swfwriter.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr double kFrameTargetMs = 8, kLoadTargetMs = 50;

using Bytes = std::vector<uint8_t>;

void frame_bench(benchmark::State& state, std::shared_ptr<const Bytes> movie) {
    swf::Player player;
    if (!player.load_memory(movie->data(), movie->size())) {
        state.SkipWithError("the movie does not load");
        return;
    }
    std::vector<swf::Pixel> pixels(size_t(kW) * kH);
    for (auto _ : state) {
        player.advance();
        player.render(pixels.data(), kW, kH, kW);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["frames"] = player.frame_count();
}

// Photo-like content: soft colour waves with grain, so JPEG gets the
// sizes real pictures get.
Bytes photo_jpeg(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grain(-24, 24);
    Bytes rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                double v = 128 + 90 * std::sin(x * 0.011 * (c + 1) + seed) * std::cos(y * 0.017 + c);
                rgb[(size_t(y) * w + x) * 3 + c] = uint8_t(std::clamp(int(v) + grain(rng), 0, 255));
            }
        }
    }
    Bytes out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<Bytes*>(ctx);
            v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, 3, rgb.data(), 85);
    return out;
}

// Artwork with alpha: a disc of bands with a soft edge and some grain.
std::vector<swfw::Color> artwork(int size, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grain(0, 15);
    std::vector<swfw::Color> px(size_t(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = x - size / 2.0, dy = y - size / 2.0, r = std::sqrt(dx * dx + dy * dy) / (size / 2.0);
            uint8_t a = uint8_t(std::clamp(int((1 - r) * 8 * 255), 0, 255));
            int band = int(r * 12 + std::atan2(dy, dx) * 2) & 3;
            px[size_t(y) * size + x] = {uint8_t(60 * band + grain(rng)), uint8_t(200 - 40 * band + grain(rng)),
                                        uint8_t(120 + grain(rng)), a};
        }
    }
    return px;
}

// 1024x768 stage: three photos filling and overlapping the stage, two
// artwork bitmaps, and 300 gradient and solid shapes over them.
Bytes big_movie(bool compress) {
    using namespace swfw;
    MovieWriter m(8, 1024, 768, 30);
    m.background({0, 0, 0});
    uint16_t id = 1;
    uint16_t depth = 1;
    auto place_bitmap = [&](uint16_t bitmap, int w, int h, const Mat& at) {
        ShapeBuilder s;
        s.style(-1, s.add_fill(Fill::bitmap_fill(bitmap, Mat{20, 0, 0, 20, 0, 0})), -1);
        s.rect(0, 0, w * 20, h * 20);
        m.define_shape(id, s);
        m.place(depth++, id++, at);
    };
    for (int i = 0; i < 3; ++i) {
        uint16_t bitmap = id++;
        m.define_jpeg2(bitmap, photo_jpeg(1024, 768, 7 + i));
        place_bitmap(bitmap, 1024, 768, Mat::srt(1 - 0.2f * i, 1 - 0.2f * i, 0.05f * i, 2000 * i, 1500 * i));
    }
    for (int i = 0; i < 2; ++i) {
        uint16_t bitmap = id++;
        m.define_lossless(bitmap, 400, 400, artwork(400, 3 + i), 2);
        place_bitmap(bitmap, 400, 400, Mat::translate(2000 + 9000 * i, 4000));
    }
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> pos(0, 1024 * 20), col(0, 255), rad(200, 2000);
    for (int i = 0; i < 300; ++i) {
        Color a{uint8_t(col(rng)), uint8_t(col(rng)), uint8_t(col(rng)), 200};
        Color b{uint8_t(col(rng)), uint8_t(col(rng)), uint8_t(col(rng)), 120};
        int r = rad(rng);
        ShapeBuilder s;
        Fill f = i % 3 == 0   ? Fill::solid(a)
                 : i % 3 == 1 ? Fill::linear(Mat::srt(r / 16384.0f, r / 16384.0f, 0.3f * i, 0, 0), {{0, a}, {255, b}})
                              : Fill::radial(Mat::srt(r / 16384.0f, r / 16384.0f, 0, 0, 0), {{0, a}, {255, b}});
        s.style(-1, s.add_fill(f), s.add_line({40, {255, 255, 255, 160}}));
        if (i % 2) s.circle(0, 0, r);
        else s.rect(-r, -r / 2, 2 * r, r);
        m.define_shape(id, s);
        m.place(depth++, id++, Mat::translate(pos(rng), pos(rng) * 3 / 4));
    }
    m.show_frame();
    return m.finish(compress);
}

// Processor time of this thread, like the CPU column: the machine is shared.
double thread_cpu_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Each iteration loads the movie into a new player and renders its first
// frame; the counters split the processor time between the two.
void load_bench(benchmark::State& state, bool compress, bool from_file) {
    Bytes movie = big_movie(compress);
    std::string path = (std::filesystem::temp_directory_path() / "frame_bench_big.swf").string();
    if (from_file) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    }
    std::vector<swf::Pixel> pixels(size_t(kW) * kH);
    double load_ms = 0, render_ms = 0;
    for (auto _ : state) {
        auto player = std::make_unique<swf::Player>();
        double t0 = thread_cpu_ms();
        if (!(from_file ? player->load_file(path) : player->load_memory(movie.data(), movie.size()))) {
            state.SkipWithError("the movie does not load");
            break;
        }
        double t1 = thread_cpu_ms();
        player->render(pixels.data(), kW, kH, kW);
        benchmark::DoNotOptimize(pixels.data());
        render_ms += thread_cpu_ms() - t1;
        load_ms += t1 - t0;
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    if (from_file) std::filesystem::remove(path);
    double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["bytes"] = double(movie.size());
    state.counters["load_ms"] = load_ms / n;
    state.counters["render_ms"] = render_ms / n;
}

// The console report, then the peer movies' median and worst frame and
// every row that misses its target.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // One figure per row: the run itself, or the median of repetitions.
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(single || median)) continue;
            std::string name = run.run_name.str();
            double ms = run.GetAdjustedCPUTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (name.rfind("frame/peer/", 0) == 0) peer_ms_.push_back({ms, name});
            double target = name.rfind("load/", 0) == 0 ? kLoadTargetMs : kFrameTargetMs;
            if (ms > target) missed_.push_back(name + ": " + std::to_string(ms) + " ms");
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (!peer_ms_.empty()) {
            std::sort(peer_ms_.begin(), peer_ms_.end());
            std::printf("peer movies: %zu, median frame %.2f ms, worst %.2f ms (%s)\n", peer_ms_.size(),
                        peer_ms_[peer_ms_.size() / 2].first, peer_ms_.back().first, peer_ms_.back().second.c_str());
        }
        for (const std::string& m : missed_) std::printf("over target: %s\n", m.c_str());
    }

private:
    std::vector<std::pair<double, std::string>> peer_ms_;
    std::vector<std::string> missed_;
};

void register_all() {
    benchmark::RegisterBenchmark("frame/demo", frame_bench, std::make_shared<const Bytes>(swfw::demo_movie()))
        ->Unit(benchmark::kMillisecond);

    std::filesystem::path peer = std::filesystem::path(REPO_DIR) / ".." / "shared" / "peer-tests" / "visual";
    std::vector<std::filesystem::path> movies;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(peer, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == "test.swf") movies.push_back(it->path());
    }
    std::sort(movies.begin(), movies.end());
    for (const auto& path : movies) {
        std::ifstream in(path, std::ios::binary);
        auto bytes = std::make_shared<const Bytes>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string name = path.parent_path().lexically_relative(peer).generic_string();
        benchmark::RegisterBenchmark(("frame/peer/" + name).c_str(), frame_bench, bytes)->Unit(benchmark::kMillisecond);
    }

    // Two seconds each: single loads vary a lot with the state of the heap
    // (how much of it must be mapped afresh).
    for (auto [name, compress, file] : {std::tuple{"load/memory/CWS", true, false},
                                        std::tuple{"load/memory/FWS", false, false},
                                        std::tuple{"load/file/CWS", true, true}}) {
        benchmark::RegisterBenchmark(name, load_bench, compress, file)->Unit(benchmark::kMillisecond)->MinTime(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_all();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
