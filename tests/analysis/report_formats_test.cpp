// The report's figures for machines: every name and number of the JSON against the report it
// formats, the CSV's columns and rows, and the bytes that stay the same when the backlight is lit
// for the whole refresh.

#include "analysis/report_formats.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/panel_report.h"
#include "core/json_text.h"
#include "core/light_curve.h"

namespace tftsim {
namespace {

// A figure of the JSON: null exactly where the library reports nothing, else the same double.
void expectFigure(const QJsonValue& value, const std::optional<double>& expected,
                  const char* name) {
  // Tags each failure with the figure's name, since many optional figures are checked one after
  // another.
  SCOPED_TRACE(name);
  // An absent figure must appear as an explicit null. The key sets checked elsewhere catch a key
  // that is left out instead.
  if (!expected) {
    EXPECT_TRUE(value.isNull());
    return;
  }
  // A non-number fails here and returns from this helper before its value is compared.
  ASSERT_TRUE(value.isDouble());
  // Exact equality: the JSON is expected to carry enough digits for the double to come back
  // unchanged.
  EXPECT_EQ(value.toDouble(), *expected);
}

// Turning the keys into a set makes the comparisons ignore the order in which the writer emits
// them.
QSet<QString> keysOf(const QJsonObject& object) {
  const QStringList keys = object.keys();
  return QSet<QString>(keys.begin(), keys.end());
}

QSet<QString> setOf(std::initializer_list<const char*> names) {
  QSet<QString> set;
  for (const char* name : names) set.insert(QString::fromLatin1(name));
  return set;
}

// Every name and number of one report object against the library's report. A strobed backlight
// adds its duty and tells the instant panel's rise and fall apart.
void expectReport(const QJsonObject& json, const PanelReport& expected) {
  const PanelSetting& panel = expected.setting.panel;
  const MotionSetting& motion = expected.setting.motion;
  const Measurement& measurement = expected.measurement;
  // A duty below 100 percent counts as strobed. At full duty the report names no duty at all, as
  // AFullDutyNamesNoDuty checks.
  const bool strobed = motion.dutyPercent < 100;
  QSet<QString> names =
      setOf({"gray_gray", "black_gray", "speed", "refresh_rate_hz", "threshold", "transitions",
             "summary", "edges_by_speed", "overdrive_percent", "gamma", "threshold_of"});
  if (strobed) {
    names.insert("duty_percent");
    EXPECT_EQ(json["duty_percent"].toDouble(), motion.dutyPercent);
  }
  // The whole key set is compared, so both an extra name and a missing one fail.
  EXPECT_EQ(keysOf(json), names);
  EXPECT_EQ(json["gray_gray"].toInt(), panel.grayGray);
  EXPECT_EQ(json["black_gray"].toInt(), panel.blackGray);
  // toInt(-1) turns a missing or non-numeric value into -1, which differs from a real percentage.
  EXPECT_EQ(json["overdrive_percent"].toInt(-1), panel.overdrivePercent);
  EXPECT_EQ(json["speed"].toInt(), motion.speed);
  EXPECT_EQ(json["refresh_rate_hz"].toDouble(), measurement.refreshRateHz);
  const QJsonObject threshold = json["threshold"].toObject();
  EXPECT_EQ(threshold["kind"].toString(),
            measurement.threshold.kind() == Threshold::Kind::Percent ? "percent" : "levels");
  EXPECT_EQ(threshold["value"].toDouble(), measurement.threshold.value());
  // The curve, and whether a percentage is of its light.
  if (motion.gamma == kNoGamma) {
    EXPECT_TRUE(json["gamma"].isNull());
  } else if (motion.gamma == kSrgbGamma) {
    EXPECT_EQ(json["gamma"].toString(), "srgb");
  } else {
    EXPECT_EQ(json["gamma"].toDouble(), motion.gamma);
  }
  // "light" appears only when a curve is set and the threshold is a percentage; any other pairing
  // reads "levels".
  EXPECT_EQ(json["threshold_of"].toString(),
            motion.gamma != kNoGamma && measurement.threshold.kind() == Threshold::Kind::Percent
                ? "light"
                : "levels");

  const QJsonArray transitions = json["transitions"].toArray();
  // Each report holds 30 transitions. The ASSERT stops before indexing past a shorter array.
  ASSERT_EQ(transitions.size(), 30);
  for (int i = 0; i < 30; ++i) {
    const QJsonObject t = transitions[i].toObject();
    const TransitionFigures& e = expected.transitions[static_cast<std::size_t>(i)];
    // Tags failures with the transition, for example "0 -> 51", so a mismatch is found among the
    // 30.
    SCOPED_TRACE(std::to_string(e.from) + " -> " + std::to_string(e.to));
    EXPECT_EQ(keysOf(t),
              setOf({"from", "to", "response_frames", "response_ms", "settled_frames", "settled_ms",
                     "edge_width_px", "edge_time_ms", "instant_edge_width_px",
                     "perceived_response_frames", "perceived_response_ms", "overshoot_levels",
                     "overshoot_percent", "edge_overshoot_levels", "cad_refresh", "cad_100ms",
                     "cad_ms", "refresh_compliance_percent"}));
    EXPECT_EQ(t["from"].toInt(), e.from);
    EXPECT_EQ(t["to"].toInt(), e.to);
    expectFigure(t["response_frames"], e.responseFrames, "response_frames");
    // Millisecond figures are checked against the report's own toMs of the frame counts. Absent
    // frames therefore give a null in both.
    expectFigure(t["response_ms"], expected.toMs(e.responseFrames), "response_ms");
    expectFigure(t["settled_frames"], e.settledFrames, "settled_frames");
    expectFigure(t["settled_ms"], expected.toMs(e.settledFrames), "settled_ms");
    expectFigure(t["edge_width_px"], e.edgeWidthPx, "edge_width_px");
    expectFigure(t["edge_time_ms"], expected.edgeTimeMs(e), "edge_time_ms");
    expectFigure(t["instant_edge_width_px"], e.instantEdgeWidthPx, "instant_edge_width_px");
    expectFigure(t["perceived_response_frames"], e.perceivedFrames, "perceived_response_frames");
    expectFigure(t["perceived_response_ms"], expected.toMs(e.perceivedFrames),
                 "perceived_response_ms");
    // Overshoot levels are plain integers present for every transition; -1 flags a missing value.
    EXPECT_EQ(t["overshoot_levels"].toInt(-1), e.overshootLevels);
    expectFigure(t["overshoot_percent"], e.overshootPercent, "overshoot_percent");
    EXPECT_EQ(t["edge_overshoot_levels"].toInt(-1), e.edgeOvershootLevels);
    expectFigure(t["cad_refresh"], e.deviation.refreshLevelMs, "cad_refresh");
    expectFigure(t["cad_100ms"], e.deviation.first100MsLevelMs, "cad_100ms");
    expectFigure(t["cad_ms"], e.deviation.ms, "cad_ms");
    expectFigure(t["refresh_compliance_percent"], e.deviation.compliancePercent,
                 "refresh_compliance_percent");
  }

  // The summary's key set is checked whole before its figures, so a renamed key fails even if its
  // value would match.
  const QJsonObject summary = json["summary"].toObject();
  EXPECT_EQ(
      keysOf(summary),
      setOf({"mean_response_ms", "worst_response_ms", "not_reached", "within_one_refresh",
             "mean_edge_time_ms", "mean_perceived_response_ms", "worst_perceived_response_ms",
             "mean_overshoot_levels", "worst_overshoot_levels", "mean_overshoot_percent",
             "worst_overshoot_percent", "mean_edge_overshoot_levels", "worst_edge_overshoot_levels",
             "overshooting_transitions", "mean_cad_ms", "best_10_percent_cad_ms",
             "worst_10_percent_cad_ms", "mean_refresh_compliance_percent"}));
  const ReportSummary& s = expected.summary;
  expectFigure(summary["mean_perceived_response_ms"], s.meanPerceivedMs, "mean_perceived");
  expectFigure(summary["worst_perceived_response_ms"], s.worstPerceivedMs, "worst_perceived");
  expectFigure(summary["mean_overshoot_levels"], s.meanOvershootLevels, "mean_overshoot_levels");
  // Worst overshoot levels and the counts below are integers, read with -1 as the sign of a
  // missing value.
  EXPECT_EQ(summary["worst_overshoot_levels"].toInt(-1), s.worstOvershootLevels);
  expectFigure(summary["mean_overshoot_percent"], s.meanOvershootPercent, "mean_overshoot_pc");
  expectFigure(summary["worst_overshoot_percent"], s.worstOvershootPercent, "worst_overshoot_pc");
  expectFigure(summary["mean_edge_overshoot_levels"], s.meanEdgeOvershootLevels,
               "mean_edge_overshoot_levels");
  EXPECT_EQ(summary["worst_edge_overshoot_levels"].toInt(-1), s.worstEdgeOvershootLevels);
  EXPECT_EQ(summary["overshooting_transitions"].toInt(-1), s.overshootingTransitions);
  expectFigure(summary["mean_cad_ms"], s.meanDeviationMs, "mean_cad_ms");
  expectFigure(summary["best_10_percent_cad_ms"], s.bestDeviationMs, "best_10_percent_cad_ms");
  expectFigure(summary["worst_10_percent_cad_ms"], s.worstDeviationMs, "worst_10_percent_cad_ms");
  expectFigure(summary["mean_refresh_compliance_percent"], s.meanCompliancePercent,
               "mean_refresh_compliance_percent");
  expectFigure(summary["mean_response_ms"], expected.summary.meanResponseMs, "mean_response_ms");
  expectFigure(summary["worst_response_ms"], expected.summary.worstResponseMs, "worst_response_ms");
  EXPECT_EQ(summary["not_reached"].toInt(-1), expected.summary.notReached);
  expectFigure(summary["within_one_refresh"], expected.summary.withinOneRefresh,
               "within_one_refresh");
  expectFigure(summary["mean_edge_time_ms"], expected.summary.meanEdgeTimeMs, "mean_edge_time_ms");

  const QJsonArray edges = json["edges_by_speed"].toArray();
  // Ten entries, one per speed, in order from 1 to 10.
  ASSERT_EQ(edges.size(), 10);
  for (int i = 0; i < 10; ++i) {
    const QJsonObject e = edges[i].toObject();
    const EdgesAtSpeed& x = expected.edgesBySpeed[static_cast<std::size_t>(i)];
    EXPECT_EQ(e["speed"].toInt(), i + 1);
    expectFigure(e["rising_width_px"], x.risingWidthPx, "rising_width_px");
    expectFigure(e["falling_width_px"], x.fallingWidthPx, "falling_width_px");
    // A strobed backlight reports the instant panel's rising and falling widths separately.
    // Otherwise a single instant_width_px is checked against the rising width.
    if (strobed) {
      EXPECT_EQ(keysOf(e), setOf({"speed", "rising_width_px", "falling_width_px",
                                  "instant_rising_width_px", "instant_falling_width_px"}));
      expectFigure(e["instant_rising_width_px"], x.instantRisingWidthPx, "instant_rising_width_px");
      expectFigure(e["instant_falling_width_px"], x.instantFallingWidthPx,
                   "instant_falling_width_px");
    } else {
      EXPECT_EQ(keysOf(e),
                setOf({"speed", "rising_width_px", "falling_width_px", "instant_width_px"}));
      expectFigure(e["instant_width_px"], x.instantRisingWidthPx, "instant_width_px");
    }
  }
}

// Records a parse error but still returns the document. The caller's isObject or isArray assertion
// then stops the test.
QJsonDocument parsed(const std::string& text) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document;
}

// One parameter: a name for gtest, plus the setting and measurement a report is built from.
struct FormatCase {
  const char* name;
  ModelSetting setting;
  Measurement measurement;
};

// Returns a copy of the setting with only the curve changed.
ModelSetting withGamma(ModelSetting setting, double gamma) {
  setting.motion.gamma = gamma;
  return setting;
}

// The cases span no curve, a numeric gamma and sRGB, default settings, and percent and level
// thresholds. They also cover 60, 120 and 59.94 Hz, strobed duties and overdrive, with the same
// list feeding the JSON and CSV suites.
std::vector<FormatCase> formatCases() {
  return {
      {"Gamma", withGamma({{7, 8, 100}, {5}}, 2.2), {}},
      {"SrgbTolerance", withGamma({{7, 8}, {4, 50}}, kSrgbGamma), {144, Threshold::levels(5)}},
      {"Defaults", {}, {}},
      {"SlowPanelWithStalls", {{12, 11}, {9}}, {60, Threshold::percent(3)}},
      {"ToleranceAt120Hz", {{4, 8}, {1}}, {120, Threshold::levels(5)}},
      {"InstantPanelAtAFractionalRate", {{3, 2}, {5}}, {59.94, Threshold::percent(2.5)}},
      {"StrobedAtHalfDuty", {{7, 8}, {7, 50}}, {}},
      {"StrobedSlowPanelWithStalls", {{12, 8}, {10, 12.5}}, {60, Threshold::percent(3)}},
      {"Overdriven", {{7, 8, 100}, {5}}, {}},
      {"StronglyOverdrivenStrobedTolerance", {{12, 11, 250}, {9, 50}}, {60, Threshold::levels(5)}},
  };
}

class ReportJson : public testing::TestWithParam<FormatCase> {};

TEST_P(ReportJson, HoldsTheFiguresOfTheReportInFullPrecision) {
  const PanelReport report = panelReport(GetParam().setting, GetParam().measurement);
  // With one report and false, the text must equal the single-object writer's output plus a
  // trailing newline.
  const std::string text = reportsJson({&report, 1}, false);
  EXPECT_EQ(text, reportJson(report) + "\n");
  const QJsonDocument document = parsed(text);
  ASSERT_TRUE(document.isObject());
  expectReport(document.object(), report);
}

INSTANTIATE_TEST_SUITE_P(Settings, ReportJson, testing::ValuesIn(formatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportJson, SeveralReportsMakeAnArrayInTheirOrder) {
  const std::vector<PanelReport> reports = {panelReport({{12, 11}, {4}}, {}),
                                            panelReport({{3, 2}, {4, 50}}, {120})};
  // With true, the reports become a JSON array. Each element is checked against the report at its
  // index, so order matters.
  const QJsonDocument document = parsed(reportsJson(reports, true));
  ASSERT_TRUE(document.isArray());
  ASSERT_EQ(document.array().size(), 2);
  expectReport(document.array()[0].toObject(), reports[0]);
  expectReport(document.array()[1].toObject(), reports[1]);
}

class ReportCsv : public testing::TestWithParam<FormatCase> {};

// A row per transition with the figures of the JSON under the same names; a stalled transition
// leaves its figures empty, the instant panel's is always there.
TEST_P(ReportCsv, HasAHeaderAndARowPerTransition) {
  const PanelReport report = panelReport(GetParam().setting, GetParam().measurement);
  // The strobed flag decides whether the duty column appears, which shifts every later column by
  // one.
  const bool strobed = report.setting.motion.dutyPercent < 100;
  const QList<QByteArray> rows = QByteArray::fromStdString(reportsCsv({&report, 1})).split('\n');
  // The header, 30 rows, and an empty piece after the final newline make 32.
  ASSERT_EQ(rows.size(), 32);
  EXPECT_TRUE(rows.back().isEmpty());
  EXPECT_EQ(rows[0],
            QByteArray("gray_gray,black_gray,speed,") + (strobed ? "duty_percent," : "") +
                "refresh_rate_hz,threshold_kind,threshold_value,from,to,"
                "response_frames,response_ms,settled_frames,settled_ms,edge_width_px,edge_time_ms,"
                "instant_edge_width_px,perceived_response_frames,perceived_response_ms,"
                "overshoot_levels,overshoot_percent,edge_overshoot_levels,overdrive_percent,"
                "cad_refresh,cad_100ms,cad_ms,refresh_compliance_percent,gamma,threshold_of");
  // gray_gray, black_gray, speed, refresh_rate_hz, threshold_kind and threshold_value precede
  // `from`, giving index 6, or 7 with duty_percent.
  const int first = strobed ? 7 : 6;  // the column of `from`
  for (int i = 0; i < 30; ++i) {
    const QList<QByteArray> cells = rows[i + 1].split(',');
    // 21 columns run from `from` through threshold_of, so a row has 27 cells, or 28 when strobed.
    ASSERT_EQ(cells.size(), first + 21) << rows[i + 1].toStdString();
    const TransitionFigures& e = report.transitions[static_cast<std::size_t>(i)];
    EXPECT_EQ(cells[0].toInt(), report.setting.panel.grayGray);
    EXPECT_EQ(cells[2].toInt(), report.setting.motion.speed);
    if (strobed) {
      EXPECT_EQ(cells[3].toDouble(), report.setting.motion.dutyPercent);
    }
    // refresh_rate_hz sits three columns before `from`, after the threshold's kind and value.
    EXPECT_EQ(cells[first - 3].toDouble(), report.measurement.refreshRateHz);
    EXPECT_EQ(cells[first].toInt(), e.from);
    EXPECT_EQ(cells[first + 1].toInt(), e.to);
    // A present figure must parse to the same double; an absent one must leave its cell empty, not
    // "0" or "null".
    const auto expectCell = [&](int column, const std::optional<double>& value) {
      if (value) {
        EXPECT_EQ(cells[column].toDouble(), *value) << rows[i + 1].toStdString();
      } else {
        EXPECT_TRUE(cells[column].isEmpty()) << rows[i + 1].toStdString();
      }
    };
    expectCell(first + 2, e.responseFrames);
    expectCell(first + 3, report.toMs(e.responseFrames));
    expectCell(first + 6, e.edgeWidthPx);
    expectCell(first + 7, report.edgeTimeMs(e));
    expectCell(first + 8, e.instantEdgeWidthPx);
    expectCell(first + 9, e.perceivedFrames);
    expectCell(first + 10, report.toMs(e.perceivedFrames));
    // Integer cells are compared as text, so a trailing ".0" or a blank fails.
    EXPECT_EQ(cells[first + 11], QByteArray::number(e.overshootLevels));
    expectCell(first + 12, e.overshootPercent);
    EXPECT_EQ(cells[first + 13], QByteArray::number(e.edgeOvershootLevels));
    EXPECT_EQ(cells[first + 14], QByteArray::number(report.setting.panel.overdrivePercent));
    expectCell(first + 15, e.deviation.refreshLevelMs);
    expectCell(first + 16, e.deviation.first100MsLevelMs);
    expectCell(first + 17, e.deviation.ms);
    expectCell(first + 18, e.deviation.compliancePercent);
    const double gamma = report.setting.motion.gamma;
    // Unlike the JSON's null, no curve leaves the gamma cell empty.
    EXPECT_EQ(cells[first + 19], gamma == kNoGamma     ? QByteArray()
                                 : gamma == kSrgbGamma ? QByteArray("srgb")
                                                       : QByteArray::number(gamma));
    EXPECT_EQ(cells[first + 20], report.thresholdOfLight() ? "light" : "levels");
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, ReportCsv, testing::ValuesIn(formatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportCsv, RowsOfSeveralReportsFollowOneHeader) {
  // Every setting at speed 4 with the default measurement gives 100 reports of 30 transitions,
  // which makes the 3,000 rows.
  const std::vector<PanelReport> reports = everySettingReports({4}, {});
  const QList<QByteArray> rows = QByteArray::fromStdString(reportsCsv(reports)).split('\n');
  EXPECT_EQ(rows.size(), 1 + 3000 + 1);  // the header, the rows, and nothing after the last
  // The first row belongs to the first setting's first transition, 0 to 51, and the last row to
  // the last setting's last transition, 255 to 204.
  EXPECT_TRUE(rows[1].startsWith("3,2,4,60,percent,10,0,51,"));
  EXPECT_TRUE(rows[3000].startsWith("12,11,4,60,percent,10,255,204,"));
}

// Held for the whole refresh, the figures and their names are those of a report that knows no
// duty: nothing of a duty appears.
TEST(ReportFormats, AFullDutyNamesNoDuty) {
  const PanelReport report = panelReport({{7, 8}, {5, 100}}, {});
  // Neither format may mention the duty, in a key, a header or anywhere else.
  EXPECT_EQ(reportJson(report).find("duty"), std::string::npos);
  EXPECT_EQ(reportsCsv({&report, 1}).find("duty"), std::string::npos);
}

// JSON holds no infinity: a refresh rate so slow that a frame's milliseconds overflow cannot be
// written, in JSON or in the CSV that --match reads back, rather than written as "inf.0".
TEST(ReportFormats, RefuseAFigureThatIsNotFinite) {
  // At 1e-306 Hz a frame lasts 1000 / 1e-306 = 1e309 ms, beyond the largest double, so the figure
  // becomes infinity.
  const PanelReport report = panelReport({{7, 8}, {}}, {1e-306});
  ASSERT_FALSE(std::isfinite(*report.summary.worstResponseMs));
  EXPECT_THROW(reportJson(report), std::domain_error);
  EXPECT_THROW(reportsCsv({&report, 1}), std::domain_error);
  // Positive and negative infinity and a NaN must all be refused by both number writers.
  for (const double value : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    EXPECT_THROW(jsonNumberText(value), std::domain_error) << value;
    EXPECT_THROW(jsonRealText(value), std::domain_error) << value;
  }
  // Whole numbers keep a decimal point ("3.0") so they read back as reals, small values use
  // exponent form, and jsonNumberText writes 59.94 without padding.
  EXPECT_EQ(jsonRealText(3), "3.0");
  EXPECT_EQ(jsonRealText(1e-7), "1e-07");
  EXPECT_EQ(jsonNumberText(59.94), "59.94");
}

}  // namespace
}  // namespace tftsim
