#include "analysis/panel_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/edge_profile.h"
#include "analysis/light_threshold.h"
#include "core/engine.h"
#include "core/light_curve.h"
#include "core/panel_rate.h"
#include "reference_tables.h"

namespace tftsim {
namespace {

using test::halfwayTable;

TEST(PanelReport, ListsTheThirtyTransitionsRowByRow) {
  const PanelReport report = panelReport(ModelSetting{}, Measurement{});
  ASSERT_EQ(report.transitions.size(), 30u);
  std::vector<std::pair<int, int>> order;
  for (const TransitionFigures& figures : report.transitions) {
    order.emplace_back(figures.from, figures.to);
  }
  EXPECT_EQ(order.front(), std::pair(0, 51));
  EXPECT_EQ(order[4], std::pair(0, 255));
  EXPECT_EQ(order[5], std::pair(51, 0));
  EXPECT_EQ(order[6], std::pair(51, 102));
  EXPECT_EQ(order.back(), std::pair(255, 204));
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]);
  EXPECT_EQ(&report.transition(102, 51), &report.transitions[11]);
  EXPECT_THROW(report.transition(51, 51), std::out_of_range);
}

// Gray-Gray 3 and Black-Gray 2 make every coefficient 1: the table is the instant one.
TEST(PanelReport, OfTheFastestSettingIsThatOfAnInstantPanel) {
  const PanelReport report = panelReport({{3, 2}, {}}, {});
  for (const TransitionFigures& figures : report.transitions) {
    EXPECT_EQ(figures.responseFrames, 0.0);
    EXPECT_EQ(figures.settledFrames, 0.0);
    EXPECT_EQ(figures.edgeWidthPx, figures.instantEdgeWidthPx);
  }
  EXPECT_EQ(report.summary.meanResponseMs, 0.0);
  EXPECT_EQ(report.summary.worstResponseMs, 0.0);
  EXPECT_EQ(report.summary.notReached, 0);
  EXPECT_EQ(report.summary.withinOneRefresh, 1.0);
  // Worked out in edge_profile_test: 0.8 at speed 1, 3.05078125 at speed 4.
  EXPECT_NEAR(report.edgesBySpeed[0].instantRisingWidthPx, 0.8, 1e-12);
  EXPECT_NEAR(report.edgesBySpeed[3].instantRisingWidthPx, 3.05078125, 1e-12);
  for (const EdgesAtSpeed& edges : report.edgesBySpeed) {
    EXPECT_EQ(edges.risingWidthPx, edges.instantRisingWidthPx);
    EXPECT_EQ(edges.fallingWidthPx, edges.instantFallingWidthPx);
    // Held for the whole refresh, an instant edge is alike either way.
    EXPECT_NEAR(edges.instantFallingWidthPx, edges.instantRisingWidthPx, 1e-12);
  }
}

// The edge widths of an instant panel strobed at 50 %, worked out in edge_profile_test: w =
// speed / 2 columns; under one column the displayed step itself.
TEST(PanelReport, AStrobedInstantPanelHasTheEdgesOfItsNarrowerWidth) {
  const PanelReport report = panelReport({{3, 2}, {5, 50}}, {});
  const double speed5Rising = (-1 + 135.5 / 161) - (-3 + 25.5 / 27);
  const double speed5Falling = (-1 + 31.5 / 57) - (-3 + 25.5 / 114);
  const double speed4 = (-1 + 154.5 / 180) - (-2 + 25.5 / 75);
  const EdgesAtSpeed& at1 = report.edgesBySpeed[0];
  EXPECT_NEAR(at1.instantRisingWidthPx, 0.8, 1e-12);
  EXPECT_NEAR(at1.instantFallingWidthPx, 0.8, 1e-12);
  const EdgesAtSpeed& at4 = report.edgesBySpeed[3];
  EXPECT_NEAR(at4.instantRisingWidthPx, speed4, 1e-12);
  EXPECT_NEAR(at4.instantFallingWidthPx, speed4, 1e-12);
  const EdgesAtSpeed& at5 = report.edgesBySpeed[4];
  EXPECT_NEAR(at5.instantRisingWidthPx, speed5Rising, 1e-12);
  EXPECT_NEAR(at5.instantFallingWidthPx, speed5Falling, 1e-12);
  // This table is the instant one, so the panel's own edges are the same; so are the transitions'
  // at the report's speed 5.
  EXPECT_NEAR(*at5.risingWidthPx, speed5Rising, 1e-12);
  EXPECT_NEAR(*at5.fallingWidthPx, speed5Falling, 1e-12);
  EXPECT_NEAR(*report.transition(0, 255).edgeWidthPx, speed5Rising, 1e-12);
  EXPECT_NEAR(report.transition(0, 255).instantEdgeWidthPx, speed5Rising, 1e-12);
  EXPECT_NEAR(report.transition(255, 0).instantEdgeWidthPx, speed5Falling, 1e-12);
  // Blurred-edge times are still widths over the speed: 1.90 px at 5 px/frame, 6.3 ms at 60 Hz.
  EXPECT_NEAR(*report.edgeTimeMs(report.transition(0, 255)), speed5Rising / 5 * 1000 / 60, 1e-9);
}

// The duty changes what the eye integrates, not how the panel responds.
TEST(PanelReport, TheDutyChangesTheEdgesAndNotTheResponses) {
  ModelSetting strobed;
  strobed.motion.dutyPercent = 37.5;
  const PanelReport held = panelReport(ModelSetting{}, {});
  const PanelReport report = panelReport(strobed, {});
  int narrower = 0;
  for (std::size_t i = 0; i < report.transitions.size(); ++i) {
    const TransitionFigures& a = held.transitions[i];
    const TransitionFigures& b = report.transitions[i];
    SCOPED_TRACE(std::to_string(a.from) + " -> " + std::to_string(a.to));
    EXPECT_EQ(b.responseFrames, a.responseFrames);
    EXPECT_EQ(b.settledFrames, a.settledFrames);
    EXPECT_LT(b.instantEdgeWidthPx, a.instantEdgeWidthPx);
    narrower += *b.edgeWidthPx < *a.edgeWidthPx ? 1 : 0;
  }
  // The slow panel's trail stays in what it displays: most edges narrow, by less than the hold's
  // part of them.
  EXPECT_GT(narrower, 20);
  EXPECT_EQ(report.summary.meanResponseMs, held.summary.meanResponseMs);
  EXPECT_EQ(report.summary.worstResponseMs, held.summary.worstResponseMs);
  EXPECT_LT(*report.summary.meanEdgeTimeMs, *held.summary.meanEdgeTimeMs);
}

// Halfway, every rise ends one level short of its target and every fall reaches it; 0.2 % asks
// for more than 99.8 % of the step, which no rise of 51 levels or more gets.
TEST(PanelReport, LeavesTransitionsThatAreNotReachedOutOfTheSummary) {
  const PanelReport report = panelReport(halfwayTable(), {}, {60, Threshold::percent(0.2)});
  EXPECT_EQ(report.summary.notReached, 15);
  double sum = 0;
  double worst = 0;
  for (const TransitionFigures& figures : report.transitions) {
    const bool rising = figures.to > figures.from;
    EXPECT_EQ(figures.responseFrames.has_value(), !rising) << figures.from << " -> " << figures.to;
    EXPECT_EQ(figures.settledFrames.has_value(), !rising);
    EXPECT_EQ(figures.edgeWidthPx.has_value(), !rising);
    if (!rising) {
      sum += *figures.responseFrames * 1000 / 60;
      worst = std::max(worst, *figures.responseFrames * 1000 / 60);
    }
  }
  EXPECT_NEAR(*report.summary.meanResponseMs, sum / 15, 1e-9);
  EXPECT_EQ(*report.summary.worstResponseMs, worst);
  EXPECT_EQ(report.summary.withinOneRefresh, 0.0);
  EXPECT_FALSE(report.edgesBySpeed[4].risingWidthPx);
  EXPECT_TRUE(report.edgesBySpeed[4].fallingWidthPx);
  // 255 -> 0 reaches 0 in frame 8 and 0.2 % only there: settled at 8 - 1 frames.
  EXPECT_EQ(report.transition(255, 0).settledFrames, 7.0);

  // Nothing reached at all leaves the means empty.
  const PanelReport none =
      panelReport(test::tableOf([](int, int c) { return c; }), {}, {60, Threshold::percent(0.01)});
  EXPECT_EQ(none.summary.notReached, 30);
  EXPECT_FALSE(none.summary.meanResponseMs);
  EXPECT_FALSE(none.summary.worstResponseMs);
  EXPECT_FALSE(none.summary.worstTransition);
  EXPECT_FALSE(none.summary.meanEdgeTimeMs);
}

// The model's response is per frame: the same table at twice the refresh rate is twice as fast.
TEST(PanelReport, MillisecondsFollowTheRefreshRate) {
  const PanelReport slow = panelReport(ModelSetting{}, {60});
  const PanelReport fast = panelReport(ModelSetting{}, {120});
  EXPECT_DOUBLE_EQ(*fast.summary.meanResponseMs * 2, *slow.summary.meanResponseMs);
  EXPECT_DOUBLE_EQ(*fast.summary.meanEdgeTimeMs * 2, *slow.summary.meanEdgeTimeMs);
  EXPECT_EQ(fast.transitions[3].responseFrames, slow.transitions[3].responseFrames);
  EXPECT_DOUBLE_EQ(framesToMs(3, 60), 50);
}

TEST(PanelReport, RejectsSettingsOutOfRange) {
  const ModelSetting bad[] = {{{2, 8}, {5}},
                              {{7, 12}, {5}},
                              {{7, 8}, {0}},
                              {{7, 8}, {1001}},
                              {{7, 8}, {5, 0.5}},
                              {{7, 8}, {5, 100.5}},
                              {{7, 8}, {5, std::nan("")}}};
  for (const ModelSetting& setting : bad) {
    EXPECT_THROW(panelReport(setting, {}), std::invalid_argument);
  }
  EXPECT_THROW(panelReport(ModelSetting{}, {0}), std::invalid_argument);
}

// The worst transition is the first of the slowest, as the summary's text names it.
TEST(PanelReport, TheSummaryNamesTheWorstTransition) {
  const PanelReport report = panelReport(ModelSetting{}, {});
  ASSERT_TRUE(report.summary.worstTransition);
  const TransitionFigures& worst =
      report.transition(report.summary.worstTransition->from, report.summary.worstTransition->to);
  EXPECT_EQ(report.toMs(worst.responseFrames), report.summary.worstResponseMs);
  for (const TransitionFigures& figures : report.transitions) {
    if (&figures == &worst) break;
    EXPECT_LT(*report.toMs(figures.responseFrames), *report.summary.worstResponseMs);
  }
}

// Every Gray-Gray and Black-Gray position, Gray-Gray outer, each the report of its own setting.
TEST(PanelReport, TheSweepReportsEverySetting) {
  const MotionSetting motion{3, 50};
  const std::vector<PanelReport> reports = everySettingReports(motion, {120});
  ASSERT_EQ(reports.size(), 100u);
  EXPECT_EQ(reports.front().setting, (ModelSetting{{3, 2}, motion}));
  EXPECT_EQ(reports[1].setting.panel, (PanelSetting{3, 3}));
  EXPECT_EQ(reports[10].setting.panel, (PanelSetting{4, 2}));
  EXPECT_EQ(reports.back().setting, (ModelSetting{{12, 11}, motion}));
  const PanelReport alone = panelReport(reports[47].setting, {120});
  EXPECT_EQ(reports[47].summary.meanResponseMs, alone.summary.meanResponseMs);
  EXPECT_EQ(reports[47].summary.meanEdgeTimeMs, alone.summary.meanEdgeTimeMs);
}

// Figures of the default setting and of a slow strobed one taken from the report before the
// overdrive existed: at 0 % they stay those doubles exactly.
TEST(PanelReport, WithoutOverdriveKeepsTheFiguresItHadBefore) {
  const PanelReport plain = panelReport(ModelSetting{}, {});
  const TransitionFigures& up = plain.transition(51, 153);
  EXPECT_EQ(up.responseFrames, 1.9787383671291277);
  EXPECT_EQ(up.settledFrames, 2.0746416414185123);
  EXPECT_EQ(up.edgeWidthPx, 10.263157894736839);
  EXPECT_EQ(plain.transition(204, 255).settledFrames, 2.147931104698276);
  EXPECT_EQ(plain.summary.meanResponseMs, 32.5722898985812);
  EXPECT_EQ(plain.summary.meanEdgeTimeMs, 33.615258347261744);
  const PanelReport slow = panelReport({{12, 11}, {3, 37.5}}, {});
  EXPECT_EQ(slow.transition(153, 51).settledFrames, 7.924522391277744);
  EXPECT_EQ(slow.transition(153, 51).edgeWidthPx, 21.46969696969697);
  EXPECT_EQ(slow.summary.meanResponseMs, 113.26883438058377);
  EXPECT_EQ(slow.summary.meanEdgeTimeMs, 109.28467095139438);
  for (const PanelReport* report : {&plain, &slow}) {
    for (const TransitionFigures& figures : report->transitions) {
      EXPECT_EQ(figures.perceivedFrames, figures.responseFrames);
      EXPECT_EQ(figures.overshootLevels, 0);
      EXPECT_EQ(figures.edgeOvershootLevels, 0);
    }
    EXPECT_EQ(report->summary.meanPerceivedMs, report->summary.meanResponseMs);
    EXPECT_EQ(report->summary.overshootingTransitions, 0);
    EXPECT_EQ(report->summary.worstEdgeOvershootLevels, 0);
  }
}

// The hand check at Gray-Gray 7, Black-Gray 8, and the summary of what overshoots.
TEST(PanelReport, OverdriveAddsTheOvershootAndThePerceivedResponse) {
  const PanelReport strong = panelReport({{7, 8, 100}, {}}, {});
  const TransitionFigures& up = strong.transition(51, 153);
  EXPECT_EQ(up.overshootLevels, 34);
  EXPECT_NEAR(up.overshootPercent, 100.0 * 34 / 102, 1e-12);
  EXPECT_EQ(up.edgeOvershootLevels, 34);
  ASSERT_TRUE(up.perceivedFrames && up.responseFrames);
  EXPECT_GT(*up.perceivedFrames, *up.responseFrames);
  // To black and to white nothing can overshoot.
  for (const TransitionFigures& figures : strong.transitions) {
    if (figures.to == 0 || figures.to == 255) {
      EXPECT_EQ(figures.overshootLevels, 0);
    }
  }
  const PanelReport mild = panelReport({{7, 8, 50}, {}}, {});
  EXPECT_EQ(mild.transition(153, 51).overshootLevels, 31);
  EXPECT_EQ(mild.transition(51, 102).overshootLevels, 0);
  // Summed from the transitions.
  for (const PanelReport* report : {&strong, &mild}) {
    int overshooting = 0;
    int worst = 0;
    double sum = 0;
    for (const TransitionFigures& figures : report->transitions) {
      overshooting += figures.overshootLevels > 0 ? 1 : 0;
      worst = std::max(worst, figures.overshootLevels);
      sum += figures.overshootLevels;
    }
    EXPECT_GT(overshooting, 0);
    EXPECT_EQ(report->summary.overshootingTransitions, overshooting);
    EXPECT_EQ(report->summary.worstOvershootLevels, worst);
    EXPECT_NEAR(report->summary.meanOvershootLevels, sum / 30, 1e-12);
    ASSERT_TRUE(report->summary.worstPerceivedTransition);
    EXPECT_EQ(report->toMs(report
                               ->transition(report->summary.worstPerceivedTransition->from,
                                            report->summary.worstPerceivedTransition->to)
                               .perceivedFrames),
              report->summary.worstPerceivedMs);
  }
  EXPECT_GT(strong.summary.overshootingTransitions, mild.summary.overshootingTransitions);
  // The mid-level edges whose weaker one overshoots the most: at 100 % 51 <-> 153 (34 and 31
  // levels); at 200 % 51 -> 153 is clamped at white and 102 <-> 153 overshoots more.
  ASSERT_TRUE(strong.midLevelEdges);
  EXPECT_EQ(strong.midLevelEdges->rising.from(), 51);
  EXPECT_EQ(strong.midLevelEdges->rising.to(), 153);
  EXPECT_EQ(strong.midLevelEdges->falling.from(), 153);
  EXPECT_EQ(strong.midLevelEdges->falling.to(), 51);
  const PanelReport stronger = panelReport({{7, 8, 200}, {}}, {});
  ASSERT_TRUE(stronger.midLevelEdges);
  EXPECT_EQ(stronger.midLevelEdges->rising.from(), 102);
  EXPECT_EQ(stronger.midLevelEdges->rising.to(), 153);
  EXPECT_EQ(edgeOvershootLevels(stronger.midLevelEdges->falling),
            stronger.transition(153, 102).edgeOvershootLevels);
  EXPECT_FALSE(panelReport(ModelSetting{}, {}).midLevelEdges);
  // The sweep carries the overdrive to every setting.
  const std::vector<PanelReport> sweep = everySettingReports({}, {}, 100);
  EXPECT_EQ(sweep[45].setting.panel, (PanelSetting{7, 7, 100}));
  EXPECT_THROW(panelReport({{7, 8, 401}, {}}, {}), std::invalid_argument);
}

}  // namespace
}  // namespace tftsim

namespace tftsim {
namespace {

ModelSetting withGamma(ModelSetting setting, double gamma) {
  setting.motion.gamma = gamma;
  return setting;
}

// A tolerance stays in levels: the steps' figures with a gamma are those without one, and so are
// the deviation and compliance, which are of levels with any threshold.
TEST(PanelReportWithAGamma, ATolerancesFiguresAreThoseWithoutOne) {
  Measurement measurement;
  measurement.threshold = Threshold::levels(5);
  const ModelSetting setting{{7, 8, 100}, {5, 100}};
  const PanelReport levels = panelReport(setting, measurement);
  for (const double gamma : {2.2, kSrgbGamma}) {
    SCOPED_TRACE(gamma);
    const PanelReport light = panelReport(withGamma(setting, gamma), measurement);
    EXPECT_FALSE(light.thresholdOfLight());
    for (std::size_t i = 0; i < levels.transitions.size(); ++i) {
      const TransitionFigures& a = levels.transitions[i];
      const TransitionFigures& b = light.transitions[i];
      EXPECT_EQ(a.responseFrames, b.responseFrames);
      EXPECT_EQ(a.settledFrames, b.settledFrames);
      EXPECT_EQ(a.perceivedFrames, b.perceivedFrames);
      EXPECT_EQ(a.overshootLevels, b.overshootLevels);
      EXPECT_EQ(a.deviation.ms, b.deviation.ms);
      EXPECT_EQ(a.deviation.compliancePercent, b.deviation.compliancePercent);
    }
    EXPECT_EQ(levels.summary.meanResponseMs, light.summary.meanResponseMs);
    EXPECT_EQ(levels.summary.meanDeviationMs, light.summary.meanDeviationMs);
  }
}

// A percentage with a gamma is of light: the times are lightResponseTime's, and an instant
// panel's edge at speed 4 is light_threshold_test's 3.198... px at gamma 2.2, rising and falling.
TEST(PanelReportWithAGamma, APercentageIsOfLight) {
  const ModelSetting setting{{7, 8}, {4, 100}};
  const PanelReport levels = panelReport(setting, Measurement{});
  const PanelReport light = panelReport(withGamma(setting, 2.2), Measurement{});
  EXPECT_FALSE(levels.thresholdOfLight());
  EXPECT_TRUE(light.thresholdOfLight());
  const ModelSetting run{setting.panel, {4, 100}};
  for (const TransitionFigures& figures : light.transitions) {
    SCOPED_TRACE(std::to_string(figures.from) + " -> " + std::to_string(figures.to));
    const StepResponse step =
        stepResponse(*modelEngine().tablesFor(runPanel(run)).transition, figures.from, figures.to);
    EXPECT_EQ(figures.responseFrames,
              lightResponseTime(step, 2.2, Threshold::percent(10)).responseFrames);
    EXPECT_EQ(figures.deviation.ms, levels.transition(figures.from, figures.to).deviation.ms);
    if (std::abs(figures.to - figures.from) == 255) {
      EXPECT_NEAR(figures.instantEdgeWidthPx, 3.198284586042506, 1e-12);
    }
  }
  EXPECT_NE(levels.summary.meanResponseMs, light.summary.meanResponseMs);
  EXPECT_NEAR(light.edgesAt(4).instantRisingWidthPx, 3.198284586042506, 1e-12);
  EXPECT_NEAR(light.edgesAt(4).instantFallingWidthPx, 3.198284586042506, 1e-12);
  // Of levels the root mean square's edge is narrower: 3.05078125 px.
  EXPECT_NEAR(levels.edgesAt(4).instantRisingWidthPx, 3.05078125, 1e-12);
}

}  // namespace
}  // namespace tftsim
