/*
 * Enumerates every combination of a list of setting axes as one mixed-radix index over a base
 * setting. The constructor rejects empty axes and out-of-range values once, so that at() only has
 * to decode and write. at() splits an index into one value per axis through valuesAt, then applies
 * each axis in turn to a copy of the base. inTableOrder puts the axes in the table's order before
 * a grid is built from them.
 */
#include "setting_grid.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace tftsim {
namespace {

// The place of an axis in the table; panels stand where the first row they replace does.
std::size_t placeOf(const SettingAxis& axis) {
  // Rows are matched by address, so a row axis finds its place only when its pointer came from
  // settingTable().
  const auto rows = settingTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (axis.row != nullptr ? axis.row == &rows[i] : rows[i].replacedByPanel) {
      return i;
    }
  }
  // No match sorts the axis after every table row.
  return rows.size();
}

}  // namespace

void SettingAxis::apply(ModelSetting& setting, std::size_t i) const {
  if (row != nullptr) {
    row->write(setting, values[i]);
  } else {
    // The whole panel is replaced, its overdrive included, so an overdrive axis must come later to
    // change it.
    setting.panel = panels[i];
  }
}

SettingGrid::SettingGrid(ModelSetting base, std::vector<SettingAxis> axes)
    : base_(std::move(base)), axes_(std::move(axes)) {
  for (const SettingAxis& axis : axes_) {
    // An empty axis would make size() zero and leave the grid with nothing to run.
    if (axis.size() == 0) {
      throw std::invalid_argument(axis.row != nullptr
                                      ? std::string(axis.row->option) + " has no values"
                                      : std::string("the panels are none"));
    }
    if (axis.row != nullptr) {
      for (const double value : axis.values) {
        // A default holds, also one outside the range: a setting that is off unless given.
        if (value != axis.row->byDefault) checkRowValue(*axis.row, value);
      }
    }
  }
}

std::size_t SettingGrid::size() const {
  // Starts at 1, so a grid with no axes has one combination, the base itself.
  std::size_t count = 1;
  for (const SettingAxis& axis : axes_) {
    count *= axis.size();
  }
  return count;
}

std::vector<std::size_t> SettingGrid::valuesAt(std::size_t i) const {
  std::vector<std::size_t> values(axes_.size());
  // The last axis is the lowest digit: with axis sizes 2 and 3, index 4 gives 4 % 3 = 1, then 4 /
  // 3 = 1, then 1 % 2 = 1, so the combination (1, 1).
  for (std::size_t a = axes_.size(); a-- > 0;) {
    values[a] = i % axes_[a].size();
    i /= axes_[a].size();
  }
  return values;
}

ModelSetting SettingGrid::at(std::size_t i) const {
  ModelSetting setting = base_;
  const std::vector<std::size_t> values = valuesAt(i);
  for (std::size_t a = 0; a < axes_.size(); ++a) {
    axes_[a].apply(setting, values[a]);
  }
  return setting;
}

std::vector<ModelSetting> SettingGrid::settings() const {
  std::vector<ModelSetting> all;
  all.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) {
    all.push_back(at(i));
  }
  return all;
}

std::vector<SettingAxis> inTableOrder(std::vector<SettingAxis> axes) {
  // Stable, so axes with the same place keep the order they were given in.
  std::stable_sort(axes.begin(), axes.end(), [](const SettingAxis& a, const SettingAxis& b) {
    return placeOf(a) < placeOf(b);
  });
  return axes;
}

}  // namespace tftsim
