// tftsim-make-pictures FOLDER: writes the sample pictures 1.bmp to 10.bmp into FOLDER with the
// simulator's own result-file writer, then reads each one back and checks it, so a committed
// picture is known to load as drawn.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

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

int run(const QStringList& arguments) {
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: tftsim-make-pictures FOLDER\n");
    return 2;
  }
  const QDir folder(arguments[1]);
  if (!folder.mkpath(QStringLiteral("."))) {
    throw Error("Cannot create the folder " + arguments[1].toStdString());
  }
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
  // Fonts need a GUI application, never a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication application(argc, argv);
  try {
    return tftsim::run(QGuiApplication::arguments());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tftsim-make-pictures: %s\n", error.what());
    return 1;
  }
}
