/*
 * Draws a panel match as a grid of heatmaps: one row for response times and, only when the match
 * has an overshoot RMS, a second row for overshoot. Layout turns the measurement's from and to
 * levels into every position, and matchHeatmapSize uses the same Layout, so the size it gives and
 * the painting agree. paintMatchHeatmap writes the title and cost line, then finds the difference
 * scales. It then describes each matrix as a title plus a function from a MatchedTransition to an
 * optional Cell, and hands it to drawMatrix. drawMatrix looks up each from/to pair with find, and
 * drawScale puts a labelled gradient under each row.
 */
#include "match_heatmap.h"

#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "analysis/decimal_text.h"
#include "analysis/match_text.h"
#include "analysis/report_text.h"
#include "figure_style.h"
#include "response_heatmap.h"

namespace tftsim {
namespace {

constexpr int kMargin = 32;
constexpr int kCellWidth = 56;
constexpr int kCellHeight = 34;
constexpr int kRowLabelWidth = 52;
constexpr int kGap = 40;
constexpr int kTop = 104;         // top of the first row's column labels
constexpr int kTitleSpace = 44;   // above the column labels: the matrix's title
constexpr int kBelowMatrix = 72;  // below a row of matrices: its scale
// Cells with no matching transition, or whose cell function gives none, stay background white and
// carry no text.
const QColor kNotGiven{255, 255, 255};
// A time that was not reached gets grey and the not-reached mark, unlike a pair not given at all.
const QColor kNotReached{190, 190, 190};
const QColor kFaster{45, 100, 200};
const QColor kSlower{205, 45, 40};

// A difference on the diverging scale: blue where the model is below, red where above.
QColor differenceColour(double difference, double scale) {
  // Clamps the ratio into -1..1 before mixing. For example, with scale 2 a difference of -1 gives
  // t = -0.5, a colour half way from white to blue, while a difference of 3 clamps to full red.
  const double t = std::clamp(difference / scale, -1.0, 1.0);
  return t < 0 ? figure::mix(Qt::white, kFaster, -t) : figure::mix(Qt::white, kSlower, t);
}

struct Cell {
  QColor colour;
  QString text;
};

// The optional result of cell is what separates a pair not given (white, no text) from one that is
// drawn.
struct Matrix {
  QString title;
  std::function<std::optional<Cell>(const MatchedTransition&)> cell;  // none: not given
};

class Layout {
 public:
  // froms_ become the rows and tos_ the columns, in the order the match helpers return them.
  explicit Layout(const PanelMatch& match)
      : froms_(matchFromLevels(match)), tos_(matchToLevels(match)) {}

  int matrixWidth() const { return kRowLabelWidth + static_cast<int>(tos_.size()) * kCellWidth; }
  // The 22 pixels are the band of column labels above the cells; drawMatrix starts the cells the
  // same 22 below top.
  int matrixHeight() const { return 22 + static_cast<int>(froms_.size()) * kCellHeight; }
  // One row of matrices takes its title, its cells and the scale band beneath; top(row) steps by
  // this.
  int rowStep() const { return kTitleSpace + matrixHeight() + kBelowMatrix; }
  int left(int column) const { return kMargin + column * (matrixWidth() + kGap); }
  int top(int row) const { return kTop + row * rowStep(); }
  // Three matrices and two gaps side by side. For example, five to levels give matrixWidth 52 + 5
  // × 56 = 332 and a width of 64 + 996 + 80 = 1140.
  int width() const { return 2 * kMargin + 3 * matrixWidth() + 2 * kGap; }

  const std::vector<int>& froms() const { return froms_; }
  const std::vector<int>& tos() const { return tos_; }

 private:
  std::vector<int> froms_;
  std::vector<int> tos_;
};

// Linear search over all transitions for the first one with this from and to. It returns nullptr
// when the measurement lacks the pair, which leaves the cell white.
const MatchedTransition* find(const PanelMatch& match, int from, int to) {
  for (const MatchedTransition& transition : match.transitions) {
    if (transition.measured.from == from && transition.measured.to == to) {
      return &transition;
    }
  }
  return nullptr;
}

// The matrix title sits kTitleSpace above top, the "to level" caption sits just above top, the
// column numbers start at top, and the cells begin 22 below it.
void drawMatrix(QPainter& painter, const PanelMatch& match, const Layout& layout,
                const Matrix& matrix, int column, int row) {
  const int left = layout.left(column);
  const int top = layout.top(row);
  painter.setPen(figure::kText);
  painter.setFont(figure::font(figure::kLabelPixels + 2, true));
  painter.drawText(QRect(left, top - kTitleSpace, layout.matrixWidth(), 20),
                   Qt::AlignLeft | Qt::AlignVCenter, matrix.title);
  const int cellsLeft = left + kRowLabelWidth;
  const int cellsTop = top + 22;
  const int columns = static_cast<int>(layout.tos().size());
  const int rows = static_cast<int>(layout.froms().size());
  painter.setFont(figure::font(figure::kLabelPixels));
  painter.setPen(figure::kMutedText);
  painter.drawText(QRect(cellsLeft, top - 20, columns * kCellWidth, 18), Qt::AlignCenter,
                   QStringLiteral("to level"));
  // save and restore keep the rotation from leaking into the column labels and cells drawn after
  // it.
  painter.save();
  // Moves the origin to the middle of the cell rows at the left edge, then turns it so "from
  // level" reads bottom to top, centred on the rows.
  painter.translate(left + 10, cellsTop + rows * kCellHeight / 2);
  painter.rotate(-90);
  painter.drawText(QRect(-rows * kCellHeight / 2, -10, rows * kCellHeight, 20), Qt::AlignCenter,
                   QStringLiteral("from level"));
  painter.restore();
  painter.setPen(figure::kText);
  for (int i = 0; i < columns; ++i) {
    painter.drawText(QRect(cellsLeft + i * kCellWidth, top, kCellWidth, 20), Qt::AlignCenter,
                     QString::number(layout.tos()[i]));
  }
  const QFont valueFont = figure::font(figure::kLabelPixels + 1);
  for (int r = 0; r < rows; ++r) {
    const int from = layout.froms()[r];
    painter.setPen(figure::kText);
    painter.setFont(figure::font(figure::kLabelPixels));
    painter.drawText(QRect(left + 20, cellsTop + r * kCellHeight, kRowLabelWidth - 26, kCellHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(from));
    for (int c = 0; c < columns; ++c) {
      const QRect cell(cellsLeft + c * kCellWidth, cellsTop + r * kCellHeight, kCellWidth,
                       kCellHeight);
      // Looks each cell up anew, so the cost is cells × transitions.
      const MatchedTransition* transition = find(match, from, layout.tos()[c]);
      const std::optional<Cell> shown =
          transition ? matrix.cell(*transition) : std::optional<Cell>();
      painter.fillRect(cell, shown ? shown->colour : kNotGiven);
      if (shown) {
        painter.setPen(figure::textOn(shown->colour));
        painter.setFont(valueFont);
        painter.drawText(cell, Qt::AlignCenter, shown->text);
      }
      // A 2-pixel background-coloured border separates neighbouring cells; the grid-coloured
      // outline drawn afterwards frames the whole block.
      painter.setPen(QPen(figure::kBackground, 2));
      painter.drawRect(cell);
    }
  }
  painter.setPen(QPen(figure::kGrid, 1));
  painter.drawRect(QRect(cellsLeft, cellsTop, columns * kCellWidth, rows * kCellHeight));
}

// A scale under a row of matrices: `colour` of the values from `low` to `high`, labelled.
void drawScale(QPainter& painter, int left, int top, int width, double low, double high,
               const std::function<QColor(double)>& colour, const QString& unit,
               const QString& note) {
  const int height = 14;
  // The gradient samples the colour function at 51 evenly spaced stops, so a non-linear colour
  // scale is followed closely along the bar.
  QLinearGradient gradient(left, 0, left + width, 0);
  for (int i = 0; i <= 50; ++i) {
    gradient.setColorAt(i / 50.0, colour(low + (high - low) * i / 50.0));
  }
  painter.fillRect(QRect(left, top, width, height), gradient);
  painter.setPen(QPen(figure::kGrid, 1));
  painter.drawRect(QRect(left, top, width, height));
  painter.setFont(figure::font(figure::kSmallPixels + 1));
  painter.setPen(figure::kText);
  // Five ticks at 0, ¼, ½, ¾ and all of the span.
  for (int i = 0; i <= 4; ++i) {
    const int x = left + width * i / 4;
    const double value = low + (high - low) * i / 4;
    painter.drawLine(x, top + height, x, top + height + 3);
    painter.drawText(QRect(x - 30, top + height + 3, 60, 16), Qt::AlignCenter,
                     QString::number(value, 'f', std::abs(high - low) < 50 ? 1 : 0));
  }
  painter.setPen(figure::kMutedText);
  // The text box is 60 pixels wider than the bar, so a long note may run past the bar's right end.
  painter.drawText(QRect(left, top + height + 20, width + 60, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   unit + note);
}

// Colours a time by how many refreshes it spans (ms over one refresh in ms). It always gives a
// Cell, so in the time matrices only a missing pair shows white.
Cell timeCell(const PanelMatch& match, const std::optional<double>& ms) {
  const double refresh = framesToMs(1, match.measurement.refreshRateHz);
  return ms ? Cell{refreshesColour(*ms / refresh), QString::number(*ms, 'f', 1)}
            : Cell{kNotReached, QString::fromLatin1(kNotReachedMark)};
}

// A value that would round to zero at these decimals prints as a bare zero, with neither "+" nor
// "-". With one decimal, -0.04 gives "0.0" and 0.26 gives "+0.3"; negatives take their minus from
// QString::number.
QString signedText(double value, int decimals) {
  if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) {
    return QString::number(0.0, 'f', decimals);
  }
  return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

}  // namespace

// The height runs to the next, undrawn row's top, less its title space, plus 8. With six from
// levels, matrixHeight is 226, top(1) is 446, and the height is 446 - 44 + 8 = 410.
QSize matchHeatmapSize(const PanelMatch& match) {
  const Layout layout(match);
  const bool overshoot = match.overshootRmsPercent.has_value();
  return {layout.width(), layout.top(overshoot ? 2 : 1) - kTitleSpace + 8};
}

QImage drawMatchHeatmap(const PanelMatch& match) {
  // Filled with the background first, since paintMatchHeatmap draws no background of its own.
  QImage image(matchHeatmapSize(match), QImage::Format_RGB32);
  image.fill(figure::kBackground);
  QPainter painter(&image);
  paintMatchHeatmap(painter, match);
  return image;
}

void paintMatchHeatmap(QPainter& painter, const PanelMatch& match) {
  const Layout layout(match);
  const bool overshoot = match.overshootRmsPercent.has_value();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  const Measurement& measurement = match.measurement;
  painter.setPen(figure::kText);
  painter.setFont(figure::font(figure::kTitlePixels + 2, true));
  painter.drawText(QRect(kMargin, 14, layout.width() - 2 * kMargin, 24),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Measured and modelled: %1, overdrive %2 %")
                       .arg(QString::fromStdString(panelText(match.panel)))
                       .arg(match.panel.overdrivePercent));
  painter.setFont(figure::font(figure::kLabelPixels + 1));
  painter.setPen(figure::kMutedText);
  QString costLine = QStringLiteral("cost %1 ms (response RMS %2 ms")
                         .arg(match.costMs, 0, 'f', 3)
                         .arg(match.responseRmsMs, 0, 'f', 3);
  if (overshoot) {
    costLine += QStringLiteral(", overshoot RMS %1 %").arg(*match.overshootRmsPercent, 0, 'f', 2);
  }
  costLine += QStringLiteral("); %1 Hz, %2 of the step; %3")
                  .arg(QString::fromStdString(decimalText(measurement.refreshRateHz)),
                       QString::fromStdString(thresholdText(measurement.threshold)),
                       match.followsWell() ? QStringLiteral("the model follows it")
                                           : QStringLiteral("the model does not follow it well"));
  painter.drawText(QRect(kMargin, 40, layout.width() - 2 * kMargin, 20),
                   Qt::AlignLeft | Qt::AlignVCenter, costLine);

  // Both scales start at 1, so all-zero differences do not divide by zero, and a scale is never
  // below 1 ms or 1 %. For example, differences of 0.4 and -2.5 ms give a response scale of 2.5.
  double responseScale = 1;
  double overshootScale = 1;
  for (const MatchedTransition& t : match.transitions) {
    responseScale = std::max(responseScale, std::abs(t.responseDifferenceMs));
    if (t.overshootDifferencePercent) {
      overshootScale = std::max(overshootScale, std::abs(*t.overshootDifferencePercent));
    }
  }
  // The lambdas capture match and responseScale by reference; they are called only by the
  // drawMatrix calls inside this function.
  const std::vector<Matrix> times{
      {QStringLiteral("Measured response (ms)"),
       [&](const MatchedTransition& t) { return timeCell(match, t.measured.responseMs); }},
      {QStringLiteral("Modelled response (ms)"),
       [&](const MatchedTransition& t) { return timeCell(match, t.modelledResponseMs); }},
      {QStringLiteral("Modelled - measured (ms)"), [&](const MatchedTransition& t) {
         return Cell{differenceColour(t.responseDifferenceMs, responseScale),
                     signedText(t.responseDifferenceMs, 1)};
       }}};
  for (int i = 0; i < 3; ++i) {
    drawMatrix(painter, match, layout, times[i], i, 0);
  }
  const double refresh = framesToMs(1, measurement.refreshRateHz);
  // The scale sits 14 pixels under the cells, inside the kBelowMatrix band that rowStep leaves.
  const int scaleTop = layout.top(0) + layout.matrixHeight() + 14;
  // Spans from the first matrix's cells to the right edge of the second matrix: 2 × matrixWidth +
  // kGap - kRowLabelWidth. It serves both time matrices, which share one colouring.
  const int scaleWidth = 2 * layout.matrixWidth() + kGap - kRowLabelWidth;
  // The time scale runs from 0 to five refreshes, which covers the point where refreshesColour
  // reaches its red end at four.
  drawScale(
      painter, layout.left(0) + kRowLabelWidth, scaleTop, scaleWidth, 0, 5 * refresh,
      [&](double ms) { return refreshesColour(ms / refresh); }, QStringLiteral("ms: "),
      QStringLiteral("green within one refresh (%1 ms), red at four or more")
          .arg(refresh, 0, 'f', 1));
  drawScale(
      painter, layout.left(2) + kRowLabelWidth, scaleTop, layout.matrixWidth() - kRowLabelWidth,
      -responseScale, responseScale, [&](double ms) { return differenceColour(ms, responseScale); },
      QStringLiteral("ms: "), QStringLiteral("blue: the model faster, red: slower"));
  // This row is drawn under the same condition that matchHeatmapSize uses to add the second row's
  // height.
  if (overshoot) {
    const auto percentCell = [](const std::optional<double>& percent) -> std::optional<Cell> {
      if (!percent) {
        return std::nullopt;
      }
      return Cell{overshootColour(*percent), QString::number(*percent, 'f', 0)};
    };
    const std::vector<Matrix> overshoots{
        {QStringLiteral("Measured overshoot (% of the step)"),
         [&](const MatchedTransition& t) { return percentCell(t.measured.overshootPercent); }},
        {QStringLiteral("Modelled overshoot (%)"),
         [&](const MatchedTransition& t) {
           // A modelled overshoot shows only where a measured one exists, so the blanks in the two
           // matrices line up.
           return t.measured.overshootPercent ? percentCell(t.modelledOvershootPercent)
                                              : std::nullopt;
         }},
        {QStringLiteral("Modelled - measured (%)"),
         [&](const MatchedTransition& t) -> std::optional<Cell> {
           if (!t.overshootDifferencePercent) {
             return std::nullopt;
           }
           return Cell{differenceColour(*t.overshootDifferencePercent, overshootScale),
                       signedText(*t.overshootDifferencePercent, 0)};
         }}};
    for (int i = 0; i < 3; ++i) {
      drawMatrix(painter, match, layout, overshoots[i], i, 1);
    }
    const int top = layout.top(1) + layout.matrixHeight() + 14;
    // The overshoot colour scale is fixed at 0..50 % rather than fitted to the data.
    drawScale(
        painter, layout.left(0) + kRowLabelWidth, top, scaleWidth, 0, 50,
        [](double percent) { return overshootColour(percent); }, QStringLiteral("% of the step: "),
        QStringLiteral("pale none, purple half the step or more"));
    drawScale(
        painter, layout.left(2) + kRowLabelWidth, top, layout.matrixWidth() - kRowLabelWidth,
        -overshootScale, overshootScale,
        [&](double percent) { return differenceColour(percent, overshootScale); },
        QStringLiteral("%: "), QStringLiteral("blue: the model below, red: above"));
  }
}

}  // namespace tftsim
