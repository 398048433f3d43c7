#pragma once

// The display: the two picture surfaces, the frame tick that composes the three rows on the
// display area's back surface, the Pause handlers and the two picture transfers of the
// recompute sequences. It works on the program-wide SimulationState and planes, and on the
// display's own flags and copy positions (display_state.h).
//
// A LiveDisplay owns one, beside its display area, and wires it (live_display.h):
//   area's initialise event -> the owner's start-up sequence, which ends with
//                              CreatePictureSurfaces() and recomputeWithPictureWhileBusy(display)
//   area's finalise event   -> releasePictureSurfaces()
//   frame timer's tick      -> tick()
// The main window feeds its Pause button's events to pausePressedByMouse() and the others
// through PauseButtonEvents. The area must outlive the display; finalise the area before the
// display goes.

#include <QImage>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/recompute.h"
#include "platform/display_area.h"
#include "platform/picture_surface.h"

namespace tftsim {

/// What the last LoadSourcePicture asked for and found, and which file the source surface shows:
/// a picture that cannot be loaded leaves the previous one in place, without a word in the window.
struct SourcePictureStatus {
  enum class Outcome { NotLoadedYet, Loaded, NotFound, CannotBeRead };
  Outcome outcome = Outcome::NotLoadedYet;
  /// "N.bmp" of the last load, and the folder it was looked for in.
  std::string fileName;
  std::string folder;
  /// Why a file that was found cannot be read (CannotBeRead).
  std::string problem;
  /// The number of the picture whose pixels the source surface holds; none while it is black or
  /// holds an own picture.
  std::optional<int> shownPicture;
  /// The path of the own picture whose pixels the source surface holds; empty otherwise.
  std::string shownOwnPicture;

  /// Whether the source surface holds a picture at all.
  bool showsAPicture() const { return shownPicture || !shownOwnPicture.empty(); }
};

/// A picture of the user's own, already read and fitted to the model's 200 x 100 pixels.
struct OwnPicture {
  std::string path;  // as it was read, absolute
  QImage picture;    // 200 x 100, Format_RGB32
};

class PictureDisplay final : public PictureTransfers {
 public:
  explicit PictureDisplay(DisplayArea& area);
  ~PictureDisplay() noexcept override;
  PictureDisplay(const PictureDisplay&) = delete;
  PictureDisplay& operator=(const PictureDisplay&) = delete;

  /// [0] the source picture, [1] the simulated picture; null while the area's surfaces are not
  /// initialised. Changed only by CreatePictureSurfaces and releasePictureSurfaces.
  std::array<std::unique_ptr<PictureSurface>, 2> Surfaces;

  /// Slot 1, then slot 0: releases what it holds and puts a new 200 x 100 black surface there.
  /// Throws "Surface cannot be made"; the slot is then empty.
  void CreatePictureSurfaces();
  /// Slot 0, then slot 1: releases what it holds; and the notice.
  void releasePictureSurfaces() noexcept;

  /// One frame tick. Nothing at all while Busy or while the area cannot draw; otherwise the
  /// middle and bottom rows if RedrawNeeded, clears it, moves the top row while Running and
  /// presents. Allocates nothing.
  void tick() noexcept;

  /// Pause: a press pauses, a release resumes; each also asks for the static rows.
  void pausePressedByMouse() noexcept;
  void pauseReleasedByMouse() noexcept;
  void pausePressedByKey() noexcept;
  void pauseReleasedByKey() noexcept;

  /// "N.bmp" for PictureNumber N, from the current directory, into Surfaces[0] if it can be
  /// opened for reading: its top-left 200 x 100 pixels, white where a smaller picture does not
  /// reach; then SourcePlanes from Surfaces[0] in every case. A picture that cannot be decoded
  /// throws and changes nothing. While an own picture is in use, that picture instead.
  void LoadSourcePicture() override;
  /// PerceivedPlanes into Surfaces[1].
  void StoreResultPicture() override;

  /// An own picture in place of N.bmp from the next LoadSourcePicture on, until
  /// useSamplePictures().
  void useOwnPicture(OwnPicture picture);
  void useSamplePictures();
  /// The own picture in use; none while the display loads N.bmp.
  const std::optional<OwnPicture>& ownPicture() const { return ownPicture_; }

  /// The number of the picture that the source surface holds, which the simulated picture was
  /// computed from: the last picture that loaded, however the Picture slider has moved since (a
  /// missing picture keeps the previous one). PictureNumber while none has ever loaded.
  int shownPictureNumber() const;
  /// The file name of what the source surface holds: "N.bmp" as shownPictureNumber says, or the
  /// own picture's name without its folder ("photo.jpg").
  std::string shownPictureName() const;

  /// Recorded by LoadSourcePicture and CreatePictureSurfaces; read only when someone asks.
  const SourcePictureStatus& sourcePictureStatus() const { return pictureStatus_; }

  /// What the bottom row says, in place of the black picture, while no picture has loaded since
  /// LoadSourcePicture last looked for one: which files it looks for and in which folder. Empty
  /// otherwise.
  const QString& notice() const { return noticeText_; }

 private:
  void updateNotice();

  void loadOwnPicture(PictureSurface& source);

  DisplayArea& area_;
  SourcePictureStatus pictureStatus_;
  std::optional<OwnPicture> ownPicture_;
  QString noticeText_;
  // The notice drawn once, for the frame tick to copy; null while there is none.
  std::unique_ptr<PictureSurface> notice_;
};

}  // namespace tftsim
