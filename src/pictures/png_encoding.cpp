#include "png_encoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include "core/error.h"

namespace tftsim {

std::vector<std::uint8_t> encodePng(const QImage& image, PngCompression compression) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (compression == PngCompression::Fast) {
    // Qt's PNG writer takes a quality q as the zlib level (100 - q) * 9 / 91: 85 gives level 1.
    writer.setQuality(85);
  }
  if (!writer.write(image)) {
    throw Error("the picture cannot be encoded as PNG: " + writer.errorString().toStdString());
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tftsim
