/*
 * Turns panel reports into text: one JSON object per report or an array of them, a CSV with one
 * row per transition, a JSON table across refresh rates, and a CSV of a few timing columns
 * followed by one JSON line. Every real figure goes through figureText, and an empty optional
 * becomes null in JSON and an empty field in CSV. The duty, panel-file, crosstalk and mode keys or
 * columns are added only when some report needs them. JsonObject builds flat objects by appending
 * pairs, and jsonArray puts nested elements one to a line under an indent.
 */
#include "report_formats.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "core/json_text.h"
#include "core/light_curve.h"
#include "decimal_text.h"
#include "refresh_rate_range.h"
#include "report_text.h"

namespace tftsim {
namespace {

// A figure always looks like a real number (core/json_text.h); one that is not finite is refused.
std::string figureText(double value) { return jsonRealText(value); }

std::string jsonFigure(const std::optional<double>& value) {
  // An empty optional, such as the time of a transition that never reaches its threshold, is
  // written as JSON null.
  return value ? figureText(*value) : "null";
}

std::string csvFigure(const std::optional<double>& value) {
  return value ? figureText(*value) : "";
}

const char* thresholdKind(const Threshold& threshold) {
  return threshold.kind() == Threshold::Kind::Percent ? "percent" : "levels";
}

std::string thresholdValue(const Threshold& threshold) {
  if (threshold.kind() == Threshold::Kind::Levels) {
    // A tolerance in levels is written as a whole number, so 10 levels becomes "10"; a percentage
    // goes through jsonNumberText.
    return std::to_string(static_cast<int>(threshold.value()));
  }
  return jsonNumberText(threshold.value());
}

// The curve the report's light is of: null (empty in CSV) without one, a number or "srgb".
std::string gammaJson(double gamma) {
  // The gamma is compared exactly against the two sentinel values; any other value is written as a
  // plain number.
  if (gamma == kNoGamma) return "null";
  return gamma == kSrgbGamma ? "\"srgb\"" : jsonNumberText(gamma);
}

std::string gammaCsv(double gamma) {
  if (gamma == kNoGamma) return "";
  return gamma == kSrgbGamma ? "srgb" : jsonNumberText(gamma);
}

const char* thresholdOf(const PanelReport& report) {
  return report.thresholdOfLight() ? "light" : "levels";
}

// "name":value pairs, joined with commas.
class JsonObject {
 public:
  JsonObject& add(std::string_view name, const std::string& value) {
    // The first pair opens the brace, and each later pair is prefixed with a comma. The value goes
    // in as it is, so callers pass text that is already JSON: quoted strings, numbers or null. The
    // name is not escaped.
    text_ += text_.empty() ? "{\"" : ",\"";
    text_ += name;
    text_ += "\":";
    text_ += value;
    return *this;
  }
  JsonObject& add(std::string_view name, int value) { return add(name, std::to_string(value)); }
  // An object with no pairs still closes to "{}". close leaves text_ as it is, so the function is
  // const.
  std::string close() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

std::string transitionJson(const PanelReport& report, const TransitionFigures& figures) {
  // The order of these calls sets the order of the keys. Each ms figure goes through report.toMs;
  // for example, 3 frames at 60 Hz become 3 × 1000 / 60 = 50 ms.
  return JsonObject()
      .add("from", figures.from)
      .add("to", figures.to)
      .add("response_frames", jsonFigure(figures.responseFrames))
      .add("response_ms", jsonFigure(report.toMs(figures.responseFrames)))
      .add("settled_frames", jsonFigure(figures.settledFrames))
      .add("settled_ms", jsonFigure(report.toMs(figures.settledFrames)))
      .add("edge_width_px", jsonFigure(figures.edgeWidthPx))
      .add("edge_time_ms", jsonFigure(report.edgeTimeMs(figures)))
      .add("instant_edge_width_px", figureText(figures.instantEdgeWidthPx))
      .add("perceived_response_frames", jsonFigure(figures.perceivedFrames))
      .add("perceived_response_ms", jsonFigure(report.toMs(figures.perceivedFrames)))
      .add("overshoot_levels", figures.overshootLevels)
      .add("overshoot_percent", figureText(figures.overshootPercent))
      .add("edge_overshoot_levels", figures.edgeOvershootLevels)
      .add("cad_refresh", figureText(figures.deviation.refreshLevelMs))
      .add("cad_100ms", figureText(figures.deviation.first100MsLevelMs))
      .add("cad_ms", figureText(figures.deviation.ms))
      .add("refresh_compliance_percent", figureText(figures.deviation.compliancePercent))
      .close();
}

std::string summaryJson(const ReportSummary& summary) {
  return JsonObject()
      .add("mean_response_ms", jsonFigure(summary.meanResponseMs))
      .add("worst_response_ms", jsonFigure(summary.worstResponseMs))
      .add("not_reached", summary.notReached)
      .add("within_one_refresh", figureText(summary.withinOneRefresh))
      .add("mean_edge_time_ms", jsonFigure(summary.meanEdgeTimeMs))
      .add("mean_perceived_response_ms", jsonFigure(summary.meanPerceivedMs))
      .add("worst_perceived_response_ms", jsonFigure(summary.worstPerceivedMs))
      .add("mean_overshoot_levels", figureText(summary.meanOvershootLevels))
      .add("worst_overshoot_levels", summary.worstOvershootLevels)
      .add("mean_overshoot_percent", figureText(summary.meanOvershootPercent))
      .add("worst_overshoot_percent", figureText(summary.worstOvershootPercent))
      .add("mean_edge_overshoot_levels", figureText(summary.meanEdgeOvershootLevels))
      .add("worst_edge_overshoot_levels", summary.worstEdgeOvershootLevels)
      .add("overshooting_transitions", summary.overshootingTransitions)
      .add("mean_cad_ms", figureText(summary.meanDeviationMs))
      .add("best_10_percent_cad_ms", figureText(summary.bestDeviationMs))
      .add("worst_10_percent_cad_ms", figureText(summary.worstDeviationMs))
      .add("mean_refresh_compliance_percent", figureText(summary.meanCompliancePercent))
      .close();
}

std::string edgesJson(const EdgesAtSpeed& edges, bool strobed) {
  JsonObject object;
  object.add("speed", edges.speed)
      .add("rising_width_px", jsonFigure(edges.risingWidthPx))
      .add("falling_width_px", jsonFigure(edges.fallingWidthPx));
  // With a strobe the rising and falling instant widths can differ, so both are written. Without
  // one, a single instant width is written, taken from the rising edge.
  if (strobed) {
    object.add("instant_rising_width_px", figureText(edges.instantRisingWidthPx))
        .add("instant_falling_width_px", figureText(edges.instantFallingWidthPx));
  } else {
    object.add("instant_width_px", figureText(edges.instantRisingWidthPx));
  }
  return object.close();
}

// Elements one to a line, indented, so that a report reads and diffs line by line.
template <typename Range, typename Format>
std::string jsonArray(const Range& elements, Format format, const std::string& indent) {
  std::string text = "[";
  bool first = true;
  for (const auto& element : elements) {
    // The first element starts on a new line and every later one follows a comma. An empty range
    // gives "[", a newline, the indent and "]".
    text += first ? "\n" : ",\n";
    // Elements sit two spaces deeper than the closing bracket, which sits at the caller's indent.
    text += indent + "  " + format(element);
    first = false;
  }
  return text + "\n" + indent + "]";
}

// A slider position, or null where the panel gives the response as a real number.
std::string positionJson(const std::optional<float>& response, int position) {
  // When the panel gives its response as a number, the slider position says nothing, so null is
  // written in its place.
  return response ? "null" : std::to_string(position);
}

std::string positionCsv(const std::optional<float>& response, int position) {
  return response ? "" : std::to_string(position);
}

bool fromAFile(const PanelSetting& panel) {
  // A panel counts as coming from a file when it has no slider positions or when it has a name.
  return !panel.hasSliderPositions() || !panel.name.empty();
}

// A CSV field, quoted where it holds a comma or a quote.
std::string csvField(const std::string& text) {
  // A newline also forces quotes. Inside the quotes each quote is doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

// A panel of a person's own adds its name and both responses as the model takes them.
std::string panelFileJson(const PanelSetting& panel, const std::string& indent) {
  // An empty string adds nothing to the caller's concatenation. Otherwise the text starts with a
  // comma and a newline, because it is spliced in right after overdrive_percent.
  if (!fromAFile(panel)) {
    return "";
  }
  return ",\n" + indent + "\"panel_name\":" + jsonString(panel.name) + ",\n" + indent +
         "\"gray_response\":" + singleText(grayResponseOf(panel)) + ",\n" + indent +
         "\"black_response\":" + singleText(blackResponseOf(panel));
}

// One phase's crosstalk: the phase, the means and the worst height, and each transition's row.
std::string crosstalkAtPhaseJson(const CrosstalkReport& crosstalk, const CrosstalkAtPhase& figures,
                                 const std::string& indent) {
  auto heights = [](const std::array<double, kCrosstalkHeights.size()>& values) {
    std::string text = "[";
    for (std::size_t h = 0; h < values.size(); ++h) {
      text += (h == 0 ? "" : ",") + figureText(values[h]);
    }
    return text + "]";
  };
  // byHeight is indexed by height first and transition second. Passing jsonArray the indices
  // 0..n-1 lets each row gather one transition's figures across all heights.
  std::vector<std::size_t> order(crosstalk.transitions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::string rows = jsonArray(
      order,
      [&](std::size_t i) {
        std::array<double, kCrosstalkHeights.size()> row{};
        // This reads one column across the heights, giving the row for transition i.
        for (std::size_t h = 0; h < row.size(); ++h) row[h] = figures.byHeight[h][i];
        return JsonObject()
            .add("from", crosstalk.transitions[i].from)
            .add("to", crosstalk.transitions[i].to)
            .add("percent", heights(row))
            .close();
      },
      indent);
  // The means and the phase's own figures share one line; only the transitions array spreads over
  // several lines.
  return "{\"strobe_phase_percent\":" + jsonNumberText(figures.phasePercent) +
         ",\"mean_percent\":" + heights(figures.mean) +
         ",\"worst_height_percent\":" + std::to_string(figures.worstHeightPercent) +
         ",\"transitions\":" + rows + "}";
}

std::string crosstalkJson(const CrosstalkReport* crosstalk, const std::string& indent) {
  // A null crosstalk report adds no key at all.
  if (crosstalk == nullptr) return "";
  std::string heights = "[";
  for (std::size_t h = 0; h < kCrosstalkHeights.size(); ++h) {
    heights += (h == 0 ? "" : ",") + std::to_string(kCrosstalkHeights[h]);
  }
  heights += "]";
  const std::string inner = indent + "  ";
  // The block opens with a comma and a newline, because it is spliced in after threshold_of; the
  // given phase comes on the next line, one level deeper.
  std::string text =
      ",\n" + indent +
      "\"crosstalk\":{\"scan_out_percent\":" + jsonNumberText(crosstalk->scanOutPercent) +
      ",\"duty_percent\":" + jsonNumberText(crosstalk->dutyPercent) +
      ",\"flashes\":" + std::to_string(kCrosstalkFlashes) + ",\"heights_percent\":" + heights +
      ",\n" + inner + "\"given\":" + crosstalkAtPhaseJson(*crosstalk, crosstalk->given, inner);
  // The best phase, and the height it was chosen at, are written only when the crosstalk report
  // holds one.
  if (crosstalk->best) {
    text += ",\n" + inner +
            "\"best_phase\":" + crosstalkAtPhaseJson(*crosstalk, *crosstalk->best, inner) + ",\n" +
            inner + "\"best_phase_height_percent\":" + std::to_string(kBestPhaseHeight);
  }
  return text + "}";
}

// These headers must follow the column order of crosstalkCsv: the given phase, the scan-out, one
// column per height, then the best phase and its heights when present.
std::string crosstalkCsvHeader(const CrosstalkReport* crosstalk) {
  if (crosstalk == nullptr) return "";
  std::string text = ",strobe_phase_percent,scan_out_percent";
  for (const int height : kCrosstalkHeights) {
    text += ",crosstalk_" + std::to_string(height) + "_percent";
  }
  if (crosstalk->best) {
    text += ",best_phase_percent";
    for (const int height : kCrosstalkHeights) {
      text += ",best_crosstalk_" + std::to_string(height) + "_percent";
    }
  }
  return text;
}

// The transition index picks the same transition's entry from each height's row.
std::string crosstalkCsv(const CrosstalkReport* crosstalk, std::size_t transition) {
  if (crosstalk == nullptr) return "";
  std::string text = "," + jsonNumberText(crosstalk->given.phasePercent) + "," +
                     jsonNumberText(crosstalk->scanOutPercent);
  for (const auto& row : crosstalk->given.byHeight) text += "," + figureText(row[transition]);
  if (crosstalk->best) {
    text += "," + jsonNumberText(crosstalk->best->phasePercent);
    for (const auto& row : crosstalk->best->byHeight) text += "," + figureText(row[transition]);
  }
  return text;
}

// The variable mode's strength in force; nothing in the fixed mode, whose reports keep their bytes.
std::string variableOverdriveJson(const PanelReport& report, const std::string& indent) {
  if (report.setting.panel.overdriveMode != OverdriveMode::Variable) return "";
  return ",\n" + indent + "\"overdrive_mode\":\"variable\",\n" + indent +
         "\"overdrive_in_force_percent\":" + std::to_string(report.overdriveInForcePercent);
}

// Whether the CSV names each row's mode and strength in force: in the variable mode, or across
// refresh rates.
bool namesModes(std::span<const PanelReport> reports) {
  // front() is reached only inside the predicate, and any_of never calls the predicate on an empty
  // span. Every report's rate is compared with the first report's rate.
  return std::any_of(reports.begin(), reports.end(), [&](const PanelReport& report) {
    return report.setting.panel.overdriveMode != OverdriveMode::Fixed ||
           report.measurement.refreshRateHz != reports.front().measurement.refreshRateHz;
  });
}

}  // namespace

std::string reportJson(const PanelReport& report, const CrosstalkReport* crosstalk) {
  const PanelSetting& panel = report.setting.panel;
  const MotionSetting& motion = report.setting.motion;
  const Measurement& measurement = report.measurement;
  const std::string indent = "  ";
  // The kind is wrapped in quotes here because add inserts its value as it is.
  const std::string threshold =
      JsonObject()
          .add("kind", std::string("\"") + thresholdKind(measurement.threshold) + "\"")
          .add("value", thresholdValue(measurement.threshold))
          .close();
  const std::string transitions = jsonArray(
      report.transitions,
      [&](const TransitionFigures& figures) { return transitionJson(report, figures); }, indent);
  const bool strobed = isStrobed(motion.dutyPercent);
  const std::string edges = jsonArray(
      report.edgesBySpeed, [&](const EdgesAtSpeed& e) { return edgesJson(e, strobed); }, indent);
  const std::string duty =
      strobed ? indent + "\"duty_percent\":" + jsonNumberText(motion.dutyPercent) + ",\n" : "";
  return "{\n" + indent + "\"gray_gray\":" + positionJson(panel.grayResponse, panel.grayGray) +
         ",\n" + indent + "\"black_gray\":" + positionJson(panel.blackResponse, panel.blackGray) +
         ",\n" + indent + "\"speed\":" + std::to_string(motion.speed) + ",\n" + duty + indent +
         "\"refresh_rate_hz\":" + jsonNumberText(measurement.refreshRateHz) + ",\n" + indent +
         "\"threshold\":" + threshold + ",\n" + indent + "\"transitions\":" + transitions + ",\n" +
         indent + "\"summary\":" + summaryJson(report.summary) + ",\n" + indent +
         "\"edges_by_speed\":" + edges + ",\n" + indent +
         "\"overdrive_percent\":" + std::to_string(panel.overdrivePercent) +
         panelFileJson(panel, indent) + ",\n" + indent + "\"gamma\":" + gammaJson(motion.gamma) +
         ",\n" + indent + "\"threshold_of\":\"" + thresholdOf(report) + "\"" +
         crosstalkJson(crosstalk, indent) + variableOverdriveJson(report, indent) + "\n}";
}

std::string reportsJson(std::span<const PanelReport> reports, bool asArray,
                        const CrosstalkReport* crosstalk) {
  if (!asArray) {
    // Without the array form, only the first report is written, together with the crosstalk; no
    // reports give "{}".
    return reports.empty() ? "{}\n" : reportJson(reports.front(), crosstalk) + "\n";
  }
  std::string text = "[";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    text += i == 0 ? "\n" : ",\n";
    text += reportJson(reports[i]);
  }
  return text + "\n]\n";
}

std::string reportsCsv(std::span<const PanelReport> reports, const CrosstalkReport* crosstalk) {
  // Every report of a run has the same duty.
  const bool strobed = std::any_of(reports.begin(), reports.end(), [](const PanelReport& report) {
    return isStrobed(report.setting.motion.dutyPercent);
  });
  // If any report's panel comes from a file, every row carries the panel columns, even rows whose
  // panel has no name.
  const bool panels = std::any_of(reports.begin(), reports.end(), [](const PanelReport& report) {
    return fromAFile(report.setting.panel);
  });
  const bool modes = namesModes(reports);
  // This header must list the columns in the same order the rows below are assembled: the setting,
  // the transition figures, overdrive_percent, the panel columns, the cumulative deviation,
  // crosstalk, the light columns, then the modes.
  std::string text = std::string("gray_gray,black_gray,speed,") + (strobed ? "duty_percent," : "") +
                     "refresh_rate_hz,threshold_kind,threshold_value,from,to,"
                     "response_frames,response_ms,settled_frames,settled_ms,edge_width_px,"
                     "edge_time_ms,instant_edge_width_px,perceived_response_frames,"
                     "perceived_response_ms,overshoot_levels,overshoot_percent,"
                     "edge_overshoot_levels,overdrive_percent" +
                     (panels ? ",panel_name,gray_response,black_response" : "") +
                     ",cad_refresh,cad_100ms,cad_ms,refresh_compliance_percent" +
                     crosstalkCsvHeader(crosstalk) + ",gamma,threshold_of" +
                     (modes ? ",overdrive_mode,overdrive_in_force_percent" : "") + "\n";
  for (const PanelReport& report : reports) {
    const PanelSetting& panel = report.setting.panel;
    const MotionSetting& motion = report.setting.motion;
    const Measurement& measurement = report.measurement;
    // The setting's columns are built once per report and repeated at the front of each of its
    // transition rows.
    const std::string setting =
        positionCsv(panel.grayResponse, panel.grayGray) + "," +
        positionCsv(panel.blackResponse, panel.blackGray) + "," + std::to_string(motion.speed) +
        "," + (strobed ? jsonNumberText(motion.dutyPercent) + "," : "") +
        jsonNumberText(measurement.refreshRateHz) + "," + thresholdKind(measurement.threshold) +
        "," + thresholdValue(measurement.threshold);
    const std::string lightColumns =
        "," + gammaCsv(motion.gamma) + "," + thresholdOf(report);
    // The name goes through csvField, because a name with a comma would otherwise shift every
    // later column.
    const std::string panelColumns = panels ? "," + csvField(panel.name) + "," +
                                                  singleText(grayResponseOf(panel)) + "," +
                                                  singleText(blackResponseOf(panel))
                                            : "";
    const std::string modeColumns =
        modes ? "," + std::string(overdriveModeName(panel.overdriveMode)) + "," +
                    std::to_string(report.overdriveInForcePercent)
              : "";
    // An index and not a range loop, because crosstalkCsv looks up the transition by its position.
    for (std::size_t i = 0; i < report.transitions.size(); ++i) {
      const TransitionFigures& figures = report.transitions[i];
      text +=
          setting + "," + std::to_string(figures.from) + "," + std::to_string(figures.to) + "," +
          csvFigure(figures.responseFrames) + "," + csvFigure(report.toMs(figures.responseFrames)) +
          "," + csvFigure(figures.settledFrames) + "," +
          csvFigure(report.toMs(figures.settledFrames)) + "," + csvFigure(figures.edgeWidthPx) +
          "," + csvFigure(report.edgeTimeMs(figures)) + "," +
          figureText(figures.instantEdgeWidthPx) + "," + csvFigure(figures.perceivedFrames) + "," +
          csvFigure(report.toMs(figures.perceivedFrames)) + "," +
          std::to_string(figures.overshootLevels) + "," + figureText(figures.overshootPercent) +
          "," + std::to_string(figures.edgeOvershootLevels) + "," +
          std::to_string(panel.overdrivePercent) + panelColumns + "," +
          figureText(figures.deviation.refreshLevelMs) + "," +
          figureText(figures.deviation.first100MsLevelMs) + "," + figureText(figures.deviation.ms) +
          "," + figureText(figures.deviation.compliancePercent) + crosstalkCsv(crosstalk, i) +
          lightColumns + modeColumns + "\n";
    }
  }
  return text;
}

std::string refreshRateJson(std::span<const PanelReport> reports) {
  std::string text = "{\n  \"by_refresh_rate\":[";
  // The rows come from refreshRateRows, so they keep the reports' order and rate-mode pairing.
  const std::vector<RefreshRateRow> rows = refreshRateRows(reports);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RefreshRateRow& row = rows[i];
    // Each row goes on its own line with a four-space indent, inside a key indented by two spaces.
    text += i == 0 ? "\n    " : ",\n    ";
    text += JsonObject()
                .add("refresh_rate_hz", jsonNumberText(row.refreshRateHz))
                .add("overdrive_mode", jsonString(std::string(overdriveModeName(row.mode))))
                .add("overdrive_percent", row.overdrivePercent)
                .add("mean_response_ms", jsonFigure(row.meanResponseMs))
                .add("mean_perceived_response_ms", jsonFigure(row.meanPerceivedMs))
                .add("worst_overshoot_percent", figureText(row.worstOvershootPercent))
                .add("mean_cad_ms", figureText(row.meanCadMs))
                .add("mean_refresh_compliance_percent", figureText(row.meanCompliancePercent))
                .add("within_one_refresh", row.withinOneRefresh)
                .close();
  }
  return text + "\n  ]\n}\n";
}

std::string reportOsrttCsv(const PanelReport& report) {
  const Threshold& threshold = report.measurement.threshold;
  // A tolerance of 10 levels becomes "RGB10"; a percentage becomes its decimal text followed by
  // "%". The same label appears in the headers and in the closing line.
  const std::string tolerance = threshold.kind() == Threshold::Kind::Levels
                                    ? "RGB" + std::to_string(static_cast<int>(threshold.value()))
                                    : decimalText(threshold.value()) + "%";
  std::string text = "Starting RGB,End RGB,Complete Response Time (ms),Initial Response Time - " +
                     tolerance + " (ms),Perceived Response Time - " + tolerance +
                     " (ms),Overshoot (RGB),Visual Response Rating,Input Lag (ms)\n";
  for (const TransitionFigures& figures : report.transitions) {
    // Each transition writes its settled, initial and perceived times in ms and its overshoot; the
    // last two columns are written empty.
    text += std::to_string(figures.from) + "," + std::to_string(figures.to) + "," +
            csvFigure(report.toMs(figures.settledFrames)) + "," +
            csvFigure(report.toMs(figures.responseFrames)) + "," +
            csvFigure(report.toMs(figures.perceivedFrames)) + "," +
            std::to_string(figures.overshootLevels) + ",,\n";
  }
  const PanelSetting& panel = report.setting.panel;
  // A panel without a name is labelled with panelText of its setting.
  const std::string name = panel.name.empty() ? panelText(panel) : panel.name;
  // After the rows, a single JSON line records the rate, the panel, the overdrive strength, for
  // example "40 %", and the tolerance.
  text += JsonObject()
              .add("RefreshRate", jsonNumberText(report.measurement.refreshRateHz))
              .add("MonitorName", jsonString(name))
              .add("OverdriveMode", jsonString(printed("%d %%", panel.overdrivePercent)))
              .add("Tolerance", jsonString(tolerance))
              .close() +
          "\n";
  return text;
}

}  // namespace tftsim
