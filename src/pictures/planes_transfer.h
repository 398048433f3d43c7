#pragma once

// Moving pictures between canvases and ColourPlanes, pixel (x, y) to [plane][x][y].

#include <QImage>
#include <QPoint>

#include "core/colour_planes.h"
#include "core/picture_planes.h"
#include "picture_canvas.h"

namespace tftsim {

/// Reads the top-left 200 x 100 pixels of a canvas of any size into the planes. Where the canvas
/// does not reach, its read gives kInvalidColour, so those pixels become 255 in all three planes.
void readPlanes(const PictureCanvas& canvas, ColourPlanes& planes);

/// Writes all 200 x 100 pixels of the planes into the canvas.
void writePlanes(const ColourPlanes& planes, PictureCanvas& canvas);

/// Writes the planes into a Format_RGB32 image, pixel (x, y) as R, G, B of [0..2][x][y], with
/// pixel (0, 0) at `at` and each pixel repeated zoom x zoom times, wherever the image reaches: the
/// one loop behind every picture made of planes (the window's result surface, the result pictures,
/// a contact sheet's tiles). Allocates nothing.
void storePlanesRgb32(const ColourPlanes& planes, QImage& image, QPoint at = {}, int zoom = 1);

/// The planes as a 200 x 100 Format_RGB32 image.
QImage imageOfPlanes(const ColourPlanes& planes);

/// Planes of any size: the top-left W x H pixels of a Format_RGB32 image of any size, 255 in all
/// three planes where the image does not reach. A large picture's columns are shared over up to
/// `threads` threads (shared_chunks.h); the levels are the same at any count.
void readPlanes(const QImage& rgb32, PicturePlanes& planes, int threads = 1);

/// storePlanesRgb32 for planes of any size; a whole image of their size on up to `threads`
/// threads.
void storePlanesRgb32(const PicturePlanes& planes, QImage& image, QPoint at = {}, int zoom = 1,
                      int threads = 1);

/// The planes as a W x H Format_RGB32 image, on up to `threads` threads. Throws tftsim::Error
/// when there is no memory for it.
QImage imageOfPlanes(const PicturePlanes& planes, int threads = 1);

}  // namespace tftsim
