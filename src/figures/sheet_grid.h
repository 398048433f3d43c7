#pragma once

// The tiles of a contact sheet: one per combination of the values of its axes (speed, Gray-Gray,
// Black-Gray, the overdrive and the duty, in that order; an axis of one value is fixed for the
// whole sheet). The first axis with several values runs across, so a reader compares along a row;
// the combinations of the other axes with several values run down, the last axis changing fastest.
// An axis is only a name, its values as labels show them, and how a value changes the settings, so
// another setting joins a sheet as one more axis.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model_setting.h"
#include "core/setting_grid.h"
#include "core/setting_table.h"

namespace tftsim {

inline constexpr std::size_t kMaxSheetTiles = 1000;

struct SheetAxis {
  std::string name;                                       // "Speed", as the window's label reads
  std::vector<std::string> values;                        // as the labels show them
  std::function<void(ModelSetting&, std::size_t)> apply;  // sets value i
  std::string meaning = {};  // what the values are, for the sheet's subtitle; empty: obvious
  /// For the speed's axis given in pixels per second: the one rate they are at.
  std::optional<double> perSecondAtHz = {};
};

/// An axis of a row of the table of settings, named by its label, "Speed 3", "Duty 50 %".
SheetAxis settingAxis(const SettingRow& row, const std::vector<double>& values);

/// An axis of the speed, of the Gray-Gray or of the Black-Gray positions.
SheetAxis speedAxis(const std::vector<int>& speeds);
/// The speed's axis labelled in pixels per second at one rate, "Speed 960 px/s" for 16 at 60 Hz.
SheetAxis speedPerSecondAxis(const std::vector<int>& speeds, double hz);
SheetAxis grayGrayAxis(const std::vector<int>& positions);
SheetAxis blackGrayAxis(const std::vector<int>& positions);

/// Panels of a person's own (core/panel_file.h), each labelled with its name, "Panel Office 27";
/// each sets the whole panel, its overdrive too, which an overdrive axis after it may change.
SheetAxis panelAxis(const std::vector<PanelSetting>& panels);

/// The overdrive in percent, "Overdrive 50 %".
SheetAxis overdriveAxis(const std::vector<int>& percents);

/// The backlight's duty in percent, "Duty 50 %".
SheetAxis dutyAxis(const std::vector<double>& duties);

class SheetGrid {
 public:
  /// Throws FigureLimitError when an axis has no values or the combinations exceed kMaxSheetTiles.
  explicit SheetGrid(std::vector<SheetAxis> axes);

  int columns() const;
  int rows() const;
  std::size_t tileCount() const { return static_cast<std::size_t>(columns()) * rows(); }

  /// The settings of the tile in a column and row.
  ModelSetting settingAt(int column, int row) const;

  /// "Speed 3": the value of the axis across.
  std::string columnLabel(int column) const;
  /// {"Gray-Gray 7", "Black-Gray 8"}: the values of the axes down; empty when none varies.
  std::vector<std::string> rowLabel(int row) const;
  /// Every setting of the tile, "Speed 3 · Gray-Gray 7 · Black-Gray 8", each name joined to its
  /// value by a no-break space.
  std::string tileLabel(int column, int row) const;
  /// The axes fixed for the whole sheet, "Gray-Gray 7"; empty when every axis varies.
  std::vector<std::string> fixedLabels() const;
  /// The meanings of the axes that have one, in the order of the axes.
  std::vector<std::string> meanings() const;
  /// The rate a speed's axis in pixels per second is at; none for one in pixels per frame.
  std::optional<double> speedPerSecondAtHz() const;
  /// The lines of a row label (the number of axes down), the same for every row.
  int rowLabelLines() const { return static_cast<int>(down_.size()); }

 private:
  // The value of each axis at a tile.
  std::vector<std::size_t> valuesAt(int column, int row) const;
  std::string valueLabel(std::size_t axis, std::size_t value) const;

  std::vector<SheetAxis> axes_;
  std::size_t across_ = 0;
  std::vector<std::size_t> down_;
};

/// The sheet of a grid of settings: its axes in the grid's order, less those at their default
/// that no one varied (the overdrive, the duty), which the sheet then says nothing of. Speeds
/// given in pixels per second at one rate (`perSecondAtHz`) are labelled so.
SheetGrid sheetGridOf(const SettingGrid& grid, std::optional<double> perSecondAtHz = {});

}  // namespace tftsim
