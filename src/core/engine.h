#pragma once

// The one way the model is run. Every front end (the window's recompute, tftsim-render, the
// contact sheets, the report, the Python module and its sweep) hands the engine a setting and
// planes of any size; the engine checks the setting, finds the panel's tables in its one cache,
// and runs the frame sequence and the motion integration (motion_simulation.h), choosing the
// window's fixed-size kernels itself where they apply. Results depend on the setting and the
// source alone: never on the cache, the threads or the plane type.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "band_transfer.h"
#include "model_setting.h"
#include "motion_simulation.h"
#include "picture_planes.h"
#include "planes_view.h"
#include "simulation_state.h"
#include "transition_table.h"

namespace tftsim {

/// What a panel setting makes of the panel: the transition table of its responses and, with
/// overdrive, the controller's drive table (drive_table.h). Shared, immutable.
struct PanelTables {
  std::shared_ptr<const LevelTable> transition;
  std::shared_ptr<const LevelTable> drive;  // none at an overdrive of 0

  const LevelTable* driveOrNull() const { return drive.get(); }
};

/// The results of a run, of the source's size.
struct PictureRendering {
  PicturePlanes displayed;  // the panel after the last frame
  PicturePlanes perceived;  // what an eye following the motion sees
};

/// How a run is carried out. Nothing here changes a result.
struct RunControl {
  /// Told of the chunks done so far, of how many, on the calling thread.
  MotionProgress progress;
  /// 1: the calling thread alone; more: up to that many, as the machine has free; unset: the
  /// engine's number (Engine::setThreads).
  std::optional<int> threads;
};

/// Planes of one size for a run's source and results, lent by the engine (Engine::scratch).
struct ScratchPlanes {
  PicturePlanes source;
  PictureRendering rendering;
};

class Engine {
 public:
  /// The most threads a run may be given; a run takes no more than the machine's hardware
  /// threads whatever it is given (work_sharing.h).
  static constexpr int kMostThreads = 4096;
  /// The threads a run takes unless told otherwise: every hardware thread of the machine.
  static int machineThreads();

  /// The tables of a panel setting. Throws std::invalid_argument for a panel out of range.
  PanelTables tablesFor(const PanelSetting& panel);
  /// The transition table of a record's DarkLevel and coefficients, as BuildTransitionTable makes
  /// it; the table a panel's responses give is this one for their coefficients.
  std::shared_ptr<const LevelTable> transitionTableFor(const SimulationStateRecord& coefficients);
  /// OD for an overdrive of 1..400 percent; none at 0. std::invalid_argument out of range.
  std::shared_ptr<const LevelTable> driveTableFor(int overdrivePercent);
  /// The first frame's composed table of a transition and a drive table (firstFrameTableFor,
  /// drive_table.h), which spares a run of the window's planes half of overdrive's drives: kept
  /// for a pair asked for before, none the first time, so that runs whose table is new each
  /// time (the window while a response changes) do not build tables they never use again.
  std::shared_ptr<const LevelTable> firstFrameTableFor(
      const LevelTable& transition, const std::shared_ptr<const LevelTable>& drive);

  /// The run for a setting: the results must have the source's size. Throws
  /// std::invalid_argument for a setting out of range at the source's width, or empty planes.
  void run(ConstPlanesView source, const ModelSetting& setting, PlanesView displayed,
           PlanesView perceived, const RunControl& control = {});
  /// The same, the results given the source's size first.
  void run(const PicturePlanes& source, const ModelSetting& setting, PictureRendering& result,
           const RunControl& control = {});
  /// The same through tables already found for the setting's panel.
  void run(ConstPlanesView source, const PanelTables& tables, const MotionSetting& motion,
           PlanesView displayed, PlanesView perceived, const RunControl& control = {});

  /// The run for a setting of a picture of `size` whose source and results are held elsewhere,
  /// moved through `transfer` (band_transfer.h) a band of rows at a time: the same levels as a
  /// run on planes. The window's planes, motion other than right, a strobe phase and a gamma need
  /// whole planes: the engine's (scratch), loaded and stored in one call of each. Throws as run.
  void run(PlaneSize size, const BandTransfer& transfer, const ModelSetting& setting,
           const RunControl& control = {});

  /// The threads a run takes unless its RunControl says otherwise: 1..kMostThreads, more than
  /// the machine's being all of them; std::invalid_argument otherwise.
  void setThreads(int threads);
  int threads() const { return threads_.load(); }

  /// Planes of a size lent for a run, given back when the lease ends, which must be before the
  /// engine's: repeated runs of one size then reuse planes whose pages the system has given
  /// already, instead of fresh ones each time. Their levels are left from earlier runs.
  class ScratchLease {
   public:
    ScratchLease(ScratchLease&&) noexcept = default;
    ScratchLease& operator=(ScratchLease&&) = delete;
    ~ScratchLease();
    ScratchPlanes& operator*() const { return *planes_; }
    ScratchPlanes* operator->() const { return planes_.get(); }

   private:
    friend class Engine;
    ScratchLease(Engine* engine, std::unique_ptr<ScratchPlanes> planes)
        : engine_(engine), planes_(std::move(planes)) {}
    Engine* engine_;
    std::unique_ptr<ScratchPlanes> planes_;
  };
  /// Planes of `size` for the source and the results, the source's already of that size.
  ScratchLease scratch(PlaneSize size);

  /// How many transition tables the cache has built; for tests and benchmarks.
  std::int64_t tableBuilds() const;
  /// Lets go of every table and scratch plane kept; runs after it build what they need again.
  void forgetTables();

 private:
  // The overdrive whose drive table of the engine's (driveTableFor) this is; -1 for another.
  int overdriveOf(const LevelTable* drive) const;
  // The threads a run takes; std::invalid_argument for none.
  int threadsFor(const RunControl& control) const;

  // What a transition table depends on: DarkLevel and the four coefficients' bits (equal bits
  // give equal builds, and no coefficient is ever a NaN or -0).
  struct TableInputs {
    std::int32_t darkLevel;
    std::uint32_t grayCoef, toBlackCoef, fromBlackCoef, fromBlackToWhiteCoef;
    auto operator<=>(const TableInputs&) const = default;
  };
  // A study runs many pictures through few panels: a few dozen tables are plenty, and a cache
  // that outgrows that starts afresh.
  static constexpr std::size_t kMostTables = 64;

  // Sets of planes given back, the latest last; a few, enough for the threads of a program that
  // run pictures side by side.
  static constexpr std::size_t kMostScratch = 4;
  std::vector<std::unique_ptr<ScratchPlanes>> scratch_;

  mutable std::mutex mutex_;
  std::map<TableInputs, std::shared_ptr<const LevelTable>> transitions_;
  std::map<int, std::shared_ptr<const LevelTable>> drives_;
  // The pairs asked for, the latest last: the transition table's bytes (the window's own table
  // changes in place), its drive table and the composed table once asked for again.
  struct FirstFrameTables {
    LevelTable transition;
    std::shared_ptr<const LevelTable> drive;
    std::shared_ptr<const LevelTable> firstFrame;
  };
  static constexpr std::size_t kMostFirstFrameTables = 8;
  std::vector<std::unique_ptr<FirstFrameTables>> firstFrames_;
  std::int64_t builds_ = 0;
  std::atomic<int> threads_{machineThreads()};
};

/// The program-wide engine.
Engine& modelEngine();

}  // namespace tftsim
