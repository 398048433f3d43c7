#include "analysis/light_threshold.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "analysis/edge_profile.h"
#include "analysis/step_response.h"
#include "core/light_curve.h"
#include "reference_tables.h"

namespace tftsim {
namespace {

using test::halfwayTable;

// A step that overshoots: 0 -> 153, its first frame driven to 204, reaching 170, then 160, 155 and
// the target.
StepResponse overshootingStep() {
  StepResponse step;
  step.from = 0;
  step.to = 153;
  step.levels.fill(153);
  step.drives.fill(153);
  step.levels[0] = 0;
  step.drives[0] = 0;
  step.drives[1] = 204;
  step.levels[1] = 170;
  step.levels[2] = 160;
  step.levels[3] = 155;
  return step;
}

struct LightCase {
  const char* name;
  StepResponse step;
  double gamma;
  double low;      // t(0.1 of light), frames
  double high;     // t(0.9 of light)
  double settled;  // within 10 % of light to the end
};

// The oracle: l(c) = (E(c) - E(a)) / (E(b) - E(a)) for each level, the frame that first reaches a
// fraction f, and (n - 1) + ln(r / e0) / ln(e1 / e0) within it, worked out apart from the code.
// The halfway table's rise is 0, 127, 191, 223, 239, 247, ..., its fall 255, 127, 63, 31, ...
TEST(LightThreshold, CrossingTimesAreThoseOfEachLevelsLight) {
  const LightCase cases[] = {
      {"0 -> 255 gamma 2.2", stepResponse(halfwayTable(), 0, 255), 2.2, 0.4335006762526718,
       4.421663046408039, 4.421663046408039},
      {"255 -> 0 gamma 2.2", stepResponse(halfwayTable(), 255, 0), 2.2, 0.06870285588205802,
       1.4986120137892343, 1.4986120137892343},
      {"0 -> 255 srgb", stepResponse(halfwayTable(), 0, 255), kSrgbGamma, 0.44167044282827167,
       4.466813614871139, 4.466813614871139},
      {"51 -> 204 srgb", stepResponse(halfwayTable(), 51, 204), kSrgbGamma, 0.2797149297140942,
       4.177269826439532, 4.177269826439532},
      {"204 -> 51 gamma 2.2", stepResponse(halfwayTable(), 204, 51), 2.2, 0.09254980006592771,
       2.2050727231931933, 2.2050727231931933},
      // Light 1.261, 1.103, 1.029 of the step after frames 1..3: settled falling back into 1.1.
      {"0 -> 153 overshooting, gamma 2.2", overshootingStep(), 2.2, 0.04927553161125126,
       0.586951216710516, 2.0264729595230717},
  };
  const Threshold threshold = Threshold::percent(10);
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(*lightCrossingTime(c.step, c.gamma, 0.1), c.low, 1e-12);
    EXPECT_NEAR(*lightCrossingTime(c.step, c.gamma, 0.9), c.high, 1e-12);
    const ResponseTime time = lightResponseTime(c.step, c.gamma, threshold);
    EXPECT_NEAR(*time.responseFrames, c.high - c.low, 1e-12);
    EXPECT_NEAR(*time.settledFrames, c.settled, 1e-12);
    EXPECT_NEAR(*time.perceivedFrames, c.settled - c.low, 1e-12);
    // Of levels the same step gives other times: the light is what is measured.
    EXPECT_GT(std::abs(*responseTime(c.step, threshold).responseFrames - *time.responseFrames),
              0.01);
  }
}

TEST(LightThreshold, AStalledStepDoesNotReachAndAToleranceIsRefused) {
  // The halfway rise stalls at 254, whose light at gamma 3 is 98.8 % of the step.
  const StepResponse stalled = stepResponse(halfwayTable(), 0, 255);
  EXPECT_EQ(lightCrossingTime(stalled, 3, 0.995), std::nullopt);
  const ResponseTime time = lightResponseTime(stalled, 3, Threshold::percent(0.5));
  EXPECT_EQ(time.responseFrames, std::nullopt);
  EXPECT_EQ(time.settledFrames, std::nullopt);
  EXPECT_THROW(lightResponseTime(stalled, 2.2, Threshold::levels(5)), std::invalid_argument);
  EXPECT_THROW(lightResponseTime(stalled, kNoGamma, Threshold::percent(10)), std::invalid_argument);
  EXPECT_TRUE(thresholdOfLight(kSrgbGamma, Threshold::percent(10)));
  EXPECT_FALSE(thresholdOfLight(2.2, Threshold::levels(5)));
  EXPECT_FALSE(thresholdOfLight(kNoGamma, Threshold::percent(10)));
}

struct EdgeCase {
  const char* name;
  int from;
  int to;
  double gamma;
  std::array<int, 3> perceived;  // P(-1), P(-2), P(-3)
  double width;
};

// An instant edge at 4 px/frame: columns x < 0 show the new level, so the eye's window from x
// holds -x of 4 columns at it. The mean of light gives 1/4, 1/2 and 3/4 of it: at gamma 2.2 the
// levels 136, 186 (the 50/50 flicker's) and 224, and of sRGB 137, 188 and 225. The crossings
// interpolate the light linearly between columns: at gamma 2.2 high -4 + 0.1 / (1 - E(224)) and
// low -1 + (E(136) - 0.1) / E(136).
TEST(LightThreshold, EdgesAreIntegratedAndMeasuredInLight) {
  const EdgeCase cases[] = {
      {"rising gamma 2.2", 0, 255, 2.2, {136, 186, 224}, 3.198284586042506},
      {"falling gamma 2.2", 255, 0, 2.2, {224, 186, 136}, 3.198284586042506},
      {"rising srgb", 0, 255, kSrgbGamma, {137, 188, 225}, 3.195489486198979},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EdgeProfile profile = edgeProfile(instantStepResponse(c.from, c.to), 4,
                                            IntegrationWidth::of(4, kFullDuty), c.gamma);
    EXPECT_EQ(profile.perceivedAt(0), c.from);
    EXPECT_EQ((std::array<int, 3>{profile.perceivedAt(-1), profile.perceivedAt(-2),
                                  profile.perceivedAt(-3)}),
              c.perceived);
    EXPECT_EQ(profile.perceivedAt(-4), c.to);
    EXPECT_NEAR(*lightEdgeWidth(profile, c.gamma, Threshold::percent(10)), c.width, 1e-12);
  }
  // Without a gamma the profile is the root mean square's, as it always was: 128 at a quarter.
  const EdgeProfile squares =
      edgeProfile(instantStepResponse(0, 255), 4, IntegrationWidth::of(4, kFullDuty), kNoGamma);
  EXPECT_EQ(squares.perceivedAt(-1), 128);
  EXPECT_EQ(squares.perceivedAt(-2), edgeProfile(instantStepResponse(0, 255), 4).perceivedAt(-2));
}

TEST(LightThreshold, TheLevelOfALightFractionInvertsTheCurve) {
  for (const double gamma : {1.0, 2.2, 3.0, kSrgbGamma}) {
    SCOPED_TRACE(gamma);
    for (const double light : {0.001, 0.1, 0.5, 0.9}) {
      const double level = levelOfLightUnrounded(gamma, light);
      EXPECT_EQ(levelOfLight(gamma, light), static_cast<int>(std::nearbyint(level)));
    }
  }
  EXPECT_NEAR(levelOfLightUnrounded(2.2, 0.5), 186.08371347438438, 1e-9);
  EXPECT_NEAR(levelOfLightUnrounded(kSrgbGamma, 0.5), 187.51603067837462, 1e-9);
}

}  // namespace
}  // namespace tftsim
