#pragma once

// tftsim-render run as a process, as a shell runs it, for the tests of its pictures and sheets.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "core/colour_planes.h"

namespace tftsim::test {

struct RenderRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

/// Runs the program with the arguments, `input` on its standard input.
RenderRun runRender(const QStringList& arguments, const QByteArray& input = {});

QByteArray fileContents(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

/// The perceived planes that the model computes for the source at the settings, as the window
/// would: the expectation that the program's output is checked against.
ColourPlanes perceivedPlanes(const ColourPlanes& source, int speed, int grayGray, int blackGray);

/// The planes of the top-left 200 x 100 pixels of a picture, 255 where it does not reach.
ColourPlanes planesOf(const QImage& picture);

/// A 200 x 100 image of the planes.
QImage imageOf(const ColourPlanes& planes);

/// A decoded picture file, as Format_RGB32.
QImage decodedFile(const QString& path);

}  // namespace tftsim::test
