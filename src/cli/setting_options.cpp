#include "setting_options.h"

#include <algorithm>

#include "core/folded_text.h"
#include "option_values.h"

namespace tftsim {
namespace {

IntegerRange integerRangeOf(const SettingRow& row) {
  return {static_cast<int>(row.lowest), static_cast<int>(row.highest)};
}

bool looksLikeList(const SettingRow& row, const std::string& text) {
  return text.find(',') != std::string::npos ||
         (row.type == SettingType::Whole && text.find('-', 1) != std::string::npos);
}

}  // namespace

double parseSettingValue(const SettingRow& row, const std::string& text) {
  const std::string option(row.option);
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
    parser.value(std::string(row.option), [this, keyword = row.keyword](const std::string& text) {
      texts_[keyword] = text;
    });
  }
}

const SettingRow* SettingOptions::firstGiven(const std::vector<std::string_view>& keywords) const {
  for (const SettingRow& row : settingTable()) {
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
      row.write(base, values(row, base, false).front());
    }
  }
  return base;
}

std::string settingHelp(const SettingRow& row, bool lists, const SettingHelpNote& note) {
  const std::string value = lists && row.listable            ? "LIST"
                            : row.unit == "percent"          ? "PERCENT"
                            : row.unit == "slider position"  ? "POS"
                            : row.type == SettingType::Gamma ? "G|srgb"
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
