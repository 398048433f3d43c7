/*
 * These tests cover the conversion between integer slider positions and response singles. The
 * Gray-Gray range runs 3..12 and Black-Gray runs 2..11. They check the exact float for each
 * position, that every position survives a round trip, and that responses round back to positions
 * with ties going to the even one.
 */
#include <gtest/gtest.h>

#include "core/slider_conversion.h"

namespace tftsim {
namespace {

TEST(SliderConversion, GrayGrayPositionsGiveTheirSingles) {
  // The values are (15 - position) / 12 as singles, so position 3 gives 1 and position 12 gives
  // 0.25.
  const float expected[] = {1.0f,         0.916666687f, 0.833333313f, 0.75f,        0.666666687f,
                            0.583333313f, 0.5f,         0.416666657f, 0.333333343f, 0.25f};
  for (int position = 3; position <= 12; ++position) {
    EXPECT_EQ(responseFromPosition(position, kGrayGrayRange), expected[position - 3])
        << "position " << position;
  }
}

TEST(SliderConversion, BlackGrayPositionsGiveTheirSingles) {
  // The values are (13 - position) / 11 as singles, so position 2 gives 1 and position 11 gives
  // 2/11, stored as 0.181818187.
  const float expected[] = {1.0f,         0.909090936f, 0.818181813f, 0.727272749f, 0.636363626f,
                            0.545454562f, 0.454545468f, 0.363636374f, 0.272727281f, 0.181818187f};
  for (int position = 2; position <= 11; ++position) {
    EXPECT_EQ(responseFromPosition(position, kBlackGrayRange), expected[position - 2])
        << "position " << position;
  }
}

TEST(SliderConversion, EveryPositionSurvivesTheRoundTrip) {
  for (const IntegerRange range : {kGrayGrayRange, kBlackGrayRange}) {
    for (int position = range.min; position <= range.max; ++position) {
      EXPECT_EQ(positionFromResponse(responseFromPosition(position, range), range), position);
    }
  }
}

TEST(SliderConversion, InitialResponsesPlaceTheSlidersWithHalvesToEven) {
  // 15 - 12 * 0.699999988 = 6.60000014 gives 7; 13 - 11 * 0.5 = 7.5 is a tie and gives 8.
  EXPECT_EQ(positionFromResponse(0.7f, kGrayGrayRange), 7);
  // For Black-Gray, 13 - 11 x 0.5 = 7.5 is an exact tie, and the even neighbour 8 wins.
  EXPECT_EQ(positionFromResponse(0.5f, kBlackGrayRange), 8);
  // Exact ties both ways: 15 - 12 * 0.375 = 10.5 gives 10, 15 - 12 * 0.625 = 7.5 gives 8.
  EXPECT_EQ(positionFromResponse(0.375f, kGrayGrayRange), 10);
  EXPECT_EQ(positionFromResponse(0.625f, kGrayGrayRange), 8);
}

}  // namespace
}  // namespace tftsim
