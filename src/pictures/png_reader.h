#pragma once

// Our own reader of the PNGs that most files are: eight bits a channel, gray, gray with alpha, RGB
// or RGBA, not interlaced, with no chunks but the header, the pixel density, the data and the end.
// It gives exactly the picture that Qt's reader and opaquePicture make of such a file, or its
// levels straight into planes, in a part of the time: the data inflate with ISA-L and the rows
// are unfiltered as they come, on a thread of their own for a large picture. Every other PNG, and
// every file with any damage (a chunk's CRC, a stream that ends early or goes on, a filter of no
// known type, bytes after the end), is left to Qt's reader, which gives its own result or message
// for it.

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/picture_planes.h"

namespace tftsim {

/// What the chunks of a PNG this reader takes say, every chunk's length checked and every CRC
/// but the data's.
struct CommonPngLayout {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::uint8_t colourType = 0;
  int dotsPerMeterX = 0;  // 0: no density given
  int dotsPerMeterY = 0;
  std::vector<std::span<const std::uint8_t>> data;  // the IDAT chunks' data, in order
  std::vector<std::uint32_t> dataCrcs;              // theirs, checked as they are inflated
};

/// The layout of data that this reader takes; nothing for any other data. The spans point into
/// `data`.
std::optional<CommonPngLayout> commonPngLayout(const QByteArray& data);

/// The picture of such a layout; nothing where its data are damaged.
std::optional<QImage> decodeCommonPng(const CommonPngLayout& layout, int threads);

/// The picture's top-left levels straight into planes of any size, as readPlanes takes them from
/// the picture decodeCommonPng gives (255 where the picture does not reach), without the picture
/// between; a band of rows' columns on up to `threads` threads, while the calling thread
/// inflates. The whole stream is inflated and checked, whatever part the planes take. False
/// where the data are damaged; the planes then hold part of the picture.
bool decodeCommonPngInto(const CommonPngLayout& layout, PicturePlanes& planes, int threads);

/// The picture of a PNG this reader takes, as Format_RGB32 without a colour space (as
/// opaque_picture.h says); nothing for any other data, which Qt's reader is then to read. A large
/// picture unfilters on a second thread while the calling thread inflates, if `threads` is over 1.
/// Never throws.
std::optional<QImage> decodeCommonPng(const QByteArray& data, int threads = 1);

}  // namespace tftsim
