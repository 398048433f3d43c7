#pragma once

// Reading a source picture. Our own check of the headers runs before Qt's BMP decoder, which
// accepts every BMP variant a user's tools write but, on its own, reports success for some
// damaged files and hands back uninitialised pixels.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tftsim {

/// Decodes a whole BMP file's bytes into a Format_RGB32 image. An empty array gives a null image
/// (a picture with no pixels). Throws InvalidPictureError: "Bitmap image is not valid" when the
/// data does not begin with "BM", its header does not give exactly one colour plane, or the
/// header is of no known size or gives no pixels; and a clear message for other damage: "Bitmap
/// image is truncated" (the headers, the colour table or the pixels end early, or the pixels
/// start past the end), "Bitmap image is too large" (over 32768 pixels a side or 64 Mi pixels,
/// found before anything is allocated), "Bitmap image has an unsupported format" (a bit depth or
/// compression no reader here knows), "Bitmap image cannot be read: " with the decoder's reason.
/// Pixels that a run-length stream skips or leaves out take colour 0 of the colour table.
QImage decodeBmp(const QByteArray& data);

/// Reads and decodes a file. Throws InOutError when the file cannot be read (2 "File not found",
/// 5 "File access denied" for no permission or a folder, others as InOutError::fromErrno),
/// otherwise as decodeBmp.
QImage readBmpFile(const QString& fileName);

}  // namespace tftsim
