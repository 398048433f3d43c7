#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/colour_planes.h"
#include "core/error.h"
#include "core/recompute.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"

namespace tftsim {
namespace {

// Records the order of the transfers and what the flags were when each ran.
class RecordingTransfers : public PictureTransfers {
 public:
  void LoadSourcePicture() override {
    record("load");
    if (failLoad) throw Error("Bitmap image is not valid");
    SourcePlanes.levels.fill(200);
  }
  void StoreResultPicture() override { record("store"); }

  bool failLoad = false;
  std::vector<std::string> calls;

 private:
  void record(const std::string& name) {
    calls.push_back(name + (SimulationState.Busy ? " busy" : "") +
                    (SimulationState.RedrawNeeded ? " redraw" : ""));
  }
};

class RecomputeTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = SimulationState;
    SimulationState.GrayResponse = responseFromPosition(7, kGrayGrayRange);
    SimulationState.BlackResponse = responseFromPosition(8, kBlackGrayRange);
  }
  void TearDown() override { SimulationState = saved_; }

  RecordingTransfers transfers_;
  SimulationStateRecord saved_;
};

TEST_F(RecomputeTest, WithPictureLoadsThenComputesAndStoresWhileBusy) {
  SimulationState.Busy = false;
  SimulationState.RedrawNeeded = false;
  RecomputeWithPicture(transfers_);
  EXPECT_EQ(transfers_.calls, (std::vector<std::string>{"load busy redraw", "store busy redraw"}));
  EXPECT_FALSE(SimulationState.Busy);
  EXPECT_TRUE(SimulationState.RedrawNeeded);
  EXPECT_EQ(SimulationState.FromBlackCoef, 0.303030312f);
  EXPECT_EQ(PerceivedPlanes.at(0, 0, 0), 200);
}

TEST_F(RecomputeTest, WithoutPictureNeverLoadsAndRebuildsTheSameTable) {
  Recompute(transfers_);
  const LevelTable before = TransitionTable;
  SimulationState.Speed = 9;
  Recompute(transfers_);
  EXPECT_EQ(transfers_.calls, (std::vector<std::string>{"store busy redraw", "store busy redraw"}));
  EXPECT_EQ(TransitionTable, before);
  EXPECT_FALSE(SimulationState.Busy);
}

TEST_F(RecomputeTest, FailedLoadStopsTheSequenceButClearsBusy) {
  SourcePlanes.levels.fill(9);
  transfers_.failLoad = true;
  EXPECT_THROW(
      {
        try {
          RecomputeWithPicture(transfers_);
        } catch (const Error& error) {
          EXPECT_STREQ(error.what(), "Bitmap image is not valid");
          throw;
        }
      },
      Error);
  EXPECT_EQ(transfers_.calls, (std::vector<std::string>{"load busy redraw"}));
  EXPECT_FALSE(SimulationState.Busy);
  EXPECT_TRUE(SimulationState.RedrawNeeded);
  EXPECT_EQ(SourcePlanes.at(2, 199, 99), 9);
}

}  // namespace
}  // namespace tftsim
