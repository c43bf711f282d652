// Sound tags for test movies, and the test signals and encodings that go
// into them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "swfwriter.h"

namespace swfw {

// The format byte's fields: codec (0 PCM, 1 ADPCM, 2 MP3, 3 PCM
// little-endian, 4-6 Nellymoser), rate code (0 5.5 kHz ... 3 44 kHz).
struct SoundFormat {
    int codec = 3;
    int rate = 3;
    bool is16 = true;
    bool stereo = false;
    uint8_t byte() const { return uint8_t(codec << 4 | rate << 2 | (is16 ? 2 : 0) | (stereo ? 1 : 0)); }
};

struct Envelope {
    uint32_t pos44;
    uint16_t left, right;
};

// StartSound's sound info; -1 leaves a field out.
struct SoundInfo {
    bool stop = false;
    bool no_multiple = false;
    int64_t in = -1, out = -1;
    int loops = -1;
    std::vector<Envelope> envelope;
    bool has_envelope = false;  // write the envelope even when empty
};

// DefineSound; for MP3 `data` starts with the seek samples (mp3_sound()).
void define_sound(Timeline& t, uint16_t id, SoundFormat f, uint32_t sample_count, const std::vector<uint8_t>& data);
void start_sound(Timeline& t, uint16_t id, const SoundInfo& info = {});
void start_sound2(Timeline& t, const std::string& name, const SoundInfo& info = {});
void stream_head(Timeline& t, SoundFormat f, int samples_per_frame);  // SoundStreamHead2
void stream_block(Timeline& t, const std::vector<uint8_t>& data);
// DefineButtonSound: sounds (0: none) for over to up, up to over, over to
// down and down to over.
void button_sounds(Timeline& t, uint16_t button_id, const uint16_t (&sounds)[4]);

// A sine tone of `frames` frames, channels interleaved (the right channel
// at `hz_right` when given).
std::vector<int16_t> sine(double hz, int rate, size_t frames, int channels = 1, double amplitude = 12000,
                          double hz_right = 0);
std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples);
std::vector<uint8_t> pcm8(const std::vector<int16_t>& samples);
// SWF ADPCM with 2 to 5 bits a code, packets of 4096 samples.
std::vector<uint8_t> adpcm(const std::vector<int16_t>& samples, int channels, int bits);

// MP3 frames of a file (leading ID3 tag or junk dropped).
std::vector<std::vector<uint8_t>> mp3_frames(const std::vector<uint8_t>& file);
int mp3_frame_samples(const std::vector<uint8_t>& frame);
// DefineSound data: the seek samples, then the frames.
std::vector<uint8_t> mp3_sound(const std::vector<std::vector<uint8_t>>& frames, int seek = 0);
// Stream blocks, one a frame at `fps`, as the authoring tool cuts them:
// whole MP3 frames for the samples due by the end of each frame.
std::vector<std::vector<uint8_t>> mp3_stream_blocks(const std::vector<std::vector<uint8_t>>& frames, int rate,
                                                    double fps);

}  // namespace swfw
