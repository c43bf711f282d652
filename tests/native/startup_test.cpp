// Start-up's pure decisions: the command-line grammar and the settings path.
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/settings_path.h"

using startup::Mode;

namespace {

// Tables of command lines and program paths are passed as plain strings to the start-up functions,
// and the results are compared with the expected ones. An argument text is split into words, and
// the parser gets both the text and the words to choose a mode, a handle and whether the
// foreground window is the owner. The settings path is built from the Windows folder and the
// program's file name.
struct GrammarCase {
    const char* arguments;  // what follows the program name
    bool classic;
    Mode mode;
    long handle;
    bool foreground;
};

// As the program sees it: the argument text and the split command line
// without the program name.
startup::Request Parse(const std::string& arguments, bool classic) {
    // The quoted path stands in the program name's place, so that the splitter sees a complete
    // command line; its word is dropped again before parsing.
    std::vector<std::string> split = startup::SplitCommandLine("\"C:\\Shows\\saver.scr\" " + arguments);
    split.erase(split.begin());
    return startup::ParseCommandLine(arguments, split, classic);
}

TEST(CommandLine, ModesAndHandles) {
    // The handle follows c after a colon, but p and a as the next word. For a it must be the only
    // further word: "/a 1 2" leaves the handle at 0 and sets foreground, as a plain "/a" does.
    const GrammarCase cases[] = {
        {"/s", false, Mode::ScreenSaver, 0, false},
        {"/S", false, Mode::ScreenSaver, 0, false},
        {"-s", false, Mode::ScreenSaver, 0, false},
        // Only "s" is recognised in upper case.
        {"/C", false, Mode::Configure, 0, false},
        {"/P 1234", false, Mode::Configure, 0, false},
        {"/A", false, Mode::Configure, 0, false},
        {"", false, Mode::Configure, 0, false},
        {"/", false, Mode::Configure, 0, false},
        {"/c:1234", false, Mode::Configure, 1234, false},
        {"/c 1234", false, Mode::Configure, 0, false},
        {"/c:0", false, Mode::Configure, 0, false},
        {"/c:", false, Mode::Configure, 0, false},
        {"/p 1234", false, Mode::Preview, 1234, false},
        {"/p", false, Mode::Preview, 0, false},
        {"/a 1234", false, Mode::ChangePassword, 1234, false},
        {"/a", false, Mode::ChangePassword, 0, true},
        {"/a:1234", false, Mode::ChangePassword, 0, true},
        {"/a 1 2", false, Mode::ChangePassword, 0, true},
        {"/a 1234", true, Mode::Configure, 0, false},
        {"/a", true, Mode::Configure, 0, false},
        // Classic differs only in "a".
        {"/s", true, Mode::ScreenSaver, 0, false},
        {"/c:1234", true, Mode::Configure, 1234, false},
        {"/p 99", true, Mode::Preview, 99, false},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + (c.classic ? " (classic)" : ""));
        startup::Request r = Parse(c.arguments, c.classic);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.handle, c.handle);
        EXPECT_EQ(r.foregroundOwner, c.foreground);
    }
}

TEST(CommandLine, ReadsNumbersLikeAtoi) {
    // Digits must follow the sign directly, reading stops at the first other character, and large
    // values clamp to the 32-bit range. The minimum is written as a difference because 2147483648
    // does not fit a 32-bit int.
    const std::pair<const char*, long> cases[] = {
        {"1234", 1234}, {"  \t42x", 42}, {"+7", 7}, {"-12", -12}, {"", 0}, {"abc", 0},
        {"- 5", 0}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(startup::ReadNumber(c.first), c.second) << c.first;
}

TEST(CommandLine, SplitsLikeTheSystem) {
    using V = std::vector<std::string>;
    // Trailing blanks add no word, while a pair of quotes with nothing between them gives an empty
    // one.
    const std::pair<const char*, V> cases[] = {
        {"prog /c:1234", {"prog", "/c:1234"}},
        {"\"C:\\Program Files\\x.scr\"   /a  1234 ", {"C:\\Program Files\\x.scr", "/a", "1234"}},
        {"C:\\dir\\x.scr", {"C:\\dir\\x.scr"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p \\\\\"a b\"", {"p", "\\a b"}},       // 2 backslashes + quote: one backslash, grouping
        {"p \\\"a", {"p", "\"a"}},               // 1 backslash + quote: literal quote
        {"p a\\\\b", {"p", "a\\\\b"}},           // backslashes without a quote stay
        {"p \"a\"\"b\"", {"p", "a\"b"}},         // "" inside quotes
        {"p \"\"", {"p", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(startup::SplitCommandLine(c.first), c.second) << c.first;
}

// Tells whether a byte opens a two-byte character. The test passes its own rule, so the expected
// paths do not depend on the machine's code page.
bool Cp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

TEST(SettingsPath, FromProgramPath) {
    // Only the last dot after the last backslash starts an extension: my.movie.scr loses .scr
    // alone, and in Shows.d\movie the folder's dot does not count, so .ini is appended.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Program Files\\Shows.d\\my.movie.scr", "C:\\WINDOWS\\Moviedeck\\my.movie.ini"},
        {"C:\\WINDOWS\\System32\\beach.scr", "C:\\WINDOWS\\Moviedeck\\beach.ini"},
        {"C:\\Shows\\movie", "C:\\WINDOWS\\Moviedeck\\movie.ini"},
        {"C:\\Shows.d\\movie", "C:\\WINDOWS\\Moviedeck\\movie.ini"},
        // 表 is 0x95 0x5C: its trail byte is no backslash.
        {"C:\\Shows\\\x95\x5c.scr", "C:\\WINDOWS\\Moviedeck\\\x95\x5c.ini"},
        {"C:\\\x95\x5c\\a\x95\x5c", "C:\\WINDOWS\\Moviedeck\\a\x95\x5c.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(startup::SettingsPath("C:\\WINDOWS", c.first, Cp932Lead), c.second) << c.first;
    EXPECT_EQ(startup::SettingsFolder("C:\\WINDOWS"), "C:\\WINDOWS\\Moviedeck");
}

}  // namespace
