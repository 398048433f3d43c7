#include "save_surface_as_bitmap.h"

#include "pictures/result_file.h"

namespace tftsim {

void SaveSurfaceAsBitmap(const PictureSurface& surface, const std::string& fileName) {
  // The canvas is done with once the bytes are built, before the file is opened.
  const ResultFileBytes bytes = buildResultFile(surface.canvas());
  writeResultFile(bytes, fileName);
}

}  // namespace tftsim
