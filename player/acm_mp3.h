// The engine's MP3 decoder on Windows: the system's MPEG Layer-3 codec
// through the Audio Compression Manager (msacm32, looked up at run time).
#pragma once
#include <memory>

#include "swf/audio/mp3_decoder.h"

// An Mp3DecoderFactory: null where msacm32 or an MPEG Layer-3 codec is
// missing, and MP3 sounds then keep their time in silence.
std::unique_ptr<swf::audio::Mp3Decoder> MakeAcmMp3Decoder(int rate, int channels);
