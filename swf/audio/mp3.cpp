// MPEG audio frames: finding them, and feeding them to the host's decoder.
#include <algorithm>

#include "swf/audio/decoders.h"

namespace swf {
namespace audio {

// Turns MPEG audio bytes into interleaved stereo 16-bit samples. A header check derives each
// frame's byte size, and the search uses that size to confirm a candidate by looking at what
// follows it. Mp3Feed::decode then gathers adjacent frames into runs for the host's decoder. The
// first run sets the feed's rate and channel count, which later runs must match, and runs that
// cannot be decoded become silence of equal length.
bool read_mp3_header(const uint8_t* p, size_t n, Mp3Frame* out) {
    // Layer III only: the one the file format allows and every codec plays.
    static const int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kRates[] = {44100, 48000, 32000};
    if (n < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    int version = (p[1] >> 3) & 3;  // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
    int layer = (p[1] >> 1) & 3;    // 1: layer III
    int bitrate_index = p[2] >> 4;
    int rate_index = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return false;
    bool mpeg1 = version == 3;
    int rate = kRates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    int kbps = (mpeg1 ? kMpeg1 : kMpeg2)[bitrate_index];
    out->samples = mpeg1 ? 1152 : 576;
    // Integer steps, left to right: 1152 / 8 * 128 * 1000 / 44100 gives 417 bytes, or 418 with the
    // padding bit. The smallest result is 24, so loops that step by size always advance.
    out->size = size_t(out->samples / 8 * kbps * 1000 / rate + ((p[2] >> 1) & 1));
    out->rate = rate;
    out->channels = (p[3] >> 6) == 3 ? 1 : 2;
    return true;
}

size_t find_mp3_frame(const uint8_t* data, size_t size, size_t from, Mp3Frame* out) {
    // An ID3v2 tag (files loaded by a script) comes before the frames.
    if (from + 10 <= size && data[from] == 'I' && data[from + 1] == 'D' && data[from + 2] == '3') {
        const uint8_t* h = data + from;
        // Four 7-bit groups, high first: bytes 0, 0, 2, 1 give 257.
        size_t tag = size_t(h[6] & 0x7F) << 21 | size_t(h[7] & 0x7F) << 14 | size_t(h[8] & 0x7F) << 7 | (h[9] & 0x7F);
        from += 10 + tag + ((h[5] & 0x10) ? 10 : 0);
    }
    for (size_t i = from; i + 4 <= size; ++i) {
        if (data[i] != 0xFF || !read_mp3_header(data + i, size - i, out)) continue;
        size_t next = i + out->size;
        Mp3Frame following;
        // A sync pattern can occur by chance inside other data, so the next header must be valid
        // too, unless it would lie past the end. A cut-off last frame is therefore accepted, and
        // callers must clamp its size.
        if (next + 4 > size || read_mp3_header(data + next, size - next, &following)) return i;
    }
    return size;
}

size_t mp3_pcm_samples(const uint8_t* frames, size_t size) {
    size_t samples = 0, pos = 0;
    Mp3Frame f;
    while (read_mp3_header(frames + pos, size - pos, &f) && f.size <= size - pos) {
        samples += size_t(f.samples) * size_t(f.channels);
        pos += f.size;
    }
    return samples;
}

int Mp3Feed::decode(const uint8_t* data, size_t size, std::vector<int16_t>* out) {
    size_t pos = 0;
    while (pos < size) {
        Mp3Frame f;
        size_t at = find_mp3_frame(data, size, pos, &f);
        if (at >= size) break;
        // A run of frames with the same rate and channels goes in at once.
        size_t end = at + f.size;
        int frames = 1;
        Mp3Frame g;
        // The bound on end comes first: a cut-off first frame puts end past size, and size - end
        // would wrap.
        while (end + 4 <= size && read_mp3_header(data + end, size - end, &g) && g.rate == f.rate &&
               g.channels == f.channels && end + g.size <= size) {
            end += g.size;
            ++frames;
        }
        end = std::min(end, size);
        // Moves on before the branches below, whose continue would otherwise repeat this run.
        pos = end;
        if (rate_ == 0) {
            rate_ = f.rate;
            channels_ = f.channels;
        }
        if (f.rate != rate_ || f.channels != channels_) {
            // Frames of another format keep their time as silence.
            out->insert(out->end(), size_t(frames) * f.samples * rate_ / f.rate * 2, int16_t(0));
            continue;
        }
        // Once failed_ is set the factory is not asked again.
        if (!decoder_ && !failed_) {
            decoder_ = factory_ ? factory_(rate_, channels_) : nullptr;
            failed_ = !decoder_;
        }
        pcm_.clear();
        if (decoder_ && !decoder_->decode(data + at, end - at, &pcm_)) {
            decoder_.reset();
            failed_ = true;
        }
        // Also reached when decoding just failed: partial output in pcm_ is dropped and the whole
        // run becomes silence.
        if (!decoder_) {
            out->insert(out->end(), size_t(frames) * f.samples * 2, int16_t(0));
            continue;
        }
        if (channels_ == 2) {
            out->insert(out->end(), pcm_.begin(), pcm_.end() - (pcm_.size() & 1));
        } else {
            for (int16_t s : pcm_) {
                out->push_back(s);
                out->push_back(s);
            }
        }
    }
    return rate_;
}

}  // namespace audio
}  // namespace swf
