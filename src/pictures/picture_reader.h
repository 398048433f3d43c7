#pragma once

// Reading a source picture of any format that Qt's image readers here take: BMP, PNG, JPEG, GIF,
// PBM/PGM/PPM, TIFF and WebP among them. The format is decided by the content, never by the name.
// Data that begins with "BM" goes through our checked BMP reader (bmp_reader.h), with its
// messages, so a BMP reads exactly as the window reads it; anything else goes through
// QImageReader under the same limits (picture_limits.h): its size is checked before it is
// decoded, and a stream is never buffered beyond the largest picture file. The levels are then
// taken as opaque_picture.h says. Orientation metadata (a photograph's EXIF rotation) is applied,
// so a picture stands as a viewer shows it; a file of several frames gives its first.
//
// Errors are InvalidPictureError with the message for a user, or InOutError when the file cannot
// be read at all.

#include <QByteArray>
#include <QImage>
#include <string>
#include <vector>

namespace tftsim {

struct DecodedPicture {
  /// Format_RGB32; null for data of no bytes (a picture with no pixels).
  QImage image;
  /// "BMP", "PNG", "JPEG", "GIF", "TIFF", "WebP", ...; empty for a null image.
  std::string format;
  /// What the decoder reported about a picture that it could still decode (a JPEG's "Corrupt
  /// JPEG data: 2 extraneous bytes before marker 0xd9"), in order.
  std::vector<std::string> warnings;
  /// The pictures that the data hold: more than 1 for an animation, of which image is the first.
  int frames = 1;
};

/// Decodes a whole file's bytes. Besides the BMP reader's messages, throws InvalidPictureError:
/// "Bitmap image is not valid, nor a picture of any other format read here" for data that no
/// reader knows, "PNG image is too large (W x H pixels)" (or JPEG, GIF, ...) beyond the limits,
/// "JPEG image is truncated" or "GIF image is truncated" for one that ends early (their decoders
/// would fill the rest and report success), and "PNG image cannot be read: " with the decoder's
/// reason for other damage.
DecodedPicture decodePicture(const QByteArray& data);

/// Reads a picture from an open descriptor: a regular file, a pipe or a device (standard input).
/// Reads a BMP only as far as its headers say it extends; reads any other format to its end, but
/// gives "Picture file is too large (over 256 MiB)" as soon as it exceeds the largest picture
/// file. A folder gives 5 "File access denied" with the detail "it is a folder". Throws as
/// decodePicture, or InOutError.
DecodedPicture readPicture(int fd);

/// Opens and reads a file; the name is the system's bytes, whatever their encoding. Throws as
/// readPicture, and InOutError when the file cannot be opened (2 "File not found", 5 "File access
/// denied", others as InOutError::fromErrno).
DecodedPicture readPictureFile(const std::string& fileName);

/// The bytes that readPicture and readPictureFile decode, read and checked as they read them:
/// readPicture(fd) is decodePicture(readPictureData(fd)). Throws as they do before decoding.
QByteArray readPictureData(int fd);
QByteArray readPictureFileData(const std::string& fileName);

}  // namespace tftsim
