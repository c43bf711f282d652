// Decoders: a sound's data in, stereo 16-bit frames at the sound's own
// rate out. PCM and ADPCM are decoded here; MP3 frames are found here and
// decoded by the host's decoder (mp3_decoder.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/audio/mp3_decoder.h"
#include "swf/format/movie_data.h"

namespace swf {
namespace audio {

class Decoder {
public:
    virtual ~Decoder() = default;
    int rate() const { return rate_; }
    // Writes up to `max` frames (left, right interleaved) and returns how
    // many; 0 once the data has ended.
    virtual size_t read(int16_t* out, size_t max) = 0;
    // Passes over up to `frames` frames; returns how many.
    virtual size_t skip(size_t frames);

protected:
    int rate_ = 44100;
};

std::unique_ptr<Decoder> make_pcm_decoder(const uint8_t* data, size_t size, bool is16, bool stereo, int rate);
std::unique_ptr<Decoder> make_adpcm_decoder(const uint8_t* data, size_t size, bool stereo, int rate);
std::unique_ptr<Decoder> make_silence(uint64_t frames, int rate);
// An event sound (DefineSound data), trimmed to its declared length.
std::unique_ptr<Decoder> make_sound_decoder(const SoundDef& sound, Mp3DecoderFactory mp3);
// A timeline's stream sound from the block of `frame` on, through the
// following frames (and round to frame 0 when the timeline loops) until a
// frame has no block.
std::unique_ptr<Decoder> make_stream_decoder(const Timeline& timeline, int frame, bool loop,
                                             Mp3DecoderFactory mp3);

// One MPEG audio frame header (layers I to III, MPEG 1, 2 and 2.5).
struct Mp3Frame {
    size_t size = 0;  // bytes, header included
    int samples = 0;  // per channel
    int rate = 0;
    int channels = 0;
};
bool read_mp3_header(const uint8_t* p, size_t n, Mp3Frame* out);
// The offset of the first frame at or after `from` whose header reads and,
// when the data goes on, is followed by another; `size` when there is none.
size_t find_mp3_frame(const uint8_t* data, size_t size, size_t from, Mp3Frame* out);

// Whole MP3 frames in, stereo frames out: the host decoder when there is
// one, silence of the frames' length otherwise. Keeps the decoder between
// calls so that a stream's frames decode as one.
class Mp3Feed {
public:
    explicit Mp3Feed(Mp3DecoderFactory factory) : factory_(factory) {}
    // Appends the frames found in `data` to `out`; returns the rate of the
    // first frame seen (0 when none was found yet).
    int decode(const uint8_t* data, size_t size, std::vector<int16_t>* out);

private:
    Mp3DecoderFactory factory_;
    std::unique_ptr<Mp3Decoder> decoder_;
    bool failed_ = false;
    int rate_ = 0, channels_ = 0;
    std::vector<int16_t> pcm_;
};

}  // namespace audio
}  // namespace swf
