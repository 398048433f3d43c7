/*
 * Reads the run's input picture from a file or from standard input, reports decoder warnings and
 * size mismatches on the notices stream, and fits the picture into the model's colour planes.
 * readSourcePicture runs these steps in order. readInput turns any reading failure into a
 * FileError naming the input, an image without pixels is refused, the notices are printed, and
 * then the fitted picture is copied into the planes. A failure while fitting is also reported as a
 * FileError.
 */
#include "source_picture.h"

#include <unistd.h>

#include <exception>

#include "common/command_line.h"
#include "pictures/image_canvas.h"
#include "pictures/picture_errors.h"
#include "pictures/picture_reader.h"
#include "pictures/planes_transfer.h"

namespace tftsim {
namespace {

// The prefix of every notice line, as in "tftsim-render: in.png: ...".
constexpr const char* kProgram = "tftsim-render";

DecodedPicture readInput(const std::string& input) {
  const std::string cannotRead = "cannot read " + inputName(input) + ": ";
  // The prefix is built before the try block, so both handlers name the input in the same way.
  try {
    // "-" reads the standard input descriptor; any other text is taken as a file name.
    return input == "-" ? readPicture(STDIN_FILENO) : readPictureFile(input);
  } catch (const InOutError& error) {
    throw FileError{cannotRead + describe(error)};
  } catch (const std::exception& error) {
    throw FileError{cannotRead + error.what()};
  }
}

void tellSize(const std::string& name, const QImage& picture, std::FILE* notices) {
  const int w = picture.width();
  const int h = picture.height();
  if (w == ColourPlanes::kColumns && h == ColourPlanes::kRows) {
    return;
  }
  // Padding happens when either side falls short. For example, 150 x 120 lacks columns, so the
  // notice mentions white, while 300 x 150 is only cropped.
  const bool pads = w < ColourPlanes::kColumns || h < ColourPlanes::kRows;
  std::fprintf(notices, "%s: %s is %d x %d; the model uses its top-left 200 x 100%s (see --fit)\n",
               kProgram, name.c_str(), w, h, pads ? ", white beyond its edges" : "");
}

}  // namespace

std::string inputName(const std::string& input) { return input == "-" ? "standard input" : input; }

SourcePicture readSourcePicture(const std::string& input, PictureFit fit, std::FILE* notices) {
  const DecodedPicture picture = readInput(input);
  const std::string name = inputName(input);
  if (picture.image.isNull()) {
    throw FileError{"cannot read " + name + ": the picture has no pixels"};
  }
  if (!picture.warnings.empty()) {
    // Only the first warning is printed, followed by a count of the rest: three warnings print the
    // first and then "(and 2 more)".
    const std::size_t more = picture.warnings.size() - 1;
    const std::string rest = more > 0 ? " (and " + std::to_string(more) + " more)" : "";
    std::fprintf(notices, "%s: %s: %s%s\n", kProgram, name.c_str(), picture.warnings[0].c_str(),
                 rest.c_str());
  }
  // Only the TopLeft fit gets the size notice.
  if (fit == PictureFit::TopLeft) {
    tellSize(name, picture.image, notices);
  }
  // The size is the picture as read, before fitting.
  SourcePicture source{{}, picture.image.size()};
  try {
    readPlanes(ConstImageCanvas(fitPicture(picture.image, fit)), source.planes);
  } catch (const std::exception& error) {
    throw FileError{"cannot fit " + name + ": " + error.what()};
  }
  return source;
}

}  // namespace tftsim
