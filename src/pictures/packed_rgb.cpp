#include "packed_rgb.h"

#include <algorithm>

#include "core/shared_chunks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TFTSIM_PACKED_RGB_TILES 1
#endif

namespace tftsim {
namespace {

// Pixels [firstColumn, endColumn) x [firstRow, endRow) one at a time: the edges that the tiles
// leave, or the whole picture where there are no vector registers.
void readPixels(const std::uint8_t* rgb, std::ptrdiff_t rowBytes, PlanesView planes,
                int firstColumn, int endColumn, int firstRow, int endRow) {
  for (int p = 0; p < PicturePlanes::kPlanes; ++p) {
    for (int x = firstColumn; x < endColumn; ++x) {
      Level* column = planes.column(p, x);
      const std::uint8_t* pixel = rgb + std::ptrdiff_t{3} * x + p;
      for (int y = firstRow; y < endRow; ++y) column[y] = pixel[y * rowBytes];
    }
  }
}

void writePixels(ConstPlanesView planes, std::uint8_t* rgb, std::ptrdiff_t rowBytes,
                 int firstColumn, int endColumn, int firstRow, int endRow) {
  for (int p = 0; p < PicturePlanes::kPlanes; ++p) {
    for (int x = firstColumn; x < endColumn; ++x) {
      const Level* column = planes.column(p, x);
      std::uint8_t* pixel = rgb + std::ptrdiff_t{3} * x + p;
      for (int y = firstRow; y < endRow; ++y) pixel[y * rowBytes] = column[y];
    }
  }
}

#ifdef TFTSIM_PACKED_RGB_TILES

constexpr int kTile = 16;

// Byte shuffles between 16 pixels' 48 packed bytes, taken as three parts of 16, and the 16 levels
// of each plane: masks[plane][part][i] is where byte i of the result comes from, 0x80 for none
// (pshufb makes it zero, so the three parts' shuffles combine with an or).
struct ShuffleMasks {
  std::uint8_t bytes[3][3][16];
};

// Level i of plane p is packed byte 3i + p.
constexpr ShuffleMasks unpackingMasks() {
  ShuffleMasks masks{};
  for (int p = 0; p < 3; ++p) {
    for (int part = 0; part < 3; ++part) {
      for (int i = 0; i < kTile; ++i) {
        const int packed = 3 * i + p;
        masks.bytes[p][part][i] =
            static_cast<std::uint8_t>(packed / 16 == part ? packed % 16 : 0x80);
      }
    }
  }
  return masks;
}

// Packed byte 16 part + j is level (16 part + j) / 3 of plane (16 part + j) % 3.
constexpr ShuffleMasks packingMasks() {
  ShuffleMasks masks{};
  for (int p = 0; p < 3; ++p) {
    for (int part = 0; part < 3; ++part) {
      for (int j = 0; j < kTile; ++j) {
        const int packed = 16 * part + j;
        masks.bytes[p][part][j] = static_cast<std::uint8_t>(packed % 3 == p ? packed / 3 : 0x80);
      }
    }
  }
  return masks;
}

constexpr ShuffleMasks kUnpacking = unpackingMasks();
constexpr ShuffleMasks kPacking = packingMasks();

// A 16 x 16 transposition of bytes in four rounds of interleaving pairs, of bytes, then of 2, 4
// and 8 bytes: byte j of v[i] ends as byte i of v[kReversed[j]], the index with its four bits in
// reverse order.
constexpr int kReversed[kTile] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

__attribute__((target("ssse3"))) inline void transpose(__m128i (&v)[kTile]) {
  __m128i t[kTile];
  for (int i = 0; i < 8; ++i) {
    t[i] = _mm_unpacklo_epi8(v[2 * i], v[2 * i + 1]);
    t[i + 8] = _mm_unpackhi_epi8(v[2 * i], v[2 * i + 1]);
  }
  for (int i = 0; i < 8; ++i) {
    v[i] = _mm_unpacklo_epi16(t[2 * i], t[2 * i + 1]);
    v[i + 8] = _mm_unpackhi_epi16(t[2 * i], t[2 * i + 1]);
  }
  for (int i = 0; i < 8; ++i) {
    t[i] = _mm_unpacklo_epi32(v[2 * i], v[2 * i + 1]);
    t[i + 8] = _mm_unpackhi_epi32(v[2 * i], v[2 * i + 1]);
  }
  for (int i = 0; i < 8; ++i) {
    v[i] = _mm_unpacklo_epi64(t[2 * i], t[2 * i + 1]);
    v[i + 8] = _mm_unpackhi_epi64(t[2 * i], t[2 * i + 1]);
  }
}

__attribute__((target("ssse3"))) inline __m128i maskAt(const ShuffleMasks& masks, int p, int part) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks.bytes[p][part]));
}

// Tiles of 16 x 16 pixels over columns [firstColumn, endColumn) and rows [0, endRow), all
// multiples of 16.
__attribute__((target("ssse3"))) void readTiles(const std::uint8_t* rgb, std::ptrdiff_t rowBytes,
                                                PlanesView planes, int firstColumn, int endColumn,
                                                int endRow) {
  for (int y0 = 0; y0 < endRow; y0 += kTile) {
    for (int x0 = firstColumn; x0 < endColumn; x0 += kTile) {
      __m128i plane[3][kTile];
      for (int r = 0; r < kTile; ++r) {
        const std::uint8_t* row = rgb + (y0 + r) * rowBytes + std::ptrdiff_t{3} * x0;
        const __m128i parts[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 32))};
        for (int p = 0; p < 3; ++p) {
          plane[p][r] =
              _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(parts[0], maskAt(kUnpacking, p, 0)),
                                        _mm_shuffle_epi8(parts[1], maskAt(kUnpacking, p, 1))),
                           _mm_shuffle_epi8(parts[2], maskAt(kUnpacking, p, 2)));
        }
      }
      for (int p = 0; p < 3; ++p) {
        transpose(plane[p]);  // plane[p][kReversed[c]] is column x0 + c
        for (int c = 0; c < kTile; ++c) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(planes.column(p, x0 + c) + y0),
                           plane[p][kReversed[c]]);
        }
      }
    }
  }
}

__attribute__((target("ssse3"))) void writeTiles(ConstPlanesView planes, std::uint8_t* rgb,
                                                 std::ptrdiff_t rowBytes, int firstColumn,
                                                 int endColumn, int endRow) {
  for (int y0 = 0; y0 < endRow; y0 += kTile) {
    for (int x0 = firstColumn; x0 < endColumn; x0 += kTile) {
      __m128i plane[3][kTile];
      for (int p = 0; p < 3; ++p) {
        for (int c = 0; c < kTile; ++c) {
          plane[p][c] =
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes.column(p, x0 + c) + y0));
        }
        transpose(plane[p]);  // plane[p][kReversed[r]] is row y0 + r
      }
      for (int r = 0; r < kTile; ++r) {
        std::uint8_t* row = rgb + (y0 + r) * rowBytes + std::ptrdiff_t{3} * x0;
        for (int part = 0; part < 3; ++part) {
          const __m128i packed = _mm_or_si128(
              _mm_or_si128(_mm_shuffle_epi8(plane[0][kReversed[r]], maskAt(kPacking, 0, part)),
                           _mm_shuffle_epi8(plane[1][kReversed[r]], maskAt(kPacking, 1, part))),
              _mm_shuffle_epi8(plane[2][kReversed[r]], maskAt(kPacking, 2, part)));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 16 * part), packed);
        }
      }
    }
  }
}

bool hasTiles() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

#endif

// The part of the planes that whole tiles cover, where the processor has the registers for them;
// the rest goes a pixel at a time.
struct TiledPart {
  int columns = 0;
  int rows = 0;
};

TiledPart tiledPartOf(ConstPlanesView planes) {
#ifdef TFTSIM_PACKED_RGB_TILES
  if (hasTiles()) return {planes.width() / kTile * kTile, planes.height() / kTile * kTile};
#endif
  return {};
}

// A picture's columns in chunks of kChunkColumns, a multiple of the tile, that the threads
// share: each chunk writes its own columns of the planes (or pixels of the rows), so no two
// threads write one level. Pictures under kSharedPixels stay on one thread, where handing the
// chunks out would cost more than it saves.
constexpr int kChunkColumns = 64;
constexpr std::int64_t kSharedPixels = 1 << 18;

template <typename Columns>
void inColumnChunks(ConstPlanesView planes, int threads, const Columns& columns) {
  if (planes.size().pixels() < kSharedPixels) threads = 1;
  const int chunks = (planes.width() + kChunkColumns - 1) / kChunkColumns;
  runChunks(
      chunks,
      [&](int chunk) {
        const int first = chunk * kChunkColumns;
        columns(first, std::min(planes.width(), first + kChunkColumns));
      },
      threads);
}

}  // namespace

void readPackedRgb(const std::uint8_t* rgb, std::ptrdiff_t rowBytes, PlanesView planes,
                   int threads) {
  const TiledPart tiled = tiledPartOf(planes);
  inColumnChunks(planes, threads, [&](int first, int end) {
    const int tiledEnd = std::clamp(tiled.columns, first, end);
#ifdef TFTSIM_PACKED_RGB_TILES
    if (tiledEnd > first && tiled.rows > 0) {
      readTiles(rgb, rowBytes, planes, first, tiledEnd, tiled.rows);
    }
#endif
    readPixels(rgb, rowBytes, planes, tiledEnd, end, 0, planes.height());
    readPixels(rgb, rowBytes, planes, first, tiledEnd, tiled.rows, planes.height());
  });
}

void writePackedRgb(ConstPlanesView planes, std::uint8_t* rgb, std::ptrdiff_t rowBytes,
                    int threads) {
  const TiledPart tiled = tiledPartOf(planes);
  inColumnChunks(planes, threads, [&](int first, int end) {
    const int tiledEnd = std::clamp(tiled.columns, first, end);
#ifdef TFTSIM_PACKED_RGB_TILES
    if (tiledEnd > first && tiled.rows > 0) {
      writeTiles(planes, rgb, rowBytes, first, tiledEnd, tiled.rows);
    }
#endif
    writePixels(planes, rgb, rowBytes, tiledEnd, end, 0, planes.height());
    writePixels(planes, rgb, rowBytes, first, tiledEnd, tiled.rows, planes.height());
  });
}

void readPackedRgb(const std::uint8_t* rgb, std::ptrdiff_t rowBytes, PicturePlanes& planes,
                   int threads) {
  readPackedRgb(rgb, rowBytes, PlanesView(planes), threads);
}

void writePackedRgb(const PicturePlanes& planes, std::uint8_t* rgb, std::ptrdiff_t rowBytes,
                    int threads) {
  writePackedRgb(ConstPlanesView(planes), rgb, rowBytes, threads);
}

}  // namespace tftsim
