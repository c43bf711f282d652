// What the host tells the movie about the machine it runs on, as
// System.capabilities reports it: the Windows program fills it from the
// system, the native tools from the environment.
#pragma once
#include <string>

namespace swf {
namespace avm1 {

class WallClock;

struct Machine {
    int screen_width = 0, screen_height = 0;  // pixels
    std::string language = "en";              // ISO 639-1: "ja" on a Japanese system
    std::string os;                           // "Windows XP", "Linux 6.1", ...
    std::string version = "WIN 8,0,0,0";      // the player version the engine plays as
    WallClock* clock = nullptr;               // for Date; without one it is always 1970-01-01 UTC
};

}  // namespace avm1
}  // namespace swf
