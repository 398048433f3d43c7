#pragma once

// The window's caption says what is in force beyond the sliders, so that a screenshot or a
// glance tells which panel and picture it shows: "TFT" at the defaults, otherwise "TFT - " and
// what differs from them, "TFT - panel office-ips, overdrive 50 %, strobed 25 %, photo.jpg".

#include <QString>
#include <optional>
#include <string>

#include "core/integration_width.h"

namespace tftsim {

/// What the window runs with besides the slider positions.
struct CaptionParts {
  std::string panelName;           // the panel file in use; empty for the sliders' panel
  int overdrivePercent = 0;        // 0: off
  double dutyPercent = kFullDuty;  // below 100: strobed
  std::string pictureName;         // an own picture's file name; empty for N.bmp
  /// A panel file's own rate and the rate it runs at, where the two differ; else none.
  std::optional<double> panelRateHz = std::nullopt;
  std::optional<double> runRateHz = std::nullopt;
};

/// The settings part alone, "panel office-ips, overdrive 50 %, strobed 25 %"; empty at the
/// defaults. A panel file run at another rate than its own says so: "panel monitor (144 Hz) at
/// 60 Hz". Decimals of the duty show as typed: "strobed 37.5 %".
QString settingsText(const CaptionParts& parts);

/// "TFT", or "TFT - " followed by the settings that differ and the own picture.
QString windowCaption(const CaptionParts& parts);

}  // namespace tftsim
