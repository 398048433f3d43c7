#pragma once

// Reading a source picture. Our own check of the headers runs before Qt's BMP decoder, which
// accepts every BMP variant a user's tools write but, on its own, reports success for some
// damaged files and hands back uninitialised pixels.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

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

/// How many bytes from its start a BMP occupies, as far as the bytes read so far (`start`) tell:
/// more than start's size while the headers are not all in, and the whole picture's extent once
/// they are. Data that is no BMP, or whose headers are damaged, ends where it is. A run-length
/// stream's extent is the most its pixels can take; on a `stream` (no regular file), at most the
/// file size that the header gives.
std::int64_t bmpExtent(const QByteArray& start, bool stream);

/// Reads a BMP from an open descriptor only as far as bmpExtent says, so an endless or huge stream
/// stops at once; `start` holds the bytes already read from it. `fileSize` is the size of a
/// regular file, nothing for a pipe or a device. Throws InOutError for a failed read and
/// "Bitmap image is too large" for an extent beyond any picture the reader takes.
QByteArray readBmpData(int fd, std::optional<std::int64_t> fileSize, QByteArray start = {});

/// Reads and decodes a file; the name is the system's bytes, whatever their encoding. Throws
/// InOutError when the file cannot be read (2 "File not found", 5 "File access denied" for no
/// permission or a folder, others as InOutError::fromErrno), otherwise as decodeBmp. A pipe or a
/// device is read as a stream.
QImage readBmpFile(const std::string& fileName);
QImage readBmpFile(const QString& fileName);

/// For the window: reads and decodes a regular file, or gives nothing, without a word, for a file
/// that cannot be opened for reading or is not a regular file (a folder, a pipe, a device). Never
/// waits on a pipe. Throws as decodeBmp for a file that cannot be decoded.
std::optional<QImage> readRegularBmpFile(const std::string& fileName);

}  // namespace tftsim
