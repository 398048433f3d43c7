#pragma once

// The one way an error reaches the user: a critical message box with an OK button, titled with
// the program's file name, the message ending in a full stop and, for a DetailedError, the file
// and the cause below it. The box is wide enough for its title to show whole. The program goes
// on afterwards.
// Handlers that can fail run their work through reportingErrors; the application's event
// delivery catches whatever else escapes (TftApplication). Tests put a presenter of their own in
// place of the box, so that nothing blocks.

#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "core/error.h"

namespace tftsim {

/// An error whose box names the file and the cause below the message, as a command-line program
/// says them in its one line: "Cannot read /home/me/3.bmp: Bitmap image is truncated".
class DetailedError : public Error {
 public:
  DetailedError(const std::string& message, std::string detail)
      : Error(message), detail_(std::move(detail)) {}
  const std::string& detail() const noexcept { return detail_; }

 private:
  std::string detail_;
};

/// The message as the box shows it: a full stop added when its last character sorts after "."
/// (letters and digits do; ")" and "." itself do not). An empty message stays empty.
std::string messageWithFullStop(std::string message);

class ErrorBox {
 public:
  /// Shows one error, the detail empty where there is none; must not throw.
  using Presenter =
      std::function<void(const QString& title, const QString& text, const QString& detail)>;

  /// The program's file name without folder and extension.
  static QString title();

  /// Shows the error's message and detail, each with its full stop, through the presenter.
  static void show(const std::exception& error) noexcept;

  /// Replaces the message box; an empty presenter brings the box back.
  static void setPresenter(Presenter presenter);
};

/// Runs work and shows any error that leaves it.
template <typename Work>
void reportingErrors(Work&& work) noexcept {
  try {
    work();
  } catch (const std::exception& error) {
    ErrorBox::show(error);
  }
}

}  // namespace tftsim
