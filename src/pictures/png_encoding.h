#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/picture_planes.h"

namespace tftsim {

/// How hard the encoder works for a smaller file. Default is Qt's PNG writer at its default
/// level, whose bytes the small pictures have always had. Fast is for pictures of tens of millions
/// of pixels, such as a contact sheet of hundreds of tiles: every row filtered by its left
/// neighbour and compressed by ISA-L's fast deflate, several times faster than Qt's writer at
/// zlib's fastest level, in files of about the same size (docs/development.md).
enum class PngCompression { Default, Fast };

/// The PNG file of an image, built in memory so that it can join an all-or-nothing batch of
/// outputs. Every pixel decodes as it was, at either level. Throws tftsim::Error when the image
/// cannot be encoded. At Fast, a large image's rows are filtered on up to `threads` threads while
/// the compression, one stream, runs on the calling thread: the bytes are the same at any count.
std::vector<std::uint8_t> encodePng(const QImage& image,
                                    PngCompression compression = PngCompression::Default,
                                    int threads = 1);

/// The Fast encoding of an image whose rows are finished top to bottom while it is encoded, so
/// that the compression runs beside the drawing: rowsFinal(n) says that rows [0, n) will not
/// change and returns at once, a thread of the encoder's own compressing what it can of them, and
/// finish() waits for it and compresses the rest, their rows filtered on up to `threads` threads.
/// The bytes are encodePng(image, Fast)'s. The image's memory must outlive the encoder and must
/// not be written through `image` itself: pass a read-only view of it, so that no copy is made.
/// Throws tftsim::Error as encodePng does, from finish().
class FastPngOfRows {
 public:
  explicit FastPngOfRows(const QImage& image);
  ~FastPngOfRows();
  FastPngOfRows(const FastPngOfRows&) = delete;
  FastPngOfRows& operator=(const FastPngOfRows&) = delete;

  void rowsFinal(int rows);
  std::vector<std::uint8_t> finish(int threads = 1);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

/// The Fast encoding of planes, byte for byte encodePng(imageOfPlanes(planes), Fast), without the
/// image: the rows are filtered from the planes a few strips at a time, a large picture's on up
/// to `threads` threads, while the compression, one stream, runs on the calling thread.
std::vector<std::uint8_t> encodePngFast(const PicturePlanes& planes, int threads = 1);

}  // namespace tftsim
