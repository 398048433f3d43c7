/*
 * Tests for fitting a panel model to a measured transition matrix and for reading such matrices
 * from CSV. Helpers build a MeasuredPanel from the model itself, either through a report's CSV or
 * OSRTT text parsed back, or with figures rounded as a review prints them. matchPanel then
 * searches for a PanelSetting, and the tests check several things: that the search finds a panel
 * reproducing the figures; that matchCost agrees bit for bit with panelMatchOf; that the poll and
 * progress callbacks behave; and that results do not depend on the thread count. The engine's
 * thread count is shared state, so each test that changes it through modelEngine().setThreads
 * saves the old count and restores it afterwards.
 */
#include "analysis/panel_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "analysis/report_formats.h"
#include "analysis/step_response.h"
#include "core/engine.h"
#include "core/simulation_state.h"

namespace tftsim {
namespace {

using namespace std::string_view_literals;

// Fills the optional float responses directly, the form matchPanel reports in match.panel. The
// brace-built PanelSetting{7, 8} cases instead give Gray-Gray and Black-Gray positions.
PanelSetting realPanel(float gray, float black, int overdrive) {
  PanelSetting panel;
  panel.grayResponse = gray;
  panel.blackResponse = black;
  panel.overdrivePercent = overdrive;
  return panel;
}

// Takes the panel by value, so a call such as named(realPanel(...), "x") builds a named setting in
// one expression.
PanelSetting named(PanelSetting panel, std::string name) {
  panel.name = std::move(name);
  return panel;
}

// TransitionEntries read from a SimulationStateRecord, after applyPanelSetting has filled it, must
// give the same levels and drives as the whole LevelTable from transitionTableFor. This covers
// positions at both ends of their range ({3, 2} and {12, 11}) as well as float responses.
TEST(StepResponseThroughEntries, IsTheStepThroughTheWholeTable) {
  for (const PanelSetting& panel : {PanelSetting{7, 8}, PanelSetting{12, 11}, PanelSetting{3, 2},
                                    realPanel(0.955f, 0.7f, 0), realPanel(0.05f, 0.02f, 0)}) {
    SimulationStateRecord state;
    applyPanelSetting(panel, state);
    const TransitionEntries entries(state);
    const LevelTable table = transitionTableFor(panel);
    // Overdrive is tried from none up to 400, the highest percentage panelReport accepts.
    for (const int overdrive : {0, 35, 100, 400}) {
      // Steps of 17 and 15 both land on 255 (15 × 17), so 0 and 255 are covered on each side, and
      // the two grids give mostly unequal pairs.
      for (int from = 0; from <= 255; from += 17) {
        for (int to = 0; to <= 255; to += 15) {
          if (from == to) continue;
          const StepResponse expected = stepResponse(table, from, to, overdrive);
          const StepResponse step = stepResponse(entries, from, to, overdrive);
          // ASSERT stops at the first differing step with its from, to and overdrive in the
          // message, rather than reporting thousands of failures out of the 16 × 18 × 4 pairs per
          // panel.
          ASSERT_EQ(step.levels, expected.levels) << from << " -> " << to << " at " << overdrive;
          ASSERT_EQ(step.drives, expected.drives) << from << " -> " << to << " at " << overdrive;
        }
      }
    }
  }
}

// The report of a panel as a measurement, through tftsim-report's CSV or its OSRTT layout.
MeasuredPanel measurementOfReport(const ModelSetting& setting, const Measurement& measurement,
                                  bool osrtt = false) {
  // The report is turned into CSV text and parsed back, so the figures pass through
  // parseMeasuredCsv exactly as a file written by the report tool would. reportsCsv takes a span,
  // here of this one report.
  const PanelReport report = panelReport(setting, measurement);
  return parseMeasuredCsv(osrtt ? reportOsrttCsv(report) : reportsCsv({&report, 1}), "report.csv");
}

// One setting and measurement whose report should match back to an equivalent panel; osrtt selects
// the OSRTT layout instead of the plain CSV.
struct SelfMatchCase {
  const char* name;
  PanelSetting panel;
  Measurement measurement;
  bool osrtt = false;
};

class ReportMatchesItself : public testing::TestWithParam<SelfMatchCase> {};

// The file must carry its refresh rate and threshold. measurementOf with an empty Measurement
// recovers them, and matchPanel must find a panel with near-zero cost.
TEST_P(ReportMatchesItself, WithAPanelWhoseReportIsTheSame) {
  const SelfMatchCase& c = GetParam();
  const MeasuredPanel measured = measurementOfReport({c.panel, {}}, c.measurement, c.osrtt);
  ASSERT_TRUE(measured.refreshRateHz && measured.threshold);
  // Only the OSRTT layout marks its figures as stated defaults.
  EXPECT_EQ(measured.statedAsDefaults, c.osrtt);
  const Measurement measurement = measurementOf(measured, {});
  EXPECT_EQ(measurement.refreshRateHz, c.measurement.refreshRateHz);
  const PanelMatch match = matchPanel(measured, measurement);
  // The found panel need not equal c.panel. What must agree is its report, compared transition by
  // transition below, with responseFrames to 1e-9 and overshoot levels exactly.
  EXPECT_LT(match.costMs, 0.05);
  const PanelReport expected = panelReport({c.panel, {}}, c.measurement);
  const PanelReport found = panelReport({match.panel, {}}, c.measurement);
  // Both reports come from the same measurement, so their transition lists have the same pairs in
  // the same order and index i names the same transition in each.
  for (std::size_t i = 0; i < expected.transitions.size(); ++i) {
    const TransitionFigures& want = expected.transitions[i];
    const TransitionFigures& got = found.transitions[i];
    SCOPED_TRACE(std::to_string(want.from) + " -> " + std::to_string(want.to));
    // Either both panels reach the threshold on this transition or neither does; only then are the
    // frame counts compared.
    ASSERT_EQ(got.responseFrames.has_value(), want.responseFrames.has_value());
    if (want.responseFrames) {
      EXPECT_NEAR(*got.responseFrames, *want.responseFrames, 1e-9);
    }
    EXPECT_EQ(got.overshootLevels, want.overshootLevels);
  }
}

// The lambda turns each case's name into the test's name. The cases cover default positions,
// overdrive at 144 Hz, a level tolerance, a quoted name, and the OSRTT layout.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportMatchesItself,
    testing::Values(SelfMatchCase{"AtItsDefaults", {7, 8}, {}},
                    SelfMatchCase{"OverdrivenAt144Hz", {5, 4, 100}, {144, Threshold::percent(10)}},
                    SelfMatchCase{"WithinFiveLevels", {10, 6}, {60, Threshold::levels(5)}},
                    // Its CSV quotes the name, whose comma is no cell beyond the header's.
                    SelfMatchCase{"NamedWithACommaAndQuotes",
                                  named(realPanel(0.955f, 0.7f, 35), "Office \"27\", matte"),
                                  {144, Threshold::percent(10)}},
                    // OSRTT's layout, with its overshoot in levels, back to the same panel.
                    SelfMatchCase{"OsrttOverdrivenAt144Hz",
                                  realPanel(0.955f, 0.7f, 60),
                                  {144, Threshold::percent(10)},
                                  true},
                    SelfMatchCase{
                        "OsrttWithinFiveLevels", {10, 6}, {144, Threshold::levels(5)}, true}),
    [](const testing::TestParamInfo<SelfMatchCase>& info) { return std::string(info.param.name); });

// A review's matrix made from a panel the match does not see: its figures rounded as a review
// prints them, response times to 0.1 ms and overshoot to whole percents.
MeasuredPanel roundedMeasurement(const PanelSetting& hidden, const Measurement& measurement) {
  // The review figures are taken from the hidden panel's report. refreshRateHz and threshold stay
  // unset, so callers pass the measurement to matchPanel themselves.
  const PanelReport report = panelReport({hidden, {}}, measurement);
  MeasuredPanel measured;
  for (const TransitionFigures& figures : report.transitions) {
    // Response and overshoot start empty. The response stays empty when toMs gives nothing, which
    // happens for a transition that never reaches the threshold.
    MeasuredTransition transition{figures.from, figures.to, {}, {}};
    if (const auto ms = report.toMs(figures.responseFrames)) {
      // To one decimal: 4.26 ms becomes 42.6, rounds to 43, and is stored as 4.3.
      transition.responseMs = std::round(*ms * 10) / 10;
    }
    // To a whole percent: 33.33 is stored as 33.
    transition.overshootPercent = std::round(figures.overshootPercent);
    measured.transitions.push_back(transition);
  }
  return measured;
}

struct HiddenPanelCase {
  const char* name;
  PanelSetting hidden;
  double refreshRateHz;
};

class HiddenPanel : public testing::TestWithParam<HiddenPanelCase> {};

// The search must find a panel fitting the rounded matrix under 0.1 ms, and fitting it at least as
// well as the hidden panel does.
TEST_P(HiddenPanel, IsFoundFromItsRoundedMatrix) {
  const HiddenPanelCase& c = GetParam();
  const Measurement measurement{c.refreshRateHz, Threshold::percent(10)};
  const MeasuredPanel measured = roundedMeasurement(c.hidden, measurement);
  const PanelMatch match = matchPanel(measured, measurement);
  // On failure the message prints the found panel's responses and overdrive.
  EXPECT_LT(match.costMs, 0.1) << *match.panel.grayResponse << " " << *match.panel.blackResponse
                               << " " << match.panel.overdrivePercent;
  // No worse than the hidden panel itself, up to the 1 % the search promises.
  const double hiddenCost = panelMatchOf(measured, measurement, c.hidden).costMs;
  // The 1e-12 lets the test pass when both costs are 0 or differ only by rounding.
  EXPECT_LE(match.costMs, hiddenCost * 1.01 + 1e-12);
  EXPECT_TRUE(match.followsWell());
}

INSTANTIATE_TEST_SUITE_P(
    Panels, HiddenPanel,
    testing::Values(HiddenPanelCase{"FastOverdrivenAt144Hz", realPanel(0.83f, 0.55f, 35), 144},
                    HiddenPanelCase{"SlowStronglyOverdriven", realPanel(0.42f, 0.3f, 120), 60},
                    HiddenPanelCase{"NearlyInstantPlain", realPanel(0.955f, 0.7f, 0), 240}),
    [](const testing::TestParamInfo<HiddenPanelCase>& info) {
      return std::string(info.param.name);
    });

// matchCost takes the bare gray, black and overdrive values, and must give exactly panelMatchOf's
// costMs. The panels tried are the true one, the slowest, the instant one at the most overdrive,
// and a mismatched one.
TEST(MatchCost, ThroughSingleEntriesIsTheCostThroughTheWholeTable) {
  const Measurement measurement{100, Threshold::percent(10)};
  const MeasuredPanel measured = roundedMeasurement(realPanel(0.6f, 0.4f, 60), measurement);
  for (const PanelSetting& panel : {realPanel(0.6f, 0.4f, 60), realPanel(0.01f, 0.01f, 0),
                                    realPanel(1.0f, 1.0f, 400), realPanel(0.3f, 0.9f, 15)}) {
    // Each panel comes from realPanel, so both optional responses are set before they are
    // dereferenced.
    EXPECT_EQ(matchCost(measured, measurement, *panel.grayResponse, *panel.blackResponse,
                        panel.overdrivePercent),
              panelMatchOf(measured, measurement, panel).costMs);
  }
}

// The search's cost walks each step once and stops where its figures are known, through single
// entries for a few transitions and through a whole table for many; the oracle is the cost of
// every step's whole response through the table (panelMatchOf), which must agree to the bit.
struct WalkedCostCase {
  const char* name;
  PanelSetting panel;
  Measurement measurement;
  int levelStep;  // the measurement's levels: 0, step, 2 step, ... up to 255
};

class WalkedCost : public testing::TestWithParam<WalkedCostCase> {};

TEST_P(WalkedCost, IsTheCostOfTheWholeSteps) {
  const WalkedCostCase& c = GetParam();
  // A level threshold is a tolerance of that many levels; a percent threshold gives no tolerance,
  // so 0.
  const int tolerance = c.measurement.threshold.kind() == Threshold::Kind::Levels
                            ? static_cast<int>(c.measurement.threshold.value())
                            : 0;
  MeasuredPanel measured;
  for (int from = 0; from <= 255; from += c.levelStep) {
    for (int to = 0; to <= 255; to += c.levelStep) {
      // Pairs no more than two tolerances apart are left out, as measurementOf refuses them. At 5
      // levels and a step of 1, every pair within 10 levels is skipped.
      if (from == to || std::abs(to - from) <= 2 * tolerance) continue;
      // Times and overshoots of no panel in particular, some never completed.
      const int mix = (from * 7 + to * 13) % 23;
      measured.transitions.push_back(
          {from, to, mix == 0 ? std::optional<double>() : std::optional<double>(mix * 1.7),
           to > from ? std::optional<double>(mix % 9) : std::nullopt});
    }
  }
  // EXPECT_EQ on doubles demands the same bits. A step of 1 gives up to 256 × 255 pairs, while
  // steps of 17 and 15 give 240 and 306.
  const double cost = matchCost(measured, c.measurement, *c.panel.grayResponse,
                                *c.panel.blackResponse, c.panel.overdrivePercent);
  EXPECT_EQ(cost, panelMatchOf(measured, c.measurement, c.panel).costMs)
      << measured.transitions.size() << " transitions";
}

INSTANTIATE_TEST_SUITE_P(
    Panels, WalkedCost,
    testing::Values(
        WalkedCostCase{"EveryPairOverdriven",
                       realPanel(0.72617024f, 0.4265672f, 44),
                       {144, Threshold::percent(10)},
                       1},
        WalkedCostCase{"EveryPairTooSlowToComplete", realPanel(0.01f, 0.01f, 0), {}, 1},
        WalkedCostCase{"EveryPairInstantAtMostOverdrive", realPanel(1.0f, 1.0f, 400), {}, 1},
        WalkedCostCase{
            "EveryPairWithinFiveLevels", realPanel(0.3f, 0.9f, 15), {60, Threshold::levels(5)}, 1},
        WalkedCostCase{"FewPairsSlowStronglyOverdriven",
                       realPanel(0.05f, 0.02f, 120),
                       {60, Threshold::percent(2.5)},
                       17},
        WalkedCostCase{"FewPairsDarkAndOverdriven",
                       realPanel(0.42f, 0.3f, 250),
                       {240, Threshold::percent(20)},
                       15}),
    [](const testing::TestParamInfo<WalkedCostCase>& info) {
      return std::string(info.param.name);
    });

// The cost by hand for a three-transition measurement on the instant panel, whose modelled
// response times are 0 and which never overshoots.
TEST(PanelMatchOf, AddsTheTwoRootMeanSquares) {
  // The three transitions cover a response and an overshoot, a response alone, and an overshoot
  // with a response that never completed.
  MeasuredPanel measured;
  measured.transitions = {{0, 255, 3.0, 10.0}, {255, 0, 4.0, {}}, {51, 204, {}, 20.0}};
  const PanelMatch match = panelMatchOf(measured, {}, realPanel(1.0f, 1.0f, 0));
  // Responses: -3, -4, and 51 -> 204 never completes on the measured panel but takes 0 ms on the
  // model: twice 0, a difference of 0. Overshoot: -10 and -20 over the two that give one.
  EXPECT_DOUBLE_EQ(match.responseRmsMs, std::sqrt((9.0 + 16.0 + 0.0) / 3));
  EXPECT_DOUBLE_EQ(*match.overshootRmsPercent, std::sqrt((100.0 + 400.0) / 2));
  // That is √(25/3) ≈ 2.887 plus 0.1 × √250 ≈ 1.581, about 4.468 ms.
  EXPECT_DOUBLE_EQ(match.costMs, match.responseRmsMs + 0.1 * *match.overshootRmsPercent);
  // worst indexes the transitions. Index 1, 255 -> 0, differs by 4 ms, more than the 3 ms and 0 ms
  // of the others.
  EXPECT_EQ(match.worst, 1u);
  EXPECT_FALSE(match.followsWell());
}

// A panel whose grays rise in 2 frames and fall in 8: one GrayResponse serves both directions, so
// the model cannot follow it, and says where.
TEST(MatchPanel, SaysWhereAMeasurementDepartsFromTheModel) {
  // Four mid grays give 12 transitions: rises measured at 4 ms and falls at 40 ms.
  MeasuredPanel measured;
  for (int from : {51, 102, 153, 204}) {
    for (int to : {51, 102, 153, 204}) {
      if (from != to) measured.transitions.push_back({from, to, to > from ? 4.0 : 40.0, {}});
    }
  }
  const PanelMatch match = matchPanel(measured, {});
  EXPECT_FALSE(match.followsWell());
  // The first group gathers the rises between grays, and the second the other direction. A
  // positive mean difference means the model is slower than the measurement.
  ASSERT_EQ(match.groups.size(), 2u);
  EXPECT_STREQ(match.groups[0].name, "rises between grays");
  EXPECT_GT(match.groups[0].meanDifferenceMs, 5);   // the model rises too slowly
  EXPECT_LT(match.groups[1].meanDifferenceMs, -5);  // and falls too fast
}

// 110 transitions between 11 levels, of no panel in particular.
MeasuredPanel elevenLevelsMeasurement() {
  // Levels 0, 24, …, 240 give 11 levels and 110 ordered pairs. Times run from 3.0 to 7.9 ms; for
  // example 0 -> 24 gives (0 + 72) % 50 = 22, so 5.2 ms. Rises overshoot 5 % and falls give an
  // explicit 0 rather than none.
  MeasuredPanel measured;
  for (int from = 0; from <= 255; from += 24) {
    for (int to = 0; to <= 255; to += 24) {
      if (from == to) continue;
      const double ms = 3.0 + (from * 7 + to * 3) % 50 / 10.0;
      measured.transitions.push_back({from, to, ms, to > from ? 5.0 : 0.0});
    }
  }
  return measured;
}

// The caller's poll sees every panel the search tries, and stops the search by throwing.
TEST(MatchPanel, PollsBeforeEachPanelAndStopsWhenThePollThrows) {
  MeasuredPanel measured;
  measured.transitions = {{0, 255, 8.0, {}}, {255, 0, 6.0, {}}, {51, 204, 12.0, {}}};
  std::int64_t polls = 0;
  Engine& engine = modelEngine();
  const int threads = engine.threads();
  // On one thread the poll count covers the whole search. The previous count is restored right
  // after the call.
  engine.setThreads(1);
  // The fourth argument is the poll; the third, left empty here, is the progress callback that the
  // thread-count test uses.
  const PanelMatch match = matchPanel(measured, {}, {}, [&] { ++polls; });
  engine.setThreads(threads);
  // The grid's rows each poll once for a row of BlackResponses, so there are fewer polls than
  // evaluations, but thousands of them.
  EXPECT_GT(polls, 1000);
  EXPECT_LT(polls, match.evaluations);
  struct Stop {};
  // The hundredth poll throws Stop, a local type that only this test knows. left ending at 0 shows
  // that no poll ran after the throwing one, since any later poll would take it below 0. This call
  // runs on the engine's restored thread count.
  std::int64_t left = 100;
  // On every core, the calling thread's poll stops the helpers' search too. Enough transitions
  // that the helpers cannot take every row before the calling thread takes its first.
  EXPECT_THROW(matchPanel(elevenLevelsMeasurement(), {}, {},
                          [&] {
                            if (--left == 0) throw Stop{};
                          }),
               Stop);
  EXPECT_EQ(left, 0);
}

// The grid's rows and the seeds' refinements shared over the threads: the same panel, cost and
// search on one thread and on several, its progress told on the calling thread up to the whole.
TEST(MatchPanel, FindsTheSamePanelOnEveryThreadCount) {
  // The one-thread result is the reference. Every other thread count must give the same panel,
  // cost and count of evaluations, bit for bit.
  const MeasuredPanel measured = elevenLevelsMeasurement();
  ASSERT_EQ(measured.transitions.size(), 110u);
  Engine& engine = modelEngine();
  const int before = engine.threads();
  engine.setThreads(1);
  const PanelMatch one = matchPanel(measured, {});
  for (const int threads : {2, 3, Engine::machineThreads()}) {
    SCOPED_TRACE(threads);
    engine.setThreads(threads);
    const std::thread::id caller = std::this_thread::get_id();
    // Both start at 0, so lastTotal > 0 shows that progress was reported at least once, and
    // lastDone == lastTotal shows that it ended at the whole.
    int lastDone = 0, lastTotal = 0;
    bool ordered = true;
    const PanelMatch match = matchPanel(measured, {}, [&](int done, int total) {
      // Progress must be reported only on the calling thread, never on a helper thread.
      EXPECT_EQ(std::this_thread::get_id(), caller);
      ordered = ordered && done >= lastDone;
      lastDone = done;
      lastTotal = total;
    });
    EXPECT_EQ(match.panel.grayResponse, one.panel.grayResponse);
    EXPECT_EQ(match.panel.blackResponse, one.panel.blackResponse);
    EXPECT_EQ(match.panel.overdrivePercent, one.panel.overdrivePercent);
    EXPECT_EQ(match.costMs, one.costMs);
    EXPECT_EQ(match.evaluations, one.evaluations);
    EXPECT_TRUE(ordered);
    EXPECT_GT(lastTotal, 0);
    EXPECT_EQ(lastDone, lastTotal);
  }
  // Restored only here, so a fatal failure inside the loop would leave the last count set.
  engine.setThreads(before);
}

// Every pair of the levels 0, step, 2 step, ... of a panel, rounded as a review prints them.
MeasuredPanel everyPairOf(const PanelSetting& panel, const Measurement& measurement, int step) {
  // Built straight from the full LevelTable rather than a report, so any grid of levels can be
  // used. Each response is timed with the measurement's threshold and converted with framesToMs at
  // its refresh rate.
  const LevelTable table = transitionTableFor(panel);
  MeasuredPanel measured;
  for (int from = 0; from <= 255; from += step) {
    for (int to = 0; to <= 255; to += step) {
      if (from == to) continue;
      const StepResponse response = stepResponse(table, from, to, panel.overdrivePercent);
      const ResponseTime time = responseTime(response, measurement.threshold);
      MeasuredTransition transition{from, to, {}, {}};
      if (time.responseFrames) {
        const double ms = framesToMs(*time.responseFrames, measurement.refreshRateHz);
        transition.responseMs = std::round(ms * 10) / 10;
      }
      // Overshoot as a percentage of the step: 34 levels over a span of 102 is 33.33 %, stored as
      // 33.
      transition.overshootPercent = std::round(100.0 * overshootLevels(response) / response.span());
      measured.transitions.push_back(transition);
    }
  }
  return measured;
}

// The same pairs with times and overshoots of no panel in particular: a poor fit.
MeasuredPanel everyPairOfNoPanel(int step) {
  // Times follow the same formula as elevenLevelsMeasurement. Rises overshoot (from + to) % 9
  // percent and falls give none at all.
  MeasuredPanel measured;
  for (int from = 0; from <= 255; from += step) {
    for (int to = 0; to <= 255; to += step) {
      if (from == to) continue;
      const double ms = 3.0 + (from * 7 + to * 3) % 50 / 10.0;
      measured.transitions.push_back(
          {from, to, ms, to > from ? std::optional<double>((from + to) % 9) : std::nullopt});
    }
  }
  return measured;
}

// Matrices of hundreds and thousands of transitions and the panels the search found for them
// before its evaluation was made cheaper for many transitions: the same panel, figures and count
// of panels tried on one thread and on every one.
struct RecordedMatchCase {
  // measured is a plain function pointer, so captureless lambdas build the large matrix inside the
  // test rather than in the instantiation. The double figures are written as hexadecimal literals,
  // so EXPECT_EQ compares exact bits.
  const char* name;
  MeasuredPanel (*measured)();
  Measurement measurement;
  float grayResponse;
  float blackResponse;
  int overdrivePercent;
  double costMs;
  double responseRmsMs;
  double overshootRmsPercent;
  std::size_t worst;
};

class RecordedMatch : public testing::TestWithParam<RecordedMatchCase> {};

// All three matrices expect the same 64665 evaluations, so the count of panels tried does not
// depend on the matrix or the thread count here.
TEST_P(RecordedMatch, IsFoundOnOneThreadAndOnEvery) {
  const RecordedMatchCase& c = GetParam();
  const MeasuredPanel measured = c.measured();
  Engine& engine = modelEngine();
  const int before = engine.threads();
  for (const int threads : {1, Engine::machineThreads()}) {
    SCOPED_TRACE(threads);
    engine.setThreads(threads);
    const PanelMatch match = matchPanel(measured, c.measurement);
    EXPECT_EQ(match.panel.grayResponse, c.grayResponse);
    EXPECT_EQ(match.panel.blackResponse, c.blackResponse);
    EXPECT_EQ(match.panel.overdrivePercent, c.overdrivePercent);
    EXPECT_EQ(match.costMs, c.costMs);
    EXPECT_EQ(match.responseRmsMs, c.responseRmsMs);
    EXPECT_EQ(match.overshootRmsPercent, c.overshootRmsPercent);
    EXPECT_EQ(match.worst, c.worst);
    EXPECT_EQ(match.evaluations, 64665);
  }
  engine.setThreads(before);
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, RecordedMatch,
    testing::Values(
        // The worked example's panel at every eighth level: 992 transitions.
        RecordedMatchCase{"WorkedExamplesPanelAtEveryEighthLevel",
                          [] {
                            // The matrix is the panel's own rounded figures. The expected panel is
                            // the recorded result of the search, compared exactly.
                            return everyPairOf(realPanel(0.72617024f, 0.4265672f, 44),
                                               {144, Threshold::percent(10)}, 8);
                          },
                          {144, Threshold::percent(10)},
                          0.726170242f,
                          0.426086962f,
                          44,
                          0x1.b5c21037f8591p-5,
                          0x1.d3a8d96c68c3ap-6,
                          0x1.fdd218c469ea1p-3,
                          183},
        RecordedMatchCase{"NoPanelAtEveryEighthLevel",
                          [] { return everyPairOfNoPanel(8); },
                          {},
                          0.98145467f,
                          1.0f,
                          11,
                          0x1.b32ef5639bb65p+1,
                          0x1.67a48ea195ab2p+1,
                          0x1.79b401ca1e37dp+2,
                          1},
        // A slow, strongly overdriven panel at every fifth level: 2,652 transitions.
        RecordedMatchCase{
            "SlowStronglyOverdrivenAtEveryFifthLevel",
            [] {
              return everyPairOf(realPanel(0.42f, 0.3f, 120), {60, Threshold::percent(10)}, 5);
            },
            {60, Threshold::percent(10)},
            0.419994563f,
            0.299960583f,
            120,
            0x1.457716b4102c8p-5,
            0x1.c90e5106add52p-6,
            0x1.e4afa6f39e49bp-4,
            195}),
    [](const testing::TestParamInfo<RecordedMatchCase>& info) {
      return std::string(info.param.name);
    });

struct BadCsvCase {
  const char* name;
  // Held as a string_view so embedded NULs are kept; the sv literal below keeps its length.
  std::string_view text;  // NULs included
  const char* message;    // after "cannot read measurement m.csv: "
};

class BadMeasurements : public testing::TestWithParam<BadCsvCase> {};

// parseMeasuredCsv must refuse with a MeasurementError; FAIL inside the try catches a file that
// was accepted. The whole message, prefix included, is compared.
TEST_P(BadMeasurements, AreRefusedInOneLineNamingTheLineAndTheColumn) {
  try {
    parseMeasuredCsv(GetParam().text, "m.csv");
    FAIL() << "accepted";
  } catch (const MeasurementError& error) {
    EXPECT_EQ(std::string(error.what()),
              std::string("cannot read measurement m.csv: ") + GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadMeasurements,
    testing::Values(
        BadCsvCase{"Empty", "\n\n",
                   "the file is empty; it needs a header naming from, to and response_ms"},
        BadCsvCase{"NoResponseColumn", "from,to,ms\n0,255,3\n",
                   "line 1: the header has no column response_ms; a measurement needs from, to "
                   "and response_ms"},
        BadCsvCase{"ColumnTwice", "from,to,response_ms,to\n",
                   "line 1: the header names the column to twice"},
        BadCsvCase{"LevelOutOfRange", "from,to,response_ms\n0,256,3\n0,51,3\n51,0,2\n",
                   "line 2: to must be a level 0..255, not '256'"},
        BadCsvCase{"SameLevels", "from,to,response_ms\n51,51,3\n",
                   "line 2: from and to are both 51; a transition goes between two different "
                   "levels"},
        BadCsvCase{"NegativeTime", "from,to,response_ms\n0,51,-3\n",
                   "line 2: response_ms must be a number of ms of at least 0, or empty, not '-3'"},
        BadCsvCase{"OvershootNotANumber", "from,to,response_ms,overshoot_percent\n0,51,3,lots\n",
                   "line 2: overshoot_percent must be a number of percent of at least 0, or "
                   "empty, not 'lots'"},
        BadCsvCase{"ShortRow", "from,to,response_ms\n0,51\n",
                   "line 2: the row has 2 cells, the header 3"},
        BadCsvCase{"LongRow", "from,to,response_ms\n0,51,3\n51,0,2,5\n0,255,3\n",
                   "line 3: the row has 4 cells, the header 3"},
        BadCsvCase{"LongRowAfterAnUnnamedColumn", "from,to,response_ms,\n0,51,3,,\n",
                   "line 2: the row has 5 cells, the header 4"},
        BadCsvCase{"QuoteNotClosed", "from,to,response_ms,note\n0,51,3,\"a\n51,0,2,b\n",
                   "line 2: a quoted cell is not closed"},
        BadCsvCase{"RefreshRateBelowOneHertz", "from,to,response_ms,refresh_rate_hz\n0,51,3,0.5\n",
                   "line 2: refresh_rate_hz must be 1..1000, not '0.5'"},
        BadCsvCase{"RefreshRateTiny", "from,to,response_ms,refresh_rate_hz\n0,51,3,1e-306\n",
                   "line 2: refresh_rate_hz must be 1..1000, not '1e-306'"},
        BadCsvCase{"NumberTooLarge", "from,to,response_ms\n0,51,1e999\n",
                   "line 2: response_ms must be a number of ms of at least 0, or empty, not "
                   "'1e999'"},
        // What a message quotes stays on one line and whole.
        BadCsvCase{"NulInACell", "from,to,response_ms\n0,5\0\x31,3\n"sv,
                   "line 2: to must be a level 0..255, not '5\\x001'"},
        BadCsvCase{"LineBreakInAQuotedCell", "from,to,response_ms\n0,\"5\r\n1\",3\n",
                   "line 2: to must be a level 0..255, not '5\\r\\n1'"},
        BadCsvCase{"EscapeInAColumnName", "from,to,response_ms,\x1b[2J,\x1b[2J\n",
                   "line 1: the header names the column \\x1b[2J twice"},
        BadCsvCase{"TransitionTwice", "from,to,response_ms\n0,51,3\n51,0,3\n0,51,4\n",
                   "line 4: the transition 0 -> 51 is given twice; a measurement is of one panel"},
        BadCsvCase{"TwoRefreshRates",
                   "from,to,response_ms,refresh_rate_hz\n0,51,3,60\n51,0,3,144\n",
                   "line 3: refresh_rate_hz is 144 here and 60 above; a measurement has one "
                   "refresh rate"},
        BadCsvCase{"BadThreshold",
                   "from,to,response_ms,threshold_kind,threshold_value\n0,51,3,percent,60\n"
                   "51,0,3,percent,60\n0,255,3,percent,60\n",
                   "threshold_kind and threshold_value must be percent 0 < P < 50 or levels "
                   "1..25, not percent 60"},
        BadCsvCase{"TooFew", "from,to,response_ms\n0,51,3\n51,0,3\n",
                   "it gives 2 transitions; a match needs at least 3"}),
    [](const testing::TestParamInfo<BadCsvCase>& info) { return std::string(info.param.name); });

TEST(ParseMeasuredCsv, TakesColumnsInAnyOrderAndLeavesOthersAlone) {
  // The columns are in any order. Names are trimmed of spaces, CRLF endings and a blank line are
  // accepted, and the unknown note column is ignored. An empty cell gives no figure, while an
  // explicit 0 overshoot stays 0.0.
  const MeasuredPanel measured = parseMeasuredCsv(
      "note, to ,from,response_ms,overshoot_percent\r\n"
      "a,51,0,12.5,\r\n\r\nb,0,51,7,3.5\r\nc,255,204,,0\r\n",
      "m.csv");
  EXPECT_EQ(measured.transitions, (std::vector<MeasuredTransition>{
                                      {0, 51, 12.5, {}}, {51, 0, 7.0, 3.5}, {204, 255, {}, 0.0}}));
  EXPECT_TRUE(measured.withOvershoot());
  // Without those columns the file states no refresh rate or threshold.
  EXPECT_FALSE(measured.refreshRateHz);
  EXPECT_FALSE(measured.threshold);
}

// Spreadsheets export numbers with an exponent, and a figure may be written so.
TEST(ParseMeasuredCsv, TakesNumbersWithAnExponent) {
  // 1.44e2 equals the plain 144 of the later rows, so the file states one refresh rate; 1e1 gives
  // the threshold value 10.
  const MeasuredPanel measured = parseMeasuredCsv(
      "from,to,response_ms,overshoot_percent,refresh_rate_hz,threshold_kind,threshold_value\n"
      "0,51,1.5e1,2E0,1.44e2,percent,1e1\n51,0,7e-1,,144,percent,1e1\n0,255,,0e0,144,percent,1e1\n",
      "m.csv");
  EXPECT_EQ(measured.transitions, (std::vector<MeasuredTransition>{
                                      {0, 51, 15.0, 2.0}, {51, 0, 0.7, {}}, {0, 255, {}, 0.0}}));
  EXPECT_EQ(measured.refreshRateHz, 144.0);
  ASSERT_TRUE(measured.threshold);
  EXPECT_EQ(measured.threshold->value(), 10.0);
}

TEST(ParseMeasuredCsv, TakesQuotedCellsAsTheyStand) {
  // Several quoted forms are accepted: a quoted header name, doubled quotes inside a quoted cell,
  // spaces around a quoted "0", a quoted cell spanning two lines, and a quote inside an unquoted
  // cell, which is kept as written.
  const MeasuredPanel measured = parseMeasuredCsv(
      "\"from\",to,response_ms,note\n"
      "0,51,3,\"fast, \"\"really\"\"\"\n"
      "51 , \"0\" ,2,\"two\nlines\"\n"
      "0,255,4,5\" panel\n",
      "m.csv");
  EXPECT_EQ(measured.transitions, (std::vector<MeasuredTransition>{
                                      {0, 51, 3.0, {}}, {51, 0, 2.0, {}}, {0, 255, 4.0, {}}}));
}

TEST(MeasurementOf, RefusesAToleranceWiderThanAStep) {
  MeasuredPanel measured;
  // 100 -> 110 spans 10 levels. A tolerance of 5 covers two tolerances, which is all 10 levels, so
  // it is refused; a tolerance of 4 covers 8, so it is accepted.
  measured.transitions = {{0, 51, 3.0, {}}, {100, 110, 3.0, {}}, {51, 0, 3.0, {}}};
  EXPECT_THROW(measurementOf(measured, {60, Threshold::levels(5)}), MeasurementError);
  EXPECT_NO_THROW(measurementOf(measured, {60, Threshold::levels(4)}));
}

}  // namespace
}  // namespace tftsim
