/*
 * Test helpers that run tftsim-render as a child process and build expected results: runRender
 * feeds standard input and collects exit status and both outputs, and the plane helpers convert
 * pictures to colour planes and back, with perceivedPlanes running the motion simulation.
 */
#include "render_process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "core/motion_simulation.h"
#include "core/transition_table.h"
#include "pictures/image_canvas.h"
#include "pictures/planes_transfer.h"

namespace tftsim::test {

RenderRun runRender(const QStringList& arguments, const QByteArray& input) {
  QProcess process;
  process.start(TFTSIM_RENDER_PATH, arguments);
  EXPECT_TRUE(process.waitForStarted(30000));
  if (!input.isEmpty()) {
    process.write(input);
  }
  // Closing even with no input gives end-of-file, so a run reading standard input ends instead of
  // waiting.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray fileContents(const QString& path) {
  QFile file(path);
  // An unopenable file reads as empty, so comparisons fail instead of aborting.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

ColourPlanes perceivedPlanes(const ColourPlanes& source, int speed, int grayGray, int blackGray) {
  ColourPlanes displayed, perceived;
  // Only perceived is returned; displayed is filled but dropped.
  SimulateMotion(source, transitionTableFor({grayGray, blackGray}), speed, displayed, perceived);
  return perceived;
}

ColourPlanes planesOf(const QImage& picture) {
  ColourPlanes planes;
  readPlanes(ConstImageCanvas(picture), planes);
  return planes;
}

QImage imageOf(const ColourPlanes& planes) {
  QImage image(ColourPlanes::kColumns, ColourPlanes::kRows, QImage::Format_RGB32);
  ImageCanvas canvas(image);
  writePlanes(planes, canvas);
  return image;
}

QImage decodedFile(const QString& path) {
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

}  // namespace tftsim::test
