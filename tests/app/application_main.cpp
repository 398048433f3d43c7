// The window's tests run in the program's own application object, offscreen; so does the test
// discovery at build time, which gets no environment of its own.

#include <gtest/gtest.h>

#include "app/tft_application.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  tftsim::TftApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
