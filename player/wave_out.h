// The movie's sound through the wave device: a thread of its own opens the
// device and keeps a small ring of buffers queued, filling each as the
// device hands it back, so that a slow frame on the window's thread does
// not starve the device. Opening a device can take long and can dispatch
// the caller's sent messages, so the window's thread never does it.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <cstdint>
#include <functional>

class WaveOut {
public:
    // Fills a buffer of 44.1 kHz stereo 16-bit frames; called on the
    // output thread.
    using Fill = std::function<void(int16_t* frames, size_t count)>;

    static const size_t kBuffers = 6;
    static const size_t kFramesPerBuffer = 1024;  // 23 ms: the ring holds 139 ms

    WaveOut() = default;
    ~WaveOut() { Stop(); }
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    // Starts the thread, which opens the default wave device and plays;
    // without a device that plays the format it ends at once.
    bool Start(Fill fill);
    // Ends the thread, which stops and closes the device. Safe to repeat.
    void Stop();
    // The thread is still opening the device.
    bool Opening() const { return State() == kOpening; }
    // The device is open and being fed.
    bool Playing() const { return State() == kOpen; }
    // Frames mixed ahead of what is heard.
    static size_t LatencyFrames() { return kBuffers * kFramesPerBuffer; }

private:
    static unsigned __stdcall ThreadMain(void* self);
    void Run();

    Fill fill_;
    HWAVEOUT device_ = nullptr;
    HANDLE wake_ = nullptr;    // the device signals a finished buffer
    HANDLE thread_ = nullptr;
    volatile LONG quit_ = 0;
    enum : LONG { kClosed, kOpening, kOpen };
    volatile LONG state_ = kClosed;
    LONG State() const { return ::InterlockedCompareExchange(const_cast<volatile LONG*>(&state_), 0, 0); }
    void SetState(LONG s) { ::InterlockedExchange(&state_, s); }
    WAVEHDR headers_[kBuffers] = {};
    int16_t samples_[kBuffers][2 * kFramesPerBuffer] = {};
};
