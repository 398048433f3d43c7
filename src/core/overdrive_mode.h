#pragma once

// How the controller's overdrive strength follows the refresh rate
// (docs/model.md#variable-overdrive). Fixed keeps the percentage at every rate. Variable retunes it
// for a panel set in time, whose pixels cover less of a step in a shorter refresh: the strength
// that carries a first-order pixel to its target in one refresh is 100 * (1 / G - 1) percent, G the
// share of a step it covers, so the strength given at the panel's own rate is scaled by how that
// share changes at the run's.

#include <array>
#include <string_view>

namespace tftsim {

enum class OverdriveMode { Fixed, Variable };

/// The modes in the order of their numbers, as options and keywords name them.
inline constexpr std::array<std::string_view, 2> kOverdriveModeNames{"fixed", "variable"};

inline std::string_view overdriveModeName(OverdriveMode mode) {
  return kOverdriveModeNames[static_cast<std::size_t>(mode)];
}

}  // namespace tftsim
