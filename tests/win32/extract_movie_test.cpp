// ExtractMovieFile in a real program file. This test program is its own
// stub: the build seals it like the screen savers, the test appends a
// payload to a copy and runs the copy with --extract-probe, which extracts
// twice and reports what it got.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "player/extract_movie.h"
#include "player/payload_marker.h"
#include "testsupport.h"

const volatile PayloadMarker g_payloadMarker = {"reelscreen:pay!", 0};

namespace {

// Writes four lines to outPath: the first call's result and member, then the
// second call's.
int RunProbe(const char* outPath) {
    CString first, second;
    CString r1 = ExtractMovieFile(first);
    CString r2 = ExtractMovieFile(second);
    FILE* f = std::fopen(outPath, "wb");
    if (!f) return 1;
    std::fprintf(f, "%s\n%s\n%s\n%s\n", r1.GetString(), first.GetString(), r2.GetString(), second.GetString());
    std::fclose(f);
    return 0;
}

std::string SelfPath() {
    char path[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0, end;
    while ((end = text.find('\n', pos)) != std::string::npos) {
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::vector<unsigned char> Pattern(size_t n) {
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return bytes;
}

// Extracts from a copy of this program with the payload appended and checks
// both temporary files.
void CheckExtraction(const std::vector<unsigned char>& payload) {
    std::string program = ts::MakeProgram(SelfPath(), payload, "extract");
    ASSERT_FALSE(program.empty());
    std::string report = ts::TempDir() + ts::UniqueName("extract") + ".txt";
    {
        ts::Process probe(program, "--extract-probe \"" + report + "\"");
        ASSERT_TRUE(probe.Started());
        DWORD code = 1;
        ASSERT_TRUE(probe.WaitExit(60000, &code));
        EXPECT_EQ(code, 0u);
    }
    std::vector<std::string> lines = Lines(ts::ReadText(report));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], lines[1]);  // result and member agree
    EXPECT_EQ(lines[2], lines[3]);
    EXPECT_NE(lines[0], lines[2]);  // two calls, two files
    for (const std::string& file : {lines[0], lines[2]}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(file.rfind(ts::TempDir(), 0), 0u);  // in the temporary folder
        DWORD attributes = ::GetFileAttributesA(file.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_TRUE(ts::ReadBytes(file) == payload) << "copy differs from the payload";
        ::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(file.c_str());
    }
    ::DeleteFileA(report.c_str());
    ts::RemoveProgram(program);
}

TEST(ExtractMovie, CopiesThePayloadExactly) {
    for (size_t size : {size_t(0), size_t(4095), size_t(4096), size_t(3 * 4096), size_t(3 * 4096 + 1)}) {
        SCOPED_TRACE(size);
        CheckExtraction(Pattern(size));
    }
}

// A movie from the peer tests with the given signature, or none.
std::vector<unsigned char> PeerMovie(const char* signature) {
    std::string dir = ts::PeerTestsDir();
    if (dir.empty()) return {};
    WIN32_FIND_DATAA fd;
    HANDLE find = ::FindFirstFileA((dir + "\\tags\\*.swf").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return {};
    std::vector<unsigned char> movie;
    do {
        std::vector<unsigned char> bytes = ts::ReadBytes(dir + "\\tags\\" + fd.cFileName);
        if (bytes.size() > 8 && std::string(bytes.begin(), bytes.begin() + 3) == signature) movie = bytes;
    } while (movie.empty() && ::FindNextFileA(find, &fd));
    ::FindClose(find);
    return movie;
}

TEST(ExtractMovie, CopiesRealMoviesWhateverTheirHeaderSays) {
    std::vector<unsigned char> fws = PeerMovie("FWS"), cws = PeerMovie("CWS");
    if (fws.empty() || cws.empty()) GTEST_SKIP() << "no peer test movies";
    CheckExtraction(fws);
    CheckExtraction(cws);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--extract-probe") return RunProbe(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
