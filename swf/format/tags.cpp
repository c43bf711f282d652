// Tag names and what the engine does with each kind, for diagnostics.
#include "swf/format/movie_data.h"

namespace swf {
namespace {

// Answers two questions about a numeric tag code: what it is called and how far the player handles
// it. Both public functions go through one linear search of a constant table, and each supplies
// its own fallback when the code has no row. Nothing here changes at run time, so the lookups can
// be made in any order.
struct TagEntry {
    int code;
    const char* name;
    TagSupport support;
};

// One-letter aliases keep the table rows short; they are local to this file.
constexpr TagSupport S = TagSupport::Supported;
constexpr TagSupport I = TagSupport::Ignored;
constexpr TagSupport U = TagSupport::Unsupported;

// Ignored: tags with nothing to show or run in this player.
const TagEntry kTags[] = {
    {0, "End", S}, {1, "ShowFrame", S}, {2, "DefineShape", S}, {3, "FreeCharacter", I},
    {4, "PlaceObject", S}, {5, "RemoveObject", S}, {6, "DefineBits", S}, {7, "DefineButton", S},
    {8, "JPEGTables", S}, {9, "SetBackgroundColor", S}, {10, "DefineFont", S},
    {11, "DefineText", S}, {12, "DoAction", S}, {13, "DefineFontInfo", S},
    {14, "DefineSound", S}, {15, "StartSound", S}, {16, "StopSound", U},
    {17, "DefineButtonSound", S}, {18, "SoundStreamHead", S}, {19, "SoundStreamBlock", S},
    {20, "DefineBitsLossless", S}, {21, "DefineBitsJPEG2", S}, {22, "DefineShape2", S},
    {23, "DefineButtonCxform", S}, {24, "Protect", I}, {26, "PlaceObject2", S},
    {28, "RemoveObject2", S}, {32, "DefineShape3", S}, {33, "DefineText2", S},
    {34, "DefineButton2", S}, {35, "DefineBitsJPEG3", S}, {36, "DefineBitsLossless2", S},
    {37, "DefineEditText", S}, {38, "DefineVideo", U}, {39, "DefineSprite", S},
    {40, "NameCharacter", I}, {41, "ProductInfo", I}, {43, "FrameLabel", S},
    {45, "SoundStreamHead2", S}, {46, "DefineMorphShape", S}, {48, "DefineFont2", S},
    {56, "ExportAssets", S}, {57, "ImportAssets", S}, {58, "EnableDebugger", I},
    {59, "DoInitAction", S}, {60, "DefineVideoStream", U}, {61, "VideoFrame", U},
    {62, "DefineFontInfo2", S}, {63, "DebugID", I}, {64, "EnableDebugger2", I},
    {65, "ScriptLimits", I}, {66, "SetTabIndex", I}, {69, "FileAttributes", S},
    {70, "PlaceObject3", S}, {71, "ImportAssets2", S}, {72, "DoABC", U},
    {73, "DefineFontAlignZones", S}, {74, "CSMTextSettings", S}, {75, "DefineFont3", S},
    {76, "SymbolClass", I}, {77, "Metadata", I}, {78, "DefineScalingGrid", U},
    {82, "DoABC", U}, {83, "DefineShape4", S}, {84, "DefineMorphShape2", S},
    {86, "DefineSceneAndFrameLabelData", I}, {87, "DefineBinaryData", I},
    {88, "DefineFontName", S}, {89, "StartSound2", S}, {90, "DefineBitsJPEG4", S},
    {91, "DefineFont4", U}, {93, "EnableTelemetry", I}, {94, "PlaceObject4", U},
};

// Compares codes one by one, so rows need no particular order and gaps are allowed. Were a code
// listed twice, the first row would win.
const TagEntry* find(int code) {
    for (const TagEntry& e : kTags)
        if (e.code == code) return &e;
    return nullptr;
}

}  // namespace

// The result is never null and points to static text, so callers must not free it. A name does not
// identify a code: 72 and 82 both give "DoABC".
const char* tag_name(int code) {
    const TagEntry* e = find(code);
    return e ? e->name : "Unknown";
}

TagSupport tag_support(int code) {
    const TagEntry* e = find(code);
    // A code without a row, such as 25, counts as Unsupported, not as Ignored.
    return e ? e->support : TagSupport::Unsupported;
}

}  // namespace swf
