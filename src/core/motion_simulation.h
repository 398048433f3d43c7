#pragma once

// The frame sequence and the motion integration (docs/model.md#the-frame-sequence,
// docs/model.md#the-motion-integration, docs/model.md#the-backlight-duty).
//
// Pass 1 drives every pixel through fifteen frames k = 14 down to 0 of the picture moving right by
// `speed` columns per frame: each pixel of a row starts at the row's source level in column 199
// and in frame k is driven towards the source level of column x + k * speed (wrapped into
// 0..199), one table step per frame. With an overdrive controller (drive_table.h) the panel is
// driven to OD[target][previous target] instead, the previous target of frame 14 being the start
// level: level = table[OD[target][previous]][level]. Pass 2 takes, for each pixel, the root mean
// square of the displayed levels of its own column and the speed - 1 columns to its right
// (wrapped), rounded with halves to the even neighbour. Planes and rows never mix, and pass 1 never
// mixes columns, so its columns may run in any order and on any thread; pass 2 starts once pass 1
// is done.
//
// With a backlight duty below 100 % the eye integrates over w = speed * duty / 100 columns
// (integration_width.h): the m whole columns x .. x+m-1 and a share f of column x+m, so
// S = sum of D(x+k)^2 + f * D(x+m)^2 and the level is the root of S / w, rounded in double with
// halves to even; below one column (m = 0) it is D(x) itself. Where f is 0 this is the model's own
// integration over m columns, and the same code computes it, so a duty of 100 % gives exactly the
// model's result.

#include <functional>

#include "band_transfer.h"
#include "colour_planes.h"
#include "direction.h"
#include "integration_width.h"
#include "picture_planes.h"
#include "planes_view.h"
#include "transition_table.h"

namespace tftsim {

/// Told of the chunks of a run done so far, of how many, on the calling thread as they finish.
using MotionProgress = std::function<void(int done, int total)>;

// Planes of any size W x H: the same passes with every column index wrapped modulo W, the start
// level that of column W - 1, and a speed of 1..1000 and at most W (kModelSpeedRange; others are
// refused with std::invalid_argument). The integration's cost does not grow with the speed. At
// 200 x 100 and the window's speeds the window's own kernels run, column chunks shared by two
// threads; elsewhere bands of rows shared by up to the machine's hardware threads. The duty, over 0
// and at most 100 percent, is the share of each refresh that the backlight is lit; the drive table
// is the overdrive controller's (none: the panel is driven to the targets themselves). The model is
// run through the engine (engine.h); these are its kernels.

/// Both passes, on up to `threads` threads (the caller and the helpers that are free); the
/// displayed and perceived planes must have the source's size. Progress, when given, is told of
/// the work done on the calling thread, last of the whole. With a drive table, the first frame's
/// composed table of it and of `table` (firstFrameTableFor, drive_table.h), when given, spares the
/// window's planes half of the drives; any other table there gives wrong levels. So does an
/// overdrive other than the drive table's: given (0..400), the window's planes compute their
/// drives rather than look them up (drive_levels.h); -1 when it is not known.
void SimulateMotion(ConstPlanesView source, const LevelTable& table, int speed,
                    PlanesView displayed, PlanesView perceived, double dutyPercent = kFullDuty,
                    const LevelTable* driveTable = nullptr, const MotionProgress& progress = {},
                    int threads = 2, const LevelTable* firstFrameTable = nullptr,
                    int overdrivePercent = -1);

/// The same for a picture moving in a direction (direction.h): right is SimulateMotion itself;
/// down and up take a speed of at most the height, not the width.
void SimulateMotionInDirection(Direction direction, ConstPlanesView source, const LevelTable& table,
                               int speed, PlanesView displayed, PlanesView perceived,
                               double dutyPercent = kFullDuty,
                               const LevelTable* driveTable = nullptr,
                               const MotionProgress& progress = {}, int threads = 2);

/// The same for a picture of `size` moving right whose source and results move through
/// `transfer` (band_transfer.h), a band of rows of every plane at a time: the same levels. The
/// transfer's load and store run on the run's threads, each band's on the thread that runs it.
void SimulateMotionInBands(PlaneSize size, const BandTransfer& transfer, const LevelTable& table,
                           int speed, double dutyPercent = kFullDuty,
                           const LevelTable* driveTable = nullptr,
                           const MotionProgress& progress = {}, int threads = 2);

/// The same on the calling thread alone.
void SimulateMotionOnOneThread(ConstPlanesView source, const LevelTable& table, int speed,
                               PlanesView displayed, PlanesView perceived,
                               double dutyPercent = kFullDuty,
                               const LevelTable* driveTable = nullptr,
                               const LevelTable* firstFrameTable = nullptr,
                               int overdrivePercent = -1);

/// The same over planes of any size whose results are given the source's size first.
void SimulateMotion(const PicturePlanes& source, const LevelTable& table, int speed,
                    PicturePlanes& displayed, PicturePlanes& perceived,
                    double dutyPercent = kFullDuty, const LevelTable* driveTable = nullptr,
                    const MotionProgress& progress = {}, int threads = 2);
void SimulateMotionOnOneThread(const PicturePlanes& source, const LevelTable& table, int speed,
                               PicturePlanes& displayed, PicturePlanes& perceived,
                               double dutyPercent = kFullDuty,
                               const LevelTable* driveTable = nullptr);

/// Pass 2 alone, for the window's planes on the calling thread: the displayed planes into the
/// perceived planes at a speed (1..10) and a duty.
void IntegrateMotion(const ColourPlanes& displayed, int speed, double dutyPercent,
                     ColourPlanes& perceived);

/// SourcePlanes, TransitionTable and SimulationState's Speed, DutyPercent and OverdrivePercent
/// into DisplayedPlanes and PerceivedPlanes, through the engine (engine.h).
void SimulateMotion();

}  // namespace tftsim
