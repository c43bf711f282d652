// Uncompressed PCM, SWF ADPCM and silence.
#include <algorithm>

#include "swf/audio/decoders.h"

namespace swf {
namespace audio {

// Decodes PCM and ADPCM bytes, or makes zeros, behind one pull interface. A read fills up to max
// stereo frames, two values each with mono duplicated, and returns the frames written; 0 means the
// end. Skipping by default reads into a scratch buffer and drops the result, which suits ADPCM
// because every sample depends on the ones before it, while PCM just moves its position. The
// decoders keep a plain pointer to the caller's bytes, so those must outlive them.
size_t Decoder::skip(size_t frames) {
    int16_t scratch[2 * 512];
    size_t done = 0;
    while (done < frames) {
        size_t n = read(scratch, std::min<size_t>(512, frames - done));
        if (n == 0) break;
        done += n;
    }
    return done;
}

namespace {

// 8-bit data is unsigned, 16-bit little-endian: the byte order of the
// machines the movies were made on, whatever the codec number says.
class PcmDecoder : public Decoder {
public:
    PcmDecoder(const uint8_t* data, size_t size, bool is16, bool stereo, int rate)
        : data_(data), channels_(stereo ? 2 : 1), bytes_(is16 ? 2 : 1) {
        rate_ = rate;
        // Rounds down, so a partial last frame is ignored: 7 bytes of 16-bit stereo hold one
        // frame.
        frames_ = size / size_t(channels_ * bytes_);
    }

    size_t read(int16_t* out, size_t max) override {
        // pos_ never passes frames_, so the subtraction cannot wrap.
        size_t n = std::min(max, frames_ - pos_);
        const uint8_t* p = data_ + pos_ * size_t(channels_ * bytes_);
        for (size_t i = 0; i < n; ++i) {
            int16_t s[2];
            // An 8-bit 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
            for (int c = 0; c < channels_; ++c, p += bytes_)
                s[c] = bytes_ == 2 ? int16_t(p[0] | p[1] << 8) : int16_t((p[0] - 128) * 256);
            out[2 * i] = s[0];
            out[2 * i + 1] = s[channels_ - 1];
        }
        pos_ += n;
        return n;
    }

    size_t skip(size_t frames) override {
        size_t n = std::min(frames, frames_ - pos_);
        pos_ += n;
        return n;
    }

private:
    const uint8_t* data_;
    int channels_, bytes_;
    size_t frames_ = 0, pos_ = 0;
};

// Indexed 0 to 88. A packet header's 6-bit index reaches 63 at most, and later changes are
// clamped.
const int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index changes by magnitude, for 2 to 5 bits a code.
const int kIndex2[] = {-1, 2};
const int kIndex3[] = {-1, -1, 2, 4};
const int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
const int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
// Picked by code size minus 2. Each table has one entry per magnitude, the sign bit being masked
// off: 8 entries for 4-bit codes.
const int* const kIndexTables[] = {kIndex2, kIndex3, kIndex4, kIndex5};

// SWF ADPCM: a two-bit code size, then packets of 4096 samples a channel:
// a 16-bit first sample and a 6-bit step index, then 4095 codes (channels
// interleaved). Bits run on across packets without alignment.
class AdpcmDecoder : public Decoder {
public:
    AdpcmDecoder(const uint8_t* data, size_t size, bool stereo, int rate)
        : data_(data), bits_total_(uint64_t(size) * 8), channels_(stereo ? 2 : 1) {
        rate_ = rate;
        // Reads through data_, bits_total_ and bit_pos_, so it must follow their initialisation.
        // The result is 2 to 5; empty data gives 2, and read then returns 0.
        code_bits_ = int(bits(2)) + 2;
    }

    // Sample, step index and packet position live in members, so a call may stop anywhere in a
    // packet and the next one resumes there.
    size_t read(int16_t* out, size_t max) override {
        size_t n = 0;
        const uint32_t sign = 1u << (code_bits_ - 1);
        const int* index_table = kIndexTables[code_bits_ - 2];
        while (n < max) {
            if (in_packet_ == 0) {
                // 16 + 6 bits for each channel. Checking all channels together keeps a stereo pair
                // from being half read, and leftover bits at the end are ignored.
                if (left() < uint64_t(22 * channels_)) break;
                for (int c = 0; c < channels_; ++c) {
                    sample_[c] = int16_t(bits(16));
                    index_[c] = int(bits(6));
                }
            } else {
                if (left() < uint64_t(code_bits_ * channels_)) break;
                for (int c = 0; c < channels_; ++c) {
                    uint32_t code = bits(code_bits_);
                    int step = kStepTable[index_[c]];
                    // delta = (magnitude + 1/2) * step / 2^(code_bits - 2), bit by bit
                    int delta = step >> (code_bits_ - 1);
                    // With 4-bit codes, step 16 and code 5, delta starts at 2, gains 16 for bit 4
                    // and 4 for bit 1, and ends at 22. The step index then rises by 4, from 8 to
                    // 12.
                    for (uint32_t bit = sign >> 1; bit; bit >>= 1, step >>= 1)
                        if (code & bit) delta += step;
                    int s = (code & sign) ? sample_[c] - delta : sample_[c] + delta;
                    sample_[c] = int16_t(std::clamp(s, -32768, 32767));
                    // The clamp keeps the next kStepTable lookup in bounds.
                    index_[c] = std::clamp(index_[c] + index_table[code & (sign - 1)], 0, 88);
                }
            }
            // The header's sample counts as the first of the 4096, so 4095 codes follow before
            // this wraps to 0 and a new header is read.
            in_packet_ = (in_packet_ + 1) % 4096;
            out[2 * n] = sample_[0];
            out[2 * n + 1] = sample_[channels_ - 1];
            ++n;
        }
        return n;
    }

private:
    // Cannot wrap, since bits() stops at bits_total_.
    uint64_t left() const { return bits_total_ - bit_pos_; }

    // Most significant bit first; callers check left() beforehand.
    uint32_t bits(int count) {
        uint32_t v = 0;
        // A first byte of 0xA0 gives 2 for bits(2), hence 4-bit codes. At the end of the data it
        // returns just the bits it got.
        for (int i = 0; i < count && bit_pos_ < bits_total_; ++i, ++bit_pos_)
            v = v << 1 | ((data_[bit_pos_ >> 3] >> (7 - (bit_pos_ & 7))) & 1);
        return v;
    }

    const uint8_t* data_;
    uint64_t bits_total_, bit_pos_ = 0;
    int channels_;
    int code_bits_ = 2;
    int in_packet_ = 0;
    int16_t sample_[2] = {0, 0};
    int index_[2] = {0, 0};
};

class Silence : public Decoder {
public:
    Silence(uint64_t frames, int rate) : left_(frames) { rate_ = rate; }
    size_t read(int16_t* out, size_t max) override {
        // The minimum is taken in 64 bits, so a long silence is not truncated where size_t is
        // narrower.
        size_t n = size_t(std::min<uint64_t>(max, left_));
        std::fill(out, out + 2 * n, int16_t(0));
        left_ -= n;
        return n;
    }

private:
    uint64_t left_;
};

}  // namespace

std::unique_ptr<Decoder> make_pcm_decoder(const uint8_t* data, size_t size, bool is16, bool stereo, int rate) {
    return std::make_unique<PcmDecoder>(data, size, is16, stereo, rate);
}

std::unique_ptr<Decoder> make_adpcm_decoder(const uint8_t* data, size_t size, bool stereo, int rate) {
    return std::make_unique<AdpcmDecoder>(data, size, stereo, rate);
}

std::unique_ptr<Decoder> make_silence(uint64_t frames, int rate) { return std::make_unique<Silence>(frames, rate); }

}  // namespace audio
}  // namespace swf
