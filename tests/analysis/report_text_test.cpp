// The report for a person: aligned tables within 100 columns, their cells the report's figures.

#include "analysis/report_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/panel_report.h"
#include "core/light_curve.h"
#include "reference_tables.h"

namespace tftsim {
namespace {

// Splits text at '\n' with getline. The lines carry no newline, and a final newline adds no empty
// last line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits on runs of whitespace, so alignment padding disappears. A cell such as "(  33 %)" comes
// back as the three tokens "(", "33" and "%)". An empty line gives no cells.
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; in >> cell;) cells.push_back(cell);
  return cells;
}

// "%7.1f" of a figure in ms, as a cell shows it.
std::string cell(double ms) {
  // "%7.1f" right-aligns to at least seven characters with one decimal, so 47.449 becomes "
  // 47.4". The column slicing below depends on that width.
  char text[32];
  std::snprintf(text, sizeof text, "%7.1f", ms);
  return text;
}

// A summary line as the text writes it.
std::string printedLine(const char* name, const std::string& value) {
  // Two spaces, then the name left-aligned in 24 characters, then a space, so the value starts at
  // column 27. This is the same gap that the literal summary prefixes elsewhere in the file spell
  // out by hand.
  char text[160];
  std::snprintf(text, sizeof text, "  %-24s %s\n", name, value.c_str());
  return text;
}

// Default setting: the heading reads Gray-Gray 7, Black-Gray 8, speed 5 px/frame, 60 Hz and 10-90
// %, followed by a blank line.
TEST(ReportText, TablesAreAlignedWithinAHundredColumns) {
  const PanelReport report = panelReport(ModelSetting{}, {});
  const std::string text = reportText(report);
  EXPECT_TRUE(text.starts_with(
      "Panel response at Gray-Gray 7, Black-Gray 8, speed 5 px/frame, 60 Hz, 10-90 %\n\n"));
  // Counts the matrix rows found across all the matrices, in the order they appear in the text.
  int matrixRows = 0;
  for (const std::string& line : linesOf(text)) {
    EXPECT_LE(line.size(), 100u) << line;
    // A matrix row: the from-level in 11 columns, then six cells of seven.
    const std::vector<std::string> cells = cellsOf(line);
    // Only lines of exactly 53 characters with seven cells qualify. Every figure carries a decimal
    // point, and a diagonal cell is "-", so a second cell reading exactly "51" can only be the row
    // of column levels.
    if (line.size() != 11 + 6 * 7 || cells.size() != 7 || cells[1] == "51") continue;
    const int from = std::stoi(cells[0]);
    // Six from-levels per matrix, so rows 0-5 map to 0, rows 6-11 to 1 and rows 12-17 to 2.
    const int matrix = matrixRows / 6;  // response, edge and cumulative deviation
    ++matrixRows;
    for (int column = 0; column < 6; ++column) {
      const int to = kReportLevels[static_cast<std::size_t>(column)];
      // Column c's cell is the seven characters starting at 11 + 7c. For example, column 2 starts
      // at 25.
      const std::string shown = line.substr(11 + 7 * column, 7);
      // A transition to its own level is shown as a right-aligned dash, not a figure.
      if (from == to) {
        EXPECT_EQ(shown, "      -");
        continue;
      }
      // The optionals are dereferenced because the default setting reaches every threshold, which
      // the absence of "n/r" below confirms.
      const TransitionFigures& figures = report.transition(from, to);
      EXPECT_EQ(shown, cell(matrix == 0   ? *report.toMs(figures.responseFrames)
                            : matrix == 1 ? *report.edgeTimeMs(figures)
                                          : figures.deviation.ms))
          << line;
    }
  }
  // Three matrices times six from-levels.
  EXPECT_EQ(matrixRows, 18);
  EXPECT_NE(text.find("  mean response time       " + msText(report.summary.meanResponseMs)),
            std::string::npos);
  // The worst response line also names its transition in parentheses.
  EXPECT_NE(text.find("  worst response time      " + msText(report.summary.worstResponseMs) +
                      " (" + transitionText(*report.summary.worstTransition) + ")"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("n/r"), std::string::npos);
}

// Halfway, every rise stalls a level short: its cells and the summary say so.
TEST(ReportText, WhatIsNotReachedIsMarked) {
  // The 0.2 % threshold on the halfway table leaves every rise short of its band.
  const PanelReport report = panelReport(test::halfwayTable(), {}, {60, Threshold::percent(0.2)});
  const std::string text = reportText(report);
  // From 0, the diagonal is a dash and all five rises are marked n/r.
  EXPECT_NE(text.find("          0      -    n/r    n/r    n/r    n/r    n/r\n"), std::string::npos)
      << text;
  // Six levels give 30 off-diagonal transitions. The 15 rises stall while the 15 falls reach their
  // targets.
  EXPECT_NE(text.find("  not reached              15 of 30\n"), std::string::npos);
  EXPECT_NE(text.find("  mean response time       " + msText(report.summary.meanResponseMs) +
                      " (of the 15 reached)\n"),
            std::string::npos);
  // The footnote gives the 64 frames over which a stall is judged.
  EXPECT_TRUE(text.ends_with(
      "\nn/r: not reached; the panel stalls short of the threshold within 64 frames.\n"));
}

// An overdriven fall that overshoots and comes back a level short of its target has an initial
// response but never settles within 0.2 %: its perceived response is not reached.
TEST(ReportText, APerceivedResponseThatIsNotReachedIsMarked) {
  // Overdrive at 200 % on the halfway table. The fall 153 -> 102 is driven to 0, dips to 76 and
  // climbs back only to 101.
  const PanelReport report =
      panelReport(test::halfwayTable(), {{7, 8, 200}, {}}, {60, Threshold::percent(0.2)});
  const TransitionFigures& fall = report.transition(153, 102);
  ASSERT_TRUE(fall.responseFrames);
  ASSERT_FALSE(fall.perceivedFrames);
  const std::string text = reportText(report);
  const std::vector<std::string> lines = linesOf(text);
  const auto title = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Perceived response (ms), until settled within 0.2 % of the step");
  });
  ASSERT_NE(title, lines.end()) << text;
  // Counting from the title, line +1 holds the column levels and lines +2 to +5 hold rows 0, 51,
  // 102 and 153. Cell 0 is the from-level, so cell 3 is column 102.
  EXPECT_EQ(cellsOf(*(title + 5))[3], "n/r");  // row 153, column 102
  // The mean perceived response counts only the transitions that settled.
  const int settled = 30 - report.summary.perceivedNotReached;
  EXPECT_NE(text.find(printedLine("mean perceived response",
                                  msText(report.summary.meanPerceivedMs) + " (of the " +
                                      std::to_string(settled) + " settled)")),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with(
      "\nn/r: not reached; the panel stalls short of the threshold within 64 frames.\n"));
}

// A strobe is named wherever the edges are, and the instant panel then has a rise and a fall.
TEST(ReportText, AStrobedReportNamesItsDuty) {
  // Strobe at speed 3 px/frame with 37.5 % backlight duty. The duty must appear in the heading and
  // in every edge-time title.
  const PanelReport report = panelReport({{7, 8}, {3, 37.5}}, {});
  const std::string text = reportText(report);
  EXPECT_TRUE(text.starts_with(
      "Panel response at Gray-Gray 7, Black-Gray 8, speed 3 px/frame, 60 Hz, 10-90 %\n"
      "Backlight duty 37.5 %: lit for that share of each frame, which changes the edge times "
      "only\n\n"))
      << text;
  EXPECT_NE(text.find("Edge time (ms) at 3 px/frame, duty 37.5 %, rows from"), std::string::npos);
  EXPECT_NE(text.find("Black <-> white edge time (ms) by speed, duty 37.5 %\n"), std::string::npos);
  EXPECT_NE(text.find(" ms at 3 px/frame, duty 37.5 %\n"), std::string::npos);
  // At speed 3 and 37.5 % the eye sees 1.125 columns, and the instant rise and fall differ.
  const EdgesAtSpeed& at3 = report.edgesAt(3);
  // The rise and fall cells are computed the same way the report computes them, so the comparison
  // is exact to the printed digit.
  const std::string rising = cell(*report.edgeTimeMs(at3.instantRisingWidthPx, 3));
  const std::string falling = cell(*report.edgeTimeMs(at3.instantFallingWidthPx, 3));
  EXPECT_NE(rising, falling);
  std::string risingRow, fallingRow;
  for (const std::string& line : linesOf(text)) {
    EXPECT_LE(line.size(), 100u) << line;
    if (line.starts_with("  instant b -> w")) risingRow = line;
    if (line.starts_with("  instant w -> b")) fallingRow = line;
  }
  // After an 18-character label, the third seven-character cell is where this test expects the
  // speed 3 figure.
  EXPECT_EQ(risingRow.substr(18 + 2 * 7, 7), rising) << risingRow;
  EXPECT_EQ(fallingRow.substr(18 + 2 * 7, 7), falling) << fallingRow;
  // Under a strobe, the shared "instant panel" row is replaced by the separate rise and fall rows.
  EXPECT_EQ(text.find("instant panel    "), std::string::npos);
}

// The mean response time of every setting, Gray-Gray 3..12 down by Black-Gray 2..11 across.
// With overdrive the text adds the perceived response, the overshoot and the corona, and their
// summary; without it, none of them.
TEST(ReportText, OverdriveAddsItsTablesAndSummary) {
  // Overdrive at 100 % makes the second line describe the overdrive under the heading.
  const PanelReport report = panelReport({{7, 8, 100}, {}}, {});
  const std::string text = reportText(report);
  const std::vector<std::string> lines = linesOf(text);
  EXPECT_EQ(lines[1],
            "Overdrive 100 %: each step's first frame is driven past its target, within 0..255");
  // Finds the first line that starts with the title and returns the cells of the line row + 1
  // after it. If the title is missing, the test fails and an empty vector is returned instead of
  // dereferencing end.
  const auto rowAfter = [&](const std::string& title, int row) {
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind(title, 0) == 0; });
    EXPECT_NE(at, lines.end()) << title;
    return at == lines.end() ? std::vector<std::string>{} : cellsOf(*(at + 1 + row));
  };
  // Row 51, column 153: 34 levels, 33 % of the step; the same corona behind the edge.
  EXPECT_EQ(
      rowAfter("Overshoot, levels past the target", 2),
      (std::vector<std::string>{"51", "0",  "(",  "0", "%)", "-", "17", "(", "33", "%)", "34",
                                "(",  "33", "%)", "0", "(",  "0", "%)", "0", "(",  "0",  "%)"}));
  EXPECT_EQ(rowAfter("Edge overshoot (levels past the target)", 2),
            (std::vector<std::string>{"51", "0", "-", "17", "34", "0", "0"}));
  // Row 2 is from-level 51. Cell 4 is the column for 153 because cell 0 holds the from-level.
  const std::vector<std::string> perceived = rowAfter("Perceived response (ms)", 2);
  ASSERT_EQ(perceived.size(), 7u);
  // The expected figure goes through cellsOf so that its padding is removed just like the row's.
  EXPECT_EQ(perceived[4],
            cellsOf(cell(*report.toMs(report.transition(51, 153).perceivedFrames)))[0]);
  EXPECT_NE(text.find("Initial response (ms), 10-90 %"), std::string::npos);
  EXPECT_NE(text.find(printedLine(
                "overshooting", std::to_string(report.summary.overshootingTransitions) + " of 30")),
            std::string::npos);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 100u) << line;
  // The longest words every line can hold: a tolerance, a strobe, the strongest overdrive.
  const PanelReport longest =
      panelReport({{12, 11, 400}, {10, 37.5}}, {59.94, Threshold::levels(25)});
  for (const std::string& line : linesOf(reportText(longest))) {
    EXPECT_LE(line.size(), 100u) << line;
  }

  const std::string plain = reportText(panelReport(ModelSetting{}, {}));
  // find is case-sensitive, so both capitalisations of each word are checked.
  for (const char* word :
       {"overdrive", "Overshoot", "overshoot", "Perceived", "perceived", "Initial"}) {
    EXPECT_EQ(plain.find(word), std::string::npos) << word;
  }
}

TEST(ReportText, TheSweepIsATableOfEverySettingsMean) {
  // Reports are ordered with Gray-Gray 3..12 as the outer loop and Black-Gray 2..11 as the inner
  // loop. That gives 100 reports, indexed by (GG - 3) * 10 + (BG - 2).
  const std::vector<PanelReport> reports = everySettingReports({4}, {});
  const std::vector<std::string> lines = linesOf(sweepText(reports));
  EXPECT_EQ(lines[0], "Mean response time (ms), 10-90 % of the step, 60 Hz, every setting");
  // The mean response times, then the mean cumulative deviations.
  int tableRows = 0;
  int tables = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 100u) << line;
    const std::vector<std::string> cells = cellsOf(line);
    // The heading of the deviation table closes the first table, which must have had ten rows. The
    // counter then restarts for the second table.
    if (line.starts_with("Mean CAD (ms)")) {
      EXPECT_EQ(tableRows, 10);
      tableRows = 0;
      ++tables;
    }
    // A data row holds the Gray-Gray level followed by ten means. The column heading row, which
    // starts with "GG", is skipped.
    if (cells.size() != 11 || cells[0] == "GG") continue;
    const int grayGray = std::stoi(cells[0]);
    EXPECT_EQ(grayGray, 3 + tableRows);
    for (int blackGray = 2; blackGray <= 11; ++blackGray) {
      const ReportSummary& summary =
          reports[static_cast<std::size_t>((grayGray - 3) * 10 + blackGray - 2)].summary;
      // Leading spaces are stripped to match cellsOf, which drops them from the row.
      std::string mean = cell(tables == 0 ? *summary.meanResponseMs : summary.meanDeviationMs);
      mean.erase(0, mean.find_first_not_of(' '));
      // A cell may carry a trailing "*", so both forms are accepted.
      EXPECT_TRUE(cells[blackGray - 1] == mean || cells[blackGray - 1] == mean + "*") << line;
    }
    ++tableRows;
  }
  // Exactly one deviation heading means exactly two tables. The last one must also have ten rows.
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(tableRows, 10);
}

TEST(ReportText, ThresholdsAndDutiesReadAsAPersonWritesThem) {
  // A percent threshold p reads as the band from p to 100 - p: 2.5 gives "2.5-97.5 %".
  EXPECT_EQ(thresholdText(Threshold::percent(10)), "10-90 %");
  EXPECT_EQ(thresholdText(Threshold::percent(2.5)), "2.5-97.5 %");
  EXPECT_EQ(thresholdText(Threshold::levels(5)), "within 5 levels");
  EXPECT_EQ(dutyText(12.5), "12.5 %");
  // Full duty adds nothing to a title.
  EXPECT_EQ(dutySuffix(100), "");
  EXPECT_EQ(dutySuffix(50, "backlight duty"), ", backlight duty 50 %");
  EXPECT_EQ(msText(std::nullopt), "not reached");
  // One decimal, so 47.449 prints as 47.4.
  EXPECT_EQ(msText(47.449), "47.4 ms");
}

}  // namespace
}  // namespace tftsim

namespace tftsim {
namespace {

// Takes the setting by value and returns the copy with only the gamma changed.
ModelSetting withGamma(ModelSetting setting, double gamma) {
  setting.motion.gamma = gamma;
  return setting;
}

TEST(ReportText, AThresholdSaysWhatItIsOf) {
  struct Case {
    Threshold threshold;
    double gamma;
    const char* of;    // thresholdOfText
    const char* band;  // bandText
  };
  // Without a gamma, a percent threshold is "of the step"; with one, it is "of light" plus the
  // gamma's name. A level threshold stays "of the step" in either case, and its band text names
  // only the levels.
  const Case cases[] = {
      {Threshold::percent(10), kNoGamma, "10-90 % of the step", "10 % of the step"},
      {Threshold::percent(10), 2.2, "10-90 % of light (gamma 2.2)", "10 % of light (gamma 2.2)"},
      {Threshold::percent(3), kSrgbGamma, "3-97 % of light (sRGB)", "3 % of light (sRGB)"},
      {Threshold::levels(5), 2.2, "within 5 levels of the step", "5 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.of);
    EXPECT_EQ(thresholdOfText(c.threshold, c.gamma), c.of);
    EXPECT_EQ(bandText(c.threshold, c.gamma), c.band);
  }
  EXPECT_EQ(gammaText(1.8), "gamma 1.8");
}

// With a gamma the text names what its figures measured: the heading and the response matrix
// the light, the CAD its levels; a tolerance its levels and the curve the eye adds light by.
// Without one the lines are as they always were.
TEST(ReportText, AReportWithAGammaSaysWhatEachFigureMeasured) {
  // Gray-Gray 7, Black-Gray 8, 50 % overdrive and speed 5. The overdrive is what brings the
  // perceived-response table into the text.
  const ModelSetting setting{{7, 8, 50}, {5}};
  const std::string plain = reportText(panelReport(setting, {}));
  EXPECT_NE(plain.find("Panel response at Gray-Gray 7, Black-Gray 8, speed 5 px/frame, 60 Hz, "
                       "10-90 %\n"),
            std::string::npos);
  EXPECT_NE(plain.find("Initial response (ms), 10-90 % of the step, rows from"), std::string::npos);
  EXPECT_NE(plain.find("Cumulative deviation (ms) in the first 100 ms, rows from"),
            std::string::npos);
  // With no gamma, the word "light" must not appear anywhere in the report.
  EXPECT_EQ(plain.find("light"), std::string::npos);

  const std::string light = reportText(panelReport(withGamma(setting, 2.2), {}));
  EXPECT_NE(light.find("60 Hz, 10-90 % of light (gamma 2.2)\n"), std::string::npos);
  EXPECT_NE(light.find("Initial response (ms), 10-90 % of light (gamma 2.2), rows from"),
            std::string::npos);
  EXPECT_NE(light.find("until settled within 10 % of light (gamma 2.2), rows from"),
            std::string::npos);
  // The deviation is always measured in levels, so under a gamma its title says "of levels".
  EXPECT_NE(light.find("Cumulative deviation (ms) in the first 100 ms, of levels, rows from"),
            std::string::npos);

  const std::string tolerance =
      reportText(panelReport(withGamma(setting, kSrgbGamma), {60, Threshold::levels(5)}));
  // A level tolerance does not rename the response as light. Instead, the heading adds the curve
  // used for light.
  EXPECT_NE(tolerance.find("60 Hz, within 5 levels, the eye adding light by sRGB\n"),
            std::string::npos);
  EXPECT_NE(tolerance.find("Initial response (ms), within 5 levels of the step, rows from"),
            std::string::npos);

  const std::string sweep =
      sweepText(everySettingReports(withGamma(ModelSetting{}, 2.2).motion, {}));
  // The sweep's first line carries the same threshold wording as a single report.
  EXPECT_EQ(sweep.substr(0, sweep.find('\n')),
            "Mean response time (ms), 10-90 % of light (gamma 2.2), 60 Hz, every setting");
}

}  // namespace
}  // namespace tftsim
