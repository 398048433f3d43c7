/*
 * Holds back Qt's messages while a guard lives, reaching that guard from the static handler
 * through a file-level pointer. A fatal message ends the program at once. The destructor puts the
 * previous handler back and replays the held messages through qt_message_output.
 */
#include "display_required.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tftsim {
namespace {

// The guard whose list hold fills; while it is null, hold drops messages.
DisplayRequired* current = nullptr;

}  // namespace

DisplayRequired::DisplayRequired(std::string program)
    : program_(std::move(program)), previous_(qInstallMessageHandler(&DisplayRequired::hold)) {
  current = this;
}

DisplayRequired::~DisplayRequired() {
  current = nullptr;
  qInstallMessageHandler(previous_);
  for (const Held& held : held_) {
    qt_message_output(held.type, QMessageLogContext(), held.message);
  }
}

void DisplayRequired::hold(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (current == nullptr) {
    return;
  }
  if (type == QtFatalMsg) {
    // Qt would abort after this handler returns.
    std::fprintf(stderr,
                 "%s: cannot open a window: no display (run it on a desktop, or under "
                 "xvfb-run -a)\n",
                 current->program_.c_str());
    std::fflush(stderr);
    // _Exit ends the process at once, running no exit handlers or destructors, so the exit status
    // is 1 rather than Qt's abort.
    std::_Exit(1);
  }
  current->held_.push_back({type, message});
}

}  // namespace tftsim
