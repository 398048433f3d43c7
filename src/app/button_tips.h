#pragma once

// The tooltips of Pause and Save: what each does and, for Save, the file and folder it writes and
// what the last Save wrote and when. Like the sliders' tips they are made when Qt asks for them.

#include <QObject>
#include <QSize>
#include <QString>
#include <QTime>
#include <optional>
#include <string>

namespace tftsim {

class MainWindow;

/// What a Save wrote: the file, the picture and the slider positions it was computed from (0 for
/// Gray-Gray and Black-Gray while a panel file made the panel), what else was in force
/// (window_caption.h's settingsText, empty at the defaults), and the time of day it was written.
struct SavedResult {
  std::string fileName;
  std::string pictureName;
  int speed = 0;
  int grayGray = 0;
  int blackGray = 0;
  std::string settings;
  QTime time;
};

/// The file Save writes for a picture: "~N.bmp" for "N.bmp", "~photo.bmp" for "photo.jpg", the
/// name without its ending.
std::string resultFileName(const std::string& pictureName);

QString pauseTip();

/// What Save would write now: the result file of the shown picture in the folder, or nothing
/// while no picture has loaded (none); and the last Save, if any.
/// At actual size (ownSize given) the file is ~STEM.png, a PNG of that size.
QString saveTip(const std::optional<std::string>& shownPicture, const std::string& folder,
                const std::optional<SavedResult>& lastSave,
                std::optional<QSize> ownSize = std::nullopt);

/// Answers the tooltip events of the window's Pause and Save buttons.
class ButtonTips final : public QObject {
 public:
  /// Watches the window's buttons, which must outlive it.
  explicit ButtonTips(MainWindow& window);
  ~ButtonTips() noexcept override;

  /// The tip of Pause or Save as it would show now; empty for any other widget.
  QString textFor(const QObject* button) const;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;

  MainWindow& window_;
};

}  // namespace tftsim
