#include "model_setting.h"

#include <cmath>

#include "setting_table.h"
#include "slider_conversion.h"

namespace tftsim {
namespace {

void require(bool holds, const char* what) {
  if (!holds) {
    throw std::invalid_argument(what);
  }
}

// The single of 0.01 is a hair below it: a file that says 0.01 gives it.
bool isResponse(float response) {
  return std::isfinite(response) && response >= static_cast<float>(kLowestResponse) &&
         response <= 1.0f;
}

// A rate as every front end takes it (panel_file.h's range).
bool isRefreshRate(double hz) { return hz >= 1 && hz <= 1000; }

// A panel set in time run at a slower rate than its own covers less of a step in a refresh than
// a file may give, but never none of it.
bool isResponseAtRate(float response) {
  return std::isfinite(response) && response > 0 && response <= 1.0f;
}

}  // namespace

float grayResponseOf(const PanelSetting& panel) {
  return panel.grayResponse ? *panel.grayResponse
                            : responseFromPosition(panel.grayGray, kGrayGrayRange);
}

float blackResponseOf(const PanelSetting& panel) {
  return panel.blackResponse ? *panel.blackResponse
                             : responseFromPosition(panel.blackGray, kBlackGrayRange);
}

void checkSetting(const PanelSetting& panel) {
  const auto response = panel.setAtHz ? isResponseAtRate : isResponse;
  if (panel.setAtHz) {
    require(isRefreshRate(*panel.setAtHz), "a panel's refresh rate must be 1..1000 Hz");
  }
  if (panel.grayResponse) {
    require(response(*panel.grayResponse), "the gray response must be 0.01..1");
  } else {
    require(kGrayGrayRange.contains(panel.grayGray), "Gray-Gray must be 3..12");
  }
  if (panel.blackResponse) {
    require(response(*panel.blackResponse), "the black response must be 0.01..1");
  } else {
    require(kBlackGrayRange.contains(panel.blackGray), "Black-Gray must be 2..11");
  }
  require(kOverdriveRange.contains(panel.overdrivePercent), "the overdrive must be 0..400 percent");
}

void checkSetting(const MotionSetting& motion) {
  require(kSpeedRange.contains(motion.speed), "Speed must be 1..10");
  require(!motion.refreshRateHz || isRefreshRate(*motion.refreshRateHz),
          "the refresh rate must be 1..1000 Hz");
  require(motion.dutyPercent >= kLowestDuty && motion.dutyPercent <= kFullDuty,
          "the duty must be 1..100 percent");
  require(isGammaValue(motion.gamma), "the gamma must be 1..3, srgb or none");
}

std::string speedProblem(int speed, int width) {
  if (!kModelSpeedRange.contains(speed)) {
    return "the speed must be 1..1000, not " + std::to_string(speed);
  }
  if (speed > width) {
    return "the speed must be at most the picture's width, " + std::to_string(width) + ", not " +
           std::to_string(speed);
  }
  return {};
}

std::string speedProblem(int speed, int width, int height, Direction direction) {
  if (!isVertical(direction)) return speedProblem(speed, width);
  if (!kModelSpeedRange.contains(speed)) return speedProblem(speed, height);
  if (speed > height) {
    return "the speed must be at most the picture's height, " + std::to_string(height) +
           ", when it moves " + std::string(directionName(direction)) + ", not " +
           std::to_string(speed);
  }
  return {};
}

void checkSetting(const MotionSetting& motion, int width, int height) {
  const std::string problem = speedProblem(motion.speed, width, height, motion.direction);
  require(problem.empty(), problem.c_str());
  // The flash's timing follows the rows' refresh, which sideways motion keeps in place.
  require(!motion.hasStrobePhase() || motion.direction == Direction::Right,
          "the strobe phase needs the picture moving right");
  // The light is added over the columns a right-moving eye crosses, each lit for the whole
  // stretch: neither another direction nor the flash's moment is integrated so.
  require(motion.gamma == kNoGamma || motion.direction == Direction::Right,
          "the gamma needs the picture moving right");
  require(motion.gamma == kNoGamma || !motion.hasStrobePhase(),
          "the gamma and the strobe phase cannot be given together");
  require(motion.dutyPercent >= kLowestDuty && motion.dutyPercent <= kFullDuty,
          "the duty must be 1..100 percent");
}

void checkSetting(const MotionSetting& motion, int width) {
  const std::string problem = speedProblem(motion.speed, width);
  require(problem.empty(), problem.c_str());
  require(!motion.refreshRateHz || isRefreshRate(*motion.refreshRateHz),
          "the refresh rate must be 1..1000 Hz");
  require(motion.dutyPercent >= kLowestDuty && motion.dutyPercent <= kFullDuty,
          "the duty must be 1..100 percent");
  require(isGammaValue(motion.gamma), "the gamma must be 1..3, srgb or none");
}

// Every row of the table of settings within its range; the checks above have said what is wrong
// with the settings they know in their own words, so this speaks for the rest.
void checkTableRows(const ModelSetting& setting) {
  for (const SettingRow& row : settingTable()) {
    const bool givenByResponses =
        row.replacedByPanel && !setting.panel.hasSliderPositions();  // the file's responses hold
    const bool off = row.read(setting) == row.byDefault;  // a default holds, in range or not
    if (!givenByResponses && !off) {
      checkRowValue(row, row.read(setting));
    }
  }
}

void checkSetting(const ModelSetting& setting, int width) {
  checkSetting(setting.panel);
  checkSetting(setting.motion, width);
  checkTableRows(setting);
}

void checkSetting(const ModelSetting& setting) {
  checkSetting(setting.panel);
  checkSetting(setting.motion);
  checkTableRows(setting);
}

void checkSetting(const ModelSetting& setting, int width, int height) {
  checkSetting(setting.panel);
  checkSetting(setting.motion, width, height);
  checkTableRows(setting);
}

}  // namespace tftsim
