// libFuzzer target: load, play and draw whatever bytes come in, with the
// input's last bytes also played as mouse and keyboard input between
// frames. Any crash, sanitizer report, hang or runaway allocation is a bug
// in the engine.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "native/hosts.h"
#include "swf/player.h"

namespace {

// One input event from two bytes: what, and where or which key.
void play_input(swf::Player& p, uint8_t what, uint8_t value) {
    int x = value % 64 + (what >> 4) - 8, y = value / 4 % 48;
    switch (what % 8) {
        case 0: p.mouse_move(x, y); break;
        case 1: p.mouse_down(x, y); break;
        case 2: p.mouse_up(x, y); break;
        case 3: p.key_down(value, value < 128 ? value : 0); break;
        case 4: p.key_up(value, 0); break;
        case 5: p.mouse_wheel(int8_t(value)); break;
        case 6: p.key_down(value + (what >> 3) * 256, value); break;  // codes out of range too
        default: p.mouse_move(x * 400, -y * 400); break;            // far off the stage
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swf::Player p;
    native::hosts().attach(p);  // device fonts and the Shift_JIS code page
    p.set_trace_handler([](const std::string&) {});
    p.load_memory(data, size);
    const size_t events = std::min<size_t>(size, 24) / 2;
    const uint8_t* ev = data + size - events * 2;
    std::vector<swf::Pixel> px(64 * 48);
    std::vector<int16_t> sound(2 * 2048);
    for (int i = 0; i < 3; ++i) {
        p.render(px.data(), 64, 48, 64);
        for (size_t k = size_t(i); k < events; k += 3) play_input(p, ev[2 * k], ev[2 * k + 1]);
        p.advance();
        // Sound as a host without a device mixes it, then as one with a
        // device does, paced by the stream.
        p.mix_tick_audio(nullptr);
        p.mix_audio(sound.data(), 2048);
        p.ticks_due_by_sound();
    }
    p.goto_frame(0);
    p.set_quality_text("Low");
    p.render(px.data(), 64, 48, 64);
    return 0;
}
