/*
 * Makes Qt use the offscreen platform unless QT_QPA_PLATFORM is already set, then starts the
 * application, so painting needs no display.
 */
#include "offscreen_application.h"

#include <QByteArray>

namespace tftsim {

std::unique_ptr<QApplication> startOffscreenApplication(int& argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  }
  return std::make_unique<QApplication>(argc, argv);
}

}  // namespace tftsim
