#pragma once

// The transition table depends on DarkLevel and the four coefficients only, and those on the two
// response settings. A recompute after a change of Speed or of the picture, or after a slider
// notification that leaves a response where it was, would build the same 65,536 bytes again; the
// cache gives the table it built last instead. A build is a pure function of those five inputs,
// so the table it gives is, byte for byte, what a new build would give.

#include <cstdint>
#include <optional>

#include "simulation_state.h"
#include "transition_table.h"

namespace tftsim {

class TransitionTableCache {
 public:
  /// The table for the state's DarkLevel and coefficients: the one built last when they are the
  /// ones it was built for, bit for bit, else a new build.
  const LevelTable& tableFor(const SimulationStateRecord& state);

  /// How many tables it has built; for tests and benchmarks.
  std::int64_t builds() const { return builds_; }

 private:
  struct Inputs {
    std::int32_t darkLevel;
    std::uint32_t grayCoef, toBlackCoef, fromBlackCoef, fromBlackToWhiteCoef;  // the singles' bits
    bool operator==(const Inputs&) const = default;
  };
  static Inputs inputsOf(const SimulationStateRecord& state);

  std::optional<Inputs> builtFor_;
  LevelTable table_;
  std::int64_t builds_ = 0;
};

/// The program-wide cache behind BuildTransitionTable().
TransitionTableCache& transitionTableCache();

}  // namespace tftsim
