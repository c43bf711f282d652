// Pure decisions of the settings dialog: how it reads typed numbers, which
// display modes it offers, their labels and how a label is read back. No
// platform headers, so they build and are tested in the native tree too.
// Texts are byte strings in code page 932, the program's character set.
#pragma once
#include <cstdint>
#include <string>

namespace config {

// A typed number read as the C library's atoi does: leading white space, an
// optional sign, decimal digits up to the first other character; 0 when
// there are none. Overlong digit runs wrap instead of being undefined.
int ReadNumber(const char* text);

// The stored transparency: the typed number limited to 0..255.
int ClampAlpha(int value);

// The page the dialog opens on: a stored value outside 0..2 gives page 0.
int InitialPage(int stored);

// "Advanced Option"/"PlayMode" from the custom play check box and the
// replay radio button.
int PlayModeFromControls(bool use, bool replay);

// A display mode the list offers: at least 16 bits per pixel, 640 x 480
// pixels and 60 to 80 Hz, each compared unsigned.
bool IsModeAccepted(uint32_t bitsPerPel, uint32_t width, uint32_t height, uint32_t frequency);

// "%dビット %d x %d  %dHz"
std::string ModeLabel(int bitsPerPel, int width, int height, int frequency);

struct ModeValues {
    int bitsPerPel;
    int width;
    int height;
    int frequency;
};
// Reads the four numbers back out of a label, each from a fresh copy of the
// text with the same find / cut / trim steps the saving has always used.
ModeValues ParseModeLabel(const std::string& label);

// Byte index of the first occurrence of sub in text, searching on
// characters of code page 932 (a trail byte never starts a match); -1 when
// absent.
int FindCp932(const std::string& text, const std::string& sub);

}  // namespace config
