#pragma once

// Deadlines for frame ticks one refresh interval apart. Deadlines advance by whole intervals, so
// the mean rate is the screen's even though a timer fires only to the millisecond; a tick that
// ran so late that its successor would follow within half an interval starts a fresh phase
// instead, so ticks never bunch up to catch up. Pure arithmetic on a steady clock's time points.

#include <chrono>

namespace tftsim {

class FrameSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  /// The interval for a screen's refresh rate in Hz; 60 Hz when it is unknown or absurd.
  static std::chrono::nanoseconds intervalFor(double refreshRate);

  explicit FrameSchedule(std::chrono::nanoseconds interval);

  std::chrono::nanoseconds interval() const { return interval_; }
  /// Takes effect from the next deadline on.
  void setInterval(std::chrono::nanoseconds interval) { interval_ = interval; }

  /// The first deadline: one interval from now.
  void restart(Clock::time_point now);
  /// After a tick that finished at now: the next deadline.
  void advance(Clock::time_point now);
  Clock::time_point deadline() const { return deadline_; }

  /// Whole milliseconds to wait from now so as not to wake before the deadline; 0 once it passed.
  std::chrono::milliseconds delayFrom(Clock::time_point now) const;

 private:
  std::chrono::nanoseconds interval_;
  Clock::time_point deadline_{};
};

}  // namespace tftsim
