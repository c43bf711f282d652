// The product's demo movie, written with the SWF writer.
#pragma once
#include <cstdint>
#include <vector>

namespace swfw {

// 640 x 480, 30 fps, 120 frames that loop by themselves; zlib-compressed.
std::vector<uint8_t> demo_movie();

}  // namespace swfw
