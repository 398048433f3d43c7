#pragma once

// A horizontal slider for one setting that reports every scroll notification a user's action
// makes it send, and none for a position set from code (setValue):
// - each action: a key press (also at the end of the range, where the position stays), a click
//   on the channel and its repeats while held, a wheel step, every position of a drag;
// - the end of the track: the release of the mouse button after a press the slider took (the
//   end of a drag or of a click on the channel) and the release of one of its keys.
// The handler reads sliderPosition(): during an action the position is not yet the value.

#include <QSlider>
#include <functional>

namespace tftsim {

class SettingSlider final : public QSlider {
 public:
  using ChangeHandler = std::function<void()>;

  /// Ticks above the channel, one per value; arrow keys and Page Up or Down move by 1.
  explicit SettingSlider(QWidget* parent);
  ~SettingSlider() noexcept override;

  void setOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void raiseChange();

  ChangeHandler onChange_;
  bool tracking_ = false;  // a mouse press was taken and its release is still to come
};

}  // namespace tftsim
