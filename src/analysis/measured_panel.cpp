/*
 * Reads a measurement CSV into a MeasuredPanel. loadMeasuredCsv takes the bytes from a file or
 * standard input, and parseMeasuredCsv strips a byte-order mark and lets isOsrtt choose between
 * the OSRTT parser and the parser for the report's own columns. Both parsers pull rows from
 * CsvRows and turn cells into levels and figures through CsvReader. CsvReader::fail throws a
 * MeasurementError that names the file and line, and the parsers use it for every fault, including
 * a CsvRows::Fault they catch. The OSRTT parser cuts its JSON settings line out before reading the
 * rows and applies it only after them.
 */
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

#include <nlohmann/json.hpp>

#include "core/panel_file.h"
#include "decimal_text.h"

namespace tftsim {
namespace {

// Longer files are refused: a measurement is a few hundred lines.
constexpr std::size_t kLargestMeasurement = 4 * 1024 * 1024;

// A CR ends a line, as a LF does; it is no space.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are stripped from either end; a CR or LF stays in the view.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// One row of the file: its cells, and the line it starts on.
struct CsvRow {
  // The line a row starts on: a quoted cell with line breaks carries the row onto later lines, but
  // the row keeps its first.
  int line = 0;
  std::vector<std::string> cells;

  // An empty line, or one holding only spaces, reads as a single empty cell. A line of just ","
  // has two cells and is not blank.
  bool blank() const { return cells.size() == 1 && cells.front().empty(); }
};

// The rows of a CSV text as tftsim-report's --csv writes them and spreadsheets export them: lines
// ending in LF, CRLF or CR, cells separated by commas, spaces around a cell left out, a cell in
// double quotes taken as it stands (commas, line breaks and doubled quotes "" inside it included);
// a quote inside a cell that does not start with one is a character of the cell. Throws a Fault for
// a quote that is not closed.
class CsvRows {
 public:
  // Only a view is kept, so the text must outlive the reader and stay unchanged while rows are
  // read.
  explicit CsvRows(std::string_view text) : text_(text) {}

  // Returns false only once the whole text is read. A line break at the very end therefore adds no
  // empty row: for "a,b\n" the break moves line_ to 2, and the next call finds nothing left.
  bool next(CsvRow& row) {
    if (at_ >= text_.size()) {
      return false;
    }
    row.line = line_;
    row.cells.clear();
    while (true) {
      row.cells.push_back(cell());
      if (at_ >= text_.size()) {
        return true;
      }
      // The character cell() stopped at is a comma, which continues the row, or a line break,
      // which ends it; CRLF is taken as one break.
      const char separator = text_[at_++];
      if (separator == '\r' && at_ < text_.size() && text_[at_] == '\n') {
        ++at_;
      }
      if (separator == '\n' || separator == '\r') {
        ++line_;
        return true;
      }
    }
  }

  // Carries the line the unclosed quoted cell opened on; the parsers turn it into a
  // MeasurementError through CsvReader::fail.
  struct Fault {
    int line;
    std::string what;
  };

 private:
  // One cell, up to the comma or line break that ends it, which is left to read.
  std::string cell() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
    // Leading spaces are skipped before the quote is looked for, so ` "a"` is still a quoted cell.
    if (at_ >= text_.size() || text_[at_] != '"') {
      // find_first_of gives npos when no comma or break follows; the min turns that into the end
      // of the text.
      const std::size_t end = std::min(text_.find_first_of(",\r\n", at_), text_.size());
      const std::string_view plain = trimmed(text_.substr(at_, end - at_));
      at_ = end;
      return std::string(plain);
    }
    // line_ moves on past breaks inside the cell, so the opening line is kept for the fault.
    const int opened = line_;
    std::string quoted;
    ++at_;
    while (true) {
      if (at_ >= text_.size()) {
        throw Fault{opened, "a quoted cell is not closed"};
      }
      const char c = text_[at_++];
      if (c == '"') {
        // A doubled quote inside the cell stands for one quote character and does not close the
        // cell.
        if (at_ < text_.size() && text_[at_] == '"') {
          quoted += '"';
          ++at_;
          continue;
        }
        break;
      }
      // A line ends in LF, CRLF or CR.
      if (c == '\n' || (c == '\r' && (at_ >= text_.size() || text_[at_] != '\n'))) {
        // A CR followed by LF is not counted here; the LF counts the break, so CRLF adds one line,
        // as it does in next(). The break characters themselves stay in the cell.
        ++line_;
      }
      quoted += c;
    }
    // What follows the closing quote belongs to the cell, as spreadsheets read it.
    const std::size_t end = std::min(text_.find_first_of(",\r\n", at_), text_.size());
    // Example: for `"ab" cd,` the text after the quote trims to "cd", so the cell reads "abcd".
    quoted += trimmed(text_.substr(at_, end - at_));
    at_ = end;
    return quoted;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

class CsvReader {
 public:
  // Holds only the file name shown in messages.
  explicit CsvReader(std::string fileName) : fileName_(std::move(fileName)) {}

  [[noreturn]] void fail(int line, const std::string& what) const {
    // A line of 0 leaves out the "line N: " part; the parsers pass 0 for faults of the whole file.
    throw MeasurementError("cannot read measurement " + fileName_ + ": " +
                           (line > 0 ? "line " + std::to_string(line) + ": " : "") + what);
  }

  int level(int line, const std::string& column, std::string_view cell) const {
    int value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // The whole cell must be an integer: "12.0", "+5" and "1x" fail, and "-1" parses but fails the
    // range check.
    if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() || value < 0 ||
        value > 255) {
      fail(line, column + " must be a level 0..255, not '" + std::string(cell) + "'");
    }
    return value;
  }

  // A number of at least 0, as a decimal (12.5) or with an exponent (1.25e1) as a spreadsheet may
  // export it, or nothing for an empty cell.
  std::optional<double> figure(int line, const std::string& column, std::string_view cell,
                               const char* unit) const {
    // An empty cell means the figure is absent: for response_ms the transition never completes,
    // for overshoot it was not given.
    if (cell.empty()) {
      return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // from_chars accepts "inf" and "nan", which isfinite refuses. The sign is checked on the first
    // character, so "-0", which equals 0, is refused too.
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

// The text without a UTF-8 byte-order mark, which editors may save before it.
std::string_view withoutByteOrderMark(std::string_view text) {
  // substr(0, 3) of a text shorter than three bytes returns it whole, so short texts compare
  // unequal without throwing.
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

}  // namespace

bool MeasuredPanel::withOvershoot() const {
  // A transition counts only when its overshoot cell held a number, because an empty cell gives no
  // value.
  return std::any_of(transitions.begin(), transitions.end(),
                     [](const MeasuredTransition& t) { return t.overshootPercent.has_value(); });
}

namespace {

// tftsim-report's own columns, or a review's.
MeasuredPanel parseOwnCsv(std::string_view text, const CsvReader& reader) {
  // Header name to cell index. While it is empty the header has not been read; the first row that
  // is not blank becomes the header.
  std::map<std::string, std::size_t> columns;
  MeasuredPanel measured;
  // The threshold is kept as raw text so every row can be compared exactly; it is parsed into a
  // Threshold only once, after the last row.
  std::optional<std::string> thresholdKind;
  std::optional<std::string> thresholdValue;
  int rows = 0;
  std::size_t headerCells = 0;
  std::size_t neededCells = 0;  // up to the last column named
  CsvRows csvRows(text);
  CsvRow row;
  while (true) {
    try {
      if (!csvRows.next(row)) {
        break;
      }
    } catch (const CsvRows::Fault& fault) {
      reader.fail(fault.line, fault.what);
    }
    const int lineNumber = row.line;
    const std::vector<std::string>& cells = row.cells;
    if (row.blank()) {
      continue;
    }
    if (columns.empty()) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string& name = cells[i];
        if (name.empty()) {
          continue;
        }
        // emplace fails on a name already present, so a repeated column is refused rather than one
        // of the two silently winning.
        if (!columns.emplace(name, i).second) {
          reader.fail(lineNumber, "the header names the column " + name + " twice");
        }
        neededCells = i + 1;
      }
      // Unnamed header cells count here but not in neededCells. Example: for the header
      // "from,to,response_ms," neededCells is 3 and headerCells is 4, so a row may have 3 or 4
      // cells.
      headerCells = cells.size();
      for (const char* needed : {"from", "to", "response_ms"}) {
        if (columns.count(needed) == 0) {
          reader.fail(lineNumber, std::string("the header has no column ") + needed +
                                      "; a measurement needs from, to and response_ms");
        }
      }
      continue;
    }
    // A cell beyond the header's belongs to no column: a comma too many, or a shifted row.
    if (cells.size() < neededCells || cells.size() > headerCells) {
      reader.fail(lineNumber,
                  "the row has " + std::to_string(cells.size()) + " cells, the header " +
                      std::to_string(cells.size() > headerCells ? headerCells : neededCells));
    }
    // This gives nothing only for a column the header lacks. The row has at least neededCells
    // cells, so any named column's index is in range, and the needed columns can be dereferenced
    // directly.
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
    // Each row is compared with every earlier one. The pair is ordered, so 0 -> 255 and 255 -> 0
    // are two different transitions.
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
      // An empty rate cell fails here, because figure gives no value for it. Rates are compared as
      // numbers, so "60" in one row and "60.0" in another agree.
      if (!value || !(*value >= kLowestRefreshRateHz) || *value > kHighestRefreshRateHz) {
        reader.fail(lineNumber,
                    "refresh_rate_hz must be 1..1000, not '" + std::string(*rate) + "'");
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
    // Presence depends on the header's columns, not on the cells, so the check fails only when the
    // header names exactly one of the two.
    if (kind.has_value() != value.has_value()) {
      reader.fail(lineNumber, "threshold_kind and threshold_value come together");
    }
    if (kind) {
      // Compared as text, so "percent,10" in one row and "percent,10.0" in another are refused as
      // different thresholds.
      if ((thresholdKind && *thresholdKind != *kind) ||
          (thresholdValue && *thresholdValue != *value)) {
        reader.fail(lineNumber, "the threshold differs from the rows above; a measurement has one");
      }
      thresholdKind = std::string(*kind);
      thresholdValue = std::string(*value);
    }
  }
  // No row that is not blank, so no header was found.
  if (columns.empty()) {
    reader.fail(0, "the file is empty; it needs a header naming from, to and response_ms");
  }
  if (thresholdKind) {
    double number = 0;
    const std::string& text = *thresholdValue;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const bool isNumber = !text.empty() && error == std::errc() && end == text.data() + text.size();
    // Threshold::percent and Threshold::levels throw std::invalid_argument for values out of
    // range. The catch leaves the threshold unset, so the message below reports it; "levels" with
    // "5.0" passes the whole-number check and gives 5.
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
  // Data rows after the header; duplicates have already failed, so this is the number of
  // transitions.
  if (rows < kFewestMeasuredTransitions) {
    reader.fail(0, "it gives " + std::to_string(rows) + " transition" + (rows == 1 ? "" : "s") +
                       "; a match needs at least " + std::to_string(kFewestMeasuredTransitions));
  }
  return measured;
}

// OSRTT's column names for the levels a transition goes from and to.
const std::string kOsrttFrom = "Starting RGB";
const std::string kOsrttTo = "End RGB";

// "Initial Response Time - 10% (ms)" gives "10%"; nothing for another name.
std::optional<std::string> toleranceOf(const std::string& column, const std::string& figure) {
  const std::string head = figure + " - ";
  const std::string tail = " (ms)";
  // The strict comparison demands at least one character between head and tail, so an empty
  // tolerance gives nothing.
  if (column.size() <= head.size() + tail.size() || column.compare(0, head.size(), head) != 0 ||
      column.compare(column.size() - tail.size(), tail.size(), tail) != 0) {
    return std::nullopt;
  }
  return column.substr(head.size(), column.size() - head.size() - tail.size());
}

// A tolerance as OSRTT names it: "3%" or "10%" of the step, "RGB5" or "RGB10" levels.
Threshold osrttThreshold(const CsvReader& reader, int line, const std::string& tolerance) {
  // "10%" sets percent and reads 10; "RGB5" sets levels and reads 5. "RGB%" sets percent but its
  // number "RGB" does not parse, so it fails.
  const bool percent = tolerance.size() > 1 && tolerance.back() == '%';
  const bool levels = tolerance.size() > 3 && tolerance.compare(0, 3, "RGB") == 0;
  const std::string_view number = percent
                                      ? std::string_view(tolerance).substr(0, tolerance.size() - 1)
                                  : levels ? std::string_view(tolerance).substr(3)
                                           : std::string_view();
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (!number.empty() && error == std::errc() && end == number.data() + number.size()) {
    try {
      if (percent) {
        return Threshold::percent(value);
      }
      // Reached only for the RGB form; a tolerance of neither form has an empty number and never
      // gets this far.
      if (value == std::floor(value)) {
        return Threshold::levels(static_cast<int>(value));
      }
    } catch (const std::invalid_argument&) {
    }
  }
  // fail never returns, so this function needs no return after it.
  reader.fail(line, "the tolerance '" + tolerance +
                        "' must be a percent 0 < P < 50 (10%) or levels 1..25 (RGB5)");
}

// The run's settings on the line after the rows: the refresh rate and the monitor's name.
void readOsrttSettings(const CsvReader& reader, int line, std::string_view text,
                       MeasuredPanel& measured) {
  // Parsed without exceptions: malformed JSON comes back discarded and is reported with the
  // settings line's number.
  const nlohmann::json settings = nlohmann::json::parse(text, nullptr, false);
  if (settings.is_discarded() || !settings.is_object()) {
    reader.fail(line, "the line of the run's settings is not a JSON object");
  }
  if (const auto rate = settings.find("RefreshRate"); rate != settings.end()) {
    std::optional<double> hz;
    // RefreshRate may be a JSON number or a string holding only a number, such as "144"; a string
    // with spaces fails.
    if (rate->is_number()) {
      hz = rate->get<double>();
    } else if (rate->is_string()) {
      const std::string digits = rate->get<std::string>();
      double value = 0;
      const auto [end, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) {
        hz = value;
      }
    }
    if (!hz || !(*hz >= kLowestRefreshRateHz) || *hz > kHighestRefreshRateHz) {
      reader.fail(line, "RefreshRate must be a number 1..1000, not " + rate->dump());
    }
    measured.refreshRateHz = hz;
  }
  if (const auto name = settings.find("MonitorName"); name != settings.end()) {
    const std::string text = name->is_string() ? name->get<std::string>() : std::string();
    // Bytes below 0x20 and DEL are refused. Bytes from 0x80 up are compared as unsigned and pass,
    // so UTF-8 names stay.
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (!name->is_string() || !plain || text.size() > kLongestPanelName) {
      reader.fail(line, "MonitorName must be a name of at most " +
                            std::to_string(kLongestPanelName) +
                            " bytes without control characters");
    }
    // An empty MonitorName is accepted but leaves the name unset.
    if (!text.empty()) {
      measured.name = text;
    }
  }
}

// OSRTT's results: a header of its columns, a row a transition, then a line of JSON settings.
MeasuredPanel parseOsrttCsv(std::string text, const CsvReader& reader) {
  MeasuredPanel measured;
  // OSRTT's refresh rate and tolerance yield to what the user states, unlike a report's own
  // columns.
  measured.statedAsDefaults = true;
  // The settings line is taken out before the rows are read, its line left blank.
  std::optional<std::pair<int, std::string>> settingsLine;
  int lineNumber = 1;
  for (std::size_t start = 0; start < text.size(); ++lineNumber) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = trimmed(std::string_view(text).substr(start, end - start));
    // The step past the line is worked out before any erase. When end is the text's size it steps
    // one past, which ends the loop.
    std::size_t next = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    // Any line whose first character other than spaces and tabs is '{' is taken as the settings
    // line, wherever it stands.
    if (!line.empty() && line.front() == '{') {
      if (settingsLine) {
        reader.fail(lineNumber, "a second line of the run's settings; a run has one");
      }
      settingsLine.emplace(lineNumber, std::string(line));
      // Only the line's characters are erased, not its break. The row reader then sees a blank
      // line, and the rows after it keep their line numbers.
      text.erase(start, end - start);
      next -= end - start;
    }
    start = next;
  }
  std::map<std::string, std::size_t> columns;
  std::optional<std::string> tolerance;
  std::string initialColumn;
  std::string overshootColumn;
  bool overshootInLevels = false;
  std::size_t headerCells = 0;
  CsvRows csvRows(text);
  CsvRow row;
  while (true) {
    try {
      if (!csvRows.next(row)) {
        break;
      }
    } catch (const CsvRows::Fault& fault) {
      reader.fail(fault.line, fault.what);
    }
    if (row.blank()) {
      continue;
    }
    const std::vector<std::string>& cells = row.cells;
    if (columns.empty()) {
      headerCells = cells.size();
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string& name = cells[i];
        if (name.empty()) {
          continue;
        }
        if (!columns.emplace(name, i).second) {
          reader.fail(row.line, "the header names the column " + name + " twice");
        }
        // Either figure's column names the tolerance, and all must agree, but only the Initial
        // Response Time column is read for response times.
        for (const char* figure : {"Initial Response Time", "Perceived Response Time"}) {
          if (const std::optional<std::string> own = toleranceOf(name, figure)) {
            if (tolerance && *tolerance != *own) {
              reader.fail(row.line, "the header gives the tolerances " + *tolerance + " and " +
                                        *own + "; a run has one");
            }
            tolerance = own;
            if (std::string(figure) == "Initial Response Time") {
              initialColumn = name;
            }
          }
        }
        // When several overshoot columns are present, the rightmost one is used.
        if (name == "Overshoot (RGB)" || name == "Overshoot (RGB %)" || name == "Overshoot (%)") {
          overshootColumn = name;
          overshootInLevels = name == "Overshoot (RGB)";
        }
      }
      // Starting RGB is not checked here, because isOsrtt chose this parser by it. A tolerance is
      // always set when initialColumn is, so *tolerance below holds a value.
      if (initialColumn.empty() || columns.count(kOsrttTo) == 0) {
        reader.fail(row.line,
                    "the header has no column End RGB or Initial Response Time - TOL (ms)");
      }
      measured.threshold = osrttThreshold(reader, row.line, *tolerance);
      continue;
    }
    // Shorter rows are allowed: a missing cell reads as empty, so a missing from or to fails as a
    // level, and a missing response counts as never completing.
    if (cells.size() > headerCells) {
      reader.fail(row.line, "the row has " + std::to_string(cells.size()) + " cells, the header " +
                                std::to_string(headerCells));
    }
    const auto cell = [&](const std::string& name) -> std::string_view {
      const auto it = columns.find(name);
      return it == columns.end() || it->second >= cells.size() ? std::string_view()
                                                               : cells[it->second];
    };
    MeasuredTransition transition;
    transition.from = reader.level(row.line, kOsrttFrom, cell(kOsrttFrom));
    transition.to = reader.level(row.line, kOsrttTo, cell(kOsrttTo));
    if (transition.from == transition.to) {
      reader.fail(row.line, "Starting RGB and End RGB are both " + std::to_string(transition.from) +
                                "; a transition goes between two different levels");
    }
    transition.responseMs = reader.figure(row.line, initialColumn, cell(initialColumn), "ms");
    if (!overshootColumn.empty()) {
      const std::optional<double> overshoot =
          reader.figure(row.line, overshootColumn, cell(overshootColumn),
                        overshootInLevels ? "levels" : "percent");
      // Levels past the target become a share of the step, as the report gives it.
      const int span = std::abs(transition.to - transition.from);
      transition.overshootPercent =
          overshoot && overshootInLevels ? std::optional(*overshoot * 100 / span) : overshoot;
    }
    for (const MeasuredTransition& earlier : measured.transitions) {
      if (earlier.from == transition.from && earlier.to == transition.to) {
        reader.fail(row.line, "the transition " + std::to_string(transition.from) + " -> " +
                                  std::to_string(transition.to) +
                                  " is given twice; a measurement is of one panel");
      }
    }
    measured.transitions.push_back(transition);
  }
  // Applied after the rows, so the settings line's faults name its own line.
  if (settingsLine) {
    readOsrttSettings(reader, settingsLine->first, settingsLine->second, measured);
  }
  const int rows = static_cast<int>(measured.transitions.size());
  if (rows < kFewestMeasuredTransitions) {
    reader.fail(0, "it gives " + std::to_string(rows) + " transition" + (rows == 1 ? "" : "s") +
                       "; a match needs at least " + std::to_string(kFewestMeasuredTransitions));
  }
  return measured;
}

// Whether the first line that is not blank starts with OSRTT's first column.
bool isOsrtt(std::string_view text) {
  // Blank lines before the header are skipped. A quoted first cell is read up to its next quote,
  // without the doubled-quote rule of CsvRows.
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) {
    return false;
  }
  std::string_view first = text.substr(start);
  first = first.substr(0, first.find_first_of(",\r\n"));
  if (!first.empty() && first.front() == '"') {
    first.remove_prefix(1);
    first = first.substr(0, first.find('"'));
  }
  return trimmed(first) == kOsrttFrom;
}

}  // namespace

MeasuredPanel parseMeasuredCsv(std::string_view text, const std::string& fileName) {
  const CsvReader reader(fileName);
  // The mark is removed before detection, so an OSRTT file saved with one is still recognised by
  // its first column.
  text = withoutByteOrderMark(text);
  // The OSRTT parser gets its own copy, because it erases the settings line from the text.
  return isOsrtt(text) ? parseOsrttCsv(std::string(text), reader) : parseOwnCsv(text, reader);
}

MeasuredPanel loadMeasuredCsv(const std::string& path) {
  std::string text;
  if (path == "-") {
    // Standard input is read whole; its size is checked afterwards, like a file's.
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
      throw MeasurementError("cannot read measurement " + path + ": " + std::strerror(errno));
    }
    // One byte past the limit is read: a file of exactly 4 MiB fits, and one byte more proves a
    // file too large without reading the rest. Hitting end of file sets failbit, not badbit, so
    // shorter files pass, and gcount gives their length.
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
