#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/engine.h"
#include "core/panel_rate.h"
#include "core/picture_planes.h"
#include "core/setting_table.h"

namespace tftsim {
namespace {

// A panel file's panel: GrayResponse at its own rate, overdrive, in the variable mode.
PanelSetting variablePanel(float gray, double ownHz, int overdrive) {
  PanelSetting panel;
  panel.grayResponse = gray;
  panel.blackResponse = 0.7f;
  panel.setAtHz = ownHz;
  panel.overdrivePercent = overdrive;
  panel.overdriveMode = OverdriveMode::Variable;
  return panel;
}

// The strength written out from its definition, the responses' singles taken from the
// conversion: OD * (1 / G_H - 1) / (1 / G_0 - 1), the nearest whole number, at most 400.
// std::nearbyint rounds in the default mode, halves to even.
int definition(float own, double ownHz, double hz, int overdrive) {
  if (own == 1.0f) return overdrive;  // no step left to cover: 0 / 0
  const double atRate = 1 - std::pow(1 - static_cast<double>(own), ownHz / hz);
  const float single = static_cast<float>(atRate);
  const double exact =
      overdrive * (1 / static_cast<double>(single) - 1) / (1 / static_cast<double>(own) - 1);
  return static_cast<int>(std::min(400.0, std::nearbyint(exact)));
}

struct StrengthCase {
  const char* name;
  float gray;
  double ownHz;
  double hz;
  int overdrive;
  int expected;  // worked out by hand from the responses' singles
};

class VariableOverdrive : public testing::TestWithParam<StrengthCase> {};

TEST_P(VariableOverdrive, IsTheStrengthOfItsDefinition) {
  const StrengthCase& c = GetParam();
  const PanelSetting panel = variablePanel(c.gray, c.ownHz, c.overdrive);
  EXPECT_EQ(overdriveAtRate(panel, c.hz), c.expected);
  EXPECT_EQ(definition(c.gray, c.ownHz, c.hz, c.overdrive), c.expected);
  // The run's panel drives at it; the fixed mode keeps the strength given.
  EXPECT_EQ(panelAtRate(panel, c.hz).overdrivePercent, c.expected);
  PanelSetting fixed = panel;
  fixed.overdriveMode = OverdriveMode::Fixed;
  EXPECT_EQ(overdriveAtRate(fixed, c.hz), c.overdrive);
  EXPECT_EQ(panelAtRate(fixed, c.hz).overdrivePercent, c.overdrive);
}

INSTANTIATE_TEST_SUITE_P(
    PanelsAndRates, VariableOverdrive,
    testing::Values(
        // G_0 0.5: at 120 Hz G_H 0.29289323, 1 / G_H - 1 = 2.4142; at 30 Hz 0.75 gives 1/3.
        StrengthCase{"HalfAtTwiceTheRate", 0.5f, 60, 120, 100, 241},
        StrengthCase{"HalfAtTwiceTheRateRoundsUp", 0.5f, 60, 120, 50, 121},
        StrengthCase{"HalfAtHalfTheRate", 0.5f, 60, 30, 100, 33},
        StrengthCase{"AThirdOf300Is100", 0.5f, 60, 30, 300, 100},
        StrengthCase{"HalfAtFourTimesTheRate", 0.5f, 60, 240, 50, 264},
        StrengthCase{"CappedAtTheStrengthsTop", 0.5f, 60, 240, 100, 400},
        // A fast 144 Hz panel slowed to 48..120 Hz needs far less.
        StrengthCase{"Fast144At60", 0.955f, 144, 60, 100, 1},
        StrengthCase{"Fast144At72", 0.955f, 144, 72, 100, 4},
        StrengthCase{"Fast144At48FallsToNone", 0.955f, 144, 48, 200, 0},
        StrengthCase{"Mid144At48", 0.6f, 144, 48, 100, 10},
        StrengthCase{"Mid144At60", 0.6f, 144, 60, 100, 19},
        StrengthCase{"Mid144At100", 0.6f, 144, 100, 100, 55},
        StrengthCase{"Mid144At120", 0.6f, 144, 120, 100, 75},
        StrengthCase{"Slow60At144", 0.3f, 60, 144, 40, 107},
        StrengthCase{"NoOverdriveStaysNone", 0.6f, 144, 60, 0, 0},
        StrengthCase{"AtItsOwnRate", 0.6f, 144, 144, 100, 100},
        StrengthCase{"AnInstantPanelKeepsIt", 1.0f, 144, 60, 70, 70}),
    [](const testing::TestParamInfo<StrengthCase>& info) { return info.param.name; });

// A small picture with edges between gray levels, where overdrive acts.
PicturePlanes grayEdges() {
  PicturePlanes source(PlaneSize{48, 4});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 48; ++x) {
      for (int c = 0; c < 3; ++c) {
        source.at(c, x, y) = static_cast<Level>(x % 24 < 12 ? 60 + 10 * c : 190 - 20 * y);
      }
    }
  }
  return source;
}

PictureRendering runOf(const PanelSetting& panel, std::optional<double> hz) {
  ModelSetting setting{panel, {}};
  setting.motion.speed = 4;
  setting.motion.refreshRateHz = hz;
  PictureRendering result;
  modelEngine().run(grayEdges(), setting, result);
  return result;
}

// For the sliders' panels, which are per refresh, and at a panel's own rate the modes are one.
TEST(VariableOverdrive, IsTheFixedOneForSliderPanelsAndAtThePanelsOwnRate) {
  PanelSetting sliders{7, 8, 60};
  PanelSetting ownRate = variablePanel(0.6f, 144, 60);
  for (const std::optional<double> hz : {std::optional<double>{}, std::optional<double>{144}}) {
    for (PanelSetting* panel : {&sliders, &ownRate}) {
      PanelSetting fixed = *panel;
      fixed.overdriveMode = OverdriveMode::Fixed;
      panel->overdriveMode = OverdriveMode::Variable;
      const PictureRendering variableRun = runOf(*panel, hz);
      const PictureRendering fixedRun = runOf(fixed, hz);
      EXPECT_EQ(variableRun.perceived, fixedRun.perceived);
      EXPECT_EQ(variableRun.displayed, fixedRun.displayed);
    }
  }
  EXPECT_EQ(overdriveAtRate(sliders, 48), 60);
}

// At another rate the variable run is the fixed run of the retuned strength, and not the fixed
// run of the strength given.
TEST(VariableOverdrive, RunsAsTheFixedModeAtTheRetunedStrength) {
  const PanelSetting variable = variablePanel(0.6f, 144, 100);
  PanelSetting retuned = variable;
  retuned.overdriveMode = OverdriveMode::Fixed;
  retuned.overdrivePercent = 19;  // at 60 Hz, as above
  PanelSetting given = variable;
  given.overdriveMode = OverdriveMode::Fixed;
  const PictureRendering variableRun = runOf(variable, 60);
  EXPECT_EQ(variableRun.perceived, runOf(retuned, 60).perceived);
  EXPECT_NE(variableRun.perceived, runOf(given, 60).perceived);
}

TEST(OverdriveModeRow, NamesTheModesAndSetsThePanels) {
  const SettingRow& row = settingRow("--overdrive-mode");
  EXPECT_EQ(&row, &settingRow("overdrive_mode"));
  EXPECT_EQ(rangeText(row), "fixed|variable");
  EXPECT_EQ(choiceValue(row, "variable"), 1);
  EXPECT_EQ(choiceValue(row, "both"), std::nullopt);
  ModelSetting setting;
  EXPECT_EQ(valueText(row, row.read(setting)), "fixed");
  EXPECT_EQ(row.read(setting), row.byDefault);
  row.write(setting, 1);
  EXPECT_EQ(setting.panel.overdriveMode, OverdriveMode::Variable);
  EXPECT_THROW(checkRowValue(row, 2), std::invalid_argument);
}

}  // namespace
}  // namespace tftsim
