// reelscreen-make: turns a movie into a screen saver by appending it to the
// player stub, and (at build time) seals a freshly linked stub.
//
//   reelscreen-make movie.swf Beach.scr [--classic] [--stub PATH]
//   reelscreen-make --seal stub.scr OFFSET
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../player/payload_marker.h"

namespace {

// Joins a player program and a movie into one output file, or prepares the player for that.
// Sealing comes first: it finds the single payload marker in the stub, writes the payload offset
// into it and pads the stub with zeros to exactly that length. The normal mode then reads movie
// and stub whole, checks the movie's header and writes the stub followed by the movie. Because a
// sealed stub's length equals its recorded offset, the appended movie begins where the marker
// says.
constexpr uint32_t kAlign = 0x2000;
// No real movie is larger; a header claiming more is damaged.
constexpr uint32_t kMaxMovieLength = 256u << 20;

bool read_file(const std::string& path, std::vector<unsigned char>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char buf[65536];
    size_t n;
    out->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    // A count of 0 from fread means end of file or an error, and only ferror tells them apart. On
    // an error the bytes read so far stay in *out.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Writes beside the target and renames, so a failure leaves nothing behind.
bool write_file(const std::string& path, const std::vector<unsigned char>& a,
                const std::vector<unsigned char>& b) {
    std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    // fwrite must not be given an empty vector's null data pointer.
    auto put = [f](const std::vector<unsigned char>& v) {
        return v.empty() || std::fwrite(v.data(), 1, v.size(), f) == v.size();
    };
    bool ok = put(a) && put(b);
    // fclose flushes buffered data, so a full disk may show up only here. It stands first in the
    // expression so that the file is closed even when a write has already failed.
    ok = (std::fclose(f) == 0) && ok;
    std::remove(path.c_str());
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    std::remove(tmp.c_str());
    return false;
}

// Reads a little-endian number byte by byte, whatever the host's byte order: 0F 00 00 00 gives 15.
// The top byte is widened to unsigned first, since shifting it by 24 as an int could overflow.
uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

// Returns an empty string when the bytes look like an SWF movie, else why not.
static std::string check_movie(const std::vector<unsigned char>& m) {
    if (m.size() < 8) return "too short to be an SWF movie";
    bool fws = std::memcmp(m.data(), "FWS", 3) == 0;
    bool cws = std::memcmp(m.data(), "CWS", 3) == 0;
    bool zws = std::memcmp(m.data(), "ZWS", 3) == 0;
    if (!fws && !cws && !zws) return "no SWF signature (FWS, CWS or ZWS)";
    uint32_t length = le32(&m[4]);
    // The length field counts the uncompressed movie, header included; the
    // smallest movie (header, 1-byte frame rectangle, rate, count, End tag)
    // has 15 bytes.
    if (length < 15 || length > kMaxMovieLength) return "implausible length field in the SWF header";
    // Only FWS is stored uncompressed, so only there can the length be compared with the file
    // size. CWS and ZWS files are normally shorter than their length field.
    if (fws && length > m.size()) return "the SWF header claims more bytes than the file has";
    return "";
}

namespace {

int seal(const char* path, const char* offset_text) {
    uint32_t wanted = static_cast<uint32_t>(std::strtoul(offset_text, nullptr, 0));
    std::vector<unsigned char> stub;
    if (!read_file(path, &stub)) {
        std::fprintf(stderr, "reelscreen-make: cannot read %s\n", path);
        return 1;
    }
    size_t at = 0, found = 0;
    // The bound keeps a whole PayloadMarker inside the file, so the later write to its offset
    // field stays in range. The search goes on after a hit in order to notice duplicates.
    for (size_t i = 0; i + sizeof(PayloadMarker) <= stub.size(); ++i) {
        if (std::memcmp(&stub[i], kPayloadMagic, sizeof kPayloadMagic) == 0) {
            at = i;
            ++found;
        }
    }
    if (found != 1) {
        std::fprintf(stderr, "reelscreen-make: %s has %zu payload markers, expected 1\n", path, found);
        return 1;
    }
    uint32_t size = static_cast<uint32_t>(stub.size());
    // The wanted offset is used unchanged if the stub fits below it; otherwise the stub's size is
    // rounded up to a multiple of kAlign. A size of 0x5001 with 0x4000 wanted gives 0x6000. Either
    // way the offset is at least the size, so the resize below never cuts the stub.
    uint32_t offset = size <= wanted ? wanted : (size + kAlign - 1) / kAlign * kAlign;
    unsigned char* field = &stub[at + offsetof(PayloadMarker, offset)];
    for (int i = 0; i < 4; ++i) field[i] = static_cast<unsigned char>(offset >> (8 * i));
    stub.resize(offset, 0);
    if (!write_file(path, stub, {})) {
        std::fprintf(stderr, "reelscreen-make: cannot write %s\n", path);
        return 1;
    }
    std::printf("%s: payload offset 0x%X\n", path, offset);
    return 0;
}

std::string dir_of(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    // Keeps the trailing slash so that a file name can be appended directly. A path without a
    // slash gives an empty string, which makes the stub name relative to the current folder.
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

int usage() {
    std::fprintf(stderr,
                 "usage: reelscreen-make movie.swf Out.scr [--classic] [--stub PATH]\n"
                 "       reelscreen-make --seal stub.scr OFFSET\n"
                 "Appends the movie to the player stub (reelscreen.scr, or reelscreen-classic.scr\n"
                 "with --classic, looked up beside this tool unless --stub names it).\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--seal") == 0) return seal(argv[2], argv[3]);

    std::vector<std::string> files;
    std::string stub_path;
    bool classic = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--classic") == 0) {
            classic = true;
        } else if (std::strcmp(argv[i], "--stub") == 0 && i + 1 < argc) {
            stub_path = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            // Also reached by --stub without a path after it, and by --seal with the wrong number
            // of arguments.
            return usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) return usage();
    if (stub_path.empty()) stub_path = dir_of(argv[0]) + (classic ? "reelscreen-classic.scr" : "reelscreen.scr");

    std::vector<unsigned char> movie, stub;
    if (!read_file(files[0], &movie)) {
        std::fprintf(stderr, "reelscreen-make: cannot read %s\n", files[0].c_str());
        return 1;
    }
    std::string why = check_movie(movie);
    if (!why.empty()) {
        std::fprintf(stderr, "reelscreen-make: %s: %s; nothing written\n", files[0].c_str(), why.c_str());
        return 1;
    }
    if (!read_file(stub_path, &stub)) {
        std::fprintf(stderr, "reelscreen-make: cannot read the stub %s; nothing written\n", stub_path.c_str());
        return 1;
    }
    if (!write_file(files[1], stub, movie)) {
        std::fprintf(stderr, "reelscreen-make: cannot write %s\n", files[1].c_str());
        return 1;
    }
    std::printf("%s: %zu-byte stub + %zu-byte movie\n", files[1].c_str(), stub.size(), movie.size());
    return 0;
}
