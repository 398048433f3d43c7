#pragma once

// Picture files of the formats Qt cannot write, or in shapes no writer makes, built by hand for
// the tests of the picture readers and the programs.

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <optional>

namespace tftsim::test {

/// A GIF89a of the picture (at most 256 colours), its palette in the order the colours first
/// appear. With `transparent`, that palette index is marked transparent.
QByteArray encodeGif(const QImage& picture, std::optional<int> transparent = std::nullopt);

/// A PNG of a header chunk, an empty data chunk and the end chunk: a picture that claims a size.
QByteArray pngHeaderOnly(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType);

/// A PNG chunk: its length, type, content and CRC.
QByteArray pngChunk(const char* type, const QByteArray& content);

/// A zlib stream of the data in stored (uncompressed) blocks, with its Adler-32: a PNG's data as a
/// test writes them, without a compressor.
QByteArray storedZlib(const QByteArray& data);

/// The picture in a format that Qt writes ("png", "jpeg", "ppm", "pgm", "tiff", "webp").
/// `quality` as QImageWriter takes it; -1 for the writer's default.
QByteArray encodeWithQt(const QImage& picture, const char* format, int quality = -1);

}  // namespace tftsim::test
