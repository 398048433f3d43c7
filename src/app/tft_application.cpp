/*
 * Wraps event delivery in notify, so any std::exception a handler throws is shown in the error box
 * and the event counts as unhandled.
 */
#include "tft_application.h"

#include <exception>

#include "error_box.h"

namespace tftsim {

TftApplication::TftApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TftApplication::~TftApplication() noexcept = default;

bool TftApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ErrorBox::show(error);
    return false;
  }
}

}  // namespace tftsim
