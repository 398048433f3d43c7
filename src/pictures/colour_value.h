#pragma once

// A pixel as the picture surfaces' canvases read and write it: R + 256 * G + 65536 * B, red in
// bits 0 to 7, green in 8 to 15, blue in 16 to 23. A read outside a surface gives all 32 bits set,
// which splits into 255 in every plane.

#include <cstdint>

#include "core/level.h"

namespace tftsim {

using ColourValue = std::uint32_t;

inline constexpr ColourValue kInvalidColour = 0xFFFFFFFFu;

struct Rgb {
  Level red;
  Level green;
  Level blue;
  bool operator==(const Rgb&) const = default;
};

constexpr ColourValue colourValue(Level red, Level green, Level blue) {
  return ColourValue{red} | ColourValue{green} << 8 | ColourValue{blue} << 16;
}

constexpr Rgb splitColourValue(ColourValue colour) {
  return {static_cast<Level>(colour & 0xFF), static_cast<Level>((colour >> 8) & 0xFF),
          static_cast<Level>((colour >> 16) & 0xFF)};
}

}  // namespace tftsim
