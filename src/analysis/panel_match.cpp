#include "panel_match.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "core/drive_table.h"
#include "core/engine.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "core/work_sharing.h"
#include "step_response.h"

namespace tftsim {
namespace {

struct ModelledFigures {
  std::optional<double> responseMs;
  double overshootPercent = 0;
};

// As panelReport measures a transition: the initial response t(high) - t(low) and the overshoot.
ModelledFigures figuresOf(const StepResponse& step, const Measurement& measurement) {
  const int span = step.span();
  ModelledFigures figures;
  if (const std::optional<double> high = crossingTime(step, measurement.threshold.high(span))) {
    const double low = *crossingTime(step, measurement.threshold.low(span));
    figures.responseMs = framesToMs(*high - low, measurement.refreshRateHz);
  }
  figures.overshootPercent = 100.0 * overshootLevels(step) / span;
  return figures;
}

// Where within frame n the level passes `distance` spans from the frame's drive, as
// crossingInFrame does (step_response.cpp), operation for operation.
double crossingWithin(int n, int span, int before, int after, int drive, double distance) {
  if (after == drive) {
    return n - 1.0;
  }
  const double e0 = static_cast<double>(std::abs(drive - before)) / span;
  const double e1 = static_cast<double>(std::abs(drive - after)) / span;
  const double share = std::log(distance / e0) / std::log(e1 / e0);
  return (n - 1) + std::clamp(share, 0.0, 1.0);
}

// The distance from a drive of progress `drive` to the fraction, as distanceBelowDrive does.
double distanceBelow(int drive, int span, const Fraction& fraction) {
  const int beyond = drive - span;
  return beyond == 0 ? fraction.remainder()
                     : fraction.remainder() + static_cast<double>(beyond) / span;
}

// A frame of a walk: the progress before and after it and of its drive.
struct WalkedFrame {
  int n = 0;
  int before = 0;
  int after = 0;
  int drive = 0;
};

// The figures of figuresOf(stepResponse(entries, ...)) in one walk that stops where they are
// known. From frame 2 on every frame drives the target, and an entry lies between its current
// level and its drive, so the level moves from c(1) towards the target without passing it: the
// largest distance past the target is c(1)'s, and a level that stays stays for good.
// touchesBlack, when given, says whether the whole step meets an entry of BlackResponse: frame 1's
// or frame 2's, whose current level c(1) lies farthest from the target. `levels` is the panel's
// TransitionEntries or its whole LevelTable, which give the same entries.
template <class Levels>
ModelledFigures walkedFigures(const Levels& levels, const TransitionEntries& entries,
                              const MeasuredTransition& transition, int overdrive,
                              const Measurement& measurement, bool* touchesBlack = nullptr) {
  const int from = transition.from;
  const int to = transition.to;
  const bool rising = to > from;
  const int span = rising ? to - from : from - to;
  const auto towards = [&](int level) { return rising ? level - from : from - level; };
  const Fraction high = measurement.threshold.high(span);
  const Fraction low = measurement.threshold.low(span);
  const int firstDrive = driveLevel(overdrive, to, from);
  int level = levels.at(firstDrive, from);
  if (touchesBlack) {
    *touchesBlack = entries.dependsOnBlackResponse(firstDrive, from) ||
                    entries.dependsOnBlackResponse(to, level);
  }
  ModelledFigures figures;
  WalkedFrame frame{1, 0, towards(level), towards(firstDrive)};
  figures.overshootPercent = 100.0 * std::max(0, frame.after - span) / span;
  WalkedFrame lowFrame;
  for (;;) {
    if (lowFrame.n == 0 && low.reachedBy(frame.after, span)) {
      lowFrame = frame;
    }
    if (high.reachedBy(frame.after, span)) {
      const double highTime = crossingWithin(frame.n, span, frame.before, frame.after, frame.drive,
                                             distanceBelow(frame.drive, span, high));
      const double lowTime =
          crossingWithin(lowFrame.n, span, lowFrame.before, lowFrame.after, lowFrame.drive,
                         distanceBelow(lowFrame.drive, span, low));
      figures.responseMs = framesToMs(highTime - lowTime, measurement.refreshRateHz);
      return figures;
    }
    if (frame.n == StepResponse::kFrames) {
      return figures;
    }
    const int next = levels.at(to, level);
    if (next == level) {
      return figures;  // the level stays: no later frame reaches more
    }
    level = next;
    frame = WalkedFrame{frame.n + 1, frame.after, towards(level), span};
  }
}

// Past this many transitions a panel's whole table, built at once, is cheaper than its entries
// computed one at a time as the walks meet them.
constexpr std::size_t kWholeTableTransitions = 512;

const MeasuredTransition& transitionOf(const MeasuredTransition& transition) { return transition; }
const MeasuredTransition& transitionOf(const MeasuredTransition* transition) { return *transition; }

// Calls each(transition, figures, touchesBlack) for every transition, in their order, with the
// figures of the panel of `state` at the overdrive.
template <class Transitions, class Each>
void walkEach(const SimulationStateRecord& state, const Transitions& transitions, int overdrive,
              const Measurement& measurement, Each&& each) {
  const TransitionEntries entries(state);
  const auto walkThrough = [&](const auto& levels) {
    for (const auto& item : transitions) {
      const MeasuredTransition& transition = transitionOf(item);
      bool touchesBlack = false;
      const ModelledFigures figures =
          walkedFigures(levels, entries, transition, overdrive, measurement, &touchesBlack);
      each(transition, figures, touchesBlack);
    }
  };
  if (transitions.size() < kWholeTableTransitions) {
    walkThrough(entries);
  } else {
    // Every entry is written by the build.
    const std::unique_ptr<LevelTable> table = std::make_unique_for_overwrite<LevelTable>();
    BuildTransitionTableOnThisThread(state, *table);
    walkThrough(*table);
  }
}

double responseDifference(const std::optional<double>& modelled,
                          const std::optional<double>& measured) {
  if (modelled && measured) {
    return *modelled - *measured;
  }
  if (measured) {
    return *measured;  // the model never completes it: twice the measured time
  }
  if (modelled) {
    return -*modelled;  // the measured panel never does: twice the modelled time
  }
  return 0;
}

// The two sums of squares that make a cost, and how many terms each has.
class CostSum {
 public:
  void add(const MeasuredTransition& measured, const ModelledFigures& modelled) {
    const double response = responseDifference(modelled.responseMs, measured.responseMs);
    responseSquares_ += response * response;
    ++responses_;
    if (measured.overshootPercent) {
      const double overshoot = modelled.overshootPercent - *measured.overshootPercent;
      overshootSquares_ += overshoot * overshoot;
      ++overshoots_;
    }
  }
  double responseRms() const { return std::sqrt(responseSquares_ / responses_); }
  std::optional<double> overshootRms() const {
    return overshoots_ > 0 ? std::optional<double>(std::sqrt(overshootSquares_ / overshoots_))
                           : std::nullopt;
  }
  double cost() const {
    return responseRms() + kMsPerOvershootPercent * overshootRms().value_or(0);
  }

 private:
  double responseSquares_ = 0;
  double overshootSquares_ = 0;
  int responses_ = 0;
  int overshoots_ = 0;
};

PanelSetting realPanel(float grayResponse, float blackResponse, int overdrivePercent) {
  PanelSetting panel;
  panel.grayResponse = grayResponse;
  panel.blackResponse = blackResponse;
  panel.overdrivePercent = overdrivePercent;
  return panel;
}

const char* groupOf(const MeasuredTransition& transition) {
  if (transition.from == 0) {
    return "from black";
  }
  if (transition.to == 0) {
    return "to black";
  }
  return transition.to > transition.from ? "rises between grays" : "falls between grays";
}

std::vector<MatchGroup> groupsOf(const std::vector<MatchedTransition>& transitions) {
  std::vector<MatchGroup> groups;
  for (const char* name :
       {"rises between grays", "falls between grays", "from black", "to black"}) {
    MatchGroup group{name};
    double squares = 0;
    double sum = 0;
    for (const MatchedTransition& transition : transitions) {
      if (std::string(groupOf(transition.measured)) == name) {
        ++group.transitions;
        squares += transition.responseDifferenceMs * transition.responseDifferenceMs;
        sum += transition.responseDifferenceMs;
      }
    }
    if (group.transitions > 0) {
      group.responseRmsMs = std::sqrt(squares / group.transitions);
      group.meanDifferenceMs = sum / group.transitions;
      groups.push_back(group);
    }
  }
  return groups;
}

// The search's three values: GrayResponse and BlackResponse as doubles on their way to singles,
// and the overdrive.
struct Point {
  double gray = 0;
  double black = 0;
  int overdrive = 0;
};

// The grid: GrayResponse and BlackResponse in equal steps over 0.01..1, the overdrive in steps of
// 10 %; the sliders' own values join the responses (gridValues).
constexpr int kGrayCells = 48;
constexpr int kBlackCells = 16;
constexpr int kOverdriveStep = 10;
constexpr int kOverdriveCells = kOverdriveRange.max / kOverdriveStep + 1;
constexpr int kSeeds = 12;
// The refinement: each value in turn scanned at kScanPoints points across its bracket, the
// brackets narrowed kNarrowing times a round, to below kFinestStep.
constexpr int kScanPoints = 24;
constexpr double kNarrowing = 4;
constexpr double kFinestStep = 1e-7;

// Equal steps over 0.01..1 and the sliders' own values, so that a panel of slider positions, as
// a report of the model describes it, lies on the grid.
std::vector<double> gridValues(int cells, IntegerRange sliderRange) {
  std::vector<double> values;
  for (int i = 0; i < cells; ++i) {
    values.push_back(kLowestResponse + i * (1 - kLowestResponse) / (cells - 1));
  }
  for (int position = sliderRange.min; position <= sliderRange.max; ++position) {
    values.push_back(responseFromPosition(position, sliderRange));
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

float responseSingle(double value) {
  return std::clamp(static_cast<float>(value), static_cast<float>(kLowestResponse), 1.0f);
}

SimulationStateRecord stateOf(double gray, double black) {
  SimulationStateRecord state;
  state.GrayResponse = responseSingle(gray);
  state.BlackResponse = responseSingle(black);
  ComputeCoefficients(state);
  return state;
}

class Search {
 public:
  Search(const MeasuredPanel& measured, const Measurement& measurement,
         const std::function<void()>& poll)
      : measured_(measured), measurement_(measurement), poll_(poll) {}

  // May run on several threads at once.
  double cost(const Point& point) {
    polled();
    if (stopped()) return std::numeric_limits<double>::infinity();
    evaluations_.fetch_add(1, std::memory_order_relaxed);
    CostSum sum;
    walkEach(stateOf(point.gray, point.black), measured_.transitions, point.overdrive, measurement_,
             [&](const MeasuredTransition& transition, const ModelledFigures& figures, bool) {
               sum.add(transition, figures);
             });
    return sum.cost();
  }

  // The grid's costs for every BlackResponse at one GrayResponse and overdrive: the transitions
  // that never meet an entry of BlackResponse are measured once for all of them. Rows may run on
  // several threads at once, each with its own `dependent`.
  void blackRow(double gray, int overdrive, const std::vector<double>& blacks, double* costs,
                std::vector<const MeasuredTransition*>& dependent) {
    polled();
    if (stopped()) return;
    CostSum common;
    dependent.clear();
    walkEach(stateOf(gray, blacks.front()), measured_.transitions, overdrive, measurement_,
             [&](const MeasuredTransition& transition, const ModelledFigures& figures,
                 bool touchesBlack) {
               if (touchesBlack) {
                 dependent.push_back(&transition);
               } else {
                 common.add(transition, figures);
               }
             });
    for (std::size_t i = 0; i < blacks.size(); ++i) {
      evaluations_.fetch_add(1, std::memory_order_relaxed);
      CostSum sum = common;
      walkEach(stateOf(gray, blacks[i]), dependent, overdrive, measurement_,
               [&](const MeasuredTransition& transition, const ModelledFigures& figures, bool) {
                 sum.add(transition, figures);
               });
      costs[i] = sum.cost();
    }
  }

  // Each value in turn scanned across a bracket around the best point, the least cost kept (the
  // point itself on a tie), the brackets narrowed after each round, until the finest.
  std::pair<Point, double> refine(Point point, double cost, double grayBracket, double blackBracket,
                                  int overdriveBracket) {
    while (grayBracket >= kFinestStep || blackBracket >= kFinestStep) {
      for (int i = 0; i <= 2 * overdriveBracket && overdriveBracket > 0; ++i) {
        Point next = point;
        next.overdrive = std::clamp(point.overdrive - overdriveBracket + i, kOverdriveRange.min,
                                    kOverdriveRange.max);
        scan(next, point, cost);
      }
      for (int i = 0; i < kScanPoints; ++i) {
        Point next = point;
        next.gray = std::clamp(point.gray + grayBracket * (2.0 * i / (kScanPoints - 1) - 1),
                               kLowestResponse, 1.0);
        scan(next, point, cost);
      }
      for (int i = 0; i < kScanPoints; ++i) {
        Point next = point;
        next.black = std::clamp(point.black + blackBracket * (2.0 * i / (kScanPoints - 1) - 1),
                                kLowestResponse, 1.0);
        scan(next, point, cost);
      }
      grayBracket /= kNarrowing;
      blackBracket /= kNarrowing;
      overdriveBracket = overdriveBracket / 2;
    }
    return {point, cost};
  }

  std::int64_t evaluations() const { return evaluations_.load(); }
  /// Whether the caller's poll has stopped the search.
  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

 private:
  void scan(const Point& next, Point& best, double& bestCost) {
    const double nextCost = cost(next);
    if (nextCost < bestCost) {
      best = next;
      bestCost = nextCost;
    }
  }

  const MeasuredPanel& measured_;
  const Measurement& measurement_;
  // The caller's poll runs on the calling thread alone, which takes part in every shared job.
  // A poll that throws stops the helpers too: their work from then on is thrown away.
  void polled() const {
    if (poll_ && std::this_thread::get_id() == caller_) {
      try {
        poll_();
      } catch (...) {
        stopped_.store(true, std::memory_order_relaxed);
        throw;
      }
    }
  }

  const std::function<void()>& poll_;
  const std::thread::id caller_ = std::this_thread::get_id();
  std::atomic<std::int64_t> evaluations_{0};
  mutable std::atomic<bool> stopped_{false};
};

}  // namespace

Measurement measurementOf(const MeasuredPanel& measured, const Measurement& given) {
  Measurement measurement = given;
  if (measured.refreshRateHz) {
    measurement.refreshRateHz = *measured.refreshRateHz;
  }
  if (measured.threshold) {
    measurement.threshold = *measured.threshold;
  }
  if (measurement.threshold.kind() == Threshold::Kind::Levels) {
    const int levels = static_cast<int>(measurement.threshold.value());
    for (const MeasuredTransition& transition : measured.transitions) {
      const int span = std::abs(transition.to - transition.from);
      if (span <= 2 * levels) {
        throw MeasurementError("the transition " + std::to_string(transition.from) + " -> " +
                               std::to_string(transition.to) + " spans " + std::to_string(span) +
                               " levels; a tolerance of " + std::to_string(levels) +
                               " levels needs more than " + std::to_string(2 * levels));
      }
    }
  }
  return measurement;
}

double matchCost(const MeasuredPanel& measured, const Measurement& measurement, float grayResponse,
                 float blackResponse, int overdrivePercent) {
  SimulationStateRecord state;
  applyPanelSetting(realPanel(grayResponse, blackResponse, overdrivePercent), state);
  CostSum sum;
  walkEach(state, measured.transitions, overdrivePercent, measurement,
           [&](const MeasuredTransition& transition, const ModelledFigures& figures, bool) {
             sum.add(transition, figures);
           });
  return sum.cost();
}

PanelMatch panelMatchOf(const MeasuredPanel& measured, const Measurement& measurement,
                        const PanelSetting& panel) {
  checkSetting(panel);
  const LevelTable table = transitionTableFor(panel);
  PanelMatch match;
  match.panel = panel;
  match.measurement = measurement;
  CostSum sum;
  for (const MeasuredTransition& transition : measured.transitions) {
    const ModelledFigures figures = figuresOf(
        stepResponse(table, transition.from, transition.to, panel.overdrivePercent), measurement);
    sum.add(transition, figures);
    MatchedTransition matched;
    matched.measured = transition;
    matched.modelledResponseMs = figures.responseMs;
    matched.modelledOvershootPercent = figures.overshootPercent;
    matched.responseDifferenceMs = responseDifference(figures.responseMs, transition.responseMs);
    if (transition.overshootPercent) {
      matched.overshootDifferencePercent = figures.overshootPercent - *transition.overshootPercent;
    }
    match.transitions.push_back(matched);
  }
  match.costMs = sum.cost();
  match.responseRmsMs = sum.responseRms();
  match.overshootRmsPercent = sum.overshootRms();
  for (std::size_t i = 1; i < match.transitions.size(); ++i) {
    if (std::abs(match.transitions[i].responseDifferenceMs) >
        std::abs(match.transitions[match.worst].responseDifferenceMs)) {
      match.worst = i;
    }
  }
  match.groups = groupsOf(match.transitions);
  return match;
}

PanelMatch matchPanel(const MeasuredPanel& measured, const Measurement& measurement,
                      const MatchProgress& progress, const std::function<void()>& poll) {
  // The engine's threads: the grid's rows, then the seeds' refinements, shared over them.
  const int threads = std::min(modelEngine().threads(), Engine::machineThreads());
  WorkSharingPool::Lease sharing;
  if (threads > 2) sharing = WorkSharingPool::machine().lease();
  if (!sharing && threads > 1) sharing = WorkSharingPool::shared().lease();
  const int helpers = sharing ? std::min(threads - 1, sharing.get()->helpers()) : 0;
  Search search(measured, measurement, poll);
  const double grayStep = (1 - kLowestResponse) / (kGrayCells - 1);
  const double blackStep = (1 - kLowestResponse) / (kBlackCells - 1);
  const std::vector<double> grays = gridValues(kGrayCells, kGrayGrayRange);
  const std::vector<double> blacks = gridValues(kBlackCells, kBlackGrayRange);
  const int grayCells = static_cast<int>(grays.size());
  const int blackCells = static_cast<int>(blacks.size());
  std::vector<double> grid(static_cast<std::size_t>(grayCells) * blackCells * kOverdriveCells);
  const auto at = [&](int g, int b, int od) -> double& {
    return grid[(static_cast<std::size_t>(g) * kOverdriveCells + od) * blackCells + b];
  };
  const auto point = [&](int g, int b, int od) {
    return Point{grays[static_cast<std::size_t>(g)], blacks[static_cast<std::size_t>(b)],
                 od * kOverdriveStep};
  };
  // The work told: the grid's rows, then a row's worth for each seed refined.
  const int rows = grayCells * kOverdriveCells;
  const int total = rows + kSeeds * kOverdriveCells;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> rowsDone{0};
  auto rowsOn = [&](int, int end, auto&& next) {
    std::vector<const MeasuredTransition*> dependent;
    for (int row = next(); row < end && !search.stopped(); row = next()) {
      const int g = row / kOverdriveCells;
      const int od = row % kOverdriveCells;
      search.blackRow(point(g, 0, od).gray, od * kOverdriveStep, blacks, &at(g, 0, od), dependent);
      const int done = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
      if (progress && std::this_thread::get_id() == caller) progress(done, total);
    }
  };
  std::atomic<int> nextRow{0};
  const auto takeRow = [&] { return nextRow.fetch_add(1, std::memory_order_relaxed); };
  if (helpers > 0) {
    sharing.get()->run(
        helpers + 1, [&](int i) { rowsOn(i, rows, takeRow); }, helpers);
  } else {
    rowsOn(0, rows, takeRow);
  }
  // The seeds: the grid's local minima, the least first (the first in the grid's order on a tie).
  struct Seed {
    double cost;
    int g, b, od;
  };
  std::vector<Seed> seeds;
  for (int g = 0; g < grayCells; ++g) {
    for (int b = 0; b < blackCells; ++b) {
      for (int od = 0; od < kOverdriveCells; ++od) {
        const double cost = at(g, b, od);
        bool least = true;
        for (int dg = -1; dg <= 1 && least; ++dg) {
          for (int db = -1; db <= 1 && least; ++db) {
            for (int dod = -1; dod <= 1 && least; ++dod) {
              const int ng = g + dg, nb = b + db, nod = od + dod;
              if (ng < 0 || ng >= grayCells || nb < 0 || nb >= blackCells || nod < 0 ||
                  nod >= kOverdriveCells || (dg == 0 && db == 0 && dod == 0)) {
                continue;
              }
              least = at(ng, nb, nod) >= cost;
            }
          }
        }
        if (least) {
          seeds.push_back({cost, g, b, od});
        }
      }
    }
  }
  std::stable_sort(seeds.begin(), seeds.end(),
                   [](const Seed& a, const Seed& b) { return a.cost < b.cost; });
  if (seeds.size() > kSeeds) {
    seeds.resize(kSeeds);
  }
  // Each seed refined on its own, on whichever thread; the least cost kept in the seeds' order,
  // the first on a tie, as one thread would.
  std::vector<std::pair<Point, double>> refined(seeds.size());
  std::atomic<int> seedsDone{0};
  const auto refineSeed = [&](int i) {
    const Seed& seed = seeds[static_cast<std::size_t>(i)];
    refined[static_cast<std::size_t>(i)] = search.refine(point(seed.g, seed.b, seed.od), seed.cost,
                                                         grayStep, blackStep, kOverdriveStep);
    const int done = seedsDone.fetch_add(1, std::memory_order_relaxed) + 1;
    if (progress && std::this_thread::get_id() == caller) {
      progress(rows + done * kOverdriveCells, total);
    }
  };
  const int seedCount = static_cast<int>(seeds.size());
  if (helpers > 0) {
    sharing.get()->run(seedCount, refineSeed, helpers);
  } else {
    for (int i = 0; i < seedCount; ++i) refineSeed(i);
  }
  Point best;
  double bestCost = std::numeric_limits<double>::infinity();
  for (const auto& [found, cost] : refined) {
    if (cost < bestCost) {
      best = found;
      bestCost = cost;
    }
  }
  if (progress) progress(total, total);
  PanelSetting found =
      realPanel(responseSingle(best.gray), responseSingle(best.black), best.overdrive);
  // Its responses are those of the measurement's refreshes: a panel set in time, as its file says.
  found.setAtHz = measurement.refreshRateHz;
  PanelMatch match = panelMatchOf(measured, measurement, found);
  match.evaluations = search.evaluations();
  return match;
}

}  // namespace tftsim
