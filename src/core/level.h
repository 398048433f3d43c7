#pragma once

#include <cstdint>

namespace tftsim {

/// One 8-bit colour channel's intensity: 0 is black, 255 full intensity.
using Level = std::uint8_t;

}  // namespace tftsim
