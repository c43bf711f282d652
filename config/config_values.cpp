/*
 * Does the text and range arithmetic behind the settings dialog, touching neither windows nor the
 * settings file and keeping no state between calls. ModeLabel and ParseModeLabel form a pair: the
 * parser locates its numbers by the separators the label format puts between them, so the two have
 * to change together. Each parsing step passes a FindCp932 result, which may be -1, on to CutAt or
 * DeleteFirst, and the remaining text ends in ReadNumber.
 */
#include "config/config_values.h"

#include <cstdio>

namespace config {

namespace {

// "ビット" in code page 932.
const char kBit[] = "\x83\x72\x83\x62\x83\x67";
// Bytes in kBit without the terminator: three characters of two bytes each.
const int kBitLength = 6;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsCp932LeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::string DeleteFirst(const std::string& s, int n) {
    return n >= static_cast<int>(s.size()) ? std::string() : s.substr(n);
}

// A separator that was not found arrives as -1 and leaves an empty string, which ReadNumber turns
// into 0.
std::string CutAt(const std::string& s, int p) {
    return s.substr(0, p < 0 ? 0 : p);
}

std::string Trim(std::string s) {
    while (!s.empty() && IsSpace(s.back())) s.pop_back();
    size_t first = 0;
    while (first < s.size() && IsSpace(s[first])) ++first;
    return s.substr(first);
}

int Read(const std::string& s) { return ReadNumber(s.c_str()); }

}  // namespace

int ReadNumber(const char* text) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
    // Negating while still unsigned is defined for every value, including 2147483648, whose
    // negative has no positive int counterpart.
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

int ClampAlpha(int value) {
    return value > 255 ? 255 : value < 0 ? 0 : value;
}

int InitialPage(int stored) {
    return stored < 0 || stored > 2 ? 0 : stored;
}

int PlayModeFromControls(bool use, bool replay) {
    return !use ? 0 : replay ? 1 : 2;
}

bool IsModeAccepted(uint32_t bitsPerPel, uint32_t width, uint32_t height, uint32_t frequency) {
    return bitsPerPel >= 16 && height >= 480 && width >= 640 && frequency >= 60 && frequency <= 80;
}

std::string ModeLabel(int bitsPerPel, int width, int height, int frequency) {
    char text[96];
    std::snprintf(text, sizeof text, "%d%s %d x %d  %dHz", bitsPerPel, kBit, width, height, frequency);
    return text;
}

int FindCp932(const std::string& text, const std::string& sub) {
    for (size_t i = 0; i + sub.size() <= text.size();) {
        if (text.compare(i, sub.size(), sub) == 0) return static_cast<int>(i);
        // A two-byte character is stepped over whole: 0x83 0x78 is one character although its
        // second byte equals 'x'.
        i += IsCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    return -1;
}

ModeValues ParseModeLabel(const std::string& label) {
    ModeValues v{};
    {
        std::string s = label;
        s = CutAt(s, FindCp932(s, kBit));
        v.bitsPerPel = Read(s);
    }
    {
        std::string s = label;
        s = DeleteFirst(s, FindCp932(s, kBit) + kBitLength);
        s = CutAt(s, FindCp932(s, "x"));
        v.width = Read(Trim(s));
    }
    {
        std::string s = label;
        s = DeleteFirst(s, FindCp932(s, "x") + 2);
        s = CutAt(s, FindCp932(s, " "));
        v.height = Read(Trim(s));
    }
    {
        std::string s = label;
        s = DeleteFirst(s, FindCp932(s, "x") + 2);
        // From "32ビット 800 x 600  75Hz" the line above leaves "600  75Hz" and this one " 75Hz". The
        // label has two spaces here, and ReadNumber skips the one that remains.
        s = DeleteFirst(s, FindCp932(s, " ") + 1);
        s = CutAt(s, FindCp932(s, "Hz"));
        v.frequency = Read(s);
    }
    return v;
}

}  // namespace config
