// The model's recompute against the literal port of the same steps, on one fixed picture.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "core/drive_table.h"
#include "core/engine.h"
#include "core/motion_simulation.h"
#include "core/picture_planes.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "core/work_sharing.h"
#include "median.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

SimulationStateRecord startUpSettings() {
  SimulationStateRecord state;
  state.GrayResponse = responseFromPosition(7, kGrayGrayRange);
  state.BlackResponse = responseFromPosition(8, kBlackGrayRange);
  state.Speed = 5;
  return state;
}

const ColourPlanes& fixedPicture() {
  static const ColourPlanes picture = [] {
    ColourPlanes planes;
    std::mt19937 random(2024);
    for (auto& level : planes.levels) level = static_cast<Level>(random());
    return planes;
  }();
  return picture;
}

struct Outputs {
  LevelTable table;
  ColourPlanes displayed;
  ColourPlanes perceived;
  bool operator==(const Outputs&) const = default;
};

void coreRecompute(SimulationStateRecord& state, Outputs& out) {
  ComputeCoefficients(state);
  BuildTransitionTable(state, out.table);
  SimulateMotion(fixedPicture(), out.table, state.Speed, out.displayed, out.perceived);
}

void literalRecompute(SimulationStateRecord& state, Outputs& out) {
  literal::computeCoefficients(state);
  literal::buildTransitionTable(state, out.table);
  literal::simulateMotion(fixedPicture(), out.table, state.Speed, out.displayed, out.perceived);
}

// Both recomputes must give the same bytes, or their times compare nothing.
bool resultsAgree() {
  auto a = startUpSettings(), b = startUpSettings();
  Outputs fast, slow;
  coreRecompute(a, fast);
  literalRecompute(b, slow);
  return fast == slow;
}

// The floor of the frame sequence: its 900,000 table look-ups and nothing else. The targets are
// a 300 x 200 byte array (the three planes' 100 rows by the 200 columns, row by row); each row is
// 25 groups of eight columns, eight independent chains that run fifteen steps, frame k reading the
// eight targets k groups further along the row (wrapped) with one load. 7,500 groups, 120
// look-ups each. Every recompute figure is quoted as a ratio to the one-thread floor.
void lookUpRows(const Level* table, const Level* targets, Level* levels, int firstRow, int endRow) {
  constexpr int kGroupsInRow = 25;
  constexpr int kFrames = 15;
  for (int group = 0; group < kGroupsInRow; ++group) {
    const Level* frame[kFrames];
    for (int k = 0; k < kFrames; ++k) frame[k] = targets + 8 * ((group + k) % kGroupsInRow);
    for (int row = firstRow; row < endRow; ++row) {
      unsigned level[8];
      for (int i = 0; i < 8; ++i) level[i] = targets[200 * row + 8 * group + i];
      for (int k = 0; k < kFrames; ++k) {
        std::uint64_t bytes;
        std::memcpy(&bytes, frame[k] + 200 * row, sizeof bytes);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
          // Target i into bits 8..15: the row of its entries.
          const unsigned targetHigh =
              static_cast<unsigned>(i == 0 ? bytes << 8 : bytes >> (8 * (i - 1))) & 0xFF00u;
          level[i] = table[targetHigh | level[i]];
        }
      }
      for (int i = 0; i < 8; ++i) levels[200 * row + 8 * group + i] = static_cast<Level>(level[i]);
    }
  }
}

void lookupFloor(benchmark::State& bench, bool twoThreads) {
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  const Level* table = out.table.entries.data();
  const Level* targets = fixedPicture().levels.data();  // 60,000 bytes
  std::vector<Level> levels(300 * 200);
  for (auto _ : bench) {
    if (twoThreads) {
      WorkSharing::shared().run(2, [&](int half) {
        lookUpRows(table, targets, levels.data(), half == 0 ? 0 : 150, half == 0 ? 150 : 300);
      });
    } else {
      lookUpRows(table, targets, levels.data(), 0, 300);
    }
    benchmark::DoNotOptimize(levels.data());
    benchmark::ClobberMemory();
  }
}
void BM_LookupFloor(benchmark::State& bench) { lookupFloor(bench, false); }
BENCHMARK(BM_LookupFloor);
// The same look-ups, half on each core: how far the machine's two cores scale the floor.
void BM_LookupFloorTwoThreads(benchmark::State& bench) { lookupFloor(bench, true); }
BENCHMARK(BM_LookupFloorTwoThreads);

// The frame sequence and the integration of the whole picture on the calling thread alone.
void BM_SimulateMotionOneThread(benchmark::State& bench) {
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  for (auto _ : bench) {
    SimulateMotionOnOneThread(fixedPicture(), out.table, 5, out.displayed, out.perceived);
    benchmark::DoNotOptimize(out.perceived);
  }
}
BENCHMARK(BM_SimulateMotionOneThread);

void BM_BuildTransitionTable(benchmark::State& bench) {
  auto state = startUpSettings();
  ComputeCoefficients(state);
  LevelTable table;
  for (auto _ : bench) {
    BuildTransitionTable(state, table);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_BuildTransitionTable);

void BM_SimulateMotion(benchmark::State& bench) {
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  for (auto _ : bench) {
    SimulateMotion(fixedPicture(), out.table, 5, out.displayed, out.perceived);
    benchmark::DoNotOptimize(out.perceived);
  }
}
BENCHMARK(BM_SimulateMotion);

// The motion integration alone on the whole picture, at speed 5: with the light on for the whole
// refresh (5 columns) and, as a strobed backlight does, for half of it (2.5 columns, a share of
// the third) and for 53.7 % (2.685 columns), where some roots come near a half and are computed
// again in double. The strobed ones should cost at most 1.5 times the first.
void integrationAtDuty(benchmark::State& bench, double duty) {
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  for (auto _ : bench) {
    IntegrateMotion(out.displayed, 5, duty, out.perceived);
    benchmark::DoNotOptimize(out.perceived);
  }
}
void BM_IntegrateMotion(benchmark::State& bench) { integrationAtDuty(bench, 100); }
BENCHMARK(BM_IntegrateMotion);
void BM_IntegrateMotionHalfDuty(benchmark::State& bench) { integrationAtDuty(bench, 50); }
BENCHMARK(BM_IntegrateMotionHalfDuty);
void BM_IntegrateMotionUnevenDuty(benchmark::State& bench) { integrationAtDuty(bench, 53.7); }
BENCHMARK(BM_IntegrateMotionUnevenDuty);

// The same three, interleaved: each iteration times the held integration and then the two
// strobed ones, so that a slow spell of this shared machine slows them alike. The counters are
// the medians of the strobed ones' ratios to the held one of the same iteration.
void BM_StrobedIntegrationAgainstHeld(benchmark::State& bench) {
  using Clock = std::chrono::steady_clock;
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  std::vector<double> half, uneven;
  auto timed = [&](double duty) {
    const auto begin = Clock::now();
    IntegrateMotion(out.displayed, 5, duty, out.perceived);
    benchmark::DoNotOptimize(out.perceived);
    return std::chrono::duration<double>(Clock::now() - begin).count();
  };
  for (auto _ : bench) {
    const double held = timed(100);
    half.push_back(timed(50) / held);
    uneven.push_back(timed(53.7) / held);
  }
  bench.counters["half_duty"] = median(half);
  bench.counters["uneven_duty"] = median(uneven);
}
BENCHMARK(BM_StrobedIntegrationAgainstHeld)->MinTime(1.0);

void BM_CoreRecompute(benchmark::State& bench) {
  if (!resultsAgree()) {
    bench.SkipWithError("the core and the literal port disagree");
    return;
  }
  auto state = startUpSettings();
  Outputs out;
  for (auto _ : bench) {
    coreRecompute(state, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_CoreRecompute);

// Returns once the helper thread is awake: a job of two chunks, each waiting for the other.
void wakeHelper() {
  std::atomic<int> started{0};
  WorkSharing::shared().run(2, [&](int) {
    ++started;
    while (started.load() < 2) {
    }
  });
}

// The recompute against the floor, interleaved: each iteration times one floor run and one of
// each recompute right after it, so that a slow spell of this shared machine slows them alike:
// a recompute after a response change (the table built anew) and one after a Speed or picture
// change (the table reused), in turns first, so that neither always finds the caches as the floor
// left them. The counters are the medians of the ratios to the floor of the same iteration.
void BM_CoreRecomputeAgainstFloor(benchmark::State& bench) {
  using Clock = std::chrono::steady_clock;
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  const Level* targets = fixedPicture().levels.data();
  std::vector<Level> levels(300 * 200);
  std::vector<double> built, reused;
  bool builtFirst = true;
  for (auto _ : bench) {
    const auto start = Clock::now();
    lookUpRows(out.table.entries.data(), targets, levels.data(), 0, 300);
    const double floor = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(levels.data());
    // The floor left the helper idle long enough to sleep; in back-to-back recomputes it is
    // awake when one starts.
    wakeHelper();
    auto timed = [&](auto recompute) {
      const auto begin = Clock::now();
      recompute();
      benchmark::DoNotOptimize(out);
      return std::chrono::duration<double>(Clock::now() - begin).count() / floor;
    };
    auto withNewTable = [&] { coreRecompute(state, out); };
    auto withSameTable = [&] {
      ComputeCoefficients(state);
      SimulateMotion(fixedPicture(), *modelEngine().transitionTableFor(state), state.Speed,
                     out.displayed, out.perceived);
    };
    if (builtFirst) {
      built.push_back(timed(withNewTable));
      reused.push_back(timed(withSameTable));
    } else {
      reused.push_back(timed(withSameTable));
      built.push_back(timed(withNewTable));
    }
    builtFirst = !builtFirst;
  }
  bench.counters["new_responses"] = median(built);
  bench.counters["same_responses"] = median(reused);
}
BENCHMARK(BM_CoreRecomputeAgainstFloor)->MinTime(2.0);

// A recompute after a millisecond without work, as the window's recomputes come: the helper
// thread has gone to sleep, and waking it takes long on a virtual machine.
// A recompute with an overdrive of 100 % against one without, interleaved: each iteration times
// one of each, in turns, and the counter is the median of their ratios. Both run as the window
// runs them, through the engine on the program's table, built again each time: the drive table
// depends on the overdrive alone, and the engine keeps it and the first frame's composed table
// while the responses stay (a change of speed, duty, picture or overdrive). `uncomposed` is the
// same overdriven recompute with both drive planes made, as a run whose responses are new to the
// engine goes, against the same plain one.
void BM_OverdrivenRecomputeAgainstPlain(benchmark::State& bench) {
  using Clock = std::chrono::steady_clock;
  auto state = startUpSettings();
  Outputs out;
  Engine& engine = modelEngine();
  const std::shared_ptr<const LevelTable> drive = engine.driveTableFor(100);
  const auto recompute = [&](const std::shared_ptr<const LevelTable>& driveTable) {
    ComputeCoefficients(state);
    BuildTransitionTable(state, out.table);
    const PanelTables tables{std::shared_ptr<const LevelTable>(std::shared_ptr<void>(), &out.table),
                             driveTable};
    engine.run(fixedPicture(), tables, MotionSetting{state.Speed}, out.displayed, out.perceived);
  };
  auto overdriven = [&] { recompute(drive); };
  auto plain = [&] { recompute(nullptr); };
  auto uncomposed = [&] {
    ComputeCoefficients(state);
    BuildTransitionTable(state, out.table);
    // As the engine runs it: its drive table's overdrive known, no composed table yet.
    SimulateMotion(fixedPicture(), out.table, state.Speed, out.displayed, out.perceived, kFullDuty,
                   drive.get(), {}, 2, nullptr, 100);
  };
  auto timed = [&](auto run) {
    const auto begin = Clock::now();
    run();
    benchmark::DoNotOptimize(out);
    return std::chrono::duration<double>(Clock::now() - begin).count();
  };
  plain();
  overdriven();
  std::vector<double> ratios, uncomposedRatios;
  bool plainFirst = true;
  for (auto _ : bench) {
    double plainTime = 0;
    double overdrivenTime = 0;
    double uncomposedTime = 0;
    if (plainFirst) {
      plainTime = timed(plain);
      overdrivenTime = timed(overdriven);
      uncomposedTime = timed(uncomposed);
    } else {
      uncomposedTime = timed(uncomposed);
      overdrivenTime = timed(overdriven);
      plainTime = timed(plain);
    }
    plainFirst = !plainFirst;
    ratios.push_back(overdrivenTime / plainTime);
    uncomposedRatios.push_back(uncomposedTime / plainTime);
  }
  bench.counters["ratio"] = median(ratios);
  bench.counters["uncomposed"] = median(uncomposedRatios);
}
BENCHMARK(BM_OverdrivenRecomputeAgainstPlain)->MinTime(2.0);

void BM_CoreRecomputeAfterPause(benchmark::State& bench) {
  auto state = startUpSettings();
  Outputs out;
  for (auto _ : bench) {
    bench.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bench.ResumeTiming();
    coreRecompute(state, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_CoreRecomputeAfterPause);

void BM_LiteralRecompute(benchmark::State& bench) {
  auto state = startUpSettings();
  Outputs out;
  for (auto _ : bench) {
    literalRecompute(state, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_LiteralRecompute);

// One job of two empty chunks: the cost of handing work to the helper thread while it is awake
// (jobs back to back), and after it has gone to sleep (a millisecond without work), as a
// recompute in the window after a pause finds it.
void BM_HandOver(benchmark::State& bench) {
  const bool afterSleep = bench.range(0) != 0;
  for (auto _ : bench) {
    if (afterSleep) {
      bench.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      bench.ResumeTiming();
    }
    wakeHelper();
  }
}
BENCHMARK(BM_HandOver)->ArgName("asleep")->Arg(0)->Arg(1);

// Planes of any size, of random levels.
PicturePlanes randomPlanes(PlaneSize size) {
  PicturePlanes planes(size);
  std::mt19937 random(2024);
  for (auto& level : planes.levels()) level = static_cast<Level>(random());
  return planes;
}

// The processor time that work takes: of the calling thread, or of the whole process (both
// threads). Unlike the time on the clock it does not count the time that other programs of this
// shared machine take the cores, which would favour a run short enough to fit between them.
double cpuSecondsOf(const std::function<void()>& work, bool wholeProcess) {
  const clockid_t clock = wholeProcess ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID;
  timespec begin{}, end{};
  clock_gettime(clock, &begin);
  work();
  clock_gettime(clock, &end);
  return static_cast<double>(end.tv_sec - begin.tv_sec) +
         static_cast<double>(end.tv_nsec - begin.tv_nsec) * 1e-9;
}

double secondsOf(const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  const auto begin = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

// The frame sequence and the integration over planes of any size against the floor, interleaved,
// on one thread (argument 1) or two (2): each iteration times a batch of the floor's 900,000
// look-ups, a batch of the window's 200 x 100, a 3840 x 2160 picture at speed 5, and a batch of
// the floor again. The counters are
// medians over the iterations:
// - small_per_lookup, large_per_lookup: the cost of one look-up of the whole run (15 a pixel and
//   plane, the integration included) at 200 x 100 and at 3840 x 2160, as a ratio to one of the
//   floor's on as many threads, in processor time;
// - large_per_pixel: the processor time of a pixel at 3840 x 2160 as a ratio to one at 200 x 100;
// - speedup_vs_floor: on two threads, the run's speed-up on the clock over one thread at
//   3840 x 2160 as a ratio to the floor's speed-up over one thread.
void BM_AnySizeAgainstFloor(benchmark::State& bench) {
  const bool twoThreads = bench.range(0) == 2;
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  const LevelTable& table = out.table;
  const Level* targets = fixedPicture().levels.data();
  std::vector<Level> levels(300 * 200);
  const PicturePlanes small = randomPlanes({200, 100});
  const PicturePlanes large = randomPlanes({3840, 2160});
  // Outputs of each size of their own, made before the timing: a run into planes of another size
  // would make them anew, and time their first touch rather than the model.
  struct PlanesOut {
    PicturePlanes displayed, perceived;
  };
  PlanesOut smallOut{PicturePlanes(small.size()), PicturePlanes(small.size())};
  PlanesOut largeOut{PicturePlanes(large.size()), PicturePlanes(large.size())};
  auto floorWork = [&](bool two) {
    return [&, two] {
      if (two) {
        WorkSharing::shared().run(2, [&](int half) {
          lookUpRows(table.entries.data(), targets, levels.data(), half == 0 ? 0 : 150,
                     half == 0 ? 150 : 300);
        });
      } else {
        lookUpRows(table.entries.data(), targets, levels.data(), 0, 300);
      }
      benchmark::DoNotOptimize(levels.data());
    };
  };
  auto runWork = [&](const PicturePlanes& source, bool two) {
    PlanesOut& o = &source == &small ? smallOut : largeOut;
    return [&, two] {
      if (two) {
        SimulateMotion(source, table, 5, o.displayed, o.perceived);
      } else {
        SimulateMotionOnOneThread(source, table, 5, o.displayed, o.perceived);
      }
      benchmark::DoNotOptimize(o.perceived.levels().data());
    };
  };
  // The median of a few runs of something short.
  auto medianOf = [&](auto time) {
    std::vector<double> runs;
    for (int i = 0; i < 9; ++i) runs.push_back(time());
    return median(runs);
  };
  // The processor time of one run, from a batch of them: the process's clock counts a thread on
  // another core only when the scheduler looks, at its tick, so a run of less than a few ticks
  // would miss most of the helper's share.
  auto cpu = [&](const std::function<void()>& work, int runs = 1) {
    return cpuSecondsOf(
               [&] {
                 for (int i = 0; i < runs; ++i) work();
               },
               twoThreads) /
           runs;
  };
  constexpr int kBatch = 100;  // about 40 ms of the floor or the window's planes
  constexpr double kFloorLookups = 900'000;
  const double smallLookups = 3.0 * 200 * 100 * 15;
  const double largeLookups = 3.0 * 3840 * 2160 * 15;
  std::vector<double> smallRatio, largeRatio, perPixel, speedup;
  for (auto _ : bench) {
    const double floorBefore = cpu(floorWork(twoThreads), kBatch);
    const double smallTime = cpu(runWork(small, twoThreads), kBatch);
    const double largeTime = cpu(runWork(large, twoThreads));
    const double floorAfter = cpu(floorWork(twoThreads), kBatch);
    const double floorPerLookup = (floorBefore + floorAfter) / 2 / kFloorLookups;
    smallRatio.push_back(smallTime / smallLookups / floorPerLookup);
    largeRatio.push_back(largeTime / largeLookups / floorPerLookup);
    perPixel.push_back((largeTime / largeLookups) / (smallTime / smallLookups));
    if (twoThreads) {
      const double floorOne = medianOf([&] { return secondsOf(floorWork(false)); });
      const double floorTwo = medianOf([&] { return secondsOf(floorWork(true)); });
      const double largeOne = secondsOf(runWork(large, false));
      const double largeTwo = secondsOf(runWork(large, true));
      speedup.push_back((largeOne / largeTwo) / (floorOne / floorTwo));
    }
  }
  bench.counters["small_per_lookup"] = median(smallRatio);
  bench.counters["large_per_lookup"] = median(largeRatio);
  bench.counters["large_per_pixel"] = median(perPixel);
  if (twoThreads) bench.counters["speedup_vs_floor"] = median(speedup);
}
BENCHMARK(BM_AnySizeAgainstFloor)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Planes of any size on every hardware thread against one thread, interleaved, at 3840 x 2160
// (argument 4) or 7680 x 4320 (8): each iteration runs the large picture and a 1920 x 1080 one
// at speed 16 on one thread and on every thread, on the clock. The counters are medians:
// - speedup: the large picture's one-thread time over its every-thread time;
// - cores: the hardware threads, for reading the speed-up against;
// - per_pixel_one, per_pixel_all: the large picture's time a pixel as a ratio to 1920 x 1080's,
//   on one thread and on every thread.
void BM_AnySizeOnEveryCore(benchmark::State& bench) {
  const int k = static_cast<int>(bench.range(0));
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  const LevelTable& table = out.table;
  const PicturePlanes large = randomPlanes({960 * k, 540 * k});
  const PicturePlanes full = randomPlanes({1920, 1080});
  PicturePlanes largeShown(large.size()), largeSeen(large.size());
  PicturePlanes fullShown(full.size()), fullSeen(full.size());
  const int all = Engine::machineThreads();
  auto run = [&](const PicturePlanes& source, PicturePlanes& shown, PicturePlanes& seen,
                 int threads) {
    return secondsOf([&] {
      SimulateMotion(source, table, 16, shown, seen, kFullDuty, nullptr, {}, threads);
      benchmark::DoNotOptimize(seen.levels().data());
    });
  };
  const double pixelRatio =
      static_cast<double>(large.size().width) * large.size().height / (1920.0 * 1080.0);
  std::vector<double> speedup, perPixelOne, perPixelAll;
  for (auto _ : bench) {
    const double largeOne = run(large, largeShown, largeSeen, 1);
    const double fullOne = run(full, fullShown, fullSeen, 1);
    const double largeAll = run(large, largeShown, largeSeen, all);
    const double fullAll = run(full, fullShown, fullSeen, all);
    speedup.push_back(largeOne / largeAll);
    perPixelOne.push_back(largeOne / pixelRatio / fullOne);
    perPixelAll.push_back(largeAll / pixelRatio / fullAll);
  }
  bench.counters["speedup"] = median(speedup);
  bench.counters["cores"] = all;
  bench.counters["per_pixel_one"] = median(perPixelOne);
  bench.counters["per_pixel_all"] = median(perPixelAll);
}
BENCHMARK(BM_AnySizeOnEveryCore)
    ->ArgName("k")
    ->Arg(4)
    ->Arg(8)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// The one-thread frame sequence of the window's fixed-size planes against the floor,
// interleaved: the counter is the median of the ratios of one run to one floor run before it.
void BM_SimulateMotionOneThreadAgainstFloor(benchmark::State& bench) {
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  const Level* targets = fixedPicture().levels.data();
  std::vector<Level> levels(300 * 200);
  std::vector<double> ratios;
  for (auto _ : bench) {
    const double floor = secondsOf([&] {
      lookUpRows(out.table.entries.data(), targets, levels.data(), 0, 300);
      benchmark::DoNotOptimize(levels.data());
    });
    const double run = secondsOf([&] {
      SimulateMotionOnOneThread(fixedPicture(), out.table, 5, out.displayed, out.perceived);
      benchmark::DoNotOptimize(out.perceived);
    });
    ratios.push_back(run / floor);
  }
  bench.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_SimulateMotionOneThreadAgainstFloor)->MinTime(1.0);

// A run at 3840 x 2160 and the speed of the usual motion test, as tftsim-render --size makes it.
void BM_SimulateMotion4k(benchmark::State& bench) {
  const LevelTable table = transitionTableFor({7, 8});
  const PicturePlanes source = randomPlanes({3840, 2160});
  PicturePlanes displayed, perceived;
  for (auto _ : bench) {
    SimulateMotion(source, table, static_cast<int>(bench.range(0)), displayed, perceived);
    benchmark::DoNotOptimize(perceived.levels().data());
  }
  bench.SetItemsProcessed(bench.iterations() * 3840 * 2160);
}
BENCHMARK(BM_SimulateMotion4k)->ArgName("speed")->Arg(16)->Arg(1000)->Unit(benchmark::kMillisecond);

// A run with a strobe phase against the same strobed run without one, on the window's planes on
// one thread, in turns: the phased integration samples each column's curve, so its cost grows
// with the integrated width; `ratio` is the median of the phased run's time over the other's.
void BM_PhasedRunAgainstStrobed(benchmark::State& bench) {
  using Clock = std::chrono::steady_clock;
  PicturePlanes source(kWindowPlaneSize);
  std::mt19937 random(5);
  for (Level& level : source.levels()) level = static_cast<Level>(random());
  ModelSetting strobed;
  strobed.motion.dutyPercent = 20;
  strobed.motion.speed = static_cast<int>(bench.range(0));
  ModelSetting phased = strobed;
  phased.motion.strobePhasePercent = 80;
  phased.motion.scanOutPercent = 90;
  PictureRendering out;
  const RunControl oneThread{.progress = {}, .threads = 1};
  auto timed = [&](const ModelSetting& setting) {
    const auto begin = Clock::now();
    modelEngine().run(source, setting, out, oneThread);
    benchmark::DoNotOptimize(out.perceived);
    return std::chrono::duration<double>(Clock::now() - begin).count();
  };
  std::vector<double> ratios;
  for (auto _ : bench) {
    const double plain = timed(strobed);
    ratios.push_back(timed(phased) / plain);
  }
  bench.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_PhasedRunAgainstStrobed)->ArgName("speed")->Arg(5)->Arg(10)->MinTime(0.5);

// One run of the engine at 1920 x 1080 at the default setting on its threads, the tables and
// the results' planes made before the timing, as Python's simulate(..., out=...) finds them from
// its second call on: that call's yardstick in bench/python_bench.py, on the same levels.
void BM_EngineRunFullHd(benchmark::State& bench) {
  const PicturePlanes source = randomPlanes({1920, 1080});
  PictureRendering rendering;
  Engine& engine = modelEngine();
  engine.run(source, ModelSetting{}, rendering);
  for (auto _ : bench) {
    engine.run(source, ModelSetting{}, rendering);
    benchmark::DoNotOptimize(rendering.perceived.levels().data());
  }
}
BENCHMARK(BM_EngineRunFullHd)->Unit(benchmark::kMillisecond);

// Motion along the columns against motion along the rows at 3840 x 2160 and speed 16, in turns
// in every iteration: a run right, down, up and left, on one thread (argument 1) in its processor
// time, or on every hardware thread (0) on the clock. The counters are the medians of each
// direction's time over the right-moving run's of the same iteration (down_to_right, the
// vertical run's cost; at most 1.2 is the goal).
void BM_DirectionsAgainstRight4k(benchmark::State& bench) {
  const bool oneThread = bench.range(0) == 1;
  const int threads = oneThread ? 1 : Engine::machineThreads();
  const LevelTable table = transitionTableFor({7, 8});
  const PicturePlanes source = randomPlanes({3840, 2160});
  PicturePlanes displayed(source.size()), perceived(source.size());
  auto timeOf = [&](Direction direction) {
    auto run = [&] {
      SimulateMotionInDirection(direction, source, table, 16, displayed, perceived, kFullDuty,
                                nullptr, {}, threads);
      benchmark::DoNotOptimize(perceived.levels().data());
    };
    return oneThread ? cpuSecondsOf(run, false) : secondsOf(run);
  };
  timeOf(Direction::Down);  // every plane's pages touched before the timing
  std::vector<double> down, up, left;
  for (auto _ : bench) {
    const double right = timeOf(Direction::Right);
    down.push_back(timeOf(Direction::Down) / right);
    up.push_back(timeOf(Direction::Up) / right);
    left.push_back(timeOf(Direction::Left) / right);
  }
  bench.counters["down_to_right"] = median(down);
  bench.counters["up_to_right"] = median(up);
  bench.counters["left_to_right"] = median(left);
}
BENCHMARK(BM_DirectionsAgainstRight4k)
    ->ArgName("one_thread")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tftsim
