#include "engine.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "drive_table.h"
#include "light_integration.h"
#include "panel_rate.h"
#include "strobed_integration.h"
#include "usable_cores.h"

namespace tftsim {

std::shared_ptr<const LevelTable> Engine::transitionTableFor(
    const SimulationStateRecord& coefficients) {
  const TableInputs inputs{coefficients.DarkLevel,
                           std::bit_cast<std::uint32_t>(coefficients.GrayCoef),
                           std::bit_cast<std::uint32_t>(coefficients.ToBlackCoef),
                           std::bit_cast<std::uint32_t>(coefficients.FromBlackCoef),
                           std::bit_cast<std::uint32_t>(coefficients.FromBlackToWhiteCoef)};
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = transitions_.find(inputs); found != transitions_.end()) {
      return found->second;
    }
  }
  // Built outside the lock, so that runs of other panels do not wait; two threads that build the
  // same table at once build the same bytes.
  auto table = std::make_shared<LevelTable>();
  BuildTransitionTable(coefficients, *table);
  const std::lock_guard lock(mutex_);
  if (transitions_.size() >= kMostTables) {
    transitions_.clear();
  }
  ++builds_;
  return transitions_.emplace(inputs, std::move(table)).first->second;
}

std::shared_ptr<const LevelTable> Engine::driveTableFor(int overdrivePercent) {
  if (!kOverdriveRange.contains(overdrivePercent)) {
    throw std::invalid_argument("the overdrive must be 0..400 percent");
  }
  if (overdrivePercent == 0) {
    return nullptr;
  }
  const std::lock_guard lock(mutex_);
  auto& table = drives_[overdrivePercent];
  if (!table) {
    table = std::make_shared<const LevelTable>(tftsim::driveTableFor(overdrivePercent));
  }
  return table;
}

int Engine::overdriveOf(const LevelTable* drive) const {
  const std::lock_guard lock(mutex_);
  for (const auto& [percent, table] : drives_) {
    if (table.get() == drive) return percent;
  }
  return -1;
}

namespace {

// Whether two tables hold the same bytes: a few entries spread over them first, where tables of
// different panels differ, then all of them.
bool sameTable(const LevelTable& a, const LevelTable& b) {
  for (std::size_t i = 0; i < LevelTable::kSize; i += 4099) {
    if (a.entries[i] != b.entries[i]) return false;
  }
  return a.entries == b.entries;
}

}  // namespace

std::shared_ptr<const LevelTable> Engine::firstFrameTableFor(
    const LevelTable& transition, const std::shared_ptr<const LevelTable>& drive) {
  if (!drive) return nullptr;
  {
    const std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(firstFrames_.begin(), firstFrames_.end(), [&](const auto& kept) {
          return kept->drive == drive && sameTable(kept->transition, transition);
        });
    if (found == firstFrames_.end()) {
      auto kept = std::make_unique<FirstFrameTables>(FirstFrameTables{transition, drive, nullptr});
      if (firstFrames_.size() >= kMostFirstFrameTables) firstFrames_.erase(firstFrames_.begin());
      firstFrames_.push_back(std::move(kept));
      return nullptr;
    }
    if ((*found)->firstFrame) return (*found)->firstFrame;
  }
  // Built outside the lock; two threads that build it at once build the same bytes.
  auto composed =
      std::make_shared<const LevelTable>(tftsim::firstFrameTableFor(transition, *drive));
  const std::lock_guard lock(mutex_);
  for (const auto& kept : firstFrames_) {
    if (kept->drive == drive && sameTable(kept->transition, transition)) {
      if (!kept->firstFrame) kept->firstFrame = composed;
      return kept->firstFrame;
    }
  }
  return composed;
}

PanelTables Engine::tablesFor(const PanelSetting& panel) {
  SimulationStateRecord coefficients;
  applyPanelSetting(panel, coefficients);  // checks the panel
  return {transitionTableFor(coefficients), driveTableFor(panel.overdrivePercent)};
}

void Engine::run(ConstPlanesView source, const PanelTables& tables, const MotionSetting& motion,
                 PlanesView displayed, PlanesView perceived, const RunControl& control) {
  checkSetting(motion, source.width(), source.height());
  if (!tables.transition) {
    throw std::invalid_argument("a run needs the panel's transition table");
  }
  const int threads = threadsFor(control);
  if (motion.hasStrobePhase()) {
    // A flash at a moment of the refresh; without one the model's own kernels run, unchanged.
    simulatePhasedMotion(source, *tables.transition, tables.driveOrNull(), motion.speed,
                         {motion.strobePhasePercent, motion.scanOutPercent, motion.dutyPercent},
                         displayed, perceived, threads);
    if (control.progress) control.progress(1, 1);
  } else if (motion.direction != Direction::Right) {
    SimulateMotionInDirection(motion.direction, source, *tables.transition, motion.speed, displayed,
                              perceived, motion.dutyPercent, tables.driveOrNull(), control.progress,
                              threads);
  } else {
    // The window's planes take the composed first frame where the engine keeps one.
    std::shared_ptr<const LevelTable> firstFrame;
    if (tables.drive && source.size() == kWindowPlaneSize && kSpeedRange.contains(motion.speed)) {
      firstFrame = firstFrameTableFor(*tables.transition, tables.drive);
    }
    // A drive table of the engine's own is known to be OD of its overdrive, so that the window's
    // planes may compute their drives; the caller's own table holds while the run uses it.
    const int overdrivePercent = tables.drive ? overdriveOf(tables.drive.get()) : -1;
    if (threads == 1) {
      SimulateMotionOnOneThread(source, *tables.transition, motion.speed, displayed, perceived,
                                motion.dutyPercent, tables.driveOrNull(), firstFrame.get(),
                                overdrivePercent);
      if (control.progress) control.progress(1, 1);
    } else {
      SimulateMotion(source, *tables.transition, motion.speed, displayed, perceived,
                     motion.dutyPercent, tables.driveOrNull(), control.progress, threads,
                     firstFrame.get(), overdrivePercent);
    }
  }
  if (motion.gamma != kNoGamma) {
    // The eye adds light in place of the levels' squares: the same displayed planes, integrated
    // again, so that the kernels without a curve stay as they are.
    integrateLight(displayed, motion.speed, motion.dutyPercent, motion.gamma, perceived);
  }
}

int Engine::threadsFor(const RunControl& control) const {
  const int threads = control.threads.value_or(threads_.load());
  if (threads < 1) {
    throw std::invalid_argument("a run takes at least one thread");
  }
  return std::min(threads, machineThreads());
}

void Engine::run(ConstPlanesView source, const ModelSetting& setting, PlanesView displayed,
                 PlanesView perceived, const RunControl& control) {
  checkSetting(setting, source.width(), source.height());
  threadsFor(control);
  if (displayed.size() != source.size() || perceived.size() != source.size()) {
    throw std::invalid_argument("the displayed and perceived planes must have the source's size");
  }
  run(source, tablesFor(runPanel(setting)), setting.motion, displayed, perceived, control);
}

void Engine::run(const PicturePlanes& source, const ModelSetting& setting, PictureRendering& result,
                 const RunControl& control) {
  checkSetting(setting, source.width(), source.height());
  threadsFor(control);
  if (source.empty()) {
    throw std::invalid_argument("the source planes are empty");
  }
  if (result.displayed.size() != source.size()) result.displayed = PicturePlanes(source.size());
  if (result.perceived.size() != source.size()) result.perceived = PicturePlanes(source.size());
  run(source, tablesFor(runPanel(setting)), setting.motion, result.displayed, result.perceived,
      control);
}

void Engine::run(PlaneSize size, const BandTransfer& transfer, const ModelSetting& setting,
                 const RunControl& control) {
  checkSetting(setting, size.width, size.height);
  const int threads = threadsFor(control);
  if (size.pixels() == 0) {
    throw std::invalid_argument("the source planes are empty");
  }
  const MotionSetting& motion = setting.motion;
  const bool windowKernels = size == kWindowPlaneSize && kSpeedRange.contains(motion.speed);
  if (windowKernels || motion.direction != Direction::Right || motion.hasStrobePhase() ||
      motion.gamma != kNoGamma) {
    // These runs need whole planes: the window's kernels share columns, the other directions'
    // and the strobe's are kernels of their own, and a gamma integrates the displayed planes
    // again after the run.
    const ScratchLease planes = scratch(size);
    transfer.load(0, size.height, PlanesView(planes->source));
    run(planes->source, setting, planes->rendering, control);
    transfer.store(0, size.height, planes->rendering.displayed, planes->rendering.perceived);
    return;
  }
  const PanelTables tables = tablesFor(runPanel(setting));
  SimulateMotionInBands(size, transfer, *tables.transition, motion.speed, motion.dutyPercent,
                        tables.driveOrNull(), control.progress, threads);
}

int Engine::machineThreads() {
  return usableCores();
}

void Engine::setThreads(int threads) {
  if (threads < 1 || threads > kMostThreads) {
    throw std::invalid_argument("a run takes 1.." + std::to_string(kMostThreads) + " threads");
  }
  threads_ = threads;
}

Engine::ScratchLease Engine::scratch(PlaneSize size) {
  std::unique_ptr<ScratchPlanes> planes;
  {
    const std::lock_guard lock(mutex_);
    // One of the size if one is kept, else the latest, whose memory is the likeliest to be warm.
    auto found = std::find_if(scratch_.rbegin(), scratch_.rend(),
                              [&](const auto& kept) { return kept->source.size() == size; });
    if (found == scratch_.rend() && !scratch_.empty()) found = scratch_.rbegin();
    if (found != scratch_.rend()) {
      planes = std::move(*found);
      scratch_.erase(std::next(found).base());
    }
  }
  if (!planes) planes = std::make_unique<ScratchPlanes>();
  if (planes->source.size() != size) planes->source = PicturePlanes(size);
  return ScratchLease(this, std::move(planes));
}

Engine::ScratchLease::~ScratchLease() {
  if (!planes_) return;
  const std::lock_guard lock(engine_->mutex_);
  auto& kept = engine_->scratch_;
  kept.push_back(std::move(planes_));
  if (kept.size() > kMostScratch) kept.erase(kept.begin());
}

std::int64_t Engine::tableBuilds() const {
  const std::lock_guard lock(mutex_);
  return builds_;
}

void Engine::forgetTables() {
  const std::lock_guard lock(mutex_);
  transitions_.clear();
  drives_.clear();
  firstFrames_.clear();
  scratch_.clear();
}

Engine& modelEngine() {
  static Engine engine;
  return engine;
}

}  // namespace tftsim
