#pragma once

// The source picture of a run: a file or standard input read once, in any format
// (picture_reader.h), fitted to the model's 200 x 100 pixels as the fit asks, and taken into the
// planes.

#include <QImage>
#include <QSize>
#include <string>
#include <utility>
#include <vector>

#include "core/colour_planes.h"
#include "core/error.h"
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

struct SourcePicture {
  ColourPlanes planes;                // as the model uses the picture
  QSize size;                         // of the picture as read
  std::vector<std::string> warnings;  // what the decoder reported of a picture it still decoded
  int frames = 1;                     // of an animation, whose first frame the planes hold
  QImage fitted;                      // 200 x 100 (TopLeft: as read), Format_RGB32, as fitted
};

/// Reads the input ("-" for standard input) into planes. Throws SourcePictureError.
SourcePicture readSourcePicture(const std::string& input, PictureFit fit);

}  // namespace tftsim
