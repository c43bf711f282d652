// The host interfaces as the native tools give them to a player.
#pragma once
#include "native/code_page.h"
#include "native/font_host.h"
#include "native/mp3_decoder.h"
#include "native/wall_clock.h"
#include "swf/player.h"

namespace native {

struct Hosts {
    FontHost fonts;
    CodePage code_page;
    WallClock clock;
    explicit Hosts(const std::string& code_page_name = "CP932") : code_page(code_page_name) {}
    void attach(swf::Player& player) {
        player.set_font_host(&fonts);
        player.set_code_page(&code_page);
        player.set_mp3_decoder(&make_mp3_decoder);
        player.set_wall_clock(&clock);
    }
};

// One set for the process: fonts are slow to open and kept open.
Hosts& hosts();

}  // namespace native
