/*
 * Works out strobe crosstalk from step responses. stepLevelAt reads a response's level at any
 * moment, and crosstalkPercent averages that level's distance from the target over each flash at
 * one row height. atPhase gathers these over every report height and transition. crosstalkReport
 * builds the step responses once, at the overdrive in force at the run's rate, then takes the
 * figures at the given or default phase and, when asked, searches the whole phases for the least
 * mean crosstalk at one height.
 */
#include "crosstalk.h"

#include <cmath>
#include <stdexcept>

#include "core/engine.h"
#include "core/panel_rate.h"
#include "core/refresh_curve.h"

namespace tftsim {

double stepLevelAt(const StepResponse& step, double refreshes) {
  // At or past kFrames refreshes the step has ended and holds its last level; at or before 0 it
  // has not begun.
  if (refreshes >= StepResponse::kFrames) return step.levels[StepResponse::kFrames];
  if (refreshes <= 0) return step.levels[0];
  // At 2.3 refreshes, n is 3: the curve runs from levels[2] towards drives[3], ends at levels[3],
  // and is read 0.3 into it. At exactly 2.0 it is read at 0, which gives levels[2].
  const int n = static_cast<int>(std::floor(refreshes)) + 1;
  const RefreshCurve curve{static_cast<double>(step.levels[n - 1]),
                           static_cast<double>(step.drives[n]),
                           static_cast<double>(step.levels[n])};
  return curve.levelAt(refreshes - (n - 1));
}

double crosstalkPercent(const StepResponse& step, const StrobeTiming& timing,
                        double heightPercent) {
  const double rowOffset = heightPercent / 100 * timing.scanOutPercent / 100;
  // A lower row starts its refresh later, so the flash falls earlier against it. Height 50 with
  // scan-out 80 gives an offset of 0.4, and phase 20 then gives -0.2, which the loop moves to 0.8.
  double first = timing.phasePercent / 100 - rowOffset;
  while (first < 0) first += 1;
  const double length = timing.dutyPercent / 100;
  const double target = step.to;
  double ghost = 0;
  for (int j = 0; j < kCrosstalkFlashes; ++j) {
    double sum = 0;
    for (int k = 0; k < kCrosstalkSamples; ++k) {
      // Flash j begins j whole refreshes after the first and is sampled at the midpoints of
      // kCrosstalkSamples equal parts of its length.
      const double moment = first + j + (k + 0.5) / kCrosstalkSamples * length;
      sum += std::fabs(stepLevelAt(step, moment) - target);
    }
    ghost += sum / kCrosstalkSamples;
  }
  // The eight flash means are summed, not averaged, then scaled to percent of the step's span.
  return 100 * ghost / step.span();
}

namespace {

CrosstalkAtPhase atPhase(const std::array<StepResponse, kReportTransitions>& steps,
                         StrobeTiming timing) {
  CrosstalkAtPhase figures;
  figures.phasePercent = timing.phasePercent;
  for (std::size_t h = 0; h < kCrosstalkHeights.size(); ++h) {
    double sum = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      figures.byHeight[h][i] = crosstalkPercent(steps[i], timing, kCrosstalkHeights[h]);
      sum += figures.byHeight[h][i];
    }
    figures.mean[h] = sum / kReportTransitions;
    // worstHeightPercent starts at 0 and only names a height already done, so meanAt reads a
    // filled mean; the strict comparison keeps the topmost of equal means.
    if (figures.mean[h] > figures.meanAt(figures.worstHeightPercent)) {
      figures.worstHeightPercent = kCrosstalkHeights[h];
    }
  }
  return figures;
}

}  // namespace

CrosstalkReport crosstalkReport(const LevelTable& table, const ModelSetting& setting,
                                bool bestPhase) {
  // At any speed of the model, as the report's other figures: the crosstalk does not depend on it.
  checkSetting(setting, kModelSpeedRange.max);
  const MotionSetting& motion = setting.motion;
  CrosstalkReport report;
  report.scanOutPercent = motion.scanOutPercent;
  report.dutyPercent = motion.dutyPercent;
  std::array<StepResponse, kReportTransitions> steps;
  // The strength in force at the run's rate: variable overdrive retunes it.
  const int overdrive = overdriveAtRate(setting.panel, runRateHz(setting));
  std::size_t i = 0;
  for (const int from : kReportLevels) {
    for (const int to : kReportLevels) {
      // Ordered pairs of distinct report levels, filled in one order, so transitions[i] and
      // steps[i] describe the same step.
      if (from == to) continue;
      report.transitions[i] = {from, to};
      steps[i++] = stepResponse(table, from, to, overdrive);
    }
  }
  const double phase = motion.hasStrobePhase() ? motion.strobePhasePercent
                                               : defaultCrosstalkPhase(motion.dutyPercent);
  report.given = atPhase(steps, {phase, motion.scanOutPercent, motion.dutyPercent});
  if (bestPhase) {
    // Only the height the best phase is chosen at is needed for each candidate.
    double least = 0;
    int leastPhase = 0;
    // Candidate 0 seeds the least mean and the strict comparison keeps the first of equal phases;
    // each candidate is evaluated at one height only, and the winner then gets every height
    // through atPhase.
    for (int candidate = 0; candidate < 100; ++candidate) {
      const StrobeTiming timing{static_cast<double>(candidate), motion.scanOutPercent,
                                motion.dutyPercent};
      double sum = 0;
      for (const StepResponse& step : steps)
        sum += crosstalkPercent(step, timing, kBestPhaseHeight);
      const double mean = sum / kReportTransitions;
      if (candidate == 0 || mean < least) {
        least = mean;
        leastPhase = candidate;
      }
    }
    report.best = atPhase(
        steps, {static_cast<double>(leastPhase), motion.scanOutPercent, motion.dutyPercent});
  }
  return report;
}

CrosstalkReport crosstalkReport(const ModelSetting& setting, bool bestPhase) {
  // The panel at the run's rate, as the engine runs it: a panel file holds at its own rate.
  return crosstalkReport(*modelEngine().tablesFor(runPanel(setting)).transition, setting,
                         bestPhase);
}

}  // namespace tftsim
