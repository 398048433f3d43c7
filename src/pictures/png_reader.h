#pragma once

// Our own reader of the PNGs that most files are: eight bits a channel, gray, gray with alpha, RGB
// or RGBA, not interlaced, with no chunks but the header, the pixel density, the data and the end.
// It gives exactly the picture that Qt's reader and opaquePicture make of such a file, in a part
// of the time: the data inflate with ISA-L and the rows are unfiltered as they come, on a thread
// of their own for a large picture. Every other PNG, and every file with any damage (a chunk's
// CRC, a stream that ends early or goes on, a filter of no known type, bytes after the end), is
// left to Qt's reader, which gives its own result or message for it.

#include <QByteArray>
#include <QImage>
#include <optional>

namespace tftsim {

/// The picture of a PNG this reader takes, as Format_RGB32 without a colour space (as
/// opaque_picture.h says); nothing for any other data, which Qt's reader is then to read. A large
/// picture unfilters on a second thread while the calling thread inflates, if `threads` is over 1.
/// Never throws.
std::optional<QImage> decodeCommonPng(const QByteArray& data, int threads = 1);

}  // namespace tftsim
