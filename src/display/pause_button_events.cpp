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

bool PauseButtonEvents::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      display_.Button1MouseDown();
      break;
    case QEvent::MouseButtonRelease:
      display_.Button1MouseUp();
      break;
    case QEvent::KeyPress:
      if (!movesFocus(*static_cast<QKeyEvent*>(event))) {
        display_.Button1KeyDown();
      }
      break;
    case QEvent::KeyRelease: {
      const auto& key = *static_cast<QKeyEvent*>(event);
      if (!key.isAutoRepeat() && !movesFocus(key)) {
        display_.Button1KeyUp();
      }
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tftsim
