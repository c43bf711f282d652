/*
 * Finds installed fonts through fontconfig and reads their metrics and outlines with FreeType,
 * scaled to kDeviceEm units. A caller turns a family name into a face number with find_face, then
 * passes that number to metrics and glyph. Each combination of file, index and imitated style is
 * opened once and kept in faces_ until the destructor, so numbers stay valid as the list grows.
 * Characters a face lacks are looked up in fallback fonts, which join the same list.
 */
#include "native/font_host.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cstring>

namespace native {
namespace {

std::string lower(std::string s) {
    // The cast matters for UTF-8 names: tolower is undefined for negative values other than EOF.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Names that stand for a font of another name on this machine.
const char* alias_of(const std::string& name) {
    static const struct {
        const char* name;
        const char* family;
    } kAliases[] = {
        {"_sans", "Liberation Sans"}, {"_serif", "Liberation Serif"}, {"_typewriter", "Liberation Mono"},
        {"arial", "Liberation Sans"}, {"helvetica", "Liberation Sans"},
        {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
        {"courier new", "Liberation Mono"}, {"courier", "Liberation Mono"},
        {"ms ui gothic", "IPAPGothic"}, {"ms gothic", "IPAGothic"}, {"ms pgothic", "IPAPGothic"},
        {"\xef\xbc\xad\xef\xbc\xb3 \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf", "IPAGothic"},  // ＭＳ ゴシック
        {"\xef\xbc\xad\xef\xbc\xb3 \xef\xbc\xb0\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf", "IPAPGothic"},  // ＭＳ Ｐゴシック
        {"ms mincho", "IPAMincho"}, {"ms pmincho", "IPAPMincho"},
        {"\xef\xbc\xad\xef\xbc\xb3 \xe6\x98\x8e\xe6\x9c\x9d", "IPAMincho"},  // ＭＳ 明朝
        {"\xef\xbc\xad\xef\xbc\xb3 \xef\xbc\xb0\xe6\x98\x8e\xe6\x9c\x9d", "IPAPMincho"},  // ＭＳ Ｐ明朝
    };
    std::string l = lower(name);
    for (const auto& a : kAliases)
        if (l == a.name) return a.family;
    return nullptr;
}

// Path building from FreeType outlines: font units, y up, into engine
// units (kDeviceEm per em), y down.
struct Decompose {
    swf::Path* path;
    // kDeviceEm divided by the font's units per em: with 2048 units, a coordinate of 1024 lands at
    // half of kDeviceEm.
    float scale;
    // The current point, already converted. FreeType does not pass a curve's start, which cubic_to
    // needs, so every callback leaves its end point here.
    float cx = 0, cy = 0;
    float x(const FT_Vector* v) const { return float(v->x) * scale; }
    float y(const FT_Vector* v) const { return -float(v->y) * scale; }
};

int move_to(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decompose*>(user);
    d->cx = d->x(to), d->cy = d->y(to);
    d->path->move_to(d->cx, d->cy);
    // Zero tells FreeType to go on; any other value would stop the outline.
    return 0;
}

int line_to(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decompose*>(user);
    d->cx = d->x(to), d->cy = d->y(to);
    d->path->line_to(d->cx, d->cy);
    return 0;
}

int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decompose*>(user);
    d->cx = d->x(to), d->cy = d->y(to);
    d->path->quad_to(d->x(c), d->y(c), d->cx, d->cy);
    return 0;
}

// Cubic curves (CFF fonts) become four quadratic ones each, close enough
// at text sizes.
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decompose*>(user);
    float p0x = d->cx, p0y = d->cy, p1x = d->x(c1), p1y = d->y(c1), p2x = d->x(c2), p2y = d->y(c2);
    float p3x = d->x(to), p3y = d->y(to);
    auto at = [&](float t, float* x, float* y) {
        float u = 1 - t;
        *x = u * u * u * p0x + 3 * u * u * t * p1x + 3 * u * t * t * p2x + t * t * t * p3x;
        *y = u * u * u * p0y + 3 * u * u * t * p1y + 3 * u * t * t * p2y + t * t * t * p3y;
    };
    const int n = 4;
    for (int i = 0; i < n; ++i) {
        float t0 = float(i) / n, t1 = float(i + 1) / n, tm = (t0 + t1) / 2;
        float ax, ay, bx, by, mx, my;
        at(t0, &ax, &ay);
        at(t1, &bx, &by);
        // A quadratic's middle is (a + 2c + b) / 4, so the control point is twice the middle less
        // the average of the ends. Ends 0 and 10 with middle 8 give 11, and (0 + 22 + 10) / 4 is 8
        // again.
        at(tm, &mx, &my);
        // The quadratic through both ends and the cubic's midpoint.
        d->path->quad_to(2 * mx - (ax + bx) / 2, 2 * my - (ay + by) / 2, bx, by);
    }
    d->cx = p3x, d->cy = p3y;
    return 0;
}

}  // namespace

struct FontHost::Face {
    FT_Face ft = nullptr;
    bool embolden = false, slant = false;  // styles the font lacks, made as GDI makes them
    bool serif = false;
    std::string file;
};

FontHost::FontHost() {
    FcInit();
    FT_Library lib = nullptr;
    // On failure library_ stays null, and open then answers -1 for every family.
    if (FT_Init_FreeType(&lib) == 0) library_ = lib;
}

FontHost::~FontHost() {
    for (Face* f : faces_) {
        // Faces go before the library, which would otherwise free them itself and leave these
        // pointers dangling.
        if (f->ft) FT_Done_Face(f->ft);
        delete f;
    }
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

std::string FontHost::file_of(int face) const {
    return face >= 0 && size_t(face) < faces_.size() ? faces_[size_t(face)]->file : std::string();
}

// Returns -1 when the family, or the one its alias names, is not installed.
int FontHost::find_face(const std::string& name, bool bold, bool italic) {
    const char* alias = alias_of(name);
    return open(alias ? alias : name, bold, italic, true);
}

// The face of a family; with `exact`, only a font of that very family
// (fontconfig otherwise offers its default font for any name).
int FontHost::open(const std::string& family, bool bold, bool italic, bool exact) {
    if (!library_ || family.empty()) return -1;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!match) return -1;
    bool same = !exact;
    FcChar8* fam = nullptr;
    // A font can carry several family names, for example one per language, so any of them may
    // match.
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
        same = lower(reinterpret_cast<const char*>(fam)) == lower(family);
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    // Copied into a string because file points into match, which is destroyed next.
    std::string path = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
                           ? reinterpret_cast<const char*>(file) : "";
    FcPatternDestroy(match);
    if (!same || path.empty()) return -1;
    // A style is imitated only if it was asked for and the matched font lacks it: a bold request
    // met by a regular font sets embolden, while one met by a demibold font does not.
    bool embolden = bold && weight < FC_WEIGHT_DEMIBOLD, oblique = italic && slant == FC_SLANT_ROMAN;
    // The imitated styles are part of the key, so one file can be open as several faces. Index 0
    // with only bold imitated ends in "|0|10".
    std::string key = path + "|" + std::to_string(index) + "|" + char('0' + embolden) + char('0' + oblique);
    auto it = opened_.find(key);
    if (it != opened_.end()) return it->second;
    FT_Face ft = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), index, &ft) != 0) return -1;
    auto* f = new Face;
    f->ft = ft;
    f->embolden = embolden;
    f->slant = oblique;
    f->file = path;
    std::string l = lower(family);
    // A name with both words, such as "MS Sans Serif", counts as sans. The flag picks the Japanese
    // fallback in glyph.
    f->serif = l.find("serif") != std::string::npos && l.find("sans") == std::string::npos;
    f->serif |= l.find("mincho") != std::string::npos;
    faces_.push_back(f);
    int id = int(faces_.size() - 1);
    opened_[key] = id;
    return id;
}

swf::text::DeviceMetrics FontHost::metrics(int face) {
    swf::text::DeviceMetrics m;
    // An unknown face gets the default metrics, not an error.
    if (face < 0 || size_t(face) >= faces_.size()) return m;
    FT_Face ft = faces_[size_t(face)]->ft;
    // Fonts without an em size report 0; 1000 avoids dividing by it, and load does the same.
    float s = swf::text::kDeviceEm / float(ft->units_per_EM ? ft->units_per_EM : 1000);
    // Windows takes a TrueType font's ascent and descent from its OS/2 table.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        m.ascent = float(os2->usWinAscent) * s;
        m.descent = float(os2->usWinDescent) * s;
    } else {
        m.ascent = float(ft->ascender) * s;
        // FreeType's descender is negative below the baseline, while descent is a positive
        // distance.
        m.descent = float(-ft->descender) * s;
    }
    // Ascent and descent together can exceed the line height: 1200 less 900 and 250 leaves 50, but
    // less 950 and 300 would be negative and becomes 0.
    m.leading = std::max(0.f, float(ft->height) * s - m.ascent - m.descent);
    return m;
}

// Each failure returns before out is written, so glyph can try the next font with the same out.
bool FontHost::load(const Face& f, uint32_t c, swf::text::DeviceGlyph* out) {
    FT_UInt index = FT_Get_Char_Index(f.ft, c);
    if (index == 0) return false;
    // Unscaled loading keeps everything in font units, which the em-based strength and scale below
    // rely on.
    if (FT_Load_Glyph(f.ft, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = f.ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Outline* o = &slot->outline;
    FT_Pos em = f.ft->units_per_EM ? f.ft->units_per_EM : 1000;
    // With 2048 units per em the strokes grow by 85 units; the advance below widens by the same
    // amount so letters do not crowd.
    if (f.embolden) FT_Outline_Embolden(o, em / 24);
    if (f.slant) {
        // In 16.16 fixed point 0x3333 is about 0.2, so a point 1000 units up moves about 200 to
        // the right and the baseline stays put.
        FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};  // about 11 degrees
        FT_Outline_Transform(o, &shear);
    }
    out->outline.clear();
    Decompose d{&out->outline, swf::text::kDeviceEm / float(em)};
    FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    FT_Outline_Decompose(o, &funcs, &d);
    out->advance = float(slot->advance.x + (f.embolden ? em / 24 : 0)) * d.scale;
    return true;
}

bool FontHost::glyph(int face, uint32_t c, swf::text::DeviceGlyph* out) {
    if (face < 0 || size_t(face) >= faces_.size()) return false;
    // Refers to the Face itself, not its slot in faces_, so it survives open growing the vector
    // below.
    const Face& f = *faces_[size_t(face)];
    if (load(f, c, out)) return true;
    // Counts styles the font has by itself as well as imitated ones, so a borrowed character
    // matches its neighbours.
    bool bold = f.embolden || (f.ft->style_flags & FT_STYLE_FLAG_BOLD);
    bool italic = f.slant || (f.ft->style_flags & FT_STYLE_FLAG_ITALIC);
    for (const char* family : {f.serif ? "IPAMincho" : "IPAGothic", "DejaVu Sans"}) {
        int other = open(family, bold, italic, true);
        // Skips fallbacks that are not installed, and the face that already failed.
        if (other >= 0 && other != face && load(*faces_[size_t(other)], c, out)) return true;
    }
    return false;
}

}  // namespace native
