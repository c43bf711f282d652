// The Windows 9x password hooks with test stand-ins for "PASSWORD.CPL" and
// "MPR.DLL" (fake_system_dll.cpp) in the system directory: Wine reports
// Windows 98 to the test program file.
#include <gtest/gtest.h>

#include <string>

#include "saver.h"

namespace {

using pt::Saver;

std::string SystemFile(const char* name) {
    char dir[MAX_PATH];
    ::GetSystemDirectoryA(dir, MAX_PATH);
    return std::string(dir) + "\\" + name;
}

std::string LogPath() { return ts::TempDir() + "reelscreen-password.log"; }

void Answer(int value) {
    const std::string text = std::to_string(value);
    ts::WriteBytes(ts::TempDir() + "reelscreen-password.answer", pt::Bytes(text.begin(), text.end()));
}

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class Password : public ::testing::Test {
protected:
    void SetUp() override {
        ::DeleteFileA(LogPath().c_str());
        ASSERT_TRUE(::CopyFileA(ts::WinPath(FAKE_SYSTEM_DLL).c_str(), SystemFile("PASSWORD.CPL").c_str(), FALSE));
    }
    void TearDown() override {
        ::DeleteFileA(SystemFile("PASSWORD.CPL").c_str());
        ::DeleteFileA(LogPath().c_str());
        ::DeleteFileA((ts::TempDir() + "reelscreen-password.answer").c_str());
    }
};

TEST_F(Password, Windows98AsksOnEveryCloseUntilAccepted) {
    Saver s(REELSCREEN_STUB, pt::ColourMovie());
    pt::ReportVersion(s.program, "win98");
    // A planted copy beside the program is never the one loaded.
    const std::string planted = s.program.substr(0, s.program.find_last_of('\\') + 1) + "PASSWORD.CPL";
    ASSERT_TRUE(::CopyFileA(ts::WinPath(FAKE_SYSTEM_DLL).c_str(), planted.c_str(), FALSE));
    Answer(0);
    ASSERT_TRUE(s.Start());

    const std::string line = SystemFile("PASSWORD.CPL") + "|VerifyScreenSavePwd window cursor 1\n";
    // The emulated program may take longer than a message round trip to
    // load the library and ask: wait for each question to be logged.
    auto asked = [&](int times) {
        return ts::WaitUntil([&] { return Lines(ts::ReadText(LogPath())) >= times; }, ts::kWaitMs);
    };
    ::PostMessageA(s.player, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(asked(1));
    EXPECT_FALSE(s.Ends(300)) << "a refused password closed the screen saver";
    ::PostMessageA(s.player, WM_KEYDOWN, 'B', 0);
    EXPECT_TRUE(asked(2));
    EXPECT_FALSE(s.Ends(300));
    EXPECT_EQ(ts::ReadText(LogPath()), line + line);
    Answer(1);
    ::PostMessageA(s.player, WM_KEYDOWN, 'C', 0);
    EXPECT_TRUE(s.Ends(ts::kWaitMs));
    EXPECT_EQ(ts::ReadText(LogPath()), line + line + line);
    ::DeleteFileA(planted.c_str());
}

TEST_F(Password, NotAskedOnLaterWindowsNorByTheClassicProgram) {
    struct Case { const char* stub; const char* version; };
    const Case cases[] = {{REELSCREEN_STUB, ""}, {REELSCREEN_CLASSIC_STUB, "win98"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stub);
        Saver s(c.stub, pt::ColourMovie());
        pt::ReportVersion(s.program, c.version);
        Answer(0);
        ASSERT_TRUE(s.Start());
        ::PostMessageA(s.player, WM_KEYDOWN, 'A', 0);
        EXPECT_TRUE(s.Ends(ts::kWaitMs));
        EXPECT_EQ(ts::ReadText(LogPath()), "");
    }
}

// "/a" has the system's MPR.DLL change the password. Wine's own mpr.dll is
// put aside for the test and the program told to load the file on disk.
TEST_F(Password, ChangeCallsPwdChangePasswordWithTheOwner) {
    const std::string mpr = SystemFile("mpr.dll"), kept = mpr + ".reelscreen-test";
    ASSERT_TRUE(::MoveFileExA(mpr.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING));
    const bool copied = ::CopyFileA(ts::WinPath(FAKE_SYSTEM_DLL).c_str(), mpr.c_str(), FALSE);
    {
        Saver s(REELSCREEN_STUB, pt::ColourMovie());
        pt::ReportVersion(s.program, "win98");
        const std::string key = "Software\\Wine\\AppDefaults\\" + s.program.substr(s.program.find_last_of('\\') + 1) +
                                "\\DllOverrides";
        ::RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "mpr", REG_SZ, "native", 7);
        if (copied) {
            ASSERT_TRUE(s.Start("/a 1234"));
            EXPECT_TRUE(s.Ends(ts::kWaitMs));
        }
    }
    ::DeleteFileA(mpr.c_str());
    ASSERT_TRUE(::MoveFileExA(kept.c_str(), mpr.c_str(), MOVEFILE_REPLACE_EXISTING)) << "Wine's mpr.dll not restored";
    ASSERT_TRUE(copied);
    EXPECT_EQ(ts::ReadText(LogPath()), SystemFile("MPR.DLL") + "|PwdChangePasswordA SCRSAVE 1234 0 0\n");
}

}  // namespace
