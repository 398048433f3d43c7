/*
 * Tests parseMeasuredCsv on OSRTT result files and on tftsim's own layout, and tests
 * reportOsrttCsv writing a panel report in OSRTT's layout. Parameterized cases pair a file's text
 * with the transitions, tolerance, refresh rate and panel name it must yield. Files that are
 * refused must throw MeasurementError, whose message is the file name followed by a single reason,
 * usually tied to one line. A round trip writes a modelled report, parses it again and checks that
 * each transition's figures come back.
 */
#include "analysis/measured_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/report_formats.h"
#include "core/json_text.h"

namespace tftsim {
namespace {

// The trailing columns after the overshoot. The rows in kRows leave them empty, which is the ",,"
// at each row's end.
const std::string kOsrttTail = "Visual Response Rating,Input Lag (ms)\n";

// OSRTT's header with a tolerance and an overshoot unit.
std::string osrttHeader(const std::string& tolerance, const std::string& overshoot) {
  // The same tolerance goes into both the initial and the perceived column names, so one header
  // never gives two tolerances. The TwoTolerances case below shows that differing ones are
  // refused.
  return "Starting RGB,End RGB,Complete Response Time (ms),Initial Response Time - " + tolerance +
         " (ms),Perceived Response Time - " + tolerance + " (ms),Overshoot " + overshoot + "," +
         kOsrttTail;
}

struct OsrttCase {
  const char* name;
  std::string text;
  // Each entry is from, to, initial response in ms and overshoot in percent. An empty cell becomes
  // an empty optional.
  std::vector<MeasuredTransition> transitions;
  Threshold threshold;
  // Empty when the file has no settings line or the line has no RefreshRate.
  std::optional<double> refreshRateHz;
  // Empty also when MonitorName is given as "", as in TenPercentInPercent.
  std::optional<std::string> panelName;
};

class OsrttFiles : public testing::TestWithParam<OsrttCase> {};

TEST_P(OsrttFiles, GiveTheInitialResponseTheOvershootAndTheRunsSettings) {
  const OsrttCase& c = GetParam();
  // The second argument is the file name, which appears only in error messages.
  const MeasuredPanel measured = parseMeasuredCsv(c.text, "FINAL-DATA-OSRTT.csv");
  EXPECT_EQ(measured.transitions, c.transitions);
  ASSERT_TRUE(measured.threshold);
  EXPECT_EQ(measured.threshold->kind(), c.threshold.kind());
  EXPECT_EQ(measured.threshold->value(), c.threshold.value());
  EXPECT_EQ(measured.refreshRateHz, c.refreshRateHz);
  EXPECT_EQ(measured.name, c.panelName);
  // Every OSRTT file is marked as stating defaults; tftsim's own layout is not, as checked further
  // down.
  EXPECT_TRUE(measured.statedAsDefaults);
}

// Three rows with columns starting, end, complete, initial, perceived and overshoot. The initial
// column becomes responseMs: 4.1, 3.3 and 7. In "(RGB)" units the overshoots 5 and 17 are levels;
// under "(RGB %)" or "(%)" they are kept as given. The first row's 1.2 sits in the Input Lag
// column and appears in no expected field.
const std::string kRows = "0,51,9.5,4.1,8.2,5,,1.2\n51,0,12,3.3,3.3,0,,\n102,255,20.25,7,15,17,,\n";

INSTANTIATE_TEST_SUITE_P(
    Files, OsrttFiles,
    testing::Values(
        // Levels past the target become a percent of the step: 5 of 51, 17 of 153.
        OsrttCase{"Rgb5InLevels",
                  osrttHeader("RGB5", "(RGB)") + kRows +
                      "{\"RefreshRate\":144,\"MonitorName\":\"Office 27\",\"OverdriveMode\":"
                      "\"Fast\",\"rtMethod\":{\"Tolerance\":5}}\n",
                  {{0, 51, 4.1, 500.0 / 51}, {51, 0, 3.3, 0.0}, {102, 255, 7.0, 1700.0 / 153}},
                  Threshold::levels(5),
                  144,
                  "Office 27"},
        OsrttCase{"Rgb10InRgbPercent",
                  osrttHeader("RGB10", "(RGB %)") + kRows + "{\"RefreshRate\":\"240\"}\n",
                  {{0, 51, 4.1, 5.0}, {51, 0, 3.3, 0.0}, {102, 255, 7.0, 17.0}},
                  Threshold::levels(10),
                  240,
                  {}},
        OsrttCase{"TenPercentInPercent",
                  osrttHeader("10%", "(%)") + kRows + "{\"MonitorName\":\"\"}\n",
                  {{0, 51, 4.1, 5.0}, {51, 0, 3.3, 0.0}, {102, 255, 7.0, 17.0}},
                  Threshold::percent(10),
                  {},
                  {}},
        // Without the settings line, and any levels, not only the report's.
        OsrttCase{"ThreePercentWithoutSettings",
                  osrttHeader("3%", "(%)") + "0,30,9,2.5,3,0,,\n30,0,9,,,0,,\n200,220,9,1,1,,,\n",
                  {{0, 30, 2.5, 0.0}, {30, 0, {}, 0.0}, {200, 220, 1.0, {}}},
                  Threshold::percent(3),
                  {},
                  {}},
        // A spreadsheet's export: a byte-order mark, quoted names, CRLF or old CR line ends.
        OsrttCase{
            "WithAByteOrderMarkAndCrlf",
            "\xEF\xBB\xBF\"Starting RGB\",End RGB,Complete Response Time (ms),Initial Response "
            "Time - RGB5 (ms),Overshoot (RGB)\r\n0,51,9,4.1,5\r\n51,0,9,3.3,0\r\n102,255,9,7,"
            "17\r\n{\"RefreshRate\":60}\r\n",
            {{0, 51, 4.1, 500.0 / 51}, {51, 0, 3.3, 0.0}, {102, 255, 7.0, 1700.0 / 153}},
            Threshold::levels(5),
            60,
            {}},
        OsrttCase{"WithCr",
                  "Starting RGB,End RGB,Initial Response Time - 10% (ms)\r0,51,4.1\r51,0,3.3\r"
                  "{\"RefreshRate\":60}\r102,255,7\r",
                  {{0, 51, 4.1, {}}, {51, 0, 3.3, {}}, {102, 255, 7.0, {}}},
                  Threshold::percent(10),
                  60,
                  {}}),
    [](const testing::TestParamInfo<OsrttCase>& info) { return std::string(info.param.name); });

// Every line end and a byte-order mark read alike in tftsim's own layout too; a quoted cell keeps
// its line break as it stands.
TEST(ParseMeasuredCsv, TakesAByteOrderMarkAndEveryLineEnd) {
  // The quoted note's line break stays inside its cell rather than splitting the row. The blank
  // line is skipped, and the 204 -> 255 row's empty response gives no value.
  const std::vector<MeasuredTransition> expected{
      {0, 51, 12.5, {}}, {51, 0, 7.0, {}}, {204, 255, {}, {}}};
  // Each of CRLF, LF and a lone CR is tried, with and without a byte-order mark, so all six texts
  // must parse alike.
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
      SCOPED_TRACE(testing::PrintToString(mark + end));
      const std::string text = mark + "from,to,response_ms,note" + end + "0,51,12.5,\"a" + end +
                               "b\"" + end + end + "51,0,7," + end + "204,255,," + end;
      const MeasuredPanel measured = parseMeasuredCsv(text, "m.csv");
      EXPECT_EQ(measured.transitions, expected);
      EXPECT_FALSE(measured.statedAsDefaults);
      // Line numbers count each line end once: the fourth row is on line 6.
      try {
        // to = 256 lies outside 0..255, so the parse must throw before returning.
        parseMeasuredCsv(text + "0,256,1," + end, "m.csv");
        ADD_FAILURE() << "accepted";
      } catch (const MeasurementError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read measurement m.csv: line 7: to must be a level 0..255, not '256'");
      }
    }
  }
}

struct BadOsrttCase {
  const char* name;
  std::string text;
  // The full message is this text with the prefix below placed in front of it.
  const char* message;  // after "cannot read measurement m.csv: "
};

class BadOsrttFiles : public testing::TestWithParam<BadOsrttCase> {};

TEST_P(BadOsrttFiles, AreRefusedInOneLine) {
  try {
    parseMeasuredCsv(GetParam().text, "m.csv");
    // FAIL stops the test if the parse returns at all instead of throwing.
    FAIL() << "accepted";
  } catch (const MeasurementError& error) {
    EXPECT_EQ(std::string(error.what()),
              std::string("cannot read measurement m.csv: ") + GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadOsrttFiles,
    testing::Values(
        BadOsrttCase{"NoInitialResponse", "Starting RGB,End RGB,Complete Response Time (ms)\n",
                     "line 1: the header has no column End RGB or Initial Response Time - TOL "
                     "(ms)"},
        BadOsrttCase{"UnknownTolerance", osrttHeader("RGB 5", "(RGB)") + kRows,
                     "line 1: the tolerance 'RGB 5' must be a percent 0 < P < 50 (10%) or levels "
                     "1..25 (RGB5)"},
        BadOsrttCase{"ToleranceTooWide", osrttHeader("60%", "(RGB)") + kRows,
                     "line 1: the tolerance '60%' must be a percent 0 < P < 50 (10%) or levels "
                     "1..25 (RGB5)"},
        BadOsrttCase{"TwoTolerances",
                     "Starting RGB,End RGB,Initial Response Time - 3% (ms),Perceived Response "
                     "Time - 10% (ms)\n",
                     "line 1: the header gives the tolerances 3% and 10%; a run has one"},
        BadOsrttCase{"NegativeOvershoot", osrttHeader("RGB5", "(RGB)") + "0,51,9,4,4,-2,,\n",
                     "line 2: Overshoot (RGB) must be a number of levels of at least 0, or empty, "
                     "not '-2'"},
        BadOsrttCase{"SettingsNotJson", osrttHeader("RGB5", "(RGB)") + kRows + "{RefreshRate:1\n",
                     "line 5: the line of the run's settings is not a JSON object"},
        BadOsrttCase{"RefreshRateOutOfRange",
                     osrttHeader("RGB5", "(RGB)") + kRows + "{\"RefreshRate\":2000}\n",
                     "line 5: RefreshRate must be a number 1..1000, not 2000"},
        BadOsrttCase{"NameWithAnEscape",
                     osrttHeader("RGB5", "(RGB)") + kRows + "{\"MonitorName\":\"a\\u001b[2J\"}\n",
                     "line 5: MonitorName must be a name of at most 80 bytes without control "
                     "characters"},
        BadOsrttCase{"TwoSettingsLines", osrttHeader("RGB5", "(RGB)") + kRows + "{}\n{}\n",
                     "line 6: a second line of the run's settings; a run has one"},
        BadOsrttCase{"TooFew", osrttHeader("RGB5", "(RGB)") + "0,51,9,4,4,0,,\n",
                     "it gives 1 transition; a match needs at least 3"}),
    [](const testing::TestParamInfo<BadOsrttCase>& info) { return std::string(info.param.name); });

// The report in OSRTT's layout: its header names the tolerance, a row a transition in the
// report's order, the settings line last.
TEST(ReportOsrttCsv, WritesTheReportInOsrttsLayout) {
  ModelSetting setting;
  // Overdrive at 100 % is written into OverdriveMode as "100 %".
  setting.panel.overdrivePercent = 100;
  const PanelReport report = panelReport(setting, {144, Threshold::levels(5)});
  const std::string text = reportOsrttCsv(report);
  // The writer's header must be exactly the one the parser tests build, so the two layouts agree
  // column for column.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), osrttHeader("RGB5", "(RGB)"));
  // The settings line is the last thing in the text and also names the tolerance.
  EXPECT_EQ(text.substr(text.rfind('{')),
            "{\"RefreshRate\":144,\"MonitorName\":\"Gray-Gray 7, Black-Gray 8\","
            "\"OverdriveMode\":\"100 %\",\"Tolerance\":\"RGB5\"}\n");
  // Parsing the written text must reproduce the report's order, levels and figures.
  const MeasuredPanel back = parseMeasuredCsv(text, "panel.csv");
  ASSERT_EQ(back.transitions.size(), report.transitions.size());
  for (std::size_t i = 0; i < back.transitions.size(); ++i) {
    const TransitionFigures& figures = report.transitions[i];
    EXPECT_EQ(back.transitions[i].from, figures.from);
    EXPECT_EQ(back.transitions[i].to, figures.to);
    // The initial column carries responseFrames converted to ms by the report.
    EXPECT_EQ(back.transitions[i].responseMs, report.toMs(figures.responseFrames));
    // Overshoot is written in levels yet comes back as a percent of the step, matching the
    // report's own percent.
    EXPECT_EQ(back.transitions[i].overshootPercent, figures.overshootPercent);
  }
  EXPECT_EQ(back.name, "Gray-Gray 7, Black-Gray 8");
  // The second row, 0 -> 102: complete (settled), initial and perceived, overshoot in levels.
  const std::size_t second = text.find('\n', text.find('\n') + 1) + 1;
  // In the report's order the second row is the 0 -> 102 transition.
  const TransitionFigures& up = report.transition(0, 102);
  ASSERT_TRUE(up.settledFrames && up.responseFrames && up.perceivedFrames);
  // Settled and perceived must differ so that the text check below tells the complete column from
  // the perceived one.
  EXPECT_NE(*up.settledFrames, *up.perceivedFrames);
  // The row holds complete (settled), initial (response) and perceived times in jsonRealText form,
  // then the overshoot in levels and two empty cells.
  EXPECT_EQ(text.substr(second, text.find('\n', second) + 1 - second),
            "0,102," + jsonRealText(*report.toMs(up.settledFrames)) + "," +
                jsonRealText(*report.toMs(up.responseFrames)) + "," +
                jsonRealText(*report.toMs(up.perceivedFrames)) + "," +
                std::to_string(up.overshootLevels) + ",,\n");
  // With only a refresh rate given, the written header names a 10% tolerance.
  const std::string percent = reportOsrttCsv(panelReport(ModelSetting{}, {60}));
  EXPECT_NE(percent.find("Initial Response Time - 10% (ms)"), std::string::npos);
  EXPECT_NE(percent.find("\"RefreshRate\":60,"), std::string::npos);
}

}  // namespace
}  // namespace tftsim
