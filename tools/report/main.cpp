// tftsim-report: what the two response settings mean for the modelled panel, in the figures that
// response-time measurements publish: the gray-to-gray matrix of response times, the moving-edge
// (blurred-edge) times, and their summary, for a person on standard output and for machines in
// JSON and CSV, with a heatmap and an edge chart as pictures.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/crosstalk.h"
#include "analysis/match_text.h"
#include "analysis/mean_match.h"
#include "analysis/measured_panel.h"
#include "analysis/panel_match.h"
#include "analysis/panel_report.h"
#include "analysis/refresh_rate_range.h"
#include "analysis/report_formats.h"
#include "analysis/report_text.h"
#include "cli/command_line.h"
#include "cli/option_values.h"
#include "cli/program_outputs.h"
#include "cli/progress_line.h"
#include "cli/setting_options.h"
#include "core/engine.h"
#include "core/light_curve.h"
#include "core/model_setting.h"
#include "core/panel_file.h"
#include "core/panel_rate.h"
#include "core/setting_table.h"
#include "figures/cad_heatmap.h"
#include "figures/chart_file.h"
#include "figures/crosstalk_chart.h"
#include "figures/edge_chart.h"
#include "figures/match_heatmap.h"
#include "figures/offscreen_application.h"
#include "figures/refresh_rate_chart.h"
#include "figures/response_heatmap.h"
#include "pictures/picture_file.h"

namespace tftsim {
namespace {

// The start of the help text. usage() appends the settings' lines after it and kUsageTail after
// those lines.
constexpr const char* kUsageHead =
    "Usage: tftsim-report [--gray-gray POS] [--black-gray POS] [--panel FILE]\n"
    "                     [--overdrive PERCENT] [--speed N | --pixels-per-second PPS]\n"
    "                     [--duty PERCENT] [--refresh-rate HZ | --refresh-rate LIST]\n"
    "                     [--overdrive-mode MODE] [--vrr-chart FILE] [--gamma G|srgb]\n"
    "                     [--threshold PERCENT | --tolerance LEVELS]\n"
    "                     [--all-settings] [--scan-out PERCENT] [--strobe-phase PERCENT]\n"
    "                     [--best-phase] [--crosstalk FILE]\n"
    "                     [--json FILE] [--csv FILE] [--heatmap FILE.png] [--edges FILE.png]\n"
    "                     [--cad-heatmap FILE.png] [--osrtt FILE] [--figure-scale K]\n"
    "       tftsim-report --match MEASURED.csv [--refresh-rate HZ]\n"
    "                     [--threshold PERCENT | --tolerance LEVELS] [--save-panel FILE]\n"
    "                     [--json FILE] [--csv FILE] [--heatmap FILE.png] [--figure-scale K]\n"
    "       tftsim-report --match-mean MS [--refresh-rate HZ]\n"
    "                     [--threshold PERCENT | --tolerance LEVELS] [--save-panel FILE]\n"
    "\n"
    "Reports the response times and moving-edge blur of the modelled panel for the levels 0, 51,\n"
    "102, 153, 204 and 255: the response-time and edge-time matrices and a summary on standard\n"
    "output, the figures in JSON or CSV, the two matrices as a heatmap and the edges as a chart.\n"
    "\n";

// usage() inserts this text once, after the last of the consecutive rows that a panel file
// replaces.
constexpr const char* kPanelHelp =
    "  --panel FILE        a panel file of real responses (docs/model.md), in place of\n"
    "                      --gray-gray and --black-gray; its refresh rate and overdrive hold\n"
    "                      unless --refresh-rate or --overdrive is given\n";

// The report's own options, including the --refresh-rate line that usage() skips from the settings
// table, since the report also takes a list of rates.
constexpr const char* kUsageTail =
    "  --refresh-rate HZ   refreshes per second, 1..1000, decimals allowed, which every ms is at\n"
    "                      (default 60, or a panel file's own, whose responses it converts); a\n"
    "                      LIST of rates (48,60,144) gives a table with a row per rate\n"
    "  --threshold PERCENT measure from P % to 100 - P % of each step, 0 < P < 50 (default 10)\n"
    "  --tolerance LEVELS  measure from N levels after the start to N before the target, 1..25\n"
    "  --all-settings      every Gray-Gray and Black-Gray position (100 settings); standard\n"
    "                      output shows the mean response time of each\n"
    "  --json FILE         write the figures as JSON ('-': standard output, in place of the text)\n"
    "  --csv FILE          write one row per transition as CSV ('-' as for --json)\n"
    "  --heatmap FILE.png  draw the two matrices as heatmaps\n"
    "  --edges FILE.png    draw the perceived edge profiles at the speed\n"
    "  --cad-heatmap FILE.png draw the cumulative deviation (CAD) matrix as a heatmap\n"
    "  --osrtt FILE        write the response times and overshoot as OSRTT's results CSV\n"
    "                      ('-' as for --json)\n"
    "  --figure-scale K    draw the charts K times as large, 0.25..8, for print (default 1)\n"
    "  --best-phase        add the phase 0..99 of the least crosstalk at 50 % height\n"
    "  --crosstalk FILE    draw the mean crosstalk by height\n"
    "  --vrr-chart FILE    draw each figure of the table by refresh rate against the rate\n"
    "  --match MEASURED.csv find the panel that best follows a measurement: a CSV whose header\n"
    "                      names from, to, response_ms and, if given, overshoot_percent (a\n"
    "                      --csv of this program too), or OSRTT's results CSV; prints the\n"
    "                      panel, its cost and the measured and modelled matrices side by side\n"
    "  --match-mean MS     make the panel whose mean response time is MS at the refresh rate\n"
    "                      and threshold, its Black-Gray as far from its Gray-Gray as the\n"
    "                      window's default panel's; prints the panel\n"
    "  --save-panel FILE   with --match or --match-mean, write the panel as a panel file\n"
    "  --threads N         threads the work takes, 1..4096 (default: every core); any count\n"
    "                      gives the same figures\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Files are written all or none; an existing file is replaced only when every one is "
    "complete.\n"
    "The charts are PNG, or SVG or PDF for print, as their names end (.png, .svg, .pdf); a\n"
    "pipe, a device or '-' takes PNG.\n";

// The report's edges move right: the figures of every direction are theirs, mirrored or turned.
constexpr std::string_view kNotReported = "direction";

// The usage: the settings' lines come from the table of settings, --panel after the rows it
// replaces, with what the report adds of each.
std::string usage() {
  // Each row's description is aligned at column 22, as in the head: "  --panel FILE" is 14
  // characters, followed by 8 spaces.
  std::string text = kUsageHead;
  const auto rows = settingTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row keyed kNotReported is neither documented here nor declared in declareOptions.
    if (rows[i].keyword == kNotReported) continue;
    SettingHelpNote note;
    note.column = 22;
    // This check follows the construction of the note but skips before the note is used.
    if (rows[i].keyword == "refresh_rate") {
      continue;  // the report's own line, below
    }
    if (rows[i].keyword == "speed") {
      note.more = "the edges by speed stay at 1..10";
    } else if (rows[i].keyword == "overdrive") {
      note.more = "adds the perceived response, the overshoot and the edge overshoot (the corona)";
    } else if (rows[i].keyword == "gamma") {
      note.more =
          "the percentages are then of light; a tolerance, the CAD and compliance stay in levels";
    } else if (rows[i].keyword == "duty") {
      note.more = "it changes the edges, not the response times";
    } else if (rows[i].keyword == "scan_out") {
      note.more = "adds the strobe crosstalk";
    } else if (rows[i].keyword == "strobe_phase") {
      note.more = "adds the strobe crosstalk, taken at 100 - duty unless given";
    } else if (rows[i].keyword == "overdrive_mode") {
      // The report widens the table's choices with "both", so the range shown is replaced.
      note.range = "fixed|variable|both";
      note.more = "both: the table's rows of each";
    }
    text += settingHelp(rows[i], false, note);
    if (rows[i].keyword == "speed") {
      // --pixels-per-second is an alternative to --speed, so its line follows the speed line
      // directly.
      text += pixelsPerSecondHelp(false, 22);
    }
    // The panel help goes after a row the panel replaces when the next row is not replaced as
    // well, or when that row is last. Adjacent replaced rows therefore get one panel line after
    // the run.
    if (rows[i].replacedByPanel && (i + 1 == rows.size() || !rows[i + 1].replacedByPanel)) {
      text += kPanelHelp;
    }
  }
  // The help text is only complete once the tail is appended after the table's lines.
  return text + kUsageTail;
}

// Every option as parsed. declareOptions' callbacks fill it, checkOptions checks it and fills
// `setting`, and writeReport uses it.
struct Options {
  ModelSetting setting;
  // The refresh rate and threshold of the response measurement, written by the --refresh-rate,
  // --threshold and --tolerance callbacks.
  Measurement measurement;
  SettingOptions settings;  // the table's settings as typed; `setting` once checked
  // Tells a typed rate from the default, so that applyPanelFile keeps a panel file's own rate
  // otherwise and measurementFor can compare it with a measured CSV's rate.
  bool refreshRateGiven = false;
  // When set, this replaces --speed; writeReport converts it at the final refresh rate.
  std::optional<double> pixelsPerSecond;
  std::optional<double> matchMeanMs;
  std::optional<std::string> panelFile;
  std::optional<std::string> matchFile;
  std::optional<std::string> savePanelFile;
  // The two flags let checkOptions refuse both options together, because each writes
  // measurement.threshold and the last one would win.
  bool thresholdGiven = false;
  bool toleranceGiven = false;
  bool allSettings = false;
  std::optional<std::string> jsonFile;
  std::optional<std::string> csvFile;
  std::optional<std::string> heatmapFile;
  std::optional<std::string> edgesFile;
  std::optional<std::string> cadHeatmapFile;
  std::optional<std::string> osrttFile;
  double figureScale = 1;
  bool bestPhase = false;
  std::optional<std::string> crosstalkFile;
  std::vector<double> refreshRates;  // as given; empty: the one of the measurement
  // One mode by default; "both" stores the two modes, which asks for the table by refresh rate.
  std::vector<OverdriveMode> overdriveModes{OverdriveMode::Fixed};
  bool overdriveModeGiven = false;
  std::optional<std::string> vrrChartFile;

  /// Whether the report is the table across refresh rates.
  bool byRefreshRate() const {
    // For example, "--refresh-rate 60" with the default mode and no --vrr-chart gives the single
    // report, while "--refresh-rate 60,144" gives the table.
    return refreshRates.size() > 1 || overdriveModes.size() > 1 || vrrChartFile.has_value();
  }

  /// Whether the report adds the strobe crosstalk.
  bool crosstalk() const {
    // Any strobe output asked for, or a setting with a strobe phase or a scan-out above 0, adds
    // the crosstalk.
    return bestPhase || crosstalkFile || setting.motion.hasStrobePhase() ||
           setting.motion.scanOutPercent > 0;
  }
};

// The callbacks capture `options` and `measurement` by reference, so `options` must outlive the
// parsing, as main's local does.
void declareOptions(OptionParser& parser, Options& options) {
  Measurement& measurement = options.measurement;
  // These three keywords are left out of the table's declarations: refresh_rate and overdrive_mode
  // are declared below with the report's own handling, and kNotReported is not declared at all.
  options.settings.declare(parser, {"refresh_rate", kNotReported, "overdrive_mode"});
  parser.value("--pixels-per-second", [&](const std::string& text) {
    // Only the first value that parsePixelsPerSecond returns is kept.
    options.pixelsPerSecond = parsePixelsPerSecond(text, false).front();
  });
  parser.value("--match-mean", [&](const std::string& text) {
    options.matchMeanMs = parseDecimal("--match-mean", text, 0, 1e6, false);
  });
  parser.value("--refresh-rate", [&](const std::string& text) {
    // The list is cleared first, so a repeated --refresh-rate replaces the earlier list rather
    // than adding to it.
    options.refreshRates.clear();
    // Splits the text on commas. For "48,60,144", the first piece is substr(0, 2) = "48" and start
    // becomes 3. The last find returns npos, and substr with a count past the end takes the rest,
    // "144".
    for (std::size_t start = 0;;) {
      const std::size_t comma = text.find(',', start);
      const double hz = parseRefreshRate(text.substr(start, comma - start));
      // Duplicates are compared as parsed values, so two spellings that parse to the same number
      // count as the same rate.
      if (std::find(options.refreshRates.begin(), options.refreshRates.end(), hz) !=
          options.refreshRates.end()) {
        throw UsageError{"--refresh-rate names " + decimalText(hz) + " twice"};
      }
      options.refreshRates.push_back(hz);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // The first rate becomes the measurement's; the others are used only by the table by refresh
    // rate.
    measurement.refreshRateHz = options.refreshRates.front();
    options.refreshRateGiven = true;
  });
  parser.value("--overdrive-mode", [&](const std::string& text) {
    // "both" is not among the table's choices, so it is handled before the lookup.
    if (text == "both") {
      options.overdriveModes = {OverdriveMode::Fixed, OverdriveMode::Variable};
    } else {
      const std::optional<double> mode = choiceValue(settingRow("overdrive_mode"), text);
      if (!mode) {
        throw UsageError{"--overdrive-mode must be fixed|variable|both, not '" + text + "'"};
      }
      options.overdriveModes = {static_cast<OverdriveMode>(*mode)};
    }
    options.overdriveModeGiven = true;
  });
  parser.value("--vrr-chart", [&](const std::string& text) { options.vrrChartFile = text; });
  parser.value("--panel", [&](const std::string& text) { options.panelFile = text; });
  parser.value("--match", [&](const std::string& text) { options.matchFile = text; });
  parser.value("--save-panel", [&](const std::string& text) { options.savePanelFile = text; });
  parser.value("--threshold", [&](const std::string& text) {
    measurement.threshold =
        Threshold::percent(parseDecimal("--threshold", text, 0, 50, false, false));
    options.thresholdGiven = true;
  });
  parser.value("--tolerance", [&](const std::string& text) {
    measurement.threshold = Threshold::levels(parseInteger("--tolerance", text, {1, 25}));
    options.toleranceGiven = true;
  });
  parser.flag("--all-settings", [&] { options.allSettings = true; });
  // The thread count goes straight to the engine while parsing; it is not kept in `options`.
  parser.value("--threads", [](const std::string& text) {
    modelEngine().setThreads(parseInteger("--threads", text, {1, Engine::kMostThreads}));
  });
  parser.value("--json", [&](const std::string& text) { options.jsonFile = text; });
  parser.value("--csv", [&](const std::string& text) { options.csvFile = text; });
  parser.value("--heatmap", [&](const std::string& text) { options.heatmapFile = text; });
  parser.value("--edges", [&](const std::string& text) { options.edgesFile = text; });
  parser.value("--cad-heatmap", [&](const std::string& text) { options.cadHeatmapFile = text; });
  parser.value("--osrtt", [&](const std::string& text) { options.osrttFile = text; });
  parser.value("--figure-scale", [&](const std::string& text) {
    options.figureScale = parseDecimal("--figure-scale", text, kLeastFigureScale, kMostFigureScale);
  });
  parser.flag("--best-phase", [&] { options.bestPhase = true; });
  parser.value("--crosstalk", [&](const std::string& text) { options.crosstalkFile = text; });
}

// A chart's name says its format, as tftsim-render's pictures' do; a pipe, a device or standard
// output takes a PNG whatever its name.
ChartFormat chartFormat(const std::string& file) {
  // "-" and stream names always take PNG, and so does a name without a known ending.
  // requireChartName has already refused such names for every chart option it is given.
  if (file == "-" || namesAStream(file)) return ChartFormat::Png;
  return chartFormatOf(file).value_or(ChartFormat::Png);
}

void requireChartName(const std::string& option, const std::optional<std::string>& file) {
  // An unset option passes, and so do "-", a .png/.svg/.pdf ending and a stream. For example,
  // "chart.jpg" is refused.
  if (file && *file != "-" && !chartFormatOf(*file) && !namesAStream(*file)) {
    throw UsageError{option + " must end in .png, .svg or .pdf, not '" + *file + "'"};
  }
}

std::vector<std::uint8_t> chartBytes(const std::string& file, QSize size, double scale,
                                     const std::function<void(QPainter&)>& paint,
                                     const char* title) {
  // The title is converted as Latin-1 text.
  return chartFileBytes(chartFormat(file), size, scale, paint, QString::fromLatin1(title));
}

// The settings given, each checked: the report's edges move at the window's speeds.
ModelSetting reportSetting(const SettingOptions& settings) {
  // The typed settings are laid over the default setting, then the speed is checked against the
  // model's range.
  const ModelSetting setting = settings.settingOver(ModelSetting{});
  if (!kModelSpeedRange.contains(setting.motion.speed)) {
    throw UsageError{"--speed must be " + std::to_string(kModelSpeedRange.min) + ".." +
                     std::to_string(kModelSpeedRange.max) + ", not " +
                     std::to_string(setting.motion.speed)};
  }
  return setting;
}

void checkOptions(const std::vector<std::string>& operands, Options& options) {
  // The setting is checked first, so a bad --speed is reported before other misuse.
  options.setting = reportSetting(options.settings);
  if (!operands.empty()) {
    throw UsageError{"unexpected operand '" + operands.front() + "'"};
  }
  if (options.thresholdGiven && options.toleranceGiven) {
    throw UsageError{"--threshold and --tolerance cannot be used together"};
  }
  // The first slider option given, used to name it in messages; nullptr when neither was given.
  const SettingRow* position = options.settings.firstGiven({"gray_gray", "black_gray"});
  if (options.panelFile && position != nullptr) {
    throw UsageError{"--panel gives both responses; leave out " + std::string(position->option)};
  }
  if (options.panelFile && options.allSettings) {
    throw UsageError{"--all-settings reports every slider position; leave out --panel"};
  }
  if (options.matchFile && options.settings.given("gamma")) {
    // The match compares the model's times with the measured ones of levels.
    throw UsageError{"--match measures its thresholds of levels; leave out --gamma"};
  }
  // --match takes the panel from the measurement, so every table setting and every option listed
  // below is refused, and the first one found is named.
  if (options.matchFile) {
    std::vector<std::pair<bool, std::string>> leftOut;
    for (const SettingRow& row : settingTable()) {
      leftOut.emplace_back(options.settings.given(row), row.option);
    }
    leftOut.emplace_back(options.panelFile.has_value(), "--panel");
    leftOut.emplace_back(options.allSettings, "--all-settings");
    leftOut.emplace_back(options.edgesFile.has_value(), "--edges");
    leftOut.emplace_back(options.cadHeatmapFile.has_value(), "--cad-heatmap");
    leftOut.emplace_back(options.osrttFile.has_value(), "--osrtt");
    leftOut.emplace_back(options.bestPhase, "--best-phase");
    leftOut.emplace_back(options.crosstalkFile.has_value(), "--crosstalk");
    leftOut.emplace_back(options.overdriveModeGiven, "--overdrive-mode");
    leftOut.emplace_back(options.vrrChartFile.has_value(), "--vrr-chart");
    // A single --refresh-rate is allowed with --match; only a list is refused.
    leftOut.emplace_back(options.refreshRates.size() > 1, "the list of --refresh-rate");
    for (const auto& [given, option] : leftOut) {
      if (given) {
        throw UsageError{"--match finds the panel from the measurement; leave out " + option};
      }
    }
  }
  // --match-mean refuses the table settings and the outputs listed here; --save-panel is absent
  // from the list.
  if (options.matchMeanMs) {
    std::vector<std::pair<bool, std::string>> leftOut;
    for (const SettingRow& row : settingTable()) {
      leftOut.emplace_back(options.settings.given(row), row.option);
    }
    leftOut.emplace_back(options.pixelsPerSecond.has_value(), "--pixels-per-second");
    leftOut.emplace_back(options.matchFile.has_value(), "--match");
    leftOut.emplace_back(options.panelFile.has_value(), "--panel");
    leftOut.emplace_back(options.allSettings, "--all-settings");
    leftOut.emplace_back(options.jsonFile.has_value(), "--json");
    leftOut.emplace_back(options.csvFile.has_value(), "--csv");
    leftOut.emplace_back(options.heatmapFile.has_value(), "--heatmap");
    leftOut.emplace_back(options.edgesFile.has_value(), "--edges");
    leftOut.emplace_back(options.cadHeatmapFile.has_value(), "--cad-heatmap");
    leftOut.emplace_back(options.overdriveModeGiven, "--overdrive-mode");
    leftOut.emplace_back(options.vrrChartFile.has_value(), "--vrr-chart");
    leftOut.emplace_back(options.refreshRates.size() > 1, "the list of --refresh-rate");
    for (const auto& [given, option] : leftOut) {
      if (given) {
        throw UsageError{"--match-mean makes a panel from one figure; leave out " + option};
      }
    }
  }
  // As the engine takes them: the light is added over a stretch lit throughout.
  if (options.setting.motion.gamma != kNoGamma && options.setting.motion.hasStrobePhase()) {
    throw UsageError{"the gamma and the strobe phase cannot be given together"};
  }
  if (options.pixelsPerSecond && options.settings.given("speed")) {
    throw UsageError{"--pixels-per-second gives the speed; leave out --speed"};
  }
  // The ternary names --match when both are given, so the message names one option.
  if (options.pixelsPerSecond && (options.matchFile || options.allSettings)) {
    throw UsageError{std::string(options.matchFile ? "--match" : "--all-settings") +
                     " takes no speed; leave out --pixels-per-second"};
  }
  // --save-panel has nothing to write without a found panel.
  if (options.savePanelFile && !options.matchFile && !options.matchMeanMs) {
    throw UsageError{
        "--save-panel writes the panel that --match or --match-mean finds; give one of them"};
  }
  // --all-settings covers every slider position, so a given position contradicts it.
  if (options.allSettings && position != nullptr) {
    throw UsageError{"--all-settings reports every position; leave out " +
                     std::string(position->option)};
  }
  if (options.allSettings && (options.heatmapFile || options.edgesFile)) {
    throw UsageError{
        "--heatmap and --edges draw one setting; they cannot be used with "
        "--all-settings"};
  }
  if (options.allSettings && options.cadHeatmapFile) {
    throw UsageError{"--cad-heatmap draws one setting; it cannot be used with --all-settings"};
  }
  if (options.allSettings && options.osrttFile) {
    throw UsageError{"--osrtt writes one setting; it cannot be used with --all-settings"};
  }
  // The crosstalk report belongs to one setting, which the sweep does not have.
  if (options.allSettings && options.crosstalk()) {
    throw UsageError{
        "the strobe crosstalk is of one setting; leave out --all-settings, or --scan-out, "
        "--strobe-phase, --best-phase and --crosstalk"};
  }
  // The table's rows each have their own rate and mode, so outputs of a single report are refused.
  if (options.byRefreshRate()) {
    const std::vector<std::pair<bool, std::string>> oneRate{
        {options.allSettings, "--all-settings"},
        {options.heatmapFile.has_value(), "--heatmap"},
        {options.edgesFile.has_value(), "--edges"},
        {options.osrttFile.has_value(), "--osrtt"},
        {options.crosstalk(), "--scan-out, --strobe-phase, --best-phase and --crosstalk"}};
    for (const auto& [given, option] : oneRate) {
      if (given) {
        throw UsageError{"the table by refresh rate takes no " + option +
                         ", which are of one rate and mode; give one rate and mode"};
      }
    }
  }
  // Chart names are checked here, before any model work, so a bad name fails at once.
  requireChartName("--heatmap", options.heatmapFile);
  requireChartName("--vrr-chart", options.vrrChartFile);
  requireChartName("--edges", options.edgesFile);
  requireChartName("--cad-heatmap", options.cadHeatmapFile);
  requireChartName("--crosstalk", options.crosstalkFile);
  requireDifferentOutputs({{"--json", options.jsonFile},
                           {"--csv", options.csvFile},
                           {"--heatmap", options.heatmapFile},
                           {"--edges", options.edgesFile},
                           {"--cad-heatmap", options.cadHeatmapFile},
                           {"--crosstalk", options.crosstalkFile},
                           {"--vrr-chart", options.vrrChartFile},
                           {"--osrtt", options.osrttFile},
                           {"--save-panel", options.savePanelFile}});
  // Counts the outputs named "-"; an unset optional never equals "-". For example, "--json - --csv
  // -" counts 2 and is refused.
  int toStandardOutput = 0;
  for (const auto* file : {&options.jsonFile, &options.csvFile, &options.heatmapFile,
                           &options.edgesFile, &options.cadHeatmapFile, &options.crosstalkFile,
                           &options.vrrChartFile,
                           &options.osrttFile, &options.savePanelFile}) {
    toStandardOutput += *file == "-" ? 1 : 0;
  }
  if (toStandardOutput > 1) {
    throw UsageError{"only one output can go to standard output ('-')"};
  }
}

// The text's characters are copied as bytes, unchanged.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The setting and the measurement with the panel file's panel, refresh rate and overdrive where
// the options leave them.
void applyPanelFile(Options& options) {
  const PanelFile file = loadPanelFile(*options.panelFile);
  // The typed overdrive is saved before the panel file's panel overwrites it, so that a given
  // --overdrive still wins.
  const int overdrive = options.setting.panel.overdrivePercent;
  options.setting.panel = file.panel;
  if (options.settings.given("overdrive")) {
    options.setting.panel.overdrivePercent = overdrive;
  }
  // Without a typed rate, the panel file's own rate becomes the measurement's.
  if (!options.refreshRateGiven) {
    options.measurement.refreshRateHz = file.refreshRateHz;
  }
}

bool sameThreshold(const Threshold& a, const Threshold& b) {
  // Two thresholds agree only with the same kind and the same value, so a percent and a level
  // count never match.
  return a.kind() == b.kind() && a.value() == b.value();
}

// The measurement's own refresh rate and threshold, where its columns give them, must agree with
// the options that give them too.
Measurement measurementFor(MeasuredPanel measured, const Options& options) {
  // When the measurement's columns only state defaults, a typed option replaces them instead of
  // conflicting with them.
  if (measured.statedAsDefaults) {
    if (options.refreshRateGiven) measured.refreshRateHz.reset();
    if (options.thresholdGiven || options.toleranceGiven) measured.threshold.reset();
  }
  // Otherwise both rates must be equal: a measured 144 with "--refresh-rate 60" fails.
  if (measured.refreshRateHz && options.refreshRateGiven &&
      *measured.refreshRateHz != options.measurement.refreshRateHz) {
    throw UsageError{"--refresh-rate " + decimalText(options.measurement.refreshRateHz) +
                     " disagrees with the measurement's refresh_rate_hz " +
                     decimalText(*measured.refreshRateHz) + "; leave it out"};
  }
  if (measured.threshold && (options.thresholdGiven || options.toleranceGiven) &&
      !sameThreshold(*measured.threshold, options.measurement.threshold)) {
    throw UsageError{std::string(options.thresholdGiven ? "--threshold" : "--tolerance") +
                     " disagrees with the measurement's threshold, " +
                     thresholdText(*measured.threshold) + "; leave it out"};
  }
  // The options' measurement and the measured values that survive are merged by measurementOf.
  return measurementOf(measured, options.measurement);
}

// The panel found is named after the measurement's file, without its folder and its .csv; from
// standard input after the panel file it is saved to, or "matched".
std::string matchedPanelName(const Options& options, const MeasuredPanel& measured) {
  // A name carried by the measurement itself takes precedence.
  if (measured.name) {
    return *measured.name;
  }
  // From standard input, the name comes from the --save-panel file unless that file is absent or
  // "-".
  if (*options.matchFile == "-") {
    return options.savePanelFile && *options.savePanelFile != "-"
               ? defaultPanelName(*options.savePanelFile)
               : "matched";
  }
  std::string name = defaultPanelName(*options.matchFile);
  // Strips ".csv" in any case, and only when something comes before it: "run.CSV" gives "run",
  // while a name of just ".csv" stays as it is.
  if (name.size() > 4 && endsWithIgnoringCase(name, ".csv")) {
    name.resize(name.size() - 4);
  }
  return name;
}

void writeMatch(int& argc, char** argv, const Options& options) {
  const MeasuredPanel measured = loadMeasuredCsv(*options.matchFile);
  const Measurement measurement = measurementFor(measured, options);
  PanelMatch match;
  {
    // The block ends the progress line's lifetime once matching finishes, before any output is
    // built.
    ProgressLine progress("tftsim-report", "matching", false);
    match = matchPanel(measured, measurement,
                       [&](int done, int total) { progress.update(done, total); });
  }
  // The name is set after matching and overwrites whatever matchPanel gave.
  match.panel.name = matchedPanelName(options, measured);
  ProgramOutputs outputs;
  // Outputs are collected and handed over in the single write call at the end, together with the
  // text.
  if (options.jsonFile) {
    outputs.add(*options.jsonFile, bytesOf(matchJson(match)));
  }
  if (options.csvFile) {
    outputs.add(*options.csvFile, bytesOf(matchCsv(match)));
  }
  if (options.savePanelFile) {
    outputs.add(*options.savePanelFile,
                bytesOf(panelFileText({match.panel, measurement.refreshRateHz})));
  }
  if (options.heatmapFile) {
    // The offscreen application is started only when a chart is drawn, and it lives until the end
    // of the block, through chartBytes.
    const std::unique_ptr<QApplication> application = startOffscreenApplication(argc, argv);
    outputs.add(*options.heatmapFile,
                chartBytes(
                    *options.heatmapFile, matchHeatmapSize(match), options.figureScale,
                    [&](QPainter& painter) { paintMatchHeatmap(painter, match); },
                    "tftsim-report match heatmap"));
  }
  outputs.write(matchText(match));
}

// The panel of one mean, at the refresh rate and threshold, printed and saved as --match saves.
void writeMatchMean(const Options& options) {
  PanelSetting panel;
  try {
    // An invalid_argument from matchMean is reported as a usage error on --match-mean.
    panel = matchMean(*options.matchMeanMs, options.measurement);
  } catch (const std::invalid_argument& error) {
    throw UsageError{std::string("--match-mean: ") + error.what()};
  }
  const double hz = options.measurement.refreshRateHz;
  ProgramOutputs outputs;
  if (options.savePanelFile) {
    outputs.add(*options.savePanelFile, bytesOf(panelFileText({panel, hz})));
  }
  // The mean is rounded to three decimals: 4.12345 ms becomes 4123.45, rounds to 4123 and prints
  // as 4.123.
  const std::string text =
      "Panel: " + panel.name + "\n" + "  gray_response " + singleText(*panel.grayResponse) + ", " +
      "black_response " + singleText(*panel.blackResponse) + " at " + decimalText(hz) + " Hz\n" +
      "  mean response time " +
      decimalText(std::round(meanResponseMs(panel, options.measurement) * 1000) / 1000) + " ms (" +
      thresholdText(options.measurement.threshold) + ")\n";
  outputs.write(text);
}

// The table across refresh rates: a report a rate and mode, each the report at that rate alone.
void writeRefreshRateTable(int& argc, char** argv, const Options& options) {
  // Without a list, the table has one row per mode, at the measurement's rate, which is the
  // default, the typed rate or the panel file's.
  const std::vector<double> rates = options.refreshRates.empty()
                                        ? std::vector<double>{options.measurement.refreshRateHz}
                                        : options.refreshRates;
  // speedAt stays empty without --pixels-per-second and is passed to refreshRateReports in that
  // state.
  std::function<int(double)> speedAt;
  if (options.pixelsPerSecond) {
    // Each rate gets its own speed from the same pixels per second.
    speedAt = [&](double hz) { return speedOfPixelsPerSecondOption(*options.pixelsPerSecond, hz); };
  }
  const std::vector<PanelReport> reports = refreshRateReports(
      options.setting, rates, options.overdriveModes, options.measurement, speedAt);
  ProgramOutputs outputs;
  if (options.jsonFile) {
    outputs.add(*options.jsonFile, bytesOf(refreshRateJson(reports)));
  }
  if (options.csvFile) {
    outputs.add(*options.csvFile, bytesOf(reportsCsv(reports)));
  }
  if (options.vrrChartFile) {
    const std::unique_ptr<QApplication> application = startOffscreenApplication(argc, argv);
    outputs.add(*options.vrrChartFile,
                chartBytes(
                    *options.vrrChartFile, {kRefreshRateChartWidth, kRefreshRateChartHeight},
                    options.figureScale,
                    [&](QPainter& painter) { paintRefreshRateChart(painter, reports); },
                    "tftsim-report refresh rates"));
  }
  outputs.write(refreshRateText(reports));
}

// `options` is taken by value, so applyPanelFile and the changes below stay local.
void writeReport(int& argc, char** argv, Options options) {
  // --match and --match-mean run before the panel file is applied; checkOptions has refused
  // --panel with either of them.
  if (options.matchFile) {
    writeMatch(argc, argv, options);
    return;
  }
  if (options.matchMeanMs) {
    writeMatchMean(options);
    return;
  }
  if (options.panelFile) {
    applyPanelFile(options);
  }
  // The single report uses the first mode; the table uses every mode from options.overdriveModes.
  options.setting.panel.overdriveMode = options.overdriveModes.front();
  if (options.byRefreshRate()) {
    writeRefreshRateTable(argc, argv, options);
    return;
  }
  // The motion's rate is set only after the panel file may have changed the measurement's rate.
  options.setting.motion.refreshRateHz = options.measurement.refreshRateHz;
  // The speed is converted at that final rate, so a panel file's rate affects it.
  if (options.pixelsPerSecond) {
    options.setting.motion.speed =
        speedOfPixelsPerSecondOption(*options.pixelsPerSecond, options.measurement.refreshRateHz);
  }
  // --all-settings sweeps every slider position at the given motion and overdrive; otherwise there
  // is a single report.
  const std::vector<PanelReport> reports =
      options.allSettings
          ? everySettingReports(options.setting.motion, options.measurement,
                                options.setting.panel.overdrivePercent)
          : std::vector<PanelReport>{panelReport(options.setting, options.measurement)};

  // The crosstalk is computed only when an option asks for it.
  std::optional<CrosstalkReport> crosstalk;
  if (options.crosstalk()) {
    crosstalk = crosstalkReport(options.setting, options.bestPhase);
  }
  // A null pointer tells the format writers that there is no crosstalk.
  const CrosstalkReport* crosstalkOrNull = crosstalk ? &*crosstalk : nullptr;

  ProgramOutputs outputs;
  if (options.jsonFile) {
    outputs.add(*options.jsonFile,
                bytesOf(reportsJson(reports, options.allSettings, crosstalkOrNull)));
  }
  if (options.csvFile) {
    outputs.add(*options.csvFile, bytesOf(reportsCsv(reports, crosstalkOrNull)));
  }
  if (options.osrttFile) {
    // reports.front() is the only report, since checkOptions refused --osrtt with --all-settings.
    outputs.add(*options.osrttFile, bytesOf(reportOsrttCsv(reports.front())));
  }
  // One offscreen application serves every chart drawn in this block.
  if (options.heatmapFile || options.edgesFile || options.cadHeatmapFile || options.crosstalkFile) {
    const std::unique_ptr<QApplication> application = startOffscreenApplication(argc, argv);
    if (options.heatmapFile) {
      // Here too the single report is used, since --heatmap with --all-settings was refused.
      const PanelReport& report = reports.front();
      outputs.add(
          *options.heatmapFile,
          chartBytes(
              *options.heatmapFile, {kHeatmapWidth, heatmapHeight(report)}, options.figureScale,
              [&](QPainter& painter) { paintResponseHeatmap(painter, report); },
              "tftsim-report heatmap"));
    }
    if (options.edgesFile) {
      const PanelReport& report = reports.front();
      outputs.add(
          *options.edgesFile,
          chartBytes(
              *options.edgesFile, {kEdgeChartWidth, kEdgeChartHeight}, options.figureScale,
              [&](QPainter& painter) { paintEdgeChart(painter, report); }, "tftsim-report edges"));
    }
    if (options.cadHeatmapFile) {
      const PanelReport& report = reports.front();
      outputs.add(
          *options.cadHeatmapFile,
          chartBytes(
              *options.cadHeatmapFile, {kCadHeatmapWidth, kCadHeatmapHeight}, options.figureScale,
              [&](QPainter& painter) { paintCadHeatmap(painter, report); },
              "tftsim-report CAD heatmap"));
    }
    if (options.crosstalkFile) {
      outputs.add(*options.crosstalkFile,
                  chartBytes(
                      *options.crosstalkFile, {kCrosstalkChartWidth, kCrosstalkChartHeight},
                      options.figureScale,
                      [&](QPainter& painter) {
                        // *crosstalk is set, because --crosstalk makes options.crosstalk() true.
                        paintCrosstalkChart(painter, *crosstalk, options.setting.panel);
                      },
                      "tftsim-report crosstalk"));
    }
  }
  // The sweep prints its own summary; a single report adds the crosstalk text, after a blank line,
  // when one was made.
  outputs.write(options.allSettings ? sweepText(reports)
                : crosstalk         ? reportText(reports.front()) + "\n" + crosstalkText(*crosstalk)
                                    : reportText(reports.front()));
}

}  // namespace
}  // namespace tftsim

int main(int argc, char** argv) {
  using namespace tftsim;
  // The parser's callbacks refer to `options`, so it is declared before the parser and outlives
  // it.
  Options options;
  OptionParser parser("tftsim-report", usage());
  declareOptions(parser, options);
  // Checking waits until every option is parsed, since the checks compare options with each other;
  // only then does the report run.
  return runCommandLineProgram(parser, argc, argv, [&](const std::vector<std::string>& operands) {
    checkOptions(operands, options);
    writeReport(argc, argv, options);
  });
}
