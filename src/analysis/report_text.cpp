/*
 * Turns a PanelReport and its companions into the plain text a person reads: reportText writes the
 * settings line, then the from/to matrices (response, edge time, the overdrive ones only when the
 * overdrive is above 0 %, cumulative deviation), the summary, the edge times by speed and a
 * footnote when anything stalls. crosstalkText, sweepText and refreshRateText lay out the strobe
 * crosstalk, the grid of every Gray-Gray and Black-Gray setting, and the table across refresh
 * rates. Every number goes through printed, which formats in the C locale on the calling thread,
 * and the small *Text helpers build the phrases the titles share.
 */
#include "report_text.h"

#include <locale.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "decimal_text.h"
#include "edge_profile.h"
#include "light_threshold.h"
#include "step_response.h"

namespace tftsim {
namespace {

// Seven characters either way, one decimal or the not-reached mark right-aligned, so a missing
// figure keeps the matrix's columns aligned.
std::string msCell(const std::optional<double>& ms) {
  return ms ? printed("%7.1f", *ms) : printed("%7s", kNotReachedMark);
}

// A matrix of cells `width` characters wide, rows from, columns to.
template <typename Cell>
std::string matrixOf(const PanelReport& report, const std::string& title, int width, Cell cell) {
  // Row labels are printed 11 wide and each column `width` wide, so the header's "to" levels sit
  // over their cells.
  std::string text = title + "\n";
  text += "   from \\ to";
  for (int to : kReportLevels) text += printed("%*d", width, to);
  text += "\n";
  for (int from : kReportLevels) {
    text += printed("%11d", from);
    for (int to : kReportLevels) {
      // The diagonal is no transition, so `cell` is called only for from != to and the same level
      // pair shows a padded "-".
      text += from == to ? printed("%*s", width, "-") : cell(report.transition(from, to));
    }
    text += "\n";
  }
  return text;
}

// The 7-wide matrix of milliseconds. `value` is a plain function pointer, so the lambdas handed in
// must capture nothing; they get the report as an argument to convert frames to ms.
std::string matrix(const PanelReport& report, const char* title,
                   std::optional<double> (*value)(const PanelReport&, const TransitionFigures&)) {
  return matrixOf(report, title, 7,
                  [&](const TransitionFigures& figures) { return msCell(value(report, figures)); });
}

// The overdrive matrices, the overdrive summary lines and the "Initial response" wording all
// depend on this test, so at 0 % the text matches a report without overdrive.
bool overdriven(const PanelReport& report) { return report.setting.panel.overdrivePercent > 0; }

// The perceived response, the overshoot and the edge overshoot, shown with overdrive only.
std::string overdriveMatrices(const PanelReport& report) {
  // The speed goes into the edge-overshoot title; the perceived response's band takes the gamma,
  // so it reads "of light" when the threshold is taken of light.
  const int speed = report.setting.motion.speed;
  std::string text = "\n";
  text += matrix(
      report,
      ("Perceived response (ms), until settled within " +
       bandText(report.measurement.threshold, report.setting.motion.gamma) +
       ", rows from, columns to")
          .c_str(),
      [](const PanelReport& r, const TransitionFigures& f) { return r.toMs(f.perceivedFrames); });
  text += "\n";
  // A cell shows levels and the share of the step, rounded to whole percent: 12 levels at 4.7 %
  // prints "   12 (  5 %)".
  text +=
      matrixOf(report, "Overshoot, levels past the target (% of the step), rows from, columns to",
               12, [](const TransitionFigures& f) {
                 return printed("%5d (%3.0f %%)", f.overshootLevels, f.overshootPercent);
               });
  text += "\n";
  text +=
      matrixOf(report,
               printed("Edge overshoot (levels past the target) at %d px/frame%s: the corona",
                       speed, dutySuffix(report.setting.motion.dutyPercent).c_str()),
               7, [](const TransitionFigures& f) { return printed("%7d", f.edgeOvershootLevels); });
  return text;
}

// True when any transition misses its response, its perceived response or its edge width; this,
// with the edges by speed, decides whether reportText adds the not-reached footnote.
bool anyNotReached(const PanelReport& report) {
  return std::any_of(
      report.transitions.begin(), report.transitions.end(), [](const TransitionFigures& figures) {
        // Without overdrive the perceived response is the response.
        return !figures.edgeWidthPx || !figures.responseFrames || !figures.perceivedFrames;
      });
}

std::string summaryText(const PanelReport& report) {
  const ReportSummary& summary = report.summary;
  std::string text = "Summary\n";
  const auto line = [&](const char* name, const std::string& value) {
    text += printed("  %-24s %s\n", name, value.c_str());
  };
  // The mean covers only the reached transitions, so the note is added only when some but not all
  // missed: with 3 of 30 not reached it reads "(of the 27 reached)".
  const int reached = kReportTransitions - summary.notReached;
  line("mean response time",
       msText(summary.meanResponseMs) +
           (summary.notReached > 0 && reached > 0 ? printed(" (of the %d reached)", reached) : ""));
  line("worst response time",
       msText(summary.worstResponseMs) +
           (summary.worstTransition ? " (" + transitionText(*summary.worstTransition) + ")" : ""));
  line(kNotReachedWords, printed("%d of %d", summary.notReached, kReportTransitions));
  // The fraction is turned back into a count, rounding to nearest so that 0.9 × 30, which may come
  // out as 26.999…, still prints 27.
  const int within = static_cast<int>(summary.withinOneRefresh * kReportTransitions + 0.5);
  line("within one refresh",
       printed("%.0f %% (%d of %d; one refresh is %.1f ms)", summary.withinOneRefresh * 100, within,
               kReportTransitions, report.toMs(1)));
  line("mean CAD",
       printed("%.1f ms (best 10 %% %.1f ms, worst 10 %% %.1f ms), in the first 100 ms",
               summary.meanDeviationMs, summary.bestDeviationMs, summary.worstDeviationMs));
  line("refresh compliance", printed("%.0f %% of the step in the first refresh, the mean",
                                     summary.meanCompliancePercent));
  line("mean edge time", msText(summary.meanEdgeTimeMs) +
                             printed(" at %d px/frame", report.setting.motion.speed) +
                             dutySuffix(report.setting.motion.dutyPercent));
  // Without overdrive the perceived response equals the response and there is no overshoot, so the
  // overdrive lines stop here.
  if (!overdriven(report)) {
    return text;
  }
  // Counted like `reached` above, from the transitions whose perceived response settled.
  const int perceived = kReportTransitions - summary.perceivedNotReached;
  line("mean perceived response",
       msText(summary.meanPerceivedMs) + (summary.perceivedNotReached > 0 && perceived > 0
                                              ? printed(" (of the %d settled)", perceived)
                                              : ""));
  line("worst perceived response",
       msText(summary.worstPerceivedMs) +
           (summary.worstPerceivedTransition
                ? " (" + transitionText(*summary.worstPerceivedTransition) + ")"
                : ""));
  line("overshooting", printed("%d of %d", summary.overshootingTransitions, kReportTransitions));
  line("mean overshoot", printed("%.1f levels, %.1f %% of the step", summary.meanOvershootLevels,
                                 summary.meanOvershootPercent));
  line("worst overshoot", printed("%d levels", summary.worstOvershootLevels));
  line("worst overshoot percent", printed("%.1f %% of the step", summary.worstOvershootPercent));
  line("mean edge overshoot", printed("%.1f levels", summary.meanEdgeOvershootLevels));
  line("worst edge overshoot", printed("%d levels", summary.worstEdgeOvershootLevels));
  return text;
}

// One column a speed, in the order of report.edgesBySpeed; each row turns a width in pixels into
// ms at that column's speed.
std::string edgesBySpeedText(const PanelReport& report) {
  const double duty = report.setting.motion.dutyPercent;
  std::string text = "Black <-> white edge time (ms) by speed" + dutySuffix(duty) + "\n";
  text += printed("  %-16s", "speed (px/frame)");
  // The speeds are printed 7 wide to match msCell's cells below them.
  for (const EdgesAtSpeed& edges : report.edgesBySpeed) text += printed("%7d", edges.speed);
  text += "\n";
  // `width` is a generic lambda picking one optional width out of an EdgesAtSpeed; a missing width
  // becomes the not-reached mark through msCell.
  const auto row = [&](const char* name, auto width) {
    text += printed("  %-16s", name);
    for (const EdgesAtSpeed& edges : report.edgesBySpeed) {
      text += msCell(report.edgeTimeMs(width(edges), edges.speed));
    }
    text += "\n";
  };
  row("black -> white", [](const EdgesAtSpeed& e) { return e.risingWidthPx; });
  row("white -> black", [](const EdgesAtSpeed& e) { return e.fallingWidthPx; });
  // A strobe makes the instant panel's rise and fall differ; held, they are alike.
  if (isStrobed(duty)) {
    // The instant panel's widths are plain doubles, wrapped in optional so they go through the
    // same row as the real panel's.
    row("instant b -> w",
        [](const EdgesAtSpeed& e) { return std::optional<double>(e.instantRisingWidthPx); });
    row("instant w -> b",
        [](const EdgesAtSpeed& e) { return std::optional<double>(e.instantFallingWidthPx); });
  } else {
    // Held for the whole refresh, only the rising width is shown, under one row name, since the
    // two are alike.
    row("instant panel",
        [](const EdgesAtSpeed& e) { return std::optional<double>(e.instantRisingWidthPx); });
  }
  return text;
}

}  // namespace

// Figures read the same wherever the program runs: a program that starts Qt takes the user's
// locale, in which printf may write 47,4 for 47.4. So the text is formatted in the C locale,
// on this thread alone.
std::string printed(const char* format, ...) {
  // The C locale is made once, on first call; uselocale changes the locale of this thread only and
  // hands back the one in force, which is restored after formatting.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const locale_t outer = uselocale(cLocale);
  // Output longer than 255 characters is cut short by vsnprintf, which always ends the buffer with
  // a terminator.
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  uselocale(outer);
  return text;
}

std::string responseText(float response) { return singleText(response); }

// Each response is either the panel file's real response or the slider position, chosen separately
// for gray and black.
std::string panelText(const PanelSetting& panel) {
  const std::string gray = panel.grayResponse ? "gray response " + responseText(*panel.grayResponse)
                                              : printed("Gray-Gray %d", panel.grayGray);
  const std::string black = panel.blackResponse
                                ? "black response " + responseText(*panel.blackResponse)
                                : printed("Black-Gray %d", panel.blackGray);
  const std::string responses = gray + ", " + black;
  // An unnamed panel shows only the two responses; a named one wraps them in brackets after the
  // name.
  return panel.name.empty() ? responses : panel.name + " (" + responses + ")";
}

// A band in levels reads "within 5 levels"; a percentage p reads as the pair p and 100 - p, so 10
// gives "10-90 %".
std::string thresholdText(const Threshold& threshold) {
  if (threshold.kind() == Threshold::Kind::Levels) {
    return printed("within %d levels", static_cast<int>(threshold.value()));
  }
  return decimalText(threshold.value()) + "-" + decimalText(100 - threshold.value()) + " %";
}

// Equality with the kSrgbGamma marker picks the sRGB curve's name; any other value is printed as
// its decimal.
std::string gammaText(double gamma) {
  return gamma == kSrgbGamma ? std::string("sRGB") : "gamma " + decimalText(gamma);
}

// Whether the percentage is of light or of the step is decided by thresholdOfLight from the gamma
// and the threshold together.
std::string thresholdOfText(const Threshold& threshold, double gamma) {
  return thresholdText(threshold) + (thresholdOfLight(gamma, threshold)
                                         ? " of light (" + gammaText(gamma) + ")"
                                         : std::string(" of the step"));
}

std::string dutyText(double dutyPercent) { return decimalText(dutyPercent) + " %"; }

std::string msText(const std::optional<double>& ms) {
  return ms ? printed("%.1f ms", *ms) : std::string(kNotReachedWords);
}

std::string transitionText(const Transition& transition) {
  return printed("%d -> %d", transition.from, transition.to);
}

// Empty for a backlight held for the whole refresh, so titles without a strobe stay unchanged.
std::string dutySuffix(double dutyPercent, const char* words) {
  return isStrobed(dutyPercent) ? std::string(", ") + words + " " + dutyText(dutyPercent) : "";
}

// Empty at 0 %, so reports without overdrive carry no overdrive wording.
std::string overdriveSuffix(int overdrivePercent) {
  return overdrivePercent > 0 ? printed(", overdrive %d %%", overdrivePercent) : "";
}

std::string bandText(const Threshold& threshold) {
  if (threshold.kind() == Threshold::Kind::Levels) {
    return printed("%d levels", static_cast<int>(threshold.value()));
  }
  return decimalText(threshold.value()) + " % of the step";
}

// Falls back to the plain band unless the threshold is taken of light, where the curve is named
// too.
std::string bandText(const Threshold& threshold, double gamma) {
  if (!thresholdOfLight(gamma, threshold)) {
    return bandText(threshold);
  }
  return decimalText(threshold.value()) + " % of light (" + gammaText(gamma) + ")";
}

// The gamma is named once: inside the threshold when it is taken of light, otherwise as a separate
// clause unless there is no gamma at all.
std::string settingsText(const ModelSetting& setting, const Measurement& measurement) {
  std::string text =
      panelText(setting.panel) + printed(", speed %d px/frame, %s Hz, ", setting.motion.speed,
                                         decimalText(measurement.refreshRateHz).c_str());
  text += thresholdText(measurement.threshold);
  const double gamma = setting.motion.gamma;
  if (thresholdOfLight(gamma, measurement.threshold)) {
    text += " of light (" + gammaText(gamma) + ")";
  } else if (gamma != kNoGamma) {
    text += ", the eye adding light by " + gammaText(gamma);
  }
  return text;
}

std::string reportText(const PanelReport& report) {
  // Needs at least one transition; the lowest and highest instant edge widths give the range shown
  // in the edge matrix's title.
  double instantLow = report.transitions.front().instantEdgeWidthPx;
  double instantHigh = instantLow;
  for (const TransitionFigures& figures : report.transitions) {
    instantLow = std::min(instantLow, figures.instantEdgeWidthPx);
    instantHigh = std::max(instantHigh, figures.instantEdgeWidthPx);
  }
  const int speed = report.setting.motion.speed;
  const double duty = report.setting.motion.dutyPercent;
  const std::string edgeTitle = printed(
      "Edge time (ms) at %d px/frame%s, rows from, columns to (instant panel %.1f to %.1f ms)",
      speed, dutySuffix(duty).c_str(), *report.edgeTimeMs(instantLow, speed),
      *report.edgeTimeMs(instantHigh, speed));

  // Appended piece by piece: GCC 12 warns of an overlap, falsely, in "literal" + temporary.
  std::string text = "Panel response at ";
  text += settingsText(report.setting, report.measurement) + "\n";
  if (overdriven(report)) {
    text += printed(
        "Overdrive %d %%: each step's first frame is driven past its target, within "
        "0..255\n",
        report.setting.panel.overdrivePercent);
  }
  // The variable mode's line appears only with the overdrive above 0 %, giving the strength
  // retuned for this rate.
  if (overdriven(report) && report.setting.panel.overdriveMode == OverdriveMode::Variable) {
    text += printed("Variable overdrive: %d %% in force at %s Hz\n", report.overdriveInForcePercent,
                    decimalText(report.measurement.refreshRateHz).c_str());
  }
  if (isStrobed(duty)) {
    text += "Backlight duty " + dutyText(duty) +
            ": lit for that share of each frame, which changes the edge times only\n";
  }
  text += "\n";
  // With overdrive the threshold's first crossing is only the initial response, since the
  // perceived response has its own matrix below.
  text += matrix(
      report,
      ((overdriven(report) ? "Initial response (ms), " : "Response time (ms), ") +
       thresholdOfText(report.measurement.threshold, report.setting.motion.gamma) +
       ", rows from, columns to")
          .c_str(),
      [](const PanelReport& r, const TransitionFigures& f) { return r.toMs(f.responseFrames); });
  text += "\n";
  text += matrix(report, edgeTitle.c_str(),
                 [](const PanelReport& r, const TransitionFigures& f) { return r.edgeTimeMs(f); });
  if (overdriven(report)) {
    text += overdriveMatrices(report);
  }
  text += "\n";
  // With a gamma the deviation is counted in levels, and the title says so.
  text += matrix(report,
                 report.setting.motion.gamma == kNoGamma
                     ? "Cumulative deviation (ms) in the first 100 ms, rows from, columns to"
                     : "Cumulative deviation (ms) in the first 100 ms, of levels, rows from, "
                       "columns to",
                 [](const PanelReport&, const TransitionFigures& f) {
                   return std::optional<double>(f.deviation.ms);
                 });
  text += "\n";
  text += summaryText(report);
  text += "\n";
  text += edgesBySpeedText(report);
  // The footnote explains the mark when any transition, or any edge at any speed, fails to reach
  // within StepResponse::kFrames.
  if (anyNotReached(report) ||
      std::any_of(report.edgesBySpeed.begin(), report.edgesBySpeed.end(),
                  [](const EdgesAtSpeed& e) { return !e.risingWidthPx || !e.fallingWidthPx; })) {
    text += printed("\n%s: %s; the panel stalls short of the threshold within %d frames.\n",
                    kNotReachedMark, kNotReachedWords, StepResponse::kFrames);
  }
  return text;
}

namespace {

// A 12-wide label then 7-wide cells, matching the height header crosstalkText prints.
std::string crosstalkRow(const char* head,
                         const std::array<double, kCrosstalkHeights.size()>& row) {
  std::string text = printed("%-12s", head);
  for (const double value : row) text += printed("%7.1f", value);
  return text + "\n";
}

// Names the phase's worst height and its mean there, then the mean at kBestPhaseHeight for
// comparison.
std::string worstHeightText(const CrosstalkAtPhase& figures) {
  return printed("phase %s %%: worst at %d %% height, a mean of %.1f %%; %.1f %% at %d %%",
                 decimalText(figures.phasePercent).c_str(), figures.worstHeightPercent,
                 figures.meanAt(figures.worstHeightPercent), figures.meanAt(kBestPhaseHeight),
                 kBestPhaseHeight);
}

}  // namespace

std::string crosstalkText(const CrosstalkReport& crosstalk) {
  const CrosstalkAtPhase& given = crosstalk.given;
  std::string text = printed(
      "Strobe crosstalk (%% of the step that %d flashes show), flash at %s %% for %s, scan-out "
      "%s %%,\nrows the transitions, columns the height on the screen (%% from the top)\n",
      kCrosstalkFlashes, decimalText(given.phasePercent).c_str(),
      dutyText(crosstalk.dutyPercent).c_str(), decimalText(crosstalk.scanOutPercent).c_str());
  text += printed("%-12s", "height");
  for (const int height : kCrosstalkHeights) text += printed("%7d", height);
  text += "\n";
  // byHeight is indexed by height first, then transition; each printed row gathers one transition
  // across all heights.
  for (std::size_t i = 0; i < crosstalk.transitions.size(); ++i) {
    std::array<double, kCrosstalkHeights.size()> row{};
    for (std::size_t h = 0; h < row.size(); ++h) row[h] = given.byHeight[h][i];
    text += crosstalkRow(transitionText(crosstalk.transitions[i]).c_str(), row);
  }
  text += crosstalkRow("mean", given.mean);
  // The best phase, when found, adds its mean row under the given phase's mean for a direct
  // comparison.
  if (crosstalk.best) {
    text += crosstalkRow(
        printed("mean at %s", decimalText(crosstalk.best->phasePercent).c_str()).c_str(),
        crosstalk.best->mean);
  }
  text += "Crosstalk at " + worstHeightText(given) + "\n";
  if (crosstalk.best) {
    text += printed("Best phase for %d %% height: ", kBestPhaseHeight) +
            worstHeightText(*crosstalk.best) + "\n";
  }
  return text;
}

std::string sweepText(std::span<const PanelReport> reports) {
  if (reports.empty()) {
    return {};
  }
  // The title's threshold, rate and overdrive come from the first report alone; the others are
  // taken to share them.
  const Measurement& first = reports.front().measurement;
  std::string text =
      printed("Mean response time (ms), %s, %s Hz%s, every setting\n",
              thresholdOfText(first.threshold, reports.front().setting.motion.gamma).c_str(),
              decimalText(first.refreshRateHz).c_str(),
              overdriveSuffix(reports.front().setting.panel.overdrivePercent).c_str());
  text += "Rows Gray-Gray, columns Black-Gray\n";
  text += printed("%10s", "GG \\ BG");
  for (int blackGray = kBlackGrayRange.min; blackGray <= kBlackGrayRange.max; ++blackGray) {
    text += printed("%8d", blackGray);
  }
  text += "\n";
  bool marked = false;
  for (int grayGray = kGrayGrayRange.min; grayGray <= kGrayGrayRange.max; ++grayGray) {
    text += printed("%10d", grayGray);
    // Cells are placed in the order the reports come, so a row lines up with the Black-Gray header
    // only when its reports run through Black-Gray in ascending order, one per value.
    for (const PanelReport& report : reports) {
      if (report.setting.panel.grayGray != grayGray) {
        continue;
      }
      const ReportSummary& summary = report.summary;
      // A mean over only some transitions is flagged with '*'; the cell stays 8 characters wide
      // with or without it.
      const bool partial = summary.notReached > 0;
      marked = marked || partial;
      text += summary.meanResponseMs
                  ? printed("%7.1f%c", *summary.meanResponseMs, partial ? '*' : ' ')
                  : printed("%7s ", kNotReachedMark);
    }
    // Trims the padding left by the last cell so rows end without trailing spaces.
    text.erase(text.find_last_not_of(' ') + 1);
    text += "\n";
  }
  if (marked) {
    text += printed("*: the mean of the transitions reached; some are %s within %d frames.\n",
                    kNotReachedWords, StepResponse::kFrames);
  }
  // The CAD grid repeats the layout of the response grid, with the same ordering of reports; a
  // deviation is always present, so it needs no mark.
  text += "\nMean CAD (ms): level ms from the target in the first 100 ms over the step\n";
  text += printed("%10s", "GG \\ BG");
  for (int blackGray = kBlackGrayRange.min; blackGray <= kBlackGrayRange.max; ++blackGray) {
    text += printed("%8d", blackGray);
  }
  text += "\n";
  for (int grayGray = kGrayGrayRange.min; grayGray <= kGrayGrayRange.max; ++grayGray) {
    text += printed("%10d", grayGray);
    for (const PanelReport& report : reports) {
      if (report.setting.panel.grayGray == grayGray) {
        text += printed("%7.1f ", report.summary.meanDeviationMs);
      }
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text += "\n";
  }
  return text;
}

std::string refreshRateText(std::span<const PanelReport> reports) {
  // The panel, overdrive, speed and threshold in the heading come from the first report.
  if (reports.empty()) return {};
  const PanelReport& first = reports.front();
  std::string text = "Panel response across refresh rates\n";
  text += panelText(first.setting.panel);
  text += overdriveSuffix(first.setting.panel.overdrivePercent);
  text += printed(", speed %d px/frame%s, ", first.setting.motion.speed,
                  dutySuffix(first.setting.motion.dutyPercent).c_str());
  text += thresholdText(first.measurement.threshold) + "\n\n";
  text +=
      "   Rate  Mode      OD %  Initial ms  Perceived ms  Overshoot %  CAD ms  Compliance %  "
      "In refresh\n";
  // Means are shown to two decimals here, or the not-reached mark when no transition reached.
  const auto ms = [](const std::optional<double>& value) {
    return value ? printed("%.2f", *value) : std::string(kNotReachedMark);
  };
  // One line for each row that refreshRateRows returns; the last column is the count within one
  // refresh out of kReportTransitions.
  for (const RefreshRateRow& row : refreshRateRows(reports)) {
    text += printed("%7s  %-8s  %4d  %10s  %12s  %11.1f  %6.2f  %12.1f  %7d/%d\n",
                    decimalText(row.refreshRateHz).c_str(),
                    std::string(overdriveModeName(row.mode)).c_str(), row.overdrivePercent,
                    ms(row.meanResponseMs).c_str(), ms(row.meanPerceivedMs).c_str(),
                    row.worstOvershootPercent, row.meanCadMs, row.meanCompliancePercent,
                    row.withinOneRefresh, kReportTransitions);
  }
  text +=
      "\nRate in Hz; OD the strength in force; Initial and Perceived the mean responses, "
      "Overshoot\nthe worst, CAD and Compliance the means of the 30 transitions; In refresh "
      "those that finish\nwithin one refresh.\n";
  return text;
}

}  // namespace tftsim
