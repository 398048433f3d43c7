#pragma once

// The source picture of a run: a file or standard input read once, in any format
// (picture_reader.h), fitted to the size the model works at as the fit asks (the window's
// 200 x 100, another size, or the picture's own), and taken into the planes.

#include <QSize>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/colour_planes.h"
#include "core/error.h"
#include "core/picture_planes.h"
#include "picture_fit.h"

namespace tftsim {

/// A source picture that cannot be read or fitted. The message names it, as a program's one line
/// says it: "cannot read photo.png: JPEG image is truncated".
class SourcePictureError : public Error {
 public:
  using Error::Error;
  SourcePictureError(const std::string& message, std::string cause)
      : Error(message), cause_(std::move(cause)) {}
  /// What is wrong, without the name: "JPEG image is truncated"; empty where only the message
  /// says it.
  const std::string& cause() const noexcept { return cause_; }

 private:
  std::string cause_;
};

/// How messages name the input: "standard input" for "-", the name as given otherwise.
std::string inputName(const std::string& input);

/// The size the model works at: a given size, or none for the picture's own ("native").
struct ModelSize {
  std::optional<PlaneSize> given = kWindowPlaneSize;

  /// The size for a picture of this size.
  PlaneSize of(QSize picture) const {
    return given ? *given : PlaneSize{picture.width(), picture.height()};
  }
};

struct SourcePicture {
  PicturePlanes planes;               // as the model uses the picture
  QSize size;                         // of the picture as read
  std::vector<std::string> warnings;  // what the decoder reported of a picture it still decoded
  int frames = 1;                     // of an animation, whose first frame the planes hold
};

/// Reads the input ("-" for standard input) into planes of the model's size, a large picture on
/// the threads of the engine's runs (Engine::threads). Throws
/// SourcePictureError, also when the picture's own size is beyond the model's limits
/// (picture_planes.h).
SourcePicture readSourcePicture(const std::string& input, PictureFit fit,
                                ModelSize size = ModelSize{});

}  // namespace tftsim
