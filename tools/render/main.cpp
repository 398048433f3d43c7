// tftsim-render: the panel model from a shell. Reads a source picture of any format, runs the
// motion simulation at the given settings and writes the perceived picture, or a contact sheet
// of the perceived pictures at many settings.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>

#include "cli/command_line.h"
#include "cli/option_values.h"
#include "cli/progress_line.h"
#include "cli/setting_options.h"
#include "core/engine.h"
#include "core/model_setting.h"
#include "core/panel_file.h"
#include "core/panel_rate.h"
#include "core/setting_grid.h"
#include "core/setting_table.h"
#include "figures/contact_sheet.h"
#include "figures/figure_error.h"
#include "figures/offscreen_application.h"
#include "figures/sheet_grid.h"
#include "pictures/atomic_write.h"
#include "pictures/picture_errors.h"
#include "pictures/picture_file.h"
#include "pictures/picture_fit.h"
#include "pictures/png_encoding.h"
#include "pictures/source_picture.h"

namespace tftsim {
namespace {

constexpr const char* kUsageHead =
    "Usage: tftsim-render [--speed N] [--gray-gray POS] [--black-gray POS] [--panel FILE]\n"
    "                     [--overdrive PERCENT] [--duty PERCENT] [--direction WAY]\n"
    "                     [--gamma G|srgb] [--size WxH] [--fit HOW] [--refresh-rate HZ]\n"
    "                     [--pixels-per-second PPS] [--overdrive-mode MODE]\n"
    "                     [--source FILE] [--displayed FILE] [--table FILE] [--quiet]\n"
    "                     INPUT OUTPUT\n"
    "       tftsim-render --sheet FILE.png [--speed LIST] [--gray-gray LIST]\n"
    "                     [--black-gray LIST] [--panel FILE,...] [--overdrive LIST]\n"
    "                     [--duty LIST] [--direction LIST] [--refresh-rate LIST]\n"
    "                     [--gamma LIST] [--pixels-per-second LIST] [--zoom K]\n"
    "                     [--overdrive-mode LIST]\n"
    "                     [--size WxH] [--fit HOW] [--source FILE] [--quiet] INPUT [OUTPUT]\n"
    "\n"
    "Simulates INPUT moving across the slow panel and writes the perceived picture to OUTPUT,\n"
    "or a contact sheet of the perceived pictures at every combination of the LISTs.\n"
    "INPUT is a picture of any format read here (BMP, PNG, JPEG, GIF, PBM/PGM/PPM, TIFF, WebP),\n"
    "told by its content; - reads standard input. As the window does, the model works at\n"
    "200 x 100 pixels and takes the picture's top-left 200 x 100, white beyond a smaller\n"
    "picture, unless --size and --fit say otherwise.\n"
    "INPUT may be up to 32,768 pixels a side and 8192 x 8192 pixels in all.\n"
    "Each picture written takes its format from its name: .bmp a 24-bit BMP (at 200 x 100 the\n"
    "one that the window's Save writes), .png a PNG of the same pixels; OUTPUT - writes the\n"
    "BMP to standard output. Every picture written has the model's size.\n"
    "\n";

constexpr const char* kPanelHelp =
    "  --panel FILE       a panel file of real responses (docs/model.md), in place of\n"
    "                     --gray-gray and --black-gray, with its overdrive unless --overdrive\n"
    "                     is given; a sheet takes FILE,FILE,... as one axis of panel names\n";

constexpr const char* kUsageTail =
    "  --size WxH         the size the model works at, 1..16384 a side and 40,000,000\n"
    "                     pixels in all (default 200x100, the window's)\n"
    "  --size native      the size of INPUT itself\n"
    "  --fit cover        scale INPUT smoothly to cover the model's size, keeping its aspect,\n"
    "                     and take the centre\n"
    "  --fit contain      scale INPUT smoothly to fit within the model's size, centred on white\n"
    "  --source FILE      also write the source picture as the model uses it (as N.bmp, a\n"
    "                     picture for the window)\n"
    "  --displayed FILE   also write the panel after the last frame\n"
    "  --table FILE       also write the 65,536-byte transition table, target-major\n"
    "  --sheet FILE.png   write a contact sheet: the source, then one labelled tile per\n"
    "                     combination of the settings, speeds across; OUTPUT, --displayed and\n"
    "                     --table then need one value of each setting\n"
    "  --zoom K           enlarge the sheet's tiles K times by repeating pixels, 1..8 (default 1)\n"
    "  --quiet            show no progress (shown on a terminal for work of over a second)\n"
    "  --threads N        threads the model's runs take, 1..4096 (default: every core); any\n"
    "                     count gives the same pictures\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "A LIST is one value, a range N-M or values and ranges separated by commas (1-3,7); a\n"
    "--duty LIST is values separated by commas (100,50,25), a --direction LIST names\n"
    "separated by commas (right,down), as an --overdrive-mode LIST does (fixed,variable), a\n"
    "--gamma LIST values or words (none,2.2,srgb).\n"
    "A sheet holds at most 1,000 tiles.\n";

// The usage: the settings' lines come from the table of settings, --panel after the rows it
// replaces.
std::string usage() {
  std::string text = kUsageHead;
  const auto rows = settingTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += settingHelp(rows[i], false);
    if (rows[i].keyword == "speed") {
      text += pixelsPerSecondHelp(false);
    }
    if (rows[i].replacedByPanel && (i + 1 == rows.size() || !rows[i + 1].replacedByPanel)) {
      text += kPanelHelp;
    }
  }
  return text + kUsageTail;
}

struct Options {
  // The settings as typed: a list only makes sense with --sheet, which may come later. A setting
  // not given keeps its default.
  SettingOptions settings;
  std::optional<std::string> panel;
  std::optional<std::string> pixelsPerSecond;
  std::optional<std::string> zoom;
  std::optional<std::string> size;
  bool quiet = false;
  PictureFit fit = PictureFit::TopLeft;
  std::optional<std::string> tableFile;
  std::optional<std::string> displayedFile;
  std::optional<std::string> sourceFile;
  std::optional<std::string> sheetFile;
  std::string input;
  std::optional<std::string> output;
};

void declareOptions(OptionParser& parser, Options& options) {
  options.settings.declare(parser);
  parser.value("--panel", [&](const std::string& text) { options.panel = text; });
  parser.value("--pixels-per-second",
               [&](const std::string& text) { options.pixelsPerSecond = text; });
  parser.value("--zoom", [&](const std::string& text) { options.zoom = text; });
  parser.value("--size", [&](const std::string& text) { options.size = text; });
  parser.flag("--quiet", [&] { options.quiet = true; });
  parser.value("--threads", [](const std::string& text) {
    modelEngine().setThreads(parseInteger("--threads", text, {1, Engine::kMostThreads}));
  });
  parser.value("--fit", [&](const std::string& text) {
    if (text == "cover") {
      options.fit = PictureFit::Cover;
    } else if (text == "contain") {
      options.fit = PictureFit::Contain;
    } else {
      throw UsageError{"--fit must be cover or contain, not '" + text + "'"};
    }
  });
  parser.value("--table", [&](const std::string& text) { options.tableFile = text; });
  parser.value("--displayed", [&](const std::string& text) { options.displayedFile = text; });
  parser.value("--source", [&](const std::string& text) { options.sourceFile = text; });
  parser.value("--sheet", [&](const std::string& text) { options.sheetFile = text; });
}

void takeOperands(const std::vector<std::string>& operands, Options& options) {
  const bool sheet = options.sheetFile.has_value();
  if (operands.size() > 2) {
    throw UsageError{"too many operands: '" + operands[2] + "'"};
  }
  if (operands.empty()) {
    throw UsageError{sheet ? "missing INPUT" : "missing INPUT and OUTPUT"};
  }
  if (operands.size() < 2 && !sheet) {
    throw UsageError{"missing OUTPUT"};
  }
  options.input = operands[0];
  if (operands.size() == 2) {
    options.output = operands[1];
  }
}

// What a run does, every argument checked: nothing is read or written before this is complete.
struct Plan {
  std::vector<SettingAxis> axes;        // every setting's values, in the table's order
  std::vector<double> pixelsPerSecond;  // in place of the speeds, once the rate is known
  std::optional<double> perSecondAtHz;  // the rate they were taken at, for a sheet's labels
  std::vector<std::string> panelFiles;  // in place of the two positions
  int zoom = 1;
  ModelSize size;
  PictureFileType outputType = PictureFileType::ResultFile;
  PictureFileType displayedType = PictureFileType::ResultFile;
  PictureFileType sourceType = PictureFileType::ResultFile;

  const std::vector<double>& speeds() const { return valuesOf("speed"); }
  const std::vector<double>& directions() const { return valuesOf("direction"); }
  const std::vector<double>& valuesOf(std::string_view keyword) const {
    for (const SettingAxis& axis : axes) {
      if (axis.row == &settingRow(keyword)) return axis.values;
    }
    throw std::logic_error("a plan without " + std::string(keyword));
  }
  /// The speeds of the pixels per second at the one refresh rate of the run: the one given,
  /// else the panel files' own, else 60 Hz.
  void takePixelsPerSecond(const std::vector<PanelSetting>& panels) {
    if (pixelsPerSecond.empty()) {
      return;
    }
    std::vector<double> rates;
    for (const SettingAxis& axis : axes) {
      if (axis.row == &settingRow("refresh_rate")) rates = axis.values;
    }
    if (rates.empty()) {
      for (const PanelSetting& panel : panels) {
        rates.push_back(panel.setAtHz.value_or(kDefaultRefreshRateHz));
      }
    }
    if (rates.empty()) {
      rates.push_back(kDefaultRefreshRateHz);
    }
    if (std::any_of(rates.begin(), rates.end(), [&](double hz) { return hz != rates[0]; })) {
      throw UsageError{
          "--pixels-per-second needs one refresh rate, and the panels or --refresh-rate give "
          "several; give --speed"};
    }
    for (SettingAxis& axis : axes) {
      if (axis.row == &settingRow("speed")) {
        axis.values.clear();
        for (const double pps : pixelsPerSecond) {
          const double speed = speedOfPixelsPerSecondOption(pps, rates[0]);
          if (std::find(axis.values.begin(), axis.values.end(), speed) != axis.values.end()) {
            throw UsageError{"--pixels-per-second gives the speed " +
                             std::to_string(static_cast<int>(speed)) + " twice"};
          }
          axis.values.push_back(speed);
        }
      }
    }
    perSecondAtHz = rates[0];
  }
  bool oneSetting() const {
    return std::all_of(
               axes.begin(), axes.end(),
               [](const SettingAxis& axis) { return axis.row == nullptr || axis.size() == 1; }) &&
           panelFiles.size() <= 1;
  }
  /// The grid, once the panel files are read (as many as panelFiles, in order).
  SettingGrid grid(std::vector<PanelSetting> panels) const {
    std::vector<SettingAxis> all = axes;
    if (!panels.empty()) {
      all.push_back({nullptr, {}, std::move(panels)});
    }
    return SettingGrid(ModelSetting{}, inTableOrder(std::move(all)));
  }
};

// One panel file, or with --sheet several separated by commas, none twice.
std::vector<std::string> panelFileList(const std::string& text, bool sheet) {
  std::vector<std::string> files;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    files.push_back(text.substr(start, comma - start));
    if (files.back().empty()) {
      throw UsageError{"--panel needs a file name between its commas, not '" + text + "'"};
    }
    if (std::count(files.begin(), files.end(), files.back()) > 1) {
      throw UsageError{"--panel names " + files.back() + " twice"};
    }
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  if (files.size() > 1 && !sheet) {
    throw UsageError{"--panel takes a list only with --sheet, not '" + text + "'"};
  }
  return files;
}

PictureFileType outputTypeOf(const std::string& what, const std::string& fileName) {
  // Standard output takes the result file, as a pipe does.
  if (what == "OUTPUT" && fileName == "-") {
    return PictureFileType::ResultFile;
  }
  if (const std::optional<PictureFileType> type = pictureFileTypeOf(fileName)) {
    return *type;
  }
  throw UsageError{what + " must end in .bmp or .png, not '" + fileName + "'"};
}

// "WxH" (as 3840x2160, an x or X between) or "native".
ModelSize modelSizeOf(const std::string& text) {
  if (text == "native") {
    return ModelSize{std::nullopt};
  }
  const std::size_t x = text.find_first_of("xX");
  const auto digits = [](const std::string& part) {
    return !part.empty() && part.size() <= 9 &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string width = x == std::string::npos ? "" : text.substr(0, x);
  const std::string height = x == std::string::npos ? "" : text.substr(x + 1);
  if (!digits(width) || !digits(height)) {
    throw UsageError{"--size must be WxH (as 3840x2160) or native, not '" + text + "'"};
  }
  const long long w = std::stoll(width);
  const long long h = std::stoll(height);
  if (const std::string problem = planeSizeProblem(w, h); !problem.empty()) {
    throw UsageError{"--size " + text + ": " + problem};
  }
  return ModelSize{PlaneSize{static_cast<int>(w), static_cast<int>(h)}};
}

// Speeds past the model's width are refused once the width is known: at once for a size given,
// once the picture is read for its own size.
void requireSpeedsWithin(const std::vector<double>& speeds, int width) {
  for (const double value : speeds) {
    const int speed = static_cast<int>(value);
    if (speed > width) {
      throw UsageError{"--speed must be at most the model's width, " + std::to_string(width) +
                       ", not " + std::to_string(speed) + " (see --size)"};
    }
  }
}

// The same for the height, where the picture moves down or up.
void requireSpeedsWithin(const std::vector<double>& speeds, const std::vector<double>& directions,
                         PlaneSize size) {
  for (const double way : directions) {
    const Direction direction = static_cast<Direction>(way);
    if (!isVertical(direction)) requireSpeedsWithin(speeds, size.width);
    for (const double value : speeds) {
      const int speed = static_cast<int>(value);
      if (isVertical(direction) && speed > size.height) {
        throw UsageError{"--speed must be at most the model's height, " +
                         std::to_string(size.height) + ", when it moves " +
                         std::string(directionName(direction)) + ", not " + std::to_string(speed) +
                         " (see --size)"};
      }
    }
  }
}

Plan planOf(const Options& options) {
  const bool sheet = options.sheetFile.has_value();
  const ModelSetting defaults;
  Plan plan;
  if (options.size) {
    plan.size = modelSizeOf(*options.size);
  }
  if (options.panel) {
    if (const SettingRow* given = options.settings.firstGiven({"gray_gray", "black_gray"})) {
      throw UsageError{"--panel gives both responses; leave out " + std::string(given->option)};
    }
  }
  for (const SettingRow& row : settingTable()) {
    // A panel gives these; it holds its own of those it holds unless they are given.
    if (options.panel &&
        (row.replacedByPanel || (row.panelHolds && !options.settings.given(row)))) {
      continue;
    }
    plan.axes.push_back({&row, options.settings.values(row, defaults, sheet, "with --sheet"), {}});
  }
  if (plan.size.given) {
    requireSpeedsWithin(plan.speeds(), plan.directions(), *plan.size.given);
  }
  if (options.panel) {
    plan.panelFiles = panelFileList(*options.panel, sheet);
  }
  if (options.pixelsPerSecond) {
    if (options.settings.given("speed")) {
      throw UsageError{"--pixels-per-second gives the speed; leave out --speed"};
    }
    plan.pixelsPerSecond = parsePixelsPerSecond(*options.pixelsPerSecond, sheet);
    if (!plan.panelFiles.empty() || !options.settings.given("refresh_rate")) {
      // Known once the panels are read.
    } else {
      plan.takePixelsPerSecond({});
      plan.pixelsPerSecond.clear();
    }
  }
  if (options.zoom) {
    if (!sheet) {
      throw UsageError{"--zoom applies only to a --sheet"};
    }
    plan.zoom = parseInteger("--zoom", *options.zoom, {1, kMaxZoom});
  }
  if (sheet) {
    if (!endsWithIgnoringCase(*options.sheetFile, ".png")) {
      throw UsageError{"--sheet must end in .png, not '" + *options.sheetFile + "'"};
    }
    const bool single = options.output || options.displayedFile || options.tableFile;
    if (single && !plan.oneSetting()) {
      throw UsageError{
          "with several settings, OUTPUT, --displayed and --table have no one picture to take; "
          "give one value of each setting, or leave them out"};
    }
  }
  requireDifferentOutputs({{"OUTPUT", options.output},
                           {"--displayed", options.displayedFile},
                           {"--table", options.tableFile},
                           {"--source", options.sourceFile},
                           {"--sheet", options.sheetFile}});
  if (options.output) {
    plan.outputType = outputTypeOf("OUTPUT", *options.output);
  }
  if (options.displayedFile) {
    plan.displayedType = outputTypeOf("--displayed", *options.displayedFile);
  }
  if (options.sourceFile) {
    plan.sourceType = outputTypeOf("--source", *options.sourceFile);
  }
  return plan;
}

// The last part of the name, for the title; a path says nothing about the picture.
std::string pictureTitle(const std::string& input) {
  const std::string name = inputName(input);
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos || slash + 1 == name.size() ? name : name.substr(slash + 1);
}

// The QApplication that the sheet's fonts need, made without the program's arguments, so that
// Qt never takes an operand for one of its own options.
std::unique_ptr<QApplication> startApplication() {
  static int argc = 1;
  static char name[] = "tftsim-render";
  static char* argv[] = {name, nullptr};
  return startOffscreenApplication(argc, argv);
}

// The source picture, and on standard error, once each, what a user may not assume: that the
// model crops or pads a picture that is not 200 x 100, that it takes an animation's first frame,
// and the decoder's first warning.
SourcePicture readSource(const Options& options, const Plan& plan) {
  SourcePicture picture;
  try {
    picture = readSourcePicture(options.input, options.fit, plan.size);
  } catch (const SourcePictureError& error) {
    throw FileError{error.what()};
  }
  const std::string name = inputName(options.input);
  if (!picture.warnings.empty()) {
    const std::size_t more = picture.warnings.size() - 1;
    const std::string rest = more > 0 ? " (and " + std::to_string(more) + " more)" : "";
    printMessage("tftsim-render", name + ": " + picture.warnings[0] + rest);
  }
  if (picture.frames > 1) {
    printMessage("tftsim-render", name + " is animated (" + std::to_string(picture.frames) +
                                      " frames); the model uses its first frame");
  }
  const int w = picture.size.width();
  const int h = picture.size.height();
  const PlaneSize model = picture.planes.size();
  if (options.fit == PictureFit::TopLeft && (w != model.width || h != model.height)) {
    const bool pads = w < model.width || h < model.height;
    const std::string modelSize =
        std::to_string(model.width) + " x " + std::to_string(model.height);
    printMessage("tftsim-render", name + " is " + std::to_string(w) + " x " + std::to_string(h) +
                                      "; the model uses its top-left " + modelSize +
                                      (pads ? ", white beyond its edges" : "") +
                                      " (see --fit and --size)");
  }
  return picture;
}

void run(const Options& options) {
  Plan plan = planOf(options);
  std::vector<PanelSetting> panels;
  for (const std::string& file : plan.panelFiles) {
    panels.push_back(loadPanelFile(file).panel);
  }
  plan.takePixelsPerSecond(panels);
  if (plan.size.given) {
    requireSpeedsWithin(plan.speeds(), plan.size.given->width);
  }
  const SettingGrid grid = plan.grid(std::move(panels));
  std::unique_ptr<QApplication> application;
  const auto sheetOf = [&](QSize pictureSize, PlaneSize model) {
    const QSize modelSize(model.width, model.height);
    try {
      return ContactSheet(
          sheetGridOf(grid, plan.perSecondAtHz), plan.zoom,
          {pictureTitle(options.input), sourceTileLabel(options.fit, pictureSize, modelSize)},
          modelSize);
    } catch (const FigureLimitError& error) {
      throw UsageError{error.what()};
    }
  };
  if (options.sheetFile) {
    application = startApplication();
    // The sheet's size is an argument's fault: found before anything is read, with the longest
    // source label there can be. At the picture's own size it is known once the picture is.
    if (plan.size.given) {
      sheetOf(QSize(32768, 32768), *plan.size.given);
    }
  }

  SourcePicture picture = readSource(options, plan);
  requireSpeedsWithin(plan.speeds(), plan.directions(), picture.planes.size());
  std::optional<ContactSheet> sheet;
  if (options.sheetFile) {
    sheet.emplace(sheetOf(picture.size, picture.planes.size()));
  }

  OutputFiles outputs;
  std::vector<std::uint8_t> standardOutput;
  if (options.output || options.displayedFile || options.tableFile) {
    const ModelSetting setting = grid.at(0);
    Engine& engine = modelEngine();
    const PanelTables tables = engine.tablesFor(runPanel(setting));
    const LevelTable& table = *tables.transition;
    PictureRendering rendering;
    {
      ProgressLine progress("tftsim-render", "simulating", options.quiet);
      engine.run(picture.planes, setting, rendering,
                 {[&](int done, int total) { progress.update(done, total); }, {}});
    }
    // Each picture goes once it is encoded, so that a large one never has more than the three
    // planes and one file at once.
    if (!options.sourceFile && !sheet) {
      picture.planes = PicturePlanes();
    }
    if (options.output == "-") {
      standardOutput = pictureFileBytes(rendering.perceived, plan.outputType);
    } else if (options.output) {
      outputs.add(*options.output, pictureFileBytes(rendering.perceived, plan.outputType));
    }
    rendering.perceived = PicturePlanes();
    if (options.displayedFile) {
      outputs.add(*options.displayedFile,
                  pictureFileBytes(rendering.displayed, plan.displayedType));
    }
    if (options.tableFile) {
      outputs.add(*options.tableFile,
                  std::vector<std::uint8_t>(table.entries.begin(), table.entries.end()));
    }
  }
  if (options.sourceFile) {
    outputs.add(*options.sourceFile, pictureFileBytes(picture.planes, plan.sourceType));
  }
  if (sheet) {
    // On more than one thread, the PNG is compressed on a thread of its own while the tiles
    // below are drawn; on one, after them.
    const int threads = modelEngine().threads();
    QImage drawn;
    std::unique_ptr<FastPngOfRows> png;
    SheetRows compressRows;
    if (threads > 1) {
      compressRows = [&](const QImage& rows, int final) {
        if (!png) png = std::make_unique<FastPngOfRows>(rows);
        // The last rows wait for finish(), whose filtering takes the threads again.
        if (final < rows.height()) png->rowsFinal(final);
      };
    }
    {
      ProgressLine progress("tftsim-render", "drawing the sheet", options.quiet);
      drawn = sheet->draw(
          picture.planes, [&](int done, int total) { progress.update(done, total); }, compressRows);
    }
    picture.planes = PicturePlanes();
    outputs.add(*options.sheetFile,
                png ? png->finish(threads) : encodePng(drawn, PngCompression::Fast, threads));
  }
  try {
    outputs.writeAll();
  } catch (const OutputFileError& error) {
    throw FileError{"cannot write " + error.fileName() + ": " + describe(error)};
  }
  // Checked at the end, so that a full disk or a closed pipe is not success.
  if (!standardOutput.empty()) {
    std::fwrite(standardOutput.data(), 1, standardOutput.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      throw FileError{std::string("cannot write standard output: ") + std::strerror(errno)};
    }
  }
}

}  // namespace
}  // namespace tftsim

int main(int argc, char** argv) {
  using namespace tftsim;
  Options options;
  OptionParser parser("tftsim-render", usage());
  declareOptions(parser, options);
  return runCommandLineProgram(parser, argc, argv, [&](const std::vector<std::string>& operands) {
    takeOperands(operands, options);
    run(options);
  });
}
