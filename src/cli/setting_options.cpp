/*
 * Turns the rows of settingTable into command-line options and parses their text. declare
 * registers one valued option per row that only stores the raw text by keyword. values and
 * settingOver parse it later against its row, as one value or a list, and fall back to the row's
 * default when the option was not given. settingHelp writes a row's help lines.
 */
#include "setting_options.h"

#include <algorithm>

#include "core/folded_text.h"
#include "core/panel_rate.h"
#include "option_values.h"

namespace tftsim {
namespace {

// The row's bounds are doubles; the casts truncate them to ints for parseInteger.
IntegerRange integerRangeOf(const SettingRow& row) {
  return {static_cast<int>(row.lowest), static_cast<int>(row.highest)};
}

// A comma, or in a Whole row a dash past the first character, marks list syntax; a leading dash is
// a minus sign. It only words the refusal of a list where one value is taken.
bool looksLikeList(const SettingRow& row, const std::string& text) {
  return text.find(',') != std::string::npos ||
         (row.type == SettingType::Whole && text.find('-', 1) != std::string::npos);
}

// A Choice's name, as its value.
double parseChoice(const SettingRow& row, std::string_view name) {
  if (const std::optional<double> value = choiceValue(row, name)) return *value;
  throw UsageError{std::string(row.option) + " must be " + rangeText(row) + ", not '" +
                   std::string(name) + "'"};
}

// Names separated by commas, each at most once.
std::vector<double> parseChoiceList(const SettingRow& row, std::string_view text) {
  std::vector<double> values;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    const double value = parseChoice(row, name);
    // Repeats compare values, so two names with the same value count as one choice.
    if (std::find(values.begin(), values.end(), value) != values.end()) {
      throw UsageError{std::string(row.option) + " names " + std::string(name) + " twice"};
    }
    values.push_back(value);
    if (comma == std::string_view::npos) return values;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

double parseSettingValue(const SettingRow& row, const std::string& text) {
  const std::string option(row.option);
  // Rows that are neither Choice, Gamma nor Whole are read as decimals within the row's bounds,
  // both included.
  if (row.type == SettingType::Choice) return parseChoice(row, text);
  if (row.type == SettingType::Gamma) {
    return parseGamma(option, text);
  }
  if (row.type == SettingType::Whole) {
    return parseInteger(option, text, integerRangeOf(row));
  }
  return parseDecimal(option, text, row.lowest, row.highest);
}

std::vector<double> parseSettingList(const SettingRow& row, const std::string& text) {
  const std::string option(row.option);
  if (row.type == SettingType::Choice) return parseChoiceList(row, text);
  if (row.type == SettingType::Gamma) {
    return parseGammaList(option, text);
  }
  if (row.type == SettingType::Whole) {
    // A list's refusal names the part that is wrong, as it always has.
    const std::vector<int> values = parseIntegerList(option, text, integerRangeOf(row));
    return {values.begin(), values.end()};
  }
  return parseDecimalList(option, text, row.lowest, row.highest);
}

void SettingOptions::declare(OptionParser& parser, const std::vector<std::string_view>& except) {
  for (const SettingRow& row : settingTable()) {
    if (std::find(except.begin(), except.end(), row.keyword) != except.end()) {
      continue;
    }
    // Each occurrence only stores its text, so a later one overwrites an earlier one, and nothing
    // is parsed until values is called, after the whole line has been read. The lambda captures
    // this, so the object must outlive parse.
    parser.value(std::string(row.option), [this, keyword = row.keyword](const std::string& text) {
      texts_[keyword] = text;
    });
  }
}

const SettingRow* SettingOptions::firstGiven(const std::vector<std::string_view>& keywords) const {
  for (const SettingRow& row : settingTable()) {
    // Rows are walked in table order, so the first given row in the table wins, whatever the order
    // of keywords.
    if (given(row) && std::find(keywords.begin(), keywords.end(), row.keyword) != keywords.end()) {
      return &row;
    }
  }
  return nullptr;
}

std::vector<double> SettingOptions::values(const SettingRow& row, const ModelSetting& defaults,
                                           bool lists, std::string_view listsWhere) const {
  const auto text = texts_.find(row.keyword);
  if (text == texts_.end()) {
    return {row.read(defaults)};
  }
  // A list is parsed only when the caller takes lists and the row is listable; otherwise a
  // non-empty listsWhere words the refusal of text that looks like a list.
  if (lists && row.listable) {
    return parseSettingList(row, text->second);
  }
  if (!listsWhere.empty() && looksLikeList(row, text->second)) {
    throw UsageError{std::string(row.option) + " takes a list only " + std::string(listsWhere) +
                     ", not '" + text->second + "'"};
  }
  return {parseSettingValue(row, text->second)};
}

ModelSetting SettingOptions::settingOver(ModelSetting base) const {
  for (const SettingRow& row : settingTable()) {
    if (given(row)) {
      // Each given row parses against the setting being built and overwrites only its own field,
      // so every field not given keeps base's value.
      row.write(base, values(row, base, false).front());
    }
  }
  return base;
}

std::vector<double> parsePixelsPerSecond(const std::string& text, bool lists) {
  if (lists) {
    // Zero is excluded, so "0" is refused as "over 0 and at most" the limit.
    return parseDecimalList("--pixels-per-second", text, 0, kMostPixelsPerSecond, false);
  }
  return {parseDecimal("--pixels-per-second", text, 0, kMostPixelsPerSecond, false)};
}

int speedOfPixelsPerSecondOption(double pixelsPerSecond, double hz) {
  int speed = 0;
  try {
    // An invalid_argument from the conversion becomes a UsageError with its text; a whole speed
    // outside kModelSpeedRange is refused with the pixels per frame worked out.
    speed = speedOfPixelsPerSecond(pixelsPerSecond, hz);
  } catch (const std::invalid_argument& error) {
    throw UsageError{error.what()};
  }
  if (!kModelSpeedRange.contains(speed)) {
    throw UsageError{"--pixels-per-second " + decimalText(pixelsPerSecond) + " is " +
                     std::to_string(speed) + " pixels per frame at " + decimalText(hz) +
                     " Hz; the speed must be 1..1000"};
  }
  return speed;
}

std::string pixelsPerSecondHelp(bool lists, std::size_t column) {
  const std::string head = std::string("  --pixels-per-second ") + (lists ? "LIST" : "PPS");
  std::string lines = foldedText(head,
                                 "the speed in pixels per second, in place of --speed: PPS / HZ "
                                 "pixels per frame, which must come out whole",
                                 column, 95);
  return lines;
}

std::string settingHelp(const SettingRow& row, bool lists, const SettingHelpNote& note) {
  // The first test that holds picks the placeholder: a listable row under lists shows LIST
  // whatever its unit; otherwise unit and type give MODE, WAY, PERCENT, POS, HZ or G|srgb, else N.
  const std::string value = lists && row.listable             ? "LIST"
                            : row.unit == "mode"              ? "MODE"
                            : row.type == SettingType::Choice ? "WAY"
                            : row.unit == "percent"           ? "PERCENT"
                            : row.unit == "slider position"   ? "POS"
                            : row.unit == "Hz"                ? "HZ"
                            : row.type == SettingType::Gamma  ? "G|srgb"
                                                              : "N";
  std::string head = "  " + std::string(row.option) + " " + value;
  const std::string text = std::string(row.help) + ", " +
                           (note.range.empty() ? rangeText(row) : std::string(note.range)) +
                           " (default\x01" + valueText(row, row.byDefault) + ")" +
                           (note.more.empty() ? "" : "; " + std::string(note.more));
  // Folded at the spaces, each further line under the first's text.
  std::string lines = foldedText(head, text, note.column, 95);
  // "(default 5)" is folded as one word.
  std::replace(lines.begin(), lines.end(), '\x01', ' ');
  return lines;
}

}  // namespace tftsim
