// The settings dialog's pure decisions on code page 932 byte strings.
#include "config/config_values.h"

#include <gtest/gtest.h>

namespace {

// "ビット" in code page 932.
const std::string kBit = "\x83\x72\x83\x62\x83\x67";

// Leading white space is skipped, then one sign is allowed, then digits count up to the first
// other character. In " - 3" a blank follows the sign, so the result is 0, and "0x1F" ends at the
// x. 300 comes back as it is: limiting is a separate step.
TEST(ConfigValues, ReadNumberReadsLikeAtoi) {
    struct Case { const char* text; int value; } cases[] = {
        {"255", 255}, {"  42", 42}, {"\t\n7", 7}, {"-20", -20}, {"+5", 5}, {"300", 300},
        {"12abc", 12}, {"abc", 0}, {"", 0}, {"-", 0}, {" - 3", 0}, {"0x1F", 0}, {"007", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(config::ReadNumber(c.text), c.value) << c.text;
}

// Alpha is held to 0 to 255, both ends included. Stored pages 0 to 2 are kept, and a number on
// either side of them opens page 0.
TEST(ConfigValues, AlphaIsLimitedAndTabOutsideRangeGivesFirstPage) {
    EXPECT_EQ(config::ClampAlpha(300), 255);
    EXPECT_EQ(config::ClampAlpha(255), 255);
    EXPECT_EQ(config::ClampAlpha(0), 0);
    EXPECT_EQ(config::ClampAlpha(-20), 0);
    EXPECT_EQ(config::ClampAlpha(128), 128);
    struct Case { int stored, page; } tabs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {5, 0}};
    for (const Case& c : tabs) EXPECT_EQ(config::InitialPage(c.stored), c.page) << c.stored;
}

// With the first control off the mode is 0 whatever the second says; with it on, the second
// chooses between 1 and 2.
TEST(ConfigValues, PlayModeFromControls) {
    EXPECT_EQ(config::PlayModeFromControls(false, true), 0);
    EXPECT_EQ(config::PlayModeFromControls(false, false), 0);
    EXPECT_EQ(config::PlayModeFromControls(true, true), 1);
    EXPECT_EQ(config::PlayModeFromControls(true, false), 2);
}

TEST(ConfigValues, ModeFilterLimits) {
    // The rows sit on both sides of each limit: 15 bits fail and 16 pass, 639 by 480 and 640 by
    // 479 fail and 640 by 480 passes, and the rate must lie from 60 to 80 with both ends accepted.
    struct Case { uint32_t bits, width, height, hz; bool accepted; } cases[] = {
        {32, 1024, 768, 60, true},   {16, 640, 480, 80, true},   {15, 640, 480, 60, false},
        {8, 1024, 768, 60, false},   {32, 639, 480, 60, false},  {32, 640, 479, 60, false},
        {32, 1024, 768, 59, false},  {32, 1024, 768, 81, false}, {32, 1024, 768, 85, false},
        {32, 1024, 768, 0, false},   {32, 1024, 768, 1, false},  {24, 800, 600, 75, true},
        // Compared unsigned: a "negative" size is a huge one and passes.
        {32, 0xFFFFFFFFu, 768, 60, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config::IsModeAccepted(c.bits, c.width, c.height, c.hz), c.accepted)
            << c.bits << " " << c.width << "x" << c.height << " " << c.hz;
}

// The exact spacing matters, with two blanks before the rate, because ParseModeLabel has to take
// the same text apart again.
TEST(ConfigValues, LabelFormat) {
    EXPECT_EQ(config::ModeLabel(32, 1024, 768, 60), "32" + kBit + " 1024 x 768  60Hz");
    EXPECT_EQ(config::ModeLabel(16, 1280, 1024, 60), "16" + kBit + " 1280 x 1024  60Hz");
    EXPECT_EQ(config::ModeLabel(0, 0, 0, 0), "0" + kBit + " 0 x 0  0Hz");
}

TEST(ConfigValues, ParseReadsEveryLabelBack) {
    // Zeros and negative numbers are included so that the sign and a bare 0 survive the trip
    // through the label too.
    struct Case { int bits, width, height, hz; } cases[] = {
        {32, 1024, 768, 60}, {24, 800, 600, 75}, {16, 640, 480, 80}, {16, 1280, 1024, 60},
        {0, 0, 0, 0}, {-1, -640, 480, 70},
    };
    for (const Case& c : cases) {
        config::ModeValues v = config::ParseModeLabel(config::ModeLabel(c.bits, c.width, c.height, c.hz));
        EXPECT_EQ(v.bitsPerPel, c.bits);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.frequency, c.hz);
    }
}

TEST(ConfigValues, SearchesWorkOnCp932Characters) {
    // "ベ" is 0x83 0x78: its trail byte is an "x" that must not be found.
    const std::string be = "\x83\x78";
    // Positions are counted in bytes: "a" is byte 0, the two-byte character fills 1 and 2, and the
    // real "x" is byte 3.
    EXPECT_EQ(config::FindCp932("a" + be + "x", "x"), 3);
    EXPECT_EQ(config::FindCp932(be, "x"), -1);
    // The text searched for may itself be made of two-byte characters; here it starts right after
    // the two digits.
    EXPECT_EQ(config::FindCp932("32" + kBit + " 1", kBit), 2);
    EXPECT_EQ(config::FindCp932("abc", "Hz"), -1);
    // A label whose number part is followed by such characters still parses
    // at the real separators.
    config::ModeValues v = config::ParseModeLabel("32" + kBit + " 1024" + be + " x 768  60Hz");
    EXPECT_EQ(v.width, 1024);
    EXPECT_EQ(v.height, 768);
    EXPECT_EQ(v.frequency, 60);
}

}  // namespace
