#pragma once

// The programs that open a real window need a display. Without one, Qt prints several lines and
// aborts while the application is made; a shell user needs one line and exit status 1.

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

namespace tftsim {

/// While alive (around making the QApplication), Qt's messages are held back. A fatal one, which
/// is how Qt fails when no platform can start, prints "PROGRAM: cannot open a window: no display
/// ..." on standard error and ends the program with exit status 1. Once the application is made,
/// the held messages go on to the handler before, and it is installed again.
class DisplayRequired {
 public:
  explicit DisplayRequired(std::string program);
  DisplayRequired(const DisplayRequired&) = delete;
  DisplayRequired& operator=(const DisplayRequired&) = delete;
  ~DisplayRequired();

 private:
  static void hold(QtMsgType type, const QMessageLogContext& context, const QString& message);

  std::string program_;
  QtMessageHandler previous_;
  struct Held {
    QtMsgType type;
    QString message;
  };
  std::vector<Held> held_;
};

}  // namespace tftsim
