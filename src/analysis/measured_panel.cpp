#include "measured_panel.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "decimal_text.h"

namespace tftsim {
namespace {

// Longer files are refused: a measurement is a few hundred lines.
constexpr std::size_t kLargestMeasurement = 4 * 1024 * 1024;

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> cellsOf(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    cells.push_back(trimmed(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) {
      return cells;
    }
    start = comma + 1;
  }
}

class CsvReader {
 public:
  explicit CsvReader(std::string fileName) : fileName_(std::move(fileName)) {}

  [[noreturn]] void fail(int line, const std::string& what) const {
    throw MeasurementError("cannot read measurement " + fileName_ + ": " +
                           (line > 0 ? "line " + std::to_string(line) + ": " : "") + what);
  }

  int level(int line, const std::string& column, std::string_view cell) const {
    int value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() || value < 0 ||
        value > 255) {
      fail(line, column + " must be a level 0..255, not '" + std::string(cell) + "'");
    }
    return value;
  }

  // A decimal of at least 0 (no exponent, no sign), or nothing for an empty cell.
  std::optional<double> figure(int line, const std::string& column, std::string_view cell,
                               const char* unit) const {
    if (cell.empty()) {
      return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(cell.data(), cell.data() + cell.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value) ||
        cell.front() == '-') {
      fail(line, column + " must be a number of " + unit + " of at least 0, or empty, not '" +
                     std::string(cell) + "'");
    }
    return value;
  }

 private:
  std::string fileName_;
};

}  // namespace

bool MeasuredPanel::withOvershoot() const {
  return std::any_of(transitions.begin(), transitions.end(),
                     [](const MeasuredTransition& t) { return t.overshootPercent.has_value(); });
}

MeasuredPanel parseMeasuredCsv(std::string_view text, const std::string& fileName) {
  const CsvReader reader(fileName);
  std::map<std::string, std::size_t> columns;
  MeasuredPanel measured;
  std::optional<std::string> thresholdKind;
  std::optional<std::string> thresholdValue;
  int lineNumber = 0;
  int rows = 0;
  std::size_t neededCells = 0;  // up to the last column named
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::string_view line = text.substr(
        start, newline == std::string_view::npos ? text.size() - start : newline - start);
    start = newline == std::string_view::npos ? text.size() : newline + 1;
    ++lineNumber;
    if (trimmed(line).empty()) {
      continue;
    }
    const std::vector<std::string_view> cells = cellsOf(line);
    if (columns.empty()) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string name(cells[i]);
        if (name.empty()) {
          continue;
        }
        if (!columns.emplace(name, i).second) {
          reader.fail(lineNumber, "the header names the column " + name + " twice");
        }
        neededCells = i + 1;
      }
      for (const char* needed : {"from", "to", "response_ms"}) {
        if (columns.count(needed) == 0) {
          reader.fail(lineNumber, std::string("the header has no column ") + needed +
                                      "; a measurement needs from, to and response_ms");
        }
      }
      continue;
    }
    if (cells.size() < neededCells) {
      reader.fail(lineNumber, "the row has " + std::to_string(cells.size()) +
                                  " cells, the header " + std::to_string(neededCells));
    }
    const auto cell = [&](const char* name) -> std::optional<std::string_view> {
      const auto it = columns.find(name);
      if (it == columns.end()) {
        return std::nullopt;
      }
      return cells[it->second];
    };
    ++rows;
    MeasuredTransition transition;
    transition.from = reader.level(lineNumber, "from", *cell("from"));
    transition.to = reader.level(lineNumber, "to", *cell("to"));
    if (transition.from == transition.to) {
      reader.fail(lineNumber, "from and to are both " + std::to_string(transition.from) +
                                  "; a transition goes between two different levels");
    }
    transition.responseMs = reader.figure(lineNumber, "response_ms", *cell("response_ms"), "ms");
    if (const auto overshoot = cell("overshoot_percent")) {
      transition.overshootPercent =
          reader.figure(lineNumber, "overshoot_percent", *overshoot, "percent");
    }
    for (const MeasuredTransition& earlier : measured.transitions) {
      if (earlier.from == transition.from && earlier.to == transition.to) {
        reader.fail(lineNumber, "the transition " + std::to_string(transition.from) + " -> " +
                                    std::to_string(transition.to) +
                                    " is given twice; a measurement is of one panel");
      }
    }
    measured.transitions.push_back(transition);
    if (const auto rate = cell("refresh_rate_hz")) {
      const std::optional<double> value = reader.figure(lineNumber, "refresh_rate_hz", *rate, "Hz");
      if (!value || *value <= 0 || *value > 1000) {
        reader.fail(lineNumber, "refresh_rate_hz must be over 0 and at most 1000, not '" +
                                    std::string(*rate) + "'");
      }
      if (measured.refreshRateHz && *measured.refreshRateHz != *value) {
        reader.fail(lineNumber, "refresh_rate_hz is " + std::string(*rate) + " here and " +
                                    decimalText(*measured.refreshRateHz) +
                                    " above; a measurement has one refresh rate");
      }
      measured.refreshRateHz = value;
    }
    const auto kind = cell("threshold_kind");
    const auto value = cell("threshold_value");
    if (kind.has_value() != value.has_value()) {
      reader.fail(lineNumber, "threshold_kind and threshold_value come together");
    }
    if (kind) {
      if ((thresholdKind && *thresholdKind != *kind) ||
          (thresholdValue && *thresholdValue != *value)) {
        reader.fail(lineNumber, "the threshold differs from the rows above; a measurement has one");
      }
      thresholdKind = std::string(*kind);
      thresholdValue = std::string(*value);
    }
  }
  if (columns.empty()) {
    reader.fail(0, "the file is empty; it needs a header naming from, to and response_ms");
  }
  if (thresholdKind) {
    double number = 0;
    const std::string& text = *thresholdValue;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
    const bool isNumber = !text.empty() && error == std::errc() && end == text.data() + text.size();
    try {
      if (*thresholdKind == "percent" && isNumber) {
        measured.threshold = Threshold::percent(number);
      } else if (*thresholdKind == "levels" && isNumber && number == std::floor(number)) {
        measured.threshold = Threshold::levels(static_cast<int>(number));
      }
    } catch (const std::invalid_argument&) {
    }
    if (!measured.threshold) {
      reader.fail(0,
                  "threshold_kind and threshold_value must be percent 0 < P < 50 or levels "
                  "1..25, not " +
                      *thresholdKind + " " + text);
    }
  }
  if (rows < kFewestMeasuredTransitions) {
    reader.fail(0, "it gives " + std::to_string(rows) + " transition" + (rows == 1 ? "" : "s") +
                       "; a match needs at least " + std::to_string(kFewestMeasuredTransitions));
  }
  return measured;
}

MeasuredPanel loadMeasuredCsv(const std::string& path) {
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
      throw MeasurementError("cannot read measurement " + path + ": " + std::strerror(errno));
    }
    text.resize(kLargestMeasurement + 1);
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (stream.bad()) {
      throw MeasurementError("cannot read measurement " + path + ": " + std::strerror(errno));
    }
    text.resize(static_cast<std::size_t>(stream.gcount()));
  }
  if (text.size() > kLargestMeasurement) {
    throw MeasurementError("cannot read measurement " + path + ": the file is over 4 MiB");
  }
  return parseMeasuredCsv(text, path == "-" ? "standard input" : path);
}

}  // namespace tftsim
