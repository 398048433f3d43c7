#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "core/picture_planes.h"

namespace tftsim {

/// How hard the encoder works for a smaller file. Default is Qt's PNG writer at its default
/// level, whose bytes the small pictures have always had. Fast is for pictures of tens of millions
/// of pixels, such as a contact sheet of hundreds of tiles: every row filtered by its left
/// neighbour and compressed by ISA-L's fast deflate, several times faster than Qt's writer at
/// zlib's fastest level, in files of about the same size (docs/development.md).
enum class PngCompression { Default, Fast };

/// The PNG file of an image, built in memory so that it can join an all-or-nothing batch of
/// outputs. Every pixel decodes as it was, at either level. Throws tftsim::Error when the image
/// cannot be encoded.
std::vector<std::uint8_t> encodePng(const QImage& image,
                                    PngCompression compression = PngCompression::Default);

/// The Fast encoding of planes, byte for byte encodePng(imageOfPlanes(planes), Fast), without the
/// image: the rows are filtered from the planes a few strips at a time, a large picture's on up
/// to `threads` threads, while the compression, one stream, runs on the calling thread.
std::vector<std::uint8_t> encodePngFast(const PicturePlanes& planes, int threads = 1);

}  // namespace tftsim
