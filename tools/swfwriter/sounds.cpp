/*
 * Encodes sound for test movies in two layers: helpers that turn a tone or an MP3 file into coded
 * bytes, and tag writers that pack such bytes into a Buffer and append them to a Timeline. Samples
 * go from sine(), as interleaved 16-bit values, through pcm16(), pcm8() or adpcm() to
 * define_sound(). An MP3 file is first cut by mp3_frames(), then joined by mp3_sound() for one
 * sound or by mp3_stream_blocks() for streaming, where stream_head() has to come before the first
 * stream_block(). No state is kept between calls.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>

namespace swfw {

void define_sound(Timeline& t, uint16_t id, SoundFormat f, uint32_t sample_count, const std::vector<uint8_t>& data) {
    Buffer b;
    b.u16(id);
    b.u8(f.byte());
    b.u32(sample_count);
    b.bytes(data);
    t.tag(14, b);
}

// The fields follow the flag byte from its lowest bit up: in, out, loops, envelope. A reader finds
// them by the flags alone, so each flag and its write must test the same condition. With loops at
// 3 and the rest at their defaults the bytes are 04 03 00.
static void sound_info(Buffer& b, const SoundInfo& i) {
    bool env = i.has_envelope || !i.envelope.empty();
    b.u8((i.stop ? 0x20 : 0) | (i.no_multiple ? 0x10 : 0) | (env ? 0x08 : 0) | (i.loops >= 0 ? 0x04 : 0) |
         (i.out >= 0 ? 0x02 : 0) | (i.in >= 0 ? 0x01 : 0));
    if (i.in >= 0) b.u32(uint32_t(i.in));
    if (i.out >= 0) b.u32(uint32_t(i.out));
    if (i.loops >= 0) b.u16(uint32_t(i.loops));
    if (env) {
        // The count is one byte, so an envelope holds at most 255 points.
        b.u8(uint32_t(i.envelope.size()));
        for (const Envelope& e : i.envelope) {
            b.u32(e.pos44);
            b.u16(e.left);
            b.u16(e.right);
        }
    }
}

void start_sound(Timeline& t, uint16_t id, const SoundInfo& info) {
    Buffer b;
    b.u16(id);
    sound_info(b, info);
    t.tag(15, b);
}

void button_sounds(Timeline& t, uint16_t button_id, const uint16_t (&sounds)[4]) {
    Buffer b;
    b.u16(button_id);
    for (uint16_t id : sounds) {
        b.u16(id);
        // Id 0 has no sound info after it; any other id gets the default info, a single zero byte.
        if (id) sound_info(b, {});
    }
    t.tag(17, b);
}

void start_sound2(Timeline& t, const std::string& name, const SoundInfo& info) {
    Buffer b;
    b.str(name);
    sound_info(b, info);
    t.tag(89, b);
}

void stream_head(Timeline& t, SoundFormat f, int samples_per_frame) {
    Buffer b;
    // The playback format goes first, without its codec bits, then the stream's own format in
    // full.
    b.u8(f.byte() & 0x0F);
    b.u8(f.byte());
    b.u16(uint32_t(samples_per_frame));
    if (f.codec == 2) b.u16(0);  // latency seek
    t.tag(45, b);
}

void stream_block(Timeline& t, const std::vector<uint8_t>& data) { t.tag(19, data); }

std::vector<int16_t> sine(double hz, int rate, size_t frames, int channels, double amplitude, double hz_right) {
    std::vector<int16_t> s;
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            double f = c == 1 && hz_right > 0 ? hz_right : hz;
            s.push_back(int16_t(std::lround(amplitude * std::sin(2 * pi * f * double(i) / rate))));
        }
    return s;
}

std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    for (int16_t s : samples) {
        b.push_back(uint8_t(s));
        b.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return b;
}

std::vector<uint8_t> pcm8(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    // 8-bit samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128 and 32767
    // becomes 255.
    for (int16_t s : samples) b.push_back(uint8_t((s >> 8) + 128));
    return b;
}

std::vector<uint8_t> adpcm(const std::vector<int16_t>& samples, int channels, int bits) {
    static const int steps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static const int index2[] = {-1, 2}, index3[] = {-1, -1, 2, 4}, index4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
    static const int index5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
    const int* index_table = bits == 2 ? index2 : bits == 3 ? index3 : bits == 4 ? index4 : index5;
    Buffer b;
    // The code width is stored as 0 to 3 in two bits, hence the limit of 2 to 5 bits.
    b.ub(uint32_t(bits - 2), 2);
    int pred[2] = {0, 0}, index[2] = {0, 0};
    size_t frames = samples.size() / size_t(channels);
    const uint32_t sign = 1u << (bits - 1);
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            int x = samples[i * size_t(channels) + size_t(c)];
            // A packet opens with a raw sample and a step index for each channel, so decoding can
            // start afresh there and errors don't carry over.
            if (i % 4096 == 0) {
                pred[c] = x;
                index[c] = 20;
                b.sb(x, 16);
                b.ub(uint32_t(index[c]), 6);
                continue;
            }
            // Pick each magnitude bit as the decoder will add it up.
            int diff = x - pred[c], step = steps[index[c]];
            uint32_t code = diff < 0 ? sign : 0;
            // The decoder adds this smallest share even when no magnitude bit is set, so delta
            // starts with it. With 4 bits, index 20 (step 50) and a difference of 60, delta starts
            // at 6, the first bit adds 50, and the 10 left is below 25 and 12: code 4, delta 56.
            int d = std::abs(diff), delta = step >> (bits - 1);
            for (uint32_t bit = sign >> 1; bit; bit >>= 1, step >>= 1)
                if (d >= step) {
                    code |= bit;
                    d -= step;
                    delta += step;
                }
            // Follow the decoder's value, not the real sample, so that rounding errors are
            // corrected by the next code instead of piling up.
            pred[c] = std::clamp(code & sign ? pred[c] - delta : pred[c] + delta, -32768, 32767);
            index[c] = std::clamp(index[c] + index_table[code & (sign - 1)], 0, 88);
            b.ub(code, bits);
        }
    }
    b.align();
    return b.data;
}

// Layer III headers only, as in the engine.
static bool mp3_header(const uint8_t* p, size_t n, size_t* size, int* samples, int* rate) {
    // Bit rates in kbit/s, indexed by four header bits. MPEG-1 at 128 kbit/s and 44100 Hz gives
    // 1152 / 8 * 128 * 1000 / 44100 = 417 bytes, one more with padding. The outputs are set only
    // when the header is accepted.
    static const int mpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int mpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    if (n < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    int version = (p[1] >> 3) & 3, layer = (p[1] >> 1) & 3, br = p[2] >> 4, sr = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || br == 0 || br == 15 || sr == 3) return false;
    *rate = rates[sr] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    *samples = version == 3 ? 1152 : 576;
    *size = size_t(*samples / 8 * (version == 3 ? mpeg1 : mpeg2)[br] * 1000 / *rate + ((p[2] >> 1) & 1));
    return true;
}

std::vector<std::vector<uint8_t>> mp3_frames(const std::vector<uint8_t>& file) {
    std::vector<std::vector<uint8_t>> frames;
    size_t i = 0;
    // The tag's length has seven bits a byte: 0, 0, 2, 1 means 257, so the search starts at 267
    // with the ten header bytes.
    if (file.size() > 10 && file[0] == 'I' && file[1] == 'D' && file[2] == '3')
        i = 10 + (size_t(file[6] & 0x7F) << 21 | size_t(file[7] & 0x7F) << 14 | size_t(file[8] & 0x7F) << 7 |
                  (file[9] & 0x7F));
    while (i + 4 <= file.size()) {
        size_t size;
        int samples, rate;
        if (!mp3_header(&file[i], file.size() - i, &size, &samples, &rate) || i + size > file.size()) {
            // Not a whole frame here: try again one byte on.
            ++i;
            continue;
        }
        frames.emplace_back(file.begin() + long(i), file.begin() + long(i + size));
        i += size;
    }
    return frames;
}

int mp3_frame_samples(const std::vector<uint8_t>& frame) {
    size_t size;
    // Stays 0 when the header is rejected.
    int samples = 0, rate;
    mp3_header(frame.data(), frame.size(), &size, &samples, &rate);
    return samples;
}

std::vector<uint8_t> mp3_sound(const std::vector<std::vector<uint8_t>>& frames, int seek) {
    std::vector<uint8_t> d = {uint8_t(seek), uint8_t(uint16_t(seek) >> 8)};
    for (const auto& f : frames) d.insert(d.end(), f.begin(), f.end());
    return d;
}

std::vector<std::vector<uint8_t>> mp3_stream_blocks(const std::vector<std::vector<uint8_t>>& frames, int rate,
                                                    double fps) {
    std::vector<std::vector<uint8_t>> blocks;
    size_t next = 0;
    int64_t given = 0;  // samples in the blocks so far
    // A frame whose sound was already delivered still gets a block, with no MP3 data, to keep one
    // block a frame until the MP3 frames run out.
    for (int f = 0; next < frames.size(); ++f) {
        // At 44100 Hz and 12 fps, 3675 samples are due after frame 0, so it takes four MP3 frames
        // of 1152, 4608 in all. The next block's seek is then 3675 - 4608 = -933, since its own
        // sound starts later than its frame.
        int64_t due = int64_t(double(f + 1) * rate / fps);
        // Seek: how far into this block's sound the frame starts.
        int seek = int(double(f) * rate / fps - double(given));
        std::vector<uint8_t> data;
        int count = 0;
        while (next < frames.size() && given < due) {
            data.insert(data.end(), frames[next].begin(), frames[next].end());
            count += mp3_frame_samples(frames[next]);
            given += mp3_frame_samples(frames[next]);
            ++next;
        }
        std::vector<uint8_t> block = {uint8_t(count), uint8_t(count >> 8), uint8_t(seek), uint8_t(uint16_t(seek) >> 8)};
        block.insert(block.end(), data.begin(), data.end());
        blocks.push_back(block);
    }
    return blocks;
}

}  // namespace swfw
