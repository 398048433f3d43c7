/*
 * Builds small test pictures and writes them out as BMP files by hand. A TestPicture holds RGB
 * pixels row after row. indexed() turns it into a palette plus one index per pixel, and packedRow
 * or runLengthRow makes each stored row from that. encodeBmp builds the pixel data first, because
 * its size goes into both headers. It then adds the info header sized by the variant, any bit
 * masks, the colour table and the 14-byte file header. The other functions convert between
 * TestPicture, QImage and ColourPlanes, and patch or read little-endian values in an encoded file.
 */
#include "test_picture.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tftsim::test {
namespace {

// Little-endian, low byte first; bits above the lowest 16 are dropped.
void append16(QByteArray& out, std::uint32_t value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>(value >> 8 & 0xFF));
}

// Two 16-bit halves, low half first, so 0x12345678 gives the bytes 78 56 34 12.
void append32(QByteArray& out, std::uint32_t value) {
  append16(out, value & 0xFFFF);
  append16(out, value >> 16);
}

// BMP rows take whole 4-byte units; for example 13 pixels at 24 bits are 39 bytes, padded to 40.
void padTo4(QByteArray& row) {
  while (row.size() % 4 != 0) {
    row.append('\0');
  }
}

// palette holds the distinct colours in the order they first appear; indexes holds one palette
// position per pixel, in the order of picture.pixels.
struct Indexed {
  std::vector<Rgb> palette;
  std::vector<int> indexes;  // as pixels
};

// A pixel's index is the order in which its colour first appears. smallF starts with paper, so
// paper gets 0 and ink gets 1.
Indexed indexed(const TestPicture& picture) {
  Indexed result;
  for (const Rgb& pixel : picture.pixels) {
    auto found = std::find(result.palette.begin(), result.palette.end(), pixel);
    if (found == result.palette.end()) {
      result.palette.push_back(pixel);
      // push_back may reallocate and leave the old iterator invalid, so the position is taken
      // again from end().
      found = result.palette.end() - 1;
    }
    result.indexes.push_back(static_cast<int>(found - result.palette.begin()));
  }
  return result;
}

// One row in storage order, packed and padded, for the uncompressed forms.
QByteArray packedRow(const TestPicture& picture, const Indexed& indexes, int y, int bits) {
  QByteArray row;
  // Indexed depths store palette positions with the leftmost pixel in the highest bits of each
  // byte; 8 / bits gives 8 pixels per byte at 1 bit, 2 at 4 bits and 1 at 8 bits.
  if (bits <= 8) {
    const int perByte = 8 / bits;
    for (int x = 0; x < picture.width; x += perByte) {
      unsigned byte = 0;
      for (int i = 0; i < perByte; ++i) {
        // Pixels past the right edge fill the last byte with index 0. At width 13 and 1 bit, the
        // second byte holds pixels 8 to 12 and then three zero bits.
        const int index = x + i < picture.width
                              ? indexes.indexes[static_cast<std::size_t>(y * picture.width + x + i)]
                              : 0;
        // At 4 bits, i = 0 is shifted by 4 into the high nibble and i = 1 by 0 into the low
        // nibble.
        byte |= static_cast<unsigned>(index) << (8 - bits * (i + 1));
      }
      row.append(static_cast<char>(byte));
    }
  } else {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb p = picture.at(x, y);
      if (bits == 16) {
        // 5-5-5 form: the top five bits of each channel, red at bit 10, green at 5 and blue at 0,
        // matching the 16-bit masks in encodeBmp. 255 becomes 31, so full levels survive exactly.
        append16(row, (p.red >> 3) << 10 | (p.green >> 3) << 5 | p.blue >> 3);
      } else {
        // 24 and 32 bits store blue, green, red; 32 bits adds a zero fourth byte.
        row.append(static_cast<char>(p.blue));
        row.append(static_cast<char>(p.green));
        row.append(static_cast<char>(p.red));
        if (bits == 32) {
          row.append('\0');
        }
      }
    }
  }
  padTo4(row);
  return row;
}

// Runs of one index, an end-of-line after each row and an end-of-bitmap at the end.
QByteArray runLengthRow(const TestPicture& picture, const Indexed& indexes, int y, bool fourBits) {
  // Uses encoded runs only: each pair is a count and then the index byte.
  QByteArray row;
  int x = 0;
  while (x < picture.width) {
    const int index = indexes.indexes[static_cast<std::size_t>(y * picture.width + x)];
    int run = 1;
    // A run is capped at 255 because its count takes one byte; a longer stretch becomes several
    // pairs.
    while (x + run < picture.width && run < 255 &&
           indexes.indexes[static_cast<std::size_t>(y * picture.width + x + run)] == index) {
      ++run;
    }
    row.append(static_cast<char>(run));
    // At RLE4 the index byte holds two 4-bit indexes that alternate through the run, so putting
    // the same index in both nibbles gives a run of one colour.
    row.append(static_cast<char>(fourBits ? index << 4 | index : index));
    x += run;
  }
  // A 0, 0 pair ends the row.
  row.append('\0');
  row.append('\0');
  return row;
}

}  // namespace

TestPicture smallF() {
  static const std::array<const char*, 9> rows = {
      ".............",  //
      ".XXXXXXXXX...",  //
      ".X...........",  //
      ".X...........",  //
      ".XXXXXX......",  //
      ".X...........",  //
      ".X...........",  //
      ".X...........",  //
      ".............",  //
  };
  // The width is fixed at 13 and each row string has exactly that many characters; anything other
  // than 'X' becomes paper.
  TestPicture picture{13, static_cast<int>(rows.size()), {}};
  for (const char* row : rows) {
    for (int x = 0; x < picture.width; ++x) {
      picture.pixels.push_back(row[x] == 'X' ? kInk : kPaper);
    }
  }
  return picture;
}

ColourPlanes planesWithF() {
  const Rgb ink{250, 128, 5};
  const Rgb paper{10, 60, 200};
  ColourPlanes planes;
  // Three bars make the F: the stem spans columns 20 to 39 and rows 10 to 89, the top bar runs to
  // column 149 over rows 10 to 27, and the middle bar runs to column 109 over rows 42 to 55.
  for (int x = 0; x < ColourPlanes::kColumns; ++x) {
    for (int y = 0; y < ColourPlanes::kRows; ++y) {
      const bool stem = x >= 20 && x < 40 && y >= 10 && y < 90;
      const bool top = x >= 20 && x < 150 && y >= 10 && y < 28;
      const bool middle = x >= 20 && x < 110 && y >= 42 && y < 56;
      const Rgb c = stem || top || middle ? ink : paper;
      // A small gradient keeps every pixel's position visible as well.
      planes.at(0, x, y) = static_cast<Level>(c.red ^ (x & 3));
      planes.at(1, x, y) = static_cast<Level>(c.green ^ (y & 3));
      planes.at(2, x, y) = c.blue;
    }
  }
  return planes;
}

TestPicture pictureOfPlanes(const ColourPlanes& planes) {
  // Pixels are pushed top row first to match TestPicture's layout.
  TestPicture picture{ColourPlanes::kColumns, ColourPlanes::kRows, {}};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      picture.pixels.push_back({planes.at(0, x, y), planes.at(1, x, y), planes.at(2, x, y)});
    }
  }
  return picture;
}

TestPicture pictureOf(const QImage& image) {
  // After conversion to RGB32, pixel() reads plain 8-bit channels whatever format the decoder
  // produced.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  TestPicture picture{rgb.width(), rgb.height(), {}};
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      picture.pixels.push_back({static_cast<Level>(qRed(p)), static_cast<Level>(qGreen(p)),
                                static_cast<Level>(qBlue(p))});
    }
  }
  return picture;
}

QImage imageOf(const TestPicture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb p = picture.at(x, y);
      image.setPixel(x, y, qRgb(p.red, p.green, p.blue));
    }
  }
  return image;
}

// Throws std::invalid_argument when an indexed depth cannot hold the palette.
QByteArray encodeBmp(const TestPicture& picture, const BmpVariant& variant) {
  const int bits = variant.bitsPerPixel;
  const Indexed indexes = indexed(picture);
  // An indexed depth holds at most 2^bits colours; for example 1 bit holds 2. smallF's two colours
  // fit every depth.
  if (bits <= 8 && indexes.palette.size() > (std::size_t{1} << bits)) {
    throw std::invalid_argument("too many colours for the bit depth");
  }
  // The 12-byte core header has 16-bit width and height fields and 3-byte colour entries.
  const bool core = variant.infoSize == 12;

  QByteArray pixels;
  for (int r = 0; r < picture.height; ++r) {
    // By default the file is bottom-up, so the first stored row is the picture's bottom row. A
    // top-down file stores the top row first and marks this with a negative height.
    const int y = variant.topDown ? r : picture.height - 1 - r;
    if (variant.compression == 1 || variant.compression == 2) {
      pixels.append(runLengthRow(picture, indexes, y, variant.compression == 2));
    } else {
      pixels.append(packedRow(picture, indexes, y, bits));
    }
  }
  // 0, 1 ends the bitmap, after the last row's end-of-line pair.
  if (variant.compression == 1 || variant.compression == 2) {
    pixels.append('\0');
    pixels.append('\1');
  }

  QByteArray info;
  append32(info, variant.infoSize);
  const int height = variant.topDown ? -picture.height : picture.height;
  if (core) {
    append16(info, static_cast<std::uint32_t>(picture.width));
    // The cast keeps a negative height as its 16-bit two's complement, so -9 becomes 0xFFF7.
    append16(info, static_cast<std::uint16_t>(height));
    append16(info, 1);
    append16(info, static_cast<std::uint32_t>(bits));
  } else {
    // Every header larger than 12 bytes has 32-bit width and height; a 16-byte header ends right
    // after the bit count.
    append32(info, static_cast<std::uint32_t>(picture.width));
    append32(info, static_cast<std::uint32_t>(height));
    append16(info, 1);
    append16(info, static_cast<std::uint32_t>(bits));
    // From 40 bytes on come compression, image size, 2835 pixels per metre both ways, the number
    // of colours used (the palette size when indexed, otherwise 0) and the number of important
    // colours (0).
    if (variant.infoSize >= 40) {
      append32(info, variant.compression);
      append32(info, static_cast<std::uint32_t>(pixels.size()));
      append32(info, 2835);
      append32(info, 2835);
      append32(info, bits <= 8 ? static_cast<std::uint32_t>(indexes.palette.size()) : 0);
      append32(info, 0);
    }
  }
  // Headers of 52, 56, 108 and 124 bytes carry the masks inside them; 40 and 64 do not.
  const bool masksInHeader = variant.infoSize >= 52 && variant.infoSize != 64;
  // The 16-bit masks match packedRow's 5-5-5 layout. The others select red at bits 16 to 23, green
  // at 8 to 15 and blue at 0 to 7, which is the blue, green, red byte order read little-endian.
  const std::array<std::uint32_t, 3> masks =
      bits == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                 : std::array<std::uint32_t, 3>{0x00FF0000, 0x0000FF00, 0x000000FF};
  if (masksInHeader) {
    for (std::uint32_t mask : masks) {
      // The mask fields are always written, but they hold zero unless compression is 3.
      append32(info, variant.compression == 3 ? mask : 0);
    }
    if (variant.infoSize >= 56) {
      append32(info, 0);  // no alpha
    }
    if (variant.infoSize >= 108) {
      append32(info, 0x73524742);  // 'sRGB'
      while (info.size() < 108) {
        append32(info, 0);  // end points and gamma
      }
    }
    // The 124-byte header adds the rendering intent, then the profile offset, profile size and a
    // reserved field, all zero.
    if (variant.infoSize == 124) {
      append32(info, 4);  // intent: images
      append32(info, 0);
      append32(info, 0);
      append32(info, 0);
    }
  }
  // Zero-fills whatever the variant's size has left, for example the last 24 bytes of a 64-byte
  // header.
  while (info.size() < static_cast<qsizetype>(variant.infoSize)) {
    info.append('\0');
  }
  // Here the three masks follow the header. They stay inside info, so the pixel offset counts
  // them.
  if (variant.compression == 3 && !masksInHeader) {
    for (std::uint32_t mask : masks) {
      append32(info, mask);
    }
  }
  if (bits <= 8) {
    // Headers without a count of colours have a full table.
    const bool fullTable = variant.infoSize < 40;
    // A full table has 2^bits entries, padded with black; otherwise exactly the palette is
    // written, which matches the colours-used field.
    for (std::size_t i = 0; i < (fullTable ? std::size_t{1} << bits : indexes.palette.size());
         ++i) {
      const Rgb c = i < indexes.palette.size() ? indexes.palette[i] : Rgb{0, 0, 0};
      info.append(static_cast<char>(c.blue));
      info.append(static_cast<char>(c.green));
      info.append(static_cast<char>(c.red));
      // Core entries take 3 bytes; the others take 4, ending in a zero byte.
      if (!core) {
        info.append('\0');
      }
    }
  }

  QByteArray file("BM");
  // The pixel data starts after the 14-byte file header, the info header, any masks and the colour
  // table.
  const auto offset = static_cast<std::uint32_t>(14 + info.size());
  // Total file size, then a zero reserved field, then the pixel offset.
  append32(file, offset + static_cast<std::uint32_t>(pixels.size()));
  append32(file, 0);
  append32(file, offset);
  file.append(info);
  file.append(pixels);
  return file;
}

// Overwrites two bytes in place, low byte first; both offsets must already lie inside data.
void put16(QByteArray& data, int offset, std::uint16_t value) {
  data[offset] = static_cast<char>(value & 0xFF);
  data[offset + 1] = static_cast<char>(value >> 8);
}

void put32(QByteArray& data, int offset, std::uint32_t value) {
  put16(data, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  put16(data, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t read32(const QByteArray& data, int offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    // Reads from the highest address down, so the byte at offset ends up lowest in the value
    // (little-endian).
    value = value << 8 | static_cast<std::uint8_t>(data[offset + i]);
  }
  return value;
}

}  // namespace tftsim::test
