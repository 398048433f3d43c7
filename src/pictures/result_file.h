#pragma once

// The result picture file: an uncompressed 24-bit BMP of 200 x 100 pixels, 60,054 bytes, with a
// fixed 54-byte header, rows stored bottom-up and each pixel as blue, green, red.

#include <array>
#include <cstdint>
#include <string>

#include "core/colour_planes.h"
#include "picture_canvas.h"

namespace tftsim {

inline constexpr std::size_t kResultFileSize = 60054;
using ResultFileBytes = std::array<std::uint8_t, kResultFileSize>;

/// The file's bytes from the top-left 200 x 100 pixels of a canvas, read bottom row first.
ResultFileBytes buildResultFile(const PictureCanvas& canvas);

/// The file's bytes from planes, pixel (x, y) being R, G, B of [0..2][x][y].
ResultFileBytes buildResultFile(const ColourPlanes& planes);

/// Writes the bytes to the file name as writeFileAtomically does (atomic_write.h), so a failure
/// never leaves a truncated file where a good one stood. Throws InOutError.
void writeResultFile(const ResultFileBytes& bytes, const std::string& fileName);

}  // namespace tftsim
