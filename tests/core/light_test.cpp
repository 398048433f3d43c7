// The eye adding light through a display's curve: the program's integration against the literal
// definition, on small pictures, for both curves and a backlight duty.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "core/engine.h"
#include "core/light_curve.h"
#include "core/light_integration.h"
#include "core/model_setting.h"
#include "core/picture_planes.h"
#include "core/transition_table.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

struct FlickerCase {
  const char* name;
  double gamma;
  int speed;
  double duty;
  int level;  // of every other column, the rest black
  int perceived;
};

class Flicker : public testing::TestWithParam<FlickerCase> {};

// Columns of a level and black by turns: every window holds as much light of each, so every pixel
// is seen at E^-1 of half of the level's light, where white's squares give 180.
TEST_P(Flicker, HalfTheLightIsSeenAtTheCurvesLevel) {
  const FlickerCase& c = GetParam();
  PicturePlanes displayed(PlaneSize{8, 3});
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 3; ++y) displayed.at(p, x, y) = x % 2 == 0 ? c.level : 0;
  PicturePlanes perceived(displayed.size());
  integrateLight(ConstPlanesView(displayed), c.speed, c.duty, c.gamma, PlanesView(perceived));
  for (const Level level : perceived.levels()) ASSERT_EQ(level, c.perceived);
}

INSTANTIATE_TEST_SUITE_P(Curves, Flicker,
                         testing::Values(FlickerCase{"WhiteGamma22", 2.2, 2, 100, 255, 186},
                                         FlickerCase{"WhiteSrgb", kSrgbGamma, 2, 100, 255, 188},
                                         // Lit for half of each refresh: the same two columns.
                                         FlickerCase{"WhiteStrobedGamma22", 2.2, 4, 50, 255, 186},
                                         FlickerCase{"WhiteStrobedSrgb", kSrgbGamma, 4, 50, 255,
                                                     188},
                                         FlickerCase{"WhiteGamma2", 2.0, 6, 100, 255, 180},
                                         FlickerCase{"WhiteLinearTieToEven", 1.0, 2, 100, 255, 128},
                                         // Near black, where sRGB is linear.
                                         FlickerCase{"NearBlackGamma22", 2.2, 2, 100, 10, 7},
                                         FlickerCase{"NearBlackSrgb", kSrgbGamma, 2, 100, 10, 5},
                                         FlickerCase{"NearBlackGamma2", 2.0, 2, 100, 10, 7},
                                         FlickerCase{"DarkGamma22", 2.2, 2, 100, 30, 22},
                                         FlickerCase{"DarkSrgb", kSrgbGamma, 2, 100, 30, 19},
                                         FlickerCase{"DarkGamma2", 2.0, 2, 100, 30, 21}),
                         [](const auto& info) { return std::string(info.param.name); });

// The curves themselves at a few levels: sRGB is linear near black, where a gamma is not.
TEST(LightCurve, GivesEachCurvesLightAndBack) {
  EXPECT_DOUBLE_EQ(lightOfLevel(kSrgbGamma, 10), 10 / 255.0 / 12.92);
  EXPECT_DOUBLE_EQ(lightOfLevel(kSrgbGamma, 11), std::pow((11 / 255.0 + 0.055) / 1.055, 2.4));
  EXPECT_DOUBLE_EQ(lightOfLevel(2.2, 51), std::pow(0.2, 2.2));
  for (const double gamma : {1.0, 2.2, 3.0, kSrgbGamma}) {
    for (int level = 0; level < 256; ++level) {
      ASSERT_EQ(levelOfLight(gamma, lightOfLevel(gamma, level)), level) << gamma;
    }
  }
  // Near black the two part: a tenth of level 40's light.
  EXPECT_EQ(levelOfLight(2.2, lightOfLevel(2.2, 40) / 10), 14);
  EXPECT_EQ(levelOfLight(kSrgbGamma, lightOfLevel(kSrgbGamma, 40) / 10), 7);
}

PicturePlanes randomPicture(PlaneSize size, unsigned seed) {
  PicturePlanes planes(size);
  std::mt19937 random(seed);
  for (Level& level : planes.levels()) level = static_cast<Level>(random());
  return planes;
}

struct LightCase {
  const char* name;
  PlaneSize size;
  ModelSetting setting;
};

class LightRuns : public testing::TestWithParam<LightCase> {};

// The whole model with a curve, against the definition, on one thread and on several: the
// displayed planes are the model's as ever, the perceived ones its light's mean.
TEST_P(LightRuns, GiveTheDefinition) {
  const LightCase& c = GetParam();
  const PicturePlanes source = randomPicture(c.size, 11);
  const MotionSetting& motion = c.setting.motion;
  PicturePlanes expectedDisplayed, squares, expectedPerceived;
  literal::simulateMotion(source, transitionTableFor(c.setting.panel), motion.speed,
                          c.setting.panel.overdrivePercent, motion.dutyPercent, expectedDisplayed,
                          squares);
  literal::integrateLight(expectedDisplayed, motion.speed, motion.dutyPercent, motion.gamma,
                          expectedPerceived);
  ASSERT_FALSE(expectedPerceived == squares);  // the fixture shows the curve's part
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    PictureRendering result;
    modelEngine().run(source, c.setting, result, {{}, threads});
    EXPECT_TRUE(result.displayed == expectedDisplayed);
    EXPECT_TRUE(result.perceived == expectedPerceived);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LightRuns,
    testing::Values(
        LightCase{"Gamma22", {9, 4}, {{7, 8}, {.speed = 3, .dutyPercent = 100, .gamma = 2.2}}},
        LightCase{
            "SrgbStrobed", {9, 4}, {{7, 8}, {.speed = 5, .dutyPercent = 50, .gamma = kSrgbGamma}}},
        LightCase{"SrgbShareOfAColumn",
                  {12, 5},
                  {{9, 4, 150}, {.speed = 3, .dutyPercent = 62.5, .gamma = kSrgbGamma}}},
        LightCase{"GammaOfDecimalsOverdriven",
                  {7, 3},
                  {{5, 10, 120}, {.speed = 6, .dutyPercent = 45.5, .gamma = 2.45}}},
        LightCase{"LinearLight", {9, 4}, {{4, 9}, {.speed = 4, .dutyPercent = 100, .gamma = 1.0}}},
        LightCase{
            "WindowSize", {200, 100}, {{7, 8}, {.speed = 5, .dutyPercent = 80, .gamma = 3.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a curve nothing changes: the levels' squares, as the model has always added them.
TEST(LightRuns, WithoutACurveTheSquaresHold) {
  const PicturePlanes source = randomPicture({9, 4}, 3);
  const ModelSetting setting{{7, 8}, {3, 50}};
  ASSERT_EQ(setting.motion.gamma, kNoGamma);
  PicturePlanes displayed, perceived;
  literal::simulateMotion(source, transitionTableFor(setting.panel), 3, 0, 50, displayed,
                          perceived);
  PictureRendering result;
  modelEngine().run(source, setting, result);
  EXPECT_TRUE(result.perceived == perceived);
}

TEST(LightCurve, IsRefusedOutsideItsValues) {
  PicturePlanes planes(PlaneSize{4, 2});
  for (const double gamma : {kNoGamma, 0.5, 3.5}) {
    EXPECT_THROW(integrateLight(ConstPlanesView(planes), 2, 100, gamma, PlanesView(planes)),
                 std::invalid_argument);
    ModelSetting setting;
    setting.motion.gamma = gamma;
    if (gamma != kNoGamma) {
      EXPECT_THROW(checkSetting(setting), std::invalid_argument);
    }
  }
}

}  // namespace
}  // namespace tftsim
