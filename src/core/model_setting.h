#pragma once

// What the model is asked to simulate, as one value: the panel (how its pixels respond) and the
// motion (how fast the picture moves, and how long the backlight is lit in each refresh). Every
// front end takes it: the window fills SimulationState from it, the command-line programs parse
// into it, the report, the sheets, the tooltips and the benchmarks read it.
//
// The defaults are the window's settings after start-up; the ranges are the ones every program
// accepts. The panel part gives the transition table, the motion part the frame sequence's step
// and the eye's integration; settings with equal panels share one table.

#include <compare>
#include <optional>
#include <stdexcept>
#include <string>

#include "direction.h"
#include "integer_range.h"
#include "integration_width.h"
#include "light_curve.h"
#include "overdrive_mode.h"

namespace tftsim {

/// The window's speeds (its Speed slider), which the fixed-size planes and the report take.
inline constexpr IntegerRange kSpeedRange{1, 10};
/// The model's speeds over planes of any size, which must also be at most the picture's width.
inline constexpr IntegerRange kModelSpeedRange{1, 1000};
/// The Gray-Gray and Black-Gray slider positions: fast on the left, slow on the right.
inline constexpr IntegerRange kGrayGrayRange{3, 12};
inline constexpr IntegerRange kBlackGrayRange{2, 11};
/// The overdrive in percent, 0 (off) to 400.
inline constexpr IntegerRange kOverdriveRange{0, 400};
/// The backlight's duty in percent; decimals are allowed.
inline constexpr double kLowestDuty = 1;
/// The strobe phase's value when none is given: the flash lights the level each refresh ends at.
inline constexpr double kNoStrobePhase = -1;
/// GrayResponse and BlackResponse given as real numbers: kLowestResponse..1.
inline constexpr double kLowestResponse = 0.01;

/// How the panel's pixels respond: the two response settings, as slider positions or as real
/// numbers (a panel of a person's own, panel_file.h), and the overdrive of the controller in front
/// of the panel (drive_table.h).
struct PanelSetting {
  PanelSetting() = default;
  /// The panel of two slider positions.
  PanelSetting(int grayGray, int blackGray, int overdrivePercent = 0)
      : grayGray(grayGray), blackGray(blackGray), overdrivePercent(overdrivePercent) {}

  int grayGray = 7;          // kGrayGrayRange
  int blackGray = 8;         // kBlackGrayRange
  int overdrivePercent = 0;  // kOverdriveRange; 0 is the panel without overdrive
  /// GrayResponse and BlackResponse themselves, the stored singles, in place of the slider
  /// position beside them when given: kLowestResponse..1.
  std::optional<float> grayResponse;
  std::optional<float> blackResponse;
  /// What a person calls the panel, shown where it is named; empty for the sliders' panels. It
  /// changes no table.
  std::string name;
  /// The refresh rate a panel file's responses hold at (panel_rate.h); empty for a panel per
  /// refresh, as the sliders' panels are, which any rate runs as it is.
  std::optional<double> setAtHz;
  /// How the overdrive follows the refresh rate of a run (overdrive_mode.h); one mode for a panel
  /// per refresh.
  OverdriveMode overdriveMode = OverdriveMode::Fixed;

  auto operator<=>(const PanelSetting&) const = default;

  /// Whether both responses are slider positions, as the window's sliders set them.
  bool hasSliderPositions() const { return !grayResponse && !blackResponse; }
};

/// The panel's GrayResponse and BlackResponse: the real number where one is given, else the
/// single of the slider position (slider_conversion.h).
float grayResponseOf(const PanelSetting& panel);
float blackResponseOf(const PanelSetting& panel);

/// How the picture moves and is lit.
struct MotionSetting {
  int speed = 5;                   // pixels per frame, kSpeedRange
  double dutyPercent = kFullDuty;  // kLowestDuty..kFullDuty; the share of each refresh it is lit
  Direction direction = Direction::Right;
  /// The refresh rate of the run in Hz; empty for the panel's own (60 for a panel per refresh).
  std::optional<double> refreshRateHz = std::nullopt;
  /// The share of a refresh over which the rows are refreshed, top to bottom, 0..100; 0: all
  /// at once.
  double scanOutPercent = 0;
  /// When the flash begins, in percent of a refresh after the top row's refresh begins, 0..100;
  /// kNoStrobePhase: no moment, the model's own strobe (docs/model.md#the-strobe-phase).
  double strobePhasePercent = kNoStrobePhase;
  double gamma = kNoGamma;  // the curve the eye adds light by; none: the levels' squares

  bool hasStrobePhase() const { return strobePhasePercent != kNoStrobePhase; }

  bool operator==(const MotionSetting&) const = default;
};

struct ModelSetting {
  PanelSetting panel;
  MotionSetting motion;

  bool operator==(const ModelSetting&) const = default;
};

/// Throws std::invalid_argument naming the first field out of its range.
void checkSetting(const PanelSetting& panel);
void checkSetting(const MotionSetting& motion);
void checkSetting(const ModelSetting& setting);

/// The same for planes `width` columns wide: a speed of kModelSpeedRange and at most the width.
void checkSetting(const MotionSetting& motion, int width);
void checkSetting(const ModelSetting& setting, int width);

/// Why a speed is not one the model takes at a width, in words; empty when it is.
std::string speedProblem(int speed, int width);

/// The same for planes of a size and a direction: down and up take a speed of at most the height.
std::string speedProblem(int speed, int width, int height, Direction direction);

/// checkSetting for planes of a size: the speed at most the width, or the height for down and up.
void checkSetting(const MotionSetting& motion, int width, int height);
void checkSetting(const ModelSetting& setting, int width, int height);

/// True for a strobed backlight, lit for less than the whole refresh.
inline bool isStrobed(double dutyPercent) { return dutyPercent < kFullDuty; }

}  // namespace tftsim
