#include "transition_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "engine.h"
#include "rounding.h"
#include "slider_conversion.h"
#include "work_sharing.h"

namespace tftsim {

LevelTable TransitionTable;

namespace {

// row[s] = weightedMean(s, g, d - s, c) for s = 1..d, the bulk of a build's blends (224 rows of
// 31). All share the divisor d, so the quotients vectorise; the rare one that falls on a single's
// midpoint or below the normal singles is formed again by weightedMean itself, in extended.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void blendFromColumn0(
    int d, float g, float c, float* row) {
  std::uint64_t anyExtended = 0;  // a word, not a bool, so that the loop vectorises
  for (int s = 1; s <= d; ++s) {
    const double quotient = (s * static_cast<double>(g) + (d - s) * static_cast<double>(c)) / d;
    row[s] = static_cast<float>(quotient);
    anyExtended |= needsExtendedQuotient(quotient);
  }
  if (anyExtended != 0) {
    for (int s = 1; s <= d; ++s) row[s] = weightedMean(s, g, d - s, c);
  }
}

// The response table target row by target row. The steps fill it in a fixed order, but each step
// reads only entries of the dark diagonal, of column 0 and of row 0, which follow from the
// coefficients alone. So once those are known, every row can be written on its own with exactly
// the operands the steps give its entries; where two steps write one entry, both give the same
// single from the same operands (the step order's note lists them), so the row's value is theirs.
class ResponseRows {
 public:
  explicit ResponseRows(const SimulationStateRecord& state)
      : d_(state.DarkLevel),
        g_(state.GrayCoef),
        tb_(state.ToBlackCoef),
        fb_(state.FromBlackCoef),
        fw_(state.FromBlackToWhiteCoef) {
    if (d_ > 254) {
      throw std::invalid_argument("DarkLevel must be at most 254");
    }
    if (d_ <= 0) {
      return;  // every fraction is GrayCoef
    }
    column0_[0] = tb_;
    for (int k = 1; k <= d_; ++k) {
      diagonal_[k] = weightedMean(k, g_, d_ - k, tb_);  // the dark diagonal
    }
    for (int t = 1; t < d_; ++t) {
      column0_[t] = weightedMean(t, fb_, d_ - t, tb_);  // from black to a dark target
    }
    for (int t = d_; t <= 255; ++t) {
      column0_[t] = weightedMean(t - d_, fw_, 255 - t, fb_);  // and to one at or above D
    }
  }

  /// Row t's 256 fractions.
  void fill(int t, float* row) const {
    std::fill(row, row + 256, g_);
    if (d_ <= 0) {
      return;
    }
    if (t == 0) {
      std::fill(row, row + 256, tb_);  // transitions to black
      return;
    }
    row[0] = column0_[t];
    if (t > d_) {
      // From a dark level to a target above the dark range; at s = D the weight of column 0 is 0.
      blendFromColumn0(d_, g_, column0_[t], row);
      return;
    }
    // A dark target t (or D itself). Rising inside the dark range, through the diagonal and
    // column 0; row D's rises equal the blend from column 0 that reaches it from above.
    for (int s = 1; s < t; ++s) row[s] = weightedMean(s, diagonal_[t], t - s, column0_[t]);
    row[t] = diagonal_[t];
    // Falling inside the dark range, through the stored diagonal and row 0 (ToBlackCoef);
    // ending at s = D, whose diagonal is GrayCoef.
    for (int s = t + 1; s <= d_; ++s) row[s] = weightedMean(t, diagonal_[s], s - t, tb_);
    // From a level above the dark range: row 0 is ToBlackCoef throughout, one fraction a row.
    const float fromAbove = weightedMean(t, g_, d_ - t, tb_);
    for (int s = d_ + 1; s <= 255; ++s) row[s] = fromAbove;
  }

 private:
  int d_;
  float g_, tb_, fb_, fw_;
  std::array<float, 256> diagonal_{};  // R[k][k], k = 1..D
  std::array<float, 256> column0_{};   // R[t][0]
};

// Cloned for wider vectors: the conversion is most of the build, and it vectorises.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void convertRow(
    int t, const float* fractions, Level* row) {
  for (int s = 0; s <= 255; ++s) {
    // (t - s) * R + s is exact in double, so the conversion is the only rounding.
    const double level = (t - s) * static_cast<double>(fractions[s]) + s;
    row[s] = static_cast<Level>(static_cast<int>(roundHalfEven(level)));
  }
}

}  // namespace

void BuildResponseTable(const SimulationStateRecord& state, ResponseTable& response) {
  const ResponseRows rows(state);
  for (int t = 0; t <= 255; ++t) {
    rows.fill(t, &response[LevelTable::index(t, 0)]);
  }
}

namespace {

// Target rows [firstRow, endRow); one row of fractions at a time stays in the first-level cache.
void buildRows(const ResponseRows& rows, LevelTable& table, int firstRow, int endRow) {
  float fractions[256];
  for (int t = firstRow; t < endRow; ++t) {
    rows.fill(t, fractions);
    convertRow(t, fractions, &table.entries[LevelTable::index(t, 0)]);
  }
}

}  // namespace

void BuildTransitionTable(const SimulationStateRecord& state, LevelTable& table) {
  const ResponseRows rows(state);
  // Rows are independent once the diagonal and column 0 are known: the helper thread shares
  // them, and a recompute's first job wakes it for the frames that follow.
  constexpr int kChunkRows = 16;
  const auto chunk = [&](int i) { buildRows(rows, table, i * kChunkRows, (i + 1) * kChunkRows); };
  const WorkSharingPool::Lease sharing = WorkSharingPool::shared().lease();
  if (sharing) {
    sharing.get()->run(256 / kChunkRows, chunk);
  } else {
    buildRows(rows, table, 0, 256);  // every helper is another run's
  }
}

void BuildTransitionTableOnThisThread(const SimulationStateRecord& state, LevelTable& table) {
  buildRows(ResponseRows(state), table, 0, 256);
}

void BuildTransitionTable() {
  // Copied only when it differs: comparing only reads, so the other core's cached copy of an
  // unchanged table stays valid, which a write of the same bytes would end.
  const std::shared_ptr<const LevelTable> table = modelEngine().transitionTableFor(SimulationState);
  if (TransitionTable != *table) {
    TransitionTable = *table;
  }
}

TransitionEntries::TransitionEntries(const SimulationStateRecord& state)
    : d_(state.DarkLevel),
      g_(state.GrayCoef),
      tb_(state.ToBlackCoef),
      fb_(state.FromBlackCoef),
      fw_(state.FromBlackToWhiteCoef) {
  if (d_ < 1 || d_ > 254) {
    throw std::invalid_argument("DarkLevel must be 1..254 for single entries");
  }
}

float TransitionEntries::column0(int target) const {
  return target < d_ ? weightedMean(target, fb_, d_ - target, tb_)
                     : weightedMean(target - d_, fw_, 255 - target, fb_);
}

float TransitionEntries::diagonal(int level) const {
  return weightedMean(level, g_, d_ - level, tb_);
}

// The cases of ResponseRows::fill, one entry at a time.
float TransitionEntries::fraction(int t, int s) const {
  if (t == 0) {
    return tb_;
  }
  if (s == 0) {
    return column0(t);
  }
  if (t > d_) {
    return s < d_ ? weightedMean(s, g_, d_ - s, column0(t)) : g_;
  }
  if (s < t) {
    return weightedMean(s, diagonal(t), t - s, column0(t));
  }
  if (s == t) {
    return diagonal(t);
  }
  if (s <= d_) {
    return weightedMean(t, diagonal(s), s - t, tb_);
  }
  return weightedMean(t, g_, d_ - t, tb_);
}

Level TransitionEntries::at(int t, int s) const {
  const double level = (t - s) * static_cast<double>(fraction(t, s)) + s;
  return static_cast<Level>(static_cast<int>(roundHalfEven(level)));
}

LevelTable transitionTableFor(const PanelSetting& panel) {
  SimulationStateRecord state;
  applyPanelSetting(panel, state);
  LevelTable table;
  BuildTransitionTable(state, table);
  return table;
}

}  // namespace tftsim
