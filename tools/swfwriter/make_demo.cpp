// Writes the demo movie (see demo_movie.cpp), or with --soak the soak run's
// movie (soak_movie.cpp).
//
//   make-demo-movie [--soak] out.swf
#include <cstdio>
#include <cstring>

#include "demo_movie.h"
#include "soak_movie.h"

int main(int argc, char** argv) {
    const bool soak = argc > 1 && std::strcmp(argv[1], "--soak") == 0;
    const char* out = argc > (soak ? 2 : 1) ? argv[soak ? 2 : 1] : "demo.swf";
    std::vector<uint8_t> swf = soak ? swfw::soak_movie() : swfw::demo_movie();
    FILE* fp = std::fopen(out, "wb");
    bool ok = fp && std::fwrite(swf.data(), 1, swf.size(), fp) == swf.size();
    if (fp && std::fclose(fp) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "make-demo-movie: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
