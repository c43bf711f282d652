/*
 * Turns font names and characters into outlines and metrics by selecting GDI fonts into one memory
 * DC. find_face maps a name to a face number, an index into faces_ that stays valid because
 * entries are added but not removed before the destructor. metrics and glyph take that number;
 * glyph tries the face itself and then a list of substitute fonts, opened through the same cache.
 * The methods share dc_, so those that select a font put the old one back before returning.
 */
#include "player/gdi_font_host.h"

#include <cwctype>

#include "swf/text/code_page.h"

namespace player {
namespace {

// Fonts are made one em 1024 pixels tall, so outlines come in the engine's units.
const LONG kEm = static_cast<LONG>(swf::text::kDeviceEm);

// UTF-8 to UTF-16 by hand: CP_UTF8 is missing on Windows 95.
std::wstring Wide(const std::string& utf8) {
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t c = swf::text::next_utf8(utf8, &i);
        // A character above 0xFFFF needs two UTF-16 units: 0x1F600 leaves 0xF600 after the
        // subtraction, which gives 0xD83D here and 0xDE00 below.
        if (c >= 0x10000) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            c = 0xDC00 + ((c - 0x10000) & 0x3FF);
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Returning 0 stops the enumeration, as one match settles that the font exists.
    return 0;
}

float Fixed(FIXED f) { return static_cast<float>(f.value) + static_cast<float>(f.fract) / 65536.0f; }

// GGO_NATIVE outlines: contours of lines and quadratic B-splines whose
// on-curve points between two control points are implied.
void Decompose(const BYTE* data, DWORD size, swf::Path* path) {
    DWORD at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= size) {
        const auto* head = reinterpret_cast<const TTPOLYGONHEADER*>(data + at);
        DWORD end = at + head->cb;
        // A contour shorter than its own header could keep the loop from advancing, and one that
        // runs past the buffer would be read beyond its end.
        if (head->cb < sizeof(TTPOLYGONHEADER) || end > size) break;
        // GDI measures y upwards from the baseline; the sign is turned so that y grows downwards
        // in the path.
        float x = Fixed(head->pfxStart.x), y = -Fixed(head->pfxStart.y);
        path->move_to(x, y);
        DWORD c = at + sizeof(TTPOLYGONHEADER);
        while (c + sizeof(TTPOLYCURVE) - sizeof(POINTFX) <= end) {
            const auto* curve = reinterpret_cast<const TTPOLYCURVE*>(data + c);
            // TTPOLYCURVE already includes one point, so three points take 12 + 2 * 8 = 28 bytes.
            DWORD bytes = sizeof(TTPOLYCURVE) + (curve->cpfx - 1) * sizeof(POINTFX);
            if (curve->cpfx == 0 || c + bytes > end) break;
            const POINTFX* p = curve->apfx;
            if (curve->wType == TT_PRIM_QSPLINE) {
                for (WORD i = 0; i + 1 < curve->cpfx; ++i) {
                    float cx = Fixed(p[i].x), cy = -Fixed(p[i].y);
                    float nx = Fixed(p[i + 1].x), ny = -Fixed(p[i + 1].y);
                    // For control points A and B and end point C, the first curve ends midway
                    // between A and B, and the last ends at C itself.
                    if (i + 2 < curve->cpfx) nx = (cx + nx) / 2, ny = (cy + ny) / 2;
                    path->quad_to(cx, cy, nx, ny);
                }
            } else {
                for (WORD i = 0; i < curve->cpfx; ++i) path->line_to(Fixed(p[i].x), -Fixed(p[i].y));
            }
            c += bytes;
        }
        at = end;
    }
}

}  // namespace

GdiFontHost::GdiFontHost() : dc_(::CreateCompatibleDC(nullptr)) {
    // gdi32 is linked, so it is loaded already: look it up, never load it.
    if (HMODULE gdi = ::GetModuleHandleW(L"gdi32.dll"))
        glyph_indices_ = reinterpret_cast<GetGlyphIndicesFn>(::GetProcAddress(gdi, "GetGlyphIndicesW"));
}

GdiFontHost::~GdiFontHost() {
    for (Face& f : faces_) ::DeleteObject(f.font);
    if (dc_) ::DeleteDC(dc_);
}

int GdiFontHost::find_face(const std::string& name, bool bold, bool italic) {
    std::wstring wide = Wide(name);
    std::wstring l = Lower(wide);
    BYTE family = 0;
    if (l == L"_sans") wide = L"Arial", family = FF_SWISS;
    else if (l == L"_serif") wide = L"Times New Roman", family = FF_ROMAN;
    else if (l == L"_typewriter") wide = L"Courier New", family = FF_MODERN | FIXED_PITCH;
    // Family 0 makes open fail for a font the system lacks instead of accepting a substitute.
    int face = open(wide, bold, italic, 0);
    // Without the usual font, the system's own choice of that kind.
    if (face < 0 && family) face = open(L"", bold, italic, family);
    return face;
}

// A face of a font the system has, or -1 (GDI would otherwise make up one).
// `family` set: any font of that kind (FF_SWISS...), named or not.
int GdiFontHost::open(const std::wstring& name, bool bold, bool italic, BYTE family) {
    // lfFaceName holds 31 characters and a terminator, so a longer name is refused rather than cut
    // short.
    if (!dc_ || (name.empty() && !family) || name.size() >= LF_FACESIZE) return -1;
    const std::wstring key = Lower(name);
    for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].bold == bold && faces_[i].italic == italic && faces_[i].family == family && faces_[i].key == key)
            return static_cast<int>(i);
    // Missing names are remembered without a style, because the lookup below asks for the name
    // alone.
    if (missing_.count(key)) return -1;
    LOGFONTW lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = family;
    name.copy(lf.lfFaceName, LF_FACESIZE - 1);
    bool found = family != 0;
    if (!found) ::EnumFontFamiliesExW(dc_, &lf, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
    if (!found) {
        missing_.insert(key);
        return -1;
    }
    // A negative height sets the em size; a positive one would set the cell height, which includes
    // internal leading.
    lf.lfHeight = -kEm;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? TRUE : FALSE;
    // GetGlyphOutlineW and GetOutlineTextMetricsW need a font with outlines, so bitmap fonts are
    // kept out.
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    HFONT font = ::CreateFontIndirectW(&lf);
    if (!font) return -1;
    faces_.push_back({key, bold, italic, family, font});
    return static_cast<int>(faces_.size() - 1);
}

swf::text::DeviceMetrics GdiFontHost::metrics(int face) {
    swf::text::DeviceMetrics m;
    if (face < 0 || static_cast<size_t>(face) >= faces_.size()) return m;
    HGDIOBJ old = ::SelectObject(dc_, faces_[face].font);
    OUTLINETEXTMETRICW otm = {};
    otm.otmSize = sizeof otm;
    if (::GetOutlineTextMetricsW(dc_, sizeof otm, &otm)) {
        m.ascent = static_cast<float>(otm.otmTextMetrics.tmAscent);
        m.descent = static_cast<float>(otm.otmTextMetrics.tmDescent);
        m.leading = static_cast<float>(otm.otmTextMetrics.tmExternalLeading);
    }
    ::SelectObject(dc_, old);
    return m;
}

// Whether the font has the character; without GetGlyphIndicesW (Windows 9x
// and NT 4) every character counts as present.
bool GdiFontHost::has(const Face& f, wchar_t c) {
    if (!glyph_indices_) return true;
    HGDIOBJ old = ::SelectObject(dc_, f.font);
    WORD index = 0;
    bool present = glyph_indices_(dc_, &c, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR && index != 0xFFFF;
    ::SelectObject(dc_, old);
    return present;
}

bool GdiFontHost::load(const Face& f, wchar_t c, swf::text::DeviceGlyph* out) {
    if (!has(f, c)) return false;
    HGDIOBJ old = ::SelectObject(dc_, f.font);
    // FIXED lists its fraction before its value, so {0, 1} is 1.0.
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm = {};
    // The first call asks for the buffer size; 0 means a glyph without contours, GDI_ERROR a
    // failure.
    DWORD size = ::GetGlyphOutlineW(dc_, c, GGO_NATIVE, &gm, 0, nullptr, &identity);
    bool ok = size != GDI_ERROR;
    out->outline.clear();
    if (ok && size > 0) {
        std::vector<BYTE> data(size);
        ok = ::GetGlyphOutlineW(dc_, c, GGO_NATIVE, &gm, size, data.data(), &identity) != GDI_ERROR;
        if (ok) Decompose(data.data(), size, &out->outline);
    } else if (ok) {
        // Blank characters (spaces) have metrics only.
        ok = ::GetGlyphOutlineW(dc_, c, GGO_METRICS, &gm, 0, nullptr, &identity) != GDI_ERROR;
    }
    out->advance = static_cast<float>(gm.gmCellIncX);
    ::SelectObject(dc_, old);
    return ok;
}

bool GdiFontHost::glyph(int face, uint32_t c, swf::text::DeviceGlyph* out) {
    // GetGlyphOutlineW is given one UTF-16 unit, so characters beyond 0xFFFF are refused here.
    if (face < 0 || static_cast<size_t>(face) >= faces_.size() || c > 0xFFFF) return false;
    // A copy, because open may add to faces_ and move its elements, which would leave a reference
    // dangling.
    const Face f = faces_[face];
    if (load(f, static_cast<wchar_t>(c), out)) return true;
    // Font linking: Japanese from the system's Japanese fonts.
    bool serif = f.key.find(L"times") != std::wstring::npos || f.key.find(L"mincho") != std::wstring::npos;
    const wchar_t* const kSans[] = {L"MS UI Gothic", L"MS Gothic", L"Arial"};
    const wchar_t* const kSerif[] = {L"MS Mincho", L"MS Gothic", L"Arial"};
    for (const wchar_t* name : serif ? kSerif : kSans) {
        int other = open(name, f.bold, f.italic, 0);
        // open returns the same face number when the substitute is the font already tried, and
        // that one has failed.
        if (other >= 0 && other != face && load(faces_[other], static_cast<wchar_t>(c), out)) return true;
    }
    return false;
}

}  // namespace player
