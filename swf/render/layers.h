// Offscreen layers: display objects drawn into a bitmap of their own for
// their filters and blend modes, and the cached bitmaps kept while what
// they show stays the same.
#pragma once
#include <cstddef>
#include <cstdint>

#include "swf/render/filters.h"
#include "swf/render/raster.h"

namespace swf {

// A running hash of everything a layer's picture depends on.
struct LayerKey {
    uint64_t h = 14695981039346656037ull;
    void bytes(const void* p, size_t n);
    void add(float v) { bytes(&v, sizeof v); }
    void add(int64_t v) { bytes(&v, sizeof v); }
    void add(const Matrix& m);         // all of it
    void add_linear(const Matrix& m);  // scale, rotation and skew only
    void add(const ColorTransform& c);
    void add(const Rgba& c);
    void add(const Filter& f);
};

// A display object's cached bitmap. The bytes of every cache together are
// counted in a budget the movie owns.
struct LayerCache {
    explicit LayerCache(int64_t* budget) : budget_(budget) {}
    ~LayerCache() { *budget_ -= counted_; }
    LayerCache(const LayerCache&) = delete;
    LayerCache& operator=(const LayerCache&) = delete;

    // Makes the bitmap w x h and transparent; false (and nothing kept)
    // when that would take the budget past `limit` bytes.
    bool reset(int w, int h, int64_t limit);
    void drop();

    Bitmap bitmap;
    uint64_t key = 0;
    bool valid = false;

private:
    int64_t* budget_;
    int64_t counted_ = 0;
};

namespace limits {
constexpr int kMaxLayerSide = 8191;            // a filtered or cached bitmap, as in Flash Player 10
constexpr int64_t kMaxLayerPixels = 16777215;
constexpr int64_t kMaxCacheBytes = 256 << 20;  // all cached bitmaps of a movie together
constexpr int64_t kMaxFilterWorkPerRender = 400 << 20;  // pixels times blur passes of one picture
}  // namespace limits

}  // namespace swf
