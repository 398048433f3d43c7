/*
 * Encodes a QImage as PNG bytes in memory by running a QImageWriter over a QBuffer.
 */
#include "png_encoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include "core/error.h"

namespace tftsim {

std::vector<std::uint8_t> encodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    throw Error("the picture cannot be encoded as PNG: " + writer.errorString().toStdString());
  }
  // Copying out of the QByteArray hands the caller a byte vector that it owns.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tftsim
