/*
 * Routes each file question to the replacement chooser set through setChooser, or, while none is
 * set, to Qt's modal open or save dialog over the parent, depending on the purpose.
 */
#include "file_chooser.h"

#include <QFileDialog>
#include <utility>

namespace tftsim {
namespace {

FileChooser::Chooser& chooser() {
  static FileChooser::Chooser current;
  return current;
}

}  // namespace

QString FileChooser::choose(QWidget* parent, Purpose purpose, const QString& title,
                            const QString& filter, const QString& suggested) {
  if (chooser()) {
    return chooser()(purpose, title, filter, suggested);
  }
  return purpose == Purpose::Open ? QFileDialog::getOpenFileName(parent, title, suggested, filter)
                                  : QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

void FileChooser::setChooser(Chooser replacement) { chooser() = std::move(replacement); }

}  // namespace tftsim
