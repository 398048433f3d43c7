#pragma once

// Pictures held as rows of packed 8-bit R, G, B, top row first, as NumPy arrays of shape
// (height, width, 3) and most imaging libraries hold them, to and from planes of any size.
// Rows may be padded: a row starts rowBytes (at least 3 x width) after the one above it.
//
// Every pixel moves between a row and a column of the planes, so the transfer is a transposition;
// it moves blocks of 16 x 16 pixels through vector registers where the processor has them.

#include <cstddef>
#include <cstdint>

#include "core/picture_planes.h"
#include "core/planes_view.h"

namespace tftsim {

/// The planes' width x height pixels from the rows; the planes keep their size. A large picture's
/// columns are shared over up to `threads` threads (shared_chunks.h); the levels are the same.
void readPackedRgb(const std::uint8_t* rgb, std::ptrdiff_t rowBytes, PicturePlanes& planes,
                   int threads = 1);

/// The planes' pixels into width x height pixels of the rows; a row's padding is left as it is.
void writePackedRgb(const PicturePlanes& planes, std::uint8_t* rgb, std::ptrdiff_t rowBytes,
                    int threads = 1);

/// The same for planes held elsewhere, such as a band of a picture's rows that a run moves
/// through a BandTransfer (core/band_transfer.h): rgb is then the band's first row.
void readPackedRgb(const std::uint8_t* rgb, std::ptrdiff_t rowBytes, PlanesView planes,
                   int threads = 1);
void writePackedRgb(ConstPlanesView planes, std::uint8_t* rgb, std::ptrdiff_t rowBytes,
                    int threads = 1);

}  // namespace tftsim
