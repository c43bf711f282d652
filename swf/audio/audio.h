// swf/audio owns sound: decoding the sound data (PCM and ADPCM here, MP3
// through the host's decoder), the voices that play it and the mixer that
// turns them into 44.1 kHz stereo 16-bit output. What starts and stops a
// voice, and how stream sound paces the timeline, is decided in
// swf/display; this folder only plays what it is given.
//
// The mixer: any number of voices (up to a cap) resampled to 44.1 kHz,
// with envelope, sound transform and clipping. Not thread-safe: whoever
// calls mix() from another thread serialises it with the other calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "swf/audio/mp3_decoder.h"
#include "swf/format/movie_data.h"

namespace swf {
namespace audio {

constexpr int kRate = 44100;      // output frames a second
constexpr int kMaxVoices = 32;    // voices mixed at once; more are refused

// A sound transform as fractions: left out = ll * left in + lr * right in,
// right out = rl * left in + rr * right in.
struct Transform {
    float ll = 1, lr = 0, rl = 0, rr = 1;
};
// `outer` applied after `inner` (a clip's transform over its children's).
Transform operator*(const Transform& outer, const Transform& inner);

// The Sound object's view of a transform: whole percent, any 32-bit value
// a script stores. `lr` is the right input in the left output.
struct SoundTransform {
    int32_t volume = 100;
    int32_t ll = 100, lr = 0, rl = 0, rr = 100;

    // setPan and getPan: one side turned down, as the player keeps it.
    void set_pan(int32_t pan);
    int32_t pan() const;
    // As fractions, the volume taken into the four.
    Transform mix() const;
};

// How an event sound plays: StartSound's sound info, or Sound.start.
struct EventOptions {
    uint32_t in44 = 0;                    // start point, 44.1 kHz samples
    bool has_out = false;
    uint32_t out44 = 0;                   // end point, 44.1 kHz samples
    int loops = 1;
    double offset_seconds = 0;            // Sound.start(offset): added to the start point
    std::vector<EnvelopePoint> envelope;  // positions from the start of playing
};
EventOptions event_options(const SoundInfo& info);

class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void set_mp3_decoder(Mp3DecoderFactory factory) { mp3_ = factory; }

    // Starts a voice and returns its id, or 0 when every voice is taken.
    // The sound and timeline must outlive the voice.
    int start_event(const SoundDef& sound, const EventOptions& options);
    int start_stream(const Timeline& timeline, int frame, bool loop);
    void stop(int voice);
    void stop_all();

    bool playing(const SoundDef* sound) const;
    void set_transform(int voice, const Transform& t);
    // Where the voice is in its sound, in milliseconds of the sound (from
    // its start in each loop); -1 for no such voice.
    double position_ms(int voice) const;
    // Output frames mixed so far.
    uint64_t clock() const { return clock_; }
    // The voices that ended since the last call, each with the clock at
    // its last frame.
    std::vector<std::pair<int, uint64_t>> take_ended();

    // Mixes the next `frames` frames (left, right interleaved).
    void mix(int16_t* out, size_t frames);

private:
    struct Voice;
    int add(std::unique_ptr<Voice> v);
    Voice* find(int id) const;

    Mp3DecoderFactory mp3_ = nullptr;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<std::pair<int, uint64_t>> ended_;
    std::vector<int32_t> acc_;
    uint64_t clock_ = 0;
    int next_id_ = 1;
};

}  // namespace audio
}  // namespace swf
