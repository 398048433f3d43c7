// The model's recompute against the literal port of the same steps, on one fixed picture.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/motion_simulation.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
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

// The floor of the frame sequence: its 900,000 table look-ups and nothing else, on one thread.
// 7,500 groups of eight independent chains (the picture's 60,000 pixels) run fifteen steps each,
// each step reading the group's eight targets with one load from a 300 x 200 byte array (the
// three planes' rows by the columns), as the frame sequence reads them. Every recompute figure
// is quoted as a ratio to this one.
void BM_LookupFloor(benchmark::State& bench) {
  auto state = startUpSettings();
  Outputs out;
  coreRecompute(state, out);
  constexpr int kGroups = 300 * 200 / 8;
  constexpr int kFrames = 15;
  const Level* table = out.table.entries.data();
  const Level* targets = fixedPicture().levels.data();  // 60,000 bytes
  std::vector<Level> levels(300 * 200);
  for (auto _ : bench) {
    // Frame k of group g reads the eight bytes 25 k groups further on, wrapped; the offsets move
    // with the groups, so no division slows the loop.
    std::size_t offset[kFrames];
    for (int k = 0; k < kFrames; ++k) offset[k] = std::size_t{8} * ((25 * k) % kGroups);
    for (int g = 0; g < kGroups; ++g) {
      unsigned level[8];
      for (int i = 0; i < 8; ++i) level[i] = targets[8 * g + i];
      for (int k = 0; k < kFrames; ++k) {
        std::uint64_t word;
        std::memcpy(&word, targets + offset[k], sizeof word);
        for (int i = 0; i < 8; ++i) {
          level[i] = table[((word >> (8 * i)) & 0xFF) << 8 | level[i]];
        }
        offset[k] = offset[k] + 8 == std::size_t{8} * kGroups ? 0 : offset[k] + 8;
      }
      for (int i = 0; i < 8; ++i) levels[8 * g + i] = static_cast<Level>(level[i]);
    }
    benchmark::DoNotOptimize(levels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LookupFloor);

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
// refresh (5 columns) and, as a strobed backlight does, for half of it (2.5 columns, the share of
// the third added in double). The second should cost at most 1.5 times the first.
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

void BM_LiteralRecompute(benchmark::State& bench) {
  auto state = startUpSettings();
  Outputs out;
  for (auto _ : bench) {
    literalRecompute(state, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_LiteralRecompute);

}  // namespace
}  // namespace tftsim
