// The MP3 decoder the host lends the engine (libmpg123 natively, the
// system's MPEG Layer-3 codec on Windows). The engine finds the frames
// itself and hands over whole frames; without a decoder MP3 sounds play
// as silence of their length, so timing holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace swf {
namespace audio {

class Mp3Decoder {
public:
    virtual ~Mp3Decoder() = default;
    // Decodes whole MPEG audio frames, appending 16-bit samples (channels
    // interleaved) to `out`. False when the decoder cannot go on.
    virtual bool decode(const uint8_t* frames, size_t size, std::vector<int16_t>* out) = 0;
};

// The 16-bit samples (channels interleaved) that the whole frames at the
// start of `frames` decode to: what a host decoder's output must hold. The
// bit rate cannot tell it: 8 kbit/s frames are a sixteenth of the size of
// 128 kbit/s ones for as many samples.
size_t mp3_pcm_samples(const uint8_t* frames, size_t size);

// Makes a decoder for one stream of this rate and channel count, or null
// when the machine has none. Called from whichever thread mixes.
using Mp3DecoderFactory = std::unique_ptr<Mp3Decoder> (*)(int rate, int channels);

}  // namespace audio
}  // namespace swf
