#pragma once

// A string as a JSON string literal, for the JSON the programs write: quotes and backslashes
// escaped. The names written are a panel's, whose control characters a panel file refuses.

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

}  // namespace tftsim
