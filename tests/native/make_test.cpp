// reelscreen-make, run as users run it: appending movies and sealing stubs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/payload_marker.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Gives each test a temporary directory of its own, so files left by one test can't affect
// another. The helpers take bare file names and resolve them inside that directory.
class MakeTool : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/reelscreen-make-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const Bytes& bytes) const {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the tool is started.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    Bytes Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const { return access(Path(name).c_str(), F_OK) == 0; }
    // Runs the tool; its exit status, with everything it printed in *output.
    int Run(const std::string& args, std::string* output = nullptr) const {
        // 2>&1 has to follow the redirection to the file, otherwise error messages would not end
        // up in out.txt. Each run overwrites that file.
        std::string cmd = std::string(REELSCREEN_MAKE) + " " + args + " > '" + Path("out.txt") + "' 2>&1";
        int status = std::system(cmd.c_str());
        Bytes text = Read("out.txt");
        if (output) output->assign(text.begin(), text.end());
        // -1 can't be confused with a real exit status, which is never negative, so a tool ended
        // by a signal fails both kinds of expectation.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string dir_;
};

// An SWF header with the given signature and length field, then filler.
Bytes Movie(const char* signature, uint32_t length, size_t size) {
    // size is the real number of bytes and length is only what the header claims, so a test can
    // make the two disagree. size must be at least 8 to hold the header fields.
    Bytes m(size, 0x5A);
    std::memcpy(m.data(), signature, 3);
    m[3] = 6;
    // The length is stored low byte first in bytes 4 to 7; 500 becomes F4 01 00 00.
    for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<unsigned char>(length >> (8 * i));
    return m;
}

// Markers start at byte 100 and follow every 64 bytes, so a second one lies at 164. The stub must
// be large enough for all of them.
Bytes StubWithMarker(size_t size, int markers = 1) {
    Bytes stub(size, 0xCC);
    for (int k = 0; k < markers; ++k) {
        size_t at = 100 + k * 64;
        std::memcpy(&stub[at], kPayloadMagic, sizeof kPayloadMagic);
        // The offset field, 16 bytes into the marker, starts as zero, which stands for a stub not
        // sealed yet.
        std::memset(&stub[at + 16], 0, 4);
    }
    return stub;
}

// Reads the first marker's offset, low byte first. The result is 0 both without a marker and with
// one that was never sealed.
uint32_t MarkerOffset(const Bytes& stub) {
    // Adding to i instead of subtracting from the size keeps the test right for stubs smaller than
    // a marker, where an unsigned subtraction would wrap.
    for (size_t i = 0; i + sizeof(PayloadMarker) <= stub.size(); ++i)
        if (std::memcmp(&stub[i], kPayloadMagic, sizeof kPayloadMagic) == 0) {
            const unsigned char* p = &stub[i + 16];
            return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
        }
    return 0;
}

TEST_F(MakeTool, AppendsTheMovieToTheStubExactly) {
    Bytes stub = StubWithMarker(5000);
    Write("stub.scr", stub);
    // For FWS the length matches the file's 40 bytes. CWS and ZWS bodies are compressed and their
    // length field counts the unpacked data, so 100000 in a 60-byte file is valid.
    for (const Bytes& movie : {Movie("FWS", 40, 40), Movie("CWS", 100000, 60), Movie("ZWS", 500, 90)}) {
        Write("movie.swf", movie);
        ASSERT_EQ(Run("'" + Path("movie.swf") + "' '" + Path("Out.scr") + "' --stub '" + Path("stub.scr") + "'"), 0);
        Bytes expected = stub;
        expected.insert(expected.end(), movie.begin(), movie.end());
        EXPECT_TRUE(Read("Out.scr") == expected);
        EXPECT_FALSE(Exists("Out.scr.part"));
    }
}

TEST_F(MakeTool, RefusesWhatIsNoMovieAndWritesNothing) {
    Write("stub.scr", StubWithMarker(5000));
    // Each file is paired with a piece of the message it must cause, so a refusal for the wrong
    // reason fails too. The last one claims 1000 bytes in 20, which an uncompressed movie can't
    // do.
    const std::pair<Bytes, const char*> cases[] = {
        {Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "no SWF signature"},
        {Bytes{'F', 'W', 'S'}, "too short"},
        {Movie("FWS", 3, 20), "implausible length"},
        {Movie("CWS", 0x7FFFFFFF, 20), "implausible length"},
        {Movie("FWS", 1000, 20), "claims more bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        Write("bad.swf", c.first);
        std::string output;
        EXPECT_EQ(Run("'" + Path("bad.swf") + "' '" + Path("Bad.scr") + "' --stub '" + Path("stub.scr") + "'", &output), 1);
        EXPECT_NE(output.find(c.second), std::string::npos) << output;
        EXPECT_NE(output.find("nothing written"), std::string::npos) << output;
        EXPECT_FALSE(Exists("Bad.scr"));
        EXPECT_FALSE(Exists("Bad.scr.part"));
    }
    // A missing stub writes nothing either.
    Write("movie.swf", Movie("FWS", 40, 40));
    EXPECT_EQ(Run("'" + Path("movie.swf") + "' '" + Path("Out.scr") + "' --stub '" + Path("none.scr") + "'"), 1);
    EXPECT_FALSE(Exists("Out.scr"));
}

TEST_F(MakeTool, SealPadsTheStubToItsOffsetAndRecordsIt) {
    // Rounding example: 0x42000 is 33 * 0x2000, so one byte more needs 34 * 0x2000 = 0x44000.
    const struct {
        size_t size;
        uint32_t wanted, expected;
    } cases[] = {
        {0x1000, 0x42000, 0x42000},   // fits: the wanted offset
        {0x42000, 0x42000, 0x42000},  // exactly
        {0x42001, 0x42000, 0x44000},  // too big: rounded up to 0x2000
        {0x50000, 0x3E000, 0x50000},  // already a multiple
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes stub = StubWithMarker(c.size);
        Write("seal.scr", stub);
        char offset[16];
        std::snprintf(offset, sizeof offset, "0x%X", c.wanted);
        ASSERT_EQ(Run("--seal '" + Path("seal.scr") + "' " + offset), 0);
        Bytes sealed = Read("seal.scr");
        // File size and recorded offset must agree, because a movie is appended at the end of the
        // stub and so begins exactly at that offset.
        EXPECT_EQ(sealed.size(), c.expected);
        EXPECT_EQ(MarkerOffset(sealed), c.expected);
        // The marker begins at 100 and its offset field ends at 100 + 16 + 4 = 120; from there on
        // the stub's bytes must be unchanged.
        EXPECT_TRUE(std::equal(stub.begin() + 120, stub.end(), sealed.begin() + 120));  // after the marker
    }
}

// Without a marker there is nowhere to record the offset, and with two the place is ambiguous.
// Either way the file has to stay byte for byte as it was.
TEST_F(MakeTool, SealNeedsExactlyOneMarker) {
    for (int markers : {0, 2}) {
        Write("seal.scr", StubWithMarker(0x1000, markers));
        Bytes before = Read("seal.scr");
        EXPECT_EQ(Run("--seal '" + Path("seal.scr") + "' 0x42000"), 1);
        EXPECT_TRUE(Read("seal.scr") == before);
    }
}

}  // namespace
