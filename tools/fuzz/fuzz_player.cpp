// libFuzzer target: load, play and draw whatever bytes come in. Any crash,
// sanitizer report, hang or runaway allocation is a bug in the engine.
#include <cstdint>
#include <string>
#include <vector>

#include "native/hosts.h"
#include "swf/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swf::Player p;
    native::hosts().attach(p);  // device fonts and the Shift_JIS code page
    p.set_trace_handler([](const std::string&) {});
    p.load_memory(data, size);
    std::vector<swf::Pixel> px(64 * 48);
    for (int i = 0; i < 3; ++i) {
        p.render(px.data(), 64, 48, 64);
        p.advance();
    }
    p.goto_frame(0);
    p.set_quality_text("Low");
    p.render(px.data(), 64, 48, 64);
    return 0;
}
