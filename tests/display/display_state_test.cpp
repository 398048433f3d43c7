// The display's flags and copy positions: their initial values, and how the display's recompute
// sequences set and clear them on every path while the model's own sequences leave them alone.

#include "display/display_state.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "core/colour_planes.h"
#include "core/error.h"
#include "core/recompute.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"

namespace tftsim {
namespace {

using Positions = std::array<std::int32_t, 5>;

TEST(DisplayStateRecord, StartsWithTheInitialValues) {
  const DisplayStateRecord state;
  EXPECT_TRUE(state.Running);
  EXPECT_TRUE(state.RedrawNeeded);
  EXPECT_TRUE(state.Busy);
  EXPECT_EQ(state.CopyPositions, (Positions{-200, 0, 200, 400, 600}));
}

// Records the order of the transfers and what the flags were when each ran.
class RecordingTransfers : public PictureTransfers {
 public:
  void LoadSourcePicture() override {
    record("load");
    if (failLoad) throw Error("Bitmap image is not valid");
    SourcePlanes.levels.fill(200);
  }
  void StoreResultPicture() override {
    record("store");
    if (failStore) throw Error("Surface cannot be made");
  }

  bool failLoad = false;
  bool failStore = false;
  std::vector<std::string> calls;

 private:
  void record(const std::string& name) {
    calls.push_back(name + (DisplayState.Busy ? " busy" : "") +
                    (DisplayState.RedrawNeeded ? " redraw" : ""));
  }
};

class DisplayRecomputeTest : public testing::Test {
 protected:
  DisplayRecomputeTest() {
    SimulationState.GrayResponse = responseFromPosition(7, kGrayGrayRange);
    SimulationState.BlackResponse = responseFromPosition(8, kBlackGrayRange);
  }
  ~DisplayRecomputeTest() override {
    SimulationState = SimulationStateRecord{};
    DisplayState = DisplayStateRecord{};
    SourcePlanes = ColourPlanes{};
    PerceivedPlanes = ColourPlanes{};
  }

  RecordingTransfers transfers_;
};

TEST_F(DisplayRecomputeTest, WithPictureLoadsThenComputesAndStoresWhileBusy) {
  DisplayState.Busy = false;
  DisplayState.RedrawNeeded = false;
  recomputeWithPictureWhileBusy(transfers_);
  EXPECT_EQ(transfers_.calls, (std::vector<std::string>{"load busy redraw", "store busy redraw"}));
  EXPECT_FALSE(DisplayState.Busy);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
  EXPECT_EQ(SimulationState.FromBlackCoef, 0.303030312f);
  EXPECT_EQ(PerceivedPlanes.at(0, 0, 0), 200);
}

TEST_F(DisplayRecomputeTest, WithoutPictureNeverLoadsAndStoresWhileBusy) {
  recomputeWhileBusy(transfers_);
  DisplayState.RedrawNeeded = false;
  recomputeWhileBusy(transfers_);
  EXPECT_EQ(transfers_.calls, (std::vector<std::string>{"store busy redraw", "store busy redraw"}));
  EXPECT_FALSE(DisplayState.Busy);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
}

// Pause and the moving row are the tick's and the handlers' business: a recompute while paused
// stays paused, and the copies stand where the last tick left them.
TEST_F(DisplayRecomputeTest, LeavesRunningAndTheCopyPositionsAsTheyAre) {
  DisplayState.Running = false;
  DisplayState.CopyPositions = {-195, 5, 205, 405, 605};
  recomputeWithPictureWhileBusy(transfers_);
  recomputeWhileBusy(transfers_);
  EXPECT_FALSE(DisplayState.Running);
  EXPECT_EQ(DisplayState.CopyPositions, (Positions{-195, 5, 205, 405, 605}));
}

// The model's sequences, run without the display's, touch none of its record.
TEST_F(DisplayRecomputeTest, TheModelsOwnSequencesTouchNoFlag) {
  DisplayState.Running = false;
  DisplayState.RedrawNeeded = false;
  DisplayState.Busy = false;
  DisplayState.CopyPositions = {-190, 10, 210, 410, 610};
  RecomputeWithPicture(transfers_);
  Recompute(transfers_);
  EXPECT_EQ(transfers_.calls, (std::vector<std::string>{"load", "store", "store"}));
  EXPECT_FALSE(DisplayState.Running);
  EXPECT_FALSE(DisplayState.RedrawNeeded);
  EXPECT_FALSE(DisplayState.Busy);
  EXPECT_EQ(DisplayState.CopyPositions, (Positions{-190, 10, 210, 410, 610}));
}

// A failed step leaves the sequence at once with its message, the steps after it do not run, and
// Busy is cleared all the same: a tick draws nothing while it is set.
struct FailureCase {
  const char* name;
  bool withPicture;
  bool failLoad;
  const char* message;
  std::vector<std::string> calls;
  int sourceLevel;  // what a load that ran put there, else what was there before
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class DisplayRecomputeFailure : public DisplayRecomputeTest,
                                public testing::WithParamInterface<FailureCase> {};

TEST_P(DisplayRecomputeFailure, StopsTheSequenceButClearsBusy) {
  const FailureCase& c = GetParam();
  SourcePlanes.levels.fill(9);
  transfers_.failLoad = c.failLoad;
  transfers_.failStore = !c.failLoad;
  DisplayState.Busy = false;
  DisplayState.RedrawNeeded = false;
  EXPECT_THROW(
      {
        try {
          if (c.withPicture) {
            recomputeWithPictureWhileBusy(transfers_);
          } else {
            recomputeWhileBusy(transfers_);
          }
        } catch (const Error& error) {
          EXPECT_STREQ(error.what(), c.message);
          throw;
        }
      },
      Error);
  EXPECT_EQ(transfers_.calls, c.calls);
  EXPECT_FALSE(DisplayState.Busy);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
  EXPECT_EQ(SourcePlanes.at(2, 199, 99), c.sourceLevel);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DisplayRecomputeFailure,
    testing::Values(
        FailureCase{"Load", true, true, "Bitmap image is not valid", {"load busy redraw"}, 9},
        FailureCase{"StoreAfterLoad",
                    true,
                    false,
                    "Surface cannot be made",
                    {"load busy redraw", "store busy redraw"},
                    200},
        FailureCase{"Store", false, false, "Surface cannot be made", {"store busy redraw"}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tftsim
