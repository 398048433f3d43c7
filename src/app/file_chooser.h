#pragma once

// The one way the window asks the user for a file: Qt's file dialog, to open a picture (or a panel
// file) or to name a picture to write. Tests put a chooser of their own in place of the dialog,
// so that nothing blocks, as they do with the error box.

#include <QString>
#include <functional>

class QWidget;

namespace tftsim {

class FileChooser {
 public:
  enum class Purpose { Open, Save };
  /// Asks for a file; an empty name when the user cancels. The filter is a file dialog's
  /// ("Pictures (*.png *.jpg)"); suggested is the name a save starts from.
  using Chooser = std::function<QString(Purpose purpose, const QString& title,
                                        const QString& filter, const QString& suggested)>;

  /// Asks through the chooser, or Qt's file dialog over the parent.
  static QString choose(QWidget* parent, Purpose purpose, const QString& title,
                        const QString& filter, const QString& suggested = {});

  /// Replaces the dialog; an empty chooser brings the dialog back.
  static void setChooser(Chooser chooser);
};

}  // namespace tftsim
