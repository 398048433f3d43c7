#pragma once

// The one QApplication of the benchmark program, on the offscreen platform unless QT_QPA_PLATFORM
// names another: the display's widgets and the sheets' fonts need it, and Qt allows only one.

#include <QApplication>

namespace tftsim {

inline QApplication& benchApplication() {
  static int argc = 1;
  static char name[] = "tftsim-bench";
  static char* argv[] = {name, nullptr};
  static const bool offscreen = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
  }();
  (void)offscreen;
  static QApplication app(argc, argv);
  return app;
}

}  // namespace tftsim
