/*
 * Pins the transition tables that panels produce. Every slider-position table must hash to its
 * stored digest. The singles that those positions stand for must give the same tables when used as
 * real responses. Tables from arbitrary real responses must match the literal model's exact
 * construction in every coefficient and entry. Two rounding helpers are then checked against
 * literal::nearestSingle on seeded random inputs: the ToBlack coefficient, and weightedMean near
 * the midpoint between two neighbouring singles.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "core/rounding.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

// FNV-1a over the 65,536 bytes of each slider panel's table, as the program built them before
// panels could hold real responses: Gray-Gray 3..12 (outer) by Black-Gray 2..11 (inner).
constexpr std::uint64_t kTodaysTableDigests[100] = {
    0x4209f85ae39a8383u, 0x32187ceef1f7503du, 0xbf1f12e6a614b39du, 0x038e63f598624790u,
    0xe08b419e42938c9fu, 0x295f2872a53390bbu, 0x148ccb0a9bc1c75cu, 0xdf3f3cc517dc6fd3u,
    0xce8bd54fd7865b45u, 0xd3f9f9e6f9d1a4d6u, 0x933eace955469617u, 0x8268e5b2636a2e01u,
    0x81e90814041e43ffu, 0xafa941f4e7d3ae80u, 0xaa34b1243cd360a6u, 0x10e8ec9888d9bcccu,
    0xdb07d486ace35dfeu, 0xc0e48e79a26e2276u, 0x1e9460355e8cbedbu, 0x68cd4cf25b5c0934u,
    0x51c3a8847fa277abu, 0x8ee35cb024573293u, 0x79e0696935b493f5u, 0x36cd2736a87dc42fu,
    0xf7660cca51508491u, 0xc57318f25b557b1bu, 0xa2fb0aee1db7a7d4u, 0xd99a508492b3edf4u,
    0x245174bab3b7f33du, 0x2ee506c0c1e77b39u, 0xe7a6939cc4a203eeu, 0x8f19efb7f4839cc7u,
    0xf953db80c56f4888u, 0x2b5877b007f902dfu, 0x4f3fca69d686827du, 0x56dd4c2718a44385u,
    0x2c898f7da87934b1u, 0xeba78981a677c17bu, 0xcbf44f11f18392bdu, 0x60c1d054e25c3cdbu,
    0xf90e7ea50e88287bu, 0x2a7851fe819ba004u, 0xf9ac21f294af8124u, 0x5ddab1c28c790be3u,
    0x9409c75b1f0bee0bu, 0x74a46df77decf304u, 0x37523fd7929b018fu, 0xfa60e3cdab7bb343u,
    0x152e1a5e056a3987u, 0x9ee890fec14caaa3u, 0xd552b02a31207cfau, 0xa7a919f4a05759f9u,
    0x037b416e67349ab7u, 0xf6e85353f51604dfu, 0x96ff13fc3bb5c87au, 0xe3332ce1ad242697u,
    0x92be3eae6e654131u, 0x1c50c013b8d19c82u, 0x665d8a57b9c9b124u, 0x7f48cd68cfa4050fu,
    0x8c97ba7113001e74u, 0x3b27e4baea2cc804u, 0x57707a6be3d79cfau, 0x3ab63470c1d65e66u,
    0xdc3ec718d9ecd72bu, 0x4d6b49bc04c6c687u, 0x70057bb22753fa94u, 0xbaadaee51a91be20u,
    0x7c7671e54b3b63aau, 0xc645ceff7ee70a3cu, 0x795e03d18c4fe275u, 0xf282c018c0bdb8b2u,
    0x49184a26ac49d0b0u, 0x4f3afdc11671acb8u, 0x7bdd75cc3f72a881u, 0xafd1e18ef3a7d36eu,
    0x065ecfcc7bdf419bu, 0x57dd45902dc81c8du, 0xcdf6d364164a5a63u, 0x3f53bbb97c5d2c33u,
    0xc53f9a234061444du, 0x1f089d7f07ef6058u, 0xe712f42be0a8e93fu, 0x1b264d8ae8668026u,
    0xf20c474158762b9bu, 0x7aab7002361302beu, 0xc6178ef4b56ba70bu, 0x4925dbb3981e79d0u,
    0x0138f0823cce88d4u, 0xb4c0fa8e93824e37u, 0xbbc2c57ad1a70a6au, 0x01eaf3fb800da6ebu,
    0xdf590319b1939124u, 0x8e55ad0ef4ee4e75u, 0xd017f66c74c448adu, 0xb7efd98603a53e4du,
    0x258b44ae24120f7fu, 0x2b14d6acba6d2344u, 0xf21872b866ae6887u, 0x9699c74c4a3c832fu,
};

std::uint64_t digest(const LevelTable& table) {
  // Each byte is XORed in and the hash is then multiplied, over the entries in storage order. A
  // change to any entry, or to the order of the entries, changes the digest with near certainty,
  // so 100 numbers stand in for 100 tables of 65,536 bytes.
  std::uint64_t hash = 1469598103934665603u;
  for (const Level entry : table.entries) {
    hash = (hash ^ entry) * 1099511628211u;
  }
  return hash;
}

TEST(PanelTables, SliderPositionsKeepTheirTablesBitForBit) {
  for (int gray = kGrayGrayRange.min; gray <= kGrayGrayRange.max; ++gray) {
    for (int black = kBlackGrayRange.min; black <= kBlackGrayRange.max; ++black) {
      // Gray positions pick the row of ten digests and black positions the column. For example,
      // Gray-Gray 7 with Black-Gray 8 gives (7 - 3) * 10 + (8 - 2) = 46.
      const int index = (gray - kGrayGrayRange.min) * 10 + black - kBlackGrayRange.min;
      EXPECT_EQ(digest(transitionTableFor({gray, black})), kTodaysTableDigests[index])
          << "Gray-Gray " << gray << ", Black-Gray " << black;
    }
  }
}

TEST(PanelTables, TheSlidersSinglesAsRealResponsesGiveTheSlidersTables) {
  for (int gray = kGrayGrayRange.min; gray <= kGrayGrayRange.max; ++gray) {
    // The loop covers every gray position and the black positions 2, 5, 8 and 11.
    // responseFromPosition gives the single each position stands for, and a panel holding those
    // singles as real responses must give exactly the slider table.
    for (int black = kBlackGrayRange.min; black <= kBlackGrayRange.max; black += 3) {
      PanelSetting real;
      real.grayResponse = responseFromPosition(gray, kGrayGrayRange);
      real.blackResponse = responseFromPosition(black, kBlackGrayRange);
      EXPECT_TRUE(transitionTableFor(real) == transitionTableFor({gray, black}))
          << "Gray-Gray " << gray << ", Black-Gray " << black;
    }
  }
}

struct RealPanelCase {
  const char* name;
  float grayResponse;
  float blackResponse;
};

class RealResponses : public testing::TestWithParam<RealPanelCase> {};

// The program's fast build against the literal steps with every single the nearest its exact
// value, coefficients included.
TEST_P(RealResponses, GiveTheTableOfTheStepsBuiltExactly) {
  // The four coefficients are compared before the table, so a failure shows whether the
  // coefficients or the table build went wrong.
  const RealPanelCase& c = GetParam();
  PanelSetting panel;
  panel.grayResponse = c.grayResponse;
  panel.blackResponse = c.blackResponse;
  SimulationStateRecord state;
  state.GrayResponse = c.grayResponse;
  state.BlackResponse = c.blackResponse;
  // state is filled by the literal model's exact routines, and program is filled by
  // applyPanelSetting from the same two responses.
  literal::computeCoefficientsExactly(state);
  SimulationStateRecord program;
  applyPanelSetting(panel, program);
  EXPECT_EQ(program.GrayCoef, state.GrayCoef);
  EXPECT_EQ(program.ToBlackCoef, state.ToBlackCoef);
  EXPECT_EQ(program.FromBlackCoef, state.FromBlackCoef);
  EXPECT_EQ(program.FromBlackToWhiteCoef, state.FromBlackToWhiteCoef);
  LevelTable expected;
  literal::buildTransitionTableExactly(state, expected);
  const LevelTable table = transitionTableFor(panel);
  for (int t = 0; t <= 255; ++t) {
    for (int s = 0; s <= 255; ++s) {
      // ASSERT stops at the first mismatching entry, so one bad table reports a single entry
      // instead of up to 65,536 failures.
      ASSERT_EQ(table.at(t, s), expected.at(t, s)) << "T[" << t << "][" << s << "]";
    }
  }
}

// The cases cover both ends of the 0.01..1 range for each response, a point between slider
// singles, the largest single below 1, and arbitrary digits.
INSTANTIATE_TEST_SUITE_P(
    Panels, RealResponses,
    testing::Values(RealPanelCase{"FastGrayDarkBlack", 0.955f, 0.70f},
                    RealPanelCase{"SlowestBoth", 0.01f, 0.01f},
                    RealPanelCase{"InstantGraySlowestBlack", 1.0f, 0.01f},
                    RealPanelCase{"SlowestGrayInstantBlack", 0.01f, 1.0f},
                    RealPanelCase{"BetweenSliderPositions", 0.3125f, 0.3333f},
                    RealPanelCase{"AHairBelowInstant", 0.99999994f, 0.99999994f},
                    RealPanelCase{"Odd", 0.123456789f, 0.87654321f}),
    [](const testing::TestParamInfo<RealPanelCase>& info) { return std::string(info.param.name); });

TEST(ToBlackCoef, IsTheSingleNearestItsExactValueForAnyGrayResponse) {
  std::mt19937 random(18);
  std::uniform_real_distribution<float> response(0.01f, 1.0f);
  for (int i = 0; i < 200000; ++i) {
    SimulationStateRecord state;
    state.GrayResponse = response(random);
    ComputeCoefficients(state);
    // ToBlackCoef must equal the single nearest (3 + 2 × GrayResponse) / 5. The numerator is
    // formed in long double so the float response enters exactly. The fixed seed keeps the 200,000
    // draws the same on every run.
    ASSERT_EQ(state.ToBlackCoef,
              literal::nearestSingle(3 + 2 * static_cast<long double>(state.GrayResponse), 5))
        << state.GrayResponse;
  }
}

TEST(NearestSingleOfQuotient, DecidesQuotientsNearASinglesMidpointExactly) {
  // x and its neighbour y: (a x + b y) / (a + b) passes close by the midpoint of the two for
  // weights near each other, where a double quotient may land on the midpoint itself.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coefficient(0.01f, 1.0f);
  std::uniform_int_distribution<int> weight(1, 255);
  int midpoints = 0;
  for (int i = 0; i < 200000; ++i) {
    const float x = coefficient(random);
    // y is the next single above x, so the exact mean lies between two adjacent singles and
    // rounding must choose one of these two.
    const float y = std::nextafter(x, 2.0f);
    const int a = weight(random);
    // Every third draw uses equal weights, which puts the mean exactly on the midpoint of x and y,
    // the tie case.
    const int b = i % 3 == 0 ? a : weight(random);
    // The numerator is exact in double. A 24-bit significand times a weight below 256 needs at
    // most 32 bits, and the sum needs 33, well within 53. Only the division rounds.
    const double numerator = a * static_cast<double>(x) + b * static_cast<double>(y);
    // Counts the quotients whose double lands exactly on the midpoint between x and y. The check
    // after the loop uses this count.
    midpoints += isSingleMidpoint(numerator / (a + b)) ? 1 : 0;
    ASSERT_EQ(weightedMean(a, x, b, y), literal::nearestSingle(numerator, a + b))
        << a << " " << x << " " << b << " " << y;
  }
  EXPECT_GT(midpoints, 1000);  // the exact path was taken
}

}  // namespace
}  // namespace tftsim
