#pragma once

// The frame clock: one tick per display refresh, on the window's thread.
//
// Qt's raster windows get no vertical blank to wait for, so ticks are paced by a precise timer on
// deadlines one refresh interval apart (FrameSchedule), at the refresh rate of the screen
// followed, re-read when it changes. Where the display area presents through an OpenGL swap that
// really waits for the vertical blank, the swap paces instead: after a tick whose swap waited
// more than half an interval the next tick comes as soon as the waiting events are handled; any
// other tick is followed on the timer's deadline, so a swap that stops waiting (a hidden window)
// never makes the ticks spin. Automatic pacing tries the swap for its first swaps and keeps it
// only if most of them waited; otherwise the area goes back to raster presenting. The
// environment variable TFTSIM_PACING=timer or =swap forces either. Between ticks the event loop
// sleeps and handles every waiting event. With activeOnly, no tick comes while the application is
// inactive; ticks resume, from a fresh deadline, when it is activated again. The application counts
// as active from the start. The tick handler runs synchronously and should not throw.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "frame_schedule.h"

class QScreen;
class QWidget;

namespace tftsim {

class DisplayArea;

class FrameTimer final : public QObject {
 public:
  using TickHandler = std::function<void()>;

  explicit FrameTimer(QObject* parent = nullptr);
  ~FrameTimer() noexcept override;

  void setOnTimer(TickHandler handler) { onTimer_ = std::move(handler); }

  /// Off at construction; on, the first tick comes one interval later.
  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }

  void setActiveOnly(bool activeOnly);
  bool activeOnly() const { return activeOnly_; }

  /// What QGuiApplication::applicationStateChanged reports; a test may call it as well.
  void setApplicationActive(bool active);

  /// Paces at this screen's refresh rate from now on (the primary screen until told otherwise).
  void setScreen(QScreen* screen);
  /// Follows the screen of the widget's window, also when the window moves to another screen.
  void followScreenOf(QWidget* widget);
  std::chrono::nanoseconds interval() const { return schedule_.interval(); }

  /// Whether ticks are coming: enabled and, with activeOnly, the application active.
  bool isTicking() const { return timer_.isActive(); }

  enum class Pacing { Automatic, Timer, Swap };
  /// TFTSIM_PACING: "timer", "swap", anything else Automatic.
  static Pacing pacingFromEnvironment();
  /// Paces the ticks by this area's presents as above; nullptr or Timer: by the timer alone.
  void setPacing(Pacing pacing, DisplayArea* area);
  /// Swap while the area presents through swaps, else Timer.
  Pacing currentPacing() const;

  /// One tick now, as the timer raises it.
  void tick();

 private:
  bool shouldTick() const { return enabled_ && (active_ || !activeOnly_); }
  void updateRunning();
  void scheduleNext();
  void readRefreshRate();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TickHandler onTimer_;
  QTimer timer_;
  FrameSchedule schedule_;
  QPointer<QScreen> screen_;
  QMetaObject::Connection screenConnection_;
  QPointer<QWidget> followed_;
  QPointer<DisplayArea> area_;
  Pacing pacing_ = Pacing::Timer;
  int trialSwaps_ = 0;
  int trialSwapsThatWaited_ = 0;
  bool enabled_ = false;
  bool activeOnly_ = true;
  bool active_ = true;
};

}  // namespace tftsim
