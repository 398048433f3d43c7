// tftsim-make-pictures FOLDER: writes the sample pictures 1.bmp to 10.bmp into FOLDER with the
// simulator's own result-file writer, then reads each one back and checks it, so a committed
// picture is known to load as drawn.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app_icon.h"
#include "cli/command_line.h"
#include "figures/offscreen_application.h"
#include "core/colour_planes.h"
#include "core/error.h"
#include "painting.h"
#include "pictures/bmp_reader.h"
#include "pictures/image_canvas.h"
#include "pictures/planes_transfer.h"
#include "pictures/result_file.h"
#include "sample_pictures.h"

namespace tftsim {
namespace {

/// What went wrong when a written file is read back, or an empty string when it matches.
std::string checkWrittenFile(const QString& fileName, const ResultFileBytes& bytes,
                             const ColourPlanes& planes) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return "cannot be read back";
  }
  const QByteArray data = file.readAll();
  if (static_cast<std::size_t>(data.size()) != bytes.size()) {
    return "has " + std::to_string(data.size()) + " bytes instead of " +
           std::to_string(bytes.size());
  }
  if (!std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(data.data()))) {
    return "holds other bytes than were written";
  }
  const QImage decoded = decodeBmp(data);
  if (decoded.size() != QSize(kPictureWidth, kPictureHeight)) {
    return "decodes to a picture of the wrong size";
  }
  auto readBack = std::make_unique<ColourPlanes>();
  readPlanes(ConstImageCanvas(decoded), *readBack);
  if (*readBack != planes) {
    return "decodes to other pixels than were drawn";
  }
  return {};
}

/// Draws, writes and checks one picture; the fault found, or an empty string.
std::string makePicture(int number, const QDir& folder) {
  const QImage picture = samplePicture(number);
  if (picture.size() != QSize(kPictureWidth, kPictureHeight)) {
    throw Error("sample picture " + std::to_string(number) + " is not 200 x 100");
  }
  auto planes = std::make_unique<ColourPlanes>();
  readPlanes(ConstImageCanvas(picture), *planes);
  const ResultFileBytes bytes = buildResultFile(*planes);
  const QString fileName = folder.filePath(QString::number(number) + QStringLiteral(".bmp"));
  try {
    writeResultFile(bytes, QFile::encodeName(fileName).toStdString());
  } catch (const Error& error) {
    throw Error(fileName.toStdString() + ": " + error.what());
  }
  const std::string fault = checkWrittenFile(fileName, bytes, *planes);
  std::printf("%s: %s%s\n", qPrintable(fileName), samplePictureTitle(number),
              fault.empty() ? "" : (" -- FAULT: the file " + fault).c_str());
  return fault;
}

constexpr const char* kUsage =
    "Usage: tftsim-make-pictures FOLDER\n"
    "       tftsim-make-pictures --icons FOLDER\n"
    "\n"
    "Draws the sample pictures 1.bmp to 10.bmp into FOLDER and checks each file read back; with\n"
    "--icons, draws the program's icon as FOLDER/hicolor/SIZExSIZE/apps/tftsim.png instead.\n"
    "\n"
    "  --icons       draw the icon, at 48, 128 and 256 pixels\n"
    "  --help        show this text\n"
    "  --version     show the version\n";

// The folder, made if it is missing; a missing folder above it is refused, as every program refuses
// an output in a missing folder, so that a mistyped path makes nothing.
QDir madeFolder(const std::string& name) {
  const QDir folder(QFile::decodeName(name.c_str()));
  if (folder.exists()) {
    return folder;
  }
  const QString parent = QFileInfo(folder.absolutePath()).path();
  if (!QFileInfo(parent).isDir()) {
    throw FileError{"cannot create the folder " + name + ": the folder " +
                    QFile::encodeName(parent).toStdString() + " does not exist"};
  }
  if (!QDir().mkdir(folder.absolutePath())) {
    throw FileError{"cannot create the folder " + name};
  }
  return folder;
}

void makeIcons(const QDir& folder) {
  for (const int size : {48, 128, 256}) {
    const QString name = QStringLiteral("hicolor/%1x%1/apps/tftsim.png").arg(size);
    if (!folder.mkpath(QFileInfo(name).path()) || !appIcon(size).save(folder.filePath(name))) {
      throw FileError{"cannot write " + folder.filePath(name).toStdString()};
    }
    std::printf("%s\n", qPrintable(folder.filePath(name)));
  }
}

int makePictures(const QDir& folder) {
  int faults = 0;
  for (int number = 1; number <= kSamplePictureCount; ++number) {
    if (!makePicture(number, folder).empty()) {
      ++faults;
    }
  }
  return faults == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tftsim

int main(int argc, char** argv) {
  using namespace tftsim;
  bool icons = false;
  OptionParser parser("tftsim-make-pictures", kUsage);
  parser.flag("--icons", [&] { icons = true; });
  int verdict = 0;
  const int status =
      runCommandLineProgram(parser, argc, argv, [&](const std::vector<std::string>& operands) {
        if (operands.size() != 1) {
          throw UsageError{operands.empty() ? "missing FOLDER" : "too many operands"};
        }
        // Fonts need a GUI application, never a screen.
        const auto application = startOffscreenApplication(argc, argv);
        const QDir folder = madeFolder(operands.front());
        if (icons) {
          makeIcons(folder);
        } else {
          verdict = makePictures(folder);
        }
      });
  return status != 0 ? status : verdict;
}
