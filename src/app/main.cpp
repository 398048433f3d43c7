// The program entry: the application, the main window, the message loop. The program reads no
// command line of its own; Qt takes its options from it.

#include "main_window.h"
#include "tft_application.h"

int main(int argc, char** argv) {
  tftsim::TftApplication application(argc, argv);
  tftsim::MainWindow mainWindow;
  mainWindow.show();
  return application.exec();
}
