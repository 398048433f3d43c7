/*
 * Builds a level transition table from the state's coefficients, then runs pictures through it to
 * get the levels a panel shows and the levels the eye perceives along the motion.
 * buildResponseTableWith fills a 256 × 256 table of response fractions in an order where later
 * steps read entries written by earlier ones, and levelsOf turns each fraction into a landing
 * level. The simulateMotion, simulateRow and simulatePhasedRow routines step each pixel through 15
 * frames of that table, then average along the motion. The exact variants round every stored
 * single once from its exact value, integrateLight averages light instead of squares, and the
 * Direction overload turns every direction into a run to the right.
 */
#include "literal_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

namespace tftsim::literal {
namespace {

// The weighted mean (a x + b y) / (a + b) in long double, rounded once to a single; for example
// mean(1, g, 3, tb) is (g + 3 tb) / 4.
float mean(long double a, float x, long double b, float y) {
  return static_cast<float>((a * x + b * y) / (a + b));
}

// The same weighted mean, but rounded by nearestSingle to the single nearest the exact quotient
// rather than through a rounded long double quotient.
float exactMean(long double a, float x, long double b, float y) {
  return nearestSingle(a * x + b * y, a + b);
}

// The Mean policy lets the exact and the plain tables share one fill order. Entries are indexed
// [target * 256 + start], and the loop order matters because later loops read row 0, column 0 and
// the diagonal written before them.
template <typename Mean>
void buildResponseTableWith(const SimulationStateRecord& state, ResponseTable& response,
                            Mean mean) {
  const int d = state.DarkLevel;
  const float g = state.GrayCoef, tb = state.ToBlackCoef;
  const float fb = state.FromBlackCoef, fw = state.FromBlackToWhiteCoef;
  auto r = [&](int t, int s) -> float& { return response[t * 256 + s]; };
  for (int t = 0; t <= 255; ++t)
    for (int s = 0; s <= 255; ++s) r(t, s) = g;
  // With no dark level every entry keeps the gray coefficient.
  if (d <= 0) return;
  // Driving to level 0 from any start uses the to-black coefficient.
  for (int s = 0; s <= 255; ++s) r(0, s) = tb;
  // Along the diagonal up to d the coefficient moves from near to-black to gray; with d = 4, k = 1
  // gives (g + 3 tb) / 4 and k = 4 gives g.
  for (int k = 1; k <= d; ++k) r(k, k) = mean(k, g, d - k, tb);
  // Starts at black towards dark targets blend from-black with to-black; t = d gives FromBlackCoef
  // alone.
  for (int t = 1; t <= d; ++t) r(t, 0) = mean(t, fb, d - t, tb);
  // From d upward the black start blends towards FromBlackToWhiteCoef at 255; at t = d this loop's
  // value replaces the one written above.
  for (int t = d; t <= 255; ++t) r(t, 0) = mean(t - d, fw, 255 - t, fb);
  // Dark targets from starts at or above d blend gray with row 0's value for that start.
  for (int t = 1; t <= d; ++t)
    for (int s = d; s <= 255; ++s) r(t, s) = mean(t, g, d - t, r(0, s));
  // Targets at or above d from dark starts blend gray with column 0's value for that target, so
  // the two column-0 loops must run first.
  for (int t = d; t <= 255; ++t)
    for (int s = 1; s <= d; ++s) r(t, s) = mean(s, g, d - s, r(t, 0));
  // Inside the dark square a target t below the start m blends the diagonal entry r(m, m) with
  // r(0, m); with d = 4, r(2, 3) = mean(2, r(3, 3), 1, r(0, 3)).
  for (int m = 2; m <= d; ++m)
    for (int t = 1; t <= m - 1; ++t) r(t, m) = mean(t, r(m, m), m - t, r(0, m));
  // The mirror of the loop above: a start s below the target m blends r(m, m) with r(m, 0).
  for (int m = 2; m <= d; ++m)
    for (int s = 1; s <= m - 1; ++s) r(m, s) = mean(s, r(m, m), m - s, r(m, 0));
}

// Each entry lands at start + response × (target − start), rounded by nearbyint, half to even in
// the default rounding mode; with start 100, target 200 and response 0.7 the level is 170.
void levelsOf(const ResponseTable& response, LevelTable& table) {
  for (int t = 0; t <= 255; ++t)
    for (int s = 0; s <= 255; ++s)
      table.at(t, s) = static_cast<Level>(
          std::nearbyint(static_cast<double>(t - s) * response[t * 256 + s] + s));
}

}  // namespace

float nearestSingle(long double numerator, long double divisor) {
  // The long double quotient rounded to a single may be a step off the nearest, so its neighbours
  // are compared as well.
  const float guess = static_cast<float>(numerator / divisor);
  float best = guess;
  // A negative distance marks that no candidate has been taken yet.
  long double bestDistance = -1;
  for (const float candidate :
       {std::nextafter(guess, 0.0f), guess, std::nextafter(guess, 2.0f * guess + 1)}) {
    // Distances are compared scaled by the divisor, so no division is needed.
    const long double distance = std::fabs(candidate * divisor - numerator);
    // A tie goes to the candidate whose lowest bit is zero, the even one.
    const bool even = (std::bit_cast<std::uint32_t>(candidate) & 1) == 0;
    if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && even)) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

void computeCoefficientsExactly(SimulationStateRecord& state) {
  state.GrayCoef = state.GrayResponse;
  // The product of two singles, rounded once from its long double value through a divisor of 1.
  state.FromBlackToWhiteCoef =
      nearestSingle(static_cast<long double>(state.GrayCoef) * state.BlackResponse, 1);
  state.FromBlackCoef = state.FromBlackToWhiteCoef;
  // (3 + 2 g) / 5 equals 1 − (1 − g) × 0.4, written with integers so the quotient needs no inexact
  // constant; g = 0.5 gives 0.8.
  state.ToBlackCoef = nearestSingle(3 + 2 * static_cast<long double>(state.GrayCoef), 5);
}

void buildTransitionTableExactly(const SimulationStateRecord& state, LevelTable& table) {
  // The table holds 256 × 256 entries, as its indexing shows, so it is put on the heap.
  auto response = std::make_unique<ResponseTable>();
  buildResponseTableWith(state, *response, exactMean);
  levelsOf(*response, table);
}

void computeCoefficients(SimulationStateRecord& state) {
  state.GrayCoef = state.GrayResponse;
  state.FromBlackToWhiteCoef =
      static_cast<float>(static_cast<long double>(state.GrayCoef) * state.BlackResponse);
  state.FromBlackCoef = state.FromBlackToWhiteCoef;
  // 0.4L is not exactly 0.4 in binary, unlike the integer form of the exact variant.
  state.ToBlackCoef = static_cast<float>(1.0L - (1.0L - state.GrayCoef) * 0.4L);
}

void buildResponseTable(const SimulationStateRecord& state, ResponseTable& response) {
  buildResponseTableWith(state, response, mean);
}

void buildTransitionTable(const SimulationStateRecord& state, LevelTable& table) {
  auto response = std::make_unique<ResponseTable>();
  buildResponseTable(state, *response);
  levelsOf(*response, table);
}

// With no overdrive every frame drives its target unchanged.
void simulateMotion(const ColourPlanes& source, const LevelTable& table, int speed,
                    ColourPlanes& displayed, ColourPlanes& perceived) {
  simulateMotion(source, table, speed, 0, displayed, perceived);
}

void simulateMotion(const ColourPlanes& source, const LevelTable& table, int speed,
                    int overdrivePercent, ColourPlanes& displayed, ColourPlanes& perceived) {
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 100; ++y) {
        // Every pixel starts at the level of column 199 of its row.
        Level level = source.at(p, 199, y);
        int previous = level;
        // Frame k targets column x + k × speed, wrapped at 200; the last frame, k = 0, targets the
        // pixel's own column.
        for (int k = 14; k >= 0; --k) {
          int j = x + k * speed;
          if (j > 199) j = j % 200;
          const int target = source.at(p, j, y);
          // A quotient of hundredths lies at least 0.01 from any half it is not, so the double
          // division rounds as the integer one does; nearbyint takes halves to even.
          const double step = std::nearbyint(overdrivePercent * (target - previous) / 100.0);
          // With overdrive 20, a step from 100 to 200 drives 220; a step from 100 to 250 drives
          // 280, clamped to 255.
          const int drive = std::min(255, std::max(0, target + static_cast<int>(step)));
          // The table is read as [drive][current level].
          level = table.at(drive, level);
          // The next step is measured from this target, not from the clamped drive.
          previous = target;
        }
        displayed.at(p, x, y) = level;
      }
  // The perceived level is the root mean square of columns x .. x + speed − 1, wrapped; at speed
  // 2, levels 0 and 200 give √20000 ≈ 141.4, rounded to 141.
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 100; ++y) {
        double s = 0;
        for (int k = speed - 1; k >= 0; --k) {
          int j = x + k;
          if (j > 199) j = j % 200;
          const double v = displayed.at(p, j, y);
          s = s + v * v;
        }
        perceived.at(p, x, y) = static_cast<Level>(std::nearbyint(std::sqrt(s / speed)));
      }
}

void integrateMotion(const ColourPlanes& displayed, int speed, double dutyPercent,
                     ColourPlanes& perceived) {
  // w is the number of columns lit per refresh, split into m whole columns and a share f of the
  // next; speed 5 at duty 50 gives w = 2.5, m = 2, f = 0.5.
  const double w = speed * dutyPercent / 100;
  const int m = static_cast<int>(std::floor(w));
  const double f = w - m;
  for (int p = 0; p < 3; ++p) {
    for (int x = 0; x < 200; ++x) {
      for (int y = 0; y < 100; ++y) {
        // Below one whole column the displayed level passes through unchanged.
        if (m == 0) {
          perceived.at(p, x, y) = displayed.at(p, x, y);
          continue;
        }
        double s = 0;
        for (int k = 0; k < m; ++k) {
          const double v = displayed.at(p, (x + k) % 200, y);
          s += v * v;
        }
        const double share = displayed.at(p, (x + m) % 200, y);
        // The partial column counts with weight f, so s / w is the weighted mean square; with f =
        // 0 column x + m adds nothing.
        s += f * (share * share);
        perceived.at(p, x, y) = static_cast<Level>(std::nearbyint(std::sqrt(s / w)));
      }
    }
  }
}

// The same frame stepping and integration as the fixed-size routines, on one row of any width,
// starting from the row's last column.
Row simulateRow(const PicturePlanes& source, const LevelTable& table, int speed,
                int overdrivePercent, double dutyPercent, int plane, int row) {
  const int width = source.width();
  Row result{std::vector<Level>(width), std::vector<Level>(width)};
  for (int x = 0; x < width; ++x) {
    Level level = source.at(plane, width - 1, row);
    int previous = level;
    for (int k = 14; k >= 0; --k) {
      const int target = source.at(plane, (x + k * speed) % width, row);
      const double step = std::nearbyint(overdrivePercent * (target - previous) / 100.0);
      const int drive = std::min(255, std::max(0, target + static_cast<int>(step)));
      level = table.at(drive, level);
      previous = target;
    }
    result.displayed[x] = level;
  }
  const double w = speed * dutyPercent / 100;
  const int m = static_cast<int>(std::floor(w));
  const double f = w - m;
  for (int x = 0; x < width; ++x) {
    if (m == 0) {
      result.perceived[x] = result.displayed[x];
      continue;
    }
    double s = 0;
    for (int k = 0; k < m; ++k) {
      const double v = result.displayed[(x + k) % width];
      s += v * v;
    }
    const double share = result.displayed[(x + m) % width];
    s += f * (share * share);
    result.perceived[x] = static_cast<Level>(std::nearbyint(std::sqrt(s / w)));
  }
  return result;
}

Row simulatePhasedRow(const PicturePlanes& source, const LevelTable& table, int speed,
                      int overdrivePercent, double dutyPercent, double phasePercent,
                      double scanOutPercent, int plane, int row) {
  constexpr int kSamples = 8;
  const int width = source.width();
  Row result{std::vector<Level>(width), std::vector<Level>(width)};
  // Both vectors are overwritten each frame, so after the loop they hold the start level and drive
  // of the last refresh (k = 0), which the curve needs.
  std::vector<int> before(width);
  std::vector<int> driven(width);
  for (int x = 0; x < width; ++x) {
    int level = source.at(plane, width - 1, row);
    int previous = level;
    for (int k = 14; k >= 0; --k) {
      const int target = source.at(plane, (x + k * speed) % width, row);
      const double step = std::nearbyint(overdrivePercent * (target - previous) / 100.0);
      driven[x] = std::min(255, std::max(0, target + static_cast<int>(step)));
      before[x] = level;
      level = table.at(driven[x], level);
      previous = target;
    }
    result.displayed[x] = level;
  }
  // l(u) of column j's last refresh, u in (0, 1].
  auto curve = [&](int j, double u) -> double {
    // With e = (c − d) / (a − d), l(u) = d + (a − d) e^u runs from a at u = 0 to c at u = 1.
    const double a = before[j], d = driven[j], c = result.displayed[j];
    // When the drive equals the start there is no curve and the level holds; u = 1 returns the
    // displayed level exactly, not through pow.
    if (a == d || u == 1) return u == 1 ? c : a;
    const double e = (c - d) / (a - d);
    return e == 0 ? d : d + (a - d) * std::pow(e, u);
  };
  // The row's refresh begins row / height of the scan-out span after the top row's; row 50 of 100
  // at 80 % scan-out gives 0.4 of a refresh.
  const double offset = static_cast<double>(row) / source.height() * scanOutPercent / 100;
  // The flash moment measured from this row's refresh start; a phase of 50 % with that offset
  // gives 0.1.
  const double start = phasePercent / 100 - offset;
  // The mean square of column x + r over `length` columns of the stretch from its r-th column.
  auto meanSquare = [&](int x, int r, double length) {
    double sum = 0;
    for (int k = 0; k < kSamples; ++k) {
      // Each column takes 1 / speed of a refresh; at speed 4, start 0.1, r = 1, length 1 and k = 0
      // the moment is 0.1 + 1.0625 / 4 = 0.365625.
      const double moment = start + (r + (k + 0.5) / kSamples * length) / speed;
      double u = moment - std::floor(moment);
      // A moment exactly on a refresh boundary counts as the end of the curve, u = 1, since curve
      // takes u in (0, 1].
      if (u == 0) u = 1;
      const double l = curve((x + r) % width, u);
      sum += l * l;
    }
    return sum / kSamples;
  };
  const double w = speed * dutyPercent / 100;
  const int m = static_cast<int>(std::floor(w));
  const double f = w - m;
  for (int x = 0; x < width; ++x) {
    double level;
    // Below one whole column the flash is sampled over the share f alone, unlike simulateRow,
    // which passes the displayed level through.
    if (m == 0) {
      level = std::sqrt(meanSquare(x, 0, f));
    } else {
      double s = 0;
      for (int r = 0; r < m; ++r) s += meanSquare(x, r, 1);
      if (f != 0) s += f * meanSquare(x, m, f);
      level = std::sqrt(s / w);
    }
    result.perceived[x] = static_cast<Level>(std::nearbyint(level));
  }
  return result;
}

void simulateMotion(const PicturePlanes& source, const LevelTable& table, int speed,
                    int overdrivePercent, double dutyPercent, PicturePlanes& displayed,
                    PicturePlanes& perceived) {
  // The outputs are replaced by planes of the source's size before the rows are written.
  displayed = PicturePlanes(source.size());
  perceived = PicturePlanes(source.size());
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < source.height(); ++y) {
      const Row row = simulateRow(source, table, speed, overdrivePercent, dutyPercent, p, y);
      for (int x = 0; x < source.width(); ++x) {
        displayed.at(p, x, y) = row.displayed[x];
        perceived.at(p, x, y) = row.perceived[x];
      }
    }
}

namespace {

// The light of a level: the sRGB decoding curve when gamma equals kSrgbGamma, compared exactly, or
// a plain power otherwise.
double lightOf(int level, double gamma) {
  const double v = level / 255.0;
  if (gamma == kSrgbGamma) {
    if (v <= 0.04045) return v / 12.92;
    return std::pow((v + 0.055) / 1.055, 2.4);
  }
  return std::pow(v, gamma);
}

// The inverse of lightOf, scaled back to 0..255 and rounded by nearbyint; 0.04045 / 12.92 is the
// light at which the linear part meets the power part.
double levelOf(double light, double gamma) {
  double v;
  if (gamma == kSrgbGamma) {
    if (light <= 0.04045 / 12.92) {
      v = light * 12.92;
    } else {
      v = 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    }
  } else {
    v = std::pow(light, 1 / gamma);
  }
  return std::nearbyint(v * 255);
}

PicturePlanes mirroredLeftToRight(const PicturePlanes& planes) {
  PicturePlanes mirrored(planes.size());
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < planes.width(); ++x)
      for (int y = 0; y < planes.height(); ++y)
        mirrored.at(p, planes.width() - 1 - x, y) = planes.at(p, x, y);
  return mirrored;
}

PicturePlanes mirroredTopToBottom(const PicturePlanes& planes) {
  PicturePlanes mirrored(planes.size());
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < planes.width(); ++x)
      for (int y = 0; y < planes.height(); ++y)
        mirrored.at(p, x, planes.height() - 1 - y) = planes.at(p, x, y);
  return mirrored;
}

PicturePlanes transposed(const PicturePlanes& planes) {
  // Width and height are exchanged so that the writes at (y, x) fit.
  PicturePlanes exchanged(PlaneSize{planes.height(), planes.width()});
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < planes.width(); ++x)
      for (int y = 0; y < planes.height(); ++y) exchanged.at(p, y, x) = planes.at(p, x, y);
  return exchanged;
}

}  // namespace

// Unlike integrateMotion, this averages light rather than squares; with gamma 2, levels 0 and 255
// over w = 2 give light 0.5 and level 255 × √0.5 ≈ 180.3, rounded to 180.
void integrateLight(const PicturePlanes& displayed, int speed, double dutyPercent, double gamma,
                    PicturePlanes& perceived) {
  perceived = PicturePlanes(displayed.size());
  const int width = displayed.width();
  const double w = speed * dutyPercent / 100;
  const int m = static_cast<int>(std::floor(w));
  const double f = w - m;
  for (int p = 0; p < 3; ++p) {
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < displayed.height(); ++y) {
        if (m == 0) {
          perceived.at(p, x, y) = displayed.at(p, x, y);
          continue;
        }
        double s = 0;
        for (int k = 0; k < m; ++k) {
          s += lightOf(displayed.at(p, (x + k) % width, y), gamma);
        }
        s += f * lightOf(displayed.at(p, (x + m) % width, y), gamma);
        perceived.at(p, x, y) = static_cast<Level>(levelOf(s / w, gamma));
      }
    }
  }
}

void simulateMotion(Direction direction, const PicturePlanes& source, const LevelTable& table,
                    int speed, int overdrivePercent, double dutyPercent, PicturePlanes& displayed,
                    PicturePlanes& perceived) {
  // The picture as the right-moving run takes it, and the way back.
  PicturePlanes (*there)(const PicturePlanes&) = nullptr;
  PicturePlanes (*back)(const PicturePlanes&) = nullptr;
  switch (direction) {
    case Direction::Right:
      simulateMotion(source, table, speed, overdrivePercent, dutyPercent, displayed, perceived);
      return;
    case Direction::Left:
      // A left-to-right mirror is its own inverse, so one function serves both ways.
      there = back = mirroredLeftToRight;
      break;
    case Direction::Down:
      // Transposing turns a picture moving down into one moving right along its rows, and it is
      // its own inverse.
      there = back = transposed;
      break;
    case Direction::Up:
      // For up, the picture is mirrored top to bottom and then transposed; the way back undoes the
      // two steps in reverse order.
      there = [](const PicturePlanes& planes) { return transposed(mirroredTopToBottom(planes)); };
      back = [](const PicturePlanes& planes) { return mirroredTopToBottom(transposed(planes)); };
      break;
  }
  PicturePlanes runDisplayed, runPerceived;
  simulateMotion(there(source), table, speed, overdrivePercent, dutyPercent, runDisplayed,
                 runPerceived);
  displayed = back(runDisplayed);
  perceived = back(runPerceived);
}

}  // namespace tftsim::literal
