#pragma once

// Strings and numbers as the JSON the programs write. A string is quoted with its quotes and
// backslashes escaped (the names written are a panel's, whose control characters a panel file
// refuses). A number is the shortest decimal that reads back as the same double; JSON holds no
// infinity and no NaN, and neither does a CSV that a reader of JSON's numbers takes, so writing
// one is refused rather than left for a reader to choke on.

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tftsim {

inline std::string jsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + "\"";
}

/// A number as JSON and CSV write it: 60, 59.94, 1e-07. Throws std::domain_error for an infinity
/// or a NaN.
inline std::string jsonNumberText(double value) {
  if (!std::isfinite(value)) {
    throw std::domain_error("a figure is not a finite number, which JSON cannot hold");
  }
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

/// A figure, as jsonNumberText with a fraction or an exponent always (3.0, 12.5), so that a reader
/// that types a column by its first value does not take milliseconds for integers.
inline std::string jsonRealText(double value) {
  std::string text = jsonNumberText(value);
  if (text.find_first_of(".e") == std::string::npos) {
    text += ".0";
  }
  return text;
}

}  // namespace tftsim
