#include "player/acm_mp3.h"

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <vector>

#include "player/system_library.h"

namespace {

// msacm32 from the system folder, looked up once and kept: open streams
// need it for as long as the process plays.
struct AcmApi {
    decltype(&acmStreamOpen) open = nullptr;
    decltype(&acmStreamClose) close = nullptr;
    decltype(&acmStreamPrepareHeader) prepare = nullptr;
    decltype(&acmStreamConvert) convert = nullptr;
    decltype(&acmStreamUnprepareHeader) unprepare = nullptr;
    bool ok = false;
};

template <class F>
void Find(HMODULE module, const char* name, F* f) {
    *f = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const AcmApi& Acm() {
    static const AcmApi api = [] {
        AcmApi a;
        HMODULE m = LoadSystemLibrary("msacm32.dll");
        if (!m) return a;
        Find(m, "acmStreamOpen", &a.open);
        Find(m, "acmStreamClose", &a.close);
        Find(m, "acmStreamPrepareHeader", &a.prepare);
        Find(m, "acmStreamConvert", &a.convert);
        Find(m, "acmStreamUnprepareHeader", &a.unprepare);
        a.ok = a.open && a.close && a.prepare && a.convert && a.unprepare;
        return a;
    }();
    return api;
}

class AcmMp3Decoder : public swf::audio::Mp3Decoder {
public:
    explicit AcmMp3Decoder(HACMSTREAM stream) : stream_(stream) {}
    ~AcmMp3Decoder() override { Acm().close(stream_, 0); }

    bool decode(const uint8_t* frames, size_t size, std::vector<int16_t>* out) override {
        // What the codec leaves of a call (part of a frame) goes first next time.
        pending_.insert(pending_.end(), frames, frames + size);
        if (pending_.empty()) return true;
        if (pending_.size() > kMaxPending) return false;  // the codec takes nothing
        // Room for every whole frame: the codec's own estimate goes by the
        // bit rate the stream was opened with, too little for a lower one.
        const size_t whole = swf::audio::mp3_pcm_samples(pending_.data(), pending_.size());
        if (whole == 0) return true;  // the rest of a frame is still to come
        pcm_.resize(whole * 2);
        ACMSTREAMHEADER h = {};
        h.cbStruct = sizeof h;
        h.pbSrc = pending_.data();
        h.cbSrcLength = DWORD(pending_.size());
        h.pbDst = pcm_.data();
        h.cbDstLength = DWORD(pcm_.size());
        if (Acm().prepare(stream_, &h, 0) != 0) return false;
        const MMRESULT converted = Acm().convert(stream_, &h, ACM_STREAMCONVERTF_BLOCKALIGN);
        Acm().unprepare(stream_, &h, 0);
        if (converted != 0) return false;
        const auto* samples = reinterpret_cast<const int16_t*>(pcm_.data());
        out->insert(out->end(), samples, samples + h.cbDstLengthUsed / 2);
        pending_.erase(pending_.begin(), pending_.begin() + h.cbSrcLengthUsed);
        return true;
    }

private:
    static const size_t kMaxPending = 64 * 1024;
    HACMSTREAM stream_;
    std::vector<uint8_t> pending_;
    std::vector<uint8_t> pcm_;
};

}  // namespace

std::unique_ptr<swf::audio::Mp3Decoder> MakeAcmMp3Decoder(int rate, int channels) {
    if (!Acm().ok || rate <= 0 || channels < 1 || channels > 2) return nullptr;
    MPEGLAYER3WAVEFORMAT mp3 = {};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = WORD(channels);
    mp3.wfx.nSamplesPerSec = DWORD(rate);
    // A typical bit rate and frame size: the codec reads the real ones
    // from each frame's header.
    const bool mpeg1 = rate >= 32000;
    const DWORD kbps = mpeg1 ? 128 : 64;
    mp3.wfx.nAvgBytesPerSec = kbps * 1000 / 8;
    mp3.wfx.nBlockAlign = 1;
    mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3.wID = MPEGLAYER3_ID_MPEG;
    mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    mp3.nBlockSize = WORD((mpeg1 ? 144 : 72) * kbps * 1000 / DWORD(rate));
    mp3.nFramesPerBlock = 1;
    WAVEFORMATEX pcm = {};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = WORD(channels);
    pcm.nSamplesPerSec = DWORD(rate);
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = WORD(channels * 2);
    pcm.nAvgBytesPerSec = DWORD(rate) * pcm.nBlockAlign;
    HACMSTREAM stream = nullptr;
    if (Acm().open(&stream, nullptr, &mp3.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0) return nullptr;
    return std::make_unique<AcmMp3Decoder>(stream);
}
