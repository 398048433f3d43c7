/*
 * Checks that ComputeCoefficients turns the gray and black responses into the stored float
 * coefficients for five pairs, compared exactly. Also checks that a new SimulationStateRecord
 * starts from its initial values.
 */
#include <gtest/gtest.h>

#include "core/simulation_state.h"

namespace tftsim {
namespace {

struct CoefficientCase {
  const char* name;
  float grayResponse;
  float blackResponse;
  float grayCoef;
  float fromBlackCoef;
  float toBlackCoef;
};

// The stored singles, written with nine significant digits.
const CoefficientCase kCoefficientCases[] = {
    {"after start-up", 0.666666687f, 0.454545468f, 0.666666687f, 0.303030312f, 0.866666675f},
    {"initial values", 0.699999988f, 0.5f, 0.699999988f, 0.349999994f, 0.879999995f},
    {"gray left end", 1.0f, 0.454545468f, 1.0f, 0.454545468f, 1.0f},
    {"both left ends", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    {"both right ends", 0.25f, 0.181818187f, 0.25f, 0.0454545468f, 0.699999988f},
};

// In every row, FromBlackCoef is gray times black and ToBlackCoef is 0.6 plus 0.4 times gray. For
// example, 0.7 × 0.5 gives 0.35, and 0.6 + 0.28 gives 0.88. FromBlackToWhiteCoef is expected to
// equal FromBlackCoef.
TEST(ComputeCoefficients, StoresTheSinglesOfEachSetting) {
  for (const auto& c : kCoefficientCases) {
    SCOPED_TRACE(c.name);
    SimulationStateRecord state;
    state.GrayResponse = c.grayResponse;
    state.BlackResponse = c.blackResponse;
    ComputeCoefficients(state);
    EXPECT_EQ(state.GrayCoef, c.grayCoef);
    EXPECT_EQ(state.FromBlackCoef, c.fromBlackCoef);
    EXPECT_EQ(state.FromBlackToWhiteCoef, c.fromBlackCoef);
    EXPECT_EQ(state.ToBlackCoef, c.toBlackCoef);
  }
}

// The coefficients start at 1, not at what the starting responses would give (0.35 and 0.88),
// until ComputeCoefficients runs.
TEST(SimulationStateRecord, StartsWithTheInitialValues) {
  const SimulationStateRecord state;
  EXPECT_EQ(state.Speed, 5);
  EXPECT_EQ(state.DarkLevel, 31);
  EXPECT_EQ(state.PictureNumber, 1);
  EXPECT_EQ(state.GrayResponse, 0.699999988f);
  EXPECT_EQ(state.BlackResponse, 0.5f);
  EXPECT_EQ(state.FromBlackCoef, 1.0f);
  EXPECT_EQ(state.ToBlackCoef, 1.0f);
  EXPECT_EQ(state.FromBlackToWhiteCoef, 1.0f);
  EXPECT_EQ(state.GrayCoef, 1.0f);
  EXPECT_EQ(state.DutyPercent, kFullDuty);
  EXPECT_EQ(state.OverdrivePercent, 0);
}

}  // namespace
}  // namespace tftsim
