// Device fonts from the machine's fonts through fontconfig and FreeType.
// _sans, _serif and _typewriter (and the Windows fonts they stand for on
// Windows: Arial, Times New Roman, Courier New) are Liberation Sans, Serif
// and Mono, their metric twins; the Japanese Windows fonts are the IPA
// fonts. A character a face lacks comes from IPAGothic (IPAMincho for
// serif faces), then DejaVu Sans.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "swf/text/font_host.h"

namespace native {

class FontHost : public swf::text::FontHost {
public:
    FontHost();
    ~FontHost() override;
    FontHost(const FontHost&) = delete;
    FontHost& operator=(const FontHost&) = delete;

    int find_face(const std::string& name, bool bold, bool italic) override;
    swf::text::DeviceMetrics metrics(int face) override;
    bool glyph(int face, uint32_t c, swf::text::DeviceGlyph* out) override;

    // The file behind a face, for tests and diagnostics.
    std::string file_of(int face) const;

private:
    struct Face;
    int open(const std::string& family, bool bold, bool italic, bool exact);
    bool load(const Face& f, uint32_t c, swf::text::DeviceGlyph* out);

    void* library_ = nullptr;  // FT_Library
    std::vector<Face*> faces_;
    std::map<std::string, int> opened_;  // "file|index|bold|italic" -> face
};

}  // namespace native
