#include "frame_timer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tftsim {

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

void FrameTimer::updateRunning() {
  if (!shouldTick()) {
    timer_.stop();
  } else if (!timer_.isActive()) {
    schedule_.restart(FrameSchedule::Clock::now());
    scheduleNext();
  }
}

void FrameTimer::scheduleNext() { timer_.start(schedule_.delayFrom(FrameSchedule::Clock::now())); }

void FrameTimer::tick() {
  if (onTimer_) {
    onTimer_();
  }
  // The handler may have switched the timer off.
  if (shouldTick()) {
    schedule_.advance(FrameSchedule::Clock::now());
    scheduleNext();
  }
}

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
  return false;
}

}  // namespace tftsim
