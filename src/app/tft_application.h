#pragma once

// The application object: Qt's, plus the last line of error reporting. An error that escapes the
// handling of any event is shown in the error box, and the event counts as not handled; the
// program goes on.

#include <QApplication>

namespace tftsim {

class TftApplication final : public QApplication {
 public:
  /// Qt reads its own options from the command line; the program reads none.
  TftApplication(int& argc, char** argv);
  ~TftApplication() noexcept override;

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tftsim
