/*
 * Plays sound from a callback on a separate output thread. Start creates the wake event and the
 * thread; Run opens the device, then refills each header marked done until quit_ is set, and
 * closes the device itself. The two threads share quit_ and state_, while device_, the headers and
 * the samples are touched by the output thread alone. Stop joins that thread before it releases
 * the event.
 */
#include "player/wave_out.h"

#include <process.h>

bool WaveOut::Start(Fill fill) {
    // Ends an earlier thread first, so fill_ is not replaced while that thread may be calling it.
    Stop();
    fill_ = std::move(fill);
    wake_ = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!wake_) return false;
    quit_ = 0;
    // Set before the thread exists, so it cannot overwrite the kOpen or kClosed that the thread
    // sets.
    SetState(kOpening);
    thread_ = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &WaveOut::ThreadMain, this, 0, nullptr));
    if (!thread_) {
        SetState(kClosed);
        Stop();
        return false;
    }
    return true;
}

// Must not be called from the fill callback: the output thread would wait for itself forever.
void WaveOut::Stop() {
    if (thread_) {
        ::InterlockedExchange(&quit_, 1);
        ::SetEvent(wake_);
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (wake_) {
        ::CloseHandle(wake_);
        wake_ = nullptr;
    }
}

unsigned __stdcall WaveOut::ThreadMain(void* self) {
    static_cast<WaveOut*>(self)->Run();
    return 0;
}

void WaveOut::Run() {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 44100 * 4;
    if (::waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(wake_), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
        device_ = nullptr;
        SetState(kClosed);
        return;
    }
    for (size_t i = 0; i < kBuffers; ++i) {
        WAVEHDR& h = headers_[i];
        h = WAVEHDR();
        h.lpData = reinterpret_cast<LPSTR>(samples_[i]);
        h.dwBufferLength = sizeof samples_[i];
        ::waveOutPrepareHeader(device_, &h, sizeof h);
        h.dwFlags |= WHDR_DONE;  // free: filled first
    }
    SetState(kOpen);
    // Above the window's thread: a late buffer is heard, a late frame is not.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    while (!quit_) {
        // The event resets itself and does not say which buffer finished, so every header is
        // checked.
        for (size_t i = 0; i < kBuffers && !quit_; ++i) {
            WAVEHDR& h = headers_[i];
            if (!(h.dwFlags & WHDR_DONE)) continue;
            fill_(samples_[i], kFramesPerBuffer);
            // Cleared before the write, so that a completion the device reports at once is not
            // erased.
            h.dwFlags &= ~WHDR_DONE;
            // A buffer the device refuses never comes back: the sound ends
            // here, and the movie plays on silent at its own pace.
            if (::waveOutWrite(device_, &h, sizeof h) != MMSYSERR_NOERROR) ::InterlockedExchange(&quit_, 1);
        }
        ::WaitForSingleObject(wake_, 100);
    }
    SetState(kClosed);
    ::waveOutReset(device_);  // hands every queued buffer back
    for (WAVEHDR& h : headers_) ::waveOutUnprepareHeader(device_, &h, sizeof h);
    ::waveOutClose(device_);
    device_ = nullptr;
}
