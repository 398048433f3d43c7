/*
 * These tests check the per-pair response fractions and the level table built from them. The table
 * covers every target and current level, and the checks are run against exact entries at known
 * settings, against ties that must round to even, and against the literal builds. Each state goes
 * through ComputeCoefficients before a table is built from it. Other tests cover DarkLevel at its
 * extremes, every combination of the two sliders, and the build that reads the program-wide
 * SimulationState and writes TransitionTable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

// ComputeCoefficients runs after the three fields are set, so that GrayCoef, FromBlackCoef and
// ToBlackCoef, which later checks read, follow from them.
SimulationStateRecord settings(float grayResponse, float blackResponse, int darkLevel = 31) {
  SimulationStateRecord state;
  state.GrayResponse = grayResponse;
  state.BlackResponse = blackResponse;
  state.DarkLevel = darkLevel;
  ComputeCoefficients(state);
  return state;
}

// Slider positions become responses through responseFromPosition, each within its own slider's
// range.
SimulationStateRecord sliderSettings(int grayPosition, int blackPosition) {
  return settings(responseFromPosition(grayPosition, kGrayGrayRange),
                  responseFromPosition(blackPosition, kBlackGrayRange));
}

// Both tables come from the same state. r(t, s) reads the fraction at LevelTable::index, so a
// fraction and its level share one index, target first and current second.
struct Tables {
  std::unique_ptr<ResponseTable> response = std::make_unique<ResponseTable>();
  LevelTable levels;
  explicit Tables(const SimulationStateRecord& state) {
    BuildResponseTable(state, *response);
    BuildTransitionTable(state, levels);
  }
  float r(int t, int s) const { return (*response)[LevelTable::index(t, s)]; }
};

struct EntryCase {
  int target;
  int current;
  float fraction;
  int level;
};

// Fractions are compared exactly as floats, not approximately, so a build that is off by a single
// float bit fails here.
void expectEntries(const SimulationStateRecord& state, std::initializer_list<EntryCase> cases) {
  const Tables tables(state);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.target << "][" << c.current << "]");
    EXPECT_EQ(tables.r(c.target, c.current), c.fraction);
    EXPECT_EQ(tables.levels.at(c.target, c.current), c.level);
  }
}

TEST(BuildTransitionTable, EntriesAtTheSettingsAfterStartUp) {
  // Each level is the nearest whole number to (t − s)·r + s: 200 → 0 gives 200·0.30303 = 60.6, so
  // 61. Here, pairs with both levels above DarkLevel 31 take GrayResponse itself as their
  // fraction.
  expectEntries(settings(0.666666687f, 0.454545468f), {
                                                          {0, 200, 0.866666675f, 27},
                                                          {200, 0, 0.303030312f, 61},
                                                          {20, 0, 0.503030300f, 10},
                                                          {10, 200, 0.802150548f, 48},
                                                          {200, 10, 0.420332372f, 90},
                                                          {3, 30, 0.847311854f, 7},
                                                          {30, 3, 0.356402755f, 13},
                                                          {20, 20, 0.737634420f, 20},
                                                          {200, 100, 0.666666687f, 167},
                                                          {100, 200, 0.666666687f, 133},
                                                      });
}

TEST(BuildTransitionTable, EntriesAtTheInitialValues) {
  expectEntries(settings(0.699999988f, 0.5f), {
                                                  {0, 31, 0.879999995f, 4},
                                                  {20, 0, 0.538064539f, 11},
                                                  {255, 0, 0.349999994f, 89},
                                                  {10, 200, 0.821935475f, 44},
                                                  {200, 10, 0.462903231f, 98},
                                                  {3, 30, 0.862580657f, 7},
                                                  {30, 3, 0.400967747f, 14},
                                                  {64, 128, 0.699999988f, 83},
                                              });
}

// std::nearbyint rounds to the even neighbour, so 75.5 and 76.5 both give 76.
TEST(BuildTransitionTable, TiesGoToTheEvenLevel) {
  LevelTable table;
  BuildTransitionTable(sliderSettings(9, 8), table);  // GrayResponse 0.5
  EXPECT_EQ(table.at(100, 51), 76);                   // 75.5
  EXPECT_EQ(table.at(100, 53), 76);                   // 76.5
  EXPECT_EQ(table.at(31, 200), 116);                  // 115.5
  EXPECT_EQ(table.at(200, 31), 116);                  // 115.5
}

TEST(BuildTransitionTable, ManyTiesAtAQuarter) {
  const auto state = sliderSettings(12, 8);  // GrayResponse 0.25
  const Tables tables(state);
  int ties = 0;
  for (int t = 0; t < 256; ++t) {
    for (int s = 0; s < 256; ++s) {
      // Each entry is recomputed in double; only pairs that fall exactly on a half are counted and
      // checked.
      const double value = (t - s) * static_cast<double>(tables.r(t, s)) + s;
      if (value - std::floor(value) == 0.5) {
        ++ties;
        const double even =
            std::fmod(std::floor(value), 2) == 0 ? std::floor(value) : std::floor(value) + 1;
        ASSERT_EQ(tables.levels.at(t, s), even) << t << " " << s;
      }
    }
  }
  // A fraction of 0.25 makes exact halves common; more than 12000 of them must be found, or the
  // loop has not tested ties at all.
  EXPECT_GT(ties, 12000);
}

TEST(BuildTransitionTable, SinglesMatterAtTheRightEnds) {
  // ToBlackCoef is 0.699999988, not 0.7: 255 - 255 * 0.699999988 = 76.500003 becomes 77.
  LevelTable table;
  BuildTransitionTable(sliderSettings(12, 11), table);
  EXPECT_EQ(table.at(0, 255), 77);
}

TEST(BuildTransitionTable, BothLeftEndsReachTheTargetAtOnce) {
  // At these positions every fraction is exactly 1, so every entry is its target and the panel is
  // instant.
  const Tables tables(sliderSettings(3, 2));
  for (int t = 0; t < 256; ++t) {
    for (int s = 0; s < 256; ++s) {
      ASSERT_EQ(tables.r(t, s), 1.0f);
      ASSERT_EQ(tables.levels.at(t, s), t);
    }
  }
}

// Every combination of the two response sliders.
class EverySliderSetting : public testing::TestWithParam<std::tuple<int, int>> {};

// The cached table for the slider positions must equal a fresh build and the literal build. It
// must also keep three rules: a level whose target equals its current stays put, every level lies
// between current and target, and from black at or above DarkLevel the level is
// nearbyint(t·FromBlackCoef).
TEST_P(EverySliderSetting, TableHoldsItsInvariantsAndMatchesTheLiteralBuild) {
  const auto [gray, black] = GetParam();
  const auto state = sliderSettings(gray, black);
  // The table for the slider positions, and one built from the state that they stand for.
  const LevelTable table = transitionTableFor({gray, black});
  LevelTable again, literalTable;
  BuildTransitionTable(state, again);
  EXPECT_EQ(table, again);
  literal::buildTransitionTable(state, literalTable);
  ASSERT_EQ(table, literalTable);

  for (int t = 0; t < 256; ++t) {
    ASSERT_EQ(table.at(t, t), t);
    for (int s = 0; s < 256; ++s) {
      const int level = table.at(t, s);
      ASSERT_GE(level, std::min(s, t)) << t << " " << s;
      ASSERT_LE(level, std::max(s, t)) << t << " " << s;
    }
  }
  for (int t = state.DarkLevel; t < 256; ++t) {
    ASSERT_EQ(table.at(t, 0), std::nearbyint(t * static_cast<double>(state.FromBlackCoef))) << t;
  }
}

// Gray runs 3..12 and black 2..11, which gives 100 cases named like GrayGray7BlackGray8.
INSTANTIATE_TEST_SUITE_P(Sliders, EverySliderSetting,
                         testing::Combine(testing::Range(3, 13), testing::Range(2, 12)),
                         [](const auto& info) {
                           return "GrayGray" + std::to_string(std::get<0>(info.param)) +
                                  "BlackGray" + std::to_string(std::get<1>(info.param));
                         });

TEST(BuildResponseTable, MatchesTheLiteralBuildForAnyDarkLevel) {
  // The dark levels include negative ones, 0 and 254; 255 is rejected by the test below.
  const int darkLevels[] = {-5, 0, 1, 2, 3, 30, 31, 32, 100, 200, 253, 254};
  auto fast = std::make_unique<ResponseTable>();
  auto slow = std::make_unique<ResponseTable>();
  for (const int d : darkLevels) {
    for (const auto& [gray, black] : {std::pair{7, 8}, {12, 11}, {4, 3}, {9, 5}}) {
      SCOPED_TRACE(testing::Message() << "D " << d << " sliders " << gray << ", " << black);
      auto state = sliderSettings(gray, black);
      state.DarkLevel = d;
      BuildResponseTable(state, *fast);
      literal::buildResponseTable(state, *slow);
      ASSERT_EQ(*fast, *slow);
      LevelTable table, literalTable;
      BuildTransitionTable(state, table);
      literal::buildTransitionTable(state, literalTable);
      ASSERT_EQ(table, literalTable);
    }
  }
}

// With DarkLevel 0 there is no dark range, so every one of the table's fractions equals GrayCoef.
TEST(BuildResponseTable, NoDarkRangeLeavesGrayCoefEverywhere) {
  auto state = sliderSettings(7, 8);
  state.DarkLevel = 0;
  auto response = std::make_unique<ResponseTable>();
  BuildResponseTable(state, *response);
  for (const float fraction : *response) {
    ASSERT_EQ(fraction, state.GrayCoef);
  }
}

TEST(BuildResponseTable, RejectsADarkLevelThatLeavesTheTable) {
  auto state = sliderSettings(7, 8);
  state.DarkLevel = 255;
  auto response = std::make_unique<ResponseTable>();
  EXPECT_THROW(BuildResponseTable(state, *response), std::invalid_argument);
}

TEST(BuildTransitionTable, ProgramWideBuildUsesSimulationState) {
  // The global state is saved and put back, so other tests still see it as it was; EXPECT failures
  // do not skip the restore. Sliders 7 and 8 give the same two levels as the entries at the
  // settings after start-up.
  const auto saved = SimulationState;
  SimulationState = sliderSettings(7, 8);
  BuildTransitionTable();
  EXPECT_EQ(TransitionTable.at(200, 0), 61);
  EXPECT_EQ(TransitionTable.at(0, 200), 27);
  SimulationState = saved;
}

}  // namespace
}  // namespace tftsim
