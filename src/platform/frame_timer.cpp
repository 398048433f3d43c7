/*
 * Provides the frame clock through a single-shot precise QTimer that is re-armed after each tick:
 * at the FrameSchedule deadline, or at once when the last swap waited. updateRunning starts or
 * stops the timer from the enabled, activeOnly and application-active flags. The interval follows
 * the refresh rate of the current screen. setScreen and followScreenOf choose that screen, and the
 * event filter connects the window's screen signal once the native window exists.
 */
#include "frame_timer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "display_area.h"

namespace tftsim {
namespace {

// About half a second of swaps at 60 Hz.
constexpr int kTrialSwaps = 30;

}  // namespace

// Starts at the 60 Hz interval that intervalFor gives for 0. Without a QGuiApplication there is no
// state signal and no primary screen, so the interval stays at 60 Hz.
FrameTimer::FrameTimer(QObject* parent)
    : QObject(parent), schedule_(FrameSchedule::intervalFor(0.0)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
              setApplicationActive(state == Qt::ApplicationActive);
            });
    setScreen(QGuiApplication::primaryScreen());
  }
}

FrameTimer::~FrameTimer() noexcept = default;

void FrameTimer::setEnabled(bool enabled) {
  enabled_ = enabled;
  updateRunning();
}

void FrameTimer::setActiveOnly(bool activeOnly) {
  activeOnly_ = activeOnly;
  updateRunning();
}

void FrameTimer::setApplicationActive(bool active) {
  active_ = active;
  updateRunning();
}

// A stopped timer restarts from a fresh deadline one interval from now. A running timer is left
// alone, so repeated calls do not shift its phase.
void FrameTimer::updateRunning() {
  if (!shouldTick()) {
    timer_.stop();
  } else if (!timer_.isActive()) {
    schedule_.restart(FrameSchedule::Clock::now());
    scheduleNext();
  }
}

// delayFrom rounds up to whole milliseconds, so the timer does not wake before the deadline; a
// deadline already passed gives 0.
void FrameTimer::scheduleNext() { timer_.start(schedule_.delayFrom(FrameSchedule::Clock::now())); }

FrameTimer::Pacing FrameTimer::pacingFromEnvironment() {
  const QByteArray pacing = qgetenv("TFTSIM_PACING").trimmed().toLower();
  if (pacing == "timer") return Pacing::Timer;
  if (pacing == "swap") return Pacing::Swap;
  return Pacing::Automatic;
}

// With no area, pacing is forced to Timer. The trial counters reset, so each call starts a new
// trial of up to kTrialSwaps swaps.
void FrameTimer::setPacing(Pacing pacing, DisplayArea* area) {
  area_ = area;
  pacing_ = area != nullptr ? pacing : Pacing::Timer;
  trialSwaps_ = 0;
  trialSwapsThatWaited_ = 0;
  if (area_ != nullptr) {
    area_->setPresentation(pacing_ == Pacing::Timer ? DisplayArea::Presentation::Raster
                                                    : DisplayArea::Presentation::Swap);
  }
}

// Reports what the area does now, not what was asked: Automatic reads as Swap until the trial
// falls back, and Swap reads as Timer when no usable swap window was made.
FrameTimer::Pacing FrameTimer::currentPacing() const {
  return area_ != nullptr && area_->presentation() == DisplayArea::Presentation::Swap
             ? Pacing::Swap
             : Pacing::Timer;
}

void FrameTimer::tick() {
  // Comparing the present count before and after the handler shows whether this tick presented;
  // only a tick that did is judged by its swap.
  const std::uint64_t presentsBefore = area_ ? area_->presentCount() : 0;
  if (onTimer_) {
    onTimer_();
  }
  // The handler may have switched the timer off.
  if (!shouldTick()) {
    return;
  }
  const auto now = FrameSchedule::Clock::now();
  bool swapWaited = false;
  if (currentPacing() == Pacing::Swap && area_->presentCount() != presentsBefore &&
      area_->lastSwapDuration() > std::chrono::nanoseconds(0)) {
    swapWaited = area_->lastSwapDuration() > schedule_.interval() / 2;
    // With 30 trial swaps, the trial falls back when 14 waited (28 < 30) and keeps swapping when
    // 15 did (30 is not less than 30).
    if (pacing_ == Pacing::Automatic && trialSwaps_ < kTrialSwaps) {
      ++trialSwaps_;
      trialSwapsThatWaited_ += swapWaited ? 1 : 0;
      // A swap that returns in far less than an interval waits for no vertical blank.
      if (trialSwaps_ == kTrialSwaps && 2 * trialSwapsThatWaited_ < kTrialSwaps) {
        area_->setPresentation(DisplayArea::Presentation::Raster);
        swapWaited = false;
      }
    }
  }
  if (swapWaited) {
    // Paced by the swap: the next tick once the waiting events are handled, and a fresh
    // deadline in case the swaps stop waiting.
    schedule_.restart(now);
    timer_.start(0);
  } else {
    schedule_.advance(now);
    scheduleNext();
  }
}

// Only the current screen's refreshRateChanged stays connected. A null screen gives the 60 Hz
// default.
void FrameTimer::setScreen(QScreen* screen) {
  if (screen == screen_) {
    return;
  }
  disconnect(screenConnection_);
  screen_ = screen;
  if (screen_ != nullptr) {
    screenConnection_ =
        connect(screen_, &QScreen::refreshRateChanged, this, [this] { readRefreshRate(); });
  }
  readRefreshRate();
}

void FrameTimer::readRefreshRate() {
  schedule_.setInterval(FrameSchedule::intervalFor(screen_ ? screen_->refreshRate() : 0.0));
}

// Filters the top-level window, whose screen is the one that counts. UniqueConnection stops this
// call and a later Show event from connecting the screen signal twice.
void FrameTimer::followScreenOf(QWidget* widget) {
  if (followed_ != nullptr) {
    followed_->removeEventFilter(this);
  }
  followed_ = widget != nullptr ? widget->window() : nullptr;
  if (followed_ == nullptr) {
    return;
  }
  followed_->installEventFilter(this);
  if (QWindow* window = followed_->windowHandle()) {
    connect(window, &QWindow::screenChanged, this, &FrameTimer::setScreen, Qt::UniqueConnection);
  }
  setScreen(followed_->screen());
}

bool FrameTimer::eventFilter(QObject* watched, QEvent* event) {
  // The native window, and with it the screen signal, exists only once the window is shown.
  if (watched == followed_ && event->type() == QEvent::Show) {
    if (QWindow* window = followed_->windowHandle()) {
      connect(window, &QWindow::screenChanged, this, &FrameTimer::setScreen, Qt::UniqueConnection);
    }
    setScreen(followed_->screen());
  }
  // Returning false lets every event go on unchanged.
  return false;
}

}  // namespace tftsim
