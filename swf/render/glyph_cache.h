// Drawn glyphs kept as coverage maps, per glyph, size and quarter-pixel
// position, so that text costs a blend per pixel once its glyphs are known.
// Glyphs that are rotated, skewed or very large are filled as paths.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "swf/render/raster.h"

namespace swf {

class GlyphCache {
public:
    GlyphCache();
    ~GlyphCache();
    // Draws `outline` mapped by m (outline units to device pixels) in a
    // solid paint. (font, id) name the outline for the cache.
    void draw(Canvas& canvas, const void* font, uint32_t id, const Path& outline, const Matrix& m,
              const Paint& paint, bool antialias);
    size_t bytes() const { return bytes_; }

private:
    struct Key {
        const void* font;
        uint32_t id;
        float sx, sy;
        uint8_t fx, fy;  // quarter pixels
        bool antialias;
        bool operator==(const Key& o) const {
            return font == o.font && id == o.id && sx == o.sx && sy == o.sy && fx == o.fx && fy == o.fy &&
                   antialias == o.antialias;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        int x = 0, y = 0, w = 0, h = 0;  // from the glyph's whole-pixel origin
        bool large = false;              // too large to keep: filled as a path
        std::vector<uint8_t> cov;
    };
    const Entry& make(const Key& k, const Path& outline);

    std::unordered_map<Key, Entry, KeyHash> map_;
    size_t bytes_ = 0;
    std::vector<Pixel> scratch_;
    std::unique_ptr<Canvas> scratch_canvas_;
    Path device_;
};

}  // namespace swf
