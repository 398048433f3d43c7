#include "png_reader.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/shared_chunks.h"
#include "huge_pages.h"
#include "opaque_picture.h"
#include "picture_limits.h"

namespace tftsim {
namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kLongestChunk = 0x7fffffff;

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

using Layout = CommonPngLayout;

int channelsOf(std::uint8_t colourType) {
  switch (colourType) {
    case 0:
      return 1;  // gray
    case 2:
      return 3;  // RGB
    case 4:
      return 2;  // gray and alpha
    case 6:
      return 4;  // RGBA
    default:
      return 0;  // a palette, or no type at all
  }
}

bool takeHeader(const std::uint8_t* data, std::uint32_t length, Layout& layout) {
  if (length != 13) return false;
  const std::uint32_t width = bigEndian32(data);
  const std::uint32_t height = bigEndian32(data + 4);
  const std::uint8_t bitDepth = data[8];
  layout.colourType = data[9];
  layout.channels = channelsOf(layout.colourType);
  // Compression, filter method and interlacing: deflate, adaptive, none.
  if (width == 0 || height == 0 || bitDepth != 8 || layout.channels == 0 || data[10] != 0 ||
      data[11] != 0 || data[12] != 0 || exceedsPictureLimits(width, height)) {
    return false;
  }
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);
  return true;
}

// The density in dots per metre, as Qt's reader takes it; any other unit is left to it.
bool takeDensity(const std::uint8_t* data, std::uint32_t length, Layout& layout) {
  if (length != 9 || data[8] != 1) return false;
  const std::uint32_t x = bigEndian32(data);
  const std::uint32_t y = bigEndian32(data + 4);
  constexpr auto kMost = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
  if (x == 0 || y == 0 || x > kMost || y > kMost) return false;
  layout.dotsPerMeterX = static_cast<int>(x);
  layout.dotsPerMeterY = static_cast<int>(y);
  return true;
}

// The chunks, every length bounded and every CRC but the data's checked: IHDR first, at most one
// pHYs before the data, IDAT chunks in one run, IEND last with nothing after it. Anything else is
// not ours.
std::optional<Layout> layoutOf(const std::uint8_t* bytes, std::size_t size) {
  if (size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
    return std::nullopt;
  }
  Layout layout;
  bool header = false;
  bool density = false;
  bool dataEnded = false;
  bool ended = false;
  for (std::size_t at = sizeof kSignature; at < size;) {
    if (ended || size - at < 12) return std::nullopt;
    const std::uint32_t length = bigEndian32(bytes + at);
    if (length > kLongestChunk || length > size - at - 12) return std::nullopt;
    const std::uint8_t* type = bytes + at + 4;
    const std::uint8_t* data = type + 4;
    const std::string_view name(reinterpret_cast<const char*>(type), 4);
    const std::uint32_t crc = bigEndian32(data + length);
    // The data's CRCs are checked as they are inflated, while the chunk is in the cache.
    if (name != "IDAT" && crc32_gzip_refl(0, type, length + 4) != crc) return std::nullopt;
    if (!header) {
      if (name != "IHDR" || !takeHeader(data, length, layout)) return std::nullopt;
      header = true;
    } else if (name == "IDAT") {
      if (dataEnded || length == 0) return std::nullopt;
      layout.data.emplace_back(data, length);
      layout.dataCrcs.push_back(crc);
    } else {
      dataEnded = !layout.data.empty();
      if (name == "IEND") {
        if (length != 0) return std::nullopt;
        ended = true;
      } else if (name == "pHYs") {
        if (density || dataEnded || !takeDensity(data, length, layout)) return std::nullopt;
        density = true;
      } else {
        return std::nullopt;  // what any other chunk means is Qt's reader's to say
      }
    }
    at += 12 + std::size_t{length};
  }
  if (!ended || layout.data.empty()) return std::nullopt;
  return layout;
}

// The zlib stream over the IDAT chunks, inflated with ISA-L. The two bytes of its header are
// checked here, as zlib checks them, and its window bounds the distances back, as zlib's does;
// the Adler-32 at its end is checked by ISA-L.
class DataStream {
 public:
  explicit DataStream(const Layout& layout) : layout_(layout), spans_(layout.data) {
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_ZLIB_NO_HDR_VER;
  }

  bool begin() {
    // The header's two bytes may lie in two chunks.
    std::array<std::uint8_t, 2> header{};
    std::size_t taken = 0;
    while (taken < header.size() && next_ < spans_.size()) {
      if (!take(next_)) return false;
      const std::span<const std::uint8_t> span = spans_[next_++];
      const std::size_t part = std::min<std::size_t>(header.size() - taken, span.size());
      std::copy_n(span.data(), part, header.begin() + static_cast<std::ptrdiff_t>(taken));
      taken += part;
      state_.next_in = const_cast<std::uint8_t*>(span.data() + part);
      state_.avail_in = static_cast<std::uint32_t>(span.size() - part);
    }
    const unsigned method = header[0];
    const unsigned flags = header[1];
    // Deflate with a window of up to 32 KiB, a valid check and no preset dictionary.
    if (taken < header.size() || (method & 0x0f) != 8 || (method >> 4) > 7 ||
        (method * 256 + flags) % 31 != 0 || (flags & 0x20) != 0) {
      return false;
    }
    state_.hist_bits = (method >> 4) + 8;
    return true;
  }

  // Inflates exactly `length` bytes into `out`; false for damage or a stream that ends first.
  bool fill(std::uint8_t* out, std::size_t length) {
    state_.next_out = out;
    state_.avail_out = static_cast<std::uint32_t>(length);
    while (state_.avail_out > 0) {
      // The stream ends before the rows do, or is damaged.
      if (state_.block_state == ISAL_BLOCK_FINISH || !step()) return false;
    }
    return true;
  }

  // Whether the stream ends here, with its check, and so do the chunks.
  bool finish() {
    std::uint8_t spare = 0;
    while (state_.block_state != ISAL_BLOCK_FINISH) {
      state_.next_out = &spare;
      state_.avail_out = 1;
      if (!step() || state_.avail_out == 0) return false;  // damage, or more data than rows
    }
    return state_.avail_in == 0 && next_ == spans_.size();
  }

 private:
  // The next chunk's data as the input, once its CRC (of its type and data) is found right.
  bool take(std::size_t chunk) {
    const std::span<const std::uint8_t> span = layout_.data[chunk];
    if (crc32_gzip_refl(0, span.data() - 4, static_cast<std::uint64_t>(span.size()) + 4) !=
        layout_.dataCrcs[chunk]) {
      return false;
    }
    state_.next_in = const_cast<std::uint8_t*>(span.data());
    state_.avail_in = static_cast<std::uint32_t>(span.size());
    return true;
  }

  // One call of the inflater, with the next chunk's data once the last one's are taken.
  bool step() {
    const bool fed = state_.avail_in == 0 && next_ < spans_.size();
    if (fed && !take(next_++)) return false;
    const std::uint32_t inBefore = state_.avail_in;
    const std::uint32_t outBefore = state_.avail_out;
    const isal_block_state stateBefore = state_.block_state;
    const int result = isal_inflate(&state_);
    if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT && result != ISAL_OUT_OVERFLOW) {
      return false;
    }
    // A call that took nothing and gave nothing: the stream stops short of the rows.
    return fed || state_.avail_in != inBefore || state_.avail_out != outBefore ||
           state_.block_state != stateBefore;
  }

  const Layout& layout_;
  const std::vector<std::span<const std::uint8_t>>& spans_;
  std::size_t next_ = 0;
  inflate_state state_{};
};

std::uint8_t paeth(std::uint8_t left, std::uint8_t up, std::uint8_t upLeft) {
  const int p = left + up - upLeft;
  const int toLeft = std::abs(p - left);
  const int toUp = std::abs(p - up);
  const int toUpLeft = std::abs(p - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// Undoes a row's filter in place; `prior` is the row above, unfiltered (zeros above the first).
// The pixel to the left stays in registers, so that a row's bytes do not wait on the memory of
// the ones before them: the loops that filters Sub, Average and Paeth make of it run several
// times faster than a byte after another through memory.
template <std::size_t Channels>
bool unfilterPixels(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior,
                    std::size_t length) {
  std::array<std::uint8_t, Channels> left{};
  std::array<std::uint8_t, Channels> upLeft{};
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = 0; i < length; i += Channels) {
        for (std::size_t c = 0; c < Channels; ++c) {
          left[c] = row[i + c] = static_cast<std::uint8_t>(row[i + c] + left[c]);
        }
      }
      return true;
    case 2:
      for (std::size_t i = 0; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      }
      return true;
    case 3:
      for (std::size_t i = 0; i < length; i += Channels) {
        for (std::size_t c = 0; c < Channels; ++c) {
          left[c] = row[i + c] =
              static_cast<std::uint8_t>(row[i + c] + (left[c] + prior[i + c]) / 2);
        }
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < length; i += Channels) {
        for (std::size_t c = 0; c < Channels; ++c) {
          const std::uint8_t up = prior[i + c];
          left[c] = row[i + c] =
              static_cast<std::uint8_t>(row[i + c] + paeth(left[c], up, upLeft[c]));
          upLeft[c] = up;
        }
      }
      return true;
    default:
      return false;  // libpng refuses the row
  }
}

bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
              std::size_t channels) {
  switch (channels) {
    case 1:
      return unfilterPixels<1>(filter, row, prior, length);
    case 2:
      return unfilterPixels<2>(filter, row, prior, length);
    case 3:
      return unfilterPixels<3>(filter, row, prior, length);
    default:
      return unfilterPixels<4>(filter, row, prior, length);
  }
}

// Every level over white at every alpha, [alpha][level].
const std::array<std::uint8_t, 65536>& overWhiteTable() {
  static const std::array<std::uint8_t, 65536> table = [] {
    std::array<std::uint8_t, 65536> levels{};
    for (int alpha = 0; alpha < 256; ++alpha) {
      for (int level = 0; level < 256; ++level) {
        levels[static_cast<std::size_t>(alpha * 256 + level)] =
            static_cast<std::uint8_t>(levelOverWhite(level, alpha));
      }
    }
    return levels;
  }();
  return table;
}

// An unfiltered row as opaque RGB32 pixels.
void storeRow(const Layout& layout, const std::uint8_t* row, QRgb* out) {
  const std::uint8_t* over = overWhiteTable().data();
  const int width = layout.width;
  switch (layout.colourType) {
    case 0:
      for (int x = 0; x < width; ++x) out[x] = 0xff000000u | row[x] * 0x010101u;
      break;
    case 2:
      for (int x = 0; x < width; ++x, row += 3) {
        out[x] = 0xff000000u | std::uint32_t{row[0]} << 16 | std::uint32_t{row[1]} << 8 | row[2];
      }
      break;
    case 4:
      for (int x = 0; x < width; ++x, row += 2) {
        out[x] = 0xff000000u | over[row[1] * 256 + row[0]] * 0x010101u;
      }
      break;
    default:
      for (int x = 0; x < width; ++x, row += 4) {
        const std::uint8_t* levels = over + row[3] * 256;
        out[x] = 0xff000000u | std::uint32_t{levels[row[0]]} << 16 |
                 std::uint32_t{levels[row[1]]} << 8 | levels[row[2]];
      }
      break;
  }
}

// Rows are inflated and unfiltered a strip of about this many bytes at a time, which stays in the
// cache between the two; a large picture's strips go round a few buffers between two threads.
constexpr std::size_t kStripBytes = std::size_t{256} << 10;
constexpr int kStripBuffers = 4;
constexpr std::int64_t kPipelinedPixels = std::int64_t{1} << 18;

// Where the unfiltered rows of a strip go: rows [top, top + rows), each after its filter byte, a
// stride apart.
using StripSink =
    std::function<void(int top, int rows, const std::uint8_t* strip, std::size_t stride)>;

class RowDecoder {
 public:
  RowDecoder(const Layout& layout, int stripRows, StripSink sink)
      : layout_(layout),
        sink_(std::move(sink)),
        rowBytes_(static_cast<std::size_t>(layout.width) * std::size_t(layout.channels)),
        stride_(rowBytes_ + 1),
        stripRows_(stripRows),
        strips_((layout.height + stripRows_ - 1) / stripRows_),
        prior_(rowBytes_, 0) {}

  int strips() const { return strips_; }
  std::size_t stripBytes() const { return static_cast<std::size_t>(stripRows_) * stride_; }
  int rowsOf(int strip) const { return std::min(stripRows_, layout_.height - strip * stripRows_); }

  bool inflate(DataStream& stream, int strip, std::uint8_t* buffer) const {
    return stream.fill(buffer, static_cast<std::size_t>(rowsOf(strip)) * stride_);
  }

  // Unfilters a strip's rows in order and hands them on; false for a filter of no known type.
  bool store(int strip, std::uint8_t* buffer) {
    const auto bpp = static_cast<std::size_t>(layout_.channels);
    const std::uint8_t* prior = prior_.data();
    for (int y = 0; y < rowsOf(strip); ++y) {
      std::uint8_t* row = buffer + static_cast<std::size_t>(y) * stride_;
      if (!unfilter(row[0], row + 1, prior, rowBytes_, bpp)) return false;
      prior = row + 1;
    }
    std::memcpy(prior_.data(), prior, rowBytes_);
    sink_(strip * stripRows_, rowsOf(strip), buffer, stride_);
    return true;
  }

 private:
  const Layout& layout_;
  StripSink sink_;
  std::size_t rowBytes_;
  std::size_t stride_;
  int stripRows_;
  int strips_;
  std::vector<std::uint8_t> prior_;  // the last row of the strip before, unfiltered
};

bool decodeStrips(RowDecoder& rows, DataStream& stream) {
  std::vector<std::uint8_t> buffer(rows.stripBytes());
  for (int strip = 0; strip < rows.strips(); ++strip) {
    if (!rows.inflate(stream, strip, buffer.data()) || !rows.store(strip, buffer.data())) {
      return false;
    }
  }
  return stream.finish();
}

// The calling thread inflates strips into the buffers while a helper unfilters them, in order.
bool decodeStripsPipelined(RowDecoder& rows, DataStream& stream) {
  std::vector<std::vector<std::uint8_t>> buffers(kStripBuffers,
                                                 std::vector<std::uint8_t>(rows.stripBytes()));
  std::mutex mutex;
  std::condition_variable changed;
  int inflated = 0;
  int stored = 0;
  bool failed = false;
  std::thread helper([&] {
    for (int strip = 0; strip < rows.strips(); ++strip) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return inflated > strip || failed; });
        if (failed) return;
      }
      bool ok = false;
      try {
        ok = rows.store(strip, buffers[strip % kStripBuffers].data());
      } catch (const std::exception&) {
        // Nothing may leave the helper; the calling thread ends the decode.
      }
      {
        const std::lock_guard lock(mutex);
        stored = strip + 1;
        failed = failed || !ok;
      }
      changed.notify_all();
      if (!ok) return;
    }
  });
  bool ok = true;
  for (int strip = 0; strip < rows.strips() && ok; ++strip) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return strip - stored < kStripBuffers || failed; });
      if (failed) break;
    }
    ok = rows.inflate(stream, strip, buffers[strip % kStripBuffers].data());
    {
      const std::lock_guard lock(mutex);
      if (ok) inflated = strip + 1;
      failed = failed || !ok;
    }
    changed.notify_all();
  }
  ok = ok && stream.finish();
  helper.join();
  return ok && !failed;
}

bool decodeRows(const Layout& layout, int stripRows, int threads, StripSink sink) {
  DataStream stream(layout);
  if (!stream.begin()) return false;
  RowDecoder rows(layout, stripRows, std::move(sink));
  const bool pipelined = threads > 1 && rows.strips() > 1 &&
                         std::int64_t{layout.width} * layout.height >= kPipelinedPixels;
  return pipelined ? decodeStripsPipelined(rows, stream) : decodeStrips(rows, stream);
}

int stripRowsOf(const Layout& layout) {
  const std::size_t stride =
      static_cast<std::size_t>(layout.width) * std::size_t(layout.channels) + 1;
  return static_cast<int>(std::max<std::size_t>(1, kStripBytes / stride));
}

// A strip's rows into the columns [first, end) of the planes, levels as storeRow takes them.
template <int ColourType>
void transposeRows(int top, int rows, const std::uint8_t* strip, std::size_t stride,
                   PicturePlanes& planes, int first, int end) {
  constexpr int kChannels = ColourType == 0 ? 1 : ColourType == 2 ? 3 : ColourType == 4 ? 2 : 4;
  const std::uint8_t* over = overWhiteTable().data();
  for (int x = first; x < end; ++x) {
    Level* red = planes.column(0, x) + top;
    Level* green = planes.column(1, x) + top;
    Level* blue = planes.column(2, x) + top;
    const std::uint8_t* pixel = strip + 1 + static_cast<std::size_t>(x) * kChannels;
    for (int y = 0; y < rows; ++y, pixel += stride) {
      if constexpr (ColourType == 0) {
        red[y] = green[y] = blue[y] = pixel[0];
      } else if constexpr (ColourType == 2) {
        red[y] = pixel[0];
        green[y] = pixel[1];
        blue[y] = pixel[2];
      } else if constexpr (ColourType == 4) {
        red[y] = green[y] = blue[y] = over[pixel[1] * 256 + pixel[0]];
      } else {
        const std::uint8_t* levels = over + pixel[3] * 256;
        red[y] = levels[pixel[0]];
        green[y] = levels[pixel[1]];
        blue[y] = levels[pixel[2]];
      }
    }
  }
}

// Bands of rows as the planes' transfers take them, so that each column's levels are written a
// cache line at a time; a band's columns are shared out.
constexpr int kBandRows = 64;
constexpr int kBandColumns = 256;

}  // namespace

std::optional<CommonPngLayout> commonPngLayout(const QByteArray& data) {
  return layoutOf(reinterpret_cast<const std::uint8_t*>(data.constData()),
                  static_cast<std::size_t>(data.size()));
}

std::optional<QImage> decodeCommonPng(const CommonPngLayout& layout, int threads) {
  try {
    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;  // Qt's reader says what it says of no memory
    adviseHugePages(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
    const auto sink = [&](int top, int rows, const std::uint8_t* strip, std::size_t stride) {
      for (int y = 0; y < rows; ++y) {
        storeRow(layout, strip + static_cast<std::size_t>(y) * stride + 1,
                 reinterpret_cast<QRgb*>(image.scanLine(top + y)));
      }
    };
    if (!decodeRows(layout, stripRowsOf(layout), threads, sink)) return std::nullopt;
    // A picture without alpha keeps the density through opaquePicture's conversion; one composed
    // over white is a new image of the default density.
    if (layout.dotsPerMeterX > 0 && (layout.colourType == 0 || layout.colourType == 2)) {
      image.setDotsPerMeterX(layout.dotsPerMeterX);
      image.setDotsPerMeterY(layout.dotsPerMeterY);
    }
    return image;
  } catch (const std::exception&) {
    return std::nullopt;  // no memory or no thread: Qt's reader has its own say
  }
}

std::optional<QImage> decodeCommonPng(const QByteArray& data, int threads) {
  const std::optional<CommonPngLayout> layout = commonPngLayout(data);
  return layout ? decodeCommonPng(*layout, threads) : std::nullopt;
}

bool decodeCommonPngInto(const CommonPngLayout& layout, PicturePlanes& planes, int threads) {
  // The part of the picture that the planes take, and of the planes that the picture reaches.
  const int columns = std::min(layout.width, planes.width());
  const int reached = std::min(layout.height, planes.height());
  try {
    const int chunks = (columns + kBandColumns - 1) / kBandColumns;
    const auto sink = [&](int top, int rows, const std::uint8_t* strip, std::size_t stride) {
      rows = std::min(rows, reached - top);
      if (rows <= 0) return;  // below the planes: inflated and checked all the same
      runChunks(
          chunks,
          [&](int chunk) {
            const int first = chunk * kBandColumns;
            const int end = std::min(columns, first + kBandColumns);
            switch (layout.colourType) {
              case 0:
                return transposeRows<0>(top, rows, strip, stride, planes, first, end);
              case 2:
                return transposeRows<2>(top, rows, strip, stride, planes, first, end);
              case 4:
                return transposeRows<4>(top, rows, strip, stride, planes, first, end);
              default:
                return transposeRows<6>(top, rows, strip, stride, planes, first, end);
            }
          },
          threads);
    };
    if (!decodeRows(layout, kBandRows, threads, sink)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // White where the picture does not reach, as readPlanes leaves it.
  for (int p = 0; p < PicturePlanes::kPlanes; ++p) {
    for (int x = 0; x < planes.width(); ++x) {
      Level* column = planes.column(p, x);
      std::fill(column + (x < columns ? reached : 0), column + planes.height(), Level{255});
    }
  }
  return true;
}

}  // namespace tftsim
