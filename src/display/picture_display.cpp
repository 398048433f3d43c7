#include "picture_display.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/colour_planes.h"
#include "core/simulation_state.h"
#include "display_state.h"
#include "frame_layout.h"
#include "pictures/bmp_reader.h"
#include "pictures/planes_transfer.h"

namespace tftsim {
namespace {

// The notice covers the bottom row.
constexpr int kNoticeWidth = kStaticCopies * kCellWidth;
constexpr QRect kNoticeRect{0, 0, kNoticeWidth, kCellRect.height()};

std::string pictureFileName(int pictureNumber) { return std::to_string(pictureNumber) + ".bmp"; }

void setPaused(bool paused) noexcept {
  DisplayState.Running = !paused;
  DisplayState.RedrawNeeded = true;
}

}  // namespace

PictureDisplay::PictureDisplay(DisplayArea& area) : area_(area) {}

PictureDisplay::~PictureDisplay() noexcept = default;

void PictureDisplay::CreatePictureSurfaces() {
  for (int slot : {1, 0}) {
    Surfaces[slot].reset();
    auto surface = std::make_unique<PictureSurface>();
    surface->setSize(kCellRect.width(), kCellRect.height());
    // After the size, so that it applies to later re-allocations only.
    surface->setSystemMemory(true);
    surface->fill(0);
    Surfaces[slot] = std::move(surface);
  }
  // New surfaces are black: they hold no picture.
  pictureStatus_.shownPicture.reset();
  pictureStatus_.shownOwnPicture.clear();
}

void PictureDisplay::releasePictureSurfaces() noexcept {
  for (int slot : {0, 1}) {
    Surfaces[slot].reset();
  }
  // Drawn again at the next load that finds no picture.
  notice_.reset();
  noticeText_.clear();
}

namespace {

// The cell of source at (x, rowY), turned round within its 100 rows: its row r at rowY +
// (r + down) mod 100, down being 0..99.
void copyTurnedDown(PictureSurface& back, int x, int rowY, int down, const PictureSurface* source) {
  const int rows = kCellRect.height();
  back.copyFrom(x, rowY + down, QRect(0, 0, kCellWidth, rows - down), source);
  if (down > 0) {
    back.copyFrom(x, rowY, QRect(0, rows - down, kCellWidth, down), source);
  }
}

// The middle row's copies of the perceived picture, shifted across or down; the columns or rows
// the shift uncovers show the picture's own far side, as the picture repeats.
void copyShifted(PictureSurface& back, RowShift shift, const PictureSurface* result) {
  const int rows = kCellRect.height();
  if (shift.down != 0) {
    const int down = (shift.down % rows + rows) % rows;
    for (int i = 0; i < kStaticCopies; ++i) {
      copyTurnedDown(back, kCellWidth * i, kMiddleRowY, down, result);
    }
    return;
  }
  // Right of the offset, the copies start there and the one before fills the left edge; left of
  // it, the one after fills the right edge.
  back.copyFrom(shift.across + (shift.across > 0 ? -kCellWidth : kStaticCopies * kCellWidth),
                kMiddleRowY, kCellRect, result);
  for (int i = 0; i < kStaticCopies; ++i) {
    back.copyFrom(kCellWidth * i + shift.across, kMiddleRowY, kCellRect, result);
  }
}

}  // namespace

void PictureDisplay::tick() noexcept {
  DisplayStateRecord& state = DisplayState;
  if (state.Busy || !area_.canDraw()) {
    return;
  }
  const std::int32_t speed = SimulationState.Speed;
  const Direction direction = SimulationState.MotionDirection;
  PictureSurface& back = area_.backSurface();
  const PictureSurface* source = Surfaces[0].get();
  const PictureSurface* result = Surfaces[1].get();
  if (state.RedrawNeeded) {
    for (int i = 0; i < kStaticCopies; ++i) {
      const int x = kCellWidth * i;
      back.copyFrom(x, kBottomRowY, kCellRect, source);
      if (!state.Running) {
        back.copyFrom(x, kMiddleRowY, kCellRect, source);
      }
    }
    if (state.Running) {
      copyShifted(back, middleRowShift(speed, direction), result);
    }
    // Nothing while there is no notice.
    back.copyFrom(0, kBottomRowY, kNoticeRect, notice_.get());
  }
  state.RedrawNeeded = false;
  if (state.Running) {
    if (isVertical(direction)) {
      for (int i = 0; i < kStaticCopies; ++i) {
        copyTurnedDown(back, kCellWidth * i, kTopRowY, state.VerticalPosition, source);
      }
      state.VerticalPosition = nextVerticalPosition(state.VerticalPosition, speed, direction);
    } else {
      for (std::int32_t& position : state.CopyPositions) {
        back.copyFrom(position, kTopRowY, kCellRect, source);
        position = direction == Direction::Left ? retreatedCopyPosition(position, speed)
                                                : advancedCopyPosition(position, speed);
      }
    }
  }
  area_.present();
}

void PictureDisplay::pausePressedByMouse() noexcept { setPaused(true); }

void PictureDisplay::pauseReleasedByMouse() noexcept { setPaused(false); }

void PictureDisplay::pausePressedByKey() noexcept { setPaused(true); }

void PictureDisplay::pauseReleasedByKey() noexcept { setPaused(false); }

void PictureDisplay::LoadSourcePicture() {
  PictureSurface* source = Surfaces[0].get();
  if (source == nullptr) {
    // The area never initialised: there is no picture to show or to read back.
    return;
  }
  if (ownPicture_) {
    loadOwnPicture(*source);
    return;
  }
  // Reading is all a viewer needs: a read-only picture is shown like any other. A missing file,
  // one without read access, and anything but a regular file (a folder, a named pipe that would
  // block the window, a device that never ends) is skipped without a word.
  const std::string fileName = pictureFileName(SimulationState.PictureNumber);
  pictureStatus_.fileName = fileName;
  std::error_code noFolder;
  pictureStatus_.folder = std::filesystem::current_path(noFolder).string();
  pictureStatus_.problem.clear();
  std::optional<QImage> picture;
  try {
    picture = readRegularBmpFile(fileName);
  } catch (const std::exception& error) {
    pictureStatus_.outcome = SourcePictureStatus::Outcome::CannotBeRead;
    pictureStatus_.problem = error.what();
    throw;
  }
  // A file of no pixels (an empty one) leaves the surface as it was, as a missing one does.
  if (picture && !picture->isNull()) {
    // Every row and the model take the same cell: white where a smaller picture does not reach,
    // as the planes have it.
    source->placePicture(*picture, colourValue(255, 255, 255));
    pictureStatus_.outcome = SourcePictureStatus::Outcome::Loaded;
    pictureStatus_.shownPicture = SimulationState.PictureNumber;
    pictureStatus_.shownOwnPicture.clear();
  } else {
    pictureStatus_.outcome = SourcePictureStatus::Outcome::NotFound;
  }
  updateNotice();
  readPlanes(source->canvas(), SourcePlanes);
}

void PictureDisplay::loadOwnPicture(PictureSurface& source) {
  const std::filesystem::path path(ownPicture_->path);
  pictureStatus_.fileName = path.filename().string();
  pictureStatus_.folder = path.parent_path().string();
  pictureStatus_.problem.clear();
  source.placePicture(ownPicture_->picture, colourValue(255, 255, 255));
  pictureStatus_.outcome = SourcePictureStatus::Outcome::Loaded;
  pictureStatus_.shownPicture.reset();
  pictureStatus_.shownOwnPicture = ownPicture_->path;
  updateNotice();
  readPlanes(source.canvas(), SourcePlanes);
}

void PictureDisplay::useOwnPicture(OwnPicture picture) { ownPicture_ = std::move(picture); }

void PictureDisplay::useSamplePictures() { ownPicture_.reset(); }

std::string PictureDisplay::shownPictureName() const {
  if (!pictureStatus_.shownOwnPicture.empty()) {
    return std::filesystem::path(pictureStatus_.shownOwnPicture).filename().string();
  }
  return pictureFileName(shownPictureNumber());
}

void PictureDisplay::updateNotice() {
  if (pictureStatus_.showsAPicture()) {
    noticeText_.clear();
    notice_.reset();
    return;
  }
  const QString text =
      QStringLiteral(
          "No picture yet: the window shows 1.bmp to 10.bmp (BMP files of 200 x 100 pixels)\n"
          "from the folder %1\nPut them there, or start tftsim in a folder that holds them.")
          .arg(QFile::decodeName(QByteArray::fromStdString(pictureStatus_.folder)));
  if (text == noticeText_) {
    return;
  }
  // Drawn here, once, so that the frame tick only copies it.
  QImage drawn(kNoticeRect.size(), QImage::Format_RGB32);
  drawn.fill(Qt::black);
  {
    QPainter painter(&drawn);
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(drawn.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
  }
  auto surface = std::make_unique<PictureSurface>();
  surface->setSize(drawn.width(), drawn.height());
  surface->placePicture(drawn, 0);
  notice_ = std::move(surface);
  noticeText_ = text;
}

int PictureDisplay::shownPictureNumber() const {
  return pictureStatus_.shownPicture.value_or(SimulationState.PictureNumber);
}

void PictureDisplay::StoreResultPicture() {
  if (PictureSurface* result = Surfaces[1].get()) {
    // The same pixels as writePlanes through the canvas, at a tenth of the time.
    result->storePlanes(PerceivedPlanes);
  }
}

}  // namespace tftsim
