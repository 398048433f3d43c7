#include "png_encoding.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImageWriter>
#include <algorithm>
#include <new>
#include <string>

#include "core/error.h"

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

std::vector<std::uint8_t> encodeFast(const QImage& image) {
  const PngPixels pixels = pngPixelsOf(image);
  const std::size_t rowBytes =
      static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(pixels.channels);

  // Room for the file at its largest, the filtered rows stored as they are: a file that grew as
  // it came would copy itself over again at every doubling, which cost more than a third of the
  // encoding of a large sheet. Room only: the system gives pages where they are written.
  const std::size_t filtered = static_cast<std::size_t>(image.height()) * (rowBytes + 1);
  std::vector<std::uint8_t> file;
  file.reserve(filtered + filtered / 1024 + 4096);
  file.assign(std::begin(kSignature), std::end(kSignature));
  std::vector<std::uint8_t> header = bigEndian(
      {static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height())});
  // Eight bits a channel; deflate, adaptive filtering, no interlacing.
  header.insert(header.end(), {8, pixels.colourType, 0, 0, 0});
  appendChunk(file, "IHDR", header);
  if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
    std::vector<std::uint8_t> density =
        bigEndian({static_cast<std::uint32_t>(image.dotsPerMeterX()),
                   static_cast<std::uint32_t>(image.dotsPerMeterY())});
    density.push_back(1);  // the unit is the metre
    appendChunk(file, "pHYs", density);
  }

  DataChunks data(file);
  const int stripRows = static_cast<int>(std::max<std::size_t>(1, kStripBytes / (rowBytes + 1)));
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(stripRows) * (rowBytes + 1));
  for (int top = 0; top < image.height(); top += stripRows) {
    const int rows = std::min(stripRows, image.height() - top);
    for (int y = 0; y < rows; ++y) {
      filterRow(pixels, top + y, rowBytes,
                strip.data() + static_cast<std::size_t>(y) * (rowBytes + 1));
    }
    data.compress(strip.data(), static_cast<std::size_t>(rows) * (rowBytes + 1),
                  top + rows == image.height());
  }
  appendChunk(file, "IEND", {});
  return file;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const QImage& image, PngCompression compression) {
  if (compression == PngCompression::Default || image.isNull() || needsQtWriter(image)) {
    return encodeWithQt(image, compression);
  }
  try {
    return encodeFast(image);
  } catch (const std::bad_alloc&) {
    throw Error("the picture cannot be encoded as PNG: " + std::to_string(image.width()) + " x " +
                std::to_string(image.height()) + " pixels need more memory than there is");
  }
}

}  // namespace tftsim
