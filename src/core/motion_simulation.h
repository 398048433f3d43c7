#pragma once

// The frame sequence and the motion integration.
//
// Pass 1 drives every pixel through fifteen frames k = 14 down to 0 of the picture moving right by
// `speed` columns per frame: each pixel of a row starts at the row's source level in column 199
// and in frame k is driven towards the source level of column x + k * speed (wrapped into
// 0..199), one table step per frame. Pass 2 takes, for each pixel, the root mean square of the
// displayed levels of its own column and the speed - 1 columns to its right (wrapped), rounded
// with halves to the even neighbour. Planes and rows never mix, so rows may run in any order and
// on any thread. Speed must be 1..10; SimulateMotion rejects any other with std::invalid_argument.

#include "colour_planes.h"
#include "transition_table.h"

namespace tftsim {

/// Rows [firstRow, endRow) of both passes.
void SimulateMotionRows(const ColourPlanes& source, const LevelTable& table, int speed,
                        ColourPlanes& displayed, ColourPlanes& perceived, int firstRow, int endRow);

/// Both passes for the whole picture, the rows split over two threads.
void SimulateMotion(const ColourPlanes& source, const LevelTable& table, int speed,
                    ColourPlanes& displayed, ColourPlanes& perceived);

/// SourcePlanes, TransitionTable and SimulationState.Speed into DisplayedPlanes and
/// PerceivedPlanes.
void SimulateMotion();

}  // namespace tftsim
