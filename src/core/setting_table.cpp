/*
 * Holds the fixed table of settings that the front ends read, with the lookups, value texts and
 * range checks built on one row. Each row carries capture-free lambdas as its read and write
 * function pointers, so a caller moves any setting into or out of a ModelSetting as a double. The
 * writers of the panel's slider rows also drop the panel's own response and name, and the
 * refresh-rate writer folds a rate equal to the panel's own back to none. checkRowValue builds its
 * message from rangeText, which renders the bounds through valueText.
 */
#include "setting_table.h"

#include <array>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "panel_file.h"
#include "panel_rate.h"

namespace tftsim {
namespace {

// Truncates towards zero; checkRowValue rejects a fraction for Whole and Choice rows before a
// write should see one.
int whole(double value) { return static_cast<int>(value); }

// The order of the rows is the order of the sheets' axes and the sweep's columns, and placeOf in
// setting_grid.cpp sorts axes by it.
constexpr std::array<SettingRow, 11> kRows{{
    {.option = "--speed",
     .keyword = "speed",
     .label = "Speed",
     .type = SettingType::Whole,
     .unit = "pixels per frame",
     .lowest = kModelSpeedRange.min,
     .highest = kModelSpeedRange.max,
     .byDefault = 5,
     .help = "motion in pixels per frame, at most the picture's width",
     .listable = true,
     .panelHolds = false,
     .replacedByPanel = false,
     .alwaysLabelled = true,
     .sheetMeaning = "",
     .read = [](const ModelSetting& s) -> double { return s.motion.speed; },
     .write = [](ModelSetting& s, double v) { s.motion.speed = whole(v); }},
    {.option = "--gray-gray",
     .keyword = "gray_gray",
     .label = "Gray-Gray",
     .type = SettingType::Whole,
     .unit = "slider position",
     .lowest = kGrayGrayRange.min,
     .highest = kGrayGrayRange.max,
     .byDefault = 7,
     .help = "Gray-Gray slider position",
     .listable = true,
     .panelHolds = false,
     .replacedByPanel = true,
     .alwaysLabelled = true,
     .sheetMeaning = "",
     .read = [](const ModelSetting& s) -> double { return s.panel.grayGray; },
     .write =
         [](ModelSetting& s, double v) {
           // A slider position replaces the panel's own response and name, so the setting is run
           // from the slider and is no longer shown as the panel file.
           s.panel.grayGray = whole(v);
           s.panel.grayResponse.reset();
           s.panel.name.clear();
         }},
    {.option = "--black-gray",
     .keyword = "black_gray",
     .label = "Black-Gray",
     .type = SettingType::Whole,
     .unit = "slider position",
     .lowest = kBlackGrayRange.min,
     .highest = kBlackGrayRange.max,
     .byDefault = 8,
     .help = "Black-Gray slider position",
     .listable = true,
     .panelHolds = false,
     .replacedByPanel = true,
     .alwaysLabelled = true,
     .sheetMeaning = "",
     .read = [](const ModelSetting& s) -> double { return s.panel.blackGray; },
     .write =
         [](ModelSetting& s, double v) {
           // As with Gray-Gray: the slider's value governs the black response from here on.
           s.panel.blackGray = whole(v);
           s.panel.blackResponse.reset();
           s.panel.name.clear();
         }},
    {.option = "--overdrive",
     .keyword = "overdrive",
     .label = "Overdrive",
     .type = SettingType::Whole,
     .unit = "percent",
     .lowest = kOverdriveRange.min,
     .highest = kOverdriveRange.max,
     .byDefault = 0,
     .help = "drive each pixel past its new level by PERCENT of the step, for a frame, as a "
             "monitor's overdrive does; 0 is off",
     .listable = true,
     .panelHolds = true,
     .replacedByPanel = false,
     .alwaysLabelled = false,
     .sheetMeaning = "overdrive: how far past each new level the controller drives the panel",
     .read = [](const ModelSetting& s) -> double { return s.panel.overdrivePercent; },
     .write = [](ModelSetting& s, double v) { s.panel.overdrivePercent = whole(v); }},
    {.option = "--duty",
     .keyword = "duty",
     .label = "Duty",
     .type = SettingType::Decimal,
     .unit = "percent",
     .lowest = kLowestDuty,
     .highest = kFullDuty,
     .byDefault = kFullDuty,
     .help = "share of each frame that the backlight is lit, decimals allowed",
     .listable = true,
     .panelHolds = false,
     .replacedByPanel = false,
     .alwaysLabelled = false,
     .sheetMeaning = "duty: the share of each frame that the backlight is lit",
     .read = [](const ModelSetting& s) -> double { return s.motion.dutyPercent; },
     .write = [](ModelSetting& s, double v) { s.motion.dutyPercent = v; }},
    {.option = "--refresh-rate",
     .keyword = "refresh_rate",
     .label = "Refresh rate",
     .type = SettingType::Decimal,
     .unit = "Hz",
     .lowest = kLowestRefreshRateHz,
     .highest = kHighestRefreshRateHz,
     .byDefault = kDefaultRefreshRateHz,
     .help = "refreshes per second, decimals allowed; a panel file runs at its own unless it is "
             "given, converted to this one",
     .listable = true,
     .panelHolds = true,
     .replacedByPanel = false,
     .alwaysLabelled = false,
     .sheetMeaning = "refresh rate: the refreshes per second a panel file's responses are "
                     "converted to",
     .read = [](const ModelSetting& s) -> double { return runRateHz(s); },
     .write =
         [](ModelSetting& s, double v) {
           // The panel's own rate is no rate given: settings that run alike compare equal.
           s.motion.refreshRateHz = v;
           // A panel with no rate of its own compares with the default rate. For example, writing
           // the default rate to such a panel leaves refreshRateHz empty, so that setting compares
           // equal to one that was never given a rate.
           if (v == s.panel.setAtHz.value_or(kDefaultRefreshRateHz)) {
             s.motion.refreshRateHz.reset();
           }
         }},
    {.option = "--direction",
     .keyword = "direction",
     .label = "Direction",
     .type = SettingType::Choice,
     .unit = "direction",
     .lowest = 0,
     .highest = kDirectionNames.size() - 1,
     .byDefault = 0,
     .help = "which way the picture moves",
     .listable = true,
     .panelHolds = false,
     .replacedByPanel = false,
     .alwaysLabelled = false,
     .sheetMeaning = "",
     .read = [](const ModelSetting& s) -> double { return static_cast<int>(s.motion.direction); },
     .write = [](ModelSetting& s, double v) { s.motion.direction = static_cast<Direction>(v); },
     .choices = kDirectionNames},
    {.option = "--scan-out",
     .keyword = "scan_out",
     .label = "Scan-out",
     .type = SettingType::Decimal,
     .unit = "percent",
     .lowest = 0,
     .highest = 100,
     .byDefault = 0,
     .help = "share of each refresh over which the rows are refreshed, top to bottom",
     .listable = true,
     .panelHolds = false,
     .replacedByPanel = false,
     .alwaysLabelled = false,
     .sheetMeaning = "scan-out: the share of a refresh over which the rows are refreshed",
     .read = [](const ModelSetting& s) -> double { return s.motion.scanOutPercent; },
     .write = [](ModelSetting& s, double v) { s.motion.scanOutPercent = v; }},
    {.option = "--strobe-phase",
     .keyword = "strobe_phase",
     .label = "Strobe phase",
     .type = SettingType::Decimal,
     .unit = "percent",
     .lowest = 0,
     .highest = 100,
     .byDefault = kNoStrobePhase,
     .help = "when the backlight flashes, after the top row's refresh begins",
     .listable = true,
     .panelHolds = false,
     .replacedByPanel = false,
     .alwaysLabelled = false,
     .sheetMeaning = "strobe phase: when in each refresh the backlight flashes",
     .read = [](const ModelSetting& s) -> double { return s.motion.strobePhasePercent; },
     .write = [](ModelSetting& s, double v) { s.motion.strobePhasePercent = v; }},
    {.option = "--gamma",
     .keyword = "gamma",
     .label = "Gamma",
     .type = SettingType::Gamma,
     .unit = "gamma",
     .lowest = kLowestGamma,
     .highest = kHighestGamma,
     .byDefault = kNoGamma,
     .help = "the display's curve by which the eye adds light: a gamma, decimals allowed, or "
             "srgb for the sRGB curve",
     .listable = true,
     .panelHolds = false,
     .replacedByPanel = false,
     .alwaysLabelled = false,
     .sheetMeaning = "gamma: the display's curve by which the eye adds light",
     .read = [](const ModelSetting& s) -> double { return s.motion.gamma; },
     .write = [](ModelSetting& s, double v) { s.motion.gamma = v; }},
    {.option = "--overdrive-mode",
     .keyword = "overdrive_mode",
     .label = "Overdrive mode",
     .type = SettingType::Choice,
     .unit = "mode",
     .lowest = 0,
     .highest = kOverdriveModeNames.size() - 1,
     .byDefault = 0,
     .help = "whether a panel file's overdrive is retuned at another refresh rate than its own",
     .listable = true,
     .panelHolds = false,
     .replacedByPanel = false,
     .alwaysLabelled = false,
     .sheetMeaning = "overdrive mode: fixed keeps the strength at every rate, variable retunes it",
     .read = [](const ModelSetting& s) -> double {
       // A Choice reads back as its place in choices, the number that valueText and choiceValue
       // use.
       return static_cast<int>(s.panel.overdriveMode);
     },
     .write = [](ModelSetting& s,
                 double v) { s.panel.overdriveMode = static_cast<OverdriveMode>(v); },
     .choices = kOverdriveModeNames},
}};

}  // namespace

// The span refers to the static array, so row addresses stay the same for the whole run and can be
// compared by pointer.
std::span<const SettingRow> settingTable() { return kRows; }

// A linear search that returns the first row whose keyword or option matches exactly; the match is
// case-sensitive, and a name that is neither throws.
const SettingRow& settingRow(std::string_view keywordOrOption) {
  for (const SettingRow& row : kRows) {
    if (row.keyword == keywordOrOption || row.option == keywordOrOption) {
      return row;
    }
  }
  throw std::out_of_range("no setting is called " + std::string(keywordOrOption));
}

namespace {

// Fifteen significant digits give the shortest default form of values such as 59.94 without the
// binary tail a longer precision shows.
std::string decimal(double value) {
  std::ostringstream text;
  text.precision(15);
  text << value;
  return text.str();
}

}  // namespace

// Returns the index as a double so it can go straight to the row's write; a row with no choices
// always gives none.
std::optional<double> choiceValue(const SettingRow& row, std::string_view name) {
  for (std::size_t i = 0; i < row.choices.size(); ++i) {
    if (row.choices[i] == name) return static_cast<double>(i);
  }
  return std::nullopt;
}

// The order of the checks matters: the gamma words come first because they may lie outside the
// numeric range, and only then does anything below lowest read as none.
std::string valueText(const SettingRow& row, double value) {
  if (row.type == SettingType::Gamma && (value == kNoGamma || value == kSrgbGamma)) {
    return value == kNoGamma ? "none" : "srgb";
  }
  // Only a default lies outside its range: a setting that is off unless given.
  if (value < row.lowest) return "none";
  // Only a whole value in range indexes choices; any other falls through to the number, so the
  // index never leaves the span.
  if (row.type == SettingType::Choice && row.contains(value) && std::floor(value) == value) {
    return std::string(row.choices[static_cast<std::size_t>(value)]);
  }
  // A Whole row prints its integer part, so 5.0 shows as 5 and not 5.00000000000000.
  return row.type == SettingType::Whole ? std::to_string(static_cast<long long>(value))
                                        : decimal(value);
}

// A Choice lists its names joined by '|'; any other row shows its bounds through valueText, so a
// lowest below a row's own range would read as none.
std::string rangeText(const SettingRow& row) {
  if (row.type == SettingType::Choice) {
    std::string names;
    for (const std::string_view name : row.choices) {
      if (!names.empty()) names += '|';
      names += name;
    }
    return names;
  }
  // Only a Gamma row adds its two word forms, which contains() accepts outside the numeric range.
  return valueText(row, row.lowest) + ".." + valueText(row, row.highest) +
         (row.type == SettingType::Gamma ? ", srgb or none" : "");
}

// Only Whole and Choice values must be whole: for Speed, 2.5 has floor 2, which is not 2.5, so it
// throws "Speed must be a whole number <range>, not 2.5".
void checkRowValue(const SettingRow& row, double value) {
  const bool whole = row.type == SettingType::Decimal || row.type == SettingType::Gamma ||
                     std::floor(value) == value;
  // Every comparison with NaN is false, so contains() rejects it and it never reaches the floor
  // test's result alone.
  if (!row.contains(value) || !whole) {  // NaN is in no range
    throw std::invalid_argument(std::string(row.label) + " must be " +
                                (row.type == SettingType::Whole ? "a whole number " : "") +
                                rangeText(row) + ", not " + decimal(value));
  }
}

}  // namespace tftsim
