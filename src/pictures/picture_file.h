#pragma once

// The picture files a run writes, each in the format its name asks for: ".bmp" the 60,054-byte
// result file that the window's Save writes, ".png" a PNG of exactly the same 200 x 100 pixels;
// planes of another size make a plain 24-bit BMP or a PNG of their size.
// The ending is matched without regard to case. A named pipe or a device (/dev/stdout, /dev/fd/N,
// also where they lead to a file) says nothing of a format by its name and takes the result file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/colour_planes.h"
#include "core/picture_planes.h"

namespace tftsim {

enum class PictureFileType { ResultFile, Png };

/// The type that the name asks for, or nothing for a name that asks for neither.
std::optional<PictureFileType> pictureFileTypeOf(const std::string& fileName);

/// Whether the name is that of a named pipe or a device, which take bytes in place and say nothing
/// of a format: one that exists as such, or any name under /dev/ or /proc/.
bool namesAStream(const std::string& fileName);

/// Whether the name ends in the suffix, ASCII letters in any case.
bool endsWithIgnoringCase(const std::string& fileName, const std::string& suffix);

/// The file's bytes, a large picture's pixels moved on the threads of the engine's runs
/// (Engine::threads). Throws tftsim::Error when the PNG cannot be encoded.
std::vector<std::uint8_t> pictureFileBytes(const ColourPlanes& planes, PictureFileType type);
std::vector<std::uint8_t> pictureFileBytes(const PicturePlanes& planes, PictureFileType type);

}  // namespace tftsim
