// Movies and variables loaded by script from local files, and the levels
// (_level1 and up) they may go into. The loads asked for during a tick are
// done at its end, all at once (the files are local): a loaded movie shows
// its first frame with that tick's picture.
#include <algorithm>

#include "swf/avm1/builtins.h"
#include "swf/avm1/clips.h"
#include "swf/display/local_files.h"
#include "swf/display/movie.h"

namespace swf {
namespace {

const Timeline& no_frames() {
    static const Timeline kEmpty;
    return kEmpty;
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// A byte order mark says UTF-8 whatever System.useCodepage says.
bool utf8_mark(std::string* text) {
    if (text->compare(0, 3, "\xEF\xBB\xBF") != 0) return false;
    text->erase(0, 3);
    return true;
}

// Loaded text as the scripts' strings.
std::string loaded_text(avm1::Vm& vm, const std::vector<uint8_t>& bytes) {
    std::string s(bytes.begin(), bytes.end());
    return utf8_mark(&s) ? s : vm.decode_external(s);
}

}  // namespace

std::shared_ptr<Clip> Movie::level(int n, bool make) {
    if (n == 0) return root_;
    auto it = levels_.find(n);
    if (it != levels_.end()) return it->second;
    if (!make || n < 0 || n > avm1::kMaxLevel) return nullptr;
    auto c = new_clip(&no_frames(), nullptr);
    c->level = n;
    levels_[n] = c;
    return c;
}

void Movie::load(const avm1::LoadRequest& r) {
    if (loads_.size() >= limits::kMaxPendingLoads) return;
    loads_.push_back(r);
    avm1::hold(*vm_, r.listener, true);
}

bool Movie::read_local(const std::string& url, std::vector<uint8_t>* out) {
    std::string name;
    size_t left = limits::kMaxLoadedBytes - std::min(loaded_bytes_, limits::kMaxLoadedBytes);
    return files_ && local_name(url, &name) && files_->read(name, std::min(left, limits::kMaxMovieBytes), out);
}

const Movie::LoadedMovie* Movie::loaded_before(const std::string& url, const std::vector<uint8_t>& bytes) const {
    uint64_t hash = fnv1a(bytes);
    for (const LoadedMovie& m : loaded_)
        if (m.url == url && m.size == bytes.size() && m.hash == hash) return &m;
    return nullptr;
}

const MovieData* Movie::parse_loaded(const std::string& url, const std::vector<uint8_t>& bytes) {
    // A movie loaded again (a slide show, a clock face reloaded) reuses what
    // was parsed: scripts may still hold its functions.
    if (const LoadedMovie* m = loaded_before(url, bytes)) return m->data.get();
    auto data = std::make_unique<MovieData>();
    if (!parse_movie(bytes.data(), bytes.size(), data.get(), code_page_) || data->as3) return nullptr;
    loaded_bytes_ += bytes.size();  // only what is kept counts: text read goes to the scripts
    loaded_.push_back({url, bytes.size(), fnv1a(bytes), std::move(data), nullptr});
    return loaded_.back().data.get();
}

std::shared_ptr<const Bitmap> Movie::decode_loaded(const std::string& url, const std::vector<uint8_t>& bytes) {
    if (const LoadedMovie* m = loaded_before(url, bytes)) return m->image;
    int64_t pixels = limits::kMaxBitmapPixels;
    EncodedBitmap encoded;
    auto image = std::make_shared<Bitmap>();
    if (!read_jpeg_family(bytes.data(), bytes.size(), {}, nullptr, 0, &pixels, &encoded) ||
        !decode_bitmap(encoded, image.get()))
        return nullptr;
    // The pixels are what is kept, and what counts.
    size_t kept = image->pixels.size() * sizeof(Pixel);
    if (kept > limits::kMaxLoadedBytes - std::min(loaded_bytes_, limits::kMaxLoadedBytes)) return nullptr;
    loaded_bytes_ += kept;
    loaded_.push_back({url, bytes.size(), fnv1a(bytes), nullptr, image});
    return image;
}

// A clip's contents go (their unload events run) and it starts over with
// another timeline; its own variables go with them, its clip events stay.
void Movie::replace_contents(const std::shared_ptr<Clip>& clip, const MovieData* movie) {
    for (auto it = clip->objects.begin(); it != clip->objects.end();) it = remove_object(*clip, it);
    clip->timeline = movie ? &movie->root : &no_frames();
    clip->movie = movie ? movie : clip->movie;
    clip->frame = 0;
    clip->playing = true;
    clip->drawing.reset();
    if (clip->vars) {
        clip->vars->props.clear();
        clip->vars->watches.clear();
        clip->vars->proto = vm_->proto(avm1::Proto::MovieClip);
    }
}

// Characters other files export for this movie (ImportAssets), read as
// loaded movies are, before the first frame; what cannot be read stays
// missing. They can be attached by the names they are imported under.
void Movie::import_assets() {
    std::map<std::string, const MovieData*> files;  // each read once, however many tags name it
    for (const MovieData::Import& in : data_->imports) {
        auto file = files.find(in.url);
        if (file == files.end()) {
            std::vector<uint8_t> bytes;
            file = files.emplace(in.url, read_local(in.url, &bytes) ? parse_loaded(in.url, bytes) : nullptr).first;
        }
        const MovieData* from = file->second;
        if (!from) continue;
        for (const auto& [id, name] : in.names) {
            const Character* c = from->find_export(name);
            if (!c) continue;
            data_->imported[id] = {from, c};
            data_->exports.emplace(name, id);
        }
    }
}

void Movie::run_loads() {
    std::vector<avm1::LoadRequest> loads;
    loads.swap(loads_);
    std::vector<std::pair<std::shared_ptr<Clip>, avm1::Value>> loaded;
    auto object_of = [&](const std::shared_ptr<Clip>& c) { return avm1::Value::object(vm_->clip_object(c)); };
    for (const avm1::LoadRequest& r : loads) {
        std::shared_ptr<Clip> target = r.target ? r.target : level(r.level, false);
        if (target && target->removed) continue;
        if (r.kind == avm1::LoadRequest::Unload) {
            if (!target) continue;
            if (target->level > 0) {
                unload(target);
                levels_.erase(target->level);
            } else {
                // The clip stays; it hears of its unloading while what it
                // holds is still there.
                clip_event(target, clip_event::Unload, "onUnload");
                run_queue();
                replace_contents(target, nullptr);
            }
            continue;
        }
        std::vector<uint8_t> bytes;
        bool read = read_local(r.url, &bytes);
        if (r.kind == avm1::LoadRequest::Data) {
            // LoadVars and the like: onData gets the text, or undefined
            // (also for an empty file).
            if (read) avm1::report_bytes(*vm_, r.listener, bytes.size());
            read = read && !bytes.empty();
            std::vector<avm1::Value> args{read ? avm1::Value::string(loaded_text(*vm_, bytes)) : avm1::Value()};
            vm_->call_event(r.listener, "onData", args, &actions_this_tick_, limits::kMaxScriptWorkPerTick);
            continue;
        }
        if (r.kind == avm1::LoadRequest::Variables) {
            if (!read || !target) continue;
            std::string text(bytes.begin(), bytes.end());
            bool utf8 = utf8_mark(&text);
            avm1::set_form_variables(*vm_, object_of(target), text, utf8);
            clip_event(target, clip_event::Data, "onData");
            continue;
        }
        auto tell = [&](const char* event, avm1::Args args) {
            if (r.listener.type == avm1::Value::Obj)
                avm1::tell_loader(*vm_, r.listener, event, std::move(args), &actions_this_tick_,
                                  limits::kMaxScriptWorkPerTick);
        };
        if (!read) {
            tell("onLoadError", {target ? object_of(target) : avm1::Value(), avm1::Value::string("URLNotFound")});
            continue;
        }
        if (!target) target = level(r.level, true);
        if (!target) continue;
        // The clip starts over before the loader hears of it: what onLoadStart
        // sets on it stays. A picture file shows as a bitmap at its top left;
        // a file that is neither leaves it empty.
        std::shared_ptr<const Bitmap> image = decode_loaded(r.url, bytes);
        const MovieData* movie = image ? nullptr : parse_loaded(r.url, bytes);
        replace_contents(target, movie);
        if (image) attach_bitmap(target, image, 1, false, 0);
        // A query's variables are the loaded movie's own.
        size_t query = r.url.find('?');
        if (query != std::string::npos)
            avm1::set_form_variables(*vm_, object_of(target), r.url.substr(query + 1, r.url.find('#') - query - 1), true);
        avm1::Value size = avm1::Value::number(movie || image ? double(bytes.size()) : 0);
        tell("onLoadStart", {object_of(target)});
        tell("onLoadProgress", {object_of(target), size, size});
        tell("onLoadComplete", {object_of(target), avm1::Value::number(0)});
        if (target->removed) continue;
        clip_event(target, clip_event::Load, "onLoad");
        run_frame(target, 0, true);
        loaded.push_back({target, r.listener});
    }
    // The loaded movies' first frames run, then the loaders hear of them,
    // the newest first.
    if (!loaded.empty()) run_queue();
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        if (it->second.type == avm1::Value::Obj && !it->first->removed)
            avm1::tell_loader(*vm_, it->second, "onLoadInit", {object_of(it->first)}, &actions_this_tick_,
                              limits::kMaxScriptWorkPerTick);
    for (const avm1::LoadRequest& r : loads) avm1::hold(*vm_, r.listener, false);
}

}  // namespace swf
