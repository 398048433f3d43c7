// The curve within a refresh and the eye's integration under a flash at a phase, against their
// definitions and against the model without a phase.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/refresh_curve.h"
#include "core/strobed_integration.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

struct CurveCase {
  double start, drive, end, share, level;
};

TEST(RefreshCurve, FollowsItsDefinition) {
  const CurveCase cases[] = {
      {0, 200, 150, 0.5, 100},                          // e = 1/4: halfway is e^0.5 = 1/2 of it
      {0, 200, 150, 1, 150},                            // the table's level at the end
      {0, 200, 150, 0, 0},                              // the previous level at the start
      {200, 0, 50, 0.5, 100},                           // falling alike
      {51, 255, 187, 0.5, 255 - 204 / std::sqrt(3.0)},  // overdriven: e = 1/3, towards 255
      {50, 200, 200, 0.01, 200},                        // e = 0: at the drive at once
      {100, 100, 100, 0.7, 100},                        // at its drive: stays
      {120, 200, 120, 0.4, 120},                        // stalled: e = 1
      {0, 255, 64, 0.25, 255 - 255 * std::pow(191.0 / 255, 0.25)},
  };
  // The curve is built from the previous level, the drive and the level the table ends the refresh
  // at; u is the share of the refresh that has passed.
  for (const CurveCase& c : cases) {
    EXPECT_NEAR(RefreshCurve({c.start, c.drive, c.end}).levelAt(c.share), c.level, 1e-9)
        << c.start << " -> " << c.drive << " ending at " << c.end << ", u = " << c.share;
  }
}

TEST(RefreshCurve, SharesWrapIntoTheirRefresh) {
  // Shares wrap into (0, 1], not [0, 1): 1.25 and −0.75 both give 0.25, and every whole number, 0
  // among them, gives 1.
  const double cases[][2] = {{0.25, 0.25}, {1.25, 0.25}, {-0.75, 0.25}, {0, 1}, {2, 1}, {-1, 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(shareOfRefresh(c[0]), c[1]) << c[0];
}

// Each level takes the low bits of an mt19937 draw, so the same seed always gives the same picture
// and a failure can be repeated.
PicturePlanes randomPicture(PlaneSize size, unsigned seed) {
  PicturePlanes planes(size);
  std::mt19937 random(seed);
  for (Level& level : planes.levels()) level = static_cast<Level>(random());
  return planes;
}

// Motion fields not set here keep their defaults, so the cases differ only in speed, duty, phase
// and scan-out.
ModelSetting settingOf(PanelSetting panel, int speed, double duty, double phase, double scanOut) {
  ModelSetting setting;
  setting.panel = panel;
  setting.motion.speed = speed;
  setting.motion.dutyPercent = duty;
  setting.motion.strobePhasePercent = phase;
  setting.motion.scanOutPercent = scanOut;
  return setting;
}

// An instant panel shows every moment of a refresh at the level the refresh ends at: a phase and
// a scan-out move nothing, so the picture is the model's own strobed one, byte for byte.
TEST(PhasedIntegration, InstantPanelGivesTheStrobedPictureAtEveryPhase) {
  const PlaneSize sizes[] = {{200, 100}, {37, 11}};
  const double phases[] = {0, 12.5, 37, 50, 99.9, 100};
  const double scanOuts[] = {0, 50, 90, 100};
  struct Motion {
    int speed;
    double duty;
    int overdrive;
  };
  const Motion motions[] = {{1, 100, 0},  {5, 20, 0}, {7, 33.3, 0},
                            {10, 100, 0}, {4, 5, 0},  {6, 62.5, 100}};
  for (const PlaneSize size : sizes) {
    const PicturePlanes source = randomPicture(size, 7);
    for (const Motion& motion : motions) {
      // Slider positions 3 and 2 are the ones whose table puts every fraction at 1 and reaches
      // every target at once (see the transition-table test). That holds even with the 100
      // overdrive of the last motion.
      const PanelSetting instant(3, 2, motion.overdrive);
      PictureRendering today;
      // The baseline has no strobe phase and no scan-out; every phased run below must match it
      // byte for byte.
      modelEngine().run(source, settingOf(instant, motion.speed, motion.duty, kNoStrobePhase, 0),
                        today);
      for (const double phase : phases) {
        for (const double scanOut : scanOuts) {
          PictureRendering phased;
          modelEngine().run(source, settingOf(instant, motion.speed, motion.duty, phase, scanOut),
                            phased);
          ASSERT_EQ(phased.displayed, today.displayed);
          ASSERT_EQ(phased.perceived, today.perceived)
              << size.width << " x " << size.height << " speed " << motion.speed << " duty "
              << motion.duty << " phase " << phase << " scan-out " << scanOut;
        }
      }
    }
  }
}

// The name is used as the test's name through the lambda at the end of the suite.
struct PhasedCase {
  const char* name;
  PanelSetting panel;
  int speed;
  double duty;
  double phase;
  double scanOut;
};

class PhasedAgainstDefinition : public testing::TestWithParam<PhasedCase> {};

// Every pixel of both planes is compared with the literal row simulation. This runs on one thread
// and on four, so splitting rows across threads must not change a single byte.
TEST_P(PhasedAgainstDefinition, EveryPixel) {
  const PhasedCase& c = GetParam();
  const PicturePlanes source = randomPicture({23, 9}, 3);
  const LevelTable& table = *modelEngine().tablesFor(c.panel).transition;
  for (const int threads : {1, 4}) {
    PictureRendering result;
    modelEngine().run(source, settingOf(c.panel, c.speed, c.duty, c.phase, c.scanOut), result,
                      {.progress = {}, .threads = threads});
    // The three colour planes are checked one row at a time.
    for (int p = 0; p < 3; ++p) {
      for (int y = 0; y < source.height(); ++y) {
        const literal::Row row = literal::simulatePhasedRow(
            source, table, c.speed, c.panel.overdrivePercent, c.duty, c.phase, c.scanOut, p, y);
        for (int x = 0; x < source.width(); ++x) {
          ASSERT_EQ(result.displayed.at(p, x, y), row.displayed[x]) << x << ", " << y;
          ASSERT_EQ(result.perceived.at(p, x, y), row.perceived[x]) << x << ", " << y;
        }
      }
    }
  }
}

// The cases cover an early flash and a late one, scan-out from 0 to 100, full duty, overdrive up
// to 120 and speeds from 2 to 23.
INSTANTIATE_TEST_SUITE_P(
    Panels, PhasedAgainstDefinition,
    testing::Values(PhasedCase{"SlowEarlyFlash", {12, 11}, 5, 20, 0, 0},
                    PhasedCase{"SlowLateFlashScanned", {12, 11}, 5, 20, 80, 90},
                    PhasedCase{"DefaultPanelFullDuty", {7, 8}, 3, 100, 30, 100},
                    PhasedCase{"FastNarrowFlash", {4, 3}, 9, 7.5, 55, 50},
                    PhasedCase{"UnderOneColumn", {9, 9}, 2, 30, 95, 100},
                    PhasedCase{"Overdriven", {10, 9, 120}, 6, 25, 10, 90},
                    PhasedCase{"OverdrivenFullSpeed", {8, 8, 50}, 23, 40, 100, 20}),
    [](const testing::TestParamInfo<PhasedCase>& info) { return std::string(info.param.name); });

// The phase is what moves the flash: a slow panel's picture changes with it, and a scan-out
// without a phase changes nothing.
TEST(PhasedIntegration, OnlyAPhaseChangesThePicture) {
  // All four runs share one slow panel, speed 5 and duty 20; they differ only in phase and
  // scan-out.
  const PicturePlanes source = randomPicture({40, 20}, 11);
  const PanelSetting slow(12, 11);
  PictureRendering today, scanned, early, late;
  modelEngine().run(source, settingOf(slow, 5, 20, kNoStrobePhase, 0), today);
  modelEngine().run(source, settingOf(slow, 5, 20, kNoStrobePhase, 90), scanned);
  modelEngine().run(source, settingOf(slow, 5, 20, 0, 90), early);
  modelEngine().run(source, settingOf(slow, 5, 20, 80, 90), late);
  // Scan-out alone, without a phase, leaves the perceived picture as it was.
  EXPECT_EQ(scanned.perceived, today.perceived);
  EXPECT_NE(early.perceived, late.perceived);
  EXPECT_NE(early.perceived, today.perceived);
  // A phase moves only what the eye integrates; the displayed picture stays that of the run
  // without a phase.
  EXPECT_EQ(early.displayed, today.displayed);
}

TEST(PhasedIntegration, RefusesTimingsOutOfRange) {
  const PicturePlanes source = randomPicture({8, 4}, 1);
  PictureRendering result;
  // Phase 101 is above 100, and scan-out −1 and 100.5 fall outside 0..100; each must make run
  // throw std::invalid_argument rather than render.
  const ModelSetting cases[] = {settingOf({7, 8}, 5, 20, 101, 0), settingOf({7, 8}, 5, 20, 50, -1),
                                settingOf({7, 8}, 5, 20, 50, 100.5)};
  for (const ModelSetting& setting : cases) {
    EXPECT_THROW(modelEngine().run(source, setting, result), std::invalid_argument);
  }
}

}  // namespace
}  // namespace tftsim
