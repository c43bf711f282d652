// swf/display owns what is on stage: the display list of every timeline,
// placing and removing objects, go-to, the order frame actions and events
// run in, buttons, hit tests and the input that reaches the movie.
//
// A loaded movie while it runs: the display list of every timeline, the
// frame actions and the drawing of the stage.
#pragma once
#include <algorithm>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "swf/audio/audio.h"
#include "swf/avm1/avm1.h"
#include "swf/display/bounds.h"
#include "swf/display/drawing.h"
#include "swf/format/movie_data.h"
#include "swf/render/glyph_cache.h"
#include "swf/text/fonts.h"
#include "swf/text/text_field.h"
#include "swf/render/layers.h"

namespace swf {

struct Clip;
struct Transition;

// Flash's key code of a key press for buttons and onClipEvent(keyPress):
// the character, or 1 to 19 for the arrows, Home, End, Insert, Delete,
// Backspace, Enter, Page Up/Down, Tab and Escape; 0 for other keys.
int button_key_code(int code, int ascii);
// A flag a script may set (enabled, tabEnabled, ...): `otherwise` while
// it is undefined.
bool truthy(const avm1::Value& v, bool otherwise);

// Morph shapes redone for one ratio, kept while the ratio holds.
struct MorphCache {
    int ratio = -1;
    StyleTable styles;
    ShapeGeometry geometry;
};
struct DisplayObject;
// A morph shape's object as its ratio shapes it now.
const MorphCache& morph_of(DisplayObject& o);

// Counts live display objects so that a movie cannot grow without bound.
class ObjectToken {
public:
    explicit ObjectToken(int* counter) : counter_(counter) { ++*counter_; }
    ObjectToken(ObjectToken&& o) noexcept : counter_(o.counter_) { o.counter_ = nullptr; }
    ObjectToken& operator=(ObjectToken&& o) noexcept {
        std::swap(counter_, o.counter_);
        return *this;
    }
    ~ObjectToken() {
        if (counter_) --*counter_;
    }

private:
    int* counter_;
};

struct DisplayObject {
    explicit DisplayObject(int* counter) : token(counter) {}
    ObjectToken token;
    uint16_t char_id = 0;
    const Character* character = nullptr;
    Matrix matrix;
    ColorTransform cxform;
    uint16_t ratio = 0;
    std::string name;
    uint16_t clip_depth = 0;
    bool visible = true;
    bool scripted = false;           // moved by a script: the timeline no longer moves it
    bool placed_by_script = false;   // made or moved in depth by a script: go-tos leave it alone...
    bool made_by_script = false;     // ...but take back what a script made at the timeline's depths
    double script_scale_rotation[3] = {0, 0, 0};  // _xscale, _yscale, _rotation as last set
    int place_frame = 0;             // parent frame that created it
    std::shared_ptr<Clip> clip;      // sprites
    std::shared_ptr<MorphCache> morph;
    std::shared_ptr<text::TextField> field;  // text fields
    Effects effects;                 // filters, blend mode, caching
    // A script's scrollRect and scale9Grid, in the object's own pixels.
    struct Area {
        bool set = false;
        double x = 0, y = 0, w = 0, h = 0;
    } scroll_rect, scale9_grid;
    std::shared_ptr<LayerCache> layer_cache;  // the cached bitmap while nothing changes
    // attachBitmap's picture, a shape made at run time (`character` points
    // at it), and when it keeps to whole pixels (see Host::attach_bitmap).
    std::shared_ptr<const ShapeDef> script_shape;
    uint8_t pixel_snapping = 0;
};

// A running timeline: the main one or a sprite instance.
struct Clip : std::enable_shared_from_this<Clip> {
    std::weak_ptr<Clip> parent;
    std::weak_ptr<Clip> top;          // the main timeline of its level, should its parents go
    std::string name;                 // instance name when placed
    avm1::Object* vars = nullptr;     // its script object, made on first use
    const Timeline* timeline = nullptr;
    int frame = 0;
    bool playing = true;
    int nesting = 0;
    // Since sound last looked: a frame was entered; a go-to moved it.
    bool entered = false, jumped = false;
    std::map<int, DisplayObject> objects;  // by depth; a button's: its current state
    mutable int depth_hint = 0;            // the depth it was last found at in its parent's objects
    std::shared_ptr<Drawing> drawing;      // the drawing API's, beneath the objects
    const ButtonDef* button = nullptr;     // buttons: their state records
    bool track_as_menu = false;            // takes a press that began elsewhere
    uint8_t button_state = ButtonRecord::Up;
    std::shared_ptr<const std::vector<ClipAction>> clip_actions;  // onClipEvent handlers
    std::weak_ptr<Clip> drop_target;  // _droptarget: what it was over when last dragged
    const MovieData* movie = nullptr;  // the loaded file its characters come from; null: the main one
    int level = 0;                     // _levelN, for a level's main timeline
    bool lock_root = false;            // _lockroot: _root inside it is this clip
    int8_t focus_rect = -1;            // _focusrect of a clip inside the movie: -1 not set (null), 0 or 1
    audio::SoundTransform sound_transform;  // Sound objects made for this clip turn it
    bool removed = false;  // off the stage: its queued frame actions and events are dropped
    bool gone = false;     // removed and its unload handlers have run: scripts no longer reach it
    // A main timeline's (_root's, a level's) own placement on the stage:
    // scripts may move, scale, fade or hide it. Placed clips have none.
    std::unique_ptr<DisplayObject> placement;
    // setMask: the clip or text field this one shows through, and the clip
    // this one is the mask of (a mask is drawn only as that).
    std::weak_ptr<Clip> mask, masks;
    std::weak_ptr<text::TextField> mask_field;
};

// A clip serving as another's mask through setMask: drawn and hit only as that.
inline bool masks_a_clip(const Clip& c) {
    auto masked = c.masks.lock();
    return masked && !masked->removed;
}
inline bool masks_a_clip(const text::TextField& f) {
    auto masked = f.masks.lock();
    return masked && !masked->removed;
}

// Where the mouse is and what it is over, in stage twips.
struct MouseState {
    float x = 0, y = 0;
    bool down = false;
    bool inside = false;          // no position is known before the first move
    std::weak_ptr<Clip> hovered;  // button or clip acting as one under the mouse
    std::weak_ptr<Clip> pressed;  // the one pressed while the button is held
};

struct RenderOptions {
    bool antialias = true;
    bool smooth_bitmaps = true;
};

class LocalFiles;

class Movie : private avm1::Host {
public:
    // `fonts` (the machine's fonts) may be null: device text then shows
    // nothing; `code_page` decodes the scripts' strings of SWF 5 and older.
    Movie(std::unique_ptr<MovieData> data, text::FontHost* fonts, const text::CodePage* code_page,
          const avm1::Machine& machine = {});

    const MovieData& data() const { return *data_; }
    int current_frame() const { return root_->frame; }
    bool playing() const { return root_->playing; }
    void set_playing(bool on) {
        root_->playing = on;
        update_sound();
    }

    // Shows frame 0 and runs its actions.
    void start();
    // One tick: the main timeline and every sprite move on a frame.
    void tick(bool loop);
    // Go to a frame of the main timeline (clamped), as the goto actions do.
    void goto_frame(int frame);

    // Input between frames (events.cpp); the handlers run at once. Mouse
    // positions are stage twips; key codes are the player's (Windows
    // virtual-key) codes, 0 to 255.
    void mouse_move(float x, float y);
    void mouse_button(bool down);
    void mouse_wheel(int delta);
    void key(bool down, int code, int ascii);
    // The host's window is now `width` x `height` pixels: a movie that does
    // not scale is told (Stage.onResize).
    void resize(int width, int height);
    const avm1::StageView& view_settings() const { return stage_view_; }
    // _quality as scripts read and write it; the player keeps it in step.
    std::string& quality_text() { return quality_; }
    bool mouse_hidden() const { return input_.mouse_hidden; }
    // A button or a clip acting as one is under the mouse and wants the hand.
    bool hand_cursor();

    void set_trace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }
    void set_fscommand(std::function<void(const std::string&, const std::string&)> fscommand) {
        fscommand_ = std::move(fscommand);
    }
    // Where scripts load files from (null: every load fails).
    void set_local_files(LocalFiles* files) { files_ = files; }

    // Sound (sound.cpp). The mixer plays what the timelines start.
    audio::Mixer& mixer() { return mixer_; }
    void stop_all_sounds() override;
    // Sound is heard this many output frames after it is mixed.
    void set_audio_latency(uint64_t frames) { audio_latency_ = frames; }
    // Ticks to run now to keep up with the stream sound that paces the
    // movie as it is heard; -1 when no stream sound paces it. Never below
    // 0: the sound waits for nothing.
    int ticks_due_by_sound() const;

    // Draws the stage with `view` mapping twips to device pixels.
    void render(Canvas& canvas, const Matrix& view, const RenderOptions& options);

    // The box around what an object or a timeline draws, mapped by m
    // (masks and hidden objects left out), or around everything placed as
    // scripts measure it (getBounds, _width), with or without line widths.
    enum class BoxOf { Drawn, Placed, PlacedEdges };
    Bounds object_bounds(DisplayObject& o, const Matrix& m, int level = 0, BoxOf what = BoxOf::Drawn);
    Bounds clip_bounds(Clip& clip, const Matrix& m, int level = 0, BoxOf what = BoxOf::Drawn);

    // Draws something with filters, a blend mode or caching through a
    // layer: `draw` draws it into the given canvas with `shift` put before
    // its device matrix and the given colour transform. `bounds` is what it
    // covers on the canvas; `content` says what it shows (nullptr when that
    // cannot be told, which keeps it from being cached); `cache` holds the
    // cached bitmap between frames.
    using DrawFn = std::function<void(Canvas& canvas, const Matrix& shift, const ColorTransform& cx)>;
    void draw_with_effects(Canvas& canvas, const Effects& fx, std::shared_ptr<LayerCache>* cache,
                           const Bounds& bounds, const LayerKey* content, const ColorTransform& cx,
                           const DrawFn& draw);

private:
    // Queued actions run by priority: DoInitAction and onClipEvent(initialize)
    // first, then onClipEvent(construct), then frame actions and events in
    // the order they came.
    enum Priority { Normal, Construct, Init, kPriorities };
    struct QueuedActions {
        std::shared_ptr<Clip> clip;                 // `this` of the code or method
        const std::vector<uint8_t>* code = nullptr;  // or:
        const char* method = nullptr;                // an event handler of the clip's object
        bool unload = false;                         // runs after the clip left the stage
        const char* listeners = nullptr;  // or: _global[listeners] tells its listeners `method`
        double arg = 0;                   // onMouseWheel's delta
        bool construct = false;           // or: construct the clip as its registered class
    };

    void run_frame(const std::shared_ptr<Clip>& clip, int frame, bool with_actions);
    void goto_clip(const std::shared_ptr<Clip>& clip, int frame);
    void rewind(const std::shared_ptr<Clip>& clip, int frame);
    void advance_clip(const std::shared_ptr<Clip>& clip, bool is_root, bool loop);
    void place(Clip& clip, const PlaceInfo& p, int frame);
    void create_object(Clip& clip, const PlaceInfo& p, int frame);
    // Places `c` (the new clip when it is one); a script's clips are left
    // to the script to construct and to go-tos to keep.
    std::shared_ptr<Clip> add_object(Clip& clip, const PlaceInfo& p, const Character* c, int frame,
                                     bool by_script);
    avm1::Value clip_class(const Clip& clip) override;
    void construct_events(const std::shared_ptr<Clip>& clip) override;
    // Runs the queued frame actions, then brings text variables up to date.
    void run_queue();
    void run_actions_queue();
    void run_actions(const std::shared_ptr<Clip>& clip, const std::vector<uint8_t>& code);
    std::shared_ptr<Clip> new_clip(const Timeline* tl, const std::shared_ptr<Clip>& parent);
    void collect_garbage();
    std::vector<Clip*> live_clips() const;

    // A stream sound playing for a timeline, and when it started.
    struct StreamPlay {
        std::weak_ptr<Clip> clip;
        int voice = 0;
        uint64_t start_clock = 0, start_tick = 0;
        uint64_t end_clock = UINT64_MAX;  // mixer clock at its last frame, once ended
    };
    // An event sound and who started it: the clip it plays for (its
    // transform), and the Sound object that hears onSoundComplete.
    struct EventPlay {
        int voice = 0;
        std::weak_ptr<Clip> owner;
        bool for_clip = false;
        avm1::Object* sound_object = nullptr;
        const SoundDef* sound = nullptr;
        uint64_t end_clock = UINT64_MAX;
    };
    void start_sound(const std::shared_ptr<Clip>& clip, const StartSoundTag& tag);
    void play_sound(const Character* sound, const SoundInfo& info, const std::shared_ptr<Clip>& owner);
    int play_event(const SoundDef& sound, const audio::EventOptions& options, const std::shared_ptr<Clip>& owner,
                   avm1::Object* sound_object);
    // The voices the mixer finished since last asked.
    void note_ended();
    // At the start of a tick: Sound objects whose sounds were heard to the
    // end get onSoundComplete.
    void complete_sounds();
    uint64_t end_tick(const StreamPlay& s) const;
    // After a tick or a go-to: stream sounds follow their timelines, voices
    // take their clips' transforms.
    void update_sound();
    void update_streams();

    // Takes an object off its timeline; a clip's and its children's unload
    // events are queued. Returns the next object.
    std::map<int, DisplayObject>::iterator remove_object(Clip& clip, std::map<int, DisplayObject>::iterator it);
    void unload(const std::shared_ptr<Clip>& clip);
    // A removed clip whose unload handlers have run leaves its parent's stage.
    void leave_stage(const std::shared_ptr<Clip>& clip);

    // Events (events.cpp).
    void queue(Priority p, QueuedActions a) { queues_[p].push_back(std::move(a)); }
    // Queues a clip's onClipEvent handlers for `event` and, when named, the
    // method of its object.
    void clip_event(const std::shared_ptr<Clip>& clip, uint32_t event, const char* method);
    void button_event(const std::shared_ptr<Clip>& button, uint16_t condition, int key_code);
    void set_button_state(const std::shared_ptr<Clip>& button, uint8_t state);
    void broadcast_clip_event(uint32_t event, const char* method);
    std::shared_ptr<Clip> pick(const std::shared_ptr<Clip>& clip, const Matrix& m, float x, float y);
    bool handles_mouse(const std::shared_ptr<Clip>& clip);
    bool enabled(const Clip& clip);  // its `enabled`, true unless a script cleared it
    bool track_as_menu(const Clip& clip);
    bool hit_area(Clip& clip, const Matrix& m, float x, float y);
    bool hit_object(DisplayObject& o, const Matrix& m, float x, float y, int level);
    bool hit_character(const Character* c, const Matrix& m, float x, float y, int level);
    bool masked_out(Clip& clip, int depth, const Matrix& m, float x, float y);
    DisplayObject* mask_field(const Clip& clip, Matrix* timeline_to_stage);
    bool mouse_area(const std::shared_ptr<Clip>& clip, const Matrix& m, float x, float y);
    void transition(const std::shared_ptr<Clip>& target, const Transition& t);
    void update_hover();

    // Keyboard focus (focus.cpp).
    avm1::Value focus() override;
    bool set_focus(const std::shared_ptr<Clip>& clip, const std::shared_ptr<text::TextField>& field) override;
    void check_focus() override;
    bool can_focus(const std::shared_ptr<Clip>& clip, const std::shared_ptr<text::TextField>& field);
    void move_focus(const std::shared_ptr<Clip>& clip, const std::shared_ptr<text::TextField>& field);
    // Tab and Shift+Tab: the next object in the tab order takes the focus.
    void tab(bool back);
    // Keys for the focused object: typing into a field, Enter or Space
    // pressing a button.
    void focus_key(int code, int ascii);
    // A press on a text field that takes the focus, or elsewhere, which
    // takes it from a field.
    void focus_by_mouse();
    std::shared_ptr<text::TextField> field_under(Clip& clip, const Matrix& m);
    // The keyboard acting as the mouse on a button or a clip acting as one.
    enum class MouseAct { RollOver, RollOut, Click };
    void act_as_mouse(const std::shared_ptr<Clip>& target, MouseAct act);
    // Draws the yellow rectangle around what Tab focused.
    void draw_focus_rect(Canvas& canvas, const Matrix& view);

    // avm1::Host
    void goto_frame(const std::shared_ptr<Clip>& clip, int frame, bool play) override;
    std::shared_ptr<Clip> root() override { return root_; }
    void trace(const std::string& text) override {
        if (trace_) trace_(text);
    }
    void fscommand(const std::string& command, const std::string& args) override {
        if (fscommand_) fscommand_(command, args);
    }
    double movie_time_ms() override { return double(tick_) * 1000.0 / std::max(data_->frame_rate, 1.0f / 256); }
    avm1::Input& input() override { return input_; }
    const avm1::Machine& machine() override { return machine_; }
    Rect stage() override { return data_->stage; }
    avm1::StageView& stage_view() override { return stage_view_; }
    std::string& quality() override { return quality_; }
    Matrix to_stage(const Clip& clip) override;
    bool hit_test(Clip& clip, float x, float y, bool shape) override;
    bool bounds(Clip& clip, const Matrix& m, bool strokes, Rect* out) override;
    void start_drag(const std::shared_ptr<Clip>& clip, bool lock_center, const Rect* limits) override;
    void stop_drag() override { drag_ = {}; }
    // Moves the dragged clip after the mouse and notes what it is over.
    void update_drag();
    std::shared_ptr<Clip> clip_under(const std::shared_ptr<Clip>& clip, const Matrix& m, float x, float y,
                                     const Clip* skip);
    // Clips made by script (script_clips.cpp).
    std::shared_ptr<Clip> attach_clip(const std::shared_ptr<Clip>& parent, const std::string& export_name,
                                      const std::string& name, int depth) override;
    std::shared_ptr<Clip> duplicate_clip(const std::shared_ptr<Clip>& clip, const std::string& name,
                                         int depth) override;
    void remove_clip(const std::shared_ptr<Clip>& clip) override;
    void swap_depths(const std::shared_ptr<Clip>& clip, int depth) override;
    int swf_version(const Clip& clip) override { return data_of(clip).version; }
    std::vector<std::vector<uint32_t>> static_text(const Clip& clip) override;
    const MovieData& data_of(const Clip& clip) const { return clip.movie ? *clip.movie : *data_; }
    // Loading (loading.cpp).
    void load(const avm1::LoadRequest& r) override;
    std::shared_ptr<Clip> level(int n, bool make) override;
    size_t bytes_loaded(const Clip& clip) override { return data_of(clip).file_size; }
    // Done after a tick's scripts (and at start), as the Flash player
    // completes a local load before the next frame.
    void run_loads();
    void import_assets();
    bool read_local(const std::string& url, std::vector<uint8_t>* out);
    // The movie in a loaded file, parsed once; null when it is none.
    const MovieData* parse_loaded(const std::string& url, const std::vector<uint8_t>& bytes);
    // The picture in a loaded JPEG, PNG or GIF file, decoded once; null when it is none.
    std::shared_ptr<const Bitmap> decode_loaded(const std::string& url, const std::vector<uint8_t>& bytes);
    void replace_contents(const std::shared_ptr<Clip>& clip, const MovieData* movie);
    text::FontSet& fonts() override { return fonts_; }
    bool create_text_field(const std::shared_ptr<Clip>& parent, const std::string& name, int depth,
                           const Rect& bounds) override;
    void remove_field(const std::shared_ptr<text::TextField>& field) override;
    void attach_bitmap(const std::shared_ptr<Clip>& parent, std::shared_ptr<const Bitmap> image, int depth, bool smooth,
                       int snapping) override;
    void draw_into(Clip& clip, Canvas& canvas, const Matrix& m) override;
    void draw_top(Clip& clip, Canvas& canvas, const Matrix& m, const DisplayObject* placement);
    bool draw_script_masked(Canvas& canvas, Clip& parent, DisplayObject& o, const Matrix& m,
                            const ColorTransform& cx, int level);
    // A main timeline's placement on the stage.
    static Matrix placed(const Clip& top) { return top.placement ? top.placement->matrix : Matrix(); }
    const Bitmap* exported_bitmap(const std::string& name) override;
    // Fields show the variables they name, and a variable that does not
    // exist yet takes the field's text.
    void sync_text_variables();
    const SoundDef* exported_sound(const std::string& name) override;
    int start_sound(const SoundDef& sound, double offset_seconds, int loops, const std::shared_ptr<Clip>& owner,
                    avm1::Object* sound_object) override;
    void stop_sounds(const SoundDef* sound, const std::shared_ptr<Clip>& owner) override;
    audio::SoundTransform& global_sound_transform() override { return global_sound_; }
    double sound_position_ms(int voice) override { return mixer_.position_ms(voice); }
    void held_objects(std::vector<avm1::Object*>* out) override;

    void draw_clip(Canvas& canvas, Clip& clip, const Matrix& m, const ColorTransform& cx,
                   bool mask_mode, int level);
    void draw_object(Canvas& canvas, DisplayObject& obj, const Matrix& m, const ColorTransform& cx,
                     bool mask_mode, int level);
    void draw_content(Canvas& canvas, DisplayObject& obj, const Matrix& m, const ColorTransform& cx,
                      bool mask_mode, int level);
    void draw_character(Canvas& canvas, DisplayObject& obj, const Matrix& m, const ColorTransform& cx,
                        bool mask_mode, int level);
    bool content_key(DisplayObject& o, LayerKey* key, int level);
    Canvas& layer_canvas(Pixel* pixels, int w, int h);
    bool make_paint(const FillStyle& f, const Matrix& m, const ColorTransform& cx, Paint* p);
    void draw_stroke(Canvas& canvas, const Path& path, const LineStyle& l, const Matrix& m, const ColorTransform& cx,
                     Path* device);
    void draw_drawing(Canvas& canvas, const Drawing& d, const Matrix& m, const ColorTransform& cx, bool mask_mode);
    void draw_shape(Canvas& canvas, const std::vector<StyleTable>* tables, const StyleTable* single,
                    const ShapeGeometry& g, const Matrix& m, const ColorTransform& cx);
    void draw_static_text(Canvas& canvas, const text::StaticTextDef& def, const Matrix& m, const ColorTransform& cx);
    void draw_field(Canvas& canvas, text::TextField& field, const Matrix& m, const ColorTransform& cx,
                    bool mask_mode);
    void draw_caret(Canvas& canvas, text::TextField& f, const Matrix& m, const ColorTransform& cx);
    void draw_glyph(Canvas& canvas, const text::GlyphInfo& g, const Matrix& m, Rgba color, const ColorTransform& cx);

    std::unique_ptr<MovieData> data_;
    text::FontSet fonts_;
    GlyphCache glyph_cache_;
    audio::Mixer mixer_;    // after data_: its voices read the sound data
    std::vector<StreamPlay> streams_;
    std::vector<EventPlay> events_;
    std::vector<avm1::Object*> completing_;  // Sounds whose onSoundComplete is due
    audio::SoundTransform global_sound_;
    bool loop_ = true;      // the main timeline loops (as last ticked)
    text::EditTextDef script_field_;  // what fields made by scripts are
    uint64_t audio_latency_ = 0;
    int object_count_ = 0;  // before root_: outlives every object
    int instances_ = 0;     // unnamed objects made, for their "instanceN" names
    int64_t cache_bytes_ = 0;  // cached bitmaps; before root_ too
    std::shared_ptr<Clip> root_;
    // Movies loaded by script, kept while the player lives (scripts may
    // hold their functions); before the clips that show them.
    struct LoadedMovie {
        std::string url;
        size_t size = 0;
        uint64_t hash = 0;
        std::unique_ptr<MovieData> data;
        std::shared_ptr<const Bitmap> image;  // a picture file instead of a movie
    };
    std::vector<LoadedMovie> loaded_;
    const LoadedMovie* loaded_before(const std::string& url, const std::vector<uint8_t>& bytes) const;
    std::map<int, std::shared_ptr<Clip>> levels_;  // _level1 and up
    std::unique_ptr<avm1::Vm> vm_;  // after root_: clips point into its heap
    const text::CodePage* code_page_;
    LocalFiles* files_ = nullptr;
    std::vector<avm1::LoadRequest> loads_;  // asked for this tick
    size_t loaded_bytes_ = 0;
    std::vector<QueuedActions> queues_[kPriorities];
    std::vector<const std::vector<uint8_t>*> init_done_;
    // Every timeline in the order it was made; a tick runs the newest first.
    std::vector<std::weak_ptr<Clip>> exec_list_;
    MouseState mouse_;
    struct Focus {
        std::weak_ptr<Clip> clip;                // a button or clip, or
        std::weak_ptr<text::TextField> field;  // a text field
        bool shown = false;  // moved there by Tab: the focus rectangle shows it
    } focus_;
    // startDrag: the clip follows the mouse, kept `dx`, `dy` away (twips of
    // its parent), within `limits` when constrained.
    struct Drag {
        std::weak_ptr<Clip> clip;
        float dx = 0, dy = 0;
        bool constrained = false;
        Rect limits;
    } drag_;
    avm1::Input input_;
    avm1::StageView stage_view_;
    std::string quality_ = "HIGH";
    avm1::Machine machine_;
    std::function<void(const std::string&)> trace_;
    std::function<void(const std::string&, const std::string&)> fscommand_;
    uint64_t tick_ = 0;
    int actions_this_tick_ = 0;
    long tags_this_tick_ = 0;
    long verbs_this_render_ = 0;
    RenderOptions options_;
    float view_scale_ = 1;  // device pixels per twip of the stage
    float stage_sx_ = 1, stage_sy_ = 1;  // device pixels per stage pixel
    // Layers being drawn, one per nesting level, and their buffers.
    int layer_depth_ = 0;
    std::vector<std::unique_ptr<Canvas>> layer_canvases_;
    std::vector<std::unique_ptr<Bitmap>> layer_buffers_;
    FilterScratch filter_scratch_;
    int64_t filter_work_ = 0;
};

}  // namespace swf
