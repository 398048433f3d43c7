#pragma once

// The one QApplication of the benchmark program, on the offscreen platform unless QT_QPA_PLATFORM
// names another: the display's widgets and the sheets' fonts need it, and Qt allows only one.
// It is made on first use and ends in main, after the benchmarks and before the program's static
// objects: Qt's own (its input devices among them) must not outlive it.

#include <QApplication>
#include <memory>

namespace tftsim {

inline std::unique_ptr<QApplication>& benchApplicationSlot() {
  static std::unique_ptr<QApplication> app;
  return app;
}

inline QApplication& benchApplication() {
  static int argc = 1;
  static char name[] = "tftsim-bench";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QApplication>& app = benchApplicationSlot();
  if (!app) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
  }
  return *app;
}

/// Ends the application, if a benchmark made it; main calls it once the benchmarks have run.
inline void endBenchApplication() { benchApplicationSlot().reset(); }

}  // namespace tftsim
