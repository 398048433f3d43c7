#pragma once

// The progress of long work on one line of standard error: "tftsim-render: simulating 42 %",
// rewritten in place. Work that ends within a second shows nothing, and nothing is shown unless
// the line goes to a terminal: a log or a pipe gets no carriage returns. The line is cleared when
// the work ends, so that the messages after it start on a clean line.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace tftsim {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  /// On standard error when it is a terminal and not `quiet`; silent otherwise.
  ProgressLine(std::string program, std::string what, bool quiet);
  /// On `out`, shown when `shown` (a terminal), with the time from `clock`.
  ProgressLine(std::string program, std::string what, std::FILE* out, bool shown, Clock clock);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// `done` of `total` parts of the work are done. Written a second after the start at the
  /// earliest, then at most ten times a second, and only when the percentage changes.
  void update(long long done, long long total);
  /// The work has ended: the line, if one was written, is cleared.
  void finish();

  /// The delay before the first line.
  static constexpr std::chrono::milliseconds kDelay{1000};

 private:
  std::string program_;
  std::string what_;
  std::FILE* out_;
  bool shown_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastWrite_{};
  int lastPercent_ = -1;
  std::size_t written_ = 0;  // characters of the line on the terminal
};

}  // namespace tftsim
