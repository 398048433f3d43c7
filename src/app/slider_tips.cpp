#include "slider_tips.h"

#include <QFile>
#include <QHelpEvent>
#include <QToolTip>
#include <optional>

#include "analysis/edge_profile.h"
#include "analysis/panel_report.h"
#include "main_window.h"

namespace tftsim {
namespace {

const QString kArrow = QStringLiteral(" \u2192 ");

QString ms(const std::optional<double>& value) {
  return value ? QString::number(*value, 'f', 1) + QStringLiteral(" ms")
               : QStringLiteral("not reached");
}

QString hz(double refreshRateHz) { return QString::number(refreshRateHz, 'g', 4); }

PanelReport reportFor(int grayGray, int blackGray, int speed, double refreshRateHz) {
  ReportSettings settings;
  settings.grayGray = grayGray;
  settings.blackGray = blackGray;
  settings.speed = speed;
  settings.refreshRateHz = refreshRateHz;
  return panelReport(settings);
}

QString commandLine(const char* option, int position) {
  return QStringLiteral("%1 %2 in tftsim-render and tftsim-report").arg(option).arg(position);
}

std::optional<double> edgeMs(const PanelReport& report, const std::optional<double>& widthPx,
                             int speed) {
  if (!widthPx) {
    return std::nullopt;
  }
  return report.toMs(edgeTimeFrames(*widthPx, speed));
}

}  // namespace

QString responseTip(bool grayGraySlider, int grayGray, int blackGray, double refreshRateHz) {
  const PanelReport report = reportFor(grayGray, blackGray, 1, refreshRateHz);
  const QString first = grayGraySlider ? QStringLiteral("Gray-Gray %1 (%2)\nWith Black-Gray %3")
                                             .arg(grayGray)
                                             .arg(commandLine("--gray-gray", grayGray))
                                             .arg(blackGray)
                                       : QStringLiteral("Black-Gray %1 (%2)\nWith Gray-Gray %3")
                                             .arg(blackGray)
                                             .arg(commandLine("--black-gray", blackGray))
                                             .arg(grayGray);
  return first + QStringLiteral(", at %1 Hz, 10-90 %:\n").arg(hz(refreshRateHz)) +
         QStringLiteral("response time mean %1, worst %2\n")
             .arg(ms(report.summary.meanResponseMs), ms(report.summary.worstResponseMs)) +
         QStringLiteral("black%1white %2, white%1black %3")
             .arg(kArrow, ms(report.toMs(report.transition(0, 255).responseFrames)),
                  ms(report.toMs(report.transition(255, 0).responseFrames)));
}

QString speedTip(int speed, int grayGray, int blackGray, double refreshRateHz) {
  const PanelReport report = reportFor(grayGray, blackGray, speed, refreshRateHz);
  const EdgesAtSpeed& edges = report.edgesBySpeed[speed - 1];
  return QStringLiteral("Speed %1 px/frame (%2)\n").arg(speed).arg(commandLine("--speed", speed)) +
         QStringLiteral("Moving black \u2194 white edge time at %1 Hz, 10-90 %:\n")
             .arg(hz(refreshRateHz)) +
         QStringLiteral("this panel: black%1white %2, white%1black %3\n")
             .arg(kArrow, ms(edgeMs(report, edges.risingWidthPx, speed)),
                  ms(edgeMs(report, edges.fallingWidthPx, speed))) +
         QStringLiteral("an instant panel: %1")
             .arg(ms(edgeMs(report, edges.instantRisingWidthPx, speed)));
}

QString pictureTip(int position, const SourcePictureStatus& status) {
  const QString fileName = QStringLiteral("%1.bmp").arg(position);
  const QString folder = QFile::decodeName(QByteArray::fromStdString(status.folder));
  const QString shown = status.shownPicture
                            ? QStringLiteral("still showing %1.bmp").arg(*status.shownPicture)
                            : QStringLiteral("the display shows no picture");
  if (status.outcome == SourcePictureStatus::Outcome::NotLoadedYet ||
      status.fileName != fileName.toStdString()) {
    return QStringLiteral("Picture %1: %2, not loaded yet").arg(position).arg(fileName);
  }
  switch (status.outcome) {
    case SourcePictureStatus::Outcome::Loaded:
      return QStringLiteral("Picture %1: shows %2\nfrom %3").arg(position).arg(fileName, folder);
    case SourcePictureStatus::Outcome::NotFound:
      return QStringLiteral("Picture %1: %2 is missing or cannot be opened in %3;\n%4")
          .arg(position)
          .arg(fileName, folder, shown);
    case SourcePictureStatus::Outcome::CannotBeRead:
      return QStringLiteral("Picture %1: %2 in %3 cannot be read (%4);\n%5")
          .arg(position)
          .arg(fileName, folder, QString::fromStdString(status.problem), shown);
    case SourcePictureStatus::Outcome::NotLoadedYet:
      break;
  }
  return {};
}

SliderTips::SliderTips(MainWindow& window) : window_(window) {
  for (SettingSlider* slider : {&window.speedSlider, &window.grayGraySlider,
                                &window.blackGraySlider, &window.pictureSlider}) {
    slider->installEventFilter(this);
  }
}

SliderTips::~SliderTips() noexcept = default;

double SliderTips::refreshRateHz() const {
  return 1e9 / static_cast<double>(window_.frameTimer().interval().count());
}

QString SliderTips::textFor(const QObject* slider) const {
  const int grayGray = window_.grayGraySlider.value();
  const int blackGray = window_.blackGraySlider.value();
  if (slider == &window_.grayGraySlider || slider == &window_.blackGraySlider) {
    return responseTip(slider == &window_.grayGraySlider, grayGray, blackGray, refreshRateHz());
  }
  if (slider == &window_.speedSlider) {
    return speedTip(window_.speedSlider.value(), grayGray, blackGray, refreshRateHz());
  }
  if (slider == &window_.pictureSlider) {
    return pictureTip(window_.pictureSlider.value(), window_.display().sourcePictureStatus());
  }
  return {};
}

bool SliderTips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) {
    return false;
  }
  auto* slider = static_cast<QWidget*>(watched);
  const QString text = textFor(watched);
  if (text.isEmpty()) {
    return false;
  }
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, slider);
  return true;
}

}  // namespace tftsim
