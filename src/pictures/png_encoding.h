#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace tftsim {

/// How hard the encoder works for a smaller file. Fast compresses at zlib's fastest level, about
/// three times faster than the writer's default for 15 % more bytes: for pictures of tens of
/// millions of pixels, such as a contact sheet of hundreds of tiles.
enum class PngCompression { Default, Fast };

/// The PNG file of an image, built in memory so that it can join an all-or-nothing batch of
/// outputs. Throws tftsim::Error when the image cannot be encoded.
std::vector<std::uint8_t> encodePng(const QImage& image,
                                    PngCompression compression = PngCompression::Default);

}  // namespace tftsim
