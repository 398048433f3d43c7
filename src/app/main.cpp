// The program entry: the command line as every tftsim program takes it (here only --help and
// --version), then the application, the main window and the message loop.

#include <memory>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/display_required.h"
#include "main_window.h"
#include "tft_application.h"

namespace {

constexpr const char* kUsage =
    "Usage: tftsim\n"
    "\n"
    "Opens the window that shows a picture moving across a slowly responding LCD panel: the\n"
    "sharp picture moving, what an eye that follows it perceives, and the picture at rest. It\n"
    "reads the pictures 1.bmp to 10.bmp from the current folder, and Save writes ~N.bmp there.\n"
    "\n"
    "  --help             show this text\n"
    "  --version          show the version\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace tftsim;
  OptionParser parser("tftsim", kUsage);
  bool opensTheWindow = false;
  const int status =
      runCommandLineProgram(parser, argc, argv, [&](const std::vector<std::string>& operands) {
        if (!operands.empty()) {
          throw UsageError{"unexpected operand '" + operands.front() + "'"};
        }
        opensTheWindow = true;
      });
  if (!opensTheWindow) {
    return status;
  }
  // Qt sees the command line of a start without arguments, so that the window starts as then.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  auto displayRequired = std::make_unique<DisplayRequired>("tftsim");
  TftApplication application(qtArgc, qtArgv);
  displayRequired.reset();
  MainWindow mainWindow;
  mainWindow.show();
  return application.exec();
}
