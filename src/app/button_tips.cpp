/*
 * Builds the tooltip texts of Pause and Save, and shows them when Qt asks. ButtonTips installs
 * itself as an event filter on both buttons. Each ToolTip event goes through textFor, which for
 * Save reads the window's shown picture, actual-size rows, last save and the current working
 * directory, then passes them to saveTip. Other events, and widgets without a text, are left to
 * Qt's default handling.
 */
#include "button_tips.h"

#include <QFile>
#include <QHelpEvent>
#include <QToolTip>
#include <filesystem>
#include <system_error>

#include "main_window.h"

namespace tftsim {
namespace {

// Turns a file-system name in the local 8-bit encoding into a QString through QFile::decodeName.
QString fromSystemName(const std::string& name) {
  return QFile::decodeName(QByteArray::fromStdString(name));
}

}  // namespace

std::string resultFileName(const std::string& pictureName) {
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for "~" + std::string.
  std::string name = "~";
  // stem() drops the folder and the last extension, so "photos/cat.jpg" gives "~cat.bmp".
  name += std::filesystem::path(pictureName).stem().string();
  name += ".bmp";
  return name;
}

QString pauseTip() {
  return QStringLiteral(
      "Pause: hold it, with the mouse or a key, to stop the motion and see the sharp picture\n"
      "in the middle row in place of the perceived one; release it to go on");
}

QString saveTip(const std::optional<std::string>& shownPicture, const std::string& folder,
                const std::optional<SavedResult>& lastSave, std::optional<QSize> ownSize) {
  const QString where = fromSystemName(folder);
  std::string file = shownPicture ? resultFileName(*shownPicture) : std::string();
  QString kind = QStringLiteral("200 x 100 BMP");
  if (ownSize) {
    // Drops the four characters of ".bmp" and adds ".png", so "~3.bmp" becomes "~3.png"; the kind
    // then reads, for example, "640 x 480 PNG".
    file = file.substr(0, file.size() - 4) + ".png";
    kind = QStringLiteral("%1 x %2 PNG").arg(ownSize->width()).arg(ownSize->height());
  }
  QString tip = shownPicture
                    ? QStringLiteral(
                          "Save: writes the perceived picture (the middle row) as %1, a "
                          "%2,\nin the folder %3, replacing a file of that name")
                          .arg(fromSystemName(file), kind, where)
                    : QStringLiteral(
                          "Save: nothing to save until a picture has loaded;\nthe window reads "
                          "1.bmp to 10.bmp from the folder %1")
                          .arg(where);
  if (lastSave) {
    const QString settings =
        lastSave->settings.empty()
            ? QString()
            : QStringLiteral(", ") + QString::fromStdString(lastSave->settings);
    // A Gray-Gray of 0 marks a save made while a panel file set the panel, so the slider positions
    // are left out.
    const QString sliders = lastSave->grayGray == 0
                                ? QString()
                                : QStringLiteral(", Gray-Gray %1, Black-Gray %2")
                                      .arg(lastSave->grayGray)
                                      .arg(lastSave->blackGray);
    tip += QStringLiteral("\nLast saved: %1, the perceived picture of %2 at Speed %3%4%5, at %6")
               // One pass, so that a name holding "%3" stays as it is.
               .arg(fromSystemName(lastSave->fileName), fromSystemName(lastSave->pictureName),
                    QString::number(lastSave->speed), sliders, settings,
                    lastSave->time.toString(QStringLiteral("HH:mm:ss")));
  }
  return tip;
}

ButtonTips::ButtonTips(MainWindow& window) : window_(window) {
  window.pauseButton.installEventFilter(this);
  window.saveButton.installEventFilter(this);
}

ButtonTips::~ButtonTips() noexcept = default;

QString ButtonTips::textFor(const QObject* button) const {
  if (button == &window_.pauseButton) {
    return pauseTip();
  }
  if (button == &window_.saveButton) {
    // The folder Save writes into is the current one, whether or not a picture was looked for.
    std::error_code noFolder;
    const PictureDisplay& display = window_.display();
    const std::optional<std::string> shown =
        display.sourcePictureStatus().showsAPicture()
            ? std::optional<std::string>(display.shownPictureName())
            : std::nullopt;
    const std::optional<QSize> ownSize = window_.showsNativeRows()
                                             ? std::optional(window_.nativeRows().source().size())
                                             : std::nullopt;
    return saveTip(shown, std::filesystem::current_path(noFolder).string(), window_.lastSave(),
                   ownSize);
  }
  return {};
}

bool ButtonTips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) {
    return false;
  }
  const QString text = textFor(watched);
  // An empty text leaves the event to Qt, so a widget other than the two buttons keeps its normal
  // tooltip.
  if (text.isEmpty()) {
    return false;
  }
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text,
                     static_cast<QWidget*>(watched));
  // Returning true consumes the event, so Qt does not also show a tooltip of its own.
  return true;
}

}  // namespace tftsim
