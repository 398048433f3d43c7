#pragma once

// Feeds the Pause button's mouse and key events to the display's Pause handlers, as an event
// filter on the button; the button still sees every event. Any mouse button and any key count.
// A held key's auto-repeat sends press and release pairs; its releases are not the key's release
// and leave the display paused. Tab and Backtab move the focus away, so their release would never
// come back to the button: like other focus keys they do not pause.

#include <QObject>

namespace tftsim {

class PictureDisplay;

class PauseButtonEvents final : public QObject {
 public:
  PauseButtonEvents(PictureDisplay& display, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PictureDisplay& display_;
};

}  // namespace tftsim
