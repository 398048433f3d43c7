/*
 * Parses option values as typed on a command line: whole numbers, decimals without an exponent,
 * gammas, and comma lists of each. Single values go through parseInteger or parseDecimal, which
 * throw UsageError naming the option and its range. The list parsers split the text at commas,
 * parse each part as the single parser does, and then refuse any value given twice.
 */
#include "option_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "command_line.h"
#include "core/light_curve.h"
#include "core/panel_file.h"

namespace tftsim {
namespace {

// Every comma starts a new part, so "1,,2" or a trailing comma gives an empty part, which the
// value parsers refuse as empty text; text without a comma is one part. At the last part find
// returns npos, and substr then takes the rest of the text, since its count is clamped.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) {
      return parts;
    }
    start = comma + 1;
  }
}

template <typename T>
void rejectRepeats(const std::string& option, const std::vector<T>& values) {
  // Each value is sought only among those before it, so "1-3,2" expands to 1,2,3,2 and the 2 in
  // fourth place is the one reported.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (std::find(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i), values[i]) !=
        values.begin() + static_cast<std::ptrdiff_t>(i)) {
      throw UsageError{option + " names " + decimalText(static_cast<double>(values[i])) + " twice"};
    }
  }
}

}  // namespace

int parseInteger(const std::string& option, const std::string& text, IntegerRange range) {
  const std::string bounds = std::to_string(range.min) + ".." + std::to_string(range.max);
  int value = 0;
  // from_chars takes a leading minus but no plus sign or spaces. For digits past an int it reports
  // result_out_of_range yet consumes them, so end reaches the text's end; that case gets the range
  // message below rather than the format one.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || end != text.data() + text.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    throw UsageError{option + " needs a whole number " + bounds + ", not '" + text + "'"};
  }
  // Digits beyond an int's range are a whole number too, out of every range taken here.
  if (error == std::errc::result_out_of_range || value < range.min || value > range.max) {
    throw UsageError{option + " must be " + bounds + ", not " + text};
  }
  return value;
}

double parseDecimal(const std::string& option, const std::string& text, double min, double max,
                    bool minIncluded, bool maxIncluded) {
  double value = 0;
  // The fixed format refuses an exponent, but from_chars still reads "inf" and "nan" in it, so
  // isfinite turns those away with the same message.
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    throw UsageError{option + " needs a number, not '" + text + "'"};
  }
  // A number with a minus sign is one, below every range taken here (-0 too): the range says so.
  const bool negative = text.front() == '-';
  if (negative || value > max || value < min || (!minIncluded && value == min) ||
      (!maxIncluded && value == max)) {
    // A bound left out changes the wording: min 0 excluded and max 1000 included gives "over 0 and
    // at most 1000".
    std::string bounds;
    if (minIncluded && maxIncluded) {
      bounds = decimalText(min) + ".." + decimalText(max);
    } else {
      bounds = (minIncluded ? "at least " : "over ") + decimalText(min) +
               (maxIncluded ? " and at most " : " and under ") + decimalText(max);
    }
    throw UsageError{option + " must be " + bounds + ", not " + text};
  }
  return value;
}

double parseRefreshRate(const std::string& text) {
  return parseDecimal("--refresh-rate", text, kLowestRefreshRateHz, kHighestRefreshRateHz);
}

std::vector<int> parseIntegerList(const std::string& option, const std::string& text,
                                  IntegerRange range) {
  std::vector<int> values;
  for (const std::string_view part : splitAtCommas(text)) {
    // A dash after the first character separates a range; a leading one is a minus sign.
    const std::size_t dash = part.find('-', 1);
    if (dash == std::string_view::npos) {
      values.push_back(parseInteger(option, std::string(part), range));
      continue;
    }
    // Both ends are checked against the range before the span is filled in, so "5-3" is refused as
    // running backwards only when both ends are in range; "3-3" gives the single value 3.
    const int first = parseInteger(option, std::string(part.substr(0, dash)), range);
    const int last = parseInteger(option, std::string(part.substr(dash + 1)), range);
    if (first > last) {
      throw UsageError{option + " range " + std::string(part) + " runs backwards"};
    }
    for (int value = first; value <= last; ++value) {
      values.push_back(value);
    }
  }
  // Repeats are checked after expansion, so an overlap such as "1-3,2" is refused like a plain
  // repeat.
  rejectRepeats(option, values);
  return values;
}

std::vector<double> parseDecimalList(const std::string& option, const std::string& text, double min,
                                     double max, bool minIncluded) {
  std::vector<double> values;
  for (const std::string_view part : splitAtCommas(text)) {
    values.push_back(parseDecimal(option, std::string(part), min, max, minIncluded));
  }
  rejectRepeats(option, values);
  return values;
}

double parseGamma(const std::string& option, const std::string& text) {
  // The words are matched exactly and before any number, so "SRGB" falls to parseDecimal and gets
  // the combined message.
  if (text == "srgb") return kSrgbGamma;
  if (text == "none") return kNoGamma;
  try {
    return parseDecimal(option, text, kLowestGamma, kHighestGamma);
  } catch (const UsageError&) {
    // One message for numbers out of range and other words alike: it names the words taken.
    throw UsageError{option + " takes a gamma of 1..3, srgb or none, not '" + text + "'"};
  }
}

std::vector<double> parseGammaList(const std::string& option, const std::string& text) {
  std::vector<double> values;
  for (const std::string_view part : splitAtCommas(text)) {
    const double value = parseGamma(option, std::string(part));
    // Repeats are found by value, not by text, so "2.2,2.20" is refused, and the message quotes
    // the second part as typed.
    if (std::find(values.begin(), values.end(), value) != values.end()) {
      throw UsageError{option + " names " + std::string(part) + " twice"};
    }
    values.push_back(value);
  }
  return values;
}

}  // namespace tftsim
