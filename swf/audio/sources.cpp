// What a voice plays: an event sound's data, or a timeline's stream blocks.
#include <algorithm>

#include "swf/audio/decoders.h"

namespace swf {
namespace audio {
namespace {

// MP3 frames may draw on up to 511 bytes of the frames before them.
constexpr size_t kReservoirBytes = 1024;

// Pulls from a buffer of stereo frames that `refill` tops up.
class BufferedDecoder : public Decoder {
public:
    size_t read(int16_t* out, size_t max) override {
        size_t n = 0;
        while (n < max) {
            if (pos_ >= buf_.size()) {
                buf_.clear();
                pos_ = 0;
                if (done_) break;
                done_ = !refill(&buf_);
                continue;
            }
            size_t take = std::min(max - n, (buf_.size() - pos_) / 2);
            std::copy(buf_.begin() + long(pos_), buf_.begin() + long(pos_ + 2 * take), out + 2 * n);
            pos_ += 2 * take;
            n += take;
        }
        return n;
    }

protected:
    // Appends stereo frames; false when there is nothing more (frames
    // appended with it still play). May append nothing and return true.
    virtual bool refill(std::vector<int16_t>* buf) = 0;

private:
    std::vector<int16_t> buf_;
    size_t pos_ = 0;
    bool done_ = false;  // refill said there is no more: it is not asked again
};

// An MP3 event sound, a few frames at a time.
class Mp3Sound : public BufferedDecoder {
public:
    Mp3Sound(const uint8_t* data, size_t size, Mp3DecoderFactory mp3, int fallback_rate)
        : data_(data), size_(size), feed_(mp3) {
        Mp3Frame f;
        pos_ = find_mp3_frame(data, size, 0, &f);
        rate_ = pos_ < size ? f.rate : fallback_rate;
    }

    size_t skip(size_t frames) override {
        // Whole frames go by undecoded while the buffer is empty, except the
        // last kilobyte or so before the target: decoded and dropped, they
        // fill the decoder's bit reservoir.
        std::vector<std::pair<size_t, size_t>> passed;  // offset, samples
        size_t done = 0, pos = pos_;
        Mp3Frame f;
        while (!started_ && pos < size_ && read_mp3_header(data_ + pos, size_ - pos, &f) &&
               done + size_t(f.samples) <= frames) {
            passed.emplace_back(pos, f.samples);
            done += size_t(f.samples);
            pos += f.size;
        }
        while (!passed.empty() && pos - passed.back().first < kReservoirBytes) {
            pos = passed.back().first;
            done -= passed.back().second;
            passed.pop_back();
        }
        pos_ = pos;
        return done + Decoder::skip(frames - done);
    }

private:
    bool refill(std::vector<int16_t>* buf) override {
        started_ = true;
        if (pos_ >= size_) return false;
        // About four frames at a time, ending on a frame boundary.
        size_t end = pos_;
        Mp3Frame f;
        for (int i = 0; i < 4; ++i) {
            size_t at = find_mp3_frame(data_, size_, end, &f);
            if (at >= size_) {
                if (i == 0) end = size_;
                break;
            }
            end = std::min(size_, at + f.size);
        }
        feed_.decode(data_ + pos_, end - pos_, buf);
        pos_ = end;
        return true;
    }

    const uint8_t* data_;
    size_t size_, pos_ = 0;
    bool started_ = false;
    Mp3Feed feed_;
};

// At most `frames` frames of another decoder.
class Limited : public Decoder {
public:
    Limited(std::unique_ptr<Decoder> inner, uint64_t frames) : inner_(std::move(inner)), left_(frames) {
        rate_ = inner_->rate();
    }
    size_t read(int16_t* out, size_t max) override {
        size_t n = inner_->read(out, size_t(std::min<uint64_t>(max, left_)));
        left_ -= n;
        return n;
    }
    size_t skip(size_t frames) override {
        size_t n = inner_->skip(size_t(std::min<uint64_t>(frames, left_)));
        left_ -= n;
        return n;
    }

private:
    std::unique_ptr<Decoder> inner_;
    uint64_t left_;
};

// Stream blocks frame after frame. PCM and ADPCM blocks stand alone (each
// ADPCM block has its own code size); MP3 blocks carry a sample count and
// a seek count before their frames, and decode as one stream.
class StreamDecoder : public BufferedDecoder {
public:
    StreamDecoder(const Timeline& tl, int frame, bool loop, Mp3DecoderFactory mp3)
        : tl_(tl), next_(frame), loop_(loop), feed_(mp3) {
        rate_ = tl.stream.format.rate;
        const StreamBlock* b = tl.block_at(frame);
        if (!b || tl.stream.format.codec != SoundCodec::Mp3 || b->data.size() < 4) return;
        Mp3Frame f;
        if (find_mp3_frame(b->data.data() + 4, b->data.size() - 4, 0, &f) < b->data.size() - 4) rate_ = f.rate;
        // The frame's sound begins `seek` samples into its block; when
        // negative, in the blocks before it.
        skip_ = int(int16_t(b->data[2] | b->data[3] << 8));
        // Earlier blocks fill the decoder's bit reservoir (and give what
        // comes before a negative seek).
        size_t bytes = 0;
        while (primes_ < frame && bytes < kReservoirBytes && primes_ < 8) {
            const StreamBlock* p = tl.block_at(frame - primes_ - 1);
            if (!p) break;
            bytes += p->data.size();
            ++primes_;
        }
    }

private:
    bool refill(std::vector<int16_t>* buf) override {
        if (primes_ > 0) {
            std::vector<int16_t> before;
            for (int f = next_ - primes_; f < next_; ++f) decode(*tl_.block_at(f), &before);
            primes_ = 0;
            if (skip_ < 0) {
                size_t want = 2 * size_t(-skip_), have = std::min(want, before.size());
                buf->assign(want - have, 0);
                buf->insert(buf->end(), before.end() - long(have), before.end());
                skip_ = 0;
            }
        }
        // A looping timeline of empty blocks must not spin: one lap at most.
        for (int tries = 0; tries <= tl_.frame_count; ++tries) {
            if (next_ >= tl_.frame_count) {
                if (!loop_) return false;
                next_ = 0;
            }
            const StreamBlock* b = tl_.block_at(next_++);
            if (!b) return false;
            if (skip_ < 0) {
                buf->assign(size_t(-skip_) * 2, 0);
                skip_ = 0;
            }
            decode(*b, buf);
            if (skip_ > 0) {
                size_t drop = std::min(buf->size() / 2, size_t(skip_));
                buf->erase(buf->begin(), buf->begin() + long(2 * drop));
                skip_ -= int(drop);
            }
            if (!buf->empty()) return true;
        }
        return false;
    }

    void decode(const StreamBlock& b, std::vector<int16_t>* buf) {
        const SoundFormat& f = tl_.stream.format;
        const uint8_t* p = b.data.data();
        size_t n = b.data.size();
        std::unique_ptr<Decoder> d;
        switch (f.codec) {
            case SoundCodec::PcmNative: case SoundCodec::PcmLittle:
                d = make_pcm_decoder(p, n, f.is16, f.stereo, f.rate);
                break;
            case SoundCodec::Adpcm:
                d = make_adpcm_decoder(p, n, f.stereo, f.rate);
                break;
            case SoundCodec::Mp3: {
                if (n < 4) return;
                size_t declared = size_t(p[0] | p[1] << 8);
                size_t before = buf->size();
                feed_.decode(p + 4, n - 4, buf);
                // Frames the decoder could not give keep their time.
                if (buf->size() - before < 2 * declared) buf->resize(before + 2 * declared, 0);
                return;
            }
            default:  // Nellymoser: no decoder; the frame's time in silence
                d = make_silence(uint64_t(std::max(0, tl_.stream.samples_per_frame)), f.rate);
                break;
        }
        int16_t chunk[2 * 1024];
        while (size_t got = d->read(chunk, 1024)) buf->insert(buf->end(), chunk, chunk + 2 * got);
    }

    const Timeline& tl_;
    int next_;
    int primes_ = 0;  // blocks before the first to decode unheard
    bool loop_;
    int skip_ = 0;
    Mp3Feed feed_;
};

}  // namespace

std::unique_ptr<Decoder> make_sound_decoder(const SoundDef& s, Mp3DecoderFactory mp3) {
    const SoundFormat& f = s.format;
    const uint8_t* p = s.data.data();
    size_t n = s.data.size();
    std::unique_ptr<Decoder> d;
    switch (f.codec) {
        case SoundCodec::PcmNative: case SoundCodec::PcmLittle:
            d = make_pcm_decoder(p, n, f.is16, f.stereo, f.rate);
            break;
        case SoundCodec::Adpcm:
            d = make_adpcm_decoder(p, n, f.stereo, f.rate);
            break;
        case SoundCodec::Mp3:
            d = std::make_unique<Mp3Sound>(p, n, mp3, f.rate);
            d->skip(size_t(s.mp3_skip));
            break;
        default:  // Nellymoser: no decoder; its length in silence
            return make_silence(s.sample_count, f.rate);
    }
    // The declared length trims the data; a length of 0 leaves it whole.
    if (s.sample_count == 0) return d;
    return std::make_unique<Limited>(std::move(d), s.sample_count);
}

std::unique_ptr<Decoder> make_stream_decoder(const Timeline& timeline, int frame, bool loop, Mp3DecoderFactory mp3) {
    return std::make_unique<StreamDecoder>(timeline, frame, loop, mp3);
}

}  // namespace audio
}  // namespace swf
