/*
 * Prints a percentage to standard error, overwriting it in place with carriage returns, and blanks
 * it when finish is called or the object is destroyed. The second constructor takes the stream,
 * the switch and the clock; the first picks standard error, a terminal test and the steady clock.
 */
#include "progress_line.h"

#include <unistd.h>

#include <algorithm>

#include <utility>

namespace tftsim {
namespace {

constexpr std::chrono::milliseconds kInterval{100};

}  // namespace

ProgressLine::ProgressLine(std::string program, std::string what, bool quiet)
    : ProgressLine(std::move(program), std::move(what), stderr,
                   !quiet && isatty(STDERR_FILENO) == 1, std::chrono::steady_clock::now) {}

ProgressLine::ProgressLine(std::string program, std::string what, std::FILE* out, bool shown,
                           Clock clock)
    : program_(std::move(program)),
      what_(std::move(what)),
      out_(out),
      shown_(shown),
      clock_(std::move(clock)),
      start_(clock_()) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::update(long long done, long long total) {
  if (!shown_ || total <= 0) return;
  const auto now = clock_();
  // Nothing is printed in the first second, then at most one line per 100 ms. Since finish zeroes
  // written_, the next update after it skips the interval check.
  if (now - start_ < kDelay || (written_ > 0 && now - lastWrite_ < kInterval)) return;
  // done is clamped to total, so 150 of 100 shows 100 %, and 1 of 3 gives 33 by integer division.
  const int percent = static_cast<int>(100 * std::min(done, total) / total);
  if (percent == lastPercent_) return;
  const std::string line = program_ + ": " + what_ + " " + std::to_string(percent) + " %";
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  lastWrite_ = now;
  lastPercent_ = percent;
  written_ = line.size();
}

void ProgressLine::finish() {
  if (written_ == 0) return;
  std::fprintf(out_, "\r%s\r", std::string(written_, ' ').c_str());
  std::fflush(out_);
  written_ = 0;
}

}  // namespace tftsim
