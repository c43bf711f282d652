// Host interface: the machine's own fonts ("device fonts"), for text that
// names a font instead of embedding its outlines. The Windows program asks
// GDI, the native tools FreeType and fontconfig.
#pragma once
#include <cstdint>
#include <string>

#include "swf/render/raster.h"

namespace swf {
namespace text {

// Outlines and metrics come in units of kDeviceEm per em, y down, with the
// origin on the baseline at the glyph's left.
constexpr float kDeviceEm = 1024;

struct DeviceMetrics {
    float ascent = 0, descent = 0, leading = 0;
};

struct DeviceGlyph {
    Path outline;
    float advance = 0;
};

class FontHost {
public:
    virtual ~FontHost() = default;
    // A face for a font name in UTF-8 ("_sans", "_serif", "_typewriter" or
    // a font's own name such as "MS UI Gothic"), or -1 when the machine has
    // no such font.
    virtual int find_face(const std::string& name, bool bold, bool italic) = 0;
    virtual DeviceMetrics metrics(int face) = 0;
    // A character's outline and advance. A face that lacks the character
    // may take it from another font that has it, as the system's font
    // linking does (Japanese in a Latin face); false when none has it.
    virtual bool glyph(int face, uint32_t c, DeviceGlyph* out) = 0;
};

}  // namespace text
}  // namespace swf
