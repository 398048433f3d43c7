/*
 * Checks how a panel's per-frame responses are converted from the rate the panel was set at to the
 * rate a run uses. responseAtRate is pinned to exact single bit patterns. panelAtRate must return
 * a panel unchanged at its own rate, and must convert both responses when the rate differs.
 * runRateHz and runPanel choose the rate and the panel that a ModelSetting runs with. An engine
 * run at a converted rate must equal a run of the converted panel written out by hand. The
 * refresh-rate setting row and the conversion of pixels per second into whole pixels per frame are
 * checked last.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/engine.h"
#include "core/panel_file.h"
#include "core/panel_rate.h"
#include "core/picture_planes.h"
#include "core/setting_table.h"
#include "core/transition_table.h"

namespace tftsim {
namespace {

// The singles written out: any other rounding of the definition misses them.
struct ConversionCase {
  const char* name;
  float response;
  double panelHz;
  double hz;
  std::uint32_t expectedBits;
};

class ResponseAtRate : public testing::TestWithParam<ConversionCase> {};

// Comparing the bit patterns pins the exact single. The streamed float is shown only when the
// comparison fails.
TEST_P(ResponseAtRate, IsTheSingleOfItsDefinition) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(std::bit_cast<std::uint32_t>(responseAtRate(c.response, c.panelHz, c.hz)),
            c.expectedBits)
      << responseAtRate(c.response, c.panelHz, c.hz);
}

// The case names state the rules. A response of 1.0 stays 1.0 at any rate, and a panel run at its
// own rate keeps its single. Run a thousand times faster, the slowest response drops below the
// 0.01 that a file may hold.
INSTANTIATE_TEST_SUITE_P(
    Panels, ResponseAtRate,
    testing::Values(
        // 0.999414265, 0.944397926, 0.997974992, 0.909999967 (docs/model.md)
        ConversionCase{"Gray144At60", 0.955f, 144, 60, 0x3f7fd99d},
        ConversionCase{"Black144At60", 0.7f, 144, 60, 0x3f71c410},
        ConversionCase{"Gray144At72", 0.955f, 144, 72, 0x3f7f7b4a},
        ConversionCase{"Black144At72", 0.7f, 144, 72, 0x3f68f5c2},
        ConversionCase{"HalfAtTwiceTheRate", 0.5f, 60, 120, 0x3e95f61a},
        ConversionCase{"GrayGray7At144", 2.0f / 3.0f, 60, 144, 0x3ebc0e6f},
        ConversionCase{"InstantStaysInstant", 1.0f, 144, 60, 0x3f800000},
        ConversionCase{"OwnRateUnchanged", 0.955f, 144, 144, 0x3f747ae1},
        ConversionCase{"SlowestAtTheLowestRate", 0.01f, 1000, 1, 0x3f7ffd2c},
        ConversionCase{"FastestRateFallsBelowAFilesLowest", 0.01f, 1, 1000, 0x37289da5}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// Running at a higher rate must not underflow the response to zero. The result is not clamped back
// up to the file minimum of 0.01 either.
TEST(ResponseAtRate, NeverReachesNone) {
  const float slowest = responseAtRate(0.01f, 1, 1000);
  EXPECT_GT(slowest, 0.0f);
  EXPECT_LT(slowest, 0.01f);
}

// A panel read from text gets the file's rate as its setAtHz, which is 60 when the text gives
// none. That set rate is what later lets panelAtRate convert the panel.
PanelSetting filePanel(const char* text) { return parsePanelFile(text, "office.json").panel; }

// Converting to the panel's own rate must return the panel bit for bit. runRateHz falls back to
// the panel's 144 when the motion setting gives no rate.
TEST(PanelAtRate, AtItsOwnRateIsThePanelBitForBit) {
  const PanelSetting panel =
      filePanel(R"({"gray_response": 0.955, "black_response": 0.7, "refresh_rate_hz": 144})");
  EXPECT_EQ(panelAtRate(panel, 144), panel);
  ModelSetting setting{panel, {}};
  EXPECT_EQ(runRateHz(setting), 144);
  EXPECT_EQ(runPanel(setting), panel);
  EXPECT_EQ(transitionTableFor(runPanel(setting)), transitionTableFor(panel));
}

// Gray-Gray 7 and Black-Gray 8 read from a file are set at the default 60 Hz. At 144 Hz, each
// response is converted from 60 Hz and the result carries setAtHz 144. Its transition table must
// then differ from the unconverted one.
TEST(PanelAtRate, ConvertsBothResponsesAlsoOfSliderPositions) {
  const PanelSetting positions = filePanel(R"({"gray_gray": 7, "black_gray": 8})");
  const PanelSetting at144 = panelAtRate(positions, 144);
  EXPECT_EQ(*at144.grayResponse, responseAtRate(grayResponseOf(positions), 60, 144));
  EXPECT_EQ(*at144.blackResponse, responseAtRate(blackResponseOf(positions), 60, 144));
  EXPECT_EQ(at144.setAtHz, 144);
  EXPECT_NE(transitionTableFor(at144), transitionTableFor(positions));
}

// A panel built in code from two positions and an overdrive is used per refresh at any rate.
// Neither panelAtRate nor runPanel with a 144 Hz run changes it.
TEST(PanelAtRate, LeavesThePanelsPerRefreshAlone) {
  const PanelSetting sliders{7, 8, 40};
  EXPECT_EQ(panelAtRate(sliders, 144), sliders);
  ModelSetting setting{sliders, {}};
  setting.motion.refreshRateHz = 144;
  EXPECT_EQ(runPanel(setting), sliders);
}

// A 144 Hz panel run at 72 Hz is the panel of the converted responses: the same pictures.
TEST(PanelAtRate, A144HzPanelAt72HzRunsAsItsConvertedResponses) {
  const PanelSetting panel = filePanel(
      R"({"gray_response": 0.955, "black_response": 0.7, "overdrive_percent": 35,
          "refresh_rate_hz": 144})");
  // The expected panel holds the singles pinned by the Gray144At72 and Black144At72 cases above,
  // with the same overdrive of 35.
  PanelSetting converted;
  converted.grayResponse = std::bit_cast<float>(std::uint32_t{0x3f7f7b4a});
  converted.blackResponse = std::bit_cast<float>(std::uint32_t{0x3f68f5c2});
  converted.overdrivePercent = 35;

  // The left half gets a dark level that differs by channel. The right half gets a bright level
  // that falls by 3 per row. The edge at x = 32 therefore moves in every channel and row.
  PicturePlanes source(PlaneSize{64, 8});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 64; ++x) {
      for (int c = 0; c < 3; ++c) {
        source.at(c, x, y) = static_cast<Level>(x < 32 ? 20 + 7 * c : 230 - 3 * y);
      }
    }
  }
  ModelSetting at72{panel, {}};
  at72.motion.speed = 6;
  at72.motion.refreshRateHz = 72;
  ModelSetting asConverted{converted, {}};
  asConverted.motion.speed = 6;
  // This copy drops the run's rate, so the panel runs at its own 144 Hz. Its perceived picture
  // must differ from the 72 Hz run, which shows that the conversion had an effect.
  ModelSetting own = at72;
  own.motion.refreshRateHz.reset();

  PictureRendering run;
  PictureRendering expected;
  PictureRendering ownRate;
  modelEngine().run(source, at72, run);
  modelEngine().run(source, asConverted, expected);
  modelEngine().run(source, own, ownRate);
  EXPECT_EQ(run.perceived, expected.perceived);
  EXPECT_EQ(run.displayed, expected.displayed);
  EXPECT_NE(run.perceived, ownRate.perceived);
}

// The row is found under both its command-line name and its file name, and both lookups return the
// same object. Reading gives 60 for a default setting and the panel's 144 once a file panel is
// set. A value written to the run then takes precedence over the panel's rate.
TEST(RefreshRateRow, ReadsTheRunsRateAndHoldsAPanelsOwn) {
  const SettingRow& row = settingRow("--refresh-rate");
  EXPECT_EQ(&row, &settingRow("refresh_rate"));
  EXPECT_TRUE(row.panelHolds);
  ModelSetting setting;
  EXPECT_EQ(row.read(setting), 60);
  setting.panel = filePanel(R"({"gray_gray": 7, "black_gray": 8, "refresh_rate_hz": 144})");
  EXPECT_EQ(row.read(setting), 144);
  row.write(setting, 59.94);
  EXPECT_EQ(row.read(setting), 59.94);
  // The allowed range is 1..1000 Hz, the same as the file's refresh range, and 0.5 and 1000.5 fall
  // just outside it.
  EXPECT_THROW(checkRowValue(row, 0.5), std::invalid_argument);
  EXPECT_THROW(checkRowValue(row, 1000.5), std::invalid_argument);
}

struct PixelsCase {
  const char* name;
  double pixelsPerSecond;
  double hz;
  int speed;          // 0: refused
  const char* error;  // the message of a refusal
};

class PixelsPerSecond : public testing::TestWithParam<PixelsCase> {};

// Whole results must match exactly: 960 / 60 = 16, 1152 / 144 = 8 and 959.04 / 59.94 = 16. Every
// other case must throw invalid_argument with the exact message.
TEST_P(PixelsPerSecond, AreWholePixelsPerFrameOrNamedNearest) {
  const PixelsCase& c = GetParam();
  if (c.speed != 0) {
    EXPECT_EQ(speedOfPixelsPerSecond(c.pixelsPerSecond, c.hz), c.speed);
    return;
  }
  try {
    speedOfPixelsPerSecond(c.pixelsPerSecond, c.hz);
    ADD_FAILURE() << "taken";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), c.error);
  }
}

// A refusal names the neighbouring whole speeds and their pixels per second. For example, 960 /
// 144 = 6.67 lies between 6 × 144 = 864 and 7 × 144 = 1008. At 0.5 only speed 1 is offered, and at
// 1000.5 only speed 1000.
INSTANTIATE_TEST_SUITE_P(
    Speeds, PixelsPerSecond,
    testing::Values(
        PixelsCase{"At60", 960, 60, 16, ""}, PixelsCase{"At144", 1152, 144, 8, ""},
        PixelsCase{"AtADecimalRate", 959.04, 59.94, 16, ""},
        PixelsCase{"Between", 960, 144, 0,
                   "960 pixels per second is 6.67 pixels per frame at 144 Hz; the model moves "
                   "whole pixels: --speed 6 (864 px/s) or --speed 7 (1008 px/s)"},
        PixelsCase{"BelowOne", 30, 60, 0,
                   "30 pixels per second is 0.5 pixels per frame at 60 Hz; the model moves whole "
                   "pixels: --speed 1 (60 px/s) at the least"},
        PixelsCase{"PastTheFastest", 60030, 60, 0,
                   "60030 pixels per second is 1000.5 pixels per frame at 60 Hz; the model moves "
                   "whole pixels: --speed 1000 (60000 px/s) at the most"}),
    [](const testing::TestParamInfo<PixelsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tftsim
