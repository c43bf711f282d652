/*
 * Resolves a font name and style to a Face, then answers metrics, glyph and kerning queries for
 * that Face. Embedded faces read straight from the movie's FontDefs, which are indexed by
 * lower-case name at construction; device faces go through the host, with its answers cached. Both
 * kinds report advances and metrics in ems, so callers only multiply by the font size. The movie
 * and host are held as plain pointers and must outlive the set.
 */
#include "swf/text/fonts.h"

#include <algorithm>
#include <cctype>

namespace swf {
namespace text {
namespace {

// Device outlines kept at most; past it the cache starts again.
constexpr size_t kMaxDeviceGlyphs = 20000;
// Host faces in use at most: a glyph's cache id holds the face in 11 bits.
constexpr int kMaxFaces = 2048;

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

FontSet::FontSet(const MovieData* movie, FontHost* host) : movie_(movie), host_(host) {
    if (!movie) return;
    for (const auto& kv : movie->dictionary) {
        if (kv.second->kind != Character::Font) continue;
        const auto* f = static_cast<const FontDef*>(kv.second.get());
        // Fonts without outlines stay out of the index, so asking for one as embedded gives an
        // invalid face.
        if (f->has_outlines()) embedded_[lower(f->name)].push_back(f);
    }
    // The dictionary's order is not the file's: pick among fonts of one
    // name by style alone, then by the lowest address for a stable choice.
    for (auto& kv : embedded_) std::sort(kv.second.begin(), kv.second.end());
}

Face FontSet::face(const std::string& name, bool bold, bool italic, bool embedded) {
    Face f;
    if (embedded) {
        auto it = embedded_.find(lower(name));
        if (it == embedded_.end()) return f;
        for (const FontDef* d : it->second)
            if (d->bold == bold && d->italic == italic) f.embedded = d;
        if (!f.embedded) f.embedded = it->second.front();
        return f;
    }
    f.device = device_face(name, bold, italic);
    return f;
}

int FontSet::device_face(const std::string& name, bool bold, bool italic) {
    if (!host_) return -1;
    // Bold italic "Arial" becomes "arial|bi" and the plain style "arial|", so each style is cached
    // apart.
    std::string key = lower(name) + (bold ? "|b" : "|") + (italic ? "i" : "");
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    int face = host_->find_face(name, bold, italic);
    if (face < 0) face = host_->find_face("_sans", bold, italic);
    if (face >= kMaxFaces) face = -1;
    // Failures and the _sans fallback are stored under the requested name too, so the host is not
    // searched again for it.
    faces_[key] = face;
    return face;
}

FaceMetrics FontSet::metrics(const Face& f) {
    FaceMetrics m;
    if (f.embedded) {
        if (f.embedded->has_layout && f.embedded->em > 0) {
            m.ascent = f.embedded->ascent / f.embedded->em;
            m.descent = f.embedded->descent / f.embedded->em;
            m.leading = f.embedded->leading / f.embedded->em;
        }
        // Without layout data the defaults stand, so lines still get a height.
        return m;
    }
    if (f.device < 0 || !host_) return m;
    auto it = metrics_.find(f.device);
    if (it != metrics_.end()) return it->second;
    DeviceMetrics d = host_->metrics(f.device);
    m.ascent = d.ascent / kDeviceEm;
    m.descent = d.descent / kDeviceEm;
    m.leading = d.leading / kDeviceEm;
    metrics_[f.device] = m;
    return m;
}

bool FontSet::glyph_at(const FontDef& font, uint32_t index, GlyphInfo* out) {
    if (index >= font.glyphs.size()) return false;
    out->outline = &font.glyphs[index];
    out->units = font.em;
    out->key = &font;
    out->id = index;
    if (index < font.advances.size()) {
        out->advance = font.advances[index] / font.em;
    } else {
        // Fonts without layout tables: the outline's width and a little.
        float right = 0;
        const auto& pts = font.glyphs[index].pts;
        // Points are stored as x, y pairs, hence the step of 2. With em 20480 and a right edge of
        // 10240, the advance is (10240 + 1024) / 20480 = 0.55 em.
        for (size_t i = 0; i < pts.size(); i += 2) right = std::max(right, pts[i]);
        out->advance = (right + font.em / 20) / font.em;
    }
    return true;
}

bool FontSet::glyph(const Face& f, uint32_t c, GlyphInfo* out) {
    if (f.embedded) {
        int i = f.embedded->glyph(c);
        return i >= 0 && glyph_at(*f.embedded, uint32_t(i), out);
    }
    if (f.device < 0 || !host_) return false;
    uint64_t key = uint64_t(uint32_t(f.device)) << 32 | c;
    auto it = device_glyphs_.find(key);
    if (it == device_glyphs_.end()) {
        // Clearing destroys outlines handed out earlier, which is why a caller may not keep one
        // past the next call.
        if (device_glyphs_.size() >= kMaxDeviceGlyphs) device_glyphs_.clear();
        DeviceEntry e;
        // A missing character is cached as well, with present false.
        e.present = host_->glyph(f.device, c, &e.glyph);
        it = device_glyphs_.emplace(key, std::move(e)).first;
    }
    if (!it->second.present) return false;
    out->outline = &it->second.glyph.outline;
    out->advance = it->second.glyph.advance / kDeviceEm;
    out->units = kDeviceEm;
    // Device glyphs share this set as their key, so the id alone must tell faces apart.
    out->key = this;
    // The character takes the low 21 bits, enough for U+10FFFF, and the face the 11 above: face 3
    // with 'A' gives 0x600041. kMaxFaces keeps the shift within 32 bits.
    out->id = uint32_t(f.device) << 21 | c;
    return true;
}

float FontSet::kerning(const Face& f, uint32_t left, uint32_t right) {
    if (!f.embedded || f.embedded->kerning.empty()) return 0;
    // The left character sits in the high half, the same packing parse_font uses to fill the
    // table.
    auto it = f.embedded->kerning.find(uint64_t(left) << 32 | right);
    return it == f.embedded->kerning.end() ? 0 : it->second / f.embedded->em;
}

}  // namespace text
}  // namespace swf
