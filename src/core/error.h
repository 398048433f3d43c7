#pragma once

// The program's errors carry the exact message the user sees in the error box.

#include <stdexcept>

namespace tftsim {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tftsim
