#include "model_setting.h"

namespace tftsim {
namespace {

void require(bool holds, const char* what) {
  if (!holds) {
    throw std::invalid_argument(what);
  }
}

}  // namespace

void checkSetting(const PanelSetting& panel) {
  require(kGrayGrayRange.contains(panel.grayGray), "Gray-Gray must be 3..12");
  require(kBlackGrayRange.contains(panel.blackGray), "Black-Gray must be 2..11");
  require(kOverdriveRange.contains(panel.overdrivePercent), "the overdrive must be 0..400 percent");
}

void checkSetting(const MotionSetting& motion) {
  require(kSpeedRange.contains(motion.speed), "Speed must be 1..10");
  require(motion.dutyPercent >= kLowestDuty && motion.dutyPercent <= kFullDuty,
          "the duty must be 1..100 percent");
}

void checkSetting(const ModelSetting& setting) {
  checkSetting(setting.panel);
  checkSetting(setting.motion);
}

}  // namespace tftsim
