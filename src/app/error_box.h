#pragma once

// The one way an error reaches the user: a critical message box with an OK button, titled with
// the program's file name, the message ending in a full stop. The program goes on afterwards.
// Handlers that can fail run their work through reportingErrors; the application's event
// delivery catches whatever else escapes (TftApplication). Tests put a presenter of their own in
// place of the box, so that nothing blocks.

#include <QString>
#include <exception>
#include <functional>
#include <string>

namespace tftsim {

/// The message as the box shows it: a full stop added when its last character sorts after "."
/// (letters and digits do; ")" and "." itself do not). An empty message stays empty.
std::string messageWithFullStop(std::string message);

class ErrorBox {
 public:
  /// Shows one error; must not throw.
  using Presenter = std::function<void(const QString& title, const QString& text)>;

  /// The program's file name without folder and extension.
  static QString title();

  /// Shows the error's message, with its full stop, through the presenter.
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
