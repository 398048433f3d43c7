/*
 * Tests FrameSchedule's arithmetic on fixed time points rather than a running clock. It covers the
 * interval derived from a refresh rate, deadlines that advance by whole intervals, a fresh phase
 * after a late tick, and the wake-up delay rounded up to whole milliseconds.
 */
#include "platform/frame_schedule.h"

#include <gtest/gtest.h>

#include <limits>

namespace tftsim {
namespace {

using namespace std::chrono_literals;
using Clock = FrameSchedule::Clock;

// Rates of zero, negative, 5, 100000 or NaN fall back to the 60 Hz interval. Accepted rates give
// 1e9 / rate rounded to the nearest nanosecond, for example 144 Hz gives 6944444.4, so 6'944'444.
TEST(FrameSchedule, IntervalFollowsTheRefreshRateAndFallsBackTo60Hz) {
  const struct {
    double rate;
    std::chrono::nanoseconds interval;
  } cases[] = {{60.0, 16'666'667ns},
               {144.0, 6'944'444ns},
               {240.0, 4'166'667ns},
               {59.94, 16'683'350ns},
               {0.0, 16'666'667ns},
               {-60.0, 16'666'667ns},
               {5.0, 16'666'667ns},
               {100000.0, 16'666'667ns},
               {std::numeric_limits<double>::quiet_NaN(), 16'666'667ns}};
  for (const auto& c : cases) {
    EXPECT_EQ(FrameSchedule::intervalFor(c.rate), c.interval) << c.rate;
  }
}

TEST(FrameSchedule, DeadlinesAdvanceByWholeIntervalsWhatEverTheTimersGranularity) {
  FrameSchedule schedule(16'666'667ns);
  const Clock::time_point start{};
  schedule.restart(start);
  EXPECT_EQ(schedule.deadline(), start + 16'666'667ns);
  // Ticks that come a little late keep the phase.
  for (int tick = 1; tick <= 60; ++tick) {
    schedule.advance(schedule.deadline() + 900us);
  }
  // The restart sets the first deadline, and 60 advances follow it, so the deadline sits 61
  // intervals after the start.
  EXPECT_EQ(schedule.deadline(), start + 61 * 16'666'667ns);
}

TEST(FrameSchedule, ALateTickStartsAFreshPhaseInsteadOfCatchingUp) {
  FrameSchedule schedule(10ms);
  const Clock::time_point start{};
  schedule.restart(start);
  schedule.advance(start + 10ms + 4ms);  // 6 ms to the next deadline: keep it
  EXPECT_EQ(schedule.deadline(), start + 20ms);
  // The deadline at 20 ms is passed by 6 ms, and the next deadline at 30 ms is only 4 ms away,
  // less than half of 10 ms. So the new deadline is 26 + 10 = 36 ms.
  schedule.advance(start + 20ms + 6ms);  // 4 ms would be less than half: one interval from now
  EXPECT_EQ(schedule.deadline(), start + 36ms);
  schedule.advance(start + 200ms);  // a long stall: no burst of ticks after it
  // 200 ms is far past 40 ms, so the schedule restarts at 200 + 10 ms.
  EXPECT_EQ(schedule.deadline(), start + 210ms);
}

TEST(FrameSchedule, DelayNeverWakesBeforeTheDeadline) {
  FrameSchedule schedule(16'666'667ns);
  const Clock::time_point start{};
  schedule.restart(start);
  // The delay is rounded up: 16.67 ms becomes 17 ms, and the remaining 0.67 ms at 16 ms becomes 1
  // ms; at or after the deadline it is 0.
  EXPECT_EQ(schedule.delayFrom(start), 17ms);
  EXPECT_EQ(schedule.delayFrom(start + 16ms), 1ms);
  EXPECT_EQ(schedule.delayFrom(start + 16'666'667ns), 0ms);
  EXPECT_EQ(schedule.delayFrom(start + 20ms), 0ms);
}

}  // namespace
}  // namespace tftsim
