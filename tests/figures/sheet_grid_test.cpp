/*
 * Checks how SheetGrid lays a list of setting axes onto a sheet of tiles. The first axis with more
 * than one value runs across as columns. The other multi-valued axes run down as rows, with the
 * last changing fastest. A single-valued axis becomes a fixed label for the whole sheet. Helpers
 * build a three-axis grid and check the three settings of one tile, and the cases cover column,
 * row and tile labels, the duty axis, a custom axis, the thousand-tile limit and speeds labelled
 * per second when a rate is given.
 */
#include "figures/sheet_grid.h"

#include <gtest/gtest.h>

#include "figures/figure_error.h"

namespace tftsim {
namespace {

// Axes are passed in the order speed, gray-gray, black-gray, so speed is the first axis and
// black-gray the last, the fastest one down.
SheetGrid grid(const std::vector<int>& speeds, const std::vector<int>& grayGrays,
               const std::vector<int>& blackGrays) {
  return SheetGrid({speedAxis(speeds), grayGrayAxis(grayGrays), blackGrayAxis(blackGrays)});
}

// Only these three fields are compared; the duty is checked on its own where a test sets it.
void expectSettings(const ModelSetting& setting, int speed, int grayGray, int blackGray) {
  EXPECT_EQ(setting.motion.speed, speed);
  EXPECT_EQ(setting.panel.grayGray, grayGray);
  EXPECT_EQ(setting.panel.blackGray, blackGray);
}

TEST(SheetGrid, SpeedsRunAcrossAndTheOtherSettingsDownTheLastFastest) {
  // Three speeds go across, and 2 gray-gray × 2 black-gray values make 4 rows, so 3 × 4 = 12
  // tiles. Black-gray cycles fastest, so row 1 is gray-gray 3 with black-gray 8.
  const SheetGrid sheet = grid({1, 5, 10}, {3, 12}, {2, 8});
  EXPECT_EQ(sheet.columns(), 3);
  EXPECT_EQ(sheet.rows(), 4);
  EXPECT_EQ(sheet.tileCount(), 12u);
  expectSettings(sheet.settingAt(0, 0), 1, 3, 2);
  expectSettings(sheet.settingAt(2, 0), 10, 3, 2);
  // Row 1 is gray-gray index 0 and black-gray index 1, which gives (5, 3, 8).
  expectSettings(sheet.settingAt(1, 1), 5, 3, 8);
  // Row 2 is 2 / 2 = gray-gray index 1 and 2 % 2 = black-gray index 0.
  expectSettings(sheet.settingAt(0, 2), 1, 12, 2);
  expectSettings(sheet.settingAt(2, 3), 10, 12, 8);
  EXPECT_EQ(sheet.columnLabel(2), "Speed 10");
  // A row label has one line per axis that runs down, which is why rowLabelLines is 2.
  EXPECT_EQ(sheet.rowLabel(2), (std::vector<std::string>{"Gray-Gray 12", "Black-Gray 2"}));
  EXPECT_EQ(sheet.rowLabelLines(), 2);
  // Tile labels join every setting with a middle dot and bind each name to its value with a
  // no-break space, while column and row labels use plain spaces.
  EXPECT_EQ(sheet.tileLabel(1, 3),
            "Speed\u00a05 \u00b7 Gray-Gray\u00a012 \u00b7 Black-Gray\u00a08");
  EXPECT_TRUE(sheet.fixedLabels().empty());
}

TEST(SheetGrid, ASettingOfOneValueIsFixedForTheSheet) {
  // Gray-gray has a single value, so it leaves the rows. Black-gray alone makes 2 rows, and
  // gray-gray moves to fixedLabels.
  const SheetGrid sheet = grid({1, 2, 3, 4}, {7}, {2, 8});
  EXPECT_EQ(sheet.columns(), 4);
  EXPECT_EQ(sheet.rows(), 2);
  EXPECT_EQ(sheet.rowLabel(1), std::vector<std::string>{"Black-Gray 8"});
  EXPECT_EQ(sheet.fixedLabels(), std::vector<std::string>{"Gray-Gray 7"});
  expectSettings(sheet.settingAt(3, 1), 4, 7, 8);
}

TEST(SheetGrid, TheFirstSettingOfSeveralValuesRunsAcross) {
  // Speed has one value, so gray-gray, the first axis with several, takes the columns and speed
  // becomes fixed.
  const SheetGrid sheet = grid({6}, {3, 4, 5}, {2, 8});
  EXPECT_EQ(sheet.columns(), 3);
  EXPECT_EQ(sheet.rows(), 2);
  EXPECT_EQ(sheet.columnLabel(0), "Gray-Gray 3");
  EXPECT_EQ(sheet.fixedLabels(), std::vector<std::string>{"Speed 6"});
  expectSettings(sheet.settingAt(2, 1), 6, 5, 8);
}

TEST(SheetGrid, OneValueOfEachIsOneTile) {
  // With one value on every axis, speed still labels column 0 and the others are fixed, so the row
  // label is empty.
  const SheetGrid sheet = grid({5}, {7}, {8});
  EXPECT_EQ(sheet.tileCount(), 1u);
  EXPECT_EQ(sheet.columnLabel(0), "Speed 5");
  EXPECT_TRUE(sheet.rowLabel(0).empty());
  EXPECT_EQ(sheet.fixedLabels(), (std::vector<std::string>{"Gray-Gray 7", "Black-Gray 8"}));
}

// The duty joins as the last axis: down, the fastest, when speeds run across; its labels keep
// each setting whole (no-break spaces), so that a wrapped tile label breaks between settings.
TEST(SheetGrid, TheDutyIsOneMoreAxisInPercent) {
  // Black-gray is fixed, so the rows are 2 gray-gray × 3 duty = 6. Row 2 is gray-gray index 0 and
  // duty index 2, which is 12.5.
  const SheetGrid sheet(
      {speedAxis({4, 10}), grayGrayAxis({3, 12}), blackGrayAxis({8}), dutyAxis({100, 50, 12.5})});
  EXPECT_EQ(sheet.columns(), 2);
  EXPECT_EQ(sheet.rows(), 6);
  const ModelSetting settings = sheet.settingAt(1, 2);
  expectSettings(settings, 10, 3, 8);
  EXPECT_EQ(settings.motion.dutyPercent, 12.5);
  // Row 3 is 3 / 3 = gray-gray index 1 (12) and 3 % 3 = duty index 0 (100).
  EXPECT_EQ(sheet.settingAt(0, 3).motion.dutyPercent, 100);
  EXPECT_EQ(sheet.settingAt(0, 3).panel.grayGray, 12);
  // Row 4 is gray-gray 12 with duty index 1, 50. The percent sign stays bound by a no-break space
  // even in a row label.
  EXPECT_EQ(sheet.rowLabel(4), (std::vector<std::string>{"Gray-Gray 12", "Duty 50\u00a0%"}));
  EXPECT_EQ(sheet.tileLabel(1, 2),
            "Speed\u00a010 \u00b7 Gray-Gray\u00a03 \u00b7 Black-Gray\u00a08 \u00b7 "
            "Duty\u00a012.5\u00a0%");
  // Only the duty axis adds a meaning to this sheet.
  EXPECT_EQ(sheet.meanings(),
            std::vector<std::string>{"duty: the share of each frame that the backlight is lit"});

  // With one speed the duty may run across, so that hold and strobe stand side by side.
  const SheetGrid across({speedAxis({8}), dutyAxis({100, 50, 25})});
  // Three duties across and a single fixed speed leave one row.
  EXPECT_EQ(across.columns(), 3);
  EXPECT_EQ(across.rows(), 1);
  EXPECT_EQ(across.columnLabel(2), "Duty 25\u00a0%");
  EXPECT_EQ(across.settingAt(2, 0).motion.dutyPercent, 25);
  EXPECT_EQ(across.fixedLabels(), std::vector<std::string>{"Speed 8"});
}

// Another setting joins as one more axis, and the limit counts every combination.
TEST(SheetGrid, AtMostAThousandTilesWhateverTheAxes) {
  // ten holds 1 to 10. Three such axes make exactly 1,000 tiles, which the limit still allows.
  std::vector<int> ten(10);
  for (int i = 0; i < 10; ++i) ten[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(grid(ten, ten, ten).tileCount(), 1000u);

  // A custom axis has a name, value labels and a function that edits the setting for value index
  // i. Here the function adds the index to the speed.
  SheetAxis extra{"Extra", {"a", "b"}, [](ModelSetting& s, std::size_t i) {
                    s.motion.speed += static_cast<int>(i);
                  }};
  const SheetGrid small({speedAxis({1, 5}), extra});
  EXPECT_EQ(small.rows(), 2);
  // Column 1 sets speed 5, then row 1 of the extra axis adds its index 1, which gives 6.
  EXPECT_EQ(small.settingAt(1, 1).motion.speed, 6);
  EXPECT_EQ(small.tileLabel(1, 1), "Speed\u00a05 \u00b7 Extra\u00a0b");
  // Either two-valued fourth axis doubles 1,000 to 2,000 tiles. The constructor must throw
  // FigureLimitError naming both counts.
  for (const SheetAxis& more : {extra, dutyAxis({100, 50})}) {
    SCOPED_TRACE(more.name);
    try {
      SheetGrid({speedAxis(ten), grayGrayAxis(ten), blackGrayAxis(ten), more});
      ADD_FAILURE() << "2,000 tiles taken";
    } catch (const FigureLimitError& error) {
      EXPECT_EQ(std::string(error.what()),
                "a sheet holds at most 1,000 tiles, one per combination; these lists make 2,000");
    }
  }
}

// Speeds given in pixels per second at one rate: labelled so, each the speed times the rate; the
// same grid without the rate keeps its labels in pixels per frame.
TEST(SheetGrid, SpeedsGivenInPixelsPerSecondAreLabelledSo) {
  struct Case {
    std::vector<double> speeds;
    std::vector<double> blackGrays;
    double hz;
    std::string firstLabel;  // the column's, or the fixed one's for a single speed
    std::string tileLabel;   // of the first tile
    std::string perFrame;    // the first label without the rate
  };
  // The rate labels follow from speed × rate: 8 × 60 = 480, 7 × 144 = 1008, 16 × 59.94 = 959.04.
  // In the second case the one speed is fixed, so the tile label shows black-gray.
  const std::vector<Case> cases = {
      {{8, 16, 32}, {8}, 60, "Speed 480\u00a0px/s", "Speed\u00a0480\u00a0px/s", "Speed 8"},
      {{7},
       {2, 8},
       144,
       "Speed 1008\u00a0px/s",
       "Speed\u00a01008\u00a0px/s \u00b7 Black-Gray\u00a02",
       "Speed 7"},
      {{16, 1}, {8}, 59.94, "Speed 959.04\u00a0px/s", "Speed\u00a0959.04\u00a0px/s", "Speed 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLabel);
    // Each SettingAxis takes a row of the setting table by key, plus its values. Black-gray
    // becomes an axis only with several values; otherwise ModelSetting's default stays.
    std::vector<SettingAxis> axes{{&settingRow("speed"), c.speeds, {}}};
    if (c.blackGrays.size() > 1) axes.push_back({&settingRow("black_gray"), c.blackGrays, {}});
    const SettingGrid settings(ModelSetting{}, axes);
    // With a rate the labels are per second and speedPerSecondAtHz returns that rate. Without a
    // rate the labels stay per frame and it returns nullopt.
    const SheetGrid perSecond = sheetGridOf(settings, c.hz);
    const SheetGrid perFrame = sheetGridOf(settings);
    const bool across = c.speeds.size() > 1;
    // With a single speed the first label is read from the fixed labels instead of a column.
    EXPECT_EQ(across ? perSecond.columnLabel(0) : perSecond.fixedLabels().front(), c.firstLabel);
    EXPECT_EQ(across ? perFrame.columnLabel(0) : perFrame.fixedLabels().front(), c.perFrame);
    EXPECT_EQ(perSecond.tileLabel(0, 0), c.tileLabel);
    EXPECT_EQ(perSecond.speedPerSecondAtHz(), c.hz);
    EXPECT_EQ(perFrame.speedPerSecondAtHz(), std::nullopt);
    // The tiles are the same settings either way.
    ASSERT_EQ(perSecond.tileCount(), perFrame.tileCount());
    for (int column = 0; column < perSecond.columns(); ++column) {
      for (int row = 0; row < perSecond.rows(); ++row) {
        EXPECT_EQ(perSecond.settingAt(column, row), perFrame.settingAt(column, row));
        // The setting keeps the per-frame speed as an int whatever the label says. The column
        // picks the speed only when speeds run across.
        EXPECT_EQ(perSecond.settingAt(column, row).motion.speed,
                  static_cast<int>(c.speeds[static_cast<std::size_t>(across ? column : 0)]));
      }
    }
  }
}

}  // namespace
}  // namespace tftsim
