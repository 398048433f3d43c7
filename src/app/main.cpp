// The program entry: the command line as every tftsim program takes it, answered before a display
// is needed, then the application, the main window with what the command line asked for, and the
// message loop.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/setting_options.h"
#include "core/panel_file.h"
#include "core/picture_planes.h"
#include "core/setting_table.h"
#include "error_box.h"
#include "main_window.h"
#include "platform/display_required.h"
#include "tft_application.h"

namespace {

constexpr const char* kUsageHead =
    "Usage: tftsim [--panel FILE] [--overdrive PERCENT] [--duty PERCENT] [--direction WAY]\n"
    "              [--gamma G|srgb] [--size native] [PICTURE]\n"
    "\n"
    "Opens the window that shows a picture moving across a slowly responding LCD panel: the\n"
    "sharp picture moving, what an eye that follows it perceives, and the picture at rest. It\n"
    "reads the pictures 1.bmp to 10.bmp from the current folder, and Save writes ~N.bmp there.\n"
    "PICTURE, a picture of any format that tftsim-render reads, is shown in place of 1.bmp,\n"
    "scaled and cut to 200 x 100 as --fit cover does, until the Picture slider moves; Save then\n"
    "writes ~NAME.bmp, NAME the picture's name without its ending. The display area's context\n"
    "menu (the right mouse button or the menu key) opens pictures and panel files and sets the\n"
    "overdrive, the backlight, the gamma and the direction.\n"
    "\n"
    "  --panel FILE       the panel of a panel file (JSON, see docs/model.md) in place of the\n"
    "                     Gray-Gray and Black-Gray sliders; its overdrive unless --overdrive\n"
    "                     is given\n";

// The window's sliders set the speed and the two responses; the table's other settings are
// options, their help lines the table's, but for the flash's moment and the scan-out, which the
// window does not show (it lights each refresh's end, the model's own strobe), and the overdrive
// mode: its overdrive is the strength its menu sets, at every rate.
const std::vector<std::string_view> kNotInTheWindow{"speed",    "gray_gray",    "black_gray",
                                                    "scan_out", "strobe_phase", "overdrive_mode"};

constexpr const char* kUsageTail =
    "  --size native      show the picture at its own pixels (Actual size in the menu, Ctrl+1):\n"
    "                     the model runs at its size, the window can be resized, and the view\n"
    "                     pans and zooms; Save then writes ~NAME.png\n"
    "  --help             show this text\n"
    "  --version          show the version\n";

std::string usage() {
  std::string text = kUsageHead;
  for (const tftsim::SettingRow& row : tftsim::settingTable()) {
    if (std::find(kNotInTheWindow.begin(), kNotInTheWindow.end(), row.keyword) ==
        kNotInTheWindow.end()) {
      // The window runs at the screen's rate unless told otherwise.
      text += tftsim::settingHelp(
          row, false,
          {.range = {},
           .more = row.keyword == "refresh_rate" ? "here the screen's rate unless it is given" : "",
           .column = 21});
    }
  }
  return text + kUsageTail;
}

// What the command line asks of the window.
struct WindowRequest {
  std::optional<tftsim::PanelInUse> panel;
  std::optional<int> overdrivePercent;
  double dutyPercent = 100;
  double gamma = tftsim::kNoGamma;
  tftsim::Direction direction = tftsim::Direction::Right;
  std::optional<double> refreshRateHz;  // else the screen's
  std::optional<std::string> picture;
  bool actualSize = false;
};

std::string absolutePath(const std::string& path) {
  std::error_code noFolder;
  return std::filesystem::absolute(path, noFolder).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tftsim;
  OptionParser parser("tftsim", usage());
  WindowRequest request;
  SettingOptions settings;
  settings.declare(parser, kNotInTheWindow);
  std::optional<std::string> panelFile;
  parser.value("--panel", [&](const std::string& text) { panelFile = text; });
  parser.value("--size", [&](const std::string& text) {
    if (text != "native") {
      throw UsageError{"--size takes native, the picture's own size, not '" + text + "'"};
    }
    request.actualSize = true;
  });
  bool opensTheWindow = false;
  const int status =
      runCommandLineProgram(parser, argc, argv, [&](const std::vector<std::string>& operands) {
        if (operands.size() > 1) {
          throw UsageError{"unexpected operand '" + operands[1] + "'"};
        }
        if (!operands.empty()) {
          request.picture = operands.front();
        }
        const ModelSetting setting = settings.settingOver(ModelSetting{});
        if (settings.given("overdrive")) {
          request.overdrivePercent = setting.panel.overdrivePercent;
        }
        request.dutyPercent = setting.motion.dutyPercent;
        request.gamma = setting.motion.gamma;
        request.direction = setting.motion.direction;
        // A gamma with another direction: the model's refusal in its one line and exit status, as
        // tftsim-render gives them.
        checkSetting(setting.motion, kWindowPlaneSize.width, kWindowPlaneSize.height);
        request.refreshRateHz = setting.motion.refreshRateHz;
        // Read before any display is needed: a bad file is a one-line error, as in the tools.
        if (panelFile) {
          try {
            request.panel = PanelInUse{loadPanelFile(*panelFile), absolutePath(*panelFile)};
          } catch (const PanelFileError& error) {
            throw FileError{error.what()};
          }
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
  if (request.refreshRateHz) {
    mainWindow.setRefreshRate(*request.refreshRateHz);
  }
  if (request.panel) {
    mainWindow.usePanel(std::move(*request.panel));
  }
  if (request.overdrivePercent) {
    mainWindow.setOverdrive(*request.overdrivePercent);
  }
  mainWindow.setDuty(request.dutyPercent);
  mainWindow.setDirection(request.direction);
  mainWindow.setGamma(request.gamma);
  mainWindow.show();
  if (request.picture) {
    // A picture that cannot be read is shown in the error box, over the window with 1.bmp.
    reportingErrors([&] { mainWindow.openPicture(*request.picture); });
  }
  // After the picture, so that only it is read at its own size.
  if (request.actualSize) {
    reportingErrors([&] { mainWindow.setActualSize(true); });
  }
  return application.exec();
}
