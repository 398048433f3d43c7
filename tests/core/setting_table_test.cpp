// The table of settings and its grid: each row speaks for its setting, and the grid gives every
// combination of lists in the table's order.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/model_setting.h"
#include "core/setting_grid.h"
#include "core/setting_table.h"

namespace tftsim {
namespace {

// A row reads and writes its own field, its default is the model's, and checkSetting holds each
// row to its range, also rows it has no words of its own for.
TEST(SettingTable, EachRowIsItsSettingsFieldRangeAndDefault) {
  const ModelSetting defaults;
  for (const SettingRow& row : settingTable()) {
    SCOPED_TRACE(std::string(row.keyword));
    EXPECT_EQ(row.read(defaults), row.byDefault);
    EXPECT_EQ(&settingRow(row.keyword), &row);
    EXPECT_EQ(&settingRow(row.option), &row);
    for (const double value : {row.lowest, row.highest}) {
      ModelSetting setting;
      row.write(setting, value);
      EXPECT_EQ(row.read(setting), value);
      EXPECT_NO_THROW(checkRowValue(row, value));
    }
    EXPECT_THROW(checkRowValue(row, row.highest + 1), std::invalid_argument);
    EXPECT_THROW(checkRowValue(row, row.lowest - 1), std::invalid_argument);
  }
  EXPECT_THROW(settingRow("brightness"), std::out_of_range);
}

TEST(SettingTable, ChecksWholeNumbersAndSaysWhatIsWrong) {
  try {
    checkRowValue(settingRow("speed"), 6.5);
    FAIL() << "6.5 pixels per frame was taken";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Speed must be a whole number 1..1000, not 6.5");
  }
  try {
    checkRowValue(settingRow("duty"), 0.5);
    FAIL() << "a duty of 0.5 was taken";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Duty must be 1..100, not 0.5");
  }
  EXPECT_EQ(valueText(settingRow("duty"), 59.94), "59.94");
  EXPECT_EQ(rangeText(settingRow("gray_gray")), "3..12");
}

// A choice is held as its place among its names, and shown and checked by them.
TEST(SettingTable, AChoiceIsNamedByItsNames) {
  const SettingRow& row = settingRow("--direction");
  EXPECT_EQ(rangeText(row), "right|left|down|up");
  EXPECT_EQ(valueText(row, 2), "down");
  EXPECT_EQ(choiceValue(row, "up"), 3);
  EXPECT_FALSE(choiceValue(row, "Down"));
  ModelSetting setting;
  row.write(setting, *choiceValue(row, "left"));
  EXPECT_EQ(setting.motion.direction, Direction::Left);
  try {
    checkRowValue(row, 1.5);
    FAIL() << "a direction of 1.5 was taken";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Direction must be right|left|down|up, not 1.5");
  }
}

// A panel's real responses stand in place of the two positions, and a panel that came with a
// name loses it once a position is written over its response.
TEST(SettingTable, APositionWrittenOverARealResponseReplacesIt) {
  ModelSetting setting;
  setting.panel.grayResponse = 0.5f;
  setting.panel.name = "Office 27";
  settingRow("gray_gray").write(setting, 9);
  EXPECT_FALSE(setting.panel.grayResponse);
  EXPECT_TRUE(setting.panel.name.empty());
  EXPECT_EQ(setting.panel.grayGray, 9);
}

SettingAxis axisOf(const char* keyword, std::vector<double> values) {
  return {&settingRow(keyword), std::move(values), {}};
}

TEST(SettingGrid, GivesEveryCombinationTheLastAxisFastest) {
  const SettingGrid grid(ModelSetting{},
                         inTableOrder({axisOf("duty", {100, 50}), axisOf("speed", {1, 2, 3}),
                                       axisOf("black_gray", {2, 11})}));
  std::vector<ModelSetting> expected;
  for (const int speed : {1, 2, 3}) {
    for (const int blackGray : {2, 11}) {
      for (const double duty : {100.0, 50.0}) {
        ModelSetting setting;
        setting.motion.speed = speed;
        setting.panel.blackGray = blackGray;
        setting.motion.dutyPercent = duty;
        expected.push_back(setting);
      }
    }
  }
  EXPECT_EQ(grid.size(), expected.size());
  EXPECT_EQ(grid.settings(), expected);
  EXPECT_EQ(grid.valuesAt(7), (std::vector<std::size_t>{1, 1, 1}));
}

// Panels stand where the positions do, each bringing its overdrive, which an overdrive axis
// after them replaces.
TEST(SettingGrid, PanelsTakeThePositionsPlaceAndAnOverdriveAxisOverridesTheirs) {
  PanelSetting office;
  office.grayResponse = 0.5f;
  office.blackResponse = 0.4f;
  office.overdrivePercent = 60;
  office.name = "office";
  PanelSetting gaming = office;
  gaming.name = "gaming";
  const SettingAxis panels{nullptr, {}, {office, gaming}};
  const SettingGrid own(ModelSetting{}, inTableOrder({axisOf("speed", {4, 8}), panels}));
  EXPECT_EQ(own.at(1).panel, gaming);
  EXPECT_EQ(own.at(2).motion.speed, 8);
  EXPECT_EQ(own.at(2).panel.overdrivePercent, 60);
  const SettingGrid overridden(ModelSetting{},
                               inTableOrder({axisOf("overdrive", {0, 100}), panels}));
  EXPECT_EQ(overridden.axes().front().row, nullptr) << "panels come before the overdrive";
  EXPECT_EQ(overridden.at(0).panel.overdrivePercent, 0);
  EXPECT_EQ(overridden.at(3).panel.name, "gaming");
  EXPECT_EQ(overridden.at(3).panel.overdrivePercent, 100);
}

TEST(SettingGrid, RefusesAnAxisWithoutValuesOrWithOneOutOfRange) {
  EXPECT_THROW(SettingGrid(ModelSetting{}, {axisOf("speed", {})}), std::invalid_argument);
  EXPECT_THROW(SettingGrid(ModelSetting{}, {axisOf("overdrive", {0, 401})}), std::invalid_argument);
  EXPECT_THROW(SettingGrid(ModelSetting{}, {SettingAxis{nullptr, {}, {}}}), std::invalid_argument);
}

}  // namespace
}  // namespace tftsim
