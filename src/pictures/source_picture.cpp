#include "source_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <exception>
#include <optional>

#include "core/engine.h"
#include "image_canvas.h"
#include "picture_errors.h"
#include "picture_reader.h"
#include "planes_transfer.h"
#include "png_reader.h"

namespace tftsim {
namespace {

// Calls read(), its errors named after the input as a program's one line says them.
template <typename Read>
auto named(const std::string& input, const Read& read) {
  const std::string cannotRead = "cannot read " + inputName(input) + ": ";
  try {
    return read();
  } catch (const InOutError& error) {
    throw SourcePictureError(cannotRead + describe(error), describe(error));
  } catch (const std::exception& error) {
    throw SourcePictureError(cannotRead + error.what(), error.what());
  }
}

QByteArray readInputData(const std::string& input) {
  if (input.empty()) {
    throw SourcePictureError("cannot read '': the name is empty", "the name is empty");
  }
  // A closed standard input reads "Bad file descriptor" (I/O error 9) otherwise.
  if (input == "-" && fcntl(STDIN_FILENO, F_GETFD) < 0 && errno == EBADF) {
    throw SourcePictureError("cannot read " + inputName(input) + ": it is closed", "it is closed");
  }
  return named(input, [&] {
    return input == "-" ? readPictureData(STDIN_FILENO) : readPictureFileData(input);
  });
}

// A common PNG whose top-left the model takes: its levels go straight into the planes, without
// a picture between (png_reader.h). Nothing for any other data or fit, for a size beyond the
// model's, and for damage, which the general path then reports.
std::optional<SourcePicture> commonPngTopLeft(const QByteArray& data, PictureFit fit,
                                              ModelSize size) {
  if (fit != PictureFit::TopLeft) return std::nullopt;
  const std::optional<CommonPngLayout> png = commonPngLayout(data);
  if (!png) return std::nullopt;
  const QSize pictureSize(png->width, png->height);
  const PlaneSize model = size.of(pictureSize);
  if (!planeSizeProblem(model.width, model.height).empty()) return std::nullopt;
  try {
    SourcePicture source{PicturePlanes(model), pictureSize, {}, 1};
    if (decodeCommonPngInto(*png, source.planes, modelEngine().threads())) return source;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::string inputName(const std::string& input) { return input == "-" ? "standard input" : input; }

SourcePicture readSourcePicture(const std::string& input, PictureFit fit, ModelSize size) {
  QByteArray data = readInputData(input);
  if (std::optional<SourcePicture> whole = commonPngTopLeft(data, fit, size))
    return std::move(*whole);
  DecodedPicture picture = named(input, [&] { return decodePicture(data); });
  data = QByteArray();  // the file's bytes go before the planes come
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
