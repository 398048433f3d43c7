/*
 * Builds the sliders' tooltip texts from a panel report computed on demand, and shows them through
 * an event filter. SliderTips installs itself on the four sliders. eventFilter answers each
 * ToolTip event through textFor. textFor reads the sliders' current values, the overdrive and duty
 * from SimulationState, and any panel file the window uses, then hands them to responseTip,
 * panelTip, speedTip or pictureTip. Each of these builds its own report at the call, so nothing is
 * kept between two tips.
 */
#include "slider_tips.h"

#include <QFile>
#include <QHelpEvent>
#include <QToolTip>
#include <filesystem>
#include <optional>

#include "analysis/decimal_text.h"
#include "analysis/panel_report.h"
#include "analysis/report_text.h"
#include "core/panel_rate.h"
#include "core/simulation_state.h"
#include "main_window.h"

namespace tftsim {
namespace {

// The arrow, with a space on each side, placed between the two levels of a transition.
const QString kArrow = QStringLiteral(" \u2192 ");

QString ms(const std::optional<double>& value) { return QString::fromStdString(msText(value)); }

// Four significant digits, so 59.94 stays 59.94, 144.0 shows as 144 and 143.856 shows as 143.9.
QString hz(double refreshRateHz) { return QString::number(refreshRateHz, 'g', 4); }

QString threshold(const PanelReport& report) {
  return QString::fromStdString(thresholdText(report.measurement.threshold));
}

// Names the option and value that give this position in the command-line tools, e.g. "--speed 5 in
// tftsim-render and tftsim-report".
QString commandLine(const char* option, int position) {
  return QStringLiteral("%1 %2 in tftsim-render and tftsim-report").arg(option).arg(position);
}

// The cumulative deviation and refresh compliance, as the report's summary gives them.
QString deviationLine(const PanelReport& report) {
  return QString::fromStdString(
      printed("CAD mean %.1f ms in the first 100 ms, refresh compliance %.0f %%",
              report.summary.meanDeviationMs, report.summary.meanCompliancePercent));
}

}  // namespace

QString responseTip(bool grayGraySlider, const PanelSetting& panel, double refreshRateHz) {
  // The report runs on the slider panel with an empty motion part. The rate printed is the one its
  // measurement holds, not the argument.
  const PanelReport report = panelReport({panel, {}}, {refreshRateHz});
  // The slider under the pointer comes first, with its command line. The other response follows as
  // context, e.g. "Gray-Gray 3 (--gray-gray 3 ...)\nWith Black-Gray 2".
  const QString first = grayGraySlider ? QStringLiteral("Gray-Gray %1 (%2)\nWith Black-Gray %3")
                                             .arg(panel.grayGray)
                                             .arg(commandLine("--gray-gray", panel.grayGray))
                                             .arg(panel.blackGray)
                                       : QStringLiteral("Black-Gray %1 (%2)\nWith Gray-Gray %3")
                                             .arg(panel.blackGray)
                                             .arg(commandLine("--black-gray", panel.blackGray))
                                             .arg(panel.grayGray);
  // At 0 % the overdrive part is left out entirely.
  const QString overdrive = panel.overdrivePercent != 0
                                ? QStringLiteral(", overdrive %1 %").arg(panel.overdrivePercent)
                                : QString();
  // The 0 to 255 and 255 to 0 transitions are looked up in frames, and toMs turns them into
  // milliseconds. ms() takes the optional exactly as toMs gives it.
  return first + overdrive +
         QStringLiteral(", at %1 Hz, %2:\n")
             .arg(hz(report.measurement.refreshRateHz), threshold(report)) +
         QStringLiteral("response time mean %1, worst %2\n")
             .arg(ms(report.summary.meanResponseMs), ms(report.summary.worstResponseMs)) +
         QStringLiteral("black%1white %2, white%1black %3\n")
             .arg(kArrow, ms(report.toMs(report.transition(0, 255).responseFrames)),
                  ms(report.toMs(report.transition(255, 0).responseFrames))) +
         deviationLine(report);
}

QString panelTip(const PanelFile& file, const std::string& path, int overdrivePercent,
                 double refreshRateHz) {
  // This is a copy of the file's panel with the window's overdrive, so the file itself stays as
  // loaded.
  PanelSetting panel = file.panel;
  panel.overdrivePercent = overdrivePercent;
  const PanelReport report = panelReport({panel, {}}, {refreshRateHz});
  // Its responses hold at its own rate; at another they are converted (docs/model.md).
  const PanelSetting run = panelAtRate(panel, refreshRateHz);
  // Only when the run rate differs from the file's rate does the tip add the file's rate and the
  // responses panelAtRate gives at the run rate. An exact comparison of the two doubles decides.
  const QString converted =
      refreshRateHz == file.refreshRateHz
          ? QString()
          : QStringLiteral(" at %1 Hz, so %2 and %3")
                .arg(hz(file.refreshRateHz),
                     QString::fromStdString(singleText(grayResponseOf(run))),
                     QString::fromStdString(singleText(blackResponseOf(run))));
  const QString overdrive =
      overdrivePercent != 0 ? QStringLiteral(", overdrive %1 %").arg(overdrivePercent) : QString();
  // The path is decoded with QFile::decodeName, so file-system bytes are turned into text as the
  // platform's file names are.
  return QStringLiteral("Panel %1, from %2, in place of Gray-Gray and Black-Gray:\n")
             .arg(QString::fromStdString(panel.name),
                  QFile::decodeName(QByteArray::fromStdString(path))) +
         QStringLiteral("gray response %1, black response %2%3%4, at %5 Hz, %6:\n")
             .arg(QString::fromStdString(singleText(grayResponseOf(panel))),
                  QString::fromStdString(singleText(blackResponseOf(panel))), converted, overdrive,
                  hz(report.measurement.refreshRateHz), threshold(report)) +
         QStringLiteral("response time mean %1, worst %2\n")
             .arg(ms(report.summary.meanResponseMs), ms(report.summary.worstResponseMs)) +
         QStringLiteral("black%1white %2, white%1black %3\n")
             .arg(kArrow, ms(report.toMs(report.transition(0, 255).responseFrames)),
                  ms(report.toMs(report.transition(255, 0).responseFrames))) +
         deviationLine(report) + QStringLiteral("\n") +
         QStringLiteral("\"Back to the sliders\" in the display's menu gives the sliders back");
}

QString speedTip(const ModelSetting& setting, double refreshRateHz) {
  // The report gives the edge widths at the setting's own speed. edgeTimeMs turns each width in
  // pixels into a time at that speed.
  const PanelReport report = panelReport(setting, {refreshRateHz});
  const int speed = setting.motion.speed;
  const EdgesAtSpeed& edges = report.edgesAt(speed);
  // The strobe part appears only when isStrobed accepts the duty percent.
  const QString strobed =
      isStrobed(setting.motion.dutyPercent)
          ? QStringLiteral(", strobed %1 %")
                .arg(QString::fromStdString(decimalText(setting.motion.dutyPercent)))
          : QString();
  const double rate = report.measurement.refreshRateHz;
  // The speed is given both in pixels per frame and, through pixelsPerSecondText, per second at
  // the measured rate.
  return QStringLiteral("Speed %1 px/frame, %2 at %3 Hz (%4)\n")
             .arg(QString::number(speed), QString::fromStdString(pixelsPerSecondText(speed, rate)),
                  hz(rate), commandLine("--speed", speed)) +
         QStringLiteral("Moving black \u2194 white edge time at %1 Hz%2, %3:\n")
             .arg(hz(report.measurement.refreshRateHz), strobed, threshold(report)) +
         QStringLiteral("this panel: black%1white %2, white%1black %3\n")
             .arg(kArrow, ms(report.edgeTimeMs(edges.risingWidthPx, speed)),
                  ms(report.edgeTimeMs(edges.fallingWidthPx, speed))) +
         QStringLiteral("an instant panel: %1")
             .arg(ms(report.edgeTimeMs(edges.instantRisingWidthPx, speed)));
}

QString pictureTip(int position, const SourcePictureStatus& status) {
  // The file the position names, e.g. position 7 names 7.bmp.
  const QString fileName = QStringLiteral("%1.bmp").arg(position);
  const QString folder = QFile::decodeName(QByteArray::fromStdString(status.folder));
  const QString ownName = QFile::decodeName(
      QByteArray::fromStdString(std::filesystem::path(status.shownOwnPicture).filename().string()));
  // A loaded picture of the user's own comes before everything else. The tip names it and says the
  // slider leads back to the numbered file.
  if (!status.shownOwnPicture.empty() && status.outcome == SourcePictureStatus::Outcome::Loaded) {
    return QStringLiteral(
               "Picture: shows %1, scaled and cut to 200 x 100 (fit cover)\nfrom %2;\nmove the "
               "slider to show %3 again")
        .arg(ownName, folder, fileName);
  }
  // What stays on the display after a failed load: the last numbered picture, else the user's own
  // picture, else nothing.
  const QString shown =
      status.shownPicture ? QStringLiteral("still showing %1.bmp").arg(*status.shownPicture)
      : !status.shownOwnPicture.empty() ? QStringLiteral("still showing %1").arg(ownName)
                                        : QStringLiteral("the display shows no picture");
  // A status for another file than the one the position names means that file has not been tried
  // yet. The tip says so rather than report the other file's outcome.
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
  // NotLoadedYet breaks out to this empty text, although the check above has already returned for
  // it.
  return {};
}

SliderTips::SliderTips(MainWindow& window) : window_(window) {
  // The filter goes on each of the four sliders, which the header requires to outlive this object.
  for (SettingSlider* slider : {&window.speedSlider, &window.grayGraySlider,
                                &window.blackGraySlider, &window.pictureSlider}) {
    slider->installEventFilter(this);
  }
}

SliderTips::~SliderTips() noexcept = default;

double SliderTips::refreshRateHz() const { return window_.runRateHz(); }

QString SliderTips::textFor(const QObject* slider) const {
  // The panel made from both response sliders and the global overdrive, used wherever no panel
  // file is in use.
  const PanelSetting panel{window_.grayGraySlider.value(), window_.blackGraySlider.value(),
                           SimulationState.OverdrivePercent};
  if (slider == &window_.grayGraySlider || slider == &window_.blackGraySlider) {
    // A panel file in use gives both response sliders the file's tip in place of the slider
    // figures.
    if (const std::optional<PanelInUse>& inUse = window_.panel()) {
      return panelTip(inUse->file, inUse->path, SimulationState.OverdrivePercent, refreshRateHz());
    }
    return responseTip(slider == &window_.grayGraySlider, panel, refreshRateHz());
  }
  if (slider == &window_.speedSlider) {
    // The speed tip models the panel the display runs: the file's panel if one is loaded, else the
    // slider panel. Either way it takes the current overdrive.
    PanelSetting moving = panel;
    if (const std::optional<PanelInUse>& inUse = window_.panel()) {
      moving = inUse->file.panel;
      moving.overdrivePercent = SimulationState.OverdrivePercent;
    }
    // The motion part holds the speed slider's value and the global duty percent.
    return speedTip({moving, {window_.speedSlider.value(), SimulationState.DutyPercent}},
                    refreshRateHz());
  }
  if (slider == &window_.pictureSlider) {
    return pictureTip(window_.pictureSlider.value(), window_.display().sourcePictureStatus());
  }
  return {};
}

bool SliderTips::eventFilter(QObject* watched, QEvent* event) {
  // Every other event is passed on unchanged.
  if (event->type() != QEvent::ToolTip) {
    return false;
  }
  // Only the four sliders have this filter installed, so watched is always a widget.
  auto* slider = static_cast<QWidget*>(watched);
  const QString text = textFor(watched);
  // An empty text returns false, so Qt goes on with its own tooltip handling.
  if (text.isEmpty()) {
    return false;
  }
  // Returning true marks the event handled, so Qt shows no tip of its own beside this one.
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, slider);
  return true;
}

}  // namespace tftsim
