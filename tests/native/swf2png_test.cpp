// swf2png run as a program: the image size it picks for a stage.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "swfwriter.h"

namespace {

// The size of the first frame's image that swf2png writes for a stage of
// the given size, with extra arguments; {0, 0} when it wrote none.
std::pair<int, int> image_size(int stage_w, int stage_h, const std::string& args = "") {
    char dir[] = "/tmp/swf2png-test-XXXXXX";
    if (!mkdtemp(dir)) return {0, 0};
    std::string d = dir;
    swfw::MovieWriter m(8, stage_w, stage_h, 12);
    m.show_frame();
    std::vector<uint8_t> bytes = m.finish(false);
    std::ofstream(d + "/m.swf", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::system((std::string(SWF2PNG) + " " + d + "/m.swf -o " + d + " " + args + " 2>/dev/null").c_str());
    // The PNG header's IHDR chunk: width and height, big-endian, at 16 and 20.
    std::ifstream in(d + "/m-1.png", std::ios::binary);
    std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), {});
    auto be32 = [&](size_t i) { return int(unsigned(png[i]) << 24 | png[i + 1] << 16 | png[i + 2] << 8 | png[i + 3]); };
    int w = png.size() >= 24 ? be32(16) : 0, h = png.size() >= 24 ? be32(20) : 0;
    std::system(("rm -rf '" + d + "'").c_str());
    return {w, h};
}

TEST(Swf2png, DefaultSizeIsTheStageFittedInto4096) {
    EXPECT_EQ(image_size(300, 200), std::make_pair(300, 200));
    EXPECT_EQ(image_size(4096, 10), std::make_pair(4096, 10));
    EXPECT_EQ(image_size(65535, 32768), std::make_pair(4096, 2048));  // would be 8 GB of pixels
    EXPECT_EQ(image_size(10, 65535), std::make_pair(1, 4096));
}

TEST(Swf2png, ExplicitSizeWithinLimits) {
    EXPECT_EQ(image_size(65535, 65535, "--size 640x480"), std::make_pair(640, 480));
    EXPECT_EQ(image_size(100, 100, "--size 16385x10"), std::make_pair(0, 0));
}

}  // namespace
