// The movie player: load an SWF movie, run its timeline, render frames.
// This is the engine's whole public surface; everything else in swf/ is
// internal. Frame numbers are 0-based throughout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/audio/mp3_decoder.h"
#include "swf/avm1/machine.h"
#include "swf/render/raster.h"

namespace swf {

enum class Quality { Low, Medium, High, Best, AutoLow, AutoHigh };

class Movie;       // parsed movie and its running timelines (internal)
class LocalFiles;  // the files scripts may load (swf/display/local_files.h)
namespace text {
class FontHost;  // the machine's fonts (swf/text/font_host.h)
class CodePage;  // the machine's legacy code page (swf/text/code_page.h)
}  // namespace text

// The automatic qualities' running state: drawing high or low, and the
// average frame time that decides a switch.
struct AutoQualityState {
    bool high = true;
    double average_ms = 0;
    int samples = 0;
};
// Feeds one measured frame time: a lasting average above the frame period
// drops to low, one below half the period rises to high.
AutoQualityState auto_quality_step(AutoQualityState s, double frame_ms, double period_ms);
// "Low", "Medium", "High", "Best", "AutoLow", "AutoHigh" in any letter case.
bool parse_quality_text(const std::string& text, Quality* quality);

class Player {
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Loads a movie and starts playing at frame 0. A missing, empty or
    // unreadable file leaves an empty stage in the background colour and
    // returns false; a damaged file plays what could be read.
    bool load_file(const std::string& path);
    // The machine's fonts, for text without embedded outlines, and its code
    // page, for the text of SWF 5 and older movies (Windows-1252 without
    // one). Given before loading; they must outlive the player.
    void set_font_host(text::FontHost* fonts) { font_host_ = fonts; }
    void set_code_page(const text::CodePage* code_page) { code_page_ = code_page; }
    // The machine as System.capabilities reports it; takes effect with the
    // next load.
    void set_machine(const avm1::Machine& machine) { machine_ = machine; }
    // Where the movie's scripts load files from (loadMovie, loadVariables,
    // MovieClipLoader, LoadVars); without it every load fails. Given before
    // loading; it must outlive the player.
    void set_local_files(LocalFiles* files) { local_files_ = files; }
    // The machine's clock and time zone for Date (see avm1/wall_clock.h);
    // it must outlive the player. Takes effect with the next load.
    void set_wall_clock(avm1::WallClock* clock) { machine_.clock = clock; }
    bool load_memory(const uint8_t* data, size_t size);
    bool loaded() const;

    // Header facts (defaults when nothing is loaded).
    int version() const;
    float frame_rate() const;          // frames per second, never below 1/256
    int frame_count() const;           // main timeline
    int stage_width_twips() const;
    int stage_height_twips() const;

    // Control operations, with the meanings of the original control.
    void set_loop(bool loop);
    void goto_frame(int frame);        // go there (clamped) and stop
    void play();
    void stop();
    bool playing() const;
    int current_frame() const;
    // "#" and hex digits, low 24 bits = 0xRRGGBB; false (and no change)
    // when the text does not parse.
    bool set_background_text(const std::string& text);
    // "Low", "Medium", "High", "Best", "AutoLow", "AutoHigh"; anything
    // else is ignored and returns false.
    bool set_quality_text(const std::string& text);
    Quality quality() const;
    // What is drawn now: Low, Medium, High or Best (the automatic
    // qualities resolve to Low or High).
    Quality effective_quality() const;
    Rgba background() const;

    // Runs one frame of the movie (one tick at the movie's frame rate).
    void advance();
    // Tells the player how long the last rendered frame took, for the
    // automatic qualities.
    void report_frame_time(double ms);

    // Renders the stage into a buffer of any size, as Stage.scaleMode and
    // Stage.align fit it (by default scaled to fit, aspect kept, centred;
    // the borders get the background colour). The buffer's size is the
    // window's, as set_viewport takes it.
    void render(Pixel* pixels, int width, int height, int stride_pixels);
    // The host's window is now `width` x `height` pixels (given before
    // loading, or when it changes; render() gives it too): a movie that
    // does not scale sees it as its stage size and hears Stage.onResize.
    void set_viewport(int width, int height);

    // Input, given between frames; the movie's handlers run at once. Mouse
    // positions are in the coordinates of the last render's buffer (stage
    // pixels before the first render).
    void mouse_move(int x, int y);
    void mouse_down(int x, int y);
    void mouse_up(int x, int y);
    // Key codes are the Flash player's, which are Windows virtual-key codes
    // (0 to 255; others are ignored); ascii is the character the key makes,
    // or 0.
    void key_down(int code, int ascii);
    void key_up(int code, int ascii);
    // The wheel turned by `delta` lines (positive: away from the user).
    void mouse_wheel(int delta);

    // What the host shows as the mouse cursor over the movie: the hand
    // over an active button, nothing after Mouse.hide.
    enum class Cursor { Arrow, Hand, Hidden };
    Cursor cursor() const;

    void set_trace_handler(std::function<void(const std::string&)> handler);
    // fscommand(command, args) from the movie's scripts; without a handler
    // they do nothing, as in a page or a screen saver.
    void set_fscommand_handler(std::function<void(const std::string&, const std::string&)> handler);

    // Sound: frames of 44.1 kHz stereo 16-bit, left and right interleaved.
    static constexpr int kAudioRate = 44100;
    // The host's MP3 decoder; without one MP3 sounds keep their time in
    // silence.
    void set_mp3_decoder(audio::Mp3DecoderFactory factory);
    // Mixes the next `frames` frames. A host with a sound device calls this
    // from its own thread, never at the same time as another call on this
    // player except render(), which touches no sound.
    void mix_audio(int16_t* out, size_t frames);
    // Mixes one tick's share (1/frame rate seconds) and appends it to
    // `out`, or drops it when null: for hosts without a device, after each
    // advance().
    void mix_tick_audio(std::vector<int16_t>* out);
    // Frames mixed but not yet heard (the device's buffers): the stream
    // sound that paces the movie counts from what is heard.
    void set_audio_latency(size_t frames);
    // Ticks to run now for the movie to keep up with its stream sound (its
    // frames are skipped when drawing lags, never the sound), or -1 when no
    // stream sound paces it and the host's own clock does.
    int ticks_due_by_sound() const;

private:
    template <typename F>
    void input(F event);

    std::unique_ptr<Movie> movie_;
    text::FontHost* font_host_ = nullptr;
    const text::CodePage* code_page_ = nullptr;
    LocalFiles* local_files_ = nullptr;
    avm1::Machine machine_;
    bool loop_ = true;
    bool user_background_ = false;
    Rgba background_{255, 255, 255, 255};
    Quality quality_ = Quality::High;
    std::string quality_shown_;  // the quality as the movie's _quality last had it from us
    std::function<void(const std::string&)> trace_;
    std::function<void(const std::string&, const std::string&)> fscommand_;
    std::unique_ptr<Canvas> canvas_;  // kept between frames for its buffers
    AutoQualityState auto_;
    audio::Mp3DecoderFactory mp3_ = nullptr;
    uint64_t audio_ticks_ = 0;  // ticks mixed by mix_tick_audio
    std::vector<int16_t> tick_scratch_;  // a tick's sound mixed to be dropped
    size_t audio_latency_ = 0;
    Matrix view_;  // stage twips -> buffer pixels of the last render
    int viewport_w_ = 0, viewport_h_ = 0;
    bool rendered_ = false;
    void show_quality();
    void follow_script_quality();
    friend class Movie;
};

// Parses the colour text of the BGColor property: "#" followed by hex
// digits. Returns false when it does not parse; otherwise the low 24 bits
// of the number (digits beyond eight are shifted through, as an unsigned
// 32-bit accumulator would) are 0xRRGGBB.
bool parse_color_text(const std::string& text, uint32_t* rgb);

}  // namespace swf
