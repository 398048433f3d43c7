#pragma once

// The pacing check's goal, part by part, so that a run that misses it says which part: the mean
// tick interval within 1 % of the refresh interval, the 99th percentile under 1.25 intervals, no
// interval under half of one, CPU under 10 % of a core.

#include <cmath>
#include <string>
#include <vector>

namespace tftsim {

struct PacingFigures {
  double refreshMs;    // the screen's refresh interval
  double meanMs;       // the mean interval between ticks
  double p99Ms;        // the 99th percentile of the intervals
  long long tooClose;  // intervals under half a refresh interval
  double cpuPercent;   // of one core
};

/// The parts of the goal that the figures miss, as the check's last line names them; empty when
/// the goal is met.
inline std::vector<std::string> unmetPacingGoals(const PacingFigures& f) {
  std::vector<std::string> unmet;
  if (std::abs(f.meanMs - f.refreshMs) > f.refreshMs / 100) {
    unmet.push_back("mean interval not within 1 % of the refresh interval");
  }
  if (f.p99Ms >= 1.25 * f.refreshMs) {
    unmet.push_back("99th percentile not under 1.25 intervals");
  }
  if (f.tooClose > 0) {
    unmet.push_back(std::to_string(f.tooClose) + (f.tooClose == 1 ? " tick" : " ticks") +
                    " closer than half an interval");
  }
  if (f.cpuPercent >= 10.0) {
    unmet.push_back("CPU not under 10 % of a core");
  }
  return unmet;
}

}  // namespace tftsim
