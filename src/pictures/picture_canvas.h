#pragma once

#include "colour_value.h"

namespace tftsim {

/// Single-pixel access to a picture, in colour values. Reading outside the picture gives
/// kInvalidColour; writing outside it changes nothing.
class PictureCanvas {
 public:
  virtual ~PictureCanvas();
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual ColourValue pixel(int x, int y) const = 0;
  virtual void setPixel(int x, int y, ColourValue colour) = 0;
};

}  // namespace tftsim
