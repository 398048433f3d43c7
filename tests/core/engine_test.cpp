// The engine: every setting runs as the model defines it, whatever the plane type, the threads or
// what its cache holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/band_transfer.h"
#include "core/colour_planes.h"
#include "core/direction.h"
#include "core/drive_table.h"
#include "core/engine.h"
#include "core/model_setting.h"
#include "core/picture_planes.h"
#include "core/transition_table.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

PicturePlanes randomPicture(PlaneSize size, unsigned seed) {
  PicturePlanes planes(size);
  std::mt19937 random(seed);
  for (Level& level : planes.levels()) level = static_cast<Level>(random());
  return planes;
}

ModelSetting realResponses() {
  ModelSetting setting{{7, 8}, {8}};
  setting.panel.grayResponse = 0.62f;
  setting.panel.blackResponse = 0.41f;
  return setting;
}

struct EngineCase {
  const char* name;
  PlaneSize size;
  ModelSetting setting;
};

class EngineRuns : public testing::TestWithParam<EngineCase> {};

// The window's size at its speeds takes the window's kernels, other sizes and speeds the bands:
// each against the definition, on one thread, on two, on three (bands that do not share out
// evenly), on every hardware thread and on more threads than the machine has.
TEST_P(EngineRuns, GiveTheDefinitionOnEveryThreadCount) {
  const EngineCase& c = GetParam();
  const PicturePlanes source = randomPicture(c.size, 5);
  PicturePlanes expectedDisplayed, expectedPerceived;
  literal::simulateMotion(source, transitionTableFor(c.setting.panel), c.setting.motion.speed,
                          c.setting.panel.overdrivePercent, c.setting.motion.dutyPercent,
                          expectedDisplayed, expectedPerceived);
  for (const int threads : {1, 2, 3, Engine::machineThreads(), 64}) {
    SCOPED_TRACE(threads);
    PictureRendering result;
    modelEngine().run(source, c.setting, result, {{}, threads});
    EXPECT_TRUE(result.displayed == expectedDisplayed);
    EXPECT_TRUE(result.perceived == expectedPerceived);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EngineRuns,
    testing::Values(EngineCase{"WindowSize", {200, 100}, {{7, 8}, {5}}},
                    EngineCase{"WindowSizePastTheSliders", {200, 100}, {{3, 11, 0}, {37, 100}}},
                    EngineCase{"OddSizeOverdrivenStrobed", {37, 11}, {{9, 4, 150}, {13, 45.5}}},
                    EngineCase{"RealResponses", {64, 9}, realResponses()},
                    // Heights whose bands come out odd in number and short at the foot.
                    EngineCase{"TallOddBands", {53, 389}, {{9, 4}, {13}}},
                    EngineCase{
                        "TallOddBandsOverdrivenStrobed", {41, 617}, {{5, 10, 120}, {7, 62.5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Source and results held elsewhere, moved a band of rows at a time: the rows of each band
// copied between the planes held here and the run's, every row loaded and stored once.
struct HeldElsewhere {
  const PicturePlanes& source;
  PictureRendering result;
  std::mutex mutex;
  std::vector<int> loads, stores;  // of each row

  explicit HeldElsewhere(const PicturePlanes& picture)
      : source(picture),
        result{PicturePlanes(picture.size()), PicturePlanes(picture.size())},
        loads(static_cast<std::size_t>(picture.height())),
        stores(static_cast<std::size_t>(picture.height())) {}

  static void copyRows(ConstPlanesView from, int fromRow, PlanesView to, int toRow, int rows) {
    for (int p = 0; p < PlanesView::kPlanes; ++p) {
      for (int x = 0; x < from.width(); ++x) {
        std::copy_n(from.column(p, x) + fromRow, rows, to.column(p, x) + toRow);
      }
    }
  }
  void count(std::vector<int>& counts, int row, int rows, PlaneSize band) {
    const std::lock_guard lock(mutex);
    EXPECT_EQ(band, (PlaneSize{source.width(), rows}));
    for (int y = row; y < row + rows; ++y) ++counts[static_cast<std::size_t>(y)];
  }
  BandTransfer transfer() {
    return {[this](int row, int rows, PlanesView band) {
              count(loads, row, rows, band.size());
              copyRows(source, row, band, 0, rows);
            },
            [this](int row, int rows, ConstPlanesView displayed, ConstPlanesView perceived) {
              count(stores, row, rows, displayed.size());
              EXPECT_EQ(perceived.size(), displayed.size());
              copyRows(displayed, 0, result.displayed, row, rows);
              copyRows(perceived, 0, result.perceived, row, rows);
            }};
  }
};

// A run through bands of rows gives the run's bytes on planes: in bands of its own, and, for the
// window's planes and the runs that need whole planes, through one load and one store.
TEST_P(EngineRuns, GiveTheSameBytesThroughBandsOfRows) {
  const EngineCase& c = GetParam();
  const PicturePlanes source = randomPicture(c.size, 5);
  ModelSetting left = c.setting;
  left.motion.direction = Direction::Left;
  ModelSetting strobed = c.setting;
  strobed.motion.strobePhasePercent = 40;
  ModelSetting curved = c.setting;
  curved.motion.gamma = 2.2;
  for (const ModelSetting& setting : {c.setting, left, strobed, curved}) {
    PictureRendering expected;
    modelEngine().run(source, setting, expected, {{}, 1});
    for (const int threads : {1, 3, Engine::machineThreads()}) {
      SCOPED_TRACE(std::string(directionName(setting.motion.direction)) + " " +
                   std::to_string(threads) + " threads");
      HeldElsewhere held(source);
      modelEngine().run(source.size(), held.transfer(), setting, {{}, threads});
      EXPECT_TRUE(held.result.displayed == expected.displayed);
      EXPECT_TRUE(held.result.perceived == expected.perceived);
      EXPECT_EQ(std::count(held.loads.begin(), held.loads.end(), 1), source.height());
      EXPECT_EQ(std::count(held.stores.begin(), held.stores.end(), 1), source.height());
    }
  }
}

TEST(Engine, RefusesARunThroughBandsBeforeItLoadsOne) {
  const PicturePlanes source = randomPicture({20, 4}, 1);
  HeldElsewhere held(source);
  for (const PlaneSize size : {PlaneSize{20, 4}, PlaneSize{0, 4}}) {
    EXPECT_THROW(modelEngine().run(size, held.transfer(), ModelSetting{{7, 8}, {21}}),
                 std::invalid_argument);
  }
  EXPECT_THROW(modelEngine().run(PlaneSize{0, 0}, held.transfer(), ModelSetting{}),
               std::invalid_argument);
  EXPECT_EQ(std::count(held.loads.begin(), held.loads.end(), 0), 4);
}

// A large picture's bands on every thread count give the one thread's bytes, and a run takes
// every hardware thread unless told otherwise.
TEST(Engine, ALargePictureGivesTheSameBytesOnEveryThreadCount) {
  const PicturePlanes source = randomPicture({700, 1013}, 3);
  const ModelSetting setting{{7, 8, 60}, {16, 80}};
  PictureRendering one;
  modelEngine().run(source, setting, one, {{}, 1});
  for (const int threads : {2, 3, 5, Engine::machineThreads(), Engine::kMostThreads}) {
    SCOPED_TRACE(threads);
    PictureRendering result;
    modelEngine().run(source, setting, result, {{}, threads});
    EXPECT_TRUE(result.displayed == one.displayed);
    EXPECT_TRUE(result.perceived == one.perceived);
  }
  Engine engine;
  EXPECT_EQ(engine.threads(), Engine::machineThreads());
  engine.setThreads(Engine::kMostThreads);
  EXPECT_EQ(engine.threads(), Engine::kMostThreads);
}

TEST(Engine, TheWindowsPlanesAndPlanesOfAnySizeGiveTheSameBytes) {
  const PicturePlanes picture = randomPicture({200, 100}, 9);
  const ColourPlanes window = picture.toColourPlanes();
  const ModelSetting setting{{10, 3, 50}, {7, 80}};
  ColourPlanes displayed, perceived;
  modelEngine().run(window, setting, displayed, perceived);
  PictureRendering any;
  modelEngine().run(picture, setting, any);
  EXPECT_TRUE(any.displayed.toColourPlanes() == displayed);
  EXPECT_TRUE(any.perceived.toColourPlanes() == perceived);
}

// Planes lent for a run come back to the engine, and the next run of the size takes the same
// memory; a run of another size gets planes of its own size.
TEST(Engine, LendsTheSamePlanesAgainToRunsOfASize) {
  Engine engine;
  const PicturePlanes source = randomPicture({64, 48}, 4);
  const Level* first = nullptr;
  {
    const Engine::ScratchLease scratch = engine.scratch(source.size());
    EXPECT_EQ(scratch->source.size(), source.size());
    scratch->source = source;
    engine.run(scratch->source, ModelSetting{}, scratch->rendering);
    first = scratch->rendering.perceived.levels().data();
  }
  {
    const Engine::ScratchLease again = engine.scratch(source.size());
    EXPECT_EQ(again->rendering.perceived.levels().data(), first);
    // Held while another is lent: the second gets a set of its own.
    const Engine::ScratchLease other = engine.scratch({30, 7});
    EXPECT_EQ(other->source.size(), (PlaneSize{30, 7}));
    EXPECT_NE(other->rendering.perceived.levels().data(), first);
  }
}

// Panels with the same responses share one table, whatever they are called or how they were
// given; a table let go of is built again, the same.
TEST(Engine, KeepsOneTableForEachPanelsCoefficients) {
  Engine engine;
  PanelSetting sliders{7, 8};
  PanelSetting named = sliders;
  named.name = "Office 27";
  const PanelTables first = engine.tablesFor(sliders);
  EXPECT_EQ(engine.tablesFor(named).transition, first.transition);
  EXPECT_EQ(engine.tableBuilds(), 1);
  EXPECT_EQ(*first.transition, transitionTableFor(sliders));
  EXPECT_EQ(first.drive, nullptr);
  EXPECT_EQ(*engine.tablesFor({7, 8, 120}).drive, driveTableFor(120));
  EXPECT_EQ(engine.tableBuilds(), 1);
  engine.forgetTables();
  EXPECT_EQ(*engine.tablesFor(sliders).transition, *first.transition);
  EXPECT_EQ(engine.tableBuilds(), 2);
}

// An overdriven run of the window's planes makes both drive planes while its transition table is
// new to the engine, and takes the first frame's composed table from the second run of the table
// on: every run gives the definition, on one thread and on two, for tables the engine keeps and
// for one changed in place, as the window's own table is, and for a drive table of the caller's.
TEST(Engine, OverdrivenWindowRunsGiveTheDefinitionWithAndWithoutTheComposedTable) {
  const PicturePlanes source = randomPicture({200, 100}, 12);
  struct Case {
    PanelSetting panel;
    MotionSetting motion;
  };
  for (const Case& c : {Case{{7, 8, 100}, {5}}, Case{{3, 11, 250}, {9, 50}}, Case{{12, 2, 37}, {1}},
                        Case{{7, 8, 400}, {10, 53.7}}}) {
    SCOPED_TRACE(std::to_string(c.panel.overdrivePercent) + " % at speed " +
                 std::to_string(c.motion.speed));
    PicturePlanes expectedDisplayed, expectedPerceived;
    literal::simulateMotion(source, transitionTableFor(c.panel), c.motion.speed,
                            c.panel.overdrivePercent, c.motion.dutyPercent, expectedDisplayed,
                            expectedPerceived);
    for (const int threads : {1, 2}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      Engine engine;
      const auto expectDefinition = [&](const auto& run) {
        PicturePlanes displayed(source.size()), perceived(source.size());
        run(displayed, perceived);
        EXPECT_TRUE(displayed == expectedDisplayed);
        EXPECT_TRUE(perceived == expectedPerceived);
      };
      for (int run = 0; run < 3; ++run) {
        expectDefinition([&](PicturePlanes& displayed, PicturePlanes& perceived) {
          engine.run(source, ModelSetting{c.panel, c.motion}, displayed, perceived, {{}, threads});
        });
      }
      EXPECT_NE(engine.firstFrameTableFor(*engine.tablesFor(c.panel).transition,
                                          engine.driveTableFor(c.panel.overdrivePercent)),
                nullptr);
      // A table of the caller's, composed for another panel's bytes and then changed in place.
      LevelTable own = transitionTableFor(PanelSetting{9, 9});
      const PanelTables tables{std::shared_ptr<const LevelTable>(std::shared_ptr<void>(), &own),
                               engine.driveTableFor(c.panel.overdrivePercent)};
      PicturePlanes displayed(source.size()), perceived(source.size());
      for (int run = 0; run < 2; ++run) {
        engine.run(source, tables, c.motion, displayed, perceived, {{}, threads});
      }
      own = transitionTableFor(c.panel);
      for (int run = 0; run < 3; ++run) {
        expectDefinition([&](PicturePlanes& shown, PicturePlanes& seen) {
          engine.run(source, tables, c.motion, shown, seen, {{}, threads});
        });
      }
      // A drive table of the caller's own: its drives are looked up, not computed as those of
      // the engine's tables are.
      const LevelTable ownDrive = driveTableFor(c.panel.overdrivePercent);
      const PanelTables ownDrives{
          engine.tablesFor(c.panel).transition,
          std::shared_ptr<const LevelTable>(std::shared_ptr<void>(), &ownDrive)};
      for (int run = 0; run < 2; ++run) {
        expectDefinition([&](PicturePlanes& shown, PicturePlanes& seen) {
          engine.run(source, ownDrives, c.motion, shown, seen, {{}, threads});
        });
      }
    }
  }
}

TEST(Engine, RefusesWhatItCannotRunBeforeItWrites) {
  Engine engine;
  const PicturePlanes source = randomPicture({20, 4}, 1);
  PicturePlanes displayed(PlaneSize{20, 4}), perceived(PlaneSize{19, 4});
  EXPECT_THROW(engine.run(source, ModelSetting{}, displayed, perceived), std::invalid_argument);
  PictureRendering result;
  // A strobe phase runs only on the picture moving right.
  ModelSetting phasedDown;
  phasedDown.motion.direction = Direction::Down;
  phasedDown.motion.speed = 2;
  phasedDown.motion.strobePhasePercent = 50;
  for (const ModelSetting& bad :
       {ModelSetting{{7, 8}, {21}}, ModelSetting{{7, 8, 401}, {5}}, ModelSetting{{13, 8}, {5}},
        ModelSetting{{7, 8}, {5, 0.5}}, phasedDown}) {
    EXPECT_THROW(engine.run(source, bad, result), std::invalid_argument);
    EXPECT_TRUE(result.displayed.empty());
  }
  EXPECT_THROW(engine.run(source, ModelSetting{}, result, {{}, 0}), std::invalid_argument);
  EXPECT_THROW(engine.setThreads(0), std::invalid_argument);
  EXPECT_THROW(engine.setThreads(Engine::kMostThreads + 1), std::invalid_argument);
  EXPECT_EQ(engine.tableBuilds(), 0) << "no table is built for a refused setting";
}

}  // namespace
}  // namespace tftsim
