// The fonts a movie's text can use: its embedded fonts, found by id or by
// name, and the host's device fonts, with their outlines kept once asked.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "swf/text/font_host.h"
#include "swf/text/text.h"

namespace swf {
namespace text {

// An embedded font or a device face; neither means no text shows.
struct Face {
    const FontDef* embedded = nullptr;
    int device = -1;
    bool valid() const { return embedded || device >= 0; }
    bool operator==(const Face& o) const { return embedded == o.embedded && device == o.device; }
    bool operator!=(const Face& o) const { return !(*this == o); }
};

// Sizes in ems: multiply by the font size.
struct FaceMetrics {
    float ascent = 0.9f, descent = 0.2f, leading = 0;
};

struct GlyphInfo {
    const Path* outline = nullptr;  // null or empty: nothing to draw
    float advance = 0;              // ems
    float units = 1024;             // outline units per em
    const void* key = nullptr;      // identifies the outline's font for caches
    uint32_t id = 0;                // and the outline within it
};

class FontSet {
public:
    FontSet(const MovieData* movie, FontHost* host);

    // The face of a font name and style: with `embedded`, a font of the
    // movie of that name (the same name in another style if need be;
    // none: an invalid face); otherwise the host's font, or its _sans
    // when the machine has no such font.
    Face face(const std::string& name, bool bold, bool italic, bool embedded);
    FaceMetrics metrics(const Face& f);
    // False when the face has no such character. The outline stays valid
    // until the next call.
    bool glyph(const Face& f, uint32_t c, GlyphInfo* out);
    // Static text names glyphs by index.
    bool glyph_at(const FontDef& font, uint32_t index, GlyphInfo* out);
    float kerning(const Face& f, uint32_t left, uint32_t right);  // ems

private:
    struct DeviceEntry {
        bool present = false;
        DeviceGlyph glyph;
    };
    int device_face(const std::string& name, bool bold, bool italic);

    const MovieData* movie_;
    FontHost* host_;
    std::map<std::string, std::vector<const FontDef*>> embedded_;  // lower-case name
    std::map<std::string, int> faces_;  // "name|bold|italic" -> host face
    std::map<int, FaceMetrics> metrics_;
    std::unordered_map<uint64_t, DeviceEntry> device_glyphs_;  // face << 32 | character
};

}  // namespace text
}  // namespace swf
