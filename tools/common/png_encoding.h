#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace tftsim {

/// The PNG file of an image, built in memory so that it can join an all-or-nothing batch of
/// outputs. Throws tftsim::Error when the image cannot be encoded.
std::vector<std::uint8_t> encodePng(const QImage& image);

}  // namespace tftsim
