#include "png_encoding.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImageWriter>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "core/error.h"
#include "core/shared_chunks.h"
#include "huge_pages.h"

namespace tftsim {
namespace {

// Qt's PNG writer takes a quality q as the zlib level (100 - q) * 9 / 91: 85 gives level 1.
constexpr int kQtFastestQuality = 85;
// ISA-L's level 2 compresses a sheet about as well as zlib's fastest level, in a third of the time
// of libdeflate's fastest and a sixth or less of zlib's; its level 1 is no faster and makes larger
// files of the sample pictures, its level 3 takes twice as long (docs/development.md).
constexpr std::uint32_t kDeflateLevel = 2;
// Any length up to 2^31 - 1 is allowed; a mebibyte keeps the chunks' share of the file negligible.
constexpr std::size_t kDataChunkBytes = std::size_t{1} << 20;
// Rows are filtered and compressed a few hundred kilobytes at a time, which stay in the cache.
constexpr std::size_t kStripBytes = std::size_t{256} << 10;
constexpr std::uint8_t kSubFilter = 1;
constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

Error memoryError(int width, int height) {
  return Error("the picture cannot be encoded as PNG: " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels need more memory than there is");
}

std::vector<std::uint8_t> encodeWithQt(const QImage& image, PngCompression compression) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (compression == PngCompression::Fast) writer.setQuality(kQtFastestQuality);
  if (!writer.write(image)) {
    throw Error("the picture cannot be encoded as PNG: " + writer.errorString().toStdString());
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// What the fast writer does not store: more than eight bits a channel, a colour space, text.
// Qt's writer keeps them, at its fastest level.
bool needsQtWriter(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
      return true;
    default:
      return image.colorSpace().isValid() || !image.textKeys().isEmpty();
  }
}

// The image in a format whose rows give the PNG's channels directly, or as 0xffRRGGBB words.
struct PngPixels {
  QImage rows;
  int channels = 3;
  std::uint8_t colourType = 2;
};

PngPixels pngPixelsOf(const QImage& image) {
  PngPixels pixels;
  if (image.format() == QImage::Format_Grayscale8) {
    pixels = {image, 1, 0};
  } else if (image.hasAlphaChannel()) {
    // PNG stores colour apart from opacity: premultiplied pixels are divided out, as Qt does.
    pixels = {image.convertToFormat(QImage::Format_RGBA8888), 4, 6};
  } else {
    pixels = {image.convertToFormat(QImage::Format_RGB32), 3, 2};
  }
  if (pixels.rows.isNull()) throw std::bad_alloc();
  return pixels;
}

// The rows as PNG filter type 1 (Sub) stores them: a filter byte, then every byte less the same
// byte of the pixel to its left. In a picture's smooth and flat areas that leaves small values
// that compress well, at a fraction of the cost of choosing a filter for each row.
void subtractLeft(const QRgb* words, int width, std::uint8_t* out) {
  // Packing and subtracting in one pass costs half of what the two cost one after the other.
  QRgb left = 0;
  for (int x = 0; x < width; ++x, out += 3) {
    const QRgb word = words[x];
    out[0] = static_cast<std::uint8_t>((word >> 16) - (left >> 16));
    out[1] = static_cast<std::uint8_t>((word >> 8) - (left >> 8));
    out[2] = static_cast<std::uint8_t>(word - left);
    left = word;
  }
}

void subtractLeft(const std::uint8_t* row, std::size_t rowBytes, std::size_t channels,
                  std::uint8_t* out) {
  std::copy_n(row, channels, out);
  for (std::size_t i = channels; i < rowBytes; ++i) {
    out[i] = static_cast<std::uint8_t>(row[i] - row[i - channels]);
  }
}

void filterRow(const PngPixels& pixels, int y, std::size_t rowBytes, std::uint8_t* out) {
  const std::uint8_t* row = pixels.rows.constScanLine(y);
  *out++ = kSubFilter;
  if (pixels.channels == 3) {
    subtractLeft(reinterpret_cast<const QRgb*>(row), pixels.rows.width(), out);
  } else {
    subtractLeft(row, rowBytes, static_cast<std::size_t>(pixels.channels), out);
  }
}

void append32(std::vector<std::uint8_t>& file, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    file.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

void appendChunk(std::vector<std::uint8_t>& file, const char* type, const std::uint8_t* data,
                 std::size_t length) {
  append32(file, static_cast<std::uint32_t>(length));
  const std::size_t start = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data, data + length);
  append32(file, crc32_gzip_refl(0, file.data() + start, length + 4));
}

void appendChunk(std::vector<std::uint8_t>& file, const char* type,
                 const std::vector<std::uint8_t>& data) {
  appendChunk(file, type, data.data(), data.size());
}

std::vector<std::uint8_t> bigEndian(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t word : words) append32(bytes, word);
  return bytes;
}

// The zlib stream of the filtered rows, in IDAT chunks of kDataChunkBytes as it comes.
class DataChunks {
 public:
  explicit DataChunks(std::vector<std::uint8_t>& file)
      : file_(file), levelBuffer_(ISAL_DEF_LVL2_DEFAULT), chunk_(kDataChunkBytes) {
    isal_deflate_init(&stream_);
    stream_.level = kDeflateLevel;
    stream_.level_buf = levelBuffer_.data();
    stream_.level_buf_size = static_cast<std::uint32_t>(levelBuffer_.size());
    stream_.gzip_flag = IGZIP_ZLIB;
    stream_.next_out = chunk_.data();
    stream_.avail_out = static_cast<std::uint32_t>(chunk_.size());
  }

  void compress(std::uint8_t* data, std::size_t length, bool last) {
    // The stream counts its input in 32 bits: a strip of very long rows goes in parts.
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    do {
      const std::size_t part = std::min(length, kMostAtOnce);
      stream_.next_in = data;
      stream_.avail_in = static_cast<std::uint32_t>(part);
      stream_.end_of_stream = last && part == length;
      data += part;
      length -= part;
      while (stream_.avail_in > 0 ||
             (stream_.end_of_stream && stream_.internal_state.state != ZSTATE_END)) {
        if (isal_deflate(&stream_) != COMP_OK) {
          throw Error("the picture cannot be encoded as PNG: compression failed");
        }
        if (stream_.avail_out == 0) flush();
      }
    } while (length > 0);
    if (last) flush();
  }

 private:
  void flush() {
    const std::size_t length = chunk_.size() - stream_.avail_out;
    if (length > 0) appendChunk(file_, "IDAT", chunk_.data(), length);
    stream_.next_out = chunk_.data();
    stream_.avail_out = static_cast<std::uint32_t>(chunk_.size());
  }

  std::vector<std::uint8_t>& file_;
  std::vector<std::uint8_t> levelBuffer_;
  std::vector<std::uint8_t> chunk_;
  isal_zstream stream_{};
};

// What the fast writer writes of a picture besides its rows.
struct PngHeader {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::uint8_t colourType = 2;
  int dotsPerMeterX = 0;
  int dotsPerMeterY = 0;
};

// Fills the filtered rows [top, top + rows) into `out`, rowBytes + 1 bytes a row.
using RowFilter = std::function<void(int top, int rows, std::uint8_t* out)>;

// The threads that filter a picture's rows: a small one's on the calling thread alone, where a
// job for the others would cost more than it shares.
int filterThreadsFor(qsizetype pixels, int threads) {
  return pixels < (qsizetype{1} << 18) ? 1 : std::max(1, threads);
}

// The filter of an image's rows, some rows a chunk, on up to `threads` threads, read at each call.
RowFilter imageRowFilter(const PngPixels& pixels, const int& threads) {
  const std::size_t rowBytes =
      static_cast<std::size_t>(pixels.rows.width()) * static_cast<std::size_t>(pixels.channels);
  return [&pixels, &threads, rowBytes](int top, int rows, std::uint8_t* out) {
    constexpr int kRowsAtOnce = 16;
    runChunks((rows + kRowsAtOnce - 1) / kRowsAtOnce,
              [&](int chunk) {
                const int end = std::min(rows, (chunk + 1) * kRowsAtOnce);
                for (int y = chunk * kRowsAtOnce; y < end; ++y) {
                  filterRow(pixels, top + y, rowBytes,
                            out + static_cast<std::size_t>(y) * (rowBytes + 1));
                }
              },
              threads);
  };
}

// The file of rows given by `filter`, compressed a strip at a time as the rows are final; the
// strips are filtered up to `stripsAtOnce` at a time, which `filter` may share over threads. The
// strips the stream is given are the same whatever that number and whenever rows come, and so
// are the bytes.
class FastPngStream {
 public:
  FastPngStream(const PngHeader& png, RowFilter filter, int stripsAtOnce)
      : height_(png.height),
        rowBytes_(static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.channels)),
        filter_(std::move(filter)),
        stripsAtOnce_(stripsAtOnce) {
    // Room for the file at its largest, the filtered rows stored as they are: a file that grew
    // as it came would copy itself over again at every doubling, which cost more than a third of
    // the encoding of a large sheet. Room only: the system gives pages where they are written.
    const std::size_t filtered = static_cast<std::size_t>(png.height) * (rowBytes_ + 1);
    file_.reserve(filtered + filtered / 1024 + 4096);
    // A few dozen page faults for a file of tens of megabytes instead of thousands.
    adviseHugePages(file_.data(), file_.capacity());
    file_.assign(std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> header =
        bigEndian({static_cast<std::uint32_t>(png.width), static_cast<std::uint32_t>(png.height)});
    // Eight bits a channel; deflate, adaptive filtering, no interlacing.
    header.insert(header.end(), {8, png.colourType, 0, 0, 0});
    appendChunk(file_, "IHDR", header);
    if (png.dotsPerMeterX > 0 && png.dotsPerMeterY > 0) {
      std::vector<std::uint8_t> density =
          bigEndian({static_cast<std::uint32_t>(png.dotsPerMeterX),
                     static_cast<std::uint32_t>(png.dotsPerMeterY)});
      density.push_back(1);  // the unit is the metre
      appendChunk(file_, "pHYs", density);
    }
    data_.emplace(file_);
    stripRows_ = static_cast<int>(std::max<std::size_t>(1, kStripBytes / (rowBytes_ + 1)));
    strips_.resize(static_cast<std::size_t>(stripRows_) * (rowBytes_ + 1) *
                   static_cast<std::size_t>(stripsAtOnce_));
  }

  // Compresses every strip whose rows lie in [0, rows), rows taken as final.
  void compressUpTo(int rows) {
    const int ready = rows >= height_ ? height_ : rows / stripRows_ * stripRows_;
    while (next_ < ready) {
      const int filled = std::min(stripRows_ * stripsAtOnce_, ready - next_);
      filter_(next_, filled, strips_.data());
      for (int top = next_; top < next_ + filled; top += stripRows_) {
        const int strip = std::min(stripRows_, next_ + filled - top);
        data_->compress(strips_.data() + static_cast<std::size_t>(top - next_) * (rowBytes_ + 1),
                        static_cast<std::size_t>(strip) * (rowBytes_ + 1), top + strip == height_);
      }
      next_ += filled;
    }
  }

  std::vector<std::uint8_t> finish() {
    compressUpTo(height_);
    appendChunk(file_, "IEND", {});
    return std::move(file_);
  }

 private:
  int height_;
  std::size_t rowBytes_;
  RowFilter filter_;
  int stripsAtOnce_;
  int stripRows_ = 1;
  int next_ = 0;  // the first row not yet compressed
  std::vector<std::uint8_t> file_;
  std::optional<DataChunks> data_;  // appends to file_
  std::vector<std::uint8_t> strips_;
};

std::vector<std::uint8_t> encodeFast(const QImage& image, int threads) {
  const PngPixels pixels = pngPixelsOf(image);
  const PngHeader png{image.width(),     image.height(),        pixels.channels,
                      pixels.colourType, image.dotsPerMeterX(), image.dotsPerMeterY()};
  // A large image's rows are filtered on the threads while this one compresses.
  const int filterThreads =
      filterThreadsFor(image.width() * static_cast<qsizetype>(image.height()), threads);
  FastPngStream stream(png, imageRowFilter(pixels, filterThreads),
                       std::clamp(filterThreads, 1, 16));
  return stream.finish();
}

// Rows [top, top + rows) of planes as the Sub filter stores them, columns [first, end) of them:
// the same bytes as subtractLeft of the planes' Format_RGB32 image. Row by row, so that the
// writes run in order; the columns' cache lines, read again for each row, stay in the cache.
void filterPlaneRows(const PicturePlanes& planes, int top, int rows, int first, int end,
                     std::uint8_t* out) {
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(planes.width()) + 1;
  const Level* red = planes.column(0, 0) + top;
  const Level* green = planes.column(1, 0) + top;
  const Level* blue = planes.column(2, 0) + top;
  const std::size_t stride = static_cast<std::size_t>(planes.height());
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* row = out + static_cast<std::size_t>(y) * rowBytes;
    if (first == 0) row[0] = kSubFilter;
    std::uint8_t* at = row + 1 + 3 * static_cast<std::size_t>(first);
    std::size_t column = static_cast<std::size_t>(first) * stride + static_cast<std::size_t>(y);
    Level leftRed = first > 0 ? red[column - stride] : 0;
    Level leftGreen = first > 0 ? green[column - stride] : 0;
    Level leftBlue = first > 0 ? blue[column - stride] : 0;
    for (int x = first; x < end; ++x, at += 3, column += stride) {
      const Level r = red[column], g = green[column], b = blue[column];
      at[0] = static_cast<std::uint8_t>(r - leftRed);
      at[1] = static_cast<std::uint8_t>(g - leftGreen);
      at[2] = static_cast<std::uint8_t>(b - leftBlue);
      leftRed = r;
      leftGreen = g;
      leftBlue = b;
    }
  }
}

}  // namespace

std::vector<std::uint8_t> encodePngFast(const PicturePlanes& planes, int threads) {
  // The header of the planes' image as imageOfPlanes makes it: its density is a new image's.
  const QImage fresh(1, 1, QImage::Format_RGB32);
  const PngHeader png{planes.width(),        planes.height(),      3, 2,
                      fresh.dotsPerMeterX(), fresh.dotsPerMeterY()};
  // Strips enough at once that each thread has some to filter.
  constexpr int kColumnsAtOnce = 128;
  const int stripsAtOnce = std::clamp(threads, 1, 16);
  try {
    FastPngStream stream(
        png,
        [&](int top, int rows, std::uint8_t* out) {
          const int chunks = (planes.width() + kColumnsAtOnce - 1) / kColumnsAtOnce;
          runChunks(
              chunks,
              [&](int chunk) {
                const int first = chunk * kColumnsAtOnce;
                filterPlaneRows(planes, top, rows, first,
                                std::min(planes.width(), first + kColumnsAtOnce), out);
              },
              filterThreadsFor(planes.size().pixels(), threads));
        },
        stripsAtOnce);
    return stream.finish();
  } catch (const std::bad_alloc&) {
    throw memoryError(planes.width(), planes.height());
  }
}

struct FastPngOfRows::Stream {
  explicit Stream(const QImage& picture)
      : image(picture),
        fast(picture.format() == QImage::Format_RGB32 && !needsQtWriter(picture)),
        pixels{picture, 3, 2} {
    if (!fast) return;
    const PngHeader png{image.width(),         image.height(),       3, 2,
                        image.dotsPerMeterX(), image.dotsPerMeterY()};
    rows.emplace(png, imageRowFilter(pixels, threads), 16);
  }

  // The compressing thread's loop: every row told is compressed, until finish() says so.
  void compressAsTold() {
    int compressed = 0;
    try {
      for (;;) {
        int upTo = 0;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return told > compressed || finishing; });
          if (told <= compressed) return;
          upTo = told;
        }
        rows->compressUpTo(upTo);
        compressed = upTo;
      }
    } catch (...) {
      const std::lock_guard lock(mutex);
      failure = std::current_exception();
    }
  }

  void stopCompressing() {
    if (!compressor.joinable()) return;
    {
      const std::lock_guard lock(mutex);
      finishing = true;
    }
    changed.notify_one();
    compressor.join();
  }

  QImage image;
  bool fast;
  PngPixels pixels;
  int threads = 1;  // while rows come, the other threads are drawing them
  std::optional<FastPngStream> rows;

  std::mutex mutex;
  std::condition_variable changed;
  int told = 0;  // under mutex, as the next three
  bool finishing = false;
  std::exception_ptr failure;
  std::thread compressor;  // started at the first rows told
};

FastPngOfRows::FastPngOfRows(const QImage& image) {
  if (image.isNull()) throw Error("the picture cannot be encoded as PNG: Image is empty");
  try {
    stream_ = std::make_unique<Stream>(image);
  } catch (const std::bad_alloc&) {
    throw memoryError(image.width(), image.height());
  }
}

FastPngOfRows::~FastPngOfRows() { stream_->stopCompressing(); }

void FastPngOfRows::rowsFinal(int rows) {
  Stream& stream = *stream_;
  if (!stream.rows) return;
  {
    const std::lock_guard lock(stream.mutex);
    if (rows <= stream.told || stream.failure) return;
    stream.told = rows;
  }
  if (!stream.compressor.joinable()) {
    try {
      stream.compressor = std::thread([&stream] { stream.compressAsTold(); });
    } catch (const std::system_error&) {
      // No thread to be had: the rows wait for finish(), which compresses them all.
      return;
    }
  }
  stream.changed.notify_one();
}

std::vector<std::uint8_t> FastPngOfRows::finish(int threads) {
  Stream& stream = *stream_;
  if (!stream.rows) return encodePng(stream.image, PngCompression::Fast, threads);
  stream.stopCompressing();
  stream.threads = filterThreadsFor(
      stream.image.width() * static_cast<qsizetype>(stream.image.height()), threads);
  try {
    if (stream.failure) std::rethrow_exception(stream.failure);
    return stream.rows->finish();
  } catch (const std::bad_alloc&) {
    throw memoryError(stream.image.width(), stream.image.height());
  }
}

std::vector<std::uint8_t> encodePng(const QImage& image, PngCompression compression, int threads) {
  if (compression == PngCompression::Default || image.isNull() || needsQtWriter(image)) {
    return encodeWithQt(image, compression);
  }
  try {
    return encodeFast(image, threads);
  } catch (const std::bad_alloc&) {
    throw memoryError(image.width(), image.height());
  }
}

}  // namespace tftsim
