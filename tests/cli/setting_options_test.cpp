// The table's settings on a command line: values, lists where a program takes them, and help.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/setting_options.h"

namespace tftsim {
namespace {

// Declares the table's options on a fresh parser, leaving out black_gray, and builds argv with the
// program name first. arguments is a copy that lives for the whole call, so the pointers put in
// argv stay valid.
std::vector<std::string> parse(SettingOptions& settings, std::vector<std::string> arguments) {
  OptionParser parser("tftsim-try", "Usage: tftsim-try\n");
  settings.declare(parser, {"black_gray"});
  std::vector<char*> argv{const_cast<char*>("tftsim-try")};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return parser.parse(static_cast<int>(argv.size()), argv.data());
}

std::string usageErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const UsageError& error) {
    return error.message;
  }
  return "no error";
}

// Given options override base, and the rest keep base's values, as grayGray 4 shows. given() takes
// the row's underscore name, while the option uses its dashed form.
TEST(SettingOptions, EveryRowIsAnOptionAndTheRestKeepTheirDefaults) {
  SettingOptions settings;
  parse(settings, {"--speed=16", "--duty", "12.5", "--overdrive", "40"});
  ModelSetting base;
  base.panel.grayGray = 4;
  const ModelSetting setting = settings.settingOver(base);
  EXPECT_EQ(setting.motion.speed, 16);
  EXPECT_EQ(setting.motion.dutyPercent, 12.5);
  EXPECT_EQ(setting.panel.overdrivePercent, 40);
  EXPECT_EQ(setting.panel.grayGray, 4);
  EXPECT_TRUE(settings.given("duty"));
  EXPECT_FALSE(settings.given("gray_gray"));
  SettingOptions left;
  EXPECT_EQ(usageErrorOf([&] {
              parse(left, {"--black-gray", "3"});
            }),
            "unknown option '--black-gray'");
}

// With lists allowed, values expands ranges, and a row that was not given yields only its default
// (gray_gray 7). When a list is refused, the message carries the caller's context text.
TEST(SettingOptions, ListsOnlyWhereTheProgramTakesThem) {
  SettingOptions settings;
  parse(settings, {"--speed", "1-3,8", "--duty", "100,50"});
  const ModelSetting defaults;
  EXPECT_EQ(settings.values(settingRow("speed"), defaults, true),
            (std::vector<double>{1, 2, 3, 8}));
  EXPECT_EQ(settings.values(settingRow("duty"), defaults, true), (std::vector<double>{100, 50}));
  EXPECT_EQ(settings.values(settingRow("gray_gray"), defaults, true), (std::vector<double>{7}));
  EXPECT_EQ(
      usageErrorOf([&] { settings.values(settingRow("speed"), defaults, false, "with --sheet"); }),
      "--speed takes a list only with --sheet, not '1-3,8'");
  // A program that takes no lists says the text is not a number.
  EXPECT_EQ(usageErrorOf([&] { settings.settingOver(defaults); }),
            "--speed needs a whole number 1..1000, not '1-3,8'");
  EXPECT_EQ(usageErrorOf([] { parseSettingValue(settingRow("gray_gray"), "13"); }),
            "--gray-gray must be 3..12, not 13");
  // Duplicates are found by value, so 50 and 50.0 count as the same.
  EXPECT_EQ(usageErrorOf([] { parseSettingList(settingRow("duty"), "50,50.0"); }),
            "--duty names 50 twice");
}

// The option and its value name are padded to one column. The text folds onto lines indented to
// that column and ends with the range and default. For a list, the value name is LIST, the given
// range replaces the row's, and the note follows the default.
TEST(SettingOptions, HelpGivesTheRowsRangeAndDefaultFoldedUnderItsText) {
  const std::string line = settingHelp(settingRow("overdrive"), false);
  EXPECT_EQ(
      line,
      "  --overdrive PERCENT drive each pixel past its new level by PERCENT of the step, for a "
      "frame,\n"
      "                     as a monitor's overdrive does; 0 is off, 0..400 (default 0)\n");
  EXPECT_EQ(settingHelp(settingRow("speed"), true, {"1..10", "as the window", 22}),
            "  --speed LIST        motion in pixels per frame, at most the picture's width, 1..10\n"
            "                      (default 5); as the window\n");
}

}  // namespace
}  // namespace tftsim
