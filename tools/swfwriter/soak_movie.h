// The soak run's movie, written with the SWF writer.
#pragma once
#include <cstdint>
#include <vector>

namespace swfw {

// 640 x 480, 24 fps, two frames that loop by themselves. Every frame's
// script makes 300 objects with a string and an array each and drops the
// previous frame's; removes and attaches eight clips of an exported sprite,
// duplicates and removes eight copies of a placed one, makes an empty clip
// drawn by script and a text field anew. A leak anywhere in that shows as
// growth over a long run.
std::vector<uint8_t> soak_movie();

}  // namespace swfw
