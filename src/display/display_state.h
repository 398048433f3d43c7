#pragma once

// The display's record: the flags between the recompute sequences and the frame tick, and where
// the top row's copies stand. The model reads none of it (docs/model.md#names).
//
// Every field keeps the name, type and initial value the window has always had. Only the recompute
// sequences below, the frame tick and Pause (Running, RedrawNeeded) touch the flags; only the tick
// moves CopyPositions and VerticalPosition. Busy is set at start, so that no tick draws before the
// first recompute.

#include <array>
#include <cstdint>

#include "core/recompute.h"

namespace tftsim {

struct DisplayStateRecord {
  bool Running = true;
  bool RedrawNeeded = true;
  bool Busy = true;
  std::array<std::int32_t, 5> CopyPositions{-200, 0, 200, 400, 600};
  /// How far down the top row's copies show the picture turned round while it moves down or up,
  /// 0..99; the copies then stand still across.
  std::int32_t VerticalPosition = 0;
};

/// The one instance the display works on, with its initial values at start.
extern DisplayStateRecord DisplayState;

/// Recompute and RecomputeWithPicture as the display runs them: Busy and RedrawNeeded are set
/// first and Busy is cleared last, on every path. An error of a step leaves at once and passes to
/// the caller; the steps after it do not run, so the planes and pictures shown before stay, and
/// the next tick draws them again.
void recomputeWhileBusy(PictureTransfers& transfers);
void recomputeWithPictureWhileBusy(PictureTransfers& transfers);

}  // namespace tftsim
