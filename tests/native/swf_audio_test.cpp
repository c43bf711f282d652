// Sound: the decoders against known data, the mixer's sound info on short
// synthetic sounds, stream sound on the timeline and the pace it sets, and
// damaged sound data.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "native/mp3_decoder.h"
#include "sounds.h"
#include "swf/audio/audio.h"
#include "swf/audio/decoders.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;

namespace {

const double kPi = 3.14159265358979323846;

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every frame a decoder gives, left and right interleaved.
std::vector<int16_t> decode_all(swf::audio::Decoder& d) {
    std::vector<int16_t> out;
    int16_t buf[2 * 333];
    while (size_t n = d.read(buf, 333)) out.insert(out.end(), buf, buf + 2 * n);
    return out;
}

// Plays `ticks` ticks (the first frame included) and returns the sound.
std::vector<int16_t> play(swf::Player& p, int ticks) {
    std::vector<int16_t> out;
    for (int i = 0; i < ticks; ++i) {
        if (i > 0) p.advance();
        p.mix_tick_audio(&out);
    }
    return out;
}

std::vector<int16_t> channel(const std::vector<int16_t>& stereo, int c) {
    std::vector<int16_t> out;
    for (size_t i = size_t(c); i < stereo.size(); i += 2) out.push_back(stereo[i]);
    return out;
}

// The strongest frequency in the signal, searched in 1 Hz steps.
double dominant_hz(const std::vector<int16_t>& s, int rate, double lo = 50, double hi = 4000) {
    double best = 0, best_power = -1;
    for (double f = lo; f <= hi; f += 1) {
        double re = 0, im = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            re += s[i] * std::cos(2 * kPi * f * double(i) / rate);
            im += s[i] * std::sin(2 * kPi * f * double(i) / rate);
        }
        if (re * re + im * im > best_power) {
            best_power = re * re + im * im;
            best = f;
        }
    }
    return best;
}

double snr_db(const std::vector<int16_t>& want, const std::vector<int16_t>& got) {
    double sig = 0, err = 0;
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        sig += double(want[i]) * want[i];
        err += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
    }
    return 10 * std::log10(sig / std::max(err, 1.0));
}

// ADPCM written bit by bit: the code size, then per packet the first
// sample and step index of each channel, then codes.
std::vector<uint8_t> bits(std::initializer_list<std::pair<uint32_t, int>> fields) {
    Buffer b;
    for (auto f : fields) b.ub(f.first, f.second);
    b.align();
    return b.data;
}

TEST(SwfAudio, AdpcmKnownVectors) {
    // Each case fills whole bytes, so no padding bits decode as a code.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool stereo;
        std::vector<int16_t> want;  // interleaved stereo
    } cases[] = {
        // 2 bits, step 19: +(19/2 + 19), -(23/2), -(21/2 + 21), +(25/2)
        {"2-bit", bits({{0, 2}, {1000, 16}, {10, 6}, {1, 2}, {2, 2}, {3, 2}, {0, 2}}), false,
         {1000, 1000, 1028, 1028, 1017, 1017, 986, 986, 998, 998}},
        // 3 bits at the top of the header's index range: clamped
        {"3-bit clamps", bits({{1, 2}, {32000, 16}, {63, 6}, {3, 3}, {7, 3}, {0, 2}}), false,
         {32000, 32000, 32767, 32767, 25018, 25018}},
        // 4 bits: +11 (index +8), -2 (index -1), +15, +26/8
        {"4-bit", bits({{2, 2}, {0, 16}, {0, 6}, {7, 4}, {8, 4}, {4, 4}, {0, 4}}), false,
         {0, 0, 11, 11, 9, 9, 24, 24, 26, 26}},
        // 5 bits, stereo: channels interleaved, each with its own step
        {"5-bit stereo", bits({{3, 2}, {0, 16}, {0, 6}, {uint16_t(-1), 16}, {1, 6}, {15, 5}, {17, 5}, {0, 2}}), true,
         {0, -1, 11, -2}},
        // A code cut off by the end of the data is not played.
        {"cut", bits({{3, 2}, {5, 16}, {0, 6}, {1, 5}, {0, 3}}), false, {5, 5, 5, 5}},
        // Too short for a packet header: nothing.
        {"no header", bits({{2, 2}, {5, 14}}), false, {}},
        {"empty", {}, false, {}},
    };
    for (const Case& c : cases) {
        auto d = swf::audio::make_adpcm_decoder(c.data.data(), c.data.size(), c.stereo, 11025);
        EXPECT_EQ(decode_all(*d), c.want) << c.name;
    }
}

TEST(SwfAudio, AdpcmRoundTripAcrossPackets) {
    // 10000 frames span three packets; more bits, less noise.
    const double min_snr[] = {3, 9, 15, 20};
    for (int channels = 1; channels <= 2; ++channels) {
        std::vector<int16_t> tone = sine(440, 22050, 10000, channels, 12000, 660);
        for (int b = 2; b <= 5; ++b) {
            std::vector<uint8_t> data = adpcm(tone, channels, b);
            auto d = swf::audio::make_adpcm_decoder(data.data(), data.size(), channels == 2, 22050);
            std::vector<int16_t> got = decode_all(*d);
            // The last byte's padding may decode as one more frame.
            ASSERT_GE(got.size(), 20000u) << b;
            ASSERT_LE(got.size(), 20002u) << b;
            std::vector<int16_t> want = channels == 2 ? tone : std::vector<int16_t>();
            if (channels == 1)
                for (int16_t s : tone) want.insert(want.end(), {s, s});
            EXPECT_GT(snr_db(want, got), min_snr[b - 2]) << channels << " channels, " << b << " bits";
        }
    }
}

TEST(SwfAudio, PcmFormats) {
    std::vector<int16_t> s = {0, 1000, -1000, 32767, -32768, 256};
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool is16, stereo;
        std::vector<int16_t> want;
    } cases[] = {
        {"16-bit mono", pcm16(s), true, false, {0, 0, 1000, 1000, -1000, -1000, 32767, 32767, -32768, -32768, 256, 256}},
        {"16-bit stereo", pcm16(s), true, true, s},
        {"8-bit unsigned", {128, 255, 0, 129}, false, false, {0, 0, 32512, 32512, -32768, -32768, 256, 256}},
        {"odd byte dropped", {1, 2, 3}, true, false, {0x0201, 0x0201}},
    };
    for (const Case& c : cases) {
        auto d = swf::audio::make_pcm_decoder(c.data.data(), c.data.size(), c.is16, c.stereo, 44100);
        EXPECT_EQ(decode_all(*d), c.want) << c.name;
    }
}

std::string data_file(const char* name) { return std::string(TEST_DATA_DIR) + "/" + name; }

// libmpg123 straight on the file: the reference the engine must match.
std::vector<int16_t> reference_mp3(const std::vector<uint8_t>& file) {
    auto dec = native::make_mp3_decoder(22050, 1);
    std::vector<int16_t> pcm;
    EXPECT_TRUE(dec && dec->decode(file.data(), file.size(), &pcm));
    return pcm;
}

TEST(SwfAudio, Mp3EventSoundMatchesReferenceDecode) {
    std::vector<uint8_t> file = read_file(data_file("tone880.mp3"));
    ASSERT_FALSE(file.empty());
    std::vector<int16_t> ref = reference_mp3(file);
    ASSERT_GT(ref.size(), 40000u);
    // The sound as DefineSound holds it: seek samples, then frames; the
    // declared count trims the end.
    swf::SoundDef def;
    def.format.codec = swf::SoundCodec::Mp3;
    def.format.rate = 22050;
    def.mp3_skip = 1105;
    def.sample_count = 30000;
    def.data = file;
    auto d = swf::audio::make_sound_decoder(def, &native::make_mp3_decoder);
    EXPECT_EQ(d->rate(), 22050);
    std::vector<int16_t> got = channel(decode_all(*d), 0);
    std::vector<int16_t> want(ref.begin() + 1105, ref.begin() + 1105 + 30000);
    EXPECT_EQ(got, want);

    // No decoder: the same length in silence.
    auto silent = swf::audio::make_sound_decoder(def, nullptr);
    std::vector<int16_t> quiet = decode_all(*silent);
    EXPECT_EQ(quiet.size(), 60000u);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t s) { return s == 0; }));
}

TEST(SwfAudio, Mp3FramesFound) {
    std::vector<uint8_t> file = read_file(data_file("tone880.mp3"));
    ASSERT_FALSE(file.empty());
    swf::audio::Mp3Frame f;
    ASSERT_EQ(swf::audio::find_mp3_frame(file.data(), file.size(), 0, &f), 0u);
    EXPECT_EQ(f.rate, 22050);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.samples, 576);
    // Junk and an ID3 tag before the first frame are passed over.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4, 0xFF, 0xFB, 0, 0, 0x17, 0xFF, 0xFF};
    size_t before = tagged.size();
    tagged.insert(tagged.end(), file.begin(), file.end());
    EXPECT_EQ(swf::audio::find_mp3_frame(tagged.data(), tagged.size(), 0, &f), before);
    EXPECT_EQ(swf::audio::find_mp3_frame(file.data(), 100, 0, &f), 0u);  // a cut frame still starts there
    std::vector<uint8_t> junk(500, 0xFF);
    EXPECT_EQ(swf::audio::find_mp3_frame(junk.data(), junk.size(), 0, &f), junk.size());
}

// What a host decoder's output must hold: every whole frame's samples,
// whatever the bit rate; a cut last frame is not counted.
TEST(SwfAudio, Mp3PcmSamplesCountWholeFrames) {
    struct Case {
        const char* name;
        uint8_t header[4];
        size_t per_frame;  // samples of one frame, channels interleaved
    };
    const Case cases[] = {
        {"MPEG 1, 128 kbit/s, 44.1 kHz stereo", {0xFF, 0xFB, 0x90, 0x00}, 2304},
        {"MPEG 2, 8 kbit/s, 22.05 kHz mono", {0xFF, 0xF3, 0x10, 0xC0}, 576},
        {"MPEG 2.5, 8 kbit/s, 8 kHz stereo", {0xFF, 0xE3, 0x18, 0x00}, 1152},
    };
    for (const Case& c : cases) {
        swf::audio::Mp3Frame f;
        ASSERT_TRUE(swf::audio::read_mp3_header(c.header, 4, &f)) << c.name;
        std::vector<uint8_t> frame(c.header, c.header + 4);
        frame.resize(f.size);
        std::vector<uint8_t> data;
        for (int i = 0; i < 3; ++i) data.insert(data.end(), frame.begin(), frame.end());
        EXPECT_EQ(swf::audio::mp3_pcm_samples(data.data(), data.size()), 3 * c.per_frame) << c.name;
        EXPECT_EQ(swf::audio::mp3_pcm_samples(data.data(), data.size() - 1), 2 * c.per_frame) << c.name;
    }
}

// Event sounds on the timeline: a constant level makes every rule visible
// in the output.
struct EventCase {
    const char* name;
    SoundFormat format;
    int frames;        // of the sound, at its rate
    SoundInfo info;
    // (output frame, left, right) that must hold
    std::vector<std::array<int, 3>> want;
    size_t sounding;   // output frames that are not silent
};

std::vector<uint8_t> event_movie(const EventCase& c, int level) {
    MovieWriter m(8, 10, 10, 10);
    std::vector<int16_t> s(size_t(c.frames) * (c.format.stereo ? 2 : 1), int16_t(level));
    if (c.format.stereo)
        for (size_t i = 1; i < s.size(); i += 2) s[i] = int16_t(-level);
    define_sound(m, 1, c.format, uint32_t(c.frames), pcm16(s));
    start_sound(m, 1, c.info);
    for (int i = 0; i < 10; ++i) m.show_frame();
    return m.finish(false);
}

TEST(SwfAudio, EventSoundInfo) {
    SoundFormat mono44{3, 3, true, false}, mono22{3, 2, true, false}, mono5{3, 0, true, false};
    SoundFormat stereo44{3, 3, true, true};
    SoundInfo loops3;
    loops3.loops = 3;
    SoundInfo points;
    points.in = 200;
    points.out = 700;
    SoundInfo points22 = points;
    SoundInfo fade;  // left fades out, right fades in, over 1000 frames
    fade.envelope = {{0, 32768, 0}, {1000, 0, 32768}};
    SoundInfo disorder;  // out of order: the late point is held at the earlier one
    disorder.envelope = {{500, 16384, 16384}, {100, 32768, 32768}};
    SoundInfo looped_env;  // the envelope runs on over the loops
    looped_env.loops = 2;
    looped_env.envelope = {{0, 32768, 32768}, {1500, 32768, 32768}, {1501, 0, 0}};
    EventCase cases[] = {
        {"plain", mono44, 1000, {}, {{0, 8000, 8000}, {999, 8000, 8000}, {1000, 0, 0}}, 1000},
        {"stereo", stereo44, 500, {}, {{0, 8000, -8000}, {499, 8000, -8000}}, 500},
        {"loops", mono44, 1000, loops3, {{2999, 8000, 8000}, {3000, 0, 0}}, 3000},
        {"in and out points", mono44, 1000, points, {{0, 8000, 8000}, {499, 8000, 8000}}, 500},
        // Points count 44.1 kHz samples whatever the sound's rate.
        {"points at 22 kHz", mono22, 1000, points22, {{0, 8000, 8000}}, 500},
        {"22 kHz doubled", mono22, 500, {}, {{0, 8000, 8000}, {999, 8000, 8000}, {1000, 0, 0}}, 1000},
        {"5.5 kHz eightfold", mono5, 100, {}, {{0, 8000, 8000}, {799, 8000, 8000}}, 800},
        {"envelope", mono44, 2000, fade, {{0, 8000, 0}, {500, 4000, 4000}, {1000, 0, 8000}, {1999, 0, 8000}},
         2000},
        {"envelope out of order", mono44, 1000, disorder, {{0, 4000, 4000}, {499, 4000, 4000}, {999, 8000, 8000}}, 1000},
        {"envelope over loops", mono44, 1000, looped_env, {{1500, 8000, 8000}, {1600, 0, 0}}, 1502},
    };
    for (const EventCase& c : cases) {
        swf::Player p;
        ASSERT_TRUE(load(p, event_movie(c, 8000))) << c.name;
        std::vector<int16_t> out = play(p, 10);  // 10 ticks at 10 fps: 44100 frames
        ASSERT_EQ(out.size(), 2u * 44100) << c.name;
        for (const auto& w : c.want) {
            EXPECT_NEAR(out[2 * size_t(w[0])], w[1], 40) << c.name << " left at " << w[0];
            EXPECT_NEAR(out[2 * size_t(w[0]) + 1], w[2], 40) << c.name << " right at " << w[0];
        }
        size_t sounding = 0;
        for (size_t i = 0; i < out.size(); i += 2) sounding += out[i] != 0 || out[i + 1] != 0;
        EXPECT_NEAR(double(sounding), double(c.sounding), 2) << c.name;
    }
}

TEST(SwfAudio, EventSoundStopNoMultipleAndClipping) {
    MovieWriter m(8, 10, 10, 10);
    define_sound(m, 1, {3, 3, true, false}, 44100, pcm16(std::vector<int16_t>(44100, 20000)));
    SoundInfo once;
    once.no_multiple = true;
    start_sound(m, 1);
    m.show_frame();
    start_sound(m, 1);  // a second voice: the sum clips
    m.show_frame();
    start_sound(m, 1, once);  // already playing: not again
    m.show_frame();
    SoundInfo stop;
    stop.stop = true;
    start_sound(m, 1, stop);
    m.show_frame();
    m.show_frame();
    swf::Player p;
    ASSERT_TRUE(load(p, m.finish(false)));
    std::vector<int16_t> out = play(p, 5);
    const size_t tick = 4410;
    EXPECT_EQ(out[2 * 100], 20000);
    EXPECT_EQ(out[2 * (tick + 100)], 32767);
    EXPECT_EQ(out[2 * (2 * tick + 100)], 32767);  // two voices, not three
    EXPECT_EQ(out[2 * (3 * tick + 100)], 0);      // both stopped
    EXPECT_EQ(out[2 * (4 * tick + 100)], 0);
}

TEST(SwfAudio, MixerTransformsAndVoiceCap) {
    swf::SoundDef def;
    def.format = {swf::SoundCodec::PcmLittle, 44100, true, true};
    std::vector<int16_t> s;
    for (int i = 0; i < 100; ++i) s.insert(s.end(), {8000, 4000});
    def.data = pcm16(s);
    def.sample_count = 100;
    struct Case {
        const char* name;
        swf::audio::Transform t;
        int left, right;
    } cases[] = {
        {"identity", {}, 8000, 4000},
        {"swapped", {0, 1, 1, 0}, 4000, 8000},
        {"half volume", {0.5f, 0, 0, 0.5f}, 4000, 2000},
        {"pan right (setPan(100))", {0, 0, 0, 1}, 0, 4000},
        {"both to both", {1, 1, 1, 1}, 12000, 12000},
    };
    for (const Case& c : cases) {
        swf::audio::Mixer mixer;
        int v = mixer.start_event(def, {});
        mixer.set_transform(v, c.t);
        int16_t out[2 * 10];
        mixer.mix(out, 10);
        EXPECT_NEAR(out[4], c.left, 2) << c.name;
        EXPECT_NEAR(out[5], c.right, 2) << c.name;
    }
    swf::audio::Mixer mixer;
    for (int i = 0; i < 5000; ++i) mixer.start_event(def, {});
    EXPECT_EQ(mixer.start_event(def, {}), 0);
    int16_t out[2 * 200];
    mixer.mix(out, 200);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2 * 150], 0);
    EXPECT_EQ(mixer.take_ended().size(), size_t(swf::audio::kMaxVoices));
}

// A stream on a timeline: each frame's block holds a level that names the
// frame (100 * (frame + 1)), so the output shows which block plays.
std::vector<int16_t> stream_level_block(int frame, int frames_per_block) {
    return std::vector<int16_t>(size_t(frames_per_block), int16_t(100 * (frame + 1)));
}

// The level heard during each tick.
std::vector<int> levels_per_tick(const std::vector<int16_t>& out, size_t tick) {
    std::vector<int> v;
    for (size_t i = 0; i + 2 * tick <= out.size(); i += 2 * tick) v.push_back(out[i + tick]);  // mid-tick
    return v;
}

TEST(SwfAudio, StreamFollowsTheTimeline) {
    // 10 fps, 44.1 kHz: a block of 4410 frames each frame, frames 0-7;
    // frame 4 stops, frame 8 has no block.
    MovieWriter m(8, 10, 10, 10);
    stream_head(m, {3, 3, true, false}, 4410);
    for (int f = 0; f < 9; ++f) {
        if (f < 8) stream_block(m, pcm16(stream_level_block(f, 4410)));
        if (f == 4) m.action(Actions().stop());
        m.show_frame();
    }
    swf::Player p;
    ASSERT_TRUE(load(p, m.finish(false)));
    std::vector<int16_t> out = play(p, 7);
    EXPECT_EQ(levels_per_tick(out, 4410), (std::vector<int>{100, 200, 300, 400, 0, 0, 0}));
    // Play on from the stop: the stream starts again at the next block.
    out.clear();
    p.play();
    for (int i = 0; i < 5; ++i) {
        p.advance();
        p.mix_tick_audio(&out);
    }
    EXPECT_EQ(levels_per_tick(out, 4410), (std::vector<int>{600, 700, 800, 0, 100}));
}

TEST(SwfAudio, OutOfMemoryWhileMixingStopsEverySound) {
    // An MP3 event sound whose decoder runs out of memory in the first
    // tick: every sound stops, and the stream starts again with the next
    // frame's block.
    struct Starved : swf::audio::Mp3Decoder {
        bool decode(const uint8_t*, size_t, std::vector<int16_t>*) override { throw std::bad_alloc(); }
    };
    MovieWriter m(8, 10, 10, 10);
    std::vector<uint8_t> mp3 = read_file(data_file("tone880.mp3"));
    ASSERT_FALSE(mp3.empty());
    define_sound(m, 1, {2, 2, true, false}, 22050, mp3_sound(mp3_frames(mp3)));
    start_sound(m, 1);
    stream_head(m, {3, 3, true, false}, 4410);
    for (int f = 0; f < 4; ++f) {
        stream_block(m, pcm16(stream_level_block(f, 4410)));
        m.show_frame();
    }
    swf::Player p;
    p.set_mp3_decoder([](int, int) -> std::unique_ptr<swf::audio::Mp3Decoder> { return std::make_unique<Starved>(); });
    ASSERT_TRUE(load(p, m.finish(false)));
    EXPECT_EQ(levels_per_tick(play(p, 4), 4410), (std::vector<int>{0, 200, 300, 400}));
}

TEST(SwfAudio, GotoRestartsTheStreamWhereItLands) {
    // Frame 3 goes to frame 7 and plays; frame 9 back to frame 1.
    MovieWriter m(8, 10, 10, 10);
    stream_head(m, {3, 3, true, false}, 4410);
    for (int f = 0; f < 10; ++f) {
        stream_block(m, pcm16(stream_level_block(f, 4410)));
        if (f == 3) m.action(Actions().goto_frame(7).play());
        if (f == 9) m.action(Actions().goto_frame(1).play());
        m.show_frame();
    }
    swf::Player p;
    ASSERT_TRUE(load(p, m.finish(false)));
    std::vector<int16_t> out = play(p, 8);
    // Frame 9 is left in the tick that enters it: never heard.
    EXPECT_EQ(levels_per_tick(out, 4410), (std::vector<int>{100, 200, 300, 800, 900, 200, 300, 800}));
    // The control's go-to stops; playing on enters the next frame.
    out.clear();
    p.goto_frame(5);
    p.mix_tick_audio(&out);
    p.play();
    p.mix_tick_audio(&out);
    p.advance();
    p.mix_tick_audio(&out);
    EXPECT_EQ(levels_per_tick(out, 4410), (std::vector<int>{0, 0, 700}));
}

TEST(SwfAudio, StreamInASpriteLoopsWithIt) {
    // A 3-frame sprite with a stream, on a main timeline that stops.
    MovieWriter m(8, 10, 10, 10);
    Timeline sprite;
    stream_head(sprite, {3, 3, true, false}, 4410);
    for (int f = 0; f < 3; ++f) {
        stream_block(sprite, pcm16(stream_level_block(f, 4410)));
        sprite.show_frame();
    }
    m.define_sprite(1, sprite);
    m.place(1, 1);
    m.action(Actions().stop());
    m.show_frame();
    swf::Player p;
    ASSERT_TRUE(load(p, m.finish(false)));
    EXPECT_EQ(levels_per_tick(play(p, 7), 4410), (std::vector<int>{100, 200, 300, 100, 200, 300, 100}));
}

TEST(SwfAudio, Mp3StreamMatchesReferenceAndSeeks) {
    std::vector<uint8_t> file = read_file(data_file("tone880.mp3"));
    ASSERT_FALSE(file.empty());
    std::vector<int16_t> ref = reference_mp3(file);
    const double fps = 12.5;  // 1764 samples at 22.05 kHz a frame: blocks of 3 or 4 MP3 frames
    auto blocks = mp3_stream_blocks(mp3_frames(file), 22050, fps);
    MovieWriter m(8, 10, 10, float(fps));
    stream_head(m, {2, 2, true, false}, 1764);
    for (const auto& b : blocks) {
        stream_block(m, b);
        m.show_frame();
    }
    swf::Player p;
    p.set_mp3_decoder(&native::make_mp3_decoder);
    ASSERT_TRUE(load(p, m.finish(false)));
    // From the start: the reference at 44.1 kHz, every other frame exact.
    std::vector<int16_t> out = channel(play(p, 10), 0);
    ASSERT_EQ(out.size(), 35280u);
    for (size_t i = 0; i < 17000; i += 97) EXPECT_EQ(out[2 * i], ref[i]) << i;
    // Entered after a go-to, a frame's sound starts where its seek samples
    // say.
    std::vector<int16_t> after;
    p.goto_frame(14);
    p.play();
    p.advance();
    p.mix_tick_audio(&after);
    after = channel(after, 0);
    for (size_t i = 0; i < 1700; i += 31) EXPECT_EQ(after[2 * i], ref[15 * 1764 + i]) << i;
}

// A host with a device: the device takes `chunk` frames at a time and
// the host runs what the sound says is due, as slowly as it likes.
TEST(SwfAudio, StreamSoundSetsThePaceWhenDrawingLags) {
    MovieWriter m(8, 10, 10, 20);
    stream_head(m, {3, 2, true, false}, 1102);
    for (int f = 0; f < 200; ++f) {
        stream_block(m, pcm16(std::vector<int16_t>(f % 2 ? 1103 : 1102, 1000)));
        m.show_frame();
    }
    const size_t latency = 4096;
    struct Case {
        size_t chunk;  // frames the device takes between two looks by the host
        int max_ticks_at_once;
    } cases[] = {{1024, 1}, {8820, 5}};  // 200 ms between looks: a slow frame
    for (const Case& c : cases) {
        swf::Player p;
        ASSERT_TRUE(load(p, m.finish(false)));
        EXPECT_EQ(p.ticks_due_by_sound(), 0);  // nothing heard yet: wait
        p.set_audio_latency(latency);
        std::vector<int16_t> buf(2 * c.chunk);
        uint64_t mixed = 0;
        int most = 0;
        while (mixed < 5 * 44100) {
            p.mix_audio(buf.data(), c.chunk);
            mixed += c.chunk;
            int due = p.ticks_due_by_sound();
            ASSERT_GE(due, 0);
            most = std::max(most, due);
            for (int i = 0; i < due; ++i) p.advance();
            // The frame shown is the frame heard (within one frame).
            double heard = double(mixed - std::min<uint64_t>(mixed, latency)) / 44100;
            EXPECT_NEAR(p.current_frame(), int(heard * 20), 1) << c.chunk << " at " << heard;
        }
        EXPECT_LE(most, c.max_ticks_at_once);
        EXPECT_GE(p.current_frame(), 95);
    }
    // Mixed ahead to its end, a stream is not started again when the
    // timeline enters its last frames, however late the host looks: it is
    // heard once, and the timeline catches up with its end.
    MovieWriter once(8, 10, 10, 20);
    stream_head(once, {3, 2, true, false}, 1102);
    for (int f = 0; f < 60; ++f) {
        if (f < 40) stream_block(once, pcm16(std::vector<int16_t>(f % 2 ? 1103 : 1102, 1000)));
        once.show_frame();
    }
    for (const Case& c : cases) {
        swf::Player p;
        p.set_loop(false);
        ASSERT_TRUE(load(p, once.finish(false)));
        p.set_audio_latency(latency);
        std::vector<int16_t> buf(2 * c.chunk);
        size_t sounding = 0;
        double clock = 0;  // the host's own, in ticks
        for (size_t mixed = 0; mixed < 4 * 44100; mixed += c.chunk) {
            p.mix_audio(buf.data(), c.chunk);
            for (size_t j = 0; j < buf.size(); j += 2) sounding += buf[j] != 0;
            clock += double(c.chunk) * 20 / 44100;
            int due = p.ticks_due_by_sound();
            if (due < 0) due = int(clock);  // the stream is over: the host's clock
            clock -= std::min(clock, double(due));
            for (int i = 0; i < due; ++i) p.advance();
        }
        EXPECT_EQ(sounding, 2u * 44100) << c.chunk;
        EXPECT_EQ(p.current_frame(), 59) << c.chunk;
    }
    // Without stream sound the host's clock paces the movie.
    MovieWriter quiet(8, 10, 10, 20);
    quiet.show_frame();
    swf::Player p;
    ASSERT_TRUE(load(p, quiet.finish(false)));
    EXPECT_EQ(p.ticks_due_by_sound(), -1);
}


// ---- The Sound object

// Scripts for the Sound tests, action by action.
struct Script {
    Actions a;
    // var = new Sound(target), target a path ("" for none) or, with
    // by_value, the value of a variable (a clip reference).
    Script& make(const std::string& var, const std::string& target = "", bool by_value = false) {
        a.push(var);
        if (!target.empty()) {
            a.push(target);
            if (by_value) a.op(0x1C);
        }
        a.push(target.empty() ? 0 : 1).push("Sound").op(0x40).op(0x3C);
        return *this;
    }
    // var.method(args...), the result traced or dropped.
    Script& call(const std::string& var, const std::string& method, std::vector<double> args = {},
                 bool trace = false) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
        a.push(double(args.size())).push(var).op(0x1C).push(method).op(0x52).op(trace ? 0x26 : 0x17);
        return *this;
    }
    Script& call_with(const std::string& var, const std::string& method, const std::string& arg) {
        a.push(arg).push(1).push(var).op(0x1C).push(method).op(0x52).op(0x17);
        return *this;
    }
    // mc._name = name
    Script& rename_mc(const std::string& name) {
        a.push("mc").op(0x1C).push("_name").push(name).op(0x4F);
        return *this;
    }
    // var.onSoundComplete = function() { trace(text); body }
    Script& on_complete(const std::string& var, const std::string& text, const Actions& body = Actions()) {
        std::vector<uint8_t> code = Actions(body).push(text).trace().bytes();
        code.pop_back();
        a.push(var).op(0x1C).push("onSoundComplete");
        a.op(0x9B, {0, 0, 0, uint8_t(code.size()), uint8_t(code.size() >> 8)}).raw(code);
        a.op(0x4F);
        return *this;
    }
};

// A movie with the exported sound "tone" (1 s at 44.1 kHz, left 8000 and
// right 4000), a sprite "mc" on the stage, and a script a frame.
// With remove_mc, that frame takes mc off the stage.
std::vector<uint8_t> sound_movie(const std::vector<Script>& frames, int remove_mc = -1) {
    MovieWriter m(8, 10, 10, 10);
    std::vector<int16_t> s;
    for (int i = 0; i < 44100; ++i) s.insert(s.end(), {8000, 4000});
    define_sound(m, 1, {3, 3, true, true}, 44100, pcm16(s));
    export_asset(m, 1, "tone");
    Timeline empty;
    empty.show_frame();
    m.define_sprite(2, empty);
    Place mc;
    mc.depth = 1;
    mc.id = 2;
    mc.name = "mc";
    m.place(mc);
    for (size_t f = 0; f < frames.size(); ++f) {
        if (int(f) == remove_mc) m.remove(1);
        m.action(frames[f].a);
        m.show_frame();
    }
    return m.finish(false);
}

TEST(SwfAudio, SoundObjectTurnsWhatItStarts) {
    // The first tick's output, mid-tick, after frame 1's script.
    struct Case {
        const char* name;
        Script script;
        int left, right;
    } cases[] = {
        {"plays", Script().make("s").call_with("s", "attachSound", "tone").call("s", "start"), 8000, 4000},
        {"not attached", Script().make("s").call_with("s", "attachSound", "nothing").call("s", "start"), 0, 0},
        {"volume", Script().make("s").call_with("s", "attachSound", "tone").call("s", "setVolume", {50}).call("s", "start"),
         4000, 2000},
        {"pan left", Script().make("s").call_with("s", "attachSound", "tone").call("s", "setPan", {-100}).call("s", "start"),
         8000, 0},
        {"pan right", Script().make("s").call_with("s", "attachSound", "tone").call("s", "setPan", {60}).call("s", "start"),
         3200, 4000},
        // The clip's transform and the whole movie's multiply.
        {"clip and movie", Script().make("g").call("g", "setVolume", {50}).make("s", "mc", true)
             .call("s", "setVolume", {50}).call_with("s", "attachSound", "tone").call("s", "start"), 2000, 1000},
        // A path names the clip as well.
        {"clip by path", Script().make("s", "mc").call("s", "setVolume", {25}).call_with("s", "attachSound", "tone")
             .call("s", "start"), 2000, 1000},
        // A Sound for one clip leaves another's alone.
        {"other clip", Script().make("t", "mc").call("t", "setVolume", {0}).make("s").call_with("s", "attachSound", "tone")
             .call("s", "start"), 8000, 4000},
        {"stop", Script().make("s").call_with("s", "attachSound", "tone").call("s", "start").call("s", "stop"), 0, 0},
        {"stop by name", Script().make("s").call_with("s", "attachSound", "tone").call("s", "start").make("t")
             .call_with("t", "stop", "tone"), 0, 0},
        // While its clip is renamed, an object made for it finds no clip
        // and attaches, starts and stops nothing.
        {"renamed: attach", Script().make("s", "mc", true).rename_mc("other").call_with("s", "attachSound", "tone")
             .rename_mc("mc").call("s", "start"), 0, 0},
        {"renamed: start", Script().make("s", "mc", true).call_with("s", "attachSound", "tone").rename_mc("other")
             .call("s", "start"), 0, 0},
        {"renamed: stop", Script().make("s", "mc", true).call_with("s", "attachSound", "tone").call("s", "start")
             .rename_mc("other").call_with("s", "stop", "tone"), 8000, 4000},
        {"stopAllSounds", [] { Script x; x.make("s").call_with("s", "attachSound", "tone").call("s", "start"); x.a.op(0x09); return x; }(),
         0, 0},
    };
    for (Case& c : cases) {
        swf::Player p;
        ASSERT_TRUE(load(p, sound_movie({c.script}))) << c.name;
        std::vector<int16_t> out = play(p, 1);
        EXPECT_NEAR(out[2 * 2205], c.left, 2) << c.name;
        EXPECT_NEAR(out[2 * 2205 + 1], c.right, 2) << c.name;
    }
}

TEST(SwfAudio, SoundObjectQueries) {
    Script f1;
    f1.make("s").call("s", "getDuration", {}, true).call_with("s", "attachSound", "tone").call("s", "getDuration", {}, true);
    f1.a.push("s").op(0x1C).push("duration").op(0x4E).trace();
    f1.call("s", "setTransform", std::vector<double>{});  // no object: nothing changes
    f1.call("s", "setVolume", {std::nan("")}).call("s", "getVolume", {}, true);
    f1.call("s", "setVolume", {3e9}).call("s", "getVolume", {}, true);
    f1.call("s", "setVolume", {-20.7}).call("s", "getVolume", {}, true);
    f1.call("s", "setPan", {50}).call("s", "getPan", {}, true);
    f1.call("s", "setPan", {-200}).call("s", "getPan", {}, true);
    // A Sound for a clip that is not there answers nothing.
    f1.make("n", "nowhere").call("n", "getVolume", {}, true);
    swf::Player p;
    std::vector<std::string> traced;
    p.set_trace_handler([&traced](const std::string& t) { traced.push_back(t); });
    ASSERT_TRUE(load(p, sound_movie({f1})));
    EXPECT_EQ(traced, (std::vector<std::string>{"undefined", "1000", "1000", "-2147483648", "-2147483648", "-20",
                                                "50", "0", "undefined"}));
}

TEST(SwfAudio, OnSoundCompleteWhenTheSoundEnds) {
    // Frame 1 plays a quarter of the tone (from 0.75 s): it ends in the
    // third tick's sound, and the next tick tells the object, once.
    Script f1;
    f1.make("s").call_with("s", "attachSound", "tone").on_complete("s", "complete").call("s", "start", {0.75});
    Script f2;
    f2.call("s", "getPosition", {}, true);
    std::vector<Script> frames = {f1, f2, Script(), Script(), Script(), Script()};
    swf::Player p;
    std::vector<std::string> traced;
    p.set_trace_handler([&traced](const std::string& t) { traced.push_back(t); });
    ASSERT_TRUE(load(p, sound_movie(frames)));
    std::vector<int> when;
    size_t seen = 0;
    std::vector<int16_t> out;
    for (int tick = 0; tick < 6; ++tick) {
        if (tick) p.advance();
        p.mix_tick_audio(&out);
        for (; seen < traced.size(); ++seen)
            if (traced[seen] == "complete") when.push_back(tick);
    }
    EXPECT_EQ(when, std::vector<int>{3});
    EXPECT_EQ(traced[0], "850");  // position in frame 2: 0.75 s in, one tick played
    // Three quarters of a tick's sound in the third tick, then silence.
    EXPECT_EQ(out[2 * (2 * 4410 + 2000)], 8000);
    EXPECT_EQ(out[2 * (2 * 4410 + 2300)], 0);
}

TEST(SwfAudio, OnSoundCompleteOfSoundsNoScriptHoldsAnyMore) {
    // Two Sounds that only their playing holds end in the same tick; the
    // first handler makes enough garbage for the collector to run before
    // the second handler: both objects live until their handlers ran.
    Actions garbage = Actions().push(double(1 << 20)).push(1).push("Array").op(0x40).op(0x17);
    Script f1;
    for (const char* var : {"s", "t"}) {
        f1.make(var).call_with(var, "attachSound", "tone").on_complete(var, std::string(var) + " complete", garbage);
        f1.call(var, "start", {0.75});
        f1.a.push(var).push(0).op(0x1D);
    }
    swf::Player p;
    std::vector<std::string> traced;
    p.set_trace_handler([&traced](const std::string& t) { traced.push_back(t); });
    ASSERT_TRUE(load(p, sound_movie({f1, Script(), Script(), Script(), Script()})));
    play(p, 5);
    EXPECT_EQ(traced, (std::vector<std::string>{"s complete", "t complete"}));
}

TEST(SwfAudio, SoundsOfAClipStopWhenItGoes) {
    // Frame 1 starts the tone at half volume for "mc" and for the movie;
    // frame 2 takes mc away, and with it its voice and its Sound's hold.
    Script f1;
    f1.make("s", "mc", true).call_with("s", "attachSound", "tone").call("s", "setVolume", {50}).call("s", "start");
    f1.make("g").call_with("g", "attachSound", "tone").call("g", "setVolume", {50}).call("g", "start");
    Script f2;
    f2.call("s", "getVolume", {}, true);
    swf::Player p;
    std::vector<std::string> traced;
    p.set_trace_handler([&traced](const std::string& t) { traced.push_back(t); });
    ASSERT_TRUE(load(p, sound_movie({f1, f2}, 1)));
    std::vector<int16_t> out = play(p, 2);
    EXPECT_NEAR(out[2 * 2205], 2000 + 4000, 2);  // mc's at 50% of 50%, the movie's at 50%
    EXPECT_NEAR(out[2 * (4410 + 2205)], 4000, 2);
    EXPECT_EQ(traced, std::vector<std::string>{"undefined"});
}

}  // namespace
