#pragma once

// Reading a source picture. Our own check of the headers runs before Qt's BMP decoder, which
// accepts every BMP variant a user's tools write but, on its own, reports success for some
// damaged files and hands back uninitialised pixels.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tftsim {

/// Decodes a whole BMP file's bytes. An empty array gives a null image (a picture with no
/// pixels). Throws InvalidPictureError: "Bitmap image is not valid" when the data does not begin
/// with "BM" or its header does not give exactly one colour plane, and a clear message for other
/// damage (a truncated file, an absurd size, a decoder failure).
QImage decodeBmp(const QByteArray& data);

/// Reads and decodes a file. Throws InOutError when the file cannot be read, otherwise as
/// decodeBmp.
QImage readBmpFile(const QString& fileName);

}  // namespace tftsim
