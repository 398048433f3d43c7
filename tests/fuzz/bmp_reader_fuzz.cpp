// libFuzzer target for the BMP reader: any bytes either decode or raise one of the program's
// errors; nothing else may happen (no crash, no hang, no sanitizer report).

#include <QByteArray>
#include <QImage>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

#include "core/colour_planes.h"
#include "core/error.h"
#include "pictures/bmp_reader.h"
#include "pictures/image_canvas.h"
#include "pictures/planes_transfer.h"

namespace {

// Qt's decoder warns about some damaged files; the fuzzer's log does not need them.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const QImage image = tftsim::decodeBmp(bytes);
    // The planes rule reads every decoded picture, of whatever size.
    static tftsim::ColourPlanes planes;
    tftsim::readPlanes(tftsim::ConstImageCanvas(image), planes);
  } catch (const tftsim::Error&) {
  }
  return 0;
}
