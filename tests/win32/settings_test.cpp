// The settings file through the application's profile operations, on real
// INI files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "framework/framework.h"
#include "settings/profile.h"
#include "testsupport.h"

namespace {

class TestApp : public CWinApp {};
// The tests hand the settings calls no path: the profile name stored in this object decides which
// file they reach. It is shared by the whole program, so each test has to set the name anew.
TestApp theApp;

// Points the application's profile at a new file name in the temporary
// folder; the file itself does not exist yet.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ts::TempDir() + ts::UniqueName("settings") + ".ini";
        // The copy must come from malloc, because the next SetUp hands this pointer to free. The
        // extra byte holds the terminating zero.
        char* name = static_cast<char*>(std::malloc(path_.size() + 1));
        std::strcpy(name, path_.c_str());
        std::free(const_cast<char*>(theApp.m_pszProfileName));
        theApp.m_pszProfileName = name;
    }
    // A test that wrote nothing leaves no file; the delete then fails and that is ignored.
    void TearDown() override { ::DeleteFileA(path_.c_str()); }
    std::string path_;
};

TEST_F(SettingsFile, WithoutAFileEveryReaderGetsItsDefault) {
    EXPECT_EQ(settings::Read(settings::kCount, settings::kDefaultCountDialog), 3);
    // The same key gives 3 above and 5 here: the default belongs to the caller, and reading the
    // first time stores nothing.
    EXPECT_EQ(settings::Read(settings::kCount, settings::kDefaultCountRuntime), 5);
    EXPECT_EQ(settings::Read(settings::kRed, settings::kDefaultColor), 255);
    EXPECT_EQ(settings::Read(settings::kAlpha, settings::kDefaultAlpha), 255);
    EXPECT_FALSE(settings::ReadSwitch(settings::kChangeBgColor, settings::kDefaultOff));
    EXPECT_STREQ(settings::Read(settings::kQualityType, settings::kDefaultQualityType), "High");
    EXPECT_FALSE(ts::FileExists(path_));  // reading makes no file
}

TEST_F(SettingsFile, ValuesComeBackAsWritten) {
    // -99 and 999 lie outside the colour range of 0 to 255 on purpose: neither writing nor reading
    // may clamp them.
    settings::Write(settings::kRed, -99);
    settings::Write(settings::kBlue, 999);
    settings::Write(settings::kCloseLeft, 7);
    settings::Write(settings::kQualityType, "AutoLow");
    EXPECT_EQ(settings::Read(settings::kRed, 255), -99);
    EXPECT_EQ(settings::Read(settings::kBlue, 255), 999);
    // Any default used here differs from the written value, so a lost write would show. The stored
    // 7 counts as on, not just 1.
    EXPECT_TRUE(settings::ReadSwitch(settings::kCloseLeft, 0));
    EXPECT_STREQ(settings::Read(settings::kQualityType, "High"), "AutoLow");
    EXPECT_NE(ts::ReadText(path_).find("Red=-99"), std::string::npos);
}

TEST_F(SettingsFile, AFreshFileKeepsTheSectionsInTheOrderFirstWritten) {
    using namespace settings;
    // The configuration dialog's order of writing on OK.
    const IntKey order[] = {kCopyRed, kCopyGreen, kCopyBlue, kChangeResolution, kModeNumber, kColorBits, kWidth,
                            kHeight, kRefreshRate, kUseAlpha, kAlpha, kSelectedTab, kChangeBgColor, kCloseLeft,
                            kCloseRight, kCloseMove, kUseQuality};
    for (const IntKey& key : order) Write(key, 1);
    Write(kQualityType, "High");
    // Red, Green and Blue come after other sections have been started, yet Red has to join the
    // existing [BGColor] section. A second section of that name would break the list compared
    // below.
    for (const IntKey& key : {kRed, kGreen, kBlue, kMenu, kLoop, kCursor, kPlayMode, kCount}) Write(key, 1);

    EXPECT_EQ(ts::IniSections(ts::ReadText(path_)),
              (std::vector<std::string>{"Background Color", "Resolution", "Alpha", "Tab", "BGColor", "Close",
                                        "Quality", "Option", "Advanced Option"}));
    std::string text = ts::ReadText(path_);
    // Searching from the section's header skips matches in the sections before it.
    size_t bg = text.find("[BGColor]");
    EXPECT_LT(text.find("Change BGColor", bg), text.find("Red", bg));
    EXPECT_LT(text.find("Red", bg), text.find("Blue", bg));
}

}  // namespace
