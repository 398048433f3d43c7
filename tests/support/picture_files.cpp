/*
 * Builds picture files byte by byte for the tests: a GIF from a QImage, PNG pieces, and zlib
 * streams of stored blocks, with Qt's writer wrapped for the formats it handles. append16 and
 * append32BigEndian lay out the little-endian fields of GIF and deflate and the big-endian fields
 * of PNG. crc32 and appendChunk frame each PNG chunk, and CodeWriter packs the GIF's LZW codes
 * into bytes.
 */
#include "picture_files.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tftsim::test {
namespace {

void append16(QByteArray& out, unsigned value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>(value >> 8 & 0xFF));
}

void append32BigEndian(QByteArray& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.append(static_cast<char>(value >> shift & 0xFF));
  }
}

// The reflected CRC-32 that PNG uses, computed one bit at a time without a table; the register
// starts as all ones and is inverted at the end.
std::uint32_t crc32(const QByteArray& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : data) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) {
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
  }
  return ~crc;
}

// The CRC covers the type and the content but not the length field.
void appendChunk(QByteArray& png, const char* type, const QByteArray& content) {
  append32BigEndian(png, static_cast<std::uint32_t>(content.size()));
  const QByteArray typed = QByteArray(type) + content;
  png.append(typed);
  append32BigEndian(png, crc32(typed));
}

// Codes of a fixed number of bits, least significant bit first, as GIF packs them.
class CodeWriter {
 public:
  // Each code goes in low bit first, filling the current byte from its own low bit; a full byte is
  // flushed at once.
  void put(unsigned code, int bits) {
    for (int i = 0; i < bits; ++i) {
      current_ |= ((code >> i) & 1u) << filled_;
      if (++filled_ == 8) {
        bytes_.append(static_cast<char>(current_));
        current_ = 0;
        filled_ = 0;
      }
    }
  }
  // A partly filled last byte is flushed with its high bits zero.
  QByteArray finish() {
    if (filled_ > 0) {
      bytes_.append(static_cast<char>(current_));
    }
    return bytes_;
  }

 private:
  QByteArray bytes_;
  unsigned current_ = 0;
  int filled_ = 0;
};

}  // namespace

// A picture with more than 256 colours throws only after the whole picture has been scanned.
QByteArray encodeGif(const QImage& picture, std::optional<int> transparent) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  std::vector<QRgb> palette;
  std::vector<unsigned> indexes;
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb pixel = rgb.pixel(x, y);
      unsigned index = 0;
      while (index < palette.size() && palette[index] != pixel) ++index;
      if (index == palette.size()) palette.push_back(pixel);
      indexes.push_back(index);
    }
  }
  if (palette.size() > 256) {
    throw std::invalid_argument("a GIF holds at most 256 colours");
  }
  // The smallest table of at least two entries that holds the palette; 5 colours take 3 bits and 8
  // entries, the last 3 black.
  int tableBits = 1;
  while ((std::size_t{1} << tableBits) < palette.size()) ++tableBits;

  QByteArray gif("GIF89a");
  append16(gif, static_cast<unsigned>(rgb.width()));
  append16(gif, static_cast<unsigned>(rgb.height()));
  gif.append(static_cast<char>(0xF0 | (tableBits - 1)));  // global table, 8-bit colour
  gif.append('\0');                                       // background index
  gif.append('\0');                                       // aspect
  for (int i = 0; i < (1 << tableBits); ++i) {
    const QRgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
    gif.append(static_cast<char>(qRed(c)));
    gif.append(static_cast<char>(qGreen(c)));
    gif.append(static_cast<char>(qBlue(c)));
  }
  // The six fixed bytes and the index form a control block ahead of the image, closed by a zero
  // byte.
  if (transparent) {
    gif.append("\x21\xF9\x04\x01\x00\x00", 6);
    gif.append(static_cast<char>(*transparent));
    gif.append('\0');
  }
  // The image descriptor: origin 0, 0, the full size and no local table.
  gif.append('\x2C');
  append16(gif, 0);
  append16(gif, 0);
  append16(gif, static_cast<unsigned>(rgb.width()));
  append16(gif, static_cast<unsigned>(rgb.height()));
  gif.append('\0');

  // Uncompressed LZW: literal codes only, with a clear code before the decoder's table would
  // grow past the code width.
  const int minimumCodeSize = std::max(2, tableBits);
  const unsigned clear = 1u << minimumCodeSize;
  const int width = minimumCodeSize + 1;
  // After a clear code the decoder adds one entry per literal after the first, so clear − 2
  // literals keep its next code below 2 × clear, where the width would grow. With minimum size 2,
  // clear is 4, end is 5, width is 3, and 2 literals per clear leave the next code at 7.
  const std::size_t literalsPerClear = clear - 2;
  CodeWriter codes;
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (i % literalsPerClear == 0) codes.put(clear, width);
    codes.put(indexes[i], width);
  }
  codes.put(clear + 1, width);
  const QByteArray data = codes.finish();
  gif.append(static_cast<char>(minimumCodeSize));
  // The data go in sub-blocks of at most 255 bytes, each after its length byte.
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    gif.append(static_cast<char>(block.size()));
    gif.append(block);
  }
  // A zero-length block ends the data, followed by the trailer byte.
  gif.append('\0');
  gif.append('\x3B');
  return gif;
}

QByteArray pngHeaderOnly(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  append32BigEndian(header, width);
  append32BigEndian(header, height);
  header.append(static_cast<char>(bitDepth));
  header.append(static_cast<char>(colourType));
  header.append(3, '\0');  // compression, filter, interlace
  appendChunk(png, "IHDR", header);
  // A reader takes the header as complete at the first data chunk: an empty zlib stream.
  appendChunk(png, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  appendChunk(png, "IEND", {});
  return png;
}

QByteArray pngChunk(const char* type, const QByteArray& content) {
  QByteArray chunk;
  appendChunk(chunk, type, content);
  return chunk;
}

QByteArray storedZlib(const QByteArray& data) {
  QByteArray stream("\x78\x01", 2);  // deflate, a 32 KiB window, no dictionary
  constexpr qsizetype kLongestBlock = 65535;
  qsizetype at = 0;
  // The do-while makes empty data still produce one final empty block; 70000 bytes produce a
  // 65535-byte block and then a last block of 4465.
  do {
    const qsizetype length = std::min(kLongestBlock, data.size() - at);
    stream.append(static_cast<char>(at + length == data.size() ? 1 : 0));  // the last block?
    append16(stream, static_cast<unsigned>(length));
    // NLEN is the one's complement of LEN.
    append16(stream, static_cast<unsigned>(~length & 0xFFFF));
    stream.append(data.constData() + at, length);
    at += length;
  } while (at < data.size());
  // Adler-32 over the uncompressed data, modulo 65521, stored big-endian after the blocks.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : data) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  append32BigEndian(stream, b << 16 | a);
  return stream;
}

QByteArray encodeWithQt(const QImage& picture, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  // On failure the writer's own error text goes into the exception.
  if (!writer.write(picture)) {
    throw std::runtime_error("cannot write " + std::string(format) + ": " +
                             writer.errorString().toStdString());
  }
  return bytes;
}

}  // namespace tftsim::test
