#pragma once

#include <string>

#include "platform/picture_surface.h"

namespace tftsim {

/// Writes the top-left 200 x 100 pixels of the surface as a result file of that name. The pixels
/// are all read through the surface's canvas before the file is touched; a file that may not be
/// written, or a folder of that name, gives "File access denied" and is left as it was.
void SaveSurfaceAsBitmap(const PictureSurface& surface, const std::string& fileName);

}  // namespace tftsim
