// The engine's MP3 decoder on Linux: libmpg123.
#pragma once
#include <memory>

#include "swf/audio/mp3_decoder.h"

namespace native {

// An Mp3DecoderFactory: a decoder for 16-bit output at the stream's own
// rate and channel count, or null when libmpg123 will not open one.
std::unique_ptr<swf::audio::Mp3Decoder> make_mp3_decoder(int rate, int channels);

}  // namespace native
