/*
 * Renders the result of matching the model to a measurement in three forms: a readable text
 * report, JSON and CSV. The text report shows measured, modelled and difference figures as
 * from-by-to matrices. matrixLines builds each matrix and sideBySide joins them across when they
 * fit in 100 columns, or stacks them when they don't. A poor match also gets departuresText's
 * per-group breakdown. JSON and CSV are built by string concatenation with a fixed key and column
 * order; an absent optional becomes null in JSON and an empty field in CSV. All three dereference
 * the panel's gray and black responses, and text and JSON index transitions by match.worst, so
 * these must be set and valid.
 */
#include "match_text.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/json_text.h"
#include "decimal_text.h"
#include "report_text.h"

namespace tftsim {
namespace {

// The width, in characters, that sideBySide's joined matrices may fill before it stacks them
// instead.
constexpr int kTextColumns = 100;

// Collects the `from` or `to` end of every measured transition through the member pointer, then
// sorts and deduplicates them. For transitions 0->128, 255->128 and 0->255, `from` gives {0, 255}.
std::vector<int> levelsOf(const PanelMatch& match, int MeasuredTransition::*end) {
  std::vector<int> levels;
  for (const MatchedTransition& transition : match.transitions) {
    levels.push_back(transition.measured.*end);
  }
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  return levels;
}

// Linear search returning the first transition with these ends, so a duplicated pair only ever
// shows its first entry; nullptr leads the matrix to print "." there.
const MatchedTransition* find(const PanelMatch& match, int from, int to) {
  for (const MatchedTransition& transition : match.transitions) {
    if (transition.measured.from == from && transition.measured.to == to) {
      return &transition;
    }
  }
  return nullptr;
}

using CellValue = std::function<std::string(const MatchedTransition&)>;

// A matrix as lines of equal width: a title, the column levels, a row per from level; "-" on the
// diagonal, "." where the measurement has no such transition.
std::vector<std::string> matrixLines(const PanelMatch& match, const std::string& title,
                                     const CellValue& value, bool withRowLabels, int width) {
  // Rows and columns come from every level that occurs at that end, so a pair that was never
  // measured still gets a cell, filled with ".".
  const std::vector<int> froms = matchFromLevels(match);
  const std::vector<int> tos = matchToLevels(match);
  // Only the first matrix of a row gets the 4-character label column; the others, joined to its
  // right, reuse its labels.
  const std::string labelColumn = withRowLabels ? printed("%4s", "") : "";
  std::vector<std::string> lines{title, labelColumn};
  for (const int to : tos) lines.back() += printed("%*d", width, to);
  for (const int from : froms) {
    std::string line = withRowLabels ? printed("%4d", from) : "";
    for (const int to : tos) {
      const MatchedTransition* transition = find(match, from, to);
      // The diagonal is "-" even when a from == to transition exists, so such a transition is
      // never shown.
      const std::string cell = from == to ? "-" : transition ? value(*transition) : ".";
      line += printed("%*s", width, cell.c_str());
    }
    lines.push_back(line);
  }
  // Padding every line to the widest one, usually the title, lets sideBySide join blocks line by
  // line without their columns drifting, and lets it take a block's width from any of its lines.
  std::size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  for (std::string& line : lines) line.resize(widest, ' ');
  return lines;
}

// Matrices side by side where they fit in the text's width, one under another where not.
std::string sideBySide(const PanelMatch& match, const std::vector<std::string>& titles,
                       const std::vector<CellValue>& values) {
  // One cell width serves every matrix: the longest text any cell function yields for any
  // transition, plus 1 for a separating space. Texts of "12.3" and "+4.0" give 5.
  int width = 0;
  for (const CellValue& value : values) {
    for (const MatchedTransition& transition : match.transitions) {
      width = std::max(width, static_cast<int>(value(transition).size()) + 1);
    }
  }
  // At least 4, presumably so a cell also fits a 3-digit level heading with a space before it.
  width = std::max(width, 4);
  std::vector<std::vector<std::string>> blocks;
  std::size_t total = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    blocks.push_back(matrixLines(match, titles[i], values[i], i == 0, width));
    // Each block after the first adds 3 for its " | " separator. Since lines are padded, the first
    // line's size is the block's width.
    total += blocks.back().front().size() + (i == 0 ? 0 : 3);
  }
  std::string text;
  // Every block has the same number of lines (title, heading, one per from level), so indexing
  // blocks[i][line] by the first block's count stays in range.
  if (total <= kTextColumns) {
    for (std::size_t line = 0; line < blocks.front().size(); ++line) {
      std::string joined;
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        joined += (i == 0 ? "" : " | ") + blocks[i][line];
      }
      // Strips the padding at the end. On a line of only spaces, find_last_not_of yields npos,
      // npos + 1 wraps to 0 and the whole line is erased.
      joined.erase(joined.find_last_not_of(' ') + 1);
      text += joined + "\n";
    }
    return text;
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    text += i == 0 ? "" : "\n";
    for (std::string line : blocks[i]) {
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
  }
  return text;
}

// One decimal place, or the not-reached mark when the response was never completed.
std::string figureCell(const std::optional<double>& value) {
  return value ? printed("%.1f", *value) : kNotReachedMark;
}

// A difference with its sign, to `decimals` places; one that rounds to 0 is 0, for -0.0 would read
// as a miss that is not there.
std::string differenceCell(double value, int decimals = 1) {
  // Values smaller than half the last printed place print as unsigned zero. With 1 decimal, -0.04
  // gives "0.0" and 0.06 gives "+0.1"; with 0 decimals, -0.4 gives "0".
  return std::abs(value) < 0.5 * std::pow(10.0, -decimals) ? printed("%.*f", decimals, 0.0)
                                                           : printed("%+.*f", decimals, value);
}

// Dereferences both optional responses without a check, so the panel must carry them.
std::string panelFound(const PanelSetting& panel) {
  return "gray response " + responseText(*panel.grayResponse) + ", black response " +
         responseText(*panel.blackResponse) + printed(", overdrive %d %%", panel.overdrivePercent);
}

std::string jsonNumber(const std::optional<double>& value) {
  return value ? jsonRealText(*value) : "null";
}

// CSV marks a missing value with an empty field, where JSON writes null; present values print
// identically in both.
std::string csvNumber(const std::optional<double>& value) { return value ? jsonNumber(value) : ""; }

std::string thresholdKind(const Threshold& threshold) {
  return threshold.kind() == Threshold::Kind::Percent ? "percent" : "levels";
}

// A level tolerance prints as a whole number, a percentage as a JSON number, so 10 levels reads
// "10".
std::string thresholdValue(const Threshold& threshold) {
  return threshold.kind() == Threshold::Kind::Levels
             ? std::to_string(static_cast<int>(threshold.value()))
             : jsonNumberText(threshold.value());
}

// Overshoot appears in the report only when the match computed an overshoot RMS; this gates the
// cost term, the overshoot matrices and the last sentence of departuresText.
bool withOvershoot(const PanelMatch& match) { return match.overshootRmsPercent.has_value(); }

// Where the model departs from the measurement: each group of transitions that its structure
// treats alike, the worst first.
std::string departuresText(const PanelMatch& match) {
  // Sorts a copy, so match.groups keeps its order for matchJson. stable_sort keeps the original
  // order among groups with equal RMS.
  std::vector<MatchGroup> groups = match.groups;
  std::stable_sort(groups.begin(), groups.end(), [](const MatchGroup& a, const MatchGroup& b) {
    return a.responseRmsMs > b.responseRmsMs;
  });
  std::string text = printed(
      "The model does not follow this measurement well: its cost of %.2f ms is above %s ms.\n",
      match.costMs, decimalText(kPoorMatchMs).c_str());
  text += "Where it misses (modelled - measured response):\n";
  for (const MatchGroup& group : groups) {
    text += printed("  %-20s %2d transition%s, RMS %5.1f ms, mean %+6.1f ms\n", group.name,
                    group.transitions, group.transitions == 1 ? "" : "s", group.responseRmsMs,
                    group.meanDifferenceMs);
  }
  text +=
      "The model has one response for every transition between grays, rising or falling, a\n"
      "response of its own only from black, and a blend between them over the dark levels; a real\n"
      "panel that rises and falls at different speeds, or slows towards the dark, departs from it\n"
      "there.\n";
  if (withOvershoot(match)) {
    text += printed(
        "Its overdrive is one strength for every step; overshoot RMS %.1f %% of the step.\n",
        *match.overshootRmsPercent);
  }
  return text;
}

}  // namespace

std::vector<int> matchFromLevels(const PanelMatch& match) {
  return levelsOf(match, &MeasuredTransition::from);
}

std::vector<int> matchToLevels(const PanelMatch& match) {
  return levelsOf(match, &MeasuredTransition::to);
}

std::string matchText(const PanelMatch& match) {
  const Measurement& measurement = match.measurement;
  std::string text = "Panel found: " + panelFound(match.panel) + "\n";
  // The overshoot term is printed with its weight, kMsPerOvershootPercent, so the reader can see
  // how the cost is made up.
  text += printed("Cost %.3f ms: response RMS %.3f ms", match.costMs, match.responseRmsMs);
  if (withOvershoot(match)) {
    text += printed(" + %s ms x overshoot RMS %.3f %%", decimalText(kMsPerOvershootPercent).c_str(),
                    *match.overshootRmsPercent);
  }
  text += "\n";
  // The size goes through %zu and the evaluation count is cast for %lld, so the format matches
  // whatever integer types they have.
  text += printed("Measured at %s Hz, %s of the step, %zu transitions%s; %lld panels tried\n",
                  decimalText(measurement.refreshRateHz).c_str(),
                  thresholdText(measurement.threshold).c_str(), match.transitions.size(),
                  withOvershoot(match) ? " with overshoot" : "",
                  static_cast<long long>(match.evaluations));
  text += "\nThe initial response and the overshoot, rows from, columns to:\n\n";
  text += sideBySide(
      match, {"Measured response (ms)", "Modelled (ms)", "Modelled - measured (ms)"},
      {[](const MatchedTransition& t) { return figureCell(t.measured.responseMs); },
       [](const MatchedTransition& t) { return figureCell(t.modelledResponseMs); },
       [](const MatchedTransition& t) { return differenceCell(t.responseDifferenceMs); }});
  if (withOvershoot(match)) {
    text += "\n";
    text += sideBySide(
        match, {"Measured overshoot (%)", "Modelled (%)", "Modelled - measured"},
        {[](const MatchedTransition& t) {
           // An absent measured overshoot leaves the cell empty rather than marked, unlike a
           // missing response.
           return t.measured.overshootPercent ? printed("%.0f", *t.measured.overshootPercent)
                                              : std::string("");
         },
         [](const MatchedTransition& t) { return printed("%.0f", t.modelledOvershootPercent); },
         [](const MatchedTransition& t) {
           return t.overshootDifferencePercent ? differenceCell(*t.overshootDifferencePercent, 0)
                                               : std::string("");
         }});
  }
  text += "\n";
  // Indexes without a bounds check: match.worst must name an existing transition, so the match
  // must hold at least one.
  const MatchedTransition& worst = match.transitions[match.worst];
  text += "Worst transition: " + transitionText({worst.measured.from, worst.measured.to}) +
          ", measured " + msText(worst.measured.responseMs) + ", modelled " +
          msText(worst.modelledResponseMs) + printed(" (%+.1f ms)\n", worst.responseDifferenceMs);
  // The legend for the not-reached mark is printed only when some cell actually uses it, on either
  // the measured or the modelled side.
  if (std::any_of(match.transitions.begin(), match.transitions.end(),
                  [](const MatchedTransition& t) {
                    return !t.measured.responseMs || !t.modelledResponseMs;
                  })) {
    text +=
        printed("%s: %s; a transition one side never completes counts as twice the other's time.\n",
                kNotReachedMark, kNotReachedWords);
  }
  text += "\n";
  // followsWell decides between a one-line verdict and departuresText's full breakdown.
  if (match.followsWell()) {
    text += printed("The model follows this measurement to within %s ms: cost %.3f ms.\n",
                    decimalText(kPoorMatchMs).c_str(), match.costMs);
  } else {
    text += departuresText(match);
  }
  return text;
}

std::string matchJson(const PanelMatch& match) {
  const PanelSetting& panel = match.panel;
  std::string text = "{\n";
  // The responses go through singleText, the shortest text that reads back as the same float, so
  // 0.955 does not print as a long double expansion.
  text += "  \"gray_response\":" + singleText(*panel.grayResponse) + ",\n";
  text += "  \"black_response\":" + singleText(*panel.blackResponse) + ",\n";
  text += "  \"overdrive_percent\":" + std::to_string(panel.overdrivePercent) + ",\n";
  text += "  \"refresh_rate_hz\":" + jsonNumberText(match.measurement.refreshRateHz) + ",\n";
  text += "  \"threshold\":{\"kind\":\"" + thresholdKind(match.measurement.threshold) +
          "\",\"value\":" + thresholdValue(match.measurement.threshold) + "},\n";
  text += "  \"cost_ms\":" + jsonNumber(match.costMs) + ",\n";
  text += "  \"response_rms_ms\":" + jsonNumber(match.responseRmsMs) + ",\n";
  text += "  \"overshoot_rms_percent\":" + jsonNumber(match.overshootRmsPercent) + ",\n";
  text += std::string("  \"follows_well\":") + (match.followsWell() ? "true" : "false") + ",\n";
  const MatchedTransition& worst = match.transitions[match.worst];
  text += "  \"worst\":{\"from\":" + std::to_string(worst.measured.from) +
          ",\"to\":" + std::to_string(worst.measured.to) + "},\n";
  // The first element is preceded by a line break and the rest by a comma and line break. An empty
  // list therefore prints as "[" followed by the closing "\n  ]".
  text += "  \"groups\":[";
  for (std::size_t i = 0; i < match.groups.size(); ++i) {
    const MatchGroup& group = match.groups[i];
    text += std::string(i == 0 ? "\n" : ",\n") + "    {\"name\":\"" + group.name +
            "\",\"transitions\":" + std::to_string(group.transitions) +
            ",\"response_rms_ms\":" + jsonNumber(group.responseRmsMs) +
            ",\"mean_difference_ms\":" + jsonNumber(group.meanDifferenceMs) + "}";
  }
  text += "\n  ],\n  \"transitions\":[";
  for (std::size_t i = 0; i < match.transitions.size(); ++i) {
    const MatchedTransition& t = match.transitions[i];
    text += std::string(i == 0 ? "\n" : ",\n") +
            "    {\"from\":" + std::to_string(t.measured.from) +
            ",\"to\":" + std::to_string(t.measured.to) +
            ",\"measured_response_ms\":" + jsonNumber(t.measured.responseMs) +
            ",\"modelled_response_ms\":" + jsonNumber(t.modelledResponseMs) +
            ",\"response_difference_ms\":" + jsonNumber(t.responseDifferenceMs) +
            ",\"measured_overshoot_percent\":" + jsonNumber(t.measured.overshootPercent) +
            ",\"modelled_overshoot_percent\":" + jsonNumber(t.modelledOvershootPercent) +
            ",\"overshoot_difference_percent\":" + jsonNumber(t.overshootDifferencePercent) + "}";
  }
  text += "\n  ]\n}\n";
  return text;
}

std::string matchCsv(const PanelMatch& match) {
  const PanelSetting& panel = match.panel;
  // Fifteen columns: the eight per-transition values, then the panel and measurement settings and
  // the cost, repeated on every row so each row stands alone.
  std::string text =
      "from,to,measured_response_ms,modelled_response_ms,response_difference_ms,"
      "measured_overshoot_percent,modelled_overshoot_percent,overshoot_difference_percent,"
      "gray_response,black_response,overdrive_percent,refresh_rate_hz,threshold_kind,"
      "threshold_value,cost_ms\n";
  // Built once and appended to every transition's row. The cost uses jsonNumber, so it matches the
  // JSON text.
  const std::string panelColumns =
      singleText(*panel.grayResponse) + "," + singleText(*panel.blackResponse) + "," +
      std::to_string(panel.overdrivePercent) + "," +
      jsonNumberText(match.measurement.refreshRateHz) + "," +
      thresholdKind(match.measurement.threshold) + "," +
      thresholdValue(match.measurement.threshold) + "," + jsonNumber(match.costMs);
  for (const MatchedTransition& t : match.transitions) {
    text += std::to_string(t.measured.from) + "," + std::to_string(t.measured.to) + "," +
            csvNumber(t.measured.responseMs) + "," + csvNumber(t.modelledResponseMs) + "," +
            csvNumber(t.responseDifferenceMs) + "," + csvNumber(t.measured.overshootPercent) + "," +
            csvNumber(t.modelledOvershootPercent) + "," + csvNumber(t.overshootDifferencePercent) +
            "," + panelColumns + "\n";
  }
  return text;
}

}  // namespace tftsim
