// Device fonts for the player engine from the system's fonts through GDI:
// outlines from GetGlyphOutlineW on fonts made with CreateFontIndirectW,
// metrics from GetOutlineTextMetricsW. _sans, _serif and _typewriter are
// Arial, Times New Roman and Courier New; a character a font lacks comes
// from the Japanese system fonts, as font linking would give it.
#pragma once
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "swf/text/font_host.h"

namespace player {

class GdiFontHost : public swf::text::FontHost {
public:
    GdiFontHost();
    ~GdiFontHost() override;
    GdiFontHost(const GdiFontHost&) = delete;
    GdiFontHost& operator=(const GdiFontHost&) = delete;

    int find_face(const std::string& name, bool bold, bool italic) override;
    swf::text::DeviceMetrics metrics(int face) override;
    bool glyph(int face, uint32_t c, swf::text::DeviceGlyph* out) override;

private:
    struct Face {
        std::wstring key;  // the name in lower case
        bool bold = false, italic = false;
        BYTE family = 0;
        HFONT font = nullptr;
    };
    int open(const std::wstring& name, bool bold, bool italic, BYTE family);
    bool has(const Face& f, wchar_t c);
    bool load(const Face& f, wchar_t c, swf::text::DeviceGlyph* out);

    using GetGlyphIndicesFn = DWORD(WINAPI*)(HDC, LPCWSTR, int, LPWORD, DWORD);

    HDC dc_ = nullptr;
    GetGlyphIndicesFn glyph_indices_ = nullptr;  // Windows 2000 on
    std::vector<Face> faces_;
    std::set<std::wstring> missing_;  // names the system has no font of
};

}  // namespace player
