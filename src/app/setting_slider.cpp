/*
 * A horizontal QSlider that passes user actions and the ends of tracks to one handler. The
 * actionTriggered connection reports each action. The mouse overrides report the release that ends
 * a taken press, and the key override reports the release of a moving key. tracking_ links a press
 * the slider took to its later release.
 */
#include "setting_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tftsim {
namespace {

// The keys QAbstractSlider moves by; only their release ends a track.
bool movesTheSlider(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

}  // namespace

SettingSlider::SettingSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setTickPosition(QSlider::TicksAbove);
  setTickInterval(1);
  setSingleStep(1);
  setPageStep(1);
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderNoAction) {
      raiseChange();
    }
  });
}

SettingSlider::~SettingSlider() noexcept = default;

void SettingSlider::mousePressEvent(QMouseEvent* event) {
  QSlider::mousePressEvent(event);
  // Once set, the flag stays true until the release, so a later press that Qt does not accept
  // cannot clear an earlier taken one.
  tracking_ = tracking_ || event->isAccepted();
}

void SettingSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  // The track ends only when no button is still held. Releasing one of two pressed buttons does
  // not end it.
  if (tracking_ && event->buttons() == Qt::NoButton) {
    tracking_ = false;
    raiseChange();
  }
}

void SettingSlider::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  // Auto-repeated releases are skipped, so holding a key reports one end after the last press.
  if (!event->isAutoRepeat() && movesTheSlider(event->key())) {
    raiseChange();
  }
}

void SettingSlider::raiseChange() {
  if (onChange_) {
    onChange_();
  }
}

}  // namespace tftsim
