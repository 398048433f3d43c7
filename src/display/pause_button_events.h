#pragma once

// Feeds the Pause button's mouse and key events to the display's Pause handlers, as an event
// filter on the button; the button still sees every event. Any mouse button and any key count.
// A held key's auto-repeat sends press and release pairs; its releases are not the key's release
// and leave the display paused. Tab and Backtab move the focus away, so their release would never
// come back to the button: like other focus keys they do not pause.
//
// A pause ends with its release, or as soon as that release can no longer reach the button: when
// the button loses the focus (an arrow key or Shift+Tab moves it on, a click lands elsewhere) or
// the window stops being active while a key or a mouse button holds the pause. Since no frame
// comes while the window is inactive, a pause that ends that way is drawn by one frame tick there
// and then.

#include <QObject>

namespace tftsim {

class PictureDisplay;

class PauseButtonEvents final : public QObject {
 public:
  PauseButtonEvents(PictureDisplay& display, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Hold { None, Key, Mouse };
  // Ends a pause that is still held, as its release would.
  void release();

  PictureDisplay& display_;
  Hold hold_ = Hold::None;  // what holds the pause whose release is still to come
};

}  // namespace tftsim
