/*
 * Decodes MP3 to 16-bit PCM with libmpg123 in feed mode. The factory fixes the output format and
 * opens the feed, then hands the handle to a decoder object that deletes it; decode() pushes bytes
 * in and drains the samples, while a partial frame waits in the handle for the next call.
 */
#include "native/mp3_decoder.h"

#include <mpg123.h>

namespace native {
namespace {

class Mpg123Decoder : public swf::audio::Mp3Decoder {
public:
    explicit Mpg123Decoder(mpg123_handle* h) : h_(h) {}
    ~Mpg123Decoder() override { mpg123_delete(h_); }

    bool decode(const uint8_t* frames, size_t size, std::vector<int16_t>* out) override {
        if (mpg123_feed(h_, frames, size) != MPG123_OK) return false;
        for (;;) {
            unsigned char buf[16384];
            size_t done = 0;
            int r = mpg123_read(h_, buf, sizeof buf, &done);
            const auto* s = reinterpret_cast<const int16_t*>(buf);
            // done counts bytes: 4608 append 2304 samples. This comes before the status checks
            // because the final read may carry samples too.
            out->insert(out->end(), s, s + done / 2);
            // NEED_MORE is the normal end of a call: the fed bytes are used up.
            if (r == MPG123_NEED_MORE || r == MPG123_DONE) return true;
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) return false;
        }
    }

private:
    mpg123_handle* h_;
};

}  // namespace

std::unique_ptr<swf::audio::Mp3Decoder> make_mp3_decoder(int rate, int channels) {
    static const bool ready = mpg123_init() == MPG123_OK;  // needed before 1.27; harmless after
    if (!ready) return nullptr;
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return nullptr;
    // No gapless trimming (the movie says what to skip), no messages, and
    // exactly the output the engine expects.
    if (mpg123_param(h, MPG123_FLAGS, MPG123_QUIET, 0) != MPG123_OK || mpg123_format_none(h) != MPG123_OK ||
        mpg123_format(h, rate, channels == 2 ? MPG123_STEREO : MPG123_MONO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open_feed(h) != MPG123_OK) {
        // No decoder object owns the handle yet, so it is freed here.
        mpg123_delete(h);
        return nullptr;
    }
    return std::make_unique<Mpg123Decoder>(h);
}

}  // namespace native
