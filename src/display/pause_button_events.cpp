#include "pause_button_events.h"

#include <QEvent>
#include <QKeyEvent>

#include "picture_display.h"

namespace tftsim {
namespace {

bool movesFocus(const QKeyEvent& key) {
  return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

}  // namespace

PauseButtonEvents::PauseButtonEvents(PictureDisplay& display, QObject* parent)
    : QObject(parent), display_(display) {}

void PauseButtonEvents::release() {
  if (hold_ == Hold::Mouse) {
    display_.pauseReleasedByMouse();
  } else if (hold_ == Hold::Key) {
    display_.pauseReleasedByKey();
  }
  hold_ = Hold::None;
}

bool PauseButtonEvents::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      display_.pausePressedByMouse();
      hold_ = Hold::Mouse;
      break;
    case QEvent::MouseButtonRelease:
      display_.pauseReleasedByMouse();
      hold_ = Hold::None;
      break;
    case QEvent::KeyPress:
      if (!movesFocus(*static_cast<QKeyEvent*>(event))) {
        display_.pausePressedByKey();
        hold_ = Hold::Key;
      }
      break;
    case QEvent::KeyRelease: {
      const auto& key = *static_cast<QKeyEvent*>(event);
      if (!key.isAutoRepeat() && !movesFocus(key)) {
        display_.pauseReleasedByKey();
        hold_ = Hold::None;
      }
      break;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
      // The release would go to another widget, or to none: end the pause now.
      release();
      break;
    case QEvent::WindowDeactivate:
      // As above; but no frame comes while the window is inactive, so the tick that shows the
      // end of the pause runs here, once.
      if (hold_ != Hold::None) {
        release();
        display_.tick();
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tftsim
