#pragma once

// The programs draw pictures into files, never on a screen, so they run on Qt's offscreen
// platform: they work the same in a shell without a display, over ssh and in CI.

#include <QApplication>
#include <memory>

namespace tftsim {

/// The application that fonts, painting and charts need, made on the offscreen platform unless
/// QT_QPA_PLATFORM names another. Make it once, before the first picture is drawn; argc and argv
/// must outlive it.
std::unique_ptr<QApplication> startOffscreenApplication(int& argc, char** argv);

}  // namespace tftsim
