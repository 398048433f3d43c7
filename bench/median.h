#pragma once

// The median of a benchmark's figures over its iterations, which one slow or lucky iteration does
// not move.

#include <algorithm>
#include <vector>

namespace tftsim {

inline double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace tftsim
