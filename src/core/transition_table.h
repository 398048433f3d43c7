#pragma once

// The panel model (docs/model.md#the-transition-table): for a pixel that shows level s and is
// driven to level t, the level it shows one
// frame later. Stored target-major: entry [t][s] is element t * 256 + s. Every entry lies between
// s and t inclusive, and entry [t][t] is t.
//
// The build follows a fixed order of steps over a working table of singles (the response table,
// the fraction of t - s covered in one frame): fill with GrayCoef; row 0 ToBlackCoef; the dark
// diagonal; column 0 up to and above the dark level; the blends into and out of the dark range;
// the falls and rises inside it; then the conversion to levels. Every blend is a weighted mean
// stored as a single; every conversion to a level rounds halves to the even neighbour.

#include <array>
#include <cstddef>

#include "level.h"
#include "model_setting.h"
#include "simulation_state.h"

namespace tftsim {

struct LevelTable {
  static constexpr std::size_t kSize = 256 * 256;

  static constexpr std::size_t index(int target, int current) {
    return static_cast<std::size_t>(target) * 256 + current;
  }
  Level at(int target, int current) const { return entries[index(target, current)]; }
  Level& at(int target, int current) { return entries[index(target, current)]; }

  bool operator==(const LevelTable&) const = default;

  std::array<Level, kSize> entries{};
};

/// The working table of fractions, [target][current], target-major like LevelTable.
using ResponseTable = std::array<float, LevelTable::kSize>;

/// The program-wide table that the motion simulation applies.
extern LevelTable TransitionTable;

/// The fractions for the state's coefficients and DarkLevel. DarkLevel must be at most 254; at 0
/// or below every fraction is GrayCoef.
void BuildResponseTable(const SimulationStateRecord& state, ResponseTable& response);

/// Builds the whole table for the state's coefficients and DarkLevel (at most 254).
void BuildTransitionTable(const SimulationStateRecord& state, LevelTable& table);
/// The same on the calling thread alone, for work already shared over the threads.
void BuildTransitionTableOnThisThread(const SimulationStateRecord& state, LevelTable& table);

/// The table of a panel setting: the one the window's recompute builds with its sliders at the
/// setting's positions. Throws std::invalid_argument for a setting out of range.
LevelTable transitionTableFor(const PanelSetting& panel);

/// Single entries of the table of a state's coefficients, each computed on its own with the
/// operands the steps give it, so that it equals the entry of a whole build bit for bit. For
/// figures that visit a few dozen entries of many panels (the match of a measured panel), where a
/// build of all 65,536 would be most of the work.
class TransitionEntries {
 public:
  /// DarkLevel must be 1..254.
  explicit TransitionEntries(const SimulationStateRecord& state);

  /// T[target][current].
  Level at(int target, int current) const;
  /// R[target][current], the fraction of the step covered in one frame.
  float fraction(int target, int current) const;
  /// Whether the entry depends on BlackResponse (through FromBlackCoef): a rise from below the
  /// dark level, from black or inside the dark range. Every other entry follows from GrayCoef.
  bool dependsOnBlackResponse(int target, int current) const {
    return target > 0 && current < (target < d_ ? target : d_);
  }

 private:
  float column0(int target) const;  // R[t][0]
  float diagonal(int level) const;  // R[k][k] for k = 1..D

  int d_;
  float g_, tb_, fb_, fw_;
};

/// The table for the program-wide SimulationState into TransitionTable. A table already built for
/// the same coefficients is reused from the engine's cache (engine.h); its bytes are those of a
/// build.
void BuildTransitionTable();

}  // namespace tftsim
