// The program entry: the application, the main window, the message loop. The program reads no
// command line of its own; Qt takes its options from it.

#include "t_form1.h"
#include "tft_application.h"

int main(int argc, char** argv) {
  tftsim::TftApplication application(argc, argv);
  tftsim::TForm1 Form1;
  Form1.show();
  return application.exec();
}
