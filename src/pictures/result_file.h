#pragma once

// The result picture file: an uncompressed 24-bit BMP of 200 x 100 pixels, 60,054 bytes, with a
// fixed 54-byte header, rows stored bottom-up and each pixel as blue, green, red. Planes of another
// size make the same plain BMP at their size, each row padded to a multiple of four bytes: the
// 60,054 bytes are its 200 x 100 case.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/colour_planes.h"
#include "core/picture_planes.h"
#include "picture_canvas.h"

namespace tftsim {

inline constexpr std::size_t kResultFileSize = 60054;
using ResultFileBytes = std::array<std::uint8_t, kResultFileSize>;

/// The file's bytes from the top-left 200 x 100 pixels of a canvas, read bottom row first.
ResultFileBytes buildResultFile(const PictureCanvas& canvas);

/// The file's bytes from planes, pixel (x, y) being R, G, B of [0..2][x][y].
ResultFileBytes buildResultFile(const ColourPlanes& planes);

/// The BMP of planes of any size: 54 + H * (3 W rounded up to a multiple of 4) bytes.
std::vector<std::uint8_t> buildResultFile(const PicturePlanes& planes);

/// Writes the bytes to the file name as writeFileAtomically does (atomic_write.h), so a failure
/// never leaves a truncated file where a good one stood. Throws InOutError.
void writeResultFile(const ResultFileBytes& bytes, const std::string& fileName);

}  // namespace tftsim
