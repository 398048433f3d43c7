#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/colour_planes.h"
#include "core/error.h"
#include "core/motion_simulation.h"
#include "core/recompute.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "core/transition_table_cache.h"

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

// The table depends on the responses only: Speed and picture changes reuse it, any response
// change builds it, and what a recompute shows is what it would show with a fresh build.
TEST_F(RecomputeTest, BuildsTheTableOnlyWhenAResponseChanges) {
  for (auto& level : SourcePlanes.levels)
    level = static_cast<Level>(&level - SourcePlanes.levels.data());
  struct Step {
    const char* change;
    void (*apply)();
    bool builds;
  };
  const Step steps[] = {
      {"Gray-Gray to 10",
       [] { SimulationState.GrayResponse = responseFromPosition(10, kGrayGrayRange); }, true},
      {"Speed to 9", [] { SimulationState.Speed = 9; }, false},
      {"the same Gray-Gray again",
       [] { SimulationState.GrayResponse = responseFromPosition(10, kGrayGrayRange); }, false},
      {"Black-Gray to 3",
       [] { SimulationState.BlackResponse = responseFromPosition(3, kBlackGrayRange); }, true},
      {"Speed to 2", [] { SimulationState.Speed = 2; }, false},
      {"Gray-Gray back to 7",
       [] { SimulationState.GrayResponse = responseFromPosition(7, kGrayGrayRange); }, true},
  };
  Recompute(transfers_);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    const std::int64_t before = transitionTableCache().builds();
    step.apply();
    Recompute(transfers_);
    EXPECT_EQ(transitionTableCache().builds() - before, step.builds ? 1 : 0);

    SimulationStateRecord fresh = SimulationState;
    ComputeCoefficients(fresh);
    LevelTable table;
    BuildTransitionTable(fresh, table);
    ColourPlanes displayed, perceived;
    SimulateMotion(SourcePlanes, table, fresh.Speed, displayed, perceived);
    EXPECT_EQ(TransitionTable, table);
    EXPECT_EQ(DisplayedPlanes, displayed);
    EXPECT_EQ(PerceivedPlanes, perceived);
  }
}

}  // namespace
}  // namespace tftsim
