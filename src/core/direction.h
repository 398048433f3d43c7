#pragma once

// Which way the picture moves across the panel. Right is the model's own motion; the others are
// defined by it (docs/model.md#motion-in-every-direction): left is the run of the picture mirrored
// left to right, mirrored back; down the run of the picture with rows and columns exchanged,
// exchanged back; up the run down of the picture mirrored top to bottom, mirrored back.

#include <array>
#include <optional>
#include <string_view>

namespace tftsim {

enum class Direction { Right, Left, Down, Up };

/// The directions in the order of their numbers, as options and keywords name them.
inline constexpr std::array<std::string_view, 4> kDirectionNames{"right", "left", "down", "up"};

inline std::string_view directionName(Direction direction) {
  return kDirectionNames[static_cast<std::size_t>(direction)];
}

/// The direction of a name ("down"); none for another.
inline std::optional<Direction> directionNamed(std::string_view name) {
  for (std::size_t i = 0; i < kDirectionNames.size(); ++i) {
    if (kDirectionNames[i] == name) return static_cast<Direction>(i);
  }
  return std::nullopt;
}

/// Down and up move the picture along its columns: the speed is then at most the height.
inline bool isVertical(Direction direction) {
  return direction == Direction::Down || direction == Direction::Up;
}

}  // namespace tftsim
