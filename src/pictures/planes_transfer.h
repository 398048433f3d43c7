#pragma once

// Moving pictures between canvases and ColourPlanes, pixel (x, y) to [plane][x][y].

#include "core/colour_planes.h"
#include "picture_canvas.h"

namespace tftsim {

/// Reads the top-left 200 x 100 pixels of a canvas of any size into the planes. Where the canvas
/// does not reach, its read gives kInvalidColour, so those pixels become 255 in all three planes.
void readPlanes(const PictureCanvas& canvas, ColourPlanes& planes);

/// Writes all 200 x 100 pixels of the planes into the canvas.
void writePlanes(const ColourPlanes& planes, PictureCanvas& canvas);

}  // namespace tftsim
