#pragma once

// The table of settings (core/setting_table.h) on a command line: every row an option
// `--NAME VALUE`, or `--NAME LIST` where the program takes lists (a sheet, a sweep). The texts are
// kept as typed until the program knows whether lists are allowed, so that an option may come
// before the one that allows them.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "core/model_setting.h"
#include "core/setting_table.h"

namespace tftsim {

/// One value of a row, parsed and checked: a whole number or a decimal in the row's range.
/// Throws UsageError naming the option and its range.
double parseSettingValue(const SettingRow& row, const std::string& text);

/// A list of a row's values: for whole numbers values and ranges "1-3,7", for decimals values
/// separated by commas; no value twice. Throws UsageError.
std::vector<double> parseSettingList(const SettingRow& row, const std::string& text);

class SettingOptions {
 public:
  /// Declares an option for every row of the table but those named (by keyword).
  void declare(OptionParser& parser, const std::vector<std::string_view>& except = {});

  bool given(const SettingRow& row) const { return texts_.count(row.keyword) != 0; }
  bool given(std::string_view keyword) const { return given(settingRow(keyword)); }
  /// The first row given, in the table's order, of those whose keywords are named; none if none.
  const SettingRow* firstGiven(const std::vector<std::string_view>& keywords) const;

  /// The values given for a row, or its value in `defaults` when it is not given. A list only
  /// when `lists`; otherwise, where the program takes lists elsewhere (`listsWhere`, "with
  /// --sheet"), a list is a UsageError that says so, and where it takes none, a value that is
  /// not a number.
  std::vector<double> values(const SettingRow& row, const ModelSetting& defaults, bool lists,
                             std::string_view listsWhere = {}) const;

  /// The setting with each row given put in, one value each, on top of `base`.
  ModelSetting settingOver(ModelSetting base) const;

 private:
  std::map<std::string_view, std::string> texts_;
};

/// The most pixels per second: the fastest speed at the highest rate.
inline constexpr double kMostPixelsPerSecond = 1000.0 * 1000.0;

/// The values of --pixels-per-second PPS, or a LIST of them where `lists`: decimals over 0 and
/// at most kMostPixelsPerSecond. Throws UsageError.
std::vector<double> parsePixelsPerSecond(const std::string& text, bool lists);

/// The whole speed of a speed in pixels per second at a rate: UsageError naming the two nearest
/// whole speeds where it is not whole, or one out of the speeds 1..1000.
int speedOfPixelsPerSecondOption(double pixelsPerSecond, double hz);

/// The help line of --pixels-per-second.
std::string pixelsPerSecondHelp(bool lists, std::size_t column = 21);

/// What a program says of a row beyond the table, in its help.
struct SettingHelpNote {
  std::string_view range;   // the program's narrower range, in place of the row's
  std::string_view more;    // what follows the default, after a semicolon
  std::size_t column = 21;  // where the text begins, as in the program's other lines
};

/// The help line of a row as the programs print it: "  --speed N          motion in pixels
/// per frame, at most the picture's width, 1..1000 (default 5)", folded at 95 columns.
std::string settingHelp(const SettingRow& row, bool lists, const SettingHelpNote& note = {});

}  // namespace tftsim
