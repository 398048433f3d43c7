#pragma once

// The program's errors carry the exact message the user sees in the error box, on one line: a
// control character in what the message quotes is shown escaped (message_text.h).

#include <stdexcept>
#include <string>

#include "message_text.h"

namespace tftsim {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(oneLineMessage(message)) {}
  explicit Error(const char* message) : Error(std::string(message)) {}
};

}  // namespace tftsim
