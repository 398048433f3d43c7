#include "display_state.h"

namespace tftsim {
namespace {

// Clears Busy however the sequence ends: a tick draws nothing while it is set, so a failed
// sequence that left it set would stop the display for good.
class BusyScope {
 public:
  BusyScope() {
    DisplayState.Busy = true;
    DisplayState.RedrawNeeded = true;
  }
  ~BusyScope() { DisplayState.Busy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

DisplayStateRecord DisplayState;

void recomputeWhileBusy(PictureTransfers& transfers) {
  BusyScope busy;
  Recompute(transfers);
}

void recomputeWithPictureWhileBusy(PictureTransfers& transfers) {
  BusyScope busy;
  RecomputeWithPicture(transfers);
}

}  // namespace tftsim
