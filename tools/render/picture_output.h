#pragma once

// The pictures a run writes, each in the format its name asks for: ".bmp" the 60,054-byte result
// file that the window's Save writes, ".png" a PNG of exactly the same 200 x 100 pixels. The
// ending is matched without regard to case; any other is a usage error, found before any work,
// except for a named pipe or a device (/dev/stdout, /dev/fd/N, also where they lead to a file),
// whose name says nothing of a format: it takes the result file, as it always has.

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "core/colour_planes.h"

namespace tftsim {

enum class PictureFileType { ResultFile, Png };

/// The type that the name asks for. Throws UsageError naming `what` ("OUTPUT", "--source").
PictureFileType pictureFileTypeOf(const std::string& what, const std::string& fileName);

/// Whether the name ends in the suffix, ASCII letters in any case.
bool endsWithIgnoringCase(const std::string& fileName, const std::string& suffix);

/// The planes as a 200 x 100 Format_RGB32 image, pixel (x, y) from [0..2][x][y].
QImage imageOfPlanes(const ColourPlanes& planes);

/// The file's bytes. Throws tftsim::Error when the PNG cannot be encoded.
std::vector<std::uint8_t> pictureFileBytes(const ColourPlanes& planes, PictureFileType type);

}  // namespace tftsim
