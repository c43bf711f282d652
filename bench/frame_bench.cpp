// Whole frames through the public player, single core, at 1920x1080 (the
// screen a screen saver fills):
//   frame/demo           the demo movie
//   frame/clips-500      500 clips, each moved and turned by its own
//                        onEnterFrame script every tick
//   frame/peer/<test>    each peer visual movie (skipped without the folder),
//                        with their median and worst printed at the end
//   script/loop-100k     a frame script looping 100,000 times over
//                        arithmetic, an object's property and a function
//                        call, run by a new player (target 50 ms: 1,000,000
//                        times in 500 ms; a tenth keeps each run well inside
//                        the 3 seconds a tick's scripts get on a busy machine)
//   script/garbage-10k   a tick whose onEnterFrame makes and drops 10,000
//                        objects; the row ends with the ticks played and the
//                        process's resident memory after the warm-up and now,
//                        which must stay flat (run it long, --min-time=300)
//   load/...             a ~1.5 MB movie made here (large JPEG and lossless
//                        bitmaps under many gradient shapes), loaded and its
//                        first frame rendered
//   text/...             2,000 glyphs in text fields of an embedded font and
//                        of the device's _sans at five sizes: a frame once the
//                        glyphs are cached (target 4 ms), and loading with the
//                        first frame (target 20 ms)
// A frame row is the time of one tick: advance, then render, averaged over
// the movie's frames as it plays on (looping). Targets: a frame under 8 ms
// (a quarter of a 30 fps frame), loading plus the first frame under 50 ms.
// Times are the processor time of the thread, as the machine is shared.
//
// It has its own small timing loop, not a benchmark library, so that the
// Windows trees build it too (frame_bench.exe, with the program's flags;
// bench/windows-vs-native.sh runs both).
//
//   taskset -c 1 build/native/bench/frame_bench [--filter=TEXT] [--min-time=S]
//                [--repetitions=N] [--peer=FOLDER]
#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#include <time.h>
#endif

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "demo_movie.h"
#ifdef _WIN32
#include "player/ansi_code_page.h"
#include "player/gdi_font_host.h"
#else
#include "native/hosts.h"
#endif
#include "swf/player.h"
#include "swfwriter.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr double kFrameTargetMs = 8, kLoadTargetMs = 50, kTextFrameTargetMs = 4, kTextFirstTargetMs = 20,
                 kLoopTargetMs = 50;

using Bytes = std::vector<uint8_t>;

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

// 2,000 glyphs: ten fields of 100 letters in an embedded font (a disc and
// a bar each, curves as real glyphs have) and ten in _sans, sizes 10 to 26.
Bytes text_movie() {
    swfw::MovieWriter m(8, kW, kH, 30);
    m.background({250, 250, 240});
    swfw::FontSpec font;
    font.name = "Bench";
    for (int c = 'a'; c <= 'z'; ++c) {
        swfw::FontGlyph g;
        g.code = uint16_t(c);
        g.advance = 560 + (c % 5) * 40;
        int f = g.shape.add_fill(swfw::Fill::solid({0, 0, 0}));
        g.shape.style(-1, f, -1);
        g.shape.circle(280, -300, 180 + (c % 7) * 15);
        g.shape.rect(40 + (c % 3) * 60, -720, 90, 720);
        font.glyphs.push_back(g);
    }
    font.glyphs.push_back({swfw::ShapeBuilder(), ' ', 300});
    m.define_font(1, font);
    swfw::FontSpec sans;
    sans.name = "_sans";
    sans.layout = false;
    m.define_font(2, sans);
    std::string words;
    for (int i = 0; words.size() < 100; ++i) words += std::string(1, char('a' + (i * 7) % 26)) + (i % 6 == 5 ? " " : "");
    words.resize(100);
    const int sizes[] = {10, 14, 18, 22, 26};
    for (int i = 0; i < 20; ++i) {
        swfw::EditText e;
        e.font = i < 10 ? 1 : 2;
        e.use_outlines = i < 10;
        e.height = sizes[i % 5] * 20;
        e.xmin = (i % 2) * 960 * 20 + 200;
        e.xmax = e.xmin + 940 * 20;
        e.ymin = (i / 2) * 108 * 20;
        e.ymax = e.ymin + 106 * 20;
        e.word_wrap = e.multiline = true;
        e.has_color = true;
        e.color = {uint8_t(i * 12), 40, 90, 255};
        e.has_text = true;
        e.text = words;
        m.define_edit_text(uint16_t(10 + i), e);
        m.place(uint16_t(i + 1), uint16_t(10 + i));
    }
    m.show_frame();
    return m.finish(true);
}

// The machine's fonts and code page, as the program and the tools give them.
void attach_hosts(swf::Player& p) {
#ifdef _WIN32
    static player::GdiFontHost fonts;
    static player::AnsiCodePage code_page;
    p.set_font_host(&fonts);
    p.set_code_page(&code_page);
#else
    native::hosts().attach(p);
#endif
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

// Processor time of this thread in milliseconds. Windows counts it in
// scheduler ticks, which the runs of at least a second make up for.
double thread_cpu_ms() {
#ifdef _WIN32
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    auto ms = [](FILETIME t) { return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
#else
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
#endif
}

// Page faults of this thread so far (minor ones: memory the system hands
// out for the first time); Windows does not count them per thread.
double thread_page_faults() {
#ifdef _WIN32
    return 0;
#else
    rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_minflt);
#endif
}

// The process's resident memory in megabytes; Windows' needs psapi, which
// the bench does not link, so it says 0 there.
double resident_mb() {
#ifdef _WIN32
    return 0;
#else
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
#endif
}

struct Options {
    std::string filter;
    double min_time_s = 1;
    int repetitions = 1;
    std::string peer = std::string(REPO_DIR) + "/../shared/peer-tests/visual";
};

// One row: `step` is one iteration; it may add to named figures (per
// iteration) that are printed beside the time.
struct Row {
    std::string name;
    std::function<bool()> setup;  // false: the row cannot run
    std::function<void(std::vector<std::pair<std::string, double>>*)> step;
    double target_ms;
    // Figures about the whole run rather than per iteration, added after it.
    std::function<void(std::vector<std::pair<std::string, double>>*)> finish = nullptr;
};

struct Result {
    double ms = 0;
    long iterations = 0;
    std::vector<std::pair<std::string, double>> figures;
};

Result run_row(Row& row, double min_time_s) {
    Result r;
    row.step(&r.figures);  // warm-up: first allocations, caches
    r.figures.clear();
    double t0 = thread_cpu_ms(), t = t0;
    while ((t - t0) < min_time_s * 1000 || r.iterations < 2) {
        row.step(&r.figures);
        ++r.iterations;
        t = thread_cpu_ms();
    }
    r.ms = (t - t0) / double(r.iterations);
    for (auto& f : r.figures) f.second /= double(r.iterations);
    if (row.finish) row.finish(&r.figures);
    return r;
}

void add(std::vector<std::pair<std::string, double>>* figures, const std::string& name, double v) {
    for (auto& f : *figures) {
        if (f.first == name) {
            f.second += v;
            return;
        }
    }
    figures->push_back({name, v});
}

// 500 clips of a square on a 1920x1080 stage; a frame script gives each
// of them an onEnterFrame function that moves it along (wrapping at the
// right edge) and turns it.
Bytes clips_movie() {
    swfw::MovieWriter m(8, kW, kH, 30);
    swfw::ShapeBuilder square;
    square.style(-1, square.add_fill(swfw::Fill::solid({40, 120, 220, 255})), -1);
    square.rect(-400, -400, 800, 800);
    m.define_shape(1, square);
    swfw::Timeline sprite;
    sprite.place(1, 1);
    sprite.show_frame();
    m.define_sprite(2, sprite);
    // this[prop] = (this[prop] + step) % wrap
    auto step = [](swfw::Actions& a, const char* prop, double by, double wrap) {
        a.push("this").op(0x1C).push(prop);
        a.push("this").op(0x1C).push(prop).op(0x4E).push(by).op(0x47).push(wrap).op(0x3F);
        a.op(0x4F);
    };
    swfw::Actions body;
    step(body, "_x", 3, kW);
    step(body, "_rotation", 5, 360);
    std::vector<uint8_t> code = body.bytes();
    code.pop_back();  // no End inside a function
    swfw::Actions script;
    script.push("move").op(0x9B, {0, 0, 0, uint8_t(code.size()), uint8_t(code.size() >> 8)}).raw(code).op(0x1D);
    for (int i = 0; i < 500; ++i) {
        swfw::Place p;
        p.depth = uint16_t(i + 1);
        p.id = 2;
        p.name = "c" + std::to_string(i);
        p.has_matrix = true;
        p.matrix = swfw::Mat::translate((i % 25) * 76 * 20 + 800, (i / 25) * 53 * 20 + 800);
        m.place(p);
        script.push(p.name).op(0x1C).push("onEnterFrame").push("move").op(0x1C).op(0x4F);
    }
    m.action(script);
    m.show_frame();
    m.show_frame();
    return m.finish(false);
}

// A frame row: the player made once, each step one tick.
Row frame_row(const std::string& name, std::shared_ptr<const Bytes> movie, double target_ms = kFrameTargetMs) {
    auto player = std::make_shared<swf::Player>();
    auto pixels = std::make_shared<std::vector<swf::Pixel>>();
    return {name,
            [=] {
                pixels->resize(size_t(kW) * kH);
                attach_hosts(*player);
                return player->load_memory(movie->data(), movie->size());
            },
            [=](std::vector<std::pair<std::string, double>>*) {
                player->advance();
                player->render(pixels->data(), kW, kH, kW);
            },
            target_ms};
}

// Text: a new player loads the text movie and renders its first frame,
// every glyph drawn for the first time.
Row first_text_frame_row() {
    auto movie = std::make_shared<Bytes>();
    auto pixels = std::make_shared<std::vector<swf::Pixel>>();
    auto setup = [=] {
        pixels->resize(size_t(kW) * kH);
        *movie = text_movie();
        return true;
    };
    auto step = [=](std::vector<std::pair<std::string, double>>*) {
        swf::Player player;
        attach_hosts(player);
        player.load_memory(movie->data(), movie->size());
        player.render(pixels->data(), kW, kH, kW);
    };
    return {"text/first_frame", setup, step, kTextFirstTargetMs};
}

// A load row: each step loads the movie into a new player and renders its
// first frame; load_ms and render_ms split the time.
Row load_row(const std::string& name, bool compress, bool from_file) {
    auto movie = std::make_shared<Bytes>();
    auto pixels = std::make_shared<std::vector<swf::Pixel>>();
    std::string path = (std::filesystem::temp_directory_path() / "frame_bench_big.swf").string();
    auto setup = [=] {
        pixels->resize(size_t(kW) * kH);
        *movie = big_movie(compress);
        if (from_file)
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(movie->data()), std::streamsize(movie->size()));
        swf::Player p;
        return from_file ? p.load_file(path) : p.load_memory(movie->data(), movie->size());
    };
    auto step = [=](std::vector<std::pair<std::string, double>>* figures) {
        auto player = std::make_unique<swf::Player>();
        attach_hosts(*player);
        double f0 = thread_page_faults(), t0 = thread_cpu_ms();
        from_file ? player->load_file(path) : player->load_memory(movie->data(), movie->size());
        double t1 = thread_cpu_ms();
        player->render(pixels->data(), kW, kH, kW);
        double t2 = thread_cpu_ms(), f1 = thread_page_faults();
        add(figures, "load_ms", t1 - t0);
        add(figures, "render_ms", t2 - t1);
        add(figures, "page_faults", f1 - f0);
        add(figures, "bytes", double(movie->size()));
    };
    return {name, setup, step, kLoadTargetMs};
}

// `while (var < limit) { body; var++; }` as action bytes without End, the
// variable named by constant `var` of the pool (as compilers write names).
std::vector<uint8_t> counted_loop(uint16_t var, double limit, const swfw::Actions& body) {
    auto without_end = [](const swfw::Actions& a) {
        std::vector<uint8_t> b = a.bytes();
        b.pop_back();
        return b;
    };
    std::vector<uint8_t> test = without_end(swfw::Actions().push_constant(var).op(0x1C).push(limit).op(0x48).op(0x12));
    std::vector<uint8_t> rest = without_end(body);
    std::vector<uint8_t> step =
        without_end(swfw::Actions().push_constant(var).push_constant(var).op(0x1C).op(0x50).op(0x1D));
    rest.insert(rest.end(), step.begin(), step.end());
    auto offset = [](int v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    const int branch = 5;  // If and Jump: code, length and a 16-bit offset
    std::vector<uint8_t> leave = without_end(swfw::Actions().op(0x9D, offset(int(rest.size()) + branch)));
    std::vector<uint8_t> back = without_end(
        swfw::Actions().op(0x99, offset(-int(test.size() + branch + rest.size() + branch))));
    std::vector<uint8_t> out = test;
    for (const auto* part : {&leave, &rest, &back}) out.insert(out.end(), part->begin(), part->end());
    return out;
}

// function f(x) { return x + 1; }  o = {v: 0}; i = 0;
// while (i < 100000) { o.v = f(o.v) * 3 % 1000 + i; i++; }  trace(o.v);
Bytes loop_movie() {
    enum : uint16_t { O, V, I, F, X, OBJECT };
    swfw::MovieWriter m(8, 100, 100, 30);
    swfw::Actions body;
    body.push_constant(O).op(0x1C).push_constant(V);
    body.push_constant(O).op(0x1C).push_constant(V).op(0x4E).push(1).push_constant(F).op(0x3D);
    body.push(3).op(0x0C).push(1000).op(0x3F).push_constant(I).op(0x1C).op(0x47).op(0x4F);
    std::vector<uint8_t> f = swfw::Actions().push_constant(X).op(0x1C).push(1).op(0x47).op(0x3E).bytes();
    f.pop_back();
    swfw::Actions script;
    script.constant_pool({"o", "v", "i", "f", "x", "Object"});
    script.op(0x9B, {'f', 0, 1, 0, 'x', 0, uint8_t(f.size()), uint8_t(f.size() >> 8)}).raw(f);
    script.push_constant(O).push(0).push_constant(OBJECT).op(0x40).op(0x1D);
    script.push_constant(O).op(0x1C).push_constant(V).push(0).op(0x4F).push_constant(I).push(0).op(0x1D);
    script.raw(counted_loop(I, 1e5, body));
    script.push_constant(O).op(0x1C).push_constant(V).op(0x4E).trace().stop();
    m.action(script);
    m.show_frame();
    return m.finish(false);
}

// _root.onEnterFrame = function () { var i = 0; while (i < 10000) { var o = {}; o.a = i; i++; } };
Bytes garbage_movie() {
    enum : uint16_t { O, A, I, OBJECT, ROOT, ON_ENTER_FRAME };
    swfw::MovieWriter m(8, 100, 100, 30);
    swfw::Actions body;
    body.push_constant(O).push(0).push_constant(OBJECT).op(0x40).op(0x3C);
    body.push_constant(O).op(0x1C).push_constant(A).push_constant(I).op(0x1C).op(0x4F);
    swfw::Actions make;
    make.push_constant(I).push(0).op(0x3C).raw(counted_loop(I, 10000, body));
    std::vector<uint8_t> code = make.bytes();
    code.pop_back();
    swfw::Actions script;
    script.constant_pool({"o", "a", "i", "Object", "_root", "onEnterFrame"});
    script.push_constant(ROOT).op(0x1C).push_constant(ON_ENTER_FRAME);
    script.op(0x9B, {0, 0, 0, uint8_t(code.size()), uint8_t(code.size() >> 8)}).raw(code).op(0x4F);
    m.action(script);
    m.show_frame();
    return m.finish(false);
}

// The loop: each step a new player runs it; `completed` is 1 when the loop
// ran to its end (the trace came) rather than being stopped as too long.
Row loop_row() {
    auto movie = std::make_shared<Bytes>();
    auto setup = [=] {
        *movie = loop_movie();
        return true;
    };
    auto step = [=](std::vector<std::pair<std::string, double>>* figures) {
        swf::Player player;
        bool traced = false;
        player.set_trace_handler([&traced](const std::string&) { traced = true; });
        player.load_memory(movie->data(), movie->size());
        add(figures, "completed", traced ? 1 : 0);
    };
    return {"script/loop-100k", setup, step, kLoopTargetMs};
}

// The garbage: one player ticks on; resident memory after the warm-up and
// at the end, with the ticks played in between.
Row garbage_row() {
    auto player = std::make_shared<swf::Player>();
    auto movie = std::make_shared<Bytes>();
    auto ticks = std::make_shared<long>(0);
    auto first_mb = std::make_shared<double>(0);
    auto setup = [=] {
        *movie = garbage_movie();
        return player->load_memory(movie->data(), movie->size());
    };
    auto step = [=](std::vector<std::pair<std::string, double>>*) {
        player->advance();
        if (++*ticks == 2) *first_mb = resident_mb();
    };
    auto finish = [=](std::vector<std::pair<std::string, double>>* figures) {
        figures->push_back({"ticks", double(*ticks)});
        figures->push_back({"resident_mb_at_tick_2", *first_mb});
        figures->push_back({"resident_mb", resident_mb()});
    };
    // No time target: what it measures is the memory.
    return {"script/garbage-10k", setup, step, std::numeric_limits<double>::infinity(), finish};
}

std::vector<Row> all_rows(const Options& o) {
    std::vector<Row> rows;
    rows.push_back(frame_row("frame/demo", std::make_shared<const Bytes>(swfw::demo_movie())));
    rows.push_back(frame_row("frame/clips-500", std::make_shared<const Bytes>(clips_movie())));
    std::vector<std::filesystem::path> movies;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(o.peer, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == "test.swf") movies.push_back(it->path());
    }
    std::sort(movies.begin(), movies.end());
    for (const auto& path : movies) {
        std::ifstream in(path, std::ios::binary);
        auto bytes = std::make_shared<const Bytes>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string name = path.parent_path().lexically_relative(o.peer).generic_string();
        rows.push_back(frame_row("frame/peer/" + name, bytes));
    }
    rows.push_back(frame_row("text/frame", std::make_shared<const Bytes>(text_movie()), kTextFrameTargetMs));
    rows.push_back(first_text_frame_row());
    rows.push_back(loop_row());
    rows.push_back(garbage_row());
    rows.push_back(load_row("load/memory/CWS", true, false));
    rows.push_back(load_row("load/memory/FWS", false, false));
    rows.push_back(load_row("load/file/CWS", true, true));
    return rows;
}

bool parse_args(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* key) {
            size_t n = std::strlen(key);
            return a.compare(0, n, key) == 0 ? a.c_str() + n : nullptr;
        };
        if (const char* v = value("--filter=")) o->filter = v;
        else if (const char* v = value("--min-time=")) o->min_time_s = std::atof(v);
        else if (const char* v = value("--repetitions=")) o->repetitions = std::max(1, std::atoi(v));
        else if (const char* v = value("--peer=")) o->peer = v;
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse_args(argc, argv, &o)) {
        std::fprintf(stderr, "usage: frame_bench [--filter=TEXT] [--min-time=SECONDS] [--repetitions=N] [--peer=FOLDER]\n");
        return 2;
    }
    std::vector<std::pair<double, std::string>> peer_ms;
    std::vector<std::string> missed;
    std::printf("%-60s %10s %8s\n", "row", "cpu ms", "iters");
    for (Row& row : all_rows(o)) {
        if (row.name.find(o.filter) == std::string::npos) continue;
        if (!row.setup()) {
            std::printf("%-60s does not load\n", row.name.c_str());
            continue;
        }
        // With repetitions, the row's figures are those of the median run.
        std::vector<Result> runs;
        for (int i = 0; i < o.repetitions; ++i) runs.push_back(run_row(row, o.min_time_s));
        std::sort(runs.begin(), runs.end(), [](const Result& a, const Result& b) { return a.ms < b.ms; });
        const Result& r = runs[runs.size() / 2];
        std::printf("%-60s %10.2f %8ld", row.name.c_str(), r.ms, r.iterations);
        for (const auto& f : r.figures) std::printf("  %s %.4g", f.first.c_str(), f.second);
        if (runs.size() > 1) std::printf("  (runs %.2f to %.2f)", runs.front().ms, runs.back().ms);
        std::printf("\n");
        std::fflush(stdout);
        if (row.name.rfind("frame/peer/", 0) == 0) peer_ms.push_back({r.ms, row.name});
        if (r.ms > row.target_ms) missed.push_back(row.name + ": " + std::to_string(r.ms) + " ms");
    }
    if (!peer_ms.empty()) {
        std::sort(peer_ms.begin(), peer_ms.end());
        std::printf("peer movies: %zu, median frame %.2f ms, worst %.2f ms (%s)\n", peer_ms.size(),
                    peer_ms[peer_ms.size() / 2].first, peer_ms.back().first, peer_ms.back().second.c_str());
    }
    for (const std::string& m : missed) std::printf("over target: %s\n", m.c_str());
    return 0;
}
