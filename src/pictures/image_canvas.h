#pragma once

#include <QImage>

#include "picture_canvas.h"

namespace tftsim {

/// A PictureCanvas over a QImage in Format_RGB32; the image must outlive the canvas, and its owner
/// may give it new memory meanwhile. An image of another format is converted to Format_RGB32 in
/// place, on construction and on a write. Writes keep the alpha byte opaque, so copies of the
/// image stay plain opaque blits.
class ImageCanvas final : public PictureCanvas {
 public:
  explicit ImageCanvas(QImage& image);
  int width() const override;
  int height() const override;
  ColourValue pixel(int x, int y) const override;
  void setPixel(int x, int y, ColourValue colour) override;

  /// The image, for transfers of whole rows.
  QImage& image() const { return image_; }

 private:
  QImage& image_;
};

/// A read-only view of a QImage of any format, converted to Format_RGB32 once.
class ConstImageCanvas final : public PictureCanvas {
 public:
  explicit ConstImageCanvas(const QImage& image);
  int width() const override;
  int height() const override;
  ColourValue pixel(int x, int y) const override;
  /// Ignored: this canvas only reads.
  void setPixel(int x, int y, ColourValue colour) override;

  /// The image in Format_RGB32, for transfers of whole rows.
  const QImage& image() const { return image_; }

 private:
  QImage image_;
};

}  // namespace tftsim
