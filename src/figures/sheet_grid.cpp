/*
 * Builds the axes of a contact sheet and maps tile positions to settings. Each SheetAxis carries
 * its labels and an apply function; sheetGridOf turns a SettingGrid into such axes and drops those
 * that say nothing. SheetGrid then splits the axes into the one across (the first with several
 * values) and the ones down, and decodes a row number into one value per down axis. settingAt
 * applies every axis in order to a default ModelSetting, so a later axis overrides what an earlier
 * one set, such as an overdrive after a panel.
 */
#include "sheet_grid.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "analysis/decimal_text.h"
#include "analysis/report_text.h"
#include "core/panel_rate.h"
#include "figure_error.h"

namespace tftsim {
namespace {

// 1,000 rather than 1000, as a person writes it.
std::string withThousands(std::uint64_t value) {
  // Commas go in from the right so earlier positions stay valid: 1234567 gets one at 4, then one
  // at 1, giving 1,234,567. The at > 0 test keeps a three-digit group from getting a leading
  // comma.
  std::string digits = std::to_string(value);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::vector<double> asDoubles(const std::vector<int>& values) {
  return {values.begin(), values.end()};
}

}  // namespace

SheetAxis settingAxis(const SettingRow& row, const std::vector<double>& values) {
  SheetAxis axis{std::string(row.label), {}, {}, std::string(row.sheetMeaning)};
  for (const double value : values) {
    // As one word: a wrapped label never parts the number from its unit.
    axis.values.push_back(
        (row.type == SettingType::Decimal ? decimalText(value) : valueText(row, value)) +
        (row.unit == "percent" ? "\u00a0%"
         : row.unit == "Hz"    ? "\u00a0Hz"
                               : ""));
  }
  // The lambda captures the row by reference and the values by copy, so the SettingRow must
  // outlive the axis.
  axis.apply = [&row, values](ModelSetting& setting, std::size_t i) {
    row.write(setting, values[i]);
  };
  return axis;
}

SheetAxis speedAxis(const std::vector<int>& speeds) {
  return settingAxis(settingRow("speed"), asDoubles(speeds));
}

SheetAxis speedPerSecondAxis(const std::vector<int>& speeds, double hz) {
  // Built from speedAxis to get its name, meaning and apply; only the labels are replaced.
  SheetAxis axis = speedAxis(speeds);
  axis.values.clear();
  for (const int speed : speeds) {
    // As one word, as every value of a sheet.
    axis.values.push_back(pixelsPerSecondText(speed, hz, "\u00a0"));
  }
  // This marks the axis for speedPerSecondAtHz, which reports the first axis that carries a rate.
  axis.perSecondAtHz = hz;
  return axis;
}

SheetAxis grayGrayAxis(const std::vector<int>& positions) {
  return settingAxis(settingRow("gray_gray"), asDoubles(positions));
}

SheetAxis blackGrayAxis(const std::vector<int>& positions) {
  return settingAxis(settingRow("black_gray"), asDoubles(positions));
}

SheetAxis panelAxis(const std::vector<PanelSetting>& panels) {
  SheetAxis axis{"Panel", {}, {}};
  for (const PanelSetting& panel : panels) {
    axis.values.push_back(panel.name);
    // Each panel's description joins the meaning, separated by "; ", with its overdrive where it
    // has one.
    axis.meaning += (axis.meaning.empty() ? "" : "; ") + panelText(panel) +
                    (panel.overdrivePercent > 0
                         ? ", overdrive " + std::to_string(panel.overdrivePercent) + "\u00a0%"
                         : "");
  }
  // This replaces the whole panel, overdrive included; an overdrive axis later in the list is
  // applied afterwards and wins.
  axis.apply = [panels](ModelSetting& setting, std::size_t i) { setting.panel = panels[i]; };
  return axis;
}

SheetAxis overdriveAxis(const std::vector<int>& percents) {
  return settingAxis(settingRow("overdrive"), asDoubles(percents));
}

SheetAxis dutyAxis(const std::vector<double>& duties) {
  return settingAxis(settingRow("duty"), duties);
}

SheetGrid sheetGridOf(const SettingGrid& grid, std::optional<double> perSecondAtHz) {
  // A panel axis is the one with no setting row. Its presence keeps settings a panel holds
  // labelled.
  const bool panels = std::any_of(grid.axes().begin(), grid.axes().end(),
                                  [](const SettingAxis& axis) { return axis.row == nullptr; });
  std::vector<SheetAxis> axes;
  for (const SettingAxis& axis : grid.axes()) {
    if (axis.row == nullptr) {
      axes.push_back(panelAxis(axis.panels));
      continue;
    }
    const SettingRow& row = *axis.row;
    // The speed's row is recognised by address, as the same row object settingRow returns for
    // "speed".
    if (perSecondAtHz && &row == &settingRow("speed")) {
      axes.push_back(speedPerSecondAxis({axis.values.begin(), axis.values.end()}, *perSecondAtHz));
      continue;
    }
    // A setting at its default that nobody varied says nothing; one a panel would hold, given
    // beside panels, says what replaced the panels' own.
    if (row.alwaysLabelled || axis.values.size() > 1 || axis.values.front() != row.byDefault ||
        (panels && row.panelHolds)) {
      axes.push_back(settingAxis(row, axis.values));
    }
  }
  // A dropped axis is never applied, so its setting stays as a default ModelSetting holds it.
  return SheetGrid(std::move(axes));
}

SheetGrid::SheetGrid(std::vector<SheetAxis> axes) : axes_(std::move(axes)) {
  // The product of the axes' sizes; an empty axis throws before it could make the product zero.
  std::uint64_t tiles = 1;
  for (const SheetAxis& axis : axes_) {
    if (axis.values.empty()) {
      throw FigureLimitError("the sheet's " + axis.name + " has no values");
    }
    tiles *= axis.values.size();  // lists of options are far too short to overflow this
  }
  if (tiles > kMaxSheetTiles) {
    throw FigureLimitError("a sheet holds at most " + withThousands(kMaxSheetTiles) +
                           " tiles, one per combination; these lists make " + withThousands(tiles));
  }
  // The first axis with two or more values runs across, and each later one goes down, in order.
  // When none varies, across_ stays 0.
  bool acrossFound = false;
  for (std::size_t i = 0; i < axes_.size(); ++i) {
    if (axes_[i].values.size() < 2) {
      continue;
    }
    if (!acrossFound) {
      across_ = i;
      acrossFound = true;
    } else {
      down_.push_back(i);
    }
  }
}

int SheetGrid::columns() const { return static_cast<int>(axes_[across_].values.size()); }

// The product of the down axes' sizes, or 1 when no axis runs down.
int SheetGrid::rows() const {
  std::size_t rows = 1;
  for (const std::size_t axis : down_) {
    rows *= axes_[axis].values.size();
  }
  return static_cast<int>(rows);
}

// Decodes row as a mixed-radix number whose lowest digit is the last down axis. With down sizes 3
// and 4, row 7 gives 7 % 4 = 3 for the last axis and 7 / 4 = 1 for the first.
std::vector<std::size_t> SheetGrid::valuesAt(int column, int row) const {
  std::vector<std::size_t> values(axes_.size(), 0);  // a fixed axis has its one value
  values[across_] = static_cast<std::size_t>(column);
  auto rest = static_cast<std::size_t>(row);
  for (auto it = down_.rbegin(); it != down_.rend(); ++it) {
    const std::size_t size = axes_[*it].values.size();
    values[*it] = rest % size;
    rest /= size;
  }
  return values;
}

// Axes apply in their order to a default ModelSetting, so a later axis overwrites what an earlier
// one set.
ModelSetting SheetGrid::settingAt(int column, int row) const {
  ModelSetting setting;
  const std::vector<std::size_t> values = valuesAt(column, row);
  for (std::size_t axis = 0; axis < axes_.size(); ++axis) {
    axes_[axis].apply(setting, values[axis]);
  }
  return setting;
}

std::string SheetGrid::valueLabel(std::size_t axis, std::size_t value) const {
  return axes_[axis].name + " " + axes_[axis].values[value];
}

std::string SheetGrid::columnLabel(int column) const {
  return valueLabel(across_, static_cast<std::size_t>(column));
}

std::vector<std::string> SheetGrid::rowLabel(int row) const {
  // Column 0 serves for any column, because the axis across is never in down_.
  const std::vector<std::size_t> values = valuesAt(0, row);
  std::vector<std::string> lines;
  for (const std::size_t axis : down_) {
    lines.push_back(valueLabel(axis, values[axis]));
  }
  return lines;
}

std::string SheetGrid::tileLabel(int column, int row) const {
  const std::vector<std::size_t> values = valuesAt(column, row);
  std::string label;
  for (std::size_t axis = 0; axis < axes_.size(); ++axis) {
    // A label wrapped at the tile's width breaks between settings, never inside one.
    label += (axis == 0 ? "" : " \u00b7 ") + axes_[axis].name + "\u00a0" +
             axes_[axis].values[values[axis]];
  }
  return label;
}

std::vector<std::string> SheetGrid::meanings() const {
  std::vector<std::string> meanings;
  for (const SheetAxis& axis : axes_) {
    if (!axis.meaning.empty()) {
      meanings.push_back(axis.meaning);
    }
  }
  return meanings;
}

std::optional<double> SheetGrid::speedPerSecondAtHz() const {
  for (const SheetAxis& axis : axes_) {
    if (axis.perSecondAtHz) return axis.perSecondAtHz;
  }
  return std::nullopt;
}

// Lists single-valued axes other than across_. across_ has a single value only when nothing
// varies, and then the column header shows it.
std::vector<std::string> SheetGrid::fixedLabels() const {
  std::vector<std::string> labels;
  for (std::size_t axis = 0; axis < axes_.size(); ++axis) {
    if (axes_[axis].values.size() == 1 && axis != across_) {
      labels.push_back(valueLabel(axis, 0));
    }
  }
  return labels;
}

}  // namespace tftsim
