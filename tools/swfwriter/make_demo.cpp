// Writes the demo movie (see demo_movie.cpp).
//
//   make-demo-movie out.swf
#include <cstdio>

#include "demo_movie.h"

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "demo.swf";
    std::vector<uint8_t> swf = swfw::demo_movie();
    FILE* fp = std::fopen(out, "wb");
    bool ok = fp && std::fwrite(swf.data(), 1, swf.size(), fp) == swf.size();
    if (fp && std::fclose(fp) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "make-demo-movie: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
