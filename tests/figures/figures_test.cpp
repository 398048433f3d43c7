// The report's pictures, checked for what a reader reads off them: a heatmap cell's colour is the
// colour scale's for its value, and the edge chart's curves end at the levels of the edges.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "analysis/panel_report.h"
#include "figures/cad_heatmap.h"
#include "figures/edge_chart.h"
#include "figures/figure_style.h"
#include "figures/response_heatmap.h"

namespace tftsim {
namespace {

// Just inside a cell's corner, clear of its border and of the centred value.
QColor cellColour(const QImage& heatmap, const QRect& cell) {
  return heatmap.pixelColor(cell.left() + 5, cell.top() + 5);
}

TEST(ResponseHeatmap, EachCellHasTheScalesColourForItsTime) {
  // Gray-Gray 12 stalls some transitions at 3-97 %: those cells are grey.
  for (const ModelSetting& setting : {ModelSetting{}, ModelSetting{{12, 11}, {9}}}) {
    const PanelReport report = panelReport(setting, {60, Threshold::percent(3)});
    const QImage heatmap = drawResponseHeatmap(report);
    ASSERT_EQ(heatmap.size(), QSize(kHeatmapWidth, kHeatmapHeight));
    int greys = 0;
    for (int from = 0; from < 6; ++from) {
      for (int to = 0; to < 6; ++to) {
        if (from == to) {
          EXPECT_EQ(cellColour(heatmap, heatmapCell(0, from, to)), figure::kBackground);
          continue;
        }
        const TransitionFigures& figures =
            report.transition(kReportLevels[from], kReportLevels[to]);
        const std::optional<double> times[] = {report.toMs(figures.responseFrames),
                                               report.edgeTimeMs(figures)};
        for (int matrix = 0; matrix < 2; ++matrix) {
          SCOPED_TRACE(std::to_string(figures.from) + " -> " + std::to_string(figures.to));
          const QColor shown = cellColour(heatmap, heatmapCell(matrix, from, to));
          if (!times[matrix]) {
            EXPECT_EQ(shown, QColor(190, 190, 190));
            ++greys;
            continue;
          }
          EXPECT_EQ(shown.rgb(), refreshesColour(*times[matrix] / report.toMs(1)).rgb());
        }
      }
    }
    EXPECT_EQ(greys > 0, setting.panel.grayGray == 12);
  }
}

// With overdrive a second row adds the perceived response, on the time scale, and the overshoot,
// on its own; the first row stays where it was.
TEST(ResponseHeatmap, WithOverdriveAddsThePerceivedResponseAndTheOvershoot) {
  const PanelReport report = panelReport({{7, 8, 100}, {}}, {});
  const QImage heatmap = drawResponseHeatmap(report);
  ASSERT_EQ(heatmap.size(), QSize(kHeatmapWidth, heatmapHeight(report)));
  EXPECT_GT(heatmapHeight(report), kHeatmapHeight);
  EXPECT_EQ(heatmapHeight(panelReport(ModelSetting{}, {})), kHeatmapHeight);
  EXPECT_GE(heatmapCell(2, 0, 0).top(), kHeatmapHeight);
  int overshooting = 0;
  for (int from = 0; from < 6; ++from) {
    for (int to = 0; to < 6; ++to) {
      if (from == to) continue;
      const TransitionFigures& figures = report.transition(kReportLevels[from], kReportLevels[to]);
      SCOPED_TRACE(std::to_string(figures.from) + " -> " + std::to_string(figures.to));
      EXPECT_EQ(cellColour(heatmap, heatmapCell(0, from, to)).rgb(),
                refreshesColour(*report.toMs(figures.responseFrames) / report.toMs(1)).rgb());
      EXPECT_EQ(cellColour(heatmap, heatmapCell(2, from, to)).rgb(),
                refreshesColour(*report.toMs(figures.perceivedFrames) / report.toMs(1)).rgb());
      EXPECT_EQ(cellColour(heatmap, heatmapCell(3, from, to)).rgb(),
                overshootColour(figures.overshootPercent).rgb());
      overshooting += figures.overshootLevels > 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(overshooting, report.summary.overshootingTransitions);
}

// Each CAD cell is coloured by the refreshes a delay of its ms takes, at the report's rate: an
// overdriven panel at 144 Hz, where some transitions take more than a refresh and some less.
TEST(CadHeatmap, EachCellHasTheScalesColourForItsDeviation) {
  for (const double hz : {60.0, 144.0}) {
    SCOPED_TRACE(hz);
    const PanelReport report = panelReport({{7, 8, 60}, {}}, {hz, Threshold::percent(10)});
    QImage heatmap(kCadHeatmapWidth, kCadHeatmapHeight, QImage::Format_RGB32);
    heatmap.fill(figure::kBackground);
    {
      QPainter painter(&heatmap);
      paintCadHeatmap(painter, report);
    }
    std::vector<QRgb> colours;
    for (int from = 0; from < 6; ++from) {
      for (int to = 0; to < 6; ++to) {
        const QColor shown = cellColour(heatmap, cadHeatmapCell(from, to));
        if (from == to) {
          EXPECT_EQ(shown, figure::kBackground);
          continue;
        }
        const TransitionFigures& figures =
            report.transition(kReportLevels[from], kReportLevels[to]);
        SCOPED_TRACE(std::to_string(figures.from) + " -> " + std::to_string(figures.to));
        EXPECT_EQ(shown.rgb(), deviationColour(figures.deviation.ms / report.toMs(1)).rgb());
        colours.push_back(shown.rgb());
      }
    }
    // Not one colour throughout: the cells tell the transitions apart.
    EXPECT_GT(
        std::count_if(colours.begin(), colours.end(), [&](QRgb c) { return c != colours.front(); }),
        0);
  }
}

TEST(CadHeatmap, TheScaleRunsFromGreenAtNoneToRedAtTwoRefreshes) {
  EXPECT_EQ(deviationColour(0), refreshesColour(1));
  EXPECT_EQ(deviationColour(1), QColor(247, 205, 70));
  EXPECT_EQ(deviationColour(2), refreshesColour(4));
  EXPECT_EQ(deviationColour(5), deviationColour(2));
  EXPECT_GT(deviationColour(0.5).red(), deviationColour(0.25).red());
}

TEST(ResponseHeatmap, TheOvershootScaleRunsFromPaleToPurple) {
  EXPECT_EQ(overshootColour(0), QColor(238, 238, 238));
  EXPECT_EQ(overshootColour(50), QColor(120, 40, 160));
  EXPECT_EQ(overshootColour(120), overshootColour(50));
  EXPECT_LT(overshootColour(30).green(), overshootColour(10).green());
}

TEST(ResponseHeatmap, TheScaleRunsFromGreenThroughAmberToRed) {
  EXPECT_EQ(refreshesColour(0.5), refreshesColour(1));
  EXPECT_EQ(refreshesColour(1), QColor(46, 158, 79));
  EXPECT_EQ(refreshesColour(2.5), QColor(247, 205, 70));
  EXPECT_EQ(refreshesColour(4), QColor(205, 45, 40));
  EXPECT_EQ(refreshesColour(9), refreshesColour(4));
  // Between, each channel moves one way only.
  EXPECT_GT(refreshesColour(1.75).red(), refreshesColour(1.25).red());
  EXPECT_LT(refreshesColour(3.5).green(), refreshesColour(3).green());
}

// The scale's end label ("83.3") and the notes beside the scale ("one refresh = 16.7 ms") stay
// apart: below the matrices, a run of blank columns divides the label's ink from the notes'.
TEST(ResponseHeatmap, TheScalesEndLabelStaysClearOfTheNotes) {
  for (const double hz : {60.0, 24.0, 0.5}) {
    SCOPED_TRACE(hz);
    const QImage heatmap = drawResponseHeatmap(panelReport({}, {hz, Threshold::percent(10)}));
    const QRect lastCell = heatmapCell(0, 5, 5);
    const auto blank = [&](int x) {
      for (int y = lastCell.bottom() + 2; y < heatmap.height(); ++y) {
        if (heatmap.pixelColor(x, y) != figure::kBackground) return false;
      }
      return true;
    };
    // Right of the scale's end: the end label's glyphs, a gap, the notes' words; the gaps within
    // a label or between words are narrower.
    int widestGap = 0;
    int gap = 0;
    bool inkAfterTheWidestGap = false;
    for (int x = lastCell.right() + 1; x < lastCell.right() + 100; ++x) {
      gap = blank(x) ? gap + 1 : 0;
      if (gap > widestGap) {
        widestGap = gap;
        inkAfterTheWidestGap = false;
      }
      inkAfterTheWidestGap = inkAfterTheWidestGap || gap == 0;
    }
    EXPECT_GE(widestGap, 12);
    EXPECT_TRUE(inkAfterTheWidestGap) << "the notes follow the gap";
  }
}

// Whether a pixel of the colour lies within a few pixels of (x, y).
bool colourNear(const QImage& image, const QColor& colour, double x, double y) {
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      const QPoint at(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy);
      if (image.rect().contains(at) && image.pixelColor(at) == colour) return true;
    }
  }
  return false;
}

TEST(EdgeChart, TheCurvesEndAtTheLevelsOfTheEdges) {
  const PanelReport report = panelReport({{7, 8}, {5}}, {});
  const EdgeChartPicture chart = drawEdgeChartPicture(report);
  ASSERT_EQ(chart.image.size(), QSize(kEdgeChartWidth, kEdgeChartHeight));
  const QRectF plot = chart.plotArea;
  ASSERT_GT(plot.width(), 600);
  const auto xOf = [&](double column) {
    return plot.left() +
           (column - chart.firstColumn) / (chart.lastColumn - chart.firstColumn) * plot.width();
  };
  const auto yOf = [&](int level) { return plot.bottom() - level / 255.0 * plot.height(); };
  // The instant panel's rise, drawn last, ends on the new level far left and on the old one right
  // of the edge.
  EXPECT_TRUE(colourNear(chart.image, figure::kInstantPanel, xOf(chart.firstColumn + 1), yOf(255)));
  EXPECT_TRUE(colourNear(chart.image, figure::kInstantPanel, xOf(chart.lastColumn - 1), yOf(0)));
  // This panel's rise and fall pass through their perceived levels where they differ from the
  // instant panel's, and the rise comes within a few levels of white far left.
  for (const EdgeProfile* profile : {&report.edges.rising, &report.edges.falling}) {
    for (int column = -15; column <= -7; column += 4) {
      SCOPED_TRACE(column);
      EXPECT_TRUE(
          colourNear(chart.image, figure::kPanel, xOf(column), yOf(profile->perceivedAt(column))));
    }
  }
  EXPECT_GE(report.edges.rising.perceivedAt(static_cast<int>(chart.firstColumn)), 250);
  // Where the instant rise has arrived the slow one is still on its way.
  EXPECT_FALSE(colourNear(chart.image, figure::kPanel, xOf(-7), yOf(255)));
}

// With overdrive a pair of mid-level edges shows its corona: the rise passes its target behind
// the edge.
TEST(EdgeChart, WithOverdriveShowsTheCoronaOfTheMidLevelEdges) {
  const PanelReport report = panelReport({{7, 8, 100}, {5}}, {});
  ASSERT_TRUE(report.midLevelEdges);
  const EdgeChartPicture chart = drawEdgeChartPicture(report);
  ASSERT_EQ(chart.image.size(), QSize(kEdgeChartWidth, kEdgeChartHeight));
  const QRectF plot = chart.plotArea;
  const auto xOf = [&](double column) {
    return plot.left() +
           (column - chart.firstColumn) / (chart.lastColumn - chart.firstColumn) * plot.width();
  };
  const auto yOf = [&](int level) { return plot.bottom() - level / 255.0 * plot.height(); };
  const EdgeProfile& rising = report.midLevelEdges->rising;
  int peak = -1;
  for (int column = -1; column >= rising.firstColumn(); --column) {
    if (rising.perceivedAt(column) > rising.perceivedAt(peak)) peak = column;
  }
  // At 100 % on the default panel: 51 -> 153, 34 levels past (docs/model.md#overdrives-figures).
  EXPECT_EQ(rising.from(), 51);
  EXPECT_EQ(rising.to(), 153);
  EXPECT_EQ(report.midLevelEdges->falling.from(), 153);
  EXPECT_EQ(rising.perceivedAt(peak), rising.to() + edgeOvershootLevels(rising));
  EXPECT_GT(edgeOvershootLevels(rising), 0);
  EXPECT_TRUE(colourNear(chart.image, figure::kCorona, xOf(peak), yOf(rising.perceivedAt(peak))));
  EXPECT_TRUE(colourNear(chart.image, figure::kCorona, xOf(chart.firstColumn + 1), yOf(153)));
  // Without overdrive there are no mid-level edges.
  const PanelReport plain = panelReport({{7, 8}, {5}}, {});
  EXPECT_FALSE(plain.midLevelEdges);
  const QImage image = drawEdgeChart(plain);
  bool corona = false;
  for (int y = 0; y < image.height() && !corona; ++y) {
    for (int x = 0; x < image.width() && !corona; ++x)
      corona = image.pixelColor(x, y) == figure::kCorona;
  }
  EXPECT_FALSE(corona);
}

}  // namespace
}  // namespace tftsim
