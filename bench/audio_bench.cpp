// Sound, single core:
//   audio/mix/mp3/16     sixteen voices of a 44.1 kHz stereo 128 kbit/s MP3
//                        (each decoding on its own) mixed to 44.1 kHz stereo;
//                        the counter core_% is the share of one core it takes
//                        to keep up in real time (target: under 3%)
//   audio/mix/adpcm/16   the same with 22 kHz ADPCM sounds, decoded here
//   load/mp3-5MB         a movie with 5 MB of MP3 (an event sound and a stream
//                        of the same size) loaded, its first frame drawn and a
//                        tick's sound mixed, against the same movie without
//                        the sound: the counter extra_ms is what the sound
//                        adds (target: under 5 ms; sound decodes as it plays)
//
//   taskset -c 1 build/native/bench/audio_bench
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "native/hosts.h"
#include "sounds.h"
#include "swf/player.h"
#include "swfwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Processor time of this thread: the machine is shared.
double thread_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `voices` starts of one looping sound on the first frame.
Bytes voices_movie(int voices, bool mp3) {
    swfw::MovieWriter m(8, 100, 100, 24);
    if (mp3) {
        Bytes file = read_file(std::string(REPO_DIR) + "/tests/native/data/chord44.mp3");
        auto frames = swfw::mp3_frames(file);
        swfw::define_sound(m, 1, {2, 3, true, true}, uint32_t(frames.size() * 1152), swfw::mp3_sound(frames));
    } else {
        std::vector<int16_t> tone = swfw::sine(440, 22050, 44100, 2, 9000, 660);
        swfw::define_sound(m, 1, {1, 2, true, true}, 44100, swfw::adpcm(tone, 2, 4));
    }
    swfw::SoundInfo looped;
    looped.loops = 65535;
    for (int i = 0; i < voices; ++i) swfw::start_sound(m, 1, looped);
    m.show_frame();
    return m.finish(false);
}

void mix(benchmark::State& state, bool mp3) {
    const int voices = int(state.range(0));
    const Bytes movie = voices_movie(voices, mp3);
    swf::Player p;
    native::hosts().attach(p);
    p.load_memory(movie.data(), movie.size());
    std::vector<int16_t> out(2 * 1024);
    int64_t frames = 0;
    double ms = 0;
    for (auto _ : state) {
        double t0 = thread_ms();
        p.mix_audio(out.data(), 1024);
        ms += thread_ms() - t0;
        frames += 1024;
        benchmark::DoNotOptimize(out.data());
    }
    // Processor time over the time the sound lasts.
    state.counters["core_%"] = ms / (double(frames) * 1000 / swf::Player::kAudioRate) * 100;
}

void BM_MixMp3(benchmark::State& state) { mix(state, true); }
void BM_MixAdpcm(benchmark::State& state) { mix(state, false); }

// A shape, and with `sound` an MP3 event sound and a stream of ~2.5 MB each.
Bytes big_movie(bool sound) {
    swfw::MovieWriter m(8, 640, 480, 24);
    swfw::ShapeBuilder s;
    s.style(-1, s.add_fill(swfw::Fill::solid({200, 40, 40})), -1);
    s.rect(0, 0, 640 * 20, 480 * 20);
    m.define_shape(1, s);
    m.place(1, 1);
    if (sound) {
        auto one = swfw::mp3_frames(read_file(std::string(REPO_DIR) + "/tests/native/data/chord44.mp3"));
        std::vector<Bytes> frames;
        while (frames.size() * one[0].size() < 2500000) frames.insert(frames.end(), one.begin(), one.end());
        swfw::define_sound(m, 2, {2, 3, true, true}, uint32_t(frames.size() * 1152), swfw::mp3_sound(frames));
        swfw::start_sound(m, 2);
        auto blocks = swfw::mp3_stream_blocks(frames, 44100, 24);
        swfw::stream_head(m, {2, 3, true, true}, 1837);
        for (const Bytes& b : blocks) {
            swfw::stream_block(m, b);
            m.show_frame();
        }
    } else {
        m.show_frame();
    }
    return m.finish(false);
}

void BM_LoadMp3(benchmark::State& state) {
    const Bytes with = big_movie(true), without = big_movie(false);
    std::vector<swf::Pixel> px(640 * 480);
    std::vector<int16_t> sound;
    auto load = [&](const Bytes& movie) {
        swf::Player p;
        native::hosts().attach(p);
        p.load_memory(movie.data(), movie.size());
        p.render(px.data(), 640, 480, 640);
        sound.clear();
        p.mix_tick_audio(&sound);
    };
    double extra = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        double t0 = thread_ms();
        load(without);
        double t1 = thread_ms();
        load(with);
        double t2 = thread_ms();
        extra += (t2 - t1) - (t1 - t0);
        ++runs;
    }
    state.counters["extra_ms"] = extra / double(std::max<int64_t>(1, runs));
    state.counters["MB"] = double(with.size()) / 1e6;
}

}  // namespace

BENCHMARK(BM_MixMp3)->Name("audio/mix/mp3")->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixAdpcm)->Name("audio/mix/adpcm")->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMp3)->Name("load/mp3-5MB")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
