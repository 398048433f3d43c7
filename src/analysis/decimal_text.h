#pragma once

#include <charconv>
#include <string>

namespace tftsim {

/// The shortest decimal text that reads back as the same double: 100, 12.5, 59.94.
inline std::string decimalText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

/// The shortest decimal text that reads back as the same single: 0.955, 0.7.
inline std::string singleText(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace tftsim
