// The Player: the control operations over a loaded movie.
#include "swf/player.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

#include "swf/display/movie.h"

namespace swf {

// Returns the new state rather than changing the caller's. The gap between the two limits keeps
// the drawing from flipping back and forth: at a period of 80 ms, high drops once the average
// passes 80, low rises only once it is under 40, and anything between keeps the current choice.
AutoQualityState auto_quality_step(AutoQualityState s, double frame_ms, double period_ms) {
    const int kSettle = 10;  // frames averaged before a switch
    s.average_ms = s.samples == 0 ? frame_ms : s.average_ms * 0.9 + frame_ms * 0.1;
    // The count includes this frame, so the tenth sample is the first that can cause a switch.
    if (++s.samples < kSettle) return s;
    bool too_slow = s.average_ms > period_ms;
    bool ample = s.average_ms < period_ms / 2;
    if ((s.high && too_slow) || (!s.high && ample)) {
        s.high = !s.high;
        // Restarts the average from the next frame, so times measured at the old quality do not
        // weigh on the new one.
        s.samples = 0;
    }
    return s;
}

// The whole text must match apart from case; spaces are not trimmed. `*quality` is written only on
// a match.
bool parse_quality_text(const std::string& text, Quality* quality) {
    static const struct {
        const char* name;
        Quality q;
    } kNames[] = {{"low", Quality::Low},         {"medium", Quality::Medium},
                  {"high", Quality::High},       {"best", Quality::Best},
                  {"autolow", Quality::AutoLow}, {"autohigh", Quality::AutoHigh}};
    std::string l = text;
    // The cast matters: tolower() is undefined for negative values, which a plain char above 127
    // can be.
    for (char& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& n : kNames) {
        if (l == n.name) {
            *quality = n.q;
            return true;
        }
    }
    return false;
}

Player::Player() = default;
Player::~Player() = default;

// A file that cannot be opened leaves `bytes` empty and still goes through load_memory(), so the
// previous movie is dropped in that case too.
bool Player::load_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        // The limit is tested before each read, so the last block may carry the total past it by
        // less than one buffer.
        while (bytes.size() < limits::kMaxMovieBytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return load_memory(bytes.data(), bytes.size());
}

// The old movie goes first, so a failed load leaves the player empty. Settings live in the player
// and are handed to each new movie here, before start().
bool Player::load_memory(const uint8_t* data, size_t size) {
    movie_.reset();
    try {
        auto parsed = std::make_unique<MovieData>();
        if (!parse_movie(data, size, parsed.get(), code_page_)) return false;
        movie_ = std::make_unique<Movie>(std::move(parsed), font_host_, code_page_, machine_);
        movie_->mixer().set_mp3_decoder(mp3_);
        movie_->set_local_files(local_files_);
        movie_->set_audio_latency(audio_latency_);
        // Needs movie_ in place, since it writes the quality name into the movie.
        show_quality();
        audio_ticks_ = 0;
        // The lambda reads trace_ at each call, so a handler set or replaced after loading takes
        // effect without a reload. The fscommand one works the same way.
        movie_->set_trace([this](const std::string& s) {
            if (trace_) trace_(s);
        });
        movie_->set_fscommand([this](const std::string& command, const std::string& args) {
            if (fscommand_) fscommand_(command, args);
        });
        // Zero means that no window size has been given yet.
        if (viewport_w_ > 0) movie_->resize(viewport_w_, viewport_h_);
        movie_->start();
        return true;
    } catch (const std::bad_alloc&) {
        movie_.reset();
        return false;
    }
}

bool Player::loaded() const { return movie_ != nullptr; }
int Player::version() const { return movie_ ? movie_->data().version : 0; }

float Player::frame_rate() const {
    float r = movie_ ? movie_->data().frame_rate : 12.0f;
    // The floor keeps the divisions by this rate in report_frame_time() and mix_tick_audio()
    // finite, even for a header rate of 0.
    return std::max(r, 1.0f / 256);
}

int Player::frame_count() const { return movie_ ? movie_->data().root.frame_count : 0; }

int Player::stage_width_twips() const {
    return movie_ ? movie_->data().stage.xmax - movie_->data().stage.xmin : 0;
}

int Player::stage_height_twips() const {
    return movie_ ? movie_->data().stage.ymax - movie_->data().stage.ymin : 0;
}

void Player::set_loop(bool loop) { loop_ = loop; }

void Player::goto_frame(int frame) {
    if (!movie_) return;
    try {
        movie_->goto_frame(frame);
        // Comes after the jump, so the movie ends up stopped whatever the jump did to the playing
        // state.
        movie_->set_playing(false);
    } catch (const std::bad_alloc&) {
        movie_.reset();
    }
}

void Player::play() {
    if (movie_) movie_->set_playing(true);
}

void Player::stop() {
    if (movie_) movie_->set_playing(false);
}

bool Player::playing() const { return movie_ && movie_->playing(); }
int Player::current_frame() const { return movie_ ? movie_->current_frame() : 0; }

bool Player::set_background_text(const std::string& text) {
    uint32_t rgb;
    if (!parse_color_text(text, &rgb)) return false;
    // Each cast keeps the low byte: 0x336699 gives 51, 102, 153, and bits above the low 24 fall
    // away.
    background_ = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
    // Stays set across loads, so the chosen colour also overrides the background of movies loaded
    // later.
    user_background_ = true;
    return true;
}

bool Player::set_quality_text(const std::string& text) {
    Quality q;
    if (!parse_quality_text(text, &q)) return false;
    quality_ = q;
    // Measuring starts afresh, even when the same quality is set again.
    auto_ = AutoQualityState();
    auto_.high = q != Quality::AutoLow;
    show_quality();
    return true;
}

// What _quality reads: the setting, the automatic ones by where they start.
void Player::show_quality() {
    // Indexed by the Quality value, so the order must follow the enum: AutoLow is 4 and reads
    // "LOW", AutoHigh is 5 and reads "HIGH".
    static const char* const kNames[] = {"LOW", "MEDIUM", "HIGH", "BEST", "LOW", "HIGH"};
    quality_shown_ = kNames[int(quality_)];
    if (movie_) movie_->quality_text() = quality_shown_;
}

// A script that set _quality (or _highquality) sets the player's quality.
void Player::follow_script_quality() {
    // Any difference from the text last written by show_quality() counts as a script's change.
    // Under AutoHigh, "HIGH" is therefore no change, while "high" switches to the fixed High. Text
    // that does not parse leaves the quality alone and is tried again at the next render.
    if (movie_ && movie_->quality_text() != quality_shown_) set_quality_text(movie_->quality_text());
}

Quality Player::quality() const { return quality_; }

Quality Player::effective_quality() const {
    if (quality_ == Quality::AutoLow || quality_ == Quality::AutoHigh)
        return auto_.high ? Quality::High : Quality::Low;
    return quality_;
}

Rgba Player::background() const {
    if (user_background_) return background_;
    if (movie_ && movie_->data().has_background) return movie_->data().background;
    return Rgba{255, 255, 255, 255};
}

void Player::advance() {
    if (!movie_) return;
    try {
        movie_->tick(loop_);
    } catch (const std::bad_alloc&) {
        movie_.reset();
    }
}

void Player::report_frame_time(double ms) {
    if (quality_ == Quality::AutoLow || quality_ == Quality::AutoHigh)
        auto_ = auto_quality_step(auto_, ms, 1000.0 / frame_rate());
}

void Player::render(Pixel* pixels, int width, int height, int stride_pixels) {
    if (!pixels || width <= 0 || height <= 0 || stride_pixels < width) return;
    try {
        if (canvas_) canvas_->retarget(pixels, width, height, stride_pixels);
        else canvas_ = std::make_unique<Canvas>(pixels, width, height, stride_pixels);
        Canvas& canvas = *canvas_;
        // Before the quality is read, so a script's change already applies to this frame.
        follow_script_quality();
        Quality q = effective_quality();
        RenderOptions options;
        options.antialias = q != Quality::Low;
        // Medium smooths edges but not bitmaps.
        options.smooth_bitmaps = q == Quality::High || q == Quality::Best;
        canvas.set_antialias(options.antialias);
        Rgba bg = background();
        // Alpha is forced to opaque. Clearing comes before the movie test, so an empty player
        // still shows its background.
        canvas.clear(0xFF000000u | uint32_t(bg.r) << 16 | uint32_t(bg.g) << 8 | bg.b);
        if (!movie_) return;
        // The resize can run the movie's handlers, so the stage and view settings are read only
        // after it.
        set_viewport(width, height);
        if (!movie_) return;  // its scripts ran out of memory
        const Rect& st = movie_->data().stage;
        double sw = double(st.xmax) - st.xmin, sh = double(st.ymax) - st.ymin;
        // Any stage size draws: the cost follows the output size, and the
        // rasterizer clips every path to the canvas.
        if (sw <= 0 || sh <= 0) return;
        const avm1::StageView& how = movie_->view_settings();
        // A stage of 11000 x 8000 twips in a 1100 x 600 buffer gives 0.1 and 0.075. ShowAll takes
        // 0.075 and draws 825 x 600; NoBorder takes 0.1 and draws 1100 x 800, cropped; NoScale
        // uses 0.05, one pixel for 20 twips.
        double sx = width / sw, sy = height / sh;  // pixels per twip
        switch (how.scale) {
            case avm1::StageView::ShowAll: sx = sy = std::min(sx, sy); break;
            case avm1::StageView::NoBorder: sx = sy = std::max(sx, sy); break;
            case avm1::StageView::NoScale: sx = sy = 1.0 / 20; break;
            case avm1::StageView::ExactFit: break;
        }
        // Aligned to the sides named, centred between the others.
        auto place = [](double room, double size, bool low, bool high) {
            // The low side wins when both are named. A picture larger than the room gets a
            // negative offset, so centring crops both sides equally: 600 - 800 gives -100.
            return low ? 0.0 : high ? room - size : (room - size) / 2;
        };
        using V = avm1::StageView;
        double ox = place(width, sw * sx, how.align & V::Left, how.align & V::Right);
        double oy = place(height, sh * sy, how.align & V::Top, how.align & V::Bottom);
        // The right factor applies first: twips are scaled, then shifted so that the stage's own
        // corner, which need not be 0,0, lands at ox, oy.
        Matrix view = Matrix::translate(float(ox - st.xmin * sx), float(oy - st.ymin * sy)) *
                      Matrix::scale(float(sx), float(sy));
        // mouse_move() inverts this to turn buffer positions back into twips.
        view_ = view;
        rendered_ = true;
        // Content beyond the stage stays out of the borders where the movie
        // is shown whole; a movie that does not scale owns the window.
        bool borders = how.scale == V::ShowAll && (ox >= 0.5 || oy >= 0.5);
        if (borders) canvas.push_clip(Path::rect(float(ox), float(oy), float(ox + sw * sx), float(oy + sh * sy)));
        movie_->render(canvas, view, options);
        if (borders) canvas.pop_mask();
    } catch (const std::bad_alloc&) {
        // Out of memory while drawing: the frame stays as far as it got.
    }
}

// The size is kept even with no movie, for load_memory() to pass on. movie_ may be null after this
// returns.
void Player::set_viewport(int width, int height) {
    if (width <= 0 || height <= 0) return;
    viewport_w_ = width;
    viewport_h_ = height;
    if (movie_) input([&](Movie& m) { m.resize(width, height); });
}

// Runs an input event on the movie; a movie that runs out of memory on
// it is dropped, as in advance().
template <typename F>
void Player::input(F event) {
    if (!movie_) return;
    try {
        event(*movie_);
    } catch (const std::bad_alloc&) {
        movie_.reset();
    }
}

// Takes buffer pixels and hands the movie twips. With a scale of 0.075 and a left border of 137.5,
// x = 550 becomes 412.5 / 0.075 = 5500. Before the first render a pixel counts as 20 twips from
// the stage's corner. A view that cannot be inverted drops the move.
void Player::mouse_move(int x, int y) {
    Matrix to_stage;
    if (!rendered_) {
        const Rect& st = movie_ ? movie_->data().stage : Rect();
        to_stage = Matrix::translate(float(st.xmin), float(st.ymin)) * Matrix::scale(20, 20);
    } else if (!view_.invert(&to_stage)) {
        return;
    }
    float sx, sy;
    to_stage.apply(float(x), float(y), &sx, &sy);
    input([&](Movie& m) { m.mouse_move(sx, sy); });
}

void Player::mouse_down(int x, int y) {
    // The move goes first so that the press happens at the new position. It may drop the movie,
    // which input() checks for again.
    mouse_move(x, y);
    input([](Movie& m) { m.mouse_button(true); });
}

void Player::mouse_up(int x, int y) {
    mouse_move(x, y);
    input([](Movie& m) { m.mouse_button(false); });
}

void Player::key_down(int code, int ascii) {
    input([&](Movie& m) { m.key(true, code, ascii); });
}

void Player::key_up(int code, int ascii) {
    input([&](Movie& m) { m.key(false, code, ascii); });
}

void Player::mouse_wheel(int delta) {
    input([&](Movie& m) { m.mouse_wheel(delta); });
}

Player::Cursor Player::cursor() const {
    if (!movie_) return Cursor::Arrow;
    // Hidden wins over the hand.
    if (movie_->mouse_hidden()) return Cursor::Hidden;
    return movie_->hand_cursor() ? Cursor::Hand : Cursor::Arrow;
}

void Player::set_trace_handler(std::function<void(const std::string&)> handler) {
    trace_ = std::move(handler);
}

void Player::set_fscommand_handler(std::function<void(const std::string&, const std::string&)> handler) {
    fscommand_ = std::move(handler);
}

void Player::set_mp3_decoder(audio::Mp3DecoderFactory factory) {
    mp3_ = factory;
    if (movie_) movie_->mixer().set_mp3_decoder(factory);
}

// Fills all 2 * frames samples in every case. On running out of memory it silences the movie but
// keeps it, unlike advance(): render() may be using movie_ on another thread.
void Player::mix_audio(int16_t* out, size_t frames) {
    if (movie_) {
        try {
            movie_->mixer().mix(out, frames);
            return;
        } catch (const std::bad_alloc&) {
            movie_->stop_all_sounds();
        }
    }
    std::fill(out, out + 2 * frames, int16_t(0));
}

void Player::mix_tick_audio(std::vector<int16_t>* out) {
    // Whole frames per tick, the remainders carried: 44100 / 12 fps gives
    // 3675 every tick, 44100 / 24.5 alternates.
    double fps = frame_rate();
    // Taking the difference of two running totals carries the fraction along. At 24 fps a tick is
    // 1837.5 frames: the totals 0, 1837, 3675 give 1837, then 1838, so the sound never drifts from
    // the ticks.
    auto total = [fps](uint64_t ticks) { return uint64_t(double(ticks) * kAudioRate / fps); };
    size_t frames = size_t(total(audio_ticks_ + 1) - total(audio_ticks_));
    ++audio_ticks_;
    if (!out) tick_scratch_.clear();  // kept: its room is reused every tick
    std::vector<int16_t>* into = out ? out : &tick_scratch_;
    size_t at = into->size();
    into->resize(at + 2 * frames);
    // data() is taken after the resize, which may move the buffer. Mixing happens even when the
    // result is dropped, so the movie's sound keeps pace with its ticks.
    mix_audio(into->data() + at, frames);
}

void Player::set_audio_latency(size_t frames) {
    audio_latency_ = frames;
    if (movie_) movie_->set_audio_latency(frames);
}

int Player::ticks_due_by_sound() const { return movie_ ? movie_->ticks_due_by_sound() : -1; }

}  // namespace swf
