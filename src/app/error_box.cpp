#include "error_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QtGlobal>
#include <utility>

namespace tftsim {
namespace {

void showMessageBox(const QString& title, const QString& text) {
  // Owned by the active window, so that closing the box never counts as closing the program's
  // last window.
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

ErrorBox::Presenter& presenter() {
  static ErrorBox::Presenter current;
  return current;
}

}  // namespace

std::string messageWithFullStop(std::string message) {
  // Compared as unsigned bytes, so that the lead and trail bytes of a UTF-8 character count as
  // sorting after the full stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    message += '.';
  }
  return message;
}

QString ErrorBox::title() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void ErrorBox::show(const std::exception& error) noexcept {
  try {
    const QString text = QString::fromStdString(messageWithFullStop(error.what()));
    if (presenter()) {
      presenter()(title(), text);
    } else {
      showMessageBox(title(), text);
    }
  } catch (const std::exception& failure) {
    qWarning("%s (while reporting: %s)", error.what(), failure.what());
  }
}

void ErrorBox::setPresenter(Presenter replacement) { presenter() = std::move(replacement); }

}  // namespace tftsim
