// What the file says about sound: event sound definitions, the sound info
// of StartSound, and a timeline's stream sound (its head and one block of
// data per frame). Plain data; swf/audio decodes and plays it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "swf/format/reader.h"

namespace swf {

// The codec numbers of the file format.
enum class SoundCodec : uint8_t {
    PcmNative = 0,  // uncompressed, the authoring machine's byte order (little-endian in practice)
    Adpcm = 1,
    Mp3 = 2,
    PcmLittle = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
};

struct SoundFormat {
    SoundCodec codec = SoundCodec::PcmNative;
    int rate = 5512;  // Hz: 5512, 11025, 22050 or 44100 (Nellymoser: 8000, 16000)
    bool is16 = true;
    bool stereo = false;
};

// Reads the four-bit codec, two-bit rate and the two flag bits of one byte.
// False for a codec the player does not know (Speex, G.711, ...).
bool read_sound_format(uint8_t bits, SoundFormat* out);

struct EnvelopePoint {
    uint32_t pos44 = 0;               // in 44.1 kHz samples from the start
    uint16_t left = 32768, right = 32768;  // 32768 = full volume
};

// How StartSound plays a sound.
struct SoundInfo {
    bool stop = false;         // stop the sound instead
    bool no_multiple = false;  // not again while it plays
    bool has_in = false, has_out = false;
    uint32_t in_point = 0, out_point = 0;  // in 44.1 kHz samples
    int loops = 1;
    std::vector<EnvelopePoint> envelope;
};

bool read_sound_info(Reader& r, SoundInfo* out);

// A timeline's SoundStreamHead: the format of its blocks.
struct StreamHead {
    SoundFormat format;
    int samples_per_frame = 0;  // as written; the frame rate is what counts
};

// One SoundStreamBlock: the frame it belongs to and its data as written.
struct StreamBlock {
    int frame = 0;
    std::vector<uint8_t> data;
};

}  // namespace swf
