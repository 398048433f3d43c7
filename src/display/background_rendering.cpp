/*
 * Runs the model engine off the caller's thread on one worker thread, made at the first start()
 * and kept until destruction. start() keeps a single pending request under mutex_, so a newer
 * request overwrites one that is still waiting, and the worker always takes whatever is pending
 * when it becomes free. Every report is posted to receiver_ with a queued connection, so the
 * callbacks run on the receiver's thread through its event loop. The destructor sets stopping_,
 * wakes the worker and joins it.
 */
#include "background_rendering.h"

#include <exception>
#include <utility>

#include "core/engine.h"
#include "pictures/planes_transfer.h"

namespace tftsim {

BackgroundRendering::BackgroundRendering(Progress progress, Finished finished, Failed failed)
    : progress_(std::move(progress)),
      finished_(std::move(finished)),
      failed_(std::move(failed)),
      receiver_(std::make_unique<QObject>()) {}

BackgroundRendering::~BackgroundRendering() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Dropping the pending request lets go of its source planes now; the worker never takes it,
    // because it checks stopping_ before next_.
    next_.reset();
  }
  requested_.notify_all();
  if (worker_.joinable()) {
    // This waits for the run under way. receiver_ is destroyed after this body, and any report
    // still queued to it goes with it.
    worker_.join();
  }
}

std::uint64_t BackgroundRendering::start(std::shared_ptr<const PicturePlanes> source,
                                         const ModelSetting& setting) {
  std::uint64_t run = 0;
  {
    std::lock_guard lock(mutex_);
    // Run numbers count from 1. If runs 2 and 3 are both asked for while run 1 is under way, next_
    // ends up holding only 3, so run 2 never runs.
    run = ++latest_;
    next_ = Request{run, std::move(source), setting};
    if (!worker_.joinable()) {
      // The worker is made under the mutex, so two start() calls cannot both make it.
      worker_ = std::thread([this] { work(); });
    }
  }
  requested_.notify_all();
  return run;
}

std::uint64_t BackgroundRendering::latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

void BackgroundRendering::work() {
  QObject* receiver = receiver_.get();
  while (true) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      requested_.wait(lock, [this] { return stopping_ || next_.has_value(); });
      if (stopping_) {
        return;
      }
      request = std::move(*next_);
      next_.reset();
    }
    const std::uint64_t run = request.run;
    try {
      PictureRendering rendering;
      const RunControl control{[this, receiver, run](int done, int total) {
                                 QMetaObject::invokeMethod(
                                     receiver,
                                     [this, run, done, total] { progress_(run, done, total); },
                                     Qt::QueuedConnection);
                               },
                               {}};
      modelEngine().run(*request.source, request.setting, rendering, control);
      // The picture is made from rendering.perceived before the planes are moved into the result,
      // because the move empties them.
      BackgroundResult result{run, nullptr, imageOfPlanes(rendering.perceived)};
      result.perceived = std::make_shared<const PicturePlanes>(std::move(rendering.perceived));
      QMetaObject::invokeMethod(
          receiver, [this, result = std::move(result)]() mutable { finished_(std::move(result)); },
          Qt::QueuedConnection);
    } catch (const std::exception& error) {
      // The message is copied into a string because `error` no longer exists once the queued call
      // runs.
      QMetaObject::invokeMethod(
          receiver, [this, run, message = std::string(error.what())] { failed_(run, message); },
          Qt::QueuedConnection);
    }
  }
}

}  // namespace tftsim
