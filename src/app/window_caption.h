#pragma once

// The window's caption says what is in force beyond the sliders, so that a screenshot or a
// glance tells which panel and picture it shows: "TFT" at the defaults, otherwise "TFT - " and
// what differs from them, "TFT - panel office-ips, overdrive 50 %, strobed 25 %, photo.jpg", and
// at a picture's own size the view and a run's progress.

#include <QString>
#include <optional>
#include <string>

#include "core/direction.h"
#include "core/integration_width.h"
#include "core/light_curve.h"

namespace tftsim {

/// What the window runs with besides the slider positions.
struct CaptionParts {
  std::string panelName;           // the panel file in use; empty for the sliders' panel
  int overdrivePercent = 0;        // 0: off
  double dutyPercent = kFullDuty;  // below 100: strobed
  std::string pictureName;         // an own picture's file name; empty for N.bmp
  /// The view of a picture at its own size: "actual size", "actual size 2:1", "actual size fit";
  /// empty at 200 x 100.
  std::string view;
  /// How far the model's run at the picture's own size has come, while one is under way.
  std::optional<int> progressPercent;
  /// A panel file's own rate and the rate it runs at, where the two differ; else none.
  std::optional<double> panelRateHz = std::nullopt;
  std::optional<double> runRateHz = std::nullopt;
  double gamma = kNoGamma;  // none: the levels' squares
  Direction direction = Direction::Right;
};

/// The settings part alone, "panel office-ips, overdrive 50 %, strobed 25 %, gamma 2.2, moving
/// down"; empty at the defaults. A panel file run at another rate than its own says so: "panel
/// monitor (144 Hz) at 60 Hz". Decimals of the duty show as typed: "strobed 37.5 %".
QString settingsText(const CaptionParts& parts);

/// "TFT", or "TFT - " followed by the settings that differ, the own picture, the view and the
/// progress: "TFT - shot.png, actual size 2:1, computing 40 %".
QString windowCaption(const CaptionParts& parts);

}  // namespace tftsim
