// DefineSound, StartSound's sound info and SoundStreamHead.
#include <algorithm>
#include <cctype>

#include "swf/format/movie_data.h"

namespace swf {

// Turns the raw bytes of sound tags into plain structs, and looks up stream blocks and exported
// characters. The sound definition and the stream head hand their format byte to one shared
// decoder and fail with it on an unknown codec. Fields are read in file order from a Reader whose
// ok() tells whether the data sufficed, so a false result can leave the output partly filled.
bool read_sound_format(uint8_t bits, SoundFormat* out) {
    static const int kRates[] = {5512, 11025, 22050, 44100};
    // 0x2F, for example, gives codec 2 (Mp3), rate index 3 (44100), 16 bits and stereo.
    int codec = bits >> 4;
    out->rate = kRates[(bits >> 2) & 3];
    out->is16 = (bits & 2) != 0;
    out->stereo = (bits & 1) != 0;
    switch (codec) {
        case 0: case 1: case 2: case 3: case 6:
            break;
        case 4:  // Nellymoser at fixed rates, always mono
            out->rate = 16000;
            break;
        case 5:
            out->rate = 8000;
            break;
        default:
            return false;
    }
    out->codec = SoundCodec(codec);
    if (codec >= 4) out->stereo = false;
    return true;
}

bool read_sound_info(Reader& r, SoundInfo* out) {
    uint8_t f = r.u8();
    out->stop = f & 0x20;
    out->no_multiple = f & 0x10;
    out->has_in = f & 0x01;
    out->has_out = f & 0x02;
    if (out->has_in) out->in_point = r.u32();
    if (out->has_out) out->out_point = r.u32();
    // A stored loop count of 0 becomes 1.
    if (f & 0x04) out->loops = std::max<int>(1, r.u16());
    if (f & 0x08) {
        int count = r.u8();
        for (int i = 0; i < count && r.ok(); ++i) {
            EnvelopePoint p;
            p.pos44 = r.u32();
            p.left = r.u16();
            p.right = r.u16();
            // A point cut short by the end of the data is dropped.
            if (r.ok()) out->envelope.push_back(p);
        }
    }
    return r.ok();
}

bool parse_define_sound(Reader& r, SoundDef* out) {
    if (!read_sound_format(r.u8(), &out->format)) return false;
    out->sample_count = r.u32();
    if (out->format.codec == SoundCodec::Mp3) out->mp3_skip = std::max<int>(0, r.s16());
    if (!r.ok()) return false;
    // Takes all that is left, so the reader must end where the tag does.
    out->data.assign(r.here(), r.here() + r.remaining());
    return true;
}

bool parse_stream_head(Reader& r, StreamHead* out) {
    r.u8();  // the playback format: a hint for the device, not the data's
    if (!read_sound_format(r.u8(), &out->format)) return false;
    out->samples_per_frame = r.u16();
    return r.ok();
}

const StreamBlock* Timeline::block_at(int frame) const {
    // The search needs blocks sorted by ascending frame. The pointer returned holds only while
    // blocks is unchanged.
    auto it = std::lower_bound(blocks.begin(), blocks.end(), frame,
                               [](const StreamBlock& b, int f) { return b.frame < f; });
    return it != blocks.end() && it->frame == frame ? &*it : nullptr;
}

const Character* MovieData::find_export(const std::string& name) const {
    auto it = exports.find(name);
    if (it != exports.end()) return find(it->second);
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string want = lower(name);
    // Reached only without an exact match; among names that differ just in case, the first one
    // iterated wins.
    for (const auto& kv : exports)
        if (lower(kv.first) == want) return find(kv.second);
    return nullptr;
}

}  // namespace swf
