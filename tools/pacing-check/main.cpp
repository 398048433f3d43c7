// tftsim-pacing-check: runs the display in a real window and reports how evenly the frame ticks
// come against the screen's refresh interval, and what they cost. A diagnostic for a person, not
// a test: run it on the desktop to be judged, or under `xvfb-run -a`.
//
//   tftsim-pacing-check [--seconds N] [--pictures FOLDER] [--picture N]
//
// Goal: mean interval within 1 % of the refresh interval, 99th percentile under 1.25 intervals,
// no interval under half of one, CPU under 10 % of a core.

#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/display_required.h"
#include "cli/option_values.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "display/live_display.h"
#include "pacing_goal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the CPU time used by all of the process's threads, in seconds. It is read before and
// after the event loop, so the difference counts only the run.
double processCpuSeconds() {
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  return static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
}

// Gives a double, so that sub-millisecond differences between intervals survive the conversion.
double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

constexpr const char* kUsage =
    "Usage: tftsim-pacing-check [--seconds N] [--pictures FOLDER] [--picture N]\n"
    "\n"
    "Runs the display in a real window and reports how evenly the frame ticks come against the\n"
    "screen's refresh interval, and what they cost. Exit 0 when the pacing goal is met, 1 when "
    "not.\n"
    "\n"
    "  --seconds N        how long to run, 1..3600 (default 10)\n"
    "  --pictures FOLDER  the folder with the pictures N.bmp (default: the current folder)\n"
    "  --picture N        the picture to show, 1..10 (default 1)\n"
    "  --help             show this text\n"
    "  --version          show the version\n";

// The defaults match the usage text. An empty pictures string means the program stays in the
// current folder.
struct Options {
  int seconds = 10;
  std::string pictures;
  int picture = 1;
};

// Builds a window as the main window lays it out and runs the event loop for the given seconds. A
// tick observer records each tick's start and work time. Afterwards it prints the interval
// statistics and returns 0 when unmetPacingGoals finds nothing, 1 otherwise.
int check(int argc, char** argv, const Options& options) {
  using namespace tftsim;
  // The DisplayRequired object is held only while QApplication is constructed, then released.
  auto displayRequired = std::make_unique<DisplayRequired>("tftsim-pacing-check");
  QApplication application(argc, argv);
  displayRequired.reset();
  SimulationState.PictureNumber = options.picture;

  QWidget window;
  window.setWindowTitle("TFT");
  window.setFixedSize(800, 360);
  window.move(200, 200);
  // Placed as the main window places it: rows 300 to 359 fall below the window.
  DisplayArea area(&window);
  area.setGeometry(0, 60, 800, 360);
  LiveDisplay live(
      area, [](LiveDisplay& shown) { shown.makeSurfacesAndRecompute(); },
      [](const std::exception& error) { std::fprintf(stderr, "error: %s\n", error.what()); });

  std::vector<Clock::time_point> ticks;
  // Room for 1100 ticks a second plus 16, so the observer rarely reallocates mid-run. For example,
  // 10 s reserves 11,016 entries.
  ticks.reserve(static_cast<std::size_t>(options.seconds) * 1100 + 16);
  Clock::duration tickWork{};
  // Appends each tick's start time and adds up its work time. Both are captured by reference and
  // read only after the loop ends.
  live.setTickObserver([&](Clock::time_point start, Clock::duration work) {
    ticks.push_back(start);
    tickWork += work;
  });
  window.show();
  live.startTicking();
  FrameTimer& timer = live.frameTimer();

  // Both clocks start after setup and just before exec, so building the window is not counted.
  const double cpuStart = processCpuSeconds();
  const auto wallStart = Clock::now();
  // Quits the event loop after the run's length. For example, --seconds 10 gives 10,000 ms.
  QTimer::singleShot(options.seconds * 1000, &application, &QCoreApplication::quit);
  application.exec();
  const double cpu = processCpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
  // The pacing in use is read before stop().
  const FrameTimer::Pacing used = timer.currentPacing();
  live.stop();

  QScreen* screen = window.screen();
  const double refresh = milliseconds(timer.interval());
  std::printf("screen %s, refresh rate %.3f Hz reported, interval %.3f ms\n",
              screen ? qPrintable(screen->name()) : "?", screen ? screen->refreshRate() : 0.0,
              refresh);
  // Indexed by the enum's integer value, so this order must follow FrameTimer::Pacing.
  const char* const pacingNames[] = {"automatic", "timer", "swap"};
  const FrameTimer::Pacing asked = FrameTimer::pacingFromEnvironment();
  std::printf("pacing asked %s (TFTSIM_PACING), in use at the end %s\n",
              pacingNames[static_cast<int>(asked)], pacingNames[static_cast<int>(used)]);
  std::printf("%zu ticks, %zu presented, in %.2f s\n", ticks.size(),
              static_cast<std::size_t>(area.presentCount()), wall);
  // At least three ticks give at least two intervals to compare.
  if (ticks.size() < 3) {
    std::printf("too few ticks to judge\n");
    return 1;
  }
  std::vector<double> intervals;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    intervals.push_back(milliseconds(ticks[i] - ticks[i - 1]));
  }
  // The first-to-last span divided by the interval count equals the mean of the intervals. For
  // example, 601 ticks spanning 10,000 ms give 600 intervals of 16.667 ms.
  const double mean =
      milliseconds(ticks.back() - ticks.front()) / static_cast<double>(intervals.size());
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  // Takes index size*99/100 of the sorted intervals, clamped to the last element. For example, 600
  // intervals give index 594, and 50 intervals give index 49, the maximum.
  const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  const auto tooClose = std::count_if(intervals.begin(), intervals.end(),
                                      [&](double interval) { return interval < refresh / 2; });
  // A percentage of one core; it can exceed 100 when several threads work.
  const double cpuShare = 100.0 * cpu / wall;
  std::printf(
      "interval mean %.3f ms (%+.2f %%), min %.3f, 99th percentile %.3f ms (%.2f intervals), max "
      "%.3f\n",
      mean, 100.0 * (mean - refresh) / refresh, sorted.front(), p99, p99 / refresh, sorted.back());
  // Cast because count_if returns the iterator's difference type, whose printf format varies.
  std::printf("ticks closer than half an interval: %lld\n", static_cast<long long>(tooClose));
  std::printf("CPU %.2f s in %.2f s: %.1f %% of a core; tick work mean %.1f us\n", cpu, wall,
              cpuShare,
              std::chrono::duration<double, std::micro>(tickWork).count() /
                  static_cast<double>(ticks.size()));
  // The figures go in PacingFigures' field order: refresh, mean, p99, tooClose, cpu.
  const std::vector<std::string> unmet =
      unmetPacingGoals({refresh, mean, p99, static_cast<long long>(tooClose), cpuShare});
  std::string verdict = unmet.empty() ? "goal met" : "goal NOT met: ";
  for (std::size_t i = 0; i < unmet.size(); ++i) {
    // The unmet parts are joined with "; " after the "goal NOT met: " prefix.
    verdict += (i > 0 ? "; " : "") + unmet[i];
  }
  std::printf("%s\n", verdict.c_str());
  return unmet.empty() ? 0 : 1;
}

}  // namespace

// Parses the options and changes into the pictures folder before check runs, so that picture files
// named N.bmp resolve relative to it.
int main(int argc, char** argv) {
  using namespace tftsim;
  Options options;
  OptionParser parser("tftsim-pacing-check", kUsage);
  parser.value("--seconds", [&](const std::string& text) {
    options.seconds = parseInteger("--seconds", text, {1, 3600});
  });
  parser.value("--pictures", [&](const std::string& text) { options.pictures = text; });
  parser.value("--picture", [&](const std::string& text) {
    options.picture = parseInteger("--picture", text, {kPictureRange.min, kPictureRange.max});
  });
  int verdict = 0;
  const int status =
      runCommandLineProgram(parser, argc, argv, [&](const std::vector<std::string>& operands) {
        if (!operands.empty()) {
          // Any operand is a usage error, because the program takes options only.
          throw UsageError{"unexpected operand '" + operands.front() + "'"};
        }
        // An empty --pictures leaves the working directory unchanged. A failed chdir reports
        // strerror(errno) as a FileError.
        if (!options.pictures.empty() && chdir(options.pictures.c_str()) != 0) {
          throw FileError{"cannot use the folder " + options.pictures + ": " +
                          std::strerror(errno)};
        }
        verdict = check(argc, argv, options);
      });
  // A nonzero status from the runner (a usage or file error) wins; otherwise the result is check's
  // 0 or 1.
  return status != 0 ? status : verdict;
}
