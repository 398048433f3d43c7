// libFuzzer target for the reader of pictures of any format: any bytes either decode, fitted each
// way into the planes, or raise one of the program's errors; nothing else may happen (no crash, no
// hang, no sanitizer report). Qt's decoders are not instrumented, so the feedback comes from our
// own code around them: the format probe, the truncation checks and the conversion of levels.

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "core/colour_planes.h"
#include "core/error.h"
#include "pictures/image_canvas.h"
#include "pictures/picture_fit.h"
#include "pictures/picture_reader.h"
#include "pictures/planes_transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const QImage image = tftsim::decodePicture(bytes).image;
    if (image.isNull()) {
      return 0;
    }
    static tftsim::ColourPlanes planes;
    for (const tftsim::PictureFit fit :
         {tftsim::PictureFit::TopLeft, tftsim::PictureFit::Cover, tftsim::PictureFit::Contain}) {
      tftsim::readPlanes(tftsim::ConstImageCanvas(tftsim::fitPicture(image, fit)), planes);
    }
  } catch (const tftsim::Error&) {
  }
  return 0;
}
