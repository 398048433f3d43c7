#pragma once

// A straightforward port of the model, step by step as it is defined: extended precision for
// every blend, the library's nearest-even rounding of the (exact) double conversion values, and
// the [plane][column][row] loops with the frame loop innermost. It is slow and obviously right, so
// the tests check the program's fast routines against it bit for bit, and the benchmarks measure
// them against it.

#include <vector>

#include "core/colour_planes.h"
#include "core/direction.h"
#include "core/light_curve.h"
#include "core/picture_planes.h"
#include "core/simulation_state.h"
#include "core/transition_table.h"

namespace tftsim::literal {

void computeCoefficients(SimulationStateRecord& state);
void buildResponseTable(const SimulationStateRecord& state, ResponseTable& response);
void buildTransitionTable(const SimulationStateRecord& state, LevelTable& table);
/// The single nearest an exact value, a tie to the even one, found by exact comparison: of the
/// neighbours of a first guess, the one whose distance to the value is least. For the quotient
/// numerator / divisor with a numerator exact in long double: every product and difference here
/// is exact in long double for the model's values.
float nearestSingle(long double numerator, long double divisor);
/// The coefficients and the table with every stored single the nearest to the exact value of its
/// formula (ToBlackCoef = (3 + 2 GrayCoef) / 5, each blend's exact quotient), for any responses,
/// not only the sliders' singles.
void computeCoefficientsExactly(SimulationStateRecord& state);
void buildTransitionTableExactly(const SimulationStateRecord& state, LevelTable& table);
void simulateMotion(const ColourPlanes& source, const LevelTable& table, int speed,
                    ColourPlanes& displayed, ColourPlanes& perceived);
/// The same with an overdrive controller of K percent in front of the panel: each frame drives
/// target + K (target - previous target) / 100, rounded half to even and clamped to 0..255, the
/// previous target of the first frame being the start level.
void simulateMotion(const ColourPlanes& source, const LevelTable& table, int speed,
                    int overdrivePercent, ColourPlanes& displayed, ColourPlanes& perceived);
/// The motion integration with the backlight lit for dutyPercent of each refresh, pixel by pixel
/// as defined: S over the whole columns and the share of the next, the root of S / w.
void integrateMotion(const ColourPlanes& displayed, int speed, double dutyPercent,
                     ColourPlanes& perceived);

/// One row of one plane of planes of any size W x H, as defined: every pixel starts at the row's
/// level in column W - 1, frame k drives it towards the column (x + k * speed) mod W through an
/// overdrive of K percent, and the eye integrates the displayed levels of columns x .. x + w
/// (wrapped) over w = speed * duty / 100 columns. The row's displayed and perceived levels, W each.
struct Row {
  std::vector<Level> displayed;
  std::vector<Level> perceived;
};
Row simulateRow(const PicturePlanes& source, const LevelTable& table, int speed,
                int overdrivePercent, double dutyPercent, int plane, int row);

/// The same row with the backlight flashing at `phasePercent` of each refresh after the top row's
/// refresh begins and the rows refreshed over `scanOutPercent` of a refresh, as defined: the eye
/// crosses the same w columns, and at each of kSamples midpoints of each column's share of the
/// flash a column shows the level of its last refresh's first-order curve from the level before
/// it towards the level it drives, ending at its displayed level, at that moment of the refresh.
/// The perceived level is the root of the columns' mean squares, weighted as without a phase.
Row simulatePhasedRow(const PicturePlanes& source, const LevelTable& table, int speed,
                      int overdrivePercent, double dutyPercent, double phasePercent,
                      double scanOutPercent, int plane, int row);

/// Every row of planes of any size so, into planes of the source's size.
void simulateMotion(const PicturePlanes& source, const LevelTable& table, int speed,
                    int overdrivePercent, double dutyPercent, PicturePlanes& displayed,
                    PicturePlanes& perceived);

/// The eye's integration in light over planes of any size, pixel by pixel as defined: each level
/// c gives the light E(c) = (c / 255)^G, or for the sRGB curve (kSrgbGamma) c / 255 / 12.92 up to
/// 0.04045 and ((c / 255 + 0.055) / 1.055)^2.4 beyond; the mean of E over the whole columns and
/// the share of the next, divided by w, is taken back through E^-1, times 255 and rounded half to
/// even. Below one column it is D(x) itself.
void integrateLight(const PicturePlanes& displayed, int speed, double dutyPercent, double gamma,
                    PicturePlanes& perceived);

/// The same for a picture moving in a direction, by the identities that define it: the picture
/// mirrored left to right (left), with rows and columns exchanged (down), or mirrored top to bottom
/// and then exchanged (up), run right as above, and turned back the same way.
void simulateMotion(Direction direction, const PicturePlanes& source, const LevelTable& table,
                    int speed, int overdrivePercent, double dutyPercent, PicturePlanes& displayed,
                    PicturePlanes& perceived);

}  // namespace tftsim::literal
