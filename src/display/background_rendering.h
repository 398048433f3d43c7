#pragma once

// The model at a picture's own size, run off the window's thread so that the frame tick never
// waits for it. Runs go through the engine on every core, one at a time on a thread of their own;
// a run asked for while one is under way starts when it ends, and only the latest of those asked
// for meanwhile runs at all. Progress and results come back on the thread that made this, through
// its event loop, each with the number of the run it belongs to, so that the caller can drop what
// a later request has made stale.

#include <QImage>
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/model_setting.h"
#include "core/picture_planes.h"

namespace tftsim {

/// A run's perceived picture, as planes for the files and as a picture for the rows.
struct BackgroundResult {
  std::uint64_t run = 0;
  std::shared_ptr<const PicturePlanes> perceived;
  QImage picture;  // Format_RGB32
};

class BackgroundRendering final {
 public:
  using Progress = std::function<void(std::uint64_t run, int done, int total)>;
  using Finished = std::function<void(BackgroundResult result)>;
  using Failed = std::function<void(std::uint64_t run, const std::string& message)>;

  BackgroundRendering(Progress progress, Finished finished, Failed failed);
  /// Waits for the run under way; what it would report is dropped.
  ~BackgroundRendering();
  BackgroundRendering(const BackgroundRendering&) = delete;
  BackgroundRendering& operator=(const BackgroundRendering&) = delete;

  /// Asks for a run of the source at the setting; the run's number, counting from 1.
  std::uint64_t start(std::shared_ptr<const PicturePlanes> source, const ModelSetting& setting);
  /// The number of the latest run asked for; 0 before the first.
  std::uint64_t latest() const;

 private:
  struct Request {
    std::uint64_t run;
    std::shared_ptr<const PicturePlanes> source;
    ModelSetting setting;
  };
  void work();

  Progress progress_;
  Finished finished_;
  Failed failed_;
  // Reports are posted to it: one that is still queued when it goes is dropped with it.
  std::unique_ptr<QObject> receiver_;
  mutable std::mutex mutex_;
  std::condition_variable requested_;
  std::optional<Request> next_;
  std::uint64_t latest_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace tftsim
