#include "picture_canvas.h"

namespace tftsim {

// Defined here so that the class's virtual table has one home.
PictureCanvas::~PictureCanvas() = default;

}  // namespace tftsim
