/*
 * Checks that splitColourValue and colourValue convert both ways between a packed colour value and
 * its red, green and blue levels, with red in the low byte. It also checks that kInvalidColour
 * splits into white.
 */
#include "pictures/colour_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tftsim {
namespace {

struct SplitCase {
  ColourValue value;
  Rgb rgb;
};

class ColourValueTest : public testing::TestWithParam<SplitCase> {};

TEST_P(ColourValueTest, SplitsAndJoinsBothWays) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(splitColourValue(c.value), c.rgb);
  EXPECT_EQ(colourValue(c.rgb.red, c.rgb.green, c.rgb.blue), c.value);
}

// 0xC08040 splits into red 0x40 = 64, green 0x80 = 128 and blue 0xC0 = 192; 197121 is 0x030201, so
// it splits into red 1, green 2 and blue 3.
INSTANTIATE_TEST_SUITE_P(Values, ColourValueTest,
                         testing::Values(SplitCase{0xC08040, {64, 128, 192}},
                                         SplitCase{197121, {1, 2, 3}}, SplitCase{0, {0, 0, 0}},
                                         SplitCase{0xFFFFFF, {255, 255, 255}},
                                         SplitCase{0x0000FF, {255, 0, 0}}),
                         [](const auto& info) {
                           char hex[16];
                           // Names each case by its value in six hex digits, such as Hex0000FF.
                           std::snprintf(hex, sizeof hex, "Hex%06X", info.param.value);
                           return std::string(hex);
                         });

TEST(ColourValue, InvalidColourSplitsIntoWhite) {
  EXPECT_EQ(splitColourValue(kInvalidColour), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace tftsim
