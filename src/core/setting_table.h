#pragma once

// The settings a person gives, each declared once. A row names the setting's option, its Python
// keyword, its label, type, unit, range, default and one-line help, whether it can be a list (an
// axis of a contact sheet, a list of the sweep) and whether a panel file's value holds unless it
// is given. The command lines, the Python keywords and their help, the sheets' axes and the
// sweep's lists all read this table, so a new setting is one row here and its use in the model.
//
// The panel file itself (--panel, panel=) is not a row: it is a whole panel, not a number.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model_setting.h"

namespace tftsim {

enum class SettingType {
  Whole,    // a whole number
  Decimal,  // a decimal number such as 59.94
  Gamma,    // a decimal number, or the word srgb or none (light_curve.h)
  Choice,   // one of a few names, held as its place in the row's choices: "down" is 2
};

struct SettingRow {
  std::string_view option;   // "--speed"
  std::string_view keyword;  // "speed", the Python keyword and the sweep's CSV column
  std::string_view label;    // "Speed", as the window's label and a sheet's axis read
  SettingType type;
  std::string_view unit;  // "pixels per frame"; the words a value takes in help
  double lowest;
  double highest;
  double byDefault;       // below `lowest` for a setting that is off unless given
  std::string_view help;  // one line: what the setting is
  bool listable;          // may be a list: an axis of a sheet, a list of the sweep
  bool panelHolds;        // a panel file's value holds unless the setting is given
  bool replacedByPanel;   // a panel file gives this one; the two are not given together
  bool alwaysLabelled;    // a sheet names it even at its default (else only where it varies)
  std::string_view sheetMeaning;  // what the values are, for a sheet's subtitle; empty: obvious
  double (*read)(const ModelSetting&);
  /// Puts a value in; it must be in range.
  void (*write)(ModelSetting&, double);
  std::span<const std::string_view> choices = {};  // a Choice's names, in the order of its values

  bool contains(double value) const {
    return (value >= lowest && value <= highest) ||
           (type == SettingType::Gamma && (value == kNoGamma || value == kSrgbGamma));
  }
};

/// Every row, in the order of the sheets' axes and the sweep's columns.
std::span<const SettingRow> settingTable();

/// The row of a keyword ("speed") or of an option ("--speed"); std::out_of_range for another.
const SettingRow& settingRow(std::string_view keywordOrOption);

/// The value of a Choice's name ("down": 2); none for a name it does not have.
std::optional<double> choiceValue(const SettingRow& row, std::string_view name);

/// "1..1000", "1..100", "right|left|down|up": the row's range as help and messages give it.
std::string rangeText(const SettingRow& row);

/// A value as help, labels and messages show it: "5", "59.94", "down", "srgb"; "none" for a
/// default below the row's range, which a setting that is off unless given has.
std::string valueText(const SettingRow& row, double value);

/// That a value is in the row's range and, for whole numbers, whole: std::invalid_argument
/// otherwise, "Duty must be 1..100, not 0", named by the row's label.
void checkRowValue(const SettingRow& row, double value);

}  // namespace tftsim
