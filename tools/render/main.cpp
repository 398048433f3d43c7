// tftsim-render: the panel model from a shell. Reads a source picture as the window does, runs the
// motion simulation at the given settings and writes the perceived picture as a result file.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/option_values.h"
#include "core/motion_simulation.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "pictures/atomic_write.h"
#include "pictures/bmp_reader.h"
#include "pictures/image_canvas.h"
#include "pictures/picture_errors.h"
#include "pictures/planes_transfer.h"
#include "pictures/result_file.h"

namespace tftsim {
namespace {

constexpr const char* kUsage =
    "Usage: tftsim-render [--speed N] [--gray-gray POS] [--black-gray POS]\n"
    "                     [--table FILE] [--displayed FILE] INPUT OUTPUT\n"
    "\n"
    "Simulates INPUT (a BMP picture) moving across the slow panel and writes the perceived\n"
    "picture to OUTPUT as a 200 x 100 24-bit BMP.\n"
    "\n"
    "  --speed N         motion in pixels per frame, 1..10 (default 5)\n"
    "  --gray-gray POS   Gray-Gray slider position, 3..12 (default 7)\n"
    "  --black-gray POS  Black-Gray slider position, 2..11 (default 8)\n"
    "  --table FILE      also write the 65,536-byte transition table, target-major\n"
    "  --displayed FILE  also write the panel after the last frame, as a BMP\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

struct Options {
  int speed = 5;
  int grayGray = 7;
  int blackGray = 8;
  std::optional<std::string> tableFile;
  std::optional<std::string> displayedFile;
  std::string input;
  std::string output;
};

void declareOptions(OptionParser& parser, Options& options) {
  parser.value("--speed", [&](const std::string& text) {
    options.speed = parseInteger("--speed", text, {kSpeedRange.min, kSpeedRange.max});
  });
  parser.value("--gray-gray", [&](const std::string& text) {
    options.grayGray = parseInteger("--gray-gray", text, {kGrayGrayRange.min, kGrayGrayRange.max});
  });
  parser.value("--black-gray", [&](const std::string& text) {
    options.blackGray =
        parseInteger("--black-gray", text, {kBlackGrayRange.min, kBlackGrayRange.max});
  });
  parser.value("--table", [&](const std::string& text) { options.tableFile = text; });
  parser.value("--displayed", [&](const std::string& text) { options.displayedFile = text; });
}

void takeOperands(const std::vector<std::string>& operands, Options& options) {
  if (operands.size() > 2) {
    throw UsageError{"too many operands: '" + operands[2] + "'"};
  }
  if (operands.size() < 2) {
    throw UsageError{operands.empty() ? "missing INPUT and OUTPUT" : "missing OUTPUT"};
  }
  options.input = operands[0];
  options.output = operands[1];
}

std::vector<std::uint8_t> bytesOf(const auto& array) {
  return std::vector<std::uint8_t>(array.begin(), array.end());
}

// Runs the same steps as a recompute of the window, without any surface.
void render(const Options& options) {
  QImage picture;
  try {
    picture = readBmpFile(options.input);
  } catch (const InOutError& error) {
    throw FileError{"cannot read " + options.input + ": " + describe(error)};
  } catch (const std::exception& error) {
    throw FileError{"cannot read " + options.input + ": " + error.what()};
  }
  if (picture.isNull()) {
    throw FileError{"cannot read " + options.input + ": the picture has no pixels"};
  }
  ColourPlanes source;
  readPlanes(ConstImageCanvas(picture), source);

  SimulationStateRecord state;
  state.Speed = options.speed;
  state.GrayResponse = responseFromPosition(options.grayGray, kGrayGrayRange);
  state.BlackResponse = responseFromPosition(options.blackGray, kBlackGrayRange);
  ComputeCoefficients(state);
  LevelTable table;
  BuildTransitionTable(state, table);
  ColourPlanes displayed;
  ColourPlanes perceived;
  SimulateMotion(source, table, state.Speed, displayed, perceived);

  OutputFiles outputs;
  outputs.add(options.output, bytesOf(buildResultFile(perceived)));
  if (options.displayedFile) {
    outputs.add(*options.displayedFile, bytesOf(buildResultFile(displayed)));
  }
  if (options.tableFile) {
    outputs.add(*options.tableFile, bytesOf(table.entries));
  }
  try {
    outputs.writeAll();
  } catch (const OutputFileError& error) {
    throw FileError{"cannot write " + error.fileName() + ": " + describe(error)};
  }
}

}  // namespace
}  // namespace tftsim

int main(int argc, char** argv) {
  using namespace tftsim;
  Options options;
  OptionParser parser("tftsim-render", kUsage);
  declareOptions(parser, options);
  return runCommandLineProgram(parser, [&] {
    const std::vector<std::string> operands = parser.parse(argc, argv);
    if (parser.answered()) {
      return;
    }
    takeOperands(operands, options);
    render(options);
  });
}
