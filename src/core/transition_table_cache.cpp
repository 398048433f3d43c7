#include "transition_table_cache.h"

#include <bit>

namespace tftsim {

TransitionTableCache::Inputs TransitionTableCache::inputsOf(const SimulationStateRecord& state) {
  // Bits, not values: equal bits give equal builds, and no coefficient is ever a NaN or -0.
  return {state.DarkLevel, std::bit_cast<std::uint32_t>(state.GrayCoef),
          std::bit_cast<std::uint32_t>(state.ToBlackCoef),
          std::bit_cast<std::uint32_t>(state.FromBlackCoef),
          std::bit_cast<std::uint32_t>(state.FromBlackToWhiteCoef)};
}

const LevelTable& TransitionTableCache::tableFor(const SimulationStateRecord& state) {
  const Inputs inputs = inputsOf(state);
  if (builtFor_ != inputs) {
    builtFor_.reset();  // a build that throws leaves nothing that looks built
    BuildTransitionTable(state, table_);
    builtFor_ = inputs;
    ++builds_;
  }
  return table_;
}

TransitionTableCache& transitionTableCache() {
  static TransitionTableCache cache;
  return cache;
}

}  // namespace tftsim
