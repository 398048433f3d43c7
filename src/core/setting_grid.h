#pragma once

// Every combination of lists of settings, in one order, for every front end that takes lists:
// contact sheets, the report's every setting and the sweep. The axes follow the table of settings
// (setting_table.h), the first axis changing slowest and the last fastest; panels of a person's
// own take the place of the rows a panel file gives (Gray-Gray and Black-Gray), each setting the
// whole panel, its overdrive too, which a later overdrive axis may change.

#include <cstddef>
#include <optional>
#include <vector>

#include "model_setting.h"
#include "setting_table.h"

namespace tftsim {

struct SettingAxis {
  /// A row of the table and its values; or, with no row, panels.
  const SettingRow* row = nullptr;
  std::vector<double> values;
  std::vector<PanelSetting> panels;

  std::size_t size() const { return row != nullptr ? values.size() : panels.size(); }
  /// Puts value i into a setting.
  void apply(ModelSetting& setting, std::size_t i) const;
};

class SettingGrid {
 public:
  /// The axes in the table's order: one axis per row of `lists` that is given, the panel axis
  /// in place of the rows panels replace. Every other row keeps its value in `base`.
  /// Throws std::invalid_argument for an axis with no values or a value out of its row's range.
  SettingGrid(ModelSetting base, std::vector<SettingAxis> axes);

  /// The number of combinations.
  std::size_t size() const;
  /// Combination i, 0 <= i < size(), the last axis changing fastest.
  ModelSetting at(std::size_t i) const;
  /// Which value of each axis combination i takes.
  std::vector<std::size_t> valuesAt(std::size_t i) const;
  /// Every combination, in order.
  std::vector<ModelSetting> settings() const;

  const std::vector<SettingAxis>& axes() const { return axes_; }
  const ModelSetting& base() const { return base_; }

 private:
  ModelSetting base_;
  std::vector<SettingAxis> axes_;
};

/// Axes in the table's order: sorts axes by their rows' places, the panel axis where the first
/// row a panel replaces stands.
std::vector<SettingAxis> inTableOrder(std::vector<SettingAxis> axes);

}  // namespace tftsim
