#include "panel_report.h"

#include <algorithm>
#include <stdexcept>

#include "core/slider_conversion.h"
#include "edge_profile.h"
#include "step_response.h"

namespace tftsim {
namespace {

bool within(int value, SliderRange range) { return value >= range.min && value <= range.max; }

void checkSettings(const ReportSettings& settings) {
  if (!within(settings.grayGray, kGrayGrayRange) || !within(settings.blackGray, kBlackGrayRange) ||
      !within(settings.speed, kSpeedRange) || !(settings.refreshRateHz > 0) ||
      !(settings.dutyPercent > 0 && settings.dutyPercent <= kFullDuty)) {
    throw std::invalid_argument("report settings out of range");
  }
}

std::optional<double> mean(const std::vector<double>& values) {
  if (values.empty()) {
    return std::nullopt;
  }
  double sum = 0;
  for (double value : values) {
    sum += value;
  }
  return sum / static_cast<double>(values.size());
}

ReportSummary summarise(const PanelReport& report) {
  ReportSummary summary;
  std::vector<double> responses;
  std::vector<double> edgeTimes;
  int within = 0;
  for (const TransitionFigures& figures : report.transitions) {
    if (figures.responseFrames) {
      responses.push_back(report.toMs(*figures.responseFrames));
    } else {
      ++summary.notReached;
    }
    if (const std::optional<double> edgeTime = report.edgeTimeMs(figures)) {
      edgeTimes.push_back(*edgeTime);
    }
    if (figures.settledFrames && *figures.settledFrames <= 1) {
      ++within;
    }
  }
  summary.meanResponseMs = mean(responses);
  if (!responses.empty()) {
    summary.worstResponseMs = *std::max_element(responses.begin(), responses.end());
  }
  summary.withinOneRefresh = static_cast<double>(within) / kReportTransitions;
  summary.meanEdgeTimeMs = mean(edgeTimes);
  return summary;
}

}  // namespace

const TransitionFigures& PanelReport::transition(int from, int to) const {
  for (const TransitionFigures& figures : transitions) {
    if (figures.from == from && figures.to == to) {
      return figures;
    }
  }
  throw std::out_of_range("no such transition in the report");
}

std::optional<double> PanelReport::edgeTimeMs(const TransitionFigures& figures) const {
  if (!figures.edgeWidthPx) {
    return std::nullopt;
  }
  return toMs(edgeTimeFrames(*figures.edgeWidthPx, settings.speed));
}

PanelReport panelReport(const LevelTable& table, const ReportSettings& settings) {
  checkSettings(settings);
  PanelReport report{settings, {}, {}, {}};
  report.transitions.reserve(kReportTransitions);
  for (int from : kReportLevels) {
    for (int to : kReportLevels) {
      if (from == to) {
        continue;
      }
      const StepResponse step = stepResponse(table, from, to);
      const ResponseTime time = responseTime(step, settings.threshold);
      TransitionFigures figures;
      figures.from = from;
      figures.to = to;
      figures.responseFrames = time.responseFrames;
      figures.settledFrames = time.settledFrames;
      figures.edgeWidthPx =
          edgeWidth(edgeProfile(step, settings.speed, settings.dutyPercent), settings.threshold);
      figures.instantEdgeWidthPx = *edgeWidth(
          edgeProfile(instantStepResponse(from, to), settings.speed, settings.dutyPercent),
          settings.threshold);
      report.transitions.push_back(figures);
    }
  }
  const StepResponse rising = stepResponse(table, 0, 255);
  const StepResponse falling = stepResponse(table, 255, 0);
  const StepResponse instantRising = instantStepResponse(0, 255);
  const StepResponse instantFalling = instantStepResponse(255, 0);
  const double duty = settings.dutyPercent;
  for (int speed = kSpeedRange.min; speed <= kSpeedRange.max; ++speed) {
    EdgesAtSpeed& edges = report.edgesBySpeed[speed - 1];
    edges.speed = speed;
    edges.risingWidthPx = edgeWidth(edgeProfile(rising, speed, duty), settings.threshold);
    edges.fallingWidthPx = edgeWidth(edgeProfile(falling, speed, duty), settings.threshold);
    // An instant edge always settles within its window.
    edges.instantRisingWidthPx =
        *edgeWidth(edgeProfile(instantRising, speed, duty), settings.threshold);
    edges.instantFallingWidthPx =
        *edgeWidth(edgeProfile(instantFalling, speed, duty), settings.threshold);
  }
  report.summary = summarise(report);
  return report;
}

PanelReport panelReport(const ReportSettings& settings) {
  checkSettings(settings);
  return panelReport(transitionTableForPositions(settings.grayGray, settings.blackGray), settings);
}

}  // namespace tftsim
