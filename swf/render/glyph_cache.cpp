/*
 * Draws glyphs by blending a stored coverage map, or by filling the path where a map would not
 * serve. draw() splits the position into a whole pixel and a quarter-pixel step, looks the glyph
 * up under its scale and that step, and calls make() on a miss. make() renders the outline in
 * white on a scratch canvas and keeps the alpha. Both methods rebuild the shared path device_
 * before each use, so nothing in it outlasts a call.
 */
#include "swf/render/glyph_cache.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace swf {
namespace {

constexpr size_t kMaxBytes = 8u << 20;  // past it the cache starts again
constexpr float kMaxCachedPixels = 160;   // glyphs larger than this are filled directly

}  // namespace

GlyphCache::GlyphCache() = default;
GlyphCache::~GlyphCache() = default;

size_t GlyphCache::KeyHash::operator()(const Key& k) const {
    uint32_t sx, sy;
    // draw() lets only scales above zero get this far, so equal scales have equal bits and hash
    // alike.
    std::memcpy(&sx, &k.sx, 4);
    std::memcpy(&sy, &k.sy, 4);
    size_t h = std::hash<const void*>()(k.font);
    for (uint32_t v : {k.id, sx, sy, uint32_t(k.fx) | uint32_t(k.fy) << 8 | uint32_t(k.antialias) << 16})
        h = (h ^ v) * 0x9E3779B1u + (h >> 7);
    return h;
}

void GlyphCache::draw(Canvas& canvas, const void* font, uint32_t id, const Path& outline, const Matrix& m,
                      const Paint& paint, bool antialias) {
    if (outline.empty()) return;
    auto fill = [&]() {
        device_.clear();
        device_.append(outline, m);
        canvas.fill_path(device_, FillRule::NonZero, paint);
    };
    bool axis_aligned = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
    // Written as a negated "less than" so that a NaN position also goes to the path; the bound
    // keeps int(ox) in range.
    if (!axis_aligned || paint.kind != Paint::Solid || !(std::fabs(m.tx) < 1e6f && std::fabs(m.ty) < 1e6f)) {
        fill();
        return;
    }
    float ox = std::floor(m.tx), oy = std::floor(m.ty);
    // A tx of 12.8 gives ox 12 and fx 3, so the glyph is drawn at 12.75.
    Key k{font, id, m.a, m.d, uint8_t(std::floor((m.tx - ox) * 4)), uint8_t(std::floor((m.ty - oy) * 4)), antialias};
    auto it = map_.find(k);
    const Entry& e = it != map_.end() ? it->second : make(k, outline);
    if (e.large) fill();
    else if (e.w > 0) canvas.fill_coverage(e.cov.data(), e.w, e.h, int(ox) + e.x, int(oy) + e.y, paint);
}

const GlyphCache::Entry& GlyphCache::make(const Key& k, const Path& outline) {
    // Checked before the new entry goes in, so the reference returned below survives the clearing.
    if (bytes_ > kMaxBytes) {
        map_.clear();
        bytes_ = 0;
    }
    Entry e;
    device_.clear();
    device_.append(outline, Matrix{k.sx, 0, 0, k.sy, float(k.fx) / 4, float(k.fy) / 4});
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = 0; i + 1 < device_.pts.size(); i += 2) {
        x0 = std::min(x0, device_.pts[i]);
        x1 = std::max(x1, device_.pts[i]);
        y0 = std::min(y0, device_.pts[i + 1]);
        y1 = std::max(y1, device_.pts[i + 1]);
    }
    // Control points bound the curves.
    e.large = x1 - x0 > kMaxCachedPixels || y1 - y0 > kMaxCachedPixels;
    // Large or flat outlines keep w at 0 but are still stored, which spares measuring them again.
    if (x1 > x0 && y1 > y0 && !e.large) {
        // One spare pixel on each side: x from 0.25 to 6.5 gives e.x -1 and e.w 9.
        e.x = int(std::floor(x0)) - 1;
        e.y = int(std::floor(y0)) - 1;
        e.w = int(std::ceil(x1)) + 1 - e.x;
        e.h = int(std::ceil(y1)) + 1 - e.y;
        size_t n = size_t(e.w) * size_t(e.h);
        scratch_.assign(n, 0);
        if (scratch_canvas_) scratch_canvas_->retarget(scratch_.data(), e.w, e.h, e.w);
        else scratch_canvas_ = std::make_unique<Canvas>(scratch_.data(), e.w, e.h, e.w);
        scratch_canvas_->set_antialias(k.antialias);
        Paint white;
        white.color = {255, 255, 255, 255};
        device_.clear();
        device_.append(outline, Matrix{k.sx, 0, 0, k.sy, float(k.fx) / 4 - float(e.x), float(k.fy) / 4 - float(e.y)});
        scratch_canvas_->fill_path(device_, FillRule::NonZero, white);
        e.cov.resize(n);
        for (size_t i = 0; i < n; ++i) e.cov[i] = uint8_t(scratch_[i] >> 24);
    }
    bytes_ += e.cov.size() + sizeof(Entry) + sizeof(Key);
    return map_.emplace(k, std::move(e)).first->second;
}

}  // namespace swf
