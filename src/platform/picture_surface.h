#pragma once

// An off-screen picture: pixel memory in Format_RGB32 (opaque 0xffRRGGBB words), so that every
// copy between surfaces is a plain row copy. Surfaces are made and used on the window's thread.
// A surface is neither copied nor moved: its canvas refers to it.

#include <QImage>
#include <QRect>
#include <QString>
#include <utility>

#include "core/colour_planes.h"
#include "pictures/colour_value.h"
#include "pictures/image_canvas.h"

namespace tftsim {

class PictureSurface {
 public:
  /// An empty surface (0 x 0) until setSize gives it memory.
  PictureSurface();
  ~PictureSurface() noexcept;
  PictureSurface(const PictureSurface&) = delete;
  PictureSurface& operator=(const PictureSurface&) = delete;

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  /// (0, 0, width, height).
  QRect bounds() const { return image_.rect(); }

  /// New pixel memory of this size, its content black; the old content is lost. A width or height
  /// of 0 or less changes nothing. Throws Error "Surface cannot be made" when no memory can be had;
  /// the surface then keeps its old memory.
  void setSize(int width, int height);

  /// The system-memory mark. All memory here is system memory; the mark is only kept.
  void setSystemMemory(bool systemMemory) { systemMemory_ = systemMemory; }
  bool systemMemory() const { return systemMemory_; }

  /// Fills the whole surface with a colour value (R + 256 G + 65536 B); 0 is black.
  void fill(ColourValue colour);

  /// Opaque copy of sourceRect of source to (x, y) of this surface. Nothing happens for a null
  /// source, or when x is greater than this width or y greater than this height. The rectangle is
  /// clipped to the source's bounds and its placement to this surface's bounds, each cut applied
  /// to both alike; what remains is copied pixel for pixel. Allocates nothing.
  void copyFrom(int x, int y, const QRect& sourceRect, const PictureSurface* source);

  /// Decodes a BMP file and, unless it has no pixels, makes this surface the picture's size with
  /// the picture in it. Throws the reader's errors (InvalidPictureError, InOutError) or
  /// "Surface cannot be made"; the surface is then untouched.
  void loadFromFile(const QString& fileName);

  /// Makes this surface the size of a decoded picture with the picture in it, unless it has no
  /// pixels. Throws "Surface cannot be made"; the surface is then untouched.
  void loadPicture(const QImage& picture);

  /// Puts a decoded picture's top-left into this surface, keeping its size, and fills the rest,
  /// where a smaller picture does not reach, with the colour value. A picture without pixels, or
  /// an empty surface, changes nothing. Throws "Surface cannot be made"; the surface is then
  /// untouched.
  void placePicture(const QImage& picture, ColourValue beyond);

  /// Single-pixel access in colour values; a read outside gives kInvalidColour.
  PictureCanvas& canvas() { return canvas_; }
  const PictureCanvas& canvas() const { return canvas_; }

  /// Writes planes pixel (x, y) = [0..2][x][y] as R, G, B wherever both reach: what writePlanes
  /// does through the canvas, in one pass over the memory, for the recompute's result.
  void storePlanes(const ColourPlanes& planes);

  /// The pixels to paint on with QPainter, for pictures of other sizes than the cells; the
  /// painter's part counts as changed once notePainted says where it was.
  QImage& pixelsToPaint() { return image_; }
  void notePainted(const QRect& area) { changed_ |= area.intersected(bounds()); }

  /// Gives the pixel memory back: the surface is empty (0 x 0) until setSize.
  void release() noexcept;

  /// The bounding rectangle of what changed since the last takeChangedArea, so that a present
  /// need not send pixels the screen already shows. A pixel written through the canvas counts as
  /// a change of the whole surface.
  QRect takeChangedArea() noexcept { return std::exchange(changed_, QRect()); }

  /// The pixels, for presenting and for tests.
  const QImage& image() const { return image_; }

  /// Surfaces alive in the process, so that a test can see none is left over.
  static int liveCount() noexcept;

 private:
  // Pixel access that notes the change.
  class TrackingCanvas final : public PictureCanvas {
   public:
    explicit TrackingCanvas(PictureSurface& surface) : surface_(surface), pixels_(surface.image_) {}
    int width() const override { return pixels_.width(); }
    int height() const override { return pixels_.height(); }
    ColourValue pixel(int x, int y) const override { return pixels_.pixel(x, y); }
    void setPixel(int x, int y, ColourValue colour) override {
      pixels_.setPixel(x, y, colour);
      surface_.changed_ = surface_.bounds();
    }

   private:
    PictureSurface& surface_;
    ImageCanvas pixels_;
  };

  QImage image_;
  TrackingCanvas canvas_{*this};
  QRect changed_;
  bool systemMemory_ = false;
};

}  // namespace tftsim
