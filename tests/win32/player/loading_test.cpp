// Local loading in the real screen saver under Wine: a script's
// loadVariablesNum reads a file in the folder of the program file (the
// movie itself plays from a temporary copy), by a name the movie gives in
// UTF-8 and the file system holds in the ANSI code page (932 here).
#include <gtest/gtest.h>

#include <string>

#include "saver.h"
#include "swfwriter.h"

namespace {

const long kLoaded = 3, kGaveUp = 4;  // frames the movie stops at

// A script's bytes without its End.
std::vector<uint8_t> Code(const swfw::Actions& a) {
    std::vector<uint8_t> bytes = a.bytes();
    bytes.pop_back();
    return bytes;
}

// Branch (If or Jump) over `code`, then the code.
swfw::Actions& Over(swfw::Actions& a, uint8_t branch, const std::vector<uint8_t>& code) {
    return a.op(branch, {uint8_t(code.size()), uint8_t(code.size() >> 8)}).raw(code);
}

// Frame 0 loads `url` into _level0; frames 1 and 2 loop until `ok` reads
// "yes" (stop at kLoaded) or 24 rounds pass (stop at kGaveUp): a load is
// done by the end of the frame that asks for it.
pt::Bytes LoadingMovie(const std::string& url) {
    const uint8_t kIf = 0x9D, kJump = 0x99;
    swfw::MovieWriter m(6, 200, 150, 24);
    m.background({255, 255, 255});
    m.action(swfw::Actions().push("n").push_int(0).op(0x1D).push(url).push("_level0").op(0x9A, {0x80}));
    m.show_frame();

    swfw::Actions check;
    check.push("ok").op(0x1C).push("yes").op(0x13).op(0x12);  // !(ok eq "yes")
    m.action(Over(check, kIf, Code(swfw::Actions().goto_frame(kLoaded).stop())));
    m.show_frame();

    swfw::Actions count, again;
    count.push("n").push("n").op(0x1C).op(0x50).op(0x1D);      // n++
    count.push("n").op(0x1C).push_int(24).op(0x48).op(0x12);  // !(n < 24)
    std::vector<uint8_t> gave_up = Code(swfw::Actions().goto_frame(kGaveUp).stop());
    again.goto_frame(1).play().op(kJump, {uint8_t(gave_up.size()), 0});
    m.action(Over(count, kIf, Code(again)).raw(gave_up));
    m.show_frame();

    m.show_frame();  // kLoaded
    m.show_frame();  // kGaveUp
    std::vector<uint8_t> bytes = m.finish(false);
    return pt::Bytes(bytes.begin(), bytes.end());
}

TEST(ScreenSaverLoading, ScriptsReadFilesBesideTheProgram) {
    const std::string folder = ts::TempDir() + ts::UniqueName("loading") + "\\";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    // "表" (Shift_JIS 95 5C: its second byte is a backslash) and "データ".
    const std::string sub = "\x95\x5C", file = "\x83\x66\x81\x5B\x83\x5E.txt";
    ASSERT_TRUE(::CreateDirectoryA((folder + sub).c_str(), nullptr));
    const pt::Bytes vars = {'o', 'k', '=', 'y', 'e', 's'};
    ASSERT_TRUE(ts::WriteBytes(folder + "vars.txt", vars));
    ASSERT_TRUE(ts::WriteBytes(folder + sub + "\\" + file, vars));

    struct Case {
        const char* url;
        long stops_at;
    } cases[] = {
        {"vars.txt", kLoaded},
        {"\xE8\xA1\xA8/\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt", kLoaded},  // 表/データ.txt in UTF-8
        {"file:vars.txt?x=1", kLoaded},
        {"missing.txt", kGaveUp},
        {"CON", kGaveUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        pt::Saver s(REELSCREEN_STUB, LoadingMovie(c.url), "", folder + "saver.scr");
        ASSERT_TRUE(s.Start());
        long frame = -1;
        EXPECT_TRUE(ts::WaitUntil([&] { return (frame = s.Frame()) >= kLoaded; }, ts::kWaitMs));
        EXPECT_EQ(frame, c.stops_at);
        ::PostMessageA(s.player, WM_KEYDOWN, 'A', 0x001E0001);
        EXPECT_TRUE(s.Ends(ts::kWaitMs));
    }
    ::DeleteFileA((folder + sub + "\\" + file).c_str());
    ::RemoveDirectoryA((folder + sub).c_str());
    ::DeleteFileA((folder + "vars.txt").c_str());
    EXPECT_TRUE(::RemoveDirectoryA(folder.c_str())) << "the saver left files behind";
}

}  // namespace
