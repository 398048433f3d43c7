#include "bmp_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "file_descriptor.h"
#include "picture_errors.h"
#include "picture_limits.h"

namespace tftsim {
namespace {

constexpr const char* kNotValid = "Bitmap image is not valid";
constexpr const char* kTruncated = "Bitmap image is truncated";
constexpr const char* kTooLarge = "Bitmap image is too large";
constexpr const char* kUnsupported = "Bitmap image has an unsupported format";

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeader = 12;      // OS/2 1.x, 16-bit width and height
constexpr std::uint32_t kShortOs2Header = 16;  // OS/2 2.x with only the core fields
constexpr std::uint32_t kInfoHeader = 40;      // Windows 3
constexpr std::uint32_t kInfoV2Header = 52;    // with colour masks
constexpr std::uint32_t kInfoV3Header = 56;    // with colour and alpha masks
constexpr std::uint32_t kOs2Header = 64;       // OS/2 2.x in full
constexpr std::uint32_t kInfoV4Header = 108;
constexpr std::uint32_t kInfoV5Header = 124;

constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;

[[noreturn]] void fail(const char* message) { throw InvalidPictureError(message); }

class LittleEndian {
 public:
  explicit LittleEndian(const QByteArray& data) : data_(data) {}
  std::uint32_t u8(std::int64_t offset) const {
    return static_cast<std::uint8_t>(data_[static_cast<qsizetype>(offset)]);
  }
  std::uint32_t u16(std::int64_t offset) const { return u8(offset) | u8(offset + 1) << 8; }
  std::uint32_t u32(std::int64_t offset) const { return u16(offset) | u16(offset + 2) << 16; }
  std::int32_t i16(std::int64_t offset) const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(offset)));
  }
  std::int32_t i32(std::int64_t offset) const { return static_cast<std::int32_t>(u32(offset)); }

 private:
  const QByteArray& data_;
};

// What the headers say, checked against the data's size.
struct BmpLayout {
  std::uint32_t infoSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows stored top-down
  std::uint32_t bitsPerPixel = 0;
  std::uint32_t compression = 0;
  std::int64_t paletteStart = 0;
  std::int64_t paletteEntries = 0;
  std::int64_t paletteEnd = 0;
  std::int64_t dataStart = 0;

  std::int64_t rows() const { return height < 0 ? -height : height; }
  bool runLength() const { return compression == kRle8 || compression == kRle4; }
  bool withMasks() const { return compression == kBitFields; }
};

bool knownInfoSize(std::uint32_t size) {
  switch (size) {
    case kCoreHeader:
    case kShortOs2Header:
    case kInfoHeader:
    case kInfoV2Header:
    case kInfoV3Header:
    case kOs2Header:
    case kInfoV4Header:
    case kInfoV5Header:
      return true;
    default:
      return false;
  }
}

bool decodable(const BmpLayout& layout) {
  switch (layout.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  const bool os2 = layout.infoSize == kShortOs2Header || layout.infoSize == kOs2Header;
  switch (layout.compression) {
    case kUncompressed:
      return true;
    case kRle8:
      return layout.bitsPerPixel == 8;
    case kRle4:
      return layout.bitsPerPixel == 4;
    case kBitFields:  // Huffman coding in an OS/2 header
      return !os2 && (layout.bitsPerPixel == 16 || layout.bitsPerPixel == 32);
    default:
      return false;
  }
}

// With headersOnly, the data may end after the info header: the colour table and the pixels
// are not checked against its size.
BmpLayout checkHeaders(const QByteArray& data, bool headersOnly = false) {
  const std::int64_t size = data.size();
  if (size < 2 || data[0] != 'B' || data[1] != 'M') {
    fail(kNotValid);
  }
  const LittleEndian read(data);
  if (size < kFileHeaderSize + 4) {
    fail(kTruncated);
  }
  BmpLayout layout;
  layout.infoSize = read.u32(14);
  const std::int64_t planesAt = layout.infoSize == kCoreHeader ? 22 : 26;
  if (size < planesAt + 2) {
    fail(kTruncated);
  }
  if (read.u16(planesAt) != 1 || !knownInfoSize(layout.infoSize)) {
    fail(kNotValid);
  }
  if (size < kFileHeaderSize + layout.infoSize) {
    fail(kTruncated);
  }

  std::int64_t colours = 0;
  if (layout.infoSize == kCoreHeader) {
    layout.width = read.i16(18);
    layout.height = read.i16(20);
    layout.bitsPerPixel = read.u16(24);
  } else {
    layout.width = read.i32(18);
    layout.height = read.i32(22);
    layout.bitsPerPixel = read.u16(28);
    if (layout.infoSize >= kInfoHeader) {
      layout.compression = read.u32(30);
      colours = read.u32(46);
    }
  }
  if (layout.width <= 0 || layout.height == 0) {
    fail(kNotValid);
  }
  if (exceedsPictureLimits(layout.width, layout.rows())) {
    fail(kTooLarge);
  }
  if (!decodable(layout)) {
    fail(kUnsupported);
  }

  if (layout.bitsPerPixel <= 8) {
    layout.paletteEntries = colours != 0 ? colours : std::int64_t{1} << layout.bitsPerPixel;
    if (layout.paletteEntries > 256) {
      fail(kNotValid);
    }
  }
  // A Windows 3 header with bit fields has its three masks after it; the later headers hold them.
  const std::int64_t masks = layout.withMasks() && layout.infoSize == kInfoHeader ? 12 : 0;
  const std::int64_t entrySize = layout.infoSize == kCoreHeader ? 3 : 4;
  layout.paletteStart = kFileHeaderSize + layout.infoSize + masks;
  layout.paletteEnd = layout.paletteStart + layout.paletteEntries * entrySize;
  // An offset into the headers is ignored: the pixels follow the colour table then.
  layout.dataStart = std::max<std::int64_t>(read.u32(10), layout.paletteEnd);
  if (headersOnly) {
    return layout;
  }
  if (size < layout.paletteEnd) {
    fail(kTruncated);
  }

  if (layout.runLength()) {
    if (layout.dataStart >= size) {
      fail(kTruncated);
    }
  } else {
    const std::int64_t stride = (layout.width * layout.bitsPerPixel + 31) / 32 * 4;
    if (size - std::min(layout.dataStart, size) < stride * layout.rows()) {
      fail(kTruncated);
    }
  }
  return layout;
}

void append16(QByteArray& out, std::uint32_t value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>(value >> 8 & 0xFF));
}

void append32(QByteArray& out, std::uint32_t value) {
  append16(out, value & 0xFFFF);
  append16(out, value >> 16);
}

// Qt's decoder knows the 12-, 40-, 64-, 108- and 124-byte headers only and takes any other for
// the 12-byte one. The 16-, 52- and 56-byte headers are rewritten as a 40-byte header with the
// same fields, followed by the masks, the colour table and the pixels.
bool qtReadsHeader(std::uint32_t infoSize) {
  return infoSize == kCoreHeader || infoSize == kInfoHeader || infoSize == kOs2Header ||
         infoSize == kInfoV4Header || infoSize == kInfoV5Header;
}

QByteArray withInfoHeader(const QByteArray& data, const BmpLayout& layout) {
  const LittleEndian read(data);
  const bool full = layout.infoSize >= kInfoHeader;
  const std::int64_t masks = layout.withMasks() ? 12 : 0;
  const std::int64_t palette = layout.paletteEntries * 4;
  const std::int64_t dataStart = kFileHeaderSize + kInfoHeader + masks + palette;

  QByteArray out;
  out.reserve(static_cast<qsizetype>(dataStart + data.size() - layout.dataStart));
  out.append("BM", 2);
  append32(out, static_cast<std::uint32_t>(dataStart + data.size() - layout.dataStart));
  append32(out, 0);
  append32(out, static_cast<std::uint32_t>(dataStart));
  append32(out, kInfoHeader);
  append32(out, static_cast<std::uint32_t>(layout.width));
  append32(out, static_cast<std::uint32_t>(layout.height));
  append16(out, 1);
  append16(out, layout.bitsPerPixel);
  append32(out, layout.compression);
  for (std::int64_t offset = 34; offset < 54; offset += 4) {
    append32(out, full ? read.u32(offset) : 0);
  }
  // The 52- and 56-byte headers keep their masks where the 40-byte one is followed by them.
  out.append(data.mid(kFileHeaderSize + kInfoHeader, static_cast<qsizetype>(masks)));
  out.append(
      data.mid(static_cast<qsizetype>(layout.paletteStart), static_cast<qsizetype>(palette)));
  out.append(data.mid(static_cast<qsizetype>(layout.dataStart)));
  return out;
}

[[noreturn]] void failToRead(const QString& reason) {
  throw InvalidPictureError("Bitmap image cannot be read: " + reason.toStdString());
}

}  // namespace

QImage decodeBmp(const QByteArray& data) {
  if (data.isEmpty()) {
    return {};
  }
  const BmpLayout layout = checkHeaders(data);
  QByteArray bytes = qtReadsHeader(layout.infoSize) ? data : withInfoHeader(data, layout);

  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  reader.setAutoDetectImageFormat(false);
  QImageReader::setAllocationLimit(kDecoderAllocationLimitMb);

  // A run-length stream may skip pixels or end early, and Qt leaves those pixels as the
  // allocation left them. It decodes into an image of the right size and format that it is
  // given, so that image starts out filled with colour 0.
  QImage image;
  const uchar* prefilled = nullptr;
  if (layout.runLength()) {
    image = QImage(static_cast<int>(layout.width), static_cast<int>(layout.rows()),
                   QImage::Format_Indexed8);
    if (image.isNull()) {
      fail(kTooLarge);
    }
    image.fill(0);
    prefilled = image.constBits();
  }
  if (!reader.read(&image)) {
    failToRead(reader.errorString());
  }
  if (image.width() != layout.width || image.height() != layout.rows()) {
    failToRead(QStringLiteral("unexpected size"));
  }
  if (prefilled != nullptr && image.constBits() != prefilled) {
    failToRead(QStringLiteral("run-length pixels were not decoded in place"));
  }
  QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull()) {
    fail(kTooLarge);
  }
  return rgb;
}

std::int64_t bmpExtent(const QByteArray& start, bool stream) {
  const std::int64_t have = start.size();
  if (have < 2) {
    return 2;
  }
  if (start[0] != 'B' || start[1] != 'M') {
    return have;
  }
  // Enough for the header size and the plane count, which decide whether it is a BMP at all.
  constexpr std::int64_t kDecidingBytes = 28;
  if (have < kDecidingBytes) {
    return kDecidingBytes;
  }
  const LittleEndian read(start);
  const std::uint32_t infoSize = read.u32(14);
  if (!knownInfoSize(infoSize)) {
    return have;
  }
  if (have < kFileHeaderSize + infoSize) {
    return kFileHeaderSize + infoSize;
  }
  // The headers are in. A damaged one stops the reading at once; decoding then says why.
  BmpLayout layout;
  try {
    layout = checkHeaders(start, /*headersOnly=*/true);
  } catch (const InvalidPictureError&) {
    return have;
  }
  if (!layout.runLength()) {
    const std::int64_t stride = (layout.width * layout.bitsPerPixel + 31) / 32 * 4;
    return layout.dataStart + stride * layout.rows();
  }
  // A run-length stream's own length is not in the headers. None that an encoder writes takes
  // more than two bytes a pixel (a run of one) and an end-of-line code a row.
  const std::int64_t bound = layout.dataStart + layout.rows() * (2 * layout.width + 2) + 2;
  const std::int64_t declared = read.u32(2);
  // A stream has no end of its own to stop at, so it ends where the file header says the file
  // does; a file ends at its end, whatever its header claims.
  if (stream && declared > layout.dataStart && declared < bound) {
    return declared;
  }
  return bound;
}

QByteArray readBmpData(int fd, std::optional<std::int64_t> fileSize, QByteArray data) {
  const bool stream = !fileSize.has_value();
  for (;;) {
    std::int64_t extent = bmpExtent(data, stream);
    if (fileSize) {
      extent = std::min(extent, std::max<std::int64_t>(*fileSize, data.size()));
    }
    if (extent > kMaxPictureFileSize) {
      fail(kTooLarge);
    }
    if (data.size() >= extent) {
      data.truncate(static_cast<qsizetype>(std::max<std::int64_t>(extent, 2)));
      break;
    }
    readUpTo(fd, data, extent);
    if (data.size() < extent) {
      break;  // the end of the data: decoding reports what is missing
    }
  }
  return data;
}

QImage readBmpFile(const std::string& fileName) {
  const FileDescriptor file = openToRead(fileName);
  return decodeBmp(readBmpData(file.get(), sizeOfOpenFile(file.get())));
}

QImage readBmpFile(const QString& fileName) {
  return readBmpFile(QFile::encodeName(fileName).toStdString());
}

std::optional<QImage> readRegularBmpFile(const std::string& fileName) {
  if (fileName.empty()) {
    return std::nullopt;
  }
  // Opened without waiting, so that a named pipe cannot hold the caller; anything that is not a
  // regular file is then left unread.
  const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return std::nullopt;
  }
  const FileDescriptor file(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  if (!waitOnReadsAndWrites(fd)) {
    return std::nullopt;
  }
  return decodeBmp(readBmpData(fd, st.st_size));
}

}  // namespace tftsim
