/*
 * These tests check the recompute sequence against the global simulation state and planes.
 * RecordingTransfers logs each load and store in order, and can be made to throw on load. The
 * fixture saves SimulationState, sets both responses from slider positions, and restores the state
 * afterwards. The source, displayed and perceived planes and the transition table are globals it
 * does not restore. The tests check that a picture recompute loads before storing and stops on a
 * failed load. They check that the engine builds a table only for new responses. Results must
 * equal those of a fresh build and of the literal model for given speed, duty and overdrive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/colour_planes.h"
#include "core/drive_table.h"
#include "core/engine.h"
#include "core/error.h"
#include "core/motion_simulation.h"
#include "core/recompute.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

// Records the order of the transfers.
class RecordingTransfers : public PictureTransfers {
 public:
  // Every source level becomes 200, so the results show the loaded picture. On failLoad the
  // function throws first and leaves SourcePlanes as they were.
  void LoadSourcePicture() override {
    record("load");
    if (failLoad) throw Error("Bitmap image is not valid");
    SourcePlanes.levels.fill(200);
  }
  void StoreResultPicture() override { record("store"); }

  bool failLoad = false;
  std::vector<std::string> calls;

 private:
  void record(const std::string& name) { calls.push_back(name); }
};

class RecomputeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The whole record is copied, so TearDown can undo any field a test changes.
    saved_ = SimulationState;
    // By the slider tables, position 7 on the Gray-Gray range is 0.666666687, and position 8 on
    // the Black-Gray range is 0.454545468.
    SimulationState.GrayResponse = responseFromPosition(7, kGrayGrayRange);
    SimulationState.BlackResponse = responseFromPosition(8, kBlackGrayRange);
  }
  void TearDown() override { SimulationState = saved_; }

  RecordingTransfers transfers_;
  SimulationStateRecord saved_;
};

// The display's flags around these sequences: tests/display/display_state_test.cpp.
TEST_F(RecomputeTest, WithPictureLoadsThenComputesAndStores) {
  RecomputeWithPicture(transfers_);
  EXPECT_EQ(transfers_.calls, (std::vector<std::string>{"load", "store"}));
  EXPECT_EQ(SimulationState.FromBlackCoef, 0.303030312f);
  // A source that is 200 everywhere gives 200 at this perceived pixel.
  EXPECT_EQ(PerceivedPlanes.at(0, 0, 0), 200);
}

TEST_F(RecomputeTest, WithoutPictureNeverLoadsAndRebuildsTheSameTable) {
  Recompute(transfers_);
  const LevelTable before = TransitionTable;
  // Only the speed changes between the two runs, so the table built the first time must come back
  // unchanged.
  SimulationState.Speed = 9;
  Recompute(transfers_);
  EXPECT_EQ(transfers_.calls, (std::vector<std::string>{"store", "store"}));
  EXPECT_EQ(TransitionTable, before);
}

TEST_F(RecomputeTest, AFailedLoadStopsTheSequence) {
  // The planes are pre-filled with 9, so a pixel that still reads 9 afterwards shows that the
  // failed load wrote nothing.
  SourcePlanes.levels.fill(9);
  transfers_.failLoad = true;
  EXPECT_THROW(
      {
        try {
          RecomputeWithPicture(transfers_);
        } catch (const Error& error) {
          EXPECT_STREQ(error.what(), "Bitmap image is not valid");
          // The exception is rethrown after its message is checked, so EXPECT_THROW still sees an
          // Error.
          throw;
        }
      },
      Error);
  EXPECT_EQ(transfers_.calls, (std::vector<std::string>{"load"}));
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
      {"Black-Gray back to 8, a table the engine has kept",
       [] { SimulationState.BlackResponse = responseFromPosition(8, kBlackGrayRange); }, false},
  };
  // Dropping the kept tables means the first Recompute builds (7, 8), so the step counts start
  // from a known set.
  modelEngine().forgetTables();
  Recompute(transfers_);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    const std::int64_t before = modelEngine().tableBuilds();
    step.apply();
    Recompute(transfers_);
    EXPECT_EQ(modelEngine().tableBuilds() - before, step.builds ? 1 : 0);

    // The step's settings are rebuilt from scratch, with the default duty and no drive table. The
    // globals must then equal this result, so a reused table must match a fresh one.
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

// The window's duty and overdrive reach the recompute: its result is the literal model's for the
// same settings, and the defaults give the panel without either.
struct DrivenCase {
  const char* name;
  int speed;
  double dutyPercent;
  int overdrivePercent;
};

class RecomputeDrivenTest : public RecomputeTest, public testing::WithParamInterface<DrivenCase> {};

TEST_P(RecomputeDrivenTest, GivesTheLiteralModelsResultForTheStatesDutyAndOverdrive) {
  const DrivenCase& c = GetParam();
  for (auto& level : SourcePlanes.levels)
    level = static_cast<Level>((&level - SourcePlanes.levels.data()) * 37 % 256);
  SimulationState.Speed = c.speed;
  SimulationState.DutyPercent = c.dutyPercent;
  SimulationState.OverdrivePercent = c.overdrivePercent;
  Recompute(transfers_);

  SimulationStateRecord fresh = SimulationState;
  // The literal path splits motion in two. simulateMotion gives the displayed and held planes, and
  // integrateMotion applies the duty to give the perceived ones. The held planes are not compared.
  literal::computeCoefficients(fresh);
  LevelTable table;
  literal::buildTransitionTable(fresh, table);
  ColourPlanes displayed, held, perceived;
  literal::simulateMotion(SourcePlanes, table, c.speed, c.overdrivePercent, displayed, held);
  literal::integrateMotion(displayed, c.speed, c.dutyPercent, perceived);
  EXPECT_EQ(DisplayedPlanes, displayed);
  EXPECT_EQ(PerceivedPlanes, perceived);
}

INSTANTIATE_TEST_SUITE_P(Window, RecomputeDrivenTest,
                         testing::Values(DrivenCase{"Defaults", 5, 100, 0},
                                         DrivenCase{"Strobed25", 5, 25, 0},
                                         DrivenCase{"Strobed75AtSpeed3", 3, 75, 0},
                                         DrivenCase{"Overdrive50", 5, 100, 50},
                                         DrivenCase{"Overdrive200Strobed50", 8, 50, 200}),
                         [](const testing::TestParamInfo<DrivenCase>& info) {
                           return info.param.name;
                         });

// A strength changed between recomputes drives by the new one, not by a table kept from before.
TEST_F(RecomputeTest, ANewOverdriveIsAppliedAtTheNextRecompute) {
  for (auto& level : SourcePlanes.levels)
    level = static_cast<Level>((&level - SourcePlanes.levels.data()) * 11 % 256);
  ColourPlanes results[3];
  // The third run repeats the first strength. An equal result shows the output depends only on the
  // current strength, not on the 25 used in between.
  const int strengths[] = {100, 25, 100};
  for (int i = 0; i < 3; ++i) {
    SimulationState.OverdrivePercent = strengths[i];
    Recompute(transfers_);
    results[i] = DisplayedPlanes;
  }
  EXPECT_NE(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
  EXPECT_EQ(*modelEngine().driveTableFor(25), driveTableFor(25));
  // A strength of 0 gives no drive table at all.
  EXPECT_EQ(modelEngine().driveTableFor(0), nullptr);
}

}  // namespace
}  // namespace tftsim
