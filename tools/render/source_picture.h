#pragma once

// The source picture of a run: INPUT read once, in any format (pictures/picture_reader.h), fitted
// to the model's 200 x 100 pixels as --fit asks, and taken into the planes.

#include <QSize>
#include <cstdio>
#include <string>

#include "core/colour_planes.h"
#include "pictures/picture_fit.h"

namespace tftsim {

/// How messages name the input: "standard input" for "-", the name as given otherwise.
std::string inputName(const std::string& input);

struct SourcePicture {
  ColourPlanes planes;  // as the model uses the picture
  QSize size;           // of the picture as read
};

/// Reads the input ("-" for standard input) into planes. Tells `notices` once, in one line, when
/// the default way crops or pads a picture that is not 200 x 100, and passes on the decoder's
/// first warning. Throws FileError "cannot read NAME: ..." when the picture cannot be read.
SourcePicture readSourcePicture(const std::string& input, PictureFit fit, std::FILE* notices);

}  // namespace tftsim
