// Voices and the mix: resampling, loops, in and out points, envelope,
// transform and clipping.
#include <algorithm>
#include <cmath>

#include "swf/audio/audio.h"
#include "swf/audio/decoders.h"

namespace swf {
namespace audio {

// A matrix product, so the order matters. Left input reaches the left output by two routes:
// straight through as o.ll * i.ll, and through the inner right output as o.lr * i.rl.
Transform operator*(const Transform& o, const Transform& i) {
    return {o.ll * i.ll + o.lr * i.rl, o.ll * i.lr + o.lr * i.rr, o.rl * i.ll + o.rr * i.rl,
            o.rl * i.lr + o.rr * i.rr};
}

// Turns down the side away from the pan: 30 gives ll 70 and rr 100, -30 gives ll 100 and rr 70.
// Cross terms are cleared and the volume is left alone.
void SoundTransform::set_pan(int32_t pan) {
    // Wrapping as the player's 32-bit arithmetic does.
    ll = pan >= 0 ? int32_t(100u - uint32_t(pan)) : 100;
    rr = pan >= 0 ? 100 : int32_t(100u + uint32_t(pan));
    lr = rl = 0;
}

// Reverses set_pan: ll 70 gives 30, and with ll at 100, rr 70 gives -30. Magnitudes are used, so a
// pan of 150, stored as ll -50, reads back as 50. They are unsigned because the lowest int32_t has
// no positive counterpart.
int32_t SoundTransform::pan() const {
    auto magnitude = [](int32_t v) { return v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v); };
    return ll != 100 ? int32_t(100u - magnitude(ll)) : int32_t(magnitude(rr) - 100u);
}

// A volume of 50 with ll 70 gives 0.35.
Transform SoundTransform::mix() const {
    float v = float(volume) / 100;
    return {float(ll) / 100 * v, float(lr) / 100 * v, float(rl) / 100 * v, float(rr) / 100 * v};
}

EventOptions event_options(const SoundInfo& info) {
    EventOptions o;
    if (info.has_in) o.in44 = info.in_point;
    o.has_out = info.has_out;
    // Copied even without an out point; start_event looks at it only when has_out is set.
    o.out44 = info.out_point;
    o.loops = info.loops;
    o.envelope = info.envelope;
    return o;
}

namespace {
constexpr uint64_t kOne = uint64_t(1) << 32;  // resampling position: 32.32 fixed point
constexpr size_t kChunk = 256;                 // frames mixed per pass
}  // namespace

// One playing sound. next() delivers source frames and moves from loop to loop, render() resamples
// between the frames a and b, and levels() supplies the envelope. The loop fields count source
// frames, but out_frames counts output frames and runs on across loops.
struct Mixer::Voice {
    int id = 0;
    const SoundDef* sound = nullptr;  // event voices
    std::unique_ptr<Decoder> source;
    // Loops, in source frames.
    int loops_left = 1;
    uint64_t start = 0;                  // skipped at each loop's start
    // The maximum means no out point: the loop lasts until the decoder runs dry.
    uint64_t length = UINT64_MAX;        // frames a loop plays
    uint64_t in_loop = 0;                // frames taken in this loop
    bool loop_empty = true;              // this loop has given nothing yet
    // Decoded frames not yet resampled.
    int16_t buf[2 * kChunk];
    size_t buf_n = 0, buf_pos = 0;
    // Linear resampling between frames a and b.
    uint64_t step = kOne, frac = 0;
    int32_t a[2] = {0, 0}, b[2] = {0, 0};
    // primed: a and b have been loaded. drained: no source frame follows b. ended: nothing is left
    // to render, and mix() removes the voice.
    bool primed = false, drained = false, ended = false;
    // Envelope over output frames since the voice started.
    std::vector<EnvelopePoint> envelope;
    size_t env_index = 0;
    uint64_t out_frames = 0;
    Transform transform;

    // The next source frame; false when the last loop is over.
    bool next(int32_t* lr, Mp3DecoderFactory mp3) {
        while (buf_pos >= buf_n) {
            // Caps the read at what the loop has left: a length of 1000 is read as 256, 256, 256
            // and 232, then 0, which ends the loop. The inner min keeps the subtraction from
            // wrapping.
            size_t want = size_t(std::min<uint64_t>(kChunk, length - std::min(length, in_loop)));
            buf_n = want ? source->read(buf, want) : 0;
            buf_pos = 0;
            if (buf_n > 0) {
                in_loop += buf_n;
                loop_empty = false;
                break;
            }
            // A loop that gave nothing would give nothing again.
            if (--loops_left <= 0 || loop_empty || !sound) return false;
            // Decoders only move forward, so each new loop needs a fresh one, skipped to the start
            // point again.
            source = make_sound_decoder(*sound, mp3);
            source->skip(size_t(start));
            in_loop = 0;
            loop_empty = true;
        }
        lr[0] = buf[2 * buf_pos];
        lr[1] = buf[2 * buf_pos + 1];
        ++buf_pos;
        return true;
    }

    // Envelope levels (32768 = full) at output frame `t`.
    void levels(uint64_t t, int32_t* left, int32_t* right) {
        if (envelope.empty()) {
            *left = *right = 32768;
            return;
        }
        while (env_index + 1 < envelope.size() && t >= envelope[env_index + 1].pos44) ++env_index;
        const EnvelopePoint& p = envelope[env_index];
        // Outside the points the nearest level is held. env_index only moves forward, so t must
        // not decrease between calls.
        if (t <= p.pos44 || env_index + 1 == envelope.size()) {
            *left = p.left;
            *right = p.right;
            return;
        }
        const EnvelopePoint& q = envelope[env_index + 1];
        // Here t lies strictly between the two points, so span is positive. From level 0 at 0 to
        // 32768 at 400, t = 100 gives 8192.
        int64_t span = int64_t(q.pos44) - p.pos44, at = int64_t(t) - p.pos44;
        *left = int32_t(p.left + (int64_t(q.left) - p.left) * at / span);
        *right = int32_t(p.right + (int64_t(q.right) - p.right) * at / span);
    }

    // Adds up to `frames` resampled frames to `acc`; returns how many.
    size_t render(int32_t* acc, size_t frames, Mp3DecoderFactory mp3) {
        if (!primed) {
            primed = true;
            if (!next(a, mp3)) {
                ended = true;
                return 0;
            }
            // A sound of a single frame has no partner to interpolate towards, so the frame is
            // paired with itself.
            if (!next(b, mp3)) {
                b[0] = a[0];
                b[1] = a[1];
                drained = true;
            }
        }
        // Gains in 1/4096, levels in 1/32768.
        auto gain = [](float g) { return int32_t(std::lround(std::clamp(g, -16.0f, 16.0f) * 4096)); };
        // A gain of 0.35 becomes 1434. The limit of 16 becomes 65536, which is why the products
        // below are 64-bit.
        const int32_t ll = gain(transform.ll), lr = gain(transform.lr);
        const int32_t rl = gain(transform.rl), rr = gain(transform.rr);
        size_t i = 0;
        for (; i < frames && !ended; ++i) {
            // Two samples differ by at most 65535; times 16383 that is about 1.07 billion, within
            // int32_t.
            int32_t f = int32_t(frac >> 18);  // 14 bits of the fraction: no overflow
            int32_t l = a[0] + (((b[0] - a[0]) * f) >> 14);
            int32_t r = a[1] + (((b[1] - a[1]) * f) >> 14);
            int32_t el, er;
            levels(out_frames++, &el, &er);
            int64_t outl = (int64_t(l) * ll + int64_t(r) * lr) >> 12;
            int64_t outr = (int64_t(l) * rl + int64_t(r) * rr) >> 12;
            acc[2 * i] += int32_t((outl * el) >> 15);
            acc[2 * i + 1] += int32_t((outr * er) >> 15);
            // At 22050 Hz the step is half of kOne, so a and b move on every second output frame;
            // at 88200 Hz they move twice per output frame.
            for (frac += step; frac >= kOne; frac -= kOne) {
                if (drained) {
                    ended = true;
                    break;
                }
                a[0] = b[0];
                a[1] = b[1];
                // On failure b keeps its value, now equal to a, so the last source frame is held
                // for its full time before the next crossing ends the voice.
                if (!next(b, mp3)) drained = true;
            }
        }
        return i;
    }
};

Mixer::Mixer() : acc_(2 * kChunk) {}
Mixer::~Mixer() = default;

int Mixer::add(std::unique_ptr<Voice> v) {
    if (voices_.size() >= size_t(kMaxVoices)) return 0;
    v->id = next_id_++;
    if (next_id_ <= 0) next_id_ = 1;
    // A rate of 0 or less counts as 1, so the step is never zero and the voice still advances.
    v->step = (uint64_t(std::max(1, v->source->rate())) << 32) / kRate;
    voices_.push_back(std::move(v));
    return voices_.back()->id;
}

int Mixer::start_event(const SoundDef& sound, const EventOptions& o) {
    if (voices_.size() >= size_t(kMaxVoices)) return 0;
    auto v = std::make_unique<Voice>();
    v->sound = &sound;
    v->source = make_sound_decoder(sound, mp3_);
    // Points in 44.1 kHz samples become frames of the sound's own rate.
    double per44 = double(v->source->rate()) / kRate;
    // At 22050 Hz, an in point of 44100 and an offset of 0.5 s give 22050 + 11025 = 33075. An out
    // point of 132300 is source frame 66150, leaving a length of 33075; one at or before the start
    // leaves 0, and the voice ends at its first render.
    v->start = uint64_t(o.in44 * per44 + std::max(0.0, o.offset_seconds) * v->source->rate());
    if (o.has_out) v->length = o.out44 * per44 > v->start ? uint64_t(o.out44 * per44) - v->start : 0;
    v->loops_left = std::max(1, o.loops);
    v->source->skip(size_t(v->start));
    v->envelope = o.envelope;
    for (size_t i = 1; i < v->envelope.size(); ++i)  // out of order: held at the previous point
        v->envelope[i].pos44 = std::max(v->envelope[i].pos44, v->envelope[i - 1].pos44);
    return add(std::move(v));
}

int Mixer::start_stream(const Timeline& timeline, int frame, bool loop) {
    if (voices_.size() >= size_t(kMaxVoices)) return 0;
    auto v = std::make_unique<Voice>();
    // sound stays null, so next() never rebuilds this source; any looping happens inside the
    // stream decoder.
    v->source = make_stream_decoder(timeline, frame, loop, mp3_);
    return add(std::move(v));
}

Mixer::Voice* Mixer::find(int id) const {
    for (const auto& v : voices_)
        if (v->id == id) return v.get();
    return nullptr;
}

// A voice removed here does not appear in take_ended(), which reports those that ran out during
// mix(). An unknown id changes nothing.
void Mixer::stop(int voice) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [voice](const auto& v) { return v->id == voice; }),
                  voices_.end());
}

void Mixer::stop_all() { voices_.clear(); }

bool Mixer::playing(const SoundDef* sound) const {
    for (const auto& v : voices_)
        if (v->sound == sound) return true;
    return false;
}

void Mixer::set_transform(int voice, const Transform& t) {
    if (Voice* v = find(voice)) v->transform = t;
}

double Mixer::position_ms(int voice) const {
    Voice* v = find(voice);
    if (!v) return -1;
    // in_loop counts frames when they are decoded, so those still waiting in buf are taken off:
    // 256 decoded with buf_pos at 100 gives 100 past the start point.
    uint64_t taken = v->start + v->in_loop - std::min<uint64_t>(v->in_loop, v->buf_n - v->buf_pos);
    return double(taken) * 1000.0 / std::max(1, v->source->rate());
}

std::vector<std::pair<int, uint64_t>> Mixer::take_ended() {
    std::vector<std::pair<int, uint64_t>> out;
    out.swap(ended_);
    return out;
}

// Works in passes of up to kChunk frames, so 1024 frames take four. Voices add into acc_, which is
// cleared for each pass, so a voice ending midway leaves silence after it.
void Mixer::mix(int16_t* out, size_t frames) {
    for (size_t done = 0; done < frames;) {
        size_t n = std::min(kChunk, frames - done);
        std::fill(acc_.begin(), acc_.begin() + long(2 * n), 0);
        for (auto& v : voices_) {
            size_t made = v->render(acc_.data(), n, mp3_);
            // clock_ still holds the time at the start of this pass, so adding made gives the
            // voice's own end. Removal waits until the loop over voices_ is done.
            if (v->ended) ended_.emplace_back(v->id, clock_ + made);
        }
        voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const auto& v) { return v->ended; }),
                      voices_.end());
        // Clipping comes after all voices are summed, so loud voices of opposite sign can still
        // cancel.
        for (size_t i = 0; i < 2 * n; ++i) out[2 * done + i] = int16_t(std::clamp(acc_[i], -32768, 32767));
        done += n;
        clock_ += n;
    }
}

}  // namespace audio
}  // namespace swf
