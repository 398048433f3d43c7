// tftsim-render: the panel model from a shell. Reads a source picture as the window does, runs the
// motion simulation at the given settings and writes the perceived picture as a result file.

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "core/motion_simulation.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "pictures/bmp_reader.h"
#include "pictures/image_canvas.h"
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
    "  --help            show this text\n";

struct Options {
  int speed = 5;
  int grayGray = 7;
  int blackGray = 8;
  std::optional<std::string> tableFile;
  std::optional<std::string> displayedFile;
  std::string input;
  std::string output;
};

struct UsageError {
  std::string message;
};

int parseNumber(std::string_view option, std::string_view text, SliderRange range) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw UsageError{std::string(option) + " needs a number, not '" + std::string(text) + "'"};
  }
  if (value < range.min || value > range.max) {
    throw UsageError{std::string(option) + " must be " + std::to_string(range.min) + ".." +
                     std::to_string(range.max) + ", not " + std::to_string(value)};
  }
  return value;
}

// Returns nothing when --help was asked for.
std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  std::optional<std::string> operands[2];
  int operandCount = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (optionsEnded || argument.size() < 2 || !argument.starts_with("-")) {
      if (operandCount == 2) throw UsageError{"too many operands: '" + std::string(argument) + "'"};
      operands[operandCount++] = std::string(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") return std::nullopt;
    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    auto takeValue = [&]() -> std::string_view {
      if (value) return *value;
      if (i + 1 >= argc) throw UsageError{std::string(name) + " needs a value"};
      return argv[++i];
    };
    if (name == "--speed") {
      options.speed = parseNumber(name, takeValue(), kSpeedRange);
    } else if (name == "--gray-gray") {
      options.grayGray = parseNumber(name, takeValue(), kGrayGrayRange);
    } else if (name == "--black-gray") {
      options.blackGray = parseNumber(name, takeValue(), kBlackGrayRange);
    } else if (name == "--table") {
      options.tableFile = std::string(takeValue());
    } else if (name == "--displayed") {
      options.displayedFile = std::string(takeValue());
    } else {
      throw UsageError{"unknown option '" + std::string(argument) + "'"};
    }
  }
  if (operandCount < 2) {
    throw UsageError{operandCount == 0 ? "missing INPUT and OUTPUT" : "missing OUTPUT"};
  }
  options.input = *operands[0];
  options.output = *operands[1];
  return options;
}

struct FileError {
  std::string message;
};

// Runs the same steps as a recompute of the window, without any surface.
void render(const Options& options) {
  QImage picture;
  try {
    picture = readBmpFile(QString::fromLocal8Bit(options.input.c_str()));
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

  auto write = [](const std::string& name, auto&& writeFile) {
    try {
      writeFile(name);
    } catch (const std::exception& error) {
      throw FileError{"cannot write " + name + ": " + error.what()};
    }
  };
  write(options.output,
        [&](const std::string& name) { writeResultFile(buildResultFile(perceived), name); });
  if (options.displayedFile) {
    write(*options.displayedFile,
          [&](const std::string& name) { writeResultFile(buildResultFile(displayed), name); });
  }
  if (options.tableFile) {
    write(*options.tableFile,
          [&](const std::string& name) { writeFileAtomically(table.entries, name); });
  }
}

}  // namespace
}  // namespace tftsim

int main(int argc, char** argv) {
  using namespace tftsim;
  std::optional<Options> options;
  try {
    options = parseArguments(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "tftsim-render: %s\n%s", error.message.c_str(), kUsage);
    return 2;
  }
  if (!options) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  try {
    render(*options);
  } catch (const FileError& error) {
    std::fprintf(stderr, "tftsim-render: %s\n", error.message.c_str());
    return 1;
  }
  return 0;
}
