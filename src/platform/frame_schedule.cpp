#include "frame_schedule.h"

namespace tftsim {

std::chrono::nanoseconds FrameSchedule::intervalFor(double refreshRate) {
  // Below 20 Hz or above 1000 Hz no real screen runs; such a report is a driver's placeholder.
  const double rate = refreshRate >= 20.0 && refreshRate <= 1000.0 ? refreshRate : 60.0;
  return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(1e9 / rate + 0.5));
}

FrameSchedule::FrameSchedule(std::chrono::nanoseconds interval) : interval_(interval) {}

void FrameSchedule::restart(Clock::time_point now) { deadline_ = now + interval_; }

void FrameSchedule::advance(Clock::time_point now) {
  deadline_ += interval_;
  if (deadline_ - now < interval_ / 2) {
    deadline_ = now + interval_;
  }
}

std::chrono::milliseconds FrameSchedule::delayFrom(Clock::time_point now) const {
  if (deadline_ <= now) {
    return std::chrono::milliseconds(0);
  }
  return std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
}

}  // namespace tftsim
