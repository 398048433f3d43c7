#pragma once

// The window's caption says what is in force beyond the sliders, so that a screenshot or a
// glance tells which panel and picture it shows: "TFT" at the defaults, otherwise "TFT - " and
// what differs from them, "TFT - panel office-ips, overdrive 50 %, strobed 25 %, photo.jpg".

#include <QString>
#include <string>

#include "core/integration_width.h"

namespace tftsim {

/// What the window runs with besides the slider positions.
struct CaptionParts {
  std::string panelName;           // the panel file in use; empty for the sliders' panel
  int overdrivePercent = 0;        // 0: off
  double dutyPercent = kFullDuty;  // below 100: strobed
  std::string pictureName;         // an own picture's file name; empty for N.bmp
};

/// The settings part alone, "panel office-ips, overdrive 50 %, strobed 25 %"; empty at the
/// defaults. Decimals of the duty show as typed: "strobed 37.5 %".
QString settingsText(const CaptionParts& parts);

/// "TFT", or "TFT - " followed by the settings that differ and the own picture.
QString windowCaption(const CaptionParts& parts);

}  // namespace tftsim
