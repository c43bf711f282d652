// The screen saver's sound under Wine: the test points ALSA (through
// $HOME/.asoundrc, HOME being a folder of the build) at a device that
// writes what it plays to a file, or at no device at all, and starts the
// real screen saver. The file device takes sound faster than real time, so
// the checks are on what was played, not when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "player/acm_mp3.h"
#include "saver.h"
#include "sounds.h"

namespace {

using pt::Saver;

const double kPi = 3.14159265358979323846;
const std::string kHome = SOUND_HOME;  // a Unix path

std::string HomeFile(const std::string& name) { return ts::WinPath(kHome + "/" + name); }

// ALSA's default device: a file of raw 16-bit stereo frames at 44.1 kHz
// (the format the player opens), or a sound card that is not there.
void UseFileDevice(const std::string& name) {
    const std::string rc = "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" + kHome + "/" + name +
                           "\"\n  format \"raw\"\n}\n";
    ::CreateDirectoryA(ts::WinPath(kHome).c_str(), nullptr);
    ::DeleteFileA(HomeFile(name).c_str());
    ASSERT_TRUE(ts::WriteBytes(HomeFile(".asoundrc"), pt::Bytes(rc.begin(), rc.end())));
}

void UseNoDevice() {
    const std::string rc = "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n";
    ::CreateDirectoryA(ts::WinPath(kHome).c_str(), nullptr);
    ASSERT_TRUE(ts::WriteBytes(HomeFile(".asoundrc"), pt::Bytes(rc.begin(), rc.end())));
}

// 12 fps, 36 frames, played once: a 440 Hz ADPCM stream over the first 24
// frames (2 s) and an 880 Hz MP3 event sound of 1 s (decoded by the
// system's codec) from the first frame.
pt::Bytes SoundMovie() {
    swfw::MovieWriter m(6, 200, 150, 12);
    m.background({0, 0, 255});
    const std::vector<uint8_t> mp3 = ts::ReadBytes(ts::WinPath(TONE_MP3));
    swfw::define_sound(m, 1, {2, 2, true, false}, 22050, swfw::mp3_sound(swfw::mp3_frames(mp3)));
    swfw::start_sound(m, 1);
    swfw::stream_head(m, {1, 2, true, false}, 1838);
    const std::vector<int16_t> tone = swfw::sine(440, 22050, 44100);
    for (int f = 0; f < 36; ++f) {
        if (f < 24) {
            const size_t from = f * 44100 / 24, to = (f + 1) * 44100 / 24;
            swfw::stream_block(m, swfw::adpcm(std::vector<int16_t>(tone.begin() + from, tone.begin() + to), 1, 4));
        }
        m.show_frame();
    }
    const std::vector<uint8_t> bytes = m.finish(false);
    return pt::Bytes(bytes.begin(), bytes.end());
}

// The left channel of a raw 16-bit stereo file.
std::vector<int16_t> LeftChannel(const std::string& path) {
    const pt::Bytes raw = ts::ReadBytes(path);
    std::vector<int16_t> left;
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) left.push_back(int16_t(raw[i] | raw[i + 1] << 8));
    return left;
}

// Power at a frequency over [from, from + count): Goertzel over 50 ms
// pieces, added up, so that the phase may jump where Wine filled a gap.
double Power(const std::vector<int16_t>& s, size_t from, size_t count, double hz) {
    const double k = 2 * std::cos(2 * kPi * hz / 44100);
    double total = 0;
    for (size_t at = from; at + 2205 <= from + count && at + 2205 <= s.size(); at += 2205) {
        double a = 0, b = 0;
        for (size_t i = at; i < at + 2205; ++i) {
            const double c = s[i] + k * a - b;
            b = a;
            a = c;
        }
        total += a * a + b * b - k * a * b;
    }
    return total;
}

// The strongest frequency of [from, from + count), in 10 Hz steps.
double Dominant(const std::vector<int16_t>& s, size_t from, size_t count) {
    double best = 0, power = -1;
    for (double hz = 100; hz <= 2000; hz += 10) {
        const double p = Power(s, from, count, hz);
        if (p > power) {
            power = p;
            best = hz;
        }
    }
    return best;
}

// The non-silent 2.5 ms blocks (a period of the lower tone), one after the
// other: the file device runs faster than real time and Wine fills the gaps
// it finds with silence.
std::vector<int16_t> Sounding(const std::vector<int16_t>& s) {
    const size_t block = 110;
    std::vector<int16_t> out;
    for (size_t b = 0; (b + 1) * block <= s.size(); ++b) {
        auto from = s.begin() + b * block, to = from + block;
        if (std::any_of(from, to, [](int16_t v) { return std::abs(int(v)) >= 500; })) out.insert(out.end(), from, to);
    }
    return out;
}

// The system's codec as the engine drives it, four frames a call: every
// frame comes out, though the stream's bit rate (32 kbit/s) is below the
// one the codec was opened with.
TEST(Sound, SystemCodecDecodesEveryFrame) {
    const std::vector<std::vector<uint8_t>> frames = swfw::mp3_frames(ts::ReadBytes(ts::WinPath(TONE_MP3)));
    ASSERT_GT(frames.size(), 8u);
    std::unique_ptr<swf::audio::Mp3Decoder> decoder = MakeAcmMp3Decoder(22050, 1);
    ASSERT_TRUE(decoder) << "no MP3 codec";
    std::vector<int16_t> pcm;
    for (size_t i = 0; i < frames.size(); i += 4) {
        std::vector<uint8_t> some;
        for (size_t j = i; j < std::min(i + 4, frames.size()); ++j)
            some.insert(some.end(), frames[j].begin(), frames[j].end());
        ASSERT_TRUE(decoder->decode(some.data(), some.size(), &pcm)) << "frame " << i;
    }
    // The codec may hold back a frame at most.
    EXPECT_GE(pcm.size(), (frames.size() - 1) * 576);
    EXPECT_LE(pcm.size(), frames.size() * 576);
}

TEST(Sound, FullScreenPlaysTheMovieOnTheWaveDevice) {
    UseFileDevice("full.raw");
    Saver s(REELSCREEN_STUB, SoundMovie());
    ASSERT_TRUE(s.Start());
    // Played through (three seconds of sound, the stream setting the pace),
    // then a key ends it, the device closed and the thread ended with it.
    EXPECT_TRUE(ts::WaitUntil([&] { return ts::ReadBytes(HomeFile("full.raw")).size() > 4 * 44100 * 4; }, 20000));
    EXPECT_TRUE(ts::WaitUntil([&] { return s.Frame() == 35; }, 20000)) << s.Frame();
    s.Post(WM_KEYDOWN, 'A', 0x001E0001);
    EXPECT_TRUE(s.Ends(10000));

    const std::vector<int16_t> sound = Sounding(LeftChannel(HomeFile("full.raw")));
    ASSERT_FALSE(sound.empty()) << "silent";
    EXPECT_NEAR(double(sound.size()) / 44100, 2.0, 0.05) << "the stream's two seconds";
    // Both sounds in the first second, the stream alone in the second.
    const double both440 = Power(sound, 4410, 35280, 440), both880 = Power(sound, 4410, 35280, 880);
    EXPECT_GT(both880, both440 / 4) << "the MP3 sound is missing";
    EXPECT_GT(both440, both880 / 4);
    EXPECT_EQ(Dominant(sound, 48510, 35280), 440);
}

TEST(Sound, PreviewIsSilent) {
    UseFileDevice("preview.raw");
    HWND pane = ::CreateWindowExA(0, "STATIC", "pane", WS_POPUP | WS_VISIBLE, 40, 30, 152, 112, nullptr, nullptr,
                                  nullptr, nullptr);
    Saver s(REELSCREEN_STUB, SoundMovie());
    ASSERT_TRUE(s.Start("/p " + std::to_string(reinterpret_cast<UINT_PTR>(pane))));
    HWND player = nullptr;
    ASSERT_TRUE(ts::WaitUntil([&] {
        HWND preview = ::FindWindowExA(pane, nullptr, nullptr, nullptr);
        player = preview ? ::FindWindowExA(preview, nullptr, "ReelscreenPlayer", nullptr) : nullptr;
        return player != nullptr;
    }, 10000));
    // It plays (the frame moves on) without a sound.
    DWORD_PTR frame = 0;
    EXPECT_TRUE(ts::WaitUntil([&] {
        return ::SendMessageTimeoutA(player, pt::FrameMessage(), 0, 0, SMTO_ABORTIFHUNG, 2000, &frame) && frame >= 12;
    }, 10000));
    ::DestroyWindow(pane);
    EXPECT_TRUE(ts::WaitUntil([&] { return !s.Running(); }, 5000));
    EXPECT_TRUE(Sounding(LeftChannel(HomeFile("preview.raw"))).empty());
}

TEST(Sound, NoDeviceMeansSilenceNotAnError) {
    UseNoDevice();
    Saver s(REELSCREEN_STUB, SoundMovie());
    ASSERT_TRUE(s.Start());
    const long first = s.Frame();
    EXPECT_TRUE(ts::WaitUntil([&] { return s.Frame() > first + 6; }, 10000)) << "the movie keeps its time";
    // No message box or any other window beside the screen saver's.
    EXPECT_EQ(ts::TopLevelWindows(s.process_->Id(), "#32770").size(), 1u);
    for (HWND h : ts::TopLevelWindows(s.process_->Id()))
        if (h != s.dialog) EXPECT_FALSE(::IsWindowVisible(h)) << "a window besides the screen saver";
    s.Post(WM_KEYDOWN, 'A', 0x001E0001);
    EXPECT_TRUE(s.Ends(10000));
}

}  // namespace
