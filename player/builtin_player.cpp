#include "player/builtin_player.h"

#include <algorithm>
#include <string>

#include "player/acm_mp3.h"
#include "player/ansi_code_page.h"
#include "player/frame_clock.h"
#include "player/gdi_font_host.h"
#include "player/local_files.h"
#include "player/shockwave_flash.h"
#include "player/wall_clock.h"
#include "player/wave_out.h"
#include "swf/player.h"

namespace {

const char kClassName[] = "ReelscreenPlayer";
const UINT_PTR kFrameTimer = 1;
// How long the movie waits for the wave device to open before it plays on.
const double kDeviceWaitMs = 5000;

// Context menu commands.
enum : UINT { kCmdPlay = 1, kCmdLoop, kCmdRewind, kCmdForward, kCmdBack, kCmdLow, kCmdMedium, kCmdHigh };

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The text of a BSTR argument in the system code page, as the program gave it.
std::string AnsiText(BSTR text) {
    const int wide = static_cast<int>(::SysStringLen(text));
    if (wide == 0) return std::string();
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text, wide, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, wide, &out[0], n, nullptr, nullptr);
    return out;
}

// Inside a window of another program (the Display control panel's preview
// pane) the movie plays silent and takes no keys.
bool InOwnProcess(HWND hwnd) {
    HWND top = hwnd;
    while ((::GetWindowLongA(top, GWL_STYLE) & WS_CHILD) && ::GetParent(top)) top = ::GetParent(top);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(top, &owner);
    return owner == ::GetCurrentProcessId();
}

// The output thread mixes the player's sound while the window's thread
// runs it: both hold this lock around their calls into the player, and
// the window's thread only there: a call into Windows may send messages
// (one that ends the window waits for the output thread).
class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : cs_(cs) { ::EnterCriticalSection(&cs_); }
    ~Lock() { ::LeaveCriticalSection(&cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

class BuiltinPlayer : public CControlSite {
public:
    BuiltinPlayer() { ::InitializeCriticalSection(&lock_); }
    static CControlSite* Create(CWnd*, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    ~BuiltinPlayer() override;
    HRESULT Invoke(DISPID dispid, WORD wFlags, DISPPARAMS* params, VARIANT* result) override;

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void StartClock();
    void StartSound();
    void OnTick();
    void OnPaint();
    void OnKey(UINT message, WPARAM key, LPARAM flags);
    void ShowMenu(POINT screen);
    void FreeBitmap();

    HWND hwnd_ = nullptr;
    // The machine as the engine sees it: made before the player, which uses them.
    player::WallClock wall_clock_;
    player::GdiFontHost fonts_;
    player::AnsiCodePage code_page_;
    player::ProgramFolderFiles local_files_;
    CRITICAL_SECTION lock_;
    swf::Player player_;
    WaveOut wave_;        // after player_: stops before it goes
    bool own_window_ = false;  // not inside another program's window: sound and keys
    double wait_for_device_until_ = 0;
    player::FrameClock clock_;
    bool loop_ = true;
    HBITMAP bitmap_ = nullptr;
    swf::Pixel* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

CControlSite* BuiltinPlayer::Create(CWnd* host, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                                    UINT id) {
    static const bool registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &BuiltinPlayer::WndProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return ::RegisterClassA(&wc) != 0;
    }();
    if (!registered || !host->CreateEx(0, kClassName, windowName, style, rect, parent, id)) return nullptr;
    // The window's messages pass the host's message map first and then come
    // here; the host owns the returned site and deletes it with the window.
    auto* control = new BuiltinPlayer;
    control->hwnd_ = host->m_hWnd;
    control->player_.set_font_host(&control->fonts_);
    control->player_.set_code_page(&control->code_page_);
    control->player_.set_wall_clock(&control->wall_clock_);
    control->player_.set_local_files(&control->local_files_);
    ::SetWindowLongPtrA(control->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    control->player_.set_mp3_decoder(&MakeAcmMp3Decoder);
    control->own_window_ = InOwnProcess(control->hwnd_);
    control->StartClock();
    return control;
}

BuiltinPlayer::~BuiltinPlayer() {
    wave_.Stop();
    if (hwnd_) {
        ::KillTimer(hwnd_, kFrameTimer);
        ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    }
    FreeBitmap();
    ::DeleteCriticalSection(&lock_);
}

LRESULT CALLBACK BuiltinPlayer::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<BuiltinPlayer*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!control) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        control->hwnd_ = nullptr;
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return control->OnMessage(message, wParam, lParam);
}

LRESULT BuiltinPlayer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_DESTROY:
        wave_.Stop();
        ::KillTimer(hwnd_, kFrameTimer);
        return 0;
    case WM_TIMER:
        if (wParam == kFrameTimer) OnTick();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_MOUSEMOVE: {
        Lock lock(lock_);
        player_.mouse_move(x, y);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // The control keeps the mouse while the button is held, so a release
        // outside it still reaches the movie.
        ::SetCapture(hwnd_);
        {
            Lock lock(lock_);
            player_.mouse_down(x, y);
        }
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        if (::GetCapture() == hwnd_) ::ReleaseCapture();
        {
            Lock lock(lock_);
            player_.mouse_up(x, y);
        }
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        OnKey(message, wParam, lParam);
        return ::DefWindowProcA(hwnd_, message, wParam, lParam);
    case WM_SETCURSOR: {
        // The hand over an active button; the window's own input rules may
        // hide the cursor again.
        bool over_button = false;
        {
            Lock lock(lock_);
            over_button = player_.cursor() == swf::Player::Cursor::Hand;
        }
        if (LOWORD(lParam) == HTCLIENT && over_button) {
            if (HCURSOR hand = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32649))) {  // IDC_HAND
                ::SetCursor(hand);
                return TRUE;
            }
        }
        return ::DefWindowProcA(hwnd_, message, wParam, lParam);
    }
    case WM_RBUTTONDOWN: {
        POINT screen = {x, y};
        ::ClientToScreen(hwnd_, &screen);
        ShowMenu(screen);
        return 0;
    }
    default:
        if (message == BuiltinPlayerFrameMessage()) {
            Lock lock(lock_);
            return player_.current_frame();
        }
        return ::DefWindowProcA(hwnd_, message, wParam, lParam);
    }
}

void BuiltinPlayer::StartClock() {
    clock_.Start(NowMs(), 1000.0 / player_.frame_rate());
    // Twice per frame, so that a frame is never late by a whole timer period.
    const double period = clock_.Interval() / 2;
    ::SetTimer(hwnd_, kFrameTimer, period < 10 ? 10 : period > 500 ? 500 : static_cast<UINT>(period), nullptr);
}

// Sound plays only in a window of the program, through the wave device;
// without one the movie runs silent.
void BuiltinPlayer::StartSound() {
    if (!own_window_ || !player_.loaded()) return;
    if (wave_.Start([this](int16_t* frames, size_t count) {
            Lock lock(lock_);
            player_.mix_audio(frames, count);
        }))
        wait_for_device_until_ = NowMs() + kDeviceWaitMs;
}

void BuiltinPlayer::OnTick() {
    Lock lock(lock_);
    const double now = NowMs();
    // The movie waits on its first frame while the output thread opens
    // the device, so that its sound is heard from the start; a device that
    // takes too long joins in when it opens, one that fails leaves it silent.
    if (wave_.Opening() && now < wait_for_device_until_) {
        clock_.Start(now, clock_.Interval());
        return;
    }
    const bool audio = wave_.Playing();
    player_.set_audio_latency(audio ? WaveOut::LatencyFrames() : 0);
    // Stream sound on the device sets the pace (its frames are skipped when
    // drawing lags, at most a second's worth a tick); otherwise the clock.
    int due = audio ? player_.ticks_due_by_sound() : -1;
    if (due >= 0) {
        due = std::min(due, std::max(1, static_cast<int>(player_.frame_rate())));
        clock_.Start(now, clock_.Interval());
    } else {
        due = clock_.Due(now);
    }
    for (int i = 0; i < due; ++i) {
        player_.advance();
        // Silent, the sound's time passes all the same (sounds end, stream
        // sound moves on).
        if (!audio) player_.mix_tick_audio(nullptr);
    }
    if (due > 0) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

// Keys reach the movie with their virtual-key code and the character they make.
void BuiltinPlayer::OnKey(UINT message, WPARAM key, LPARAM flags) {
    if (!own_window_ || key > 255) return;
    BYTE state[256];
    WORD chars[2] = {};
    int ascii = 0;
    if (::GetKeyboardState(state) &&
        ::ToAscii(static_cast<UINT>(key), (static_cast<UINT>(flags) >> 16) & 0xFF, state, chars, 0) == 1)
        ascii = chars[0] & 0xFF;
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    Lock lock(lock_);
    if (down) player_.key_down(static_cast<int>(key), ascii);
    else player_.key_up(static_cast<int>(key), ascii);
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void BuiltinPlayer::FreeBitmap() {
    if (bitmap_) ::DeleteObject(bitmap_);
    bitmap_ = nullptr;
    pixels_ = nullptr;
    width_ = height_ = 0;
}

void BuiltinPlayer::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd_, &ps);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int width = client.right, height = client.bottom;
    if (width > 0 && height > 0) {
        if (width != width_ || height != height_) {
            FreeBitmap();
            BITMAPINFO info = {};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = width;
            info.bmiHeader.biHeight = -height;  // top-down, the engine's row order
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            bitmap_ = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (bitmap_) {
                pixels_ = static_cast<swf::Pixel*>(bits);
                width_ = width;
                height_ = height;
            }
        }
        if (bitmap_) {
            {
                // Drawing runs scripts too (a resize reaches Stage listeners).
                Lock lock(lock_);
                const double start = NowMs();
                player_.render(pixels_, width_, height_, width_);
                player_.report_frame_time(NowMs() - start);
            }
            HDC memory = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(memory, bitmap_);
            ::BitBlt(dc, 0, 0, width_, height_, memory, 0, 0, SRCCOPY);
            ::SelectObject(memory, old);
            ::DeleteDC(memory);
        }
    }
    ::EndPaint(hwnd_, &ps);
}

void BuiltinPlayer::ShowMenu(POINT screen) {
    swf::Quality q;
    bool playing;
    {
        Lock lock(lock_);
        q = player_.quality();
        playing = player_.playing();
    }
    // Labels in code page 932.
    HMENU quality = ::CreatePopupMenu();
    ::AppendMenuA(quality, MF_STRING | (q == swf::Quality::Low ? MF_CHECKED : 0), kCmdLow, "\x92\xe1");         // 低
    ::AppendMenuA(quality, MF_STRING | (q == swf::Quality::Medium ? MF_CHECKED : 0), kCmdMedium, "\x92\x86");  // 中
    ::AppendMenuA(quality, MF_STRING | (q == swf::Quality::High || q == swf::Quality::Best ? MF_CHECKED : 0),
                  kCmdHigh, "\x8d\x82");  // 高
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_STRING | (playing ? MF_CHECKED : 0), kCmdPlay, "\x8d\xc4\x90\xb6");  // 再生
    ::AppendMenuA(menu, MF_STRING | (loop_ ? MF_CHECKED : 0), kCmdLoop, "\x83\x8b\x81\x5b\x83\x76");      // ループ
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, kCmdRewind, "\x8a\xaa\x82\xab\x96\xdf\x82\xb5");  // 巻き戻し
    ::AppendMenuA(menu, MF_STRING, kCmdForward, "\x90\x69\x82\xde");                  // 進む
    ::AppendMenuA(menu, MF_STRING, kCmdBack, "\x96\xdf\x82\xe9");                     // 戻る
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(quality), "\x89\xe6\x8e\xbf");  // 画質
    const UINT command = ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y,
                                          0, hwnd_, nullptr);
    ::DestroyMenu(menu);  // the submenu goes with it

    Lock lock(lock_);
    switch (command) {
    case kCmdPlay:
        if (player_.playing()) player_.stop(); else player_.play();
        break;
    case kCmdLoop:
        loop_ = !loop_;
        player_.set_loop(loop_);
        break;
    case kCmdRewind: player_.goto_frame(0); break;
    case kCmdForward: player_.goto_frame(player_.current_frame() + 1); break;
    case kCmdBack: player_.goto_frame(player_.current_frame() > 0 ? player_.current_frame() - 1 : 0); break;
    case kCmdLow: player_.set_quality_text("Low"); break;
    case kCmdMedium: player_.set_quality_text("Medium"); break;
    case kCmdHigh: player_.set_quality_text("High"); break;
    default: return;
    }
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

// The one argument of a property put, converted to the type it needs.
bool Argument(DISPPARAMS* params, VARTYPE type, VARIANT* out) {
    if (!params || params->cArgs < 1) return false;
    ::VariantInit(out);
    return SUCCEEDED(::VariantChangeType(out, &params->rgvarg[0], 0, type));
}

HRESULT BuiltinPlayer::Invoke(DISPID dispid, WORD, DISPPARAMS* params, VARIANT* result) {
    if (dispid == 0x66) wave_.Stop();  // a new movie: the old one's sound ends first
    Lock lock(lock_);
    VARIANT arg;
    switch (dispid) {
    case 0x66:  // Movie
        if (!Argument(params, VT_BSTR, &arg)) return DISP_E_TYPEMISMATCH;
        player_.load_file(AnsiText(arg.bstrVal));
        ::VariantClear(&arg);
        StartClock();
        StartSound();
        break;
    case 0x6a:  // Loop
        if (!Argument(params, VT_BOOL, &arg)) return DISP_E_TYPEMISMATCH;
        loop_ = arg.boolVal != VARIANT_FALSE;
        player_.set_loop(loop_);
        break;
    case 0x6b:  // FrameNum
        if (!Argument(params, VT_I4, &arg)) return DISP_E_TYPEMISMATCH;
        player_.goto_frame(arg.lVal);
        break;
    case 0x70:  // Play
        player_.play();
        break;
    case 0x80:  // CurrentFrame
        if (result) {
            ::VariantInit(result);
            result->vt = VT_I4;
            result->lVal = player_.current_frame();
        }
        return S_OK;
    case 0x8c:  // BGColor
        if (!Argument(params, VT_BSTR, &arg)) return DISP_E_TYPEMISMATCH;
        player_.set_background_text(AnsiText(arg.bstrVal));
        ::VariantClear(&arg);
        break;
    case 0x8d:  // Quality2
        if (!Argument(params, VT_BSTR, &arg)) return DISP_E_TYPEMISMATCH;
        player_.set_quality_text(AnsiText(arg.bstrVal));
        ::VariantClear(&arg);
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    ::InvalidateRect(hwnd_, nullptr, FALSE);
    return S_OK;
}

}  // namespace

void RegisterBuiltinPlayer() {
    AfxRegisterControlClass(CShockwaveflash1::clsid, &BuiltinPlayer::Create);
}

UINT BuiltinPlayerFrameMessage() {
    static const UINT message = ::RegisterWindowMessageA("reelscreen.player.CurrentFrame");
    return message;
}
