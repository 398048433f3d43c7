#include "error_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <utility>

namespace tftsim {
namespace {

void showMessageBox(const QString& title, const QString& text, const QString& detail) {
  // Owned by the active window, so that closing the box never counts as closing the program's
  // last window.
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setInformativeText(detail);
  // A short message makes a box so narrow that the window system cuts its title down to a letter.
  // Room for the title in a title bar's larger bold font, and for an icon and three buttons of
  // about two lines' height each beside it.
  QFont titleFont = box.font();
  titleFont.setBold(true);
  const QFontMetrics metrics(box.font());
  const int titleRoom =
      QFontMetrics(titleFont).horizontalAdvance(title) * 3 / 2 + 10 * metrics.height();
  // The detail names a file, which reads best on one line, beside the icon: up to a width that
  // any screen holds.
  const int detailRoom = std::min(metrics.horizontalAdvance(detail) + 6 * metrics.height(), 720);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    auto spacer = std::make_unique<QSpacerItem>(std::max(titleRoom, detailRoom), 0,
                                                QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The layout owns the item from here on.
    grid->addItem(spacer.release(), grid->rowCount(), 0, 1, grid->columnCount());
  }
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
    const auto* detailed = dynamic_cast<const DetailedError*>(&error);
    const QString detail = detailed != nullptr
                               ? QString::fromStdString(messageWithFullStop(detailed->detail()))
                               : QString();
    if (presenter()) {
      presenter()(title(), text, detail);
    } else {
      showMessageBox(title(), text, detail);
    }
  } catch (const std::exception& failure) {
    qWarning("%s (while reporting: %s)", error.what(), failure.what());
  }
}

void ErrorBox::setPresenter(Presenter replacement) { presenter() = std::move(replacement); }

}  // namespace tftsim
