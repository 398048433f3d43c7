#include "motion_simulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "drive_levels.h"
#include "drive_table.h"
#include "model_setting.h"
#include "planes_view.h"
#include "rounding.h"
#include "work_sharing.h"

namespace tftsim {
namespace {

constexpr int kFrames = 15;
constexpr int kColumns = ColourPlanes::kColumns;
constexpr int kRows = ColourPlanes::kRows;

constexpr int wrapColumn(int j) { return j % kColumns; }

// The window's planes wherever their levels are held: in ColourPlanes, or in PicturePlanes of
// 200 x 100, which hold them in the same order.
template <typename L>
struct WindowPlanesOf {
  L* levels;
  operator WindowPlanesOf<const Level>() const requires(!std::is_const_v<L>) { return {levels}; }
  L* column(int plane, int column) const { return levels + ColourPlanes::index(plane, column, 0); }
};
using WindowPlanes = WindowPlanesOf<Level>;
using ConstWindowPlanes = WindowPlanesOf<const Level>;

// A column's rows are independent table chains. A block of rows keeps its levels in registers
// through all fifteen frames, so the chains' look-ups overlap instead of waiting on each other,
// and each frame reads the block's targets with one load: frame[k] is the source column that
// frame k drives this column towards. The first frame, 14, looks its levels up in firstEntries:
// the transition table itself, or with overdrive the first frame's composed table (drive_table.h).
template <typename Word>
void runBlock(const Level* entries, const Level* firstEntries, const Level* const* frame,
              const Level* start, Level* out, int row) {
  constexpr int kBlock = sizeof(Word);
  unsigned level[kBlock];
#pragma GCC unroll 8
  for (int i = 0; i < kBlock; ++i) level[i] = start[row + i];
  const auto step = [&](const Level* table, int k) __attribute__((always_inline)) {
    Word word;
    std::memcpy(&word, frame[k] + row, sizeof word);
    const std::uint64_t bytes = word;
#pragma GCC unroll 8
    for (int i = 0; i < kBlock; ++i) {
      // Target byte i moved into bits 8..15: the target-major index of the entry.
      const unsigned targetHigh =
          static_cast<unsigned>(i == 0 ? bytes << 8 : bytes >> (8 * (i - 1))) & 0xFF00u;
      level[i] = table[targetHigh | level[i]];
    }
  };
  step(firstEntries, kFrames - 1);
  for (int k = kFrames - 2; k >= 0; --k) step(entries, k);
#pragma GCC unroll 8
  for (int i = 0; i < kBlock; ++i) out[row + i] = static_cast<Level>(level[i]);
}

// What each frame drives the panel to. Without overdrive, the source's levels themselves. With
// it, the drive of frame k at column x, OD[S(x + k s)][S(x + (k + 1) s)], depends on two source
// levels only: for frames 13..0 it is the drive plane's column x + k s, where the drive plane
// holds OD[S(j)][S(j + s)] for every column j; frame 14, whose previous target is the start
// level, takes the first plane, OD[S(j)][S(199)]. Two look-ups a pixel instead of fifteen.
// Frame 14 starts every pixel at its start level, so its drive and its step compose into one
// table, C[t][s] = T[OD[t][s]][s]: given C, frame 14 reads the source itself and only the later
// frames' plane is made, one look-up a pixel.
struct FrameDrives {
  ConstWindowPlanes laterFrames;  // frames 13..0
  ConstWindowPlanes firstFrame;   // frame 14
  const Level* firstEntries;      // the table frame 14 looks its levels up in
};

// One column's drives for `rows` rows: OD[target][next] and OD[target][start]. A function of its
// own so that its pointers can be __restrict: levels are bytes, which may alias anything, and the
// compiler would otherwise read the source columns again after every store, at three times the
// cost. The sources may be one column (speed W, or the last column); only the drives are written.
[[gnu::always_inline]] inline void driveColumn(
    const Level* __restrict entries, const Level* __restrict target, const Level* __restrict next,
    const Level* __restrict start, Level* __restrict later, Level* __restrict first, int rows) {
  for (int y = 0; y < rows; ++y) {
    const unsigned targetRow = static_cast<unsigned>(target[y]) << 8;
    later[y] = entries[targetRow | next[y]];
    first[y] = entries[targetRow | start[y]];
  }
}

// The later frames' drives alone, where frame 14 takes the composed table.
[[gnu::always_inline]] inline void driveLaterColumn(const Level* __restrict entries,
                                                    const Level* __restrict target,
                                                    const Level* __restrict next,
                                                    Level* __restrict later, int rows) {
  for (int y = 0; y < rows; ++y) {
    later[y] = entries[static_cast<unsigned>(target[y]) << 8 | next[y]];
  }
}

// The later frames' drives of plane p's `count` columns from firstColumn on, wrapped, computed
// one after another into `out`: in runs of columns whose targets and next targets do not wrap,
// which lie one after another in the planes.
void computeLaterDrives(ConstWindowPlanes source, int overdrivePercent, int speed, int p,
                        int firstColumn, int count, Level* out) {
  for (int i = 0; i < count;) {
    const int target = wrapColumn(firstColumn + i);
    const int next = wrapColumn(firstColumn + i + speed);
    const int run = std::min({count - i, kColumns - target, kColumns - next});
    computeDriveLevels(overdrivePercent, source.column(p, target), source.column(p, next),
                       out + static_cast<std::ptrdiff_t>(i) * kRows, run * kRows);
    i += run;
  }
}

// The drive planes for columns [firstColumn, endColumn) of one plane: both, or the later frames'
// alone when frame 14 takes the composed table. Where the overdrive of the table is known (0 or
// more), the drives are computed rather than looked up: the later frames' in runs of columns
// whose next targets do not wrap, which lie one after another in the planes.
void computeDrives(ConstWindowPlanes source, const LevelTable& drive, int overdrivePercent,
                   int speed, WindowPlanes laterFrames, WindowPlanes firstFrame, bool composed,
                   int p, int firstColumn, int endColumn) {
  const Level* start = source.column(p, kColumns - 1);
  if (overdrivePercent >= 0) {
    computeLaterDrives(source, overdrivePercent, speed, p, firstColumn, endColumn - firstColumn,
                       laterFrames.column(p, firstColumn));
    for (int j = firstColumn; j < endColumn && !composed; ++j) {
      computeDriveLevels(overdrivePercent, source.column(p, j), start, firstFrame.column(p, j),
                         kRows);
    }
    return;
  }
  const Level* entries = drive.entries.data();
  for (int j = firstColumn; j < endColumn; ++j) {
    const Level* target = source.column(p, j);
    const Level* next = source.column(p, wrapColumn(j + speed));
    if (composed) {
      driveLaterColumn(entries, target, next, laterFrames.column(p, j), kRows);
    } else {
      driveColumn(entries, target, next, start, laterFrames.column(p, j), firstFrame.column(p, j),
                  kRows);
    }
  }
}

// Pass 1 of one column: 100 rows, twelve blocks of eight and one of four.
[[gnu::always_inline]] inline void runColumn(const Level* entries, const Level* firstEntries,
                                             const Level* const* frame, const Level* start,
                                             Level* out) {
  static_assert(kRows % 4 == 0);
  int y = 0;
  for (; y + 8 <= kRows; y += 8) {
    runBlock<std::uint64_t>(entries, firstEntries, frame, start, out, y);
  }
  for (; y < kRows; y += 4) {
    runBlock<std::uint32_t>(entries, firstEntries, frame, start, out, y);
  }
}

// Pass 1 for columns [firstColumn, endColumn) of one plane.
void runFrames(ConstWindowPlanes source, const FrameDrives& drives, const LevelTable& table,
               int speed, WindowPlanes displayed, int p, int firstColumn, int endColumn) {
  const Level* entries = table.entries.data();
  const Level* start = source.column(p, kColumns - 1);
  for (int x = firstColumn; x < endColumn; ++x) {
    const Level* frame[kFrames];
    for (int k = 0; k < kFrames - 1; ++k) {
      frame[k] = drives.laterFrames.column(p, wrapColumn(x + k * speed));
    }
    frame[kFrames - 1] = drives.firstFrame.column(p, wrapColumn(x + (kFrames - 1) * speed));
    runColumn(entries, drives.firstEntries, frame, start, displayed.column(p, x));
  }
}

// Pass 1 as runFrames with overdrive of a known strength, for a chunk of at most
// kMostFrameChunkColumns columns, its drives computed for the chunk alone into memory of its own:
// the later frames' for columns firstColumn .. endColumn + 13 s - 1 (wrapped), and, without the
// first frame's composed table, frame 14's. Some of them are computed again by the chunks beside
// it, which costs less than reading drives that the other core wrote: a plane of drives made by
// two threads for both would move from one core's cache to the other's at every run.
constexpr int kMostFrameChunkColumns = 20;
void runFramesWithOwnDrives(ConstWindowPlanes source, int overdrivePercent, const LevelTable& table,
                            const LevelTable* firstFrameTable, int speed, WindowPlanes displayed,
                            int p, int firstColumn, int endColumn) {
  constexpr int kMostColumns = kMostFrameChunkColumns + (kFrames - 2) * kSpeedRange.max;
  alignas(64) Level later[kMostColumns * kRows];
  alignas(64) Level first[kMostFrameChunkColumns * kRows];
  const Level* start = source.column(p, kColumns - 1);
  computeLaterDrives(source, overdrivePercent, speed, p, firstColumn,
                     endColumn - firstColumn + (kFrames - 2) * speed, later);
  if (firstFrameTable == nullptr) {
    for (int x = firstColumn; x < endColumn; ++x) {
      computeDriveLevels(overdrivePercent, source.column(p, wrapColumn(x + (kFrames - 1) * speed)),
                         start, first + static_cast<std::ptrdiff_t>(x - firstColumn) * kRows,
                         kRows);
    }
  }
  const Level* entries = table.entries.data();
  const Level* firstEntries =
      firstFrameTable != nullptr ? firstFrameTable->entries.data() : entries;
  for (int x = firstColumn; x < endColumn; ++x) {
    const Level* frame[kFrames];
    for (int k = 0; k < kFrames - 1; ++k) {
      frame[k] = later + static_cast<std::ptrdiff_t>(x - firstColumn + k * speed) * kRows;
    }
    frame[kFrames - 1] = firstFrameTable != nullptr
                             ? source.column(p, wrapColumn(x + (kFrames - 1) * speed))
                             : first + static_cast<std::ptrdiff_t>(x - firstColumn) * kRows;
    runColumn(entries, firstEntries, frame, start, displayed.column(p, x));
  }
}

// A window of `speed` columns slides right one column at a time: its sum of squares gains the
// column that enters and loses the one that leaves. Integers, so every sum is exact. Cloned for
// wider vectors, like the table's conversion.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
integrateWholeColumns(ConstWindowPlanes displayed, int speed, WindowPlanes perceived, int p,
                      int firstColumn, int endColumn) {
  const float divisor = static_cast<float>(speed);
  std::int32_t sum[kRows] = {};
  for (int k = 0; k < speed; ++k) {
    const Level* column = displayed.column(p, wrapColumn(firstColumn + k));
    for (int y = 0; y < kRows; ++y) sum[y] += column[y] * column[y];
  }
  for (int x = firstColumn; x < endColumn; ++x) {
    Level* out = perceived.column(p, x);
    for (int y = 0; y < kRows; ++y) {
      out[y] = static_cast<Level>(perceivedLevel(sum[y], divisor));
    }
    const Level* leaving = displayed.column(p, x);
    const Level* entering = displayed.column(p, wrapColumn(x + speed));
    for (int y = 0; y < kRows; ++y) {
      sum[y] += entering[y] * entering[y] - leaving[y] * leaving[y];
    }
  }
}

// The level of one pixel over a fractional width, from its columns' levels, exactly as defined
// (docs/model.md#the-backlight-duty).
int fractionalLevelAt(ConstWindowPlanes displayed, const IntegrationWidth& width, int p, int x,
                      int y) {
  std::int32_t wholeSquares = 0;
  for (int k = 0; k < width.whole; ++k) {
    const int level = displayed.column(p, wrapColumn(x + k))[y];
    wholeSquares += level * level;
  }
  const int next = displayed.column(p, wrapColumn(x + width.whole))[y];
  return fractionalLevelInDouble(wholeSquares, next * next, width.fraction, width.columns);
}

// One column of integrateFractionalMotion: its levels, the sums slid on by a column, and the rows
// whose root came near a half. A function of its own so that its pointers can be __restrict: the
// compiler would otherwise allow for `out` overlapping what the loop reads, and run it slower.
[[gnu::always_inline]] inline void fractionalColumn(const Level* __restrict next,
                                                    const Level* __restrict leaving,
                                                    Level* __restrict out,
                                                    std::int32_t* __restrict sum,
                                                    std::int32_t* __restrict nearHalf, float share,
                                                    float inverseWidth) {
  constexpr float kShift = 12582912.0f;  // 1.5 * 2^23: rounds a single to an integer
  constexpr float kMargin = 1.0f / 8192;
  for (int y = 0; y < kRows; ++y) {
    const float squares =
        static_cast<float>(sum[y]) + share * static_cast<float>(next[y] * next[y]);
    const float root = std::sqrt(squares * inverseWidth);
    const float level = (root + kShift) - kShift;
    out[y] = static_cast<Level>(static_cast<int>(level));
    nearHalf[y] |= std::fabs(root - level) > 0.5f - kMargin ? -1 : 0;
    sum[y] += next[y] * next[y] - leaving[y] * leaving[y];
  }
}

// A backlight lit for part of the refresh: m whole columns and a share f of the next. The whole
// columns' squares slide as in integrateWholeColumns.
//
// The level is defined in double: round(sqrt((S + f * D^2) / w)). Singles compute it at half the
// cost and land within 5.3e-5 of the exact root: the share, its product, the sum, 1 / w and the
// quotient each add at most 2^-24 relative error, the root halves that and adds its own, under
// 2.2e-7 of a root of at most 255. Where the single root lies more than kMargin (1/8192) from a
// half, the exact root lies on the same side, so both round to the same level; the one in four
// thousand that lies closer is computed again in double. root - level is exact (Sterbenz).
//
// Asking after every column whether any of its rows came near a half costs about as much as the
// column's own arithmetic; so such rows are only marked, and the marks are read once every
// kCheckedColumns columns, where a marked row's pixels of those columns are computed again.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
integrateFractionalMotion(ConstWindowPlanes displayed, const IntegrationWidth& width,
                          WindowPlanes perceived, int p, int firstColumn, int endColumn) {
  constexpr int kCheckedColumns = 8;
  constexpr int rows = kRows;
  const int m = width.whole;
  const float share = static_cast<float>(width.fraction);
  const float inverseWidth = static_cast<float>(1.0 / width.columns);
  std::int32_t sum[kRows] = {};
  for (int k = 0; k < m; ++k) {
    const Level* column = displayed.column(p, wrapColumn(firstColumn + k));
    for (int y = 0; y < rows; ++y) sum[y] += column[y] * column[y];
  }
  for (int group = firstColumn; group < endColumn; group += kCheckedColumns) {
    const int groupEnd = std::min(group + kCheckedColumns, endColumn);
    std::int32_t nearHalf[kRows] = {};
    for (int x = group; x < groupEnd; ++x) {
      fractionalColumn(displayed.column(p, wrapColumn(x + m)), displayed.column(p, x),
                       perceived.column(p, x), sum, nearHalf, share, inverseWidth);
    }
    std::int32_t anyNearHalf = 0;
    for (int y = 0; y < rows; ++y) anyNearHalf |= nearHalf[y];
    if (anyNearHalf) {
      for (int y = 0; y < rows; ++y) {
        if (!nearHalf[y]) continue;
        for (int x = group; x < groupEnd; ++x) {
          perceived.column(p, x)[y] =
              static_cast<Level>(fractionalLevelAt(displayed, width, p, x, y));
        }
      }
    }
  }
}

// Pass 2 for columns [firstColumn, endColumn) of one plane, which reads the displayed columns up
// to w - 1 further right (wrapped): all of pass 1 must be done first.
void integrate(ConstWindowPlanes displayed, const IntegrationWidth& width, WindowPlanes perceived,
               int p, int firstColumn, int endColumn) {
  if (width.whole == 0) {
    // Less than one column: the eye sees each pixel's own level.
    std::memcpy(perceived.column(p, firstColumn), displayed.column(p, firstColumn),
                static_cast<std::size_t>(endColumn - firstColumn) * kRows);
  } else if (width.fraction == 0) {
    integrateWholeColumns(displayed, width.whole, perceived, p, firstColumn, endColumn);
  } else {
    integrateFractionalMotion(displayed, width, perceived, p, firstColumn, endColumn);
  }
}

void requireSpeed(int speed) {
  if (!kSpeedRange.contains(speed)) {
    // Outside 1..10 the wrap and the integration are not defined (0 would divide by zero).
    throw std::invalid_argument("Speed must be 1..10");
  }
}

// How the passes are cut into chunks that the two threads share: columns of one plane, enough
// chunks that the threads finish together, few enough that taking one costs nothing. A chunk of
// the integration starts its window of squares afresh, so its chunks are longer.
constexpr int kFrameChunkColumns = 20;
constexpr int kFrameChunksPerPlane = kColumns / kFrameChunkColumns;
constexpr int kIntegrationChunkColumns = 100;
constexpr int kIntegrationChunksPerPlane = kColumns / kIntegrationChunkColumns;

// The planes of overdrive's drives for a run: none without a drive table, the later frames'
// alone with the first frame's composed table. The memory is the calling thread's, kept for its
// next run: a fresh block each run would cost its pages again whenever the heap gave them back.
struct DrivePlanes {
  ColourPlanes* planes = nullptr;
  const LevelTable* firstFrame = nullptr;

  DrivePlanes(const LevelTable* driveTable, const LevelTable* firstFrameTable)
      : firstFrame(driveTable != nullptr ? firstFrameTable : nullptr) {
    if (driveTable == nullptr) return;
    thread_local std::unique_ptr<ColourPlanes[]> kept;
    if (!kept) kept = std::make_unique_for_overwrite<ColourPlanes[]>(2);
    planes = kept.get();
  }
  bool composed() const { return firstFrame != nullptr; }
  WindowPlanes later() const { return {planes[0].levels.data()}; }
  WindowPlanes first() const { return {planes[1].levels.data()}; }
  FrameDrives drives(ConstWindowPlanes source, const LevelTable& table) const {
    if (planes == nullptr) return {source, source, table.entries.data()};
    if (composed()) return {{later().levels}, source, firstFrame->entries.data()};
    return {{later().levels}, {first().levels}, table.entries.data()};
  }
};

// Both passes over the window's planes, shared with a helper thread.
void simulateWindowPlanes(ConstWindowPlanes source, const LevelTable& table, int speed,
                          WindowPlanes displayed, WindowPlanes perceived, double dutyPercent,
                          const LevelTable* driveTable, const LevelTable* firstFrameTable,
                          int overdrivePercent, WorkSharing& sharing) {
  requireSpeed(speed);
  const IntegrationWidth width = IntegrationWidth::of(speed, dutyPercent);
  const DrivePlanes drivePlanes(driveTable, firstFrameTable);
  const FrameDrives drives = drivePlanes.drives(source, table);
  // Chunks are columns of one plane, each in a memory block of its own: chunks of rows would
  // share a cache line at every column's edge, which the two cores would hand back and forth.
  if (driveTable != nullptr && overdrivePercent >= 0) {
    static_assert(kFrameChunkColumns <= kMostFrameChunkColumns);
    sharing.run(ColourPlanes::kPlanes * kFrameChunksPerPlane, [&](int chunk) {
      const int first = chunk % kFrameChunksPerPlane * kFrameChunkColumns;
      runFramesWithOwnDrives(source, overdrivePercent, table, drivePlanes.firstFrame, speed,
                             displayed, chunk / kFrameChunksPerPlane, first,
                             first + kFrameChunkColumns);
    });
  } else {
    if (driveTable != nullptr) {
      // Two look-ups a pixel, or one: a column is too little to be worth taking, so the drives
      // go in the integration's longer chunks.
      sharing.run(ColourPlanes::kPlanes * kIntegrationChunksPerPlane, [&](int chunk) {
        const int first = chunk % kIntegrationChunksPerPlane * kIntegrationChunkColumns;
        computeDrives(source, *driveTable, overdrivePercent, speed, drivePlanes.later(),
                      drivePlanes.first(), drivePlanes.composed(),
                      chunk / kIntegrationChunksPerPlane, first, first + kIntegrationChunkColumns);
      });
    }
    sharing.run(ColourPlanes::kPlanes * kFrameChunksPerPlane, [&](int chunk) {
      const int first = chunk % kFrameChunksPerPlane * kFrameChunkColumns;
      runFrames(source, drives, table, speed, displayed, chunk / kFrameChunksPerPlane, first,
                first + kFrameChunkColumns);
    });
  }
  // The integration reads columns of others' chunks: it starts once every frame is done.
  sharing.run(ColourPlanes::kPlanes * kIntegrationChunksPerPlane, [&](int chunk) {
    const int first = chunk % kIntegrationChunksPerPlane * kIntegrationChunkColumns;
    integrate(displayed, width, perceived, chunk / kIntegrationChunksPerPlane, first,
              first + kIntegrationChunkColumns);
  });
}

void simulateWindowPlanesOnOneThread(ConstWindowPlanes source, const LevelTable& table, int speed,
                                     WindowPlanes displayed, WindowPlanes perceived,
                                     double dutyPercent, const LevelTable* driveTable,
                                     const LevelTable* firstFrameTable, int overdrivePercent) {
  requireSpeed(speed);
  const IntegrationWidth width = IntegrationWidth::of(speed, dutyPercent);
  const DrivePlanes drivePlanes(driveTable, firstFrameTable);
  const FrameDrives drives = drivePlanes.drives(source, table);
  for (int p = 0; p < ColourPlanes::kPlanes; ++p) {
    if (driveTable != nullptr) {
      computeDrives(source, *driveTable, overdrivePercent, speed, drivePlanes.later(),
                    drivePlanes.first(), drivePlanes.composed(), p, 0, kColumns);
    }
    runFrames(source, drives, table, speed, displayed, p, 0, kColumns);
  }
  for (int p = 0; p < ColourPlanes::kPlanes; ++p) {
    integrate(displayed, width, perceived, p, 0, kColumns);
  }
}

// Planes of any size. The same two passes, cut into bands of rows: a chunk of work is one band of
// one plane, whose frames, drives and integration it runs alone, since no step mixes rows. A band
// of every column is small enough to stay in the cache between the frame sequence, which writes
// it, and the integration, which reads it, so the displayed planes are read back from the cache,
// not from memory, however large the picture.

constexpr int kMaxBandRows = 256;

// Rows a band: at most kMaxBandRows and a multiple of eight, in as few bands as that allows on one
// thread; on several, bands enough that every thread has about kBandsPerThread of the planes', so
// that the threads finish together, but no fewer than kMinBandRows rows. Taller bands read more
// of each column's cache lines in one pass, and set up each column's frames for more rows.
constexpr int kMinBandRows = 32;
constexpr int kBandsPerThread = 6;
int bandRowsFor(int height, int threads) {
  if (threads <= 1) return std::clamp((height + 7) / 8 * 8, 8, kMaxBandRows);
  const int bands = threads * kBandsPerThread;
  const int share = (PlanesView::kPlanes * height + bands - 1) / bands;
  const int rows = std::clamp((share + 7) / 8 * 8, kMinBandRows, kMaxBandRows);
  // A plane lower than that in two bands at least, as on two threads.
  return std::min(rows, std::max(8, ((height + 1) / 2 + 7) / 8 * 8));
}

// How many columns ahead a band's column is asked for, and the asking: every cache line of `rows`
// levels from `levels`.
constexpr int kAhead = 8;
inline void prefetchBand(const Level* levels, int rows, bool forWriting = false) {
  for (int offset = 0; offset < rows + 63; offset += 64) {
    const Level* at = levels + std::min(offset, rows - 1);
    if (forWriting) {
      __builtin_prefetch(at, 1);
    } else {
      __builtin_prefetch(at, 0);
    }
  }
}

// Where each frame's targets of a band lie: column j's rows of the band start at
// later + j * stride for frames 13..0 and at first + j * stride for frame 14.
struct BandDrives {
  const Level* later;
  const Level* first;
  std::ptrdiff_t stride;
};

// Planes seen mirrored left to right: their column c is the planes' column W - 1 - c. The band
// kernels run on these as on the planes themselves, so that motion to the left is the run of the
// mirrored picture, mirrored back, without copying either.
template <typename L>
class MirroredViewOf {
 public:
  explicit MirroredViewOf(PlanesViewOf<L> planes) : planes_(planes) {}
  operator MirroredViewOf<const Level>() const requires(!std::is_const_v<L>) {
    return MirroredViewOf<const Level>(planes_);
  }
  PlaneSize size() const { return planes_.size(); }
  int width() const { return planes_.width(); }
  int height() const { return planes_.height(); }
  L* column(int plane, int column) const {
    return planes_.column(plane, planes_.width() - 1 - column);
  }

 private:
  PlanesViewOf<L> planes_;
};
using MirroredView = MirroredViewOf<Level>;
using ConstMirroredView = MirroredViewOf<const Level>;

// How far a column's levels lie from the previous column's.
std::ptrdiff_t columnStride(ConstPlanesView planes) { return planes.height(); }
std::ptrdiff_t columnStride(ConstMirroredView planes) { return -std::ptrdiff_t{planes.height()}; }

// The drive bands of overdrive for rows [row, row + rows) of one plane: OD[S(j)][S(j + s)] and
// OD[S(j)][S(W - 1)] for every column j, `rows` levels a column.
template <typename In>
void computeBandDrives(In source, const LevelTable& drive, int speed, int p, int row, int rows,
                       Level* later, Level* first) {
  const int columns = source.width();
  const Level* entries = drive.entries.data();
  const Level* start = source.column(p, columns - 1) + row;
  int next = speed % columns;
  for (int j = 0; j < columns; ++j) {
    const Level* target = source.column(p, j) + row;
    const Level* following = source.column(p, next) + row;
    driveColumn(entries, target, following, start, later + static_cast<std::size_t>(j) * rows,
                first + static_cast<std::size_t>(j) * rows, rows);
    if (++next == columns) next = 0;
  }
}

// Pass 1 for rows [row, row + rows) of one plane, columns [firstColumn, endColumn): blocks of
// eight rows, then four,
// two and one for the rest. The frames' source columns (x + k s) mod W move on by one column with
// x, so they are kept rather than divided out.
template <typename In, typename Out>
void runBandFrames(In source, const BandDrives& drives, const LevelTable& table, int speed,
                   Out displayed, int p, int row, int rows, int firstColumn, int endColumn) {
  const int columns = source.width();
  const Level* entries = table.entries.data();
  const Level* start = source.column(p, columns - 1) + row;
  int sourceColumn[kFrames];
  for (int k = 0; k < kFrames; ++k) {
    sourceColumn[k] =
        static_cast<int>((firstColumn + static_cast<std::int64_t>(k) * speed) % columns);
  }
  // Each column is a stride of H levels from the next, too far for the processor to foresee the
  // columns that frame 14 (the first to reach a column) and the output reach next: so they are
  // asked for kAhead columns early.
  int aheadSource = static_cast<int>((sourceColumn[kFrames - 1] + kAhead) % columns);
  int aheadLater = static_cast<int>((sourceColumn[kFrames - 2] + kAhead) % columns);
  for (int x = firstColumn; x < endColumn; ++x) {
    prefetchBand(drives.first + static_cast<std::ptrdiff_t>(aheadSource) * drives.stride, rows);
    if (drives.later != drives.first) {
      prefetchBand(drives.later + static_cast<std::ptrdiff_t>(aheadLater) * drives.stride, rows);
    }
    if (x + kAhead < columns) prefetchBand(displayed.column(p, x + kAhead) + row, rows, true);
    if (++aheadSource == columns) aheadSource = 0;
    if (++aheadLater == columns) aheadLater = 0;
    const Level* frame[kFrames];
    for (int k = 0; k < kFrames - 1; ++k) {
      frame[k] = drives.later + static_cast<std::ptrdiff_t>(sourceColumn[k]) * drives.stride;
    }
    frame[kFrames - 1] =
        drives.first + static_cast<std::ptrdiff_t>(sourceColumn[kFrames - 1]) * drives.stride;
    Level* out = displayed.column(p, x) + row;
    int y = 0;
    for (; y + 8 <= rows; y += 8) runBlock<std::uint64_t>(entries, entries, frame, start, out, y);
    if (y + 4 <= rows) {
      runBlock<std::uint32_t>(entries, entries, frame, start, out, y);
      y += 4;
    }
    if (y + 2 <= rows) {
      runBlock<std::uint16_t>(entries, entries, frame, start, out, y);
      y += 2;
    }
    if (y < rows) runBlock<std::uint8_t>(entries, entries, frame, start, out, y);
    for (int k = 0; k < kFrames; ++k) {
      if (++sourceColumn[k] == columns) sourceColumn[k] = 0;
    }
  }
}

// Where the integration of a band has got to: the sums of squares of the whole columns of the
// window, for the next column and for those of a group (integrateBandFractional), and the column
// that enters the window next, x + m wrapped. The integration runs in ranges of columns, each
// taking it on from where the last left it.
struct BandIntegration {
  static constexpr int kCheckedColumns = 8;
  std::int32_t sums[kCheckedColumns + 1][kMaxBandRows];
  int entering;
};

// The window of column 0: the squares of the displayed columns 0 .. m - 1, which must be done.
template <typename In>
void startBandIntegration(In displayed, int m, int p, int row, int rows, BandIntegration& state) {
  std::fill_n(state.sums[0], rows, 0);
  for (int k = 0; k < m; ++k) {
    const Level* column = displayed.column(p, k) + row;
    for (int y = 0; y < rows; ++y) state.sums[0][y] += column[y] * column[y];
  }
  state.entering = m == displayed.width() ? 0 : m;
}

// The perceived level of a window of whole columns: in singles up to ten columns, where they give
// the model's double result for every sum (rounding.h), in double beyond, as defined.
struct SingleRoot {
  float divisor;
  int operator()(std::int32_t sum) const { return perceivedLevel(sum, divisor); }
};
struct DoubleRoot {
  int columns;
  int operator()(std::int32_t sum) const { return perceivedLevelInDouble(sum, columns); }
};

// A window of m whole columns slides right one column at a time, wrapped: its sum of squares
// gains the column that enters and loses the one that leaves, so the cost does not grow with m.
// Integers: at most 1,000 x 255^2, every sum is exact.
template <typename In, typename Out, typename Root>
[[gnu::always_inline]] inline void integrateBandWholeColumns(In displayed, Root root, Out perceived,
                                                             int p, int row, int rows,
                                                             int firstColumn, int endColumn,
                                                             BandIntegration& state) {
  const int columns = displayed.width();
  std::int32_t* __restrict sum = state.sums[0];
  int entering = state.entering;
  int ahead = (entering + kAhead) % columns;
  for (int x = firstColumn; x < endColumn; ++x) {
    prefetchBand(displayed.column(p, ahead) + row, rows);
    if (x + kAhead < columns) prefetchBand(perceived.column(p, x + kAhead) + row, rows, true);
    if (++ahead == columns) ahead = 0;
    const Level* __restrict leaving = displayed.column(p, x) + row;
    const Level* __restrict enters = displayed.column(p, entering) + row;
    Level* __restrict out = perceived.column(p, x) + row;
    for (int y = 0; y < rows; ++y) {
      out[y] = static_cast<Level>(root(sum[y]));
      sum[y] += enters[y] * enters[y] - leaving[y] * leaving[y];
    }
    if (++entering == columns) entering = 0;
  }
  state.entering = entering;
}

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
integrateBandInSingles(ConstPlanesView displayed, int m, PlanesView perceived, int p, int row,
                       int rows, int firstColumn, int endColumn, BandIntegration& state) {
  integrateBandWholeColumns(displayed, SingleRoot{static_cast<float>(m)}, perceived, p, row, rows,
                            firstColumn, endColumn, state);
}

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
integrateBandInSingles(ConstMirroredView displayed, int m, MirroredView perceived, int p, int row,
                       int rows, int firstColumn, int endColumn, BandIntegration& state) {
  integrateBandWholeColumns(displayed, SingleRoot{static_cast<float>(m)}, perceived, p, row, rows,
                            firstColumn, endColumn, state);
}

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
integrateBandInDoubles(ConstPlanesView displayed, int m, PlanesView perceived, int p, int row,
                       int rows, int firstColumn, int endColumn, BandIntegration& state) {
  integrateBandWholeColumns(displayed, DoubleRoot{m}, perceived, p, row, rows, firstColumn,
                            endColumn, state);
}

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
integrateBandInDoubles(ConstMirroredView displayed, int m, MirroredView perceived, int p, int row,
                       int rows, int firstColumn, int endColumn, BandIntegration& state) {
  integrateBandWholeColumns(displayed, DoubleRoot{m}, perceived, p, row, rows, firstColumn,
                            endColumn, state);
}

// A backlight lit for part of the refresh, as integrateFractionalMotion does it: singles, and
// the rows whose root comes within kMargin of a half computed again in double. The margin holds
// for sums past 2^24 too, whose conversion to a single adds one more rounding of 2^-24: the
// root's error stays under 6.2e-5, half of 1/8192. Each column's sums of the whole columns are
// kept for the group, so that a pixel computed again costs one root, not m squares.
template <typename In, typename Out>
[[gnu::always_inline]] inline void integrateBandFractionalIn(
    In displayed, const IntegrationWidth& width, Out perceived, int p, int row, int rows,
    int firstColumn, int endColumn, BandIntegration& state) {
  constexpr int kCheckedColumns = BandIntegration::kCheckedColumns;
  constexpr float kShift = 12582912.0f;  // 1.5 * 2^23: rounds a single to an integer
  constexpr float kMargin = 1.0f / 8192;
  const int columns = displayed.width();
  const float share = static_cast<float>(width.fraction);
  const float inverseWidth = static_cast<float>(1.0 / width.columns);
  auto& sums = state.sums;
  int entering = state.entering;  // the column of the share, x + m wrapped
  for (int group = firstColumn; group < endColumn; group += kCheckedColumns) {
    const int groupEnd = std::min(group + kCheckedColumns, endColumn);
    std::int32_t nearHalf[kMaxBandRows] = {};
    int shareColumn[kCheckedColumns];
    for (int x = group; x < groupEnd; ++x) {
      const int c = x - group;
      shareColumn[c] = entering;
      const Level* __restrict next = displayed.column(p, entering) + row;
      const Level* __restrict leaving = displayed.column(p, x) + row;
      Level* __restrict out = perceived.column(p, x) + row;
      const std::int32_t* __restrict before = sums[c];
      std::int32_t* __restrict after = sums[c + 1];
      for (int y = 0; y < rows; ++y) {
        const float squares =
            static_cast<float>(before[y]) + share * static_cast<float>(next[y] * next[y]);
        const float root = std::sqrt(squares * inverseWidth);
        const float level = (root + kShift) - kShift;
        out[y] = static_cast<Level>(static_cast<int>(level));
        nearHalf[y] |= std::fabs(root - level) > 0.5f - kMargin ? -1 : 0;
        after[y] = before[y] + next[y] * next[y] - leaving[y] * leaving[y];
      }
      if (++entering == columns) entering = 0;
    }
    std::int32_t anyNearHalf = 0;
    for (int y = 0; y < rows; ++y) anyNearHalf |= nearHalf[y];
    if (anyNearHalf) {
      for (int y = 0; y < rows; ++y) {
        if (!nearHalf[y]) continue;
        for (int x = group; x < groupEnd; ++x) {
          const int next = displayed.column(p, shareColumn[x - group])[row + y];
          perceived.column(p, x)[row + y] = static_cast<Level>(fractionalLevelInDouble(
              sums[x - group][y], next * next, width.fraction, width.columns));
        }
      }
    }
    std::copy_n(sums[groupEnd - group], rows, sums[0]);
  }
  state.entering = entering;
}

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
integrateBandFractional(ConstPlanesView displayed, const IntegrationWidth& width,
                        PlanesView perceived, int p, int row, int rows, int firstColumn,
                        int endColumn, BandIntegration& state) {
  integrateBandFractionalIn(displayed, width, perceived, p, row, rows, firstColumn, endColumn,
                            state);
}

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
integrateBandFractional(ConstMirroredView displayed, const IntegrationWidth& width,
                        MirroredView perceived, int p, int row, int rows, int firstColumn,
                        int endColumn, BandIntegration& state) {
  integrateBandFractionalIn(displayed, width, perceived, p, row, rows, firstColumn, endColumn,
                            state);
}

// Pass 2 for columns [firstColumn, endColumn) of one band of one plane, once pass 1 has made
// the band's columns up to endColumn + m (wrapped).
template <typename In, typename Out>
void integrateBand(In displayed, const IntegrationWidth& width, Out perceived, int p, int row,
                   int rows, int firstColumn, int endColumn, BandIntegration& state) {
  if (width.whole == 0) {
    for (int x = firstColumn; x < endColumn; ++x) {
      std::memcpy(perceived.column(p, x) + row, displayed.column(p, x) + row,
                  static_cast<std::size_t>(rows));
    }
  } else if (width.fraction != 0) {
    integrateBandFractional(displayed, width, perceived, p, row, rows, firstColumn, endColumn,
                            state);
  } else if (width.whole <= kSpeedRange.max) {
    integrateBandInSingles(displayed, width.whole, perceived, p, row, rows, firstColumn, endColumn,
                           state);
  } else {
    integrateBandInDoubles(displayed, width.whole, perceived, p, row, rows, firstColumn, endColumn,
                           state);
  }
}

// One chunk: both passes of one band of one plane. With overdrive the band's drives are formed
// first, into memory of the thread's own that later chunks reuse.
template <typename In, typename Out>
void simulateBand(In source, const LevelTable& table, const LevelTable* drive, int speed,
                  const IntegrationWidth& width, Out displayed, Out perceived, int p, int row,
                  int rows) {
  BandDrives drives{source.column(p, 0) + row, source.column(p, 0) + row, columnStride(source)};
  if (drive != nullptr) {
    thread_local std::vector<Level> scratch;
    const std::size_t bandSize = static_cast<std::size_t>(source.width()) * rows;
    if (scratch.size() < 2 * bandSize) scratch.resize(2 * bandSize);
    computeBandDrives(source, *drive, speed, p, row, rows, scratch.data(),
                      scratch.data() + bandSize);
    drives = {scratch.data(), scratch.data() + bandSize, rows};
  }
  // The integration follows the frames a few columns behind, so that it reads the displayed
  // columns from the nearest cache while they are fresh: column x once the frames have made
  // column x + m. The window of column 0 needs columns 0 .. m - 1 first; the last m columns'
  // windows wrap to those.
  constexpr int kStepColumns = 32;
  const int columns = source.width();
  const int m = width.whole;
  BandIntegration state;
  int framesDone = std::min(columns, std::max(m, kStepColumns));
  runBandFrames(source, drives, table, speed, displayed, p, row, rows, 0, framesDone);
  startBandIntegration(displayed, m, p, row, rows, state);
  int integrated = 0;
  for (;;) {
    const int ready = framesDone == columns ? columns : std::max(integrated, framesDone - m);
    integrateBand(displayed, width, perceived, p, row, rows, integrated, ready, state);
    integrated = ready;
    if (integrated == columns) break;
    const int next = std::min(columns, framesDone + kStepColumns);
    runBandFrames(source, drives, table, speed, displayed, p, row, rows, framesDone, next);
    framesDone = next;
  }
}

// Motion down and up, along the columns. The run of the picture with rows and columns exchanged,
// exchanged back, goes column by column: a column of the picture is a row of the exchanged one, so
// each pixel of column x starts at the column's level in row H - 1, frame k drives it towards row
// (y + k s) mod H, and the eye integrates rows y .. y + w, wrapped. Each column is laid out twice
// over in memory of the thread's own, so that every frame's targets and every window of the
// integration are one run of levels whatever the wrap; the frames and the integration then read
// it from the nearest cache. Up is the same on the column read bottom to top, written back so.
struct ColumnScratch {
  std::vector<Level> source;     // the column twice over
  std::vector<Level> later;      // OD[S(y)][S(y + s)], twice over
  std::vector<Level> first;      // OD[S(y)][S(H - 1)], twice over
  std::vector<Level> start;      // S(H - 1) in every row
  std::vector<Level> displayed;  // the displayed column twice over
  std::vector<Level> perceived;  // the perceived column, for up
  std::vector<std::int32_t> sums;
  std::vector<std::int32_t> nearHalf;

  void reserveRows(int rows) {
    const std::size_t one = static_cast<std::size_t>(rows);
    for (auto* levels : {&source, &later, &first, &displayed}) {
      if (levels->size() < 2 * one) levels->resize(2 * one);
    }
    for (auto* levels : {&start, &perceived}) {
      if (levels->size() < one) levels->resize(one);
    }
    if (sums.size() < one) sums.resize(one);
    if (nearHalf.size() < one) nearHalf.resize(one);
  }
};

// The whole rows' sums of squares of every window: rows y .. y + m - 1 of a column laid out twice.
void columnWindowSums(const Level* __restrict doubled, int rows, int m,
                      std::int32_t* __restrict sums) {
  std::int32_t sum = 0;
  for (int k = 0; k < m; ++k) sum += doubled[k] * doubled[k];
  for (int y = 0; y < rows; ++y) {
    sums[y] = sum;
    sum += doubled[y + m] * doubled[y + m] - doubled[y] * doubled[y];
  }
}

// The roots of the sums as integrateBandInSingles and integrateBandInDoubles take them.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
columnRootsInSingles(const std::int32_t* __restrict sums, int rows, float divisor,
                     Level* __restrict out) {
  for (int y = 0; y < rows; ++y) out[y] = static_cast<Level>(perceivedLevel(sums[y], divisor));
}

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
columnRootsInDoubles(const std::int32_t* __restrict sums, int rows, int m, Level* __restrict out) {
  for (int y = 0; y < rows; ++y) {
    out[y] = static_cast<Level>(perceivedLevelInDouble(sums[y], m));
  }
}

// A fractional width as integrateBandFractional computes it: singles, marking the rows whose root
// comes within kMargin of a half, which are then computed again in double.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
columnRootsFractional(const std::int32_t* __restrict sums, const Level* __restrict next, int rows,
                      float share, float inverseWidth, Level* __restrict out,
                      std::int32_t* __restrict nearHalf) {
  constexpr float kShift = 12582912.0f;  // 1.5 * 2^23: rounds a single to an integer
  constexpr float kMargin = 1.0f / 8192;
  for (int y = 0; y < rows; ++y) {
    const float squares =
        static_cast<float>(sums[y]) + share * static_cast<float>(next[y] * next[y]);
    const float root = std::sqrt(squares * inverseWidth);
    const float level = (root + kShift) - kShift;
    out[y] = static_cast<Level>(static_cast<int>(level));
    nearHalf[y] = std::fabs(root - level) > 0.5f - kMargin ? 1 : 0;
  }
}

// Both passes for columns [firstColumn, endColumn) of one plane, moving down, or up when
// `upwards`.
void simulateColumns(ConstPlanesView source, const LevelTable& table, const LevelTable* drive,
                     int speed, const IntegrationWidth& width, bool upwards, PlanesView displayed,
                     PlanesView perceived, int p, int firstColumn, int endColumn) {
  const int rows = source.height();
  const std::size_t rowCount = static_cast<std::size_t>(rows);
  thread_local ColumnScratch scratch;
  scratch.reserveRows(rows);
  Level* doubled = scratch.source.data();
  Level* shown = scratch.displayed.data();
  Level* start = scratch.start.data();
  const Level* entries = table.entries.data();
  const int step = speed % rows;
  const int m = width.whole;
  for (int x = firstColumn; x < endColumn; ++x) {
    const Level* column = source.column(p, x);
    if (upwards) {
      std::reverse_copy(column, column + rows, doubled);
    } else {
      std::memcpy(doubled, column, rowCount);
    }
    std::memcpy(doubled + rows, doubled, rowCount);
    std::fill_n(start, rows, doubled[rows - 1]);
    const Level* laterFrames = doubled;
    const Level* firstFrame = doubled;
    if (drive != nullptr) {
      Level* later = scratch.later.data();
      Level* first = scratch.first.data();
      driveColumn(drive->entries.data(), doubled, doubled + step, start, later, first, rows);
      std::memcpy(later + rows, later, rowCount);
      std::memcpy(first + rows, first, rowCount);
      laterFrames = later;
      firstFrame = first;
    }
    const Level* frame[kFrames];
    for (int k = 0; k < kFrames - 1; ++k) {
      frame[k] = laterFrames + static_cast<std::int64_t>(k) * speed % rows;
    }
    frame[kFrames - 1] = firstFrame + static_cast<std::int64_t>(kFrames - 1) * speed % rows;
    int y = 0;
    for (; y + 8 <= rows; y += 8) runBlock<std::uint64_t>(entries, entries, frame, start, shown, y);
    if (y + 4 <= rows) {
      runBlock<std::uint32_t>(entries, entries, frame, start, shown, y);
      y += 4;
    }
    if (y + 2 <= rows) {
      runBlock<std::uint16_t>(entries, entries, frame, start, shown, y);
      y += 2;
    }
    if (y < rows) runBlock<std::uint8_t>(entries, entries, frame, start, shown, y);
    std::memcpy(shown + rows, shown, rowCount);

    Level* shownOut = displayed.column(p, x);
    Level* seenOut = perceived.column(p, x);
    Level* seen = upwards ? scratch.perceived.data() : seenOut;
    if (m == 0) {
      std::memcpy(seen, shown, rowCount);
    } else {
      std::int32_t* sums = scratch.sums.data();
      columnWindowSums(shown, rows, m, sums);
      if (width.fraction != 0) {
        std::int32_t* nearHalf = scratch.nearHalf.data();
        columnRootsFractional(sums, shown + m, rows, static_cast<float>(width.fraction),
                              static_cast<float>(1.0 / width.columns), seen, nearHalf);
        for (int r = 0; r < rows; ++r) {
          if (!nearHalf[r]) continue;
          const int next = shown[r + m];
          seen[r] = static_cast<Level>(
              fractionalLevelInDouble(sums[r], next * next, width.fraction, width.columns));
        }
      } else if (m <= kSpeedRange.max) {
        columnRootsInSingles(sums, rows, static_cast<float>(m), seen);
      } else {
        columnRootsInDoubles(sums, rows, m, seen);
      }
    }
    if (upwards) {
      std::reverse_copy(shown, shown + rows, shownOut);
      std::reverse_copy(seen, seen + rows, seenOut);
    } else {
      std::memcpy(shownOut, shown, rowCount);
    }
  }
}

// Columns a chunk of the motion down or up: enough chunks that the threads finish together.
constexpr int kColumnChunkColumns = 64;

void requireModelSpeed(int speed, int width) {
  if (!kModelSpeedRange.contains(speed) || speed > width) {
    throw std::invalid_argument(speedProblem(speed, width));
  }
}

// Nothing is allocated for a run that would be refused.
void requireRunnable(ConstPlanesView source, int speed) {
  if (source.empty()) {
    throw std::invalid_argument("the source planes are empty");
  }
  requireModelSpeed(speed, source.width());
}

void requireRunnable(ConstPlanesView source, int speed, Direction direction) {
  if (source.empty()) {
    throw std::invalid_argument("the source planes are empty");
  }
  const std::string problem = speedProblem(speed, source.width(), source.height(), direction);
  if (!problem.empty()) throw std::invalid_argument(problem);
}

// The machine's helpers for a run of `threads`, unless another run holds them; then a helper of
// the run's own if one is free. `threads` becomes the threads that the run has.
WorkSharingPool::Lease leaseHelpers(int& threads) {
  WorkSharingPool::Lease sharing;
  if (threads > 2) sharing = WorkSharingPool::machine().lease();
  if (!sharing && threads > 1) sharing = WorkSharingPool::shared().lease();
  threads = sharing ? std::min(threads, sharing.get()->helpers() + 1) : 1;
  return sharing;
}

// chunk(i) for every i < chunks on the run's threads, the progress told on the calling thread.
void runChunksOfRun(const WorkSharingPool::Lease& sharing, int threads, int chunks,
                    const MotionProgress* progress, const std::function<void(int)>& chunk) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> done{0};
  int reported = 0;  // the caller's last report; only the caller writes it
  auto counted = [&](int i) {
    chunk(i);
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    if (progress != nullptr && *progress && std::this_thread::get_id() == caller) {
      (*progress)(finished, chunks);
      reported = finished;
    }
  };
  if (threads > 1) {
    sharing.get()->run(chunks, counted, threads - 1);
  } else {
    for (int i = 0; i < chunks; ++i) counted(i);
  }
  // The helpers may have taken the last chunks, or all of them while the caller waited for a
  // core: the caller says that the run is done.
  if (progress != nullptr && *progress && reported < chunks) (*progress)(chunks, chunks);
}

// Both passes over planes of any size: at the window's size and speeds through its own kernels,
// on two threads at most, else in bands of rows (chunks of columns for motion down and up) on up
// to `threads` threads, as many as are free.
void simulatePlanes(ConstPlanesView source, const LevelTable& table, int speed,
                    PlanesView displayed, PlanesView perceived, double dutyPercent,
                    const LevelTable* driveTable, const MotionProgress* progress, int threads,
                    Direction direction = Direction::Right,
                    const LevelTable* firstFrameTable = nullptr, int overdrivePercent = -1) {
  requireRunnable(source, speed, direction);
  if (displayed.size() != source.size() || perceived.size() != source.size()) {
    throw std::invalid_argument("the displayed and perceived planes must have the source's size");
  }
  const IntegrationWidth width = IntegrationWidth::of(speed, dutyPercent);
  if (direction == Direction::Right && source.size() == kWindowPlaneSize &&
      kSpeedRange.contains(speed)) {
    // A helper of the run's own, unless every one is helping another run already: the window's
    // jobs are a few microseconds, too short to wake more than one.
    const WorkSharingPool::Lease sharing =
        threads > 1 ? WorkSharingPool::shared().lease() : WorkSharingPool::Lease();
    // The window's own kernels give the same bytes, faster: their chunks of columns keep both
    // threads busy where two bands of 50 rows would not.
    const ConstWindowPlanes in{source.data()};
    const WindowPlanes shown{displayed.data()};
    const WindowPlanes seen{perceived.data()};
    if (sharing) {
      simulateWindowPlanes(in, table, speed, shown, seen, dutyPercent, driveTable, firstFrameTable,
                           overdrivePercent, *sharing.get());
    } else {
      simulateWindowPlanesOnOneThread(in, table, speed, shown, seen, dutyPercent, driveTable,
                                      firstFrameTable, overdrivePercent);
    }
    if (progress != nullptr && *progress) (*progress)(1, 1);
    return;
  }
  const WorkSharingPool::Lease sharing = leaseHelpers(threads);
  const bool vertical = isVertical(direction);
  const int bandRows = bandRowsFor(source.height(), threads);
  const int bands = vertical ? (source.width() + kColumnChunkColumns - 1) / kColumnChunkColumns
                             : (source.height() + bandRows - 1) / bandRows;
  const int chunks = PlanesView::kPlanes * bands;
  runChunksOfRun(sharing, threads, chunks, progress, [&](int i) {
    const int p = i / bands;
    if (vertical) {
      const int first = i % bands * kColumnChunkColumns;
      simulateColumns(source, table, driveTable, speed, width, direction == Direction::Up,
                      displayed, perceived, p, first,
                      std::min(source.width(), first + kColumnChunkColumns));
    } else {
      const int row = i % bands * bandRows;
      const int rows = std::min(bandRows, source.height() - row);
      if (direction == Direction::Left) {
        simulateBand(ConstMirroredView(source), table, driveTable, speed, width,
                     MirroredView(displayed), MirroredView(perceived), p, row, rows);
      } else {
        simulateBand(source, table, driveTable, speed, width, displayed, perceived, p, row, rows);
      }
    }
  });
}

// Rows a band of all three planes whose source and results move through a BandTransfer: bands
// enough that every thread has about kBandsPerThread, of kMinBandRows rows at least, and few
// enough that the band's nine planes (source, displayed and perceived) stay in a core's cache.
constexpr std::int64_t kTransferBandBytes = 1 << 20;
int transferBandRowsFor(PlaneSize size, int threads) {
  const int bands = std::max(threads, 1) * kBandsPerThread;
  const int share = (size.height + bands - 1) / bands;
  const int rows = std::clamp((share + 7) / 8 * 8, kMinBandRows, kMaxBandRows);
  const std::int64_t bandBytes = 3 * std::int64_t{PlanesView::kPlanes} * size.width;
  const int fitting = static_cast<int>(std::max<std::int64_t>(kTransferBandBytes / bandBytes, 8));
  return std::min({rows, std::max(kMinBandRows, fitting / 8 * 8), (size.height + 7) / 8 * 8});
}

// The planes of one band of a transfer, the thread's own and kept for its next band.
struct TransferBand {
  std::vector<Level> source, displayed, perceived;

  void reserve(std::size_t levels) {
    for (auto* planes : {&source, &displayed, &perceived}) {
      if (planes->size() < levels) planes->resize(levels);
    }
  }
};

}  // namespace

void SimulateMotion(ConstPlanesView source, const LevelTable& table, int speed,
                    PlanesView displayed, PlanesView perceived, double dutyPercent,
                    const LevelTable* driveTable, const MotionProgress& progress, int threads,
                    const LevelTable* firstFrameTable, int overdrivePercent) {
  simulatePlanes(source, table, speed, displayed, perceived, dutyPercent, driveTable, &progress,
                 threads, Direction::Right, firstFrameTable, overdrivePercent);
}

void SimulateMotionInBands(PlaneSize size, const BandTransfer& transfer, const LevelTable& table,
                           int speed, double dutyPercent, const LevelTable* driveTable,
                           const MotionProgress& progress, int threads) {
  if (size.pixels() == 0) throw std::invalid_argument("the source planes are empty");
  requireModelSpeed(speed, size.width);
  const IntegrationWidth width = IntegrationWidth::of(speed, dutyPercent);
  const WorkSharingPool::Lease sharing = leaseHelpers(threads);
  const int bandRows = transferBandRowsFor(size, threads);
  const int bands = (size.height + bandRows - 1) / bandRows;
  runChunksOfRun(sharing, threads, bands, &progress, [&](int band) {
    const int row = band * bandRows;
    const int rows = std::min(bandRows, size.height - row);
    const PlaneSize bandSize{size.width, rows};
    thread_local TransferBand planes;
    planes.reserve(static_cast<std::size_t>(PlanesView::kPlanes) * bandSize.pixels());
    const PlanesView source(planes.source.data(), bandSize);
    const PlanesView displayed(planes.displayed.data(), bandSize);
    const PlanesView perceived(planes.perceived.data(), bandSize);
    transfer.load(row, rows, source);
    for (int p = 0; p < PlanesView::kPlanes; ++p) {
      simulateBand(ConstPlanesView(source), table, driveTable, speed, width, displayed, perceived,
                   p, 0, rows);
    }
    transfer.store(row, rows, displayed, perceived);
  });
}

void SimulateMotionInDirection(Direction direction, ConstPlanesView source, const LevelTable& table,
                               int speed, PlanesView displayed, PlanesView perceived,
                               double dutyPercent, const LevelTable* driveTable,
                               const MotionProgress& progress, int threads) {
  simulatePlanes(source, table, speed, displayed, perceived, dutyPercent, driveTable, &progress,
                 threads, direction);
}

void SimulateMotionOnOneThread(ConstPlanesView source, const LevelTable& table, int speed,
                               PlanesView displayed, PlanesView perceived, double dutyPercent,
                               const LevelTable* driveTable, const LevelTable* firstFrameTable,
                               int overdrivePercent) {
  simulatePlanes(source, table, speed, displayed, perceived, dutyPercent, driveTable, nullptr, 1,
                 Direction::Right, firstFrameTable, overdrivePercent);
}

void IntegrateMotion(const ColourPlanes& displayed, int speed, double dutyPercent,
                     ColourPlanes& perceived) {
  requireSpeed(speed);
  const IntegrationWidth width = IntegrationWidth::of(speed, dutyPercent);
  for (int p = 0; p < ColourPlanes::kPlanes; ++p) {
    integrate({displayed.levels.data()}, width, {perceived.levels.data()}, p, 0, kColumns);
  }
}

}  // namespace tftsim

namespace tftsim {

void SimulateMotion(const PicturePlanes& source, const LevelTable& table, int speed,
                    PicturePlanes& displayed, PicturePlanes& perceived, double dutyPercent,
                    const LevelTable* driveTable, const MotionProgress& progress, int threads) {
  requireRunnable(source, speed);
  if (displayed.size() != source.size()) displayed = PicturePlanes(source.size());
  if (perceived.size() != source.size()) perceived = PicturePlanes(source.size());
  SimulateMotion(ConstPlanesView(source), table, speed, PlanesView(displayed),
                 PlanesView(perceived), dutyPercent, driveTable, progress, threads);
}

void SimulateMotionOnOneThread(const PicturePlanes& source, const LevelTable& table, int speed,
                               PicturePlanes& displayed, PicturePlanes& perceived,
                               double dutyPercent, const LevelTable* driveTable) {
  requireRunnable(source, speed);
  if (displayed.size() != source.size()) displayed = PicturePlanes(source.size());
  if (perceived.size() != source.size()) perceived = PicturePlanes(source.size());
  SimulateMotionOnOneThread(ConstPlanesView(source), table, speed, PlanesView(displayed),
                            PlanesView(perceived), dutyPercent, driveTable);
}

}  // namespace tftsim
