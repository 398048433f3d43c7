#pragma once

// The two sequences that bring the table, the simulated planes and the simulated picture up to
// date. An error of a step (a picture that cannot be read) leaves the sequence at once and passes
// to the caller, and the steps after it do not run, so the planes and pictures shown before stay.
// The display runs them with its flags set (display/display_state.h); they touch no flag.

namespace tftsim {

/// The two steps that move pictures between the picture surfaces and the planes. The display
/// owns the surfaces, so it provides them; the sequences only fix their place in the order.
class PictureTransfers {
 public:
  virtual ~PictureTransfers() = default;
  /// The picture numbered SimulationState.PictureNumber into the source surface and SourcePlanes.
  virtual void LoadSourcePicture() = 0;
  /// PerceivedPlanes into the result surface.
  virtual void StoreResultPicture() = 0;
};

/// Coefficients, table, motion simulation and result picture from the source planes held.
void Recompute(PictureTransfers& transfers);

/// Loads the source picture, then does what Recompute does.
void RecomputeWithPicture(PictureTransfers& transfers);

}  // namespace tftsim
