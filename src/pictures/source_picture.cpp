#include "source_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <exception>

#include "core/engine.h"
#include "image_canvas.h"
#include "picture_errors.h"
#include "picture_reader.h"
#include "planes_transfer.h"

namespace tftsim {
namespace {

DecodedPicture readInput(const std::string& input) {
  if (input.empty()) {
    throw SourcePictureError("cannot read '': the name is empty", "the name is empty");
  }
  const std::string cannotRead = "cannot read " + inputName(input) + ": ";
  // A closed standard input reads "Bad file descriptor" (I/O error 9) otherwise.
  if (input == "-" && fcntl(STDIN_FILENO, F_GETFD) < 0 && errno == EBADF) {
    throw SourcePictureError(cannotRead + "it is closed", "it is closed");
  }
  try {
    return input == "-" ? readPicture(STDIN_FILENO) : readPictureFile(input);
  } catch (const InOutError& error) {
    throw SourcePictureError(cannotRead + describe(error), describe(error));
  } catch (const std::exception& error) {
    throw SourcePictureError(cannotRead + error.what(), error.what());
  }
}

}  // namespace

std::string inputName(const std::string& input) { return input == "-" ? "standard input" : input; }

SourcePicture readSourcePicture(const std::string& input, PictureFit fit, ModelSize size) {
  DecodedPicture picture = readInput(input);
  const std::string name = inputName(input);
  if (picture.image.isNull()) {
    throw SourcePictureError("cannot read " + name + ": the picture has no pixels",
                             "the picture has no pixels");
  }
  const QSize pictureSize = picture.image.size();
  const PlaneSize model = size.of(pictureSize);
  if (const std::string problem = planeSizeProblem(model.width, model.height); !problem.empty()) {
    throw SourcePictureError("cannot take " + name + " at its own size: " + problem, problem);
  }
  SourcePicture source{{}, pictureSize, std::move(picture.warnings), picture.frames};
  try {
    QImage fitted = fitPicture(picture.image, fit, QSize(model.width, model.height));
    // The decoded picture goes before the planes come, unless the fit is the picture itself.
    picture.image = QImage();
    source.planes = PicturePlanes(model);
    // A large picture's pixels move to the planes on the threads the model's runs take.
    readPlanes(fitted, source.planes, modelEngine().threads());
  } catch (const std::exception& error) {
    throw SourcePictureError("cannot fit " + name + ": " + error.what(), error.what());
  }
  return source;
}

}  // namespace tftsim
