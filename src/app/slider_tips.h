#pragma once

// The sliders' tooltips: each slider's position (the number tftsim-render and tftsim-report take)
// and what it means for the modelled panel, at the refresh rate the frame timer paces at. The
// figures are computed when Qt asks for a tooltip, from the sliders' positions at that moment;
// neither a recompute nor a frame tick computes anything for them.

#include <QObject>
#include <QString>

#include "core/model_setting.h"
#include "core/panel_file.h"
#include "display/picture_display.h"

class QSlider;

namespace tftsim {

class MainWindow;

/// Gray-Gray or Black-Gray: the mean and worst response time of the panel, and its
/// black -> white and white -> black response times, as tftsim-report gives them by default at
/// the refresh rate.
QString responseTip(bool grayGraySlider, const PanelSetting& panel, double refreshRateHz);

/// Gray-Gray and Black-Gray while a panel file makes the panel: the panel's name, file and
/// responses (and, at another rate than the file's, what they become at it), and the figures
/// that responseTip gives, at the refresh rate the model runs at.
QString panelTip(const PanelFile& file, const std::string& path, int overdrivePercent,
                 double refreshRateHz);

/// Speed: the black <-> white moving-edge times at the setting's speed, beside an instant
/// panel's, as tftsim-report gives them.
QString speedTip(const ModelSetting& setting, double refreshRateHz);

/// Picture: the file the position names, whether the last load found it and which file the
/// display shows.
QString pictureTip(int position, const SourcePictureStatus& status);

/// Answers the tooltip events of the window's four sliders.
class SliderTips final : public QObject {
 public:
  /// Watches the window's sliders, which must outlive it.
  explicit SliderTips(MainWindow& window);
  ~SliderTips() noexcept override;

  /// The tip of one of the window's sliders as it would show now; empty for any other widget.
  QString textFor(const QObject* slider) const;
  /// The refresh rate the frame timer paces at.
  double refreshRateHz() const;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;

  MainWindow& window_;
};

}  // namespace tftsim
