// tftsim._tftsim: the model, the report and the picture files for Python, on NumPy arrays. The
// package tftsim (tftsim/__init__.py) re-exports it; docs/python.md describes it.
//
// Every call checks its arguments with the interpreter held, then releases it while the model
// runs, so that threads of one process run models side by side.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <QImage>
#include <QRgb>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/crosstalk.h"
#include "analysis/decimal_text.h"
#include "analysis/match_text.h"
#include "analysis/mean_match.h"
#include "analysis/measured_panel.h"
#include "analysis/panel_match.h"
#include "analysis/panel_report.h"
#include "analysis/refresh_rate_range.h"
#include "analysis/report_formats.h"
#include "analysis/report_text.h"
#include "binding_checks.h"
#include "core/engine.h"
#include "core/folded_text.h"
#include "core/motion_simulation.h"
#include "core/panel_file.h"
#include "core/panel_rate.h"
#include "core/setting_grid.h"
#include "core/setting_table.h"
#include "picture_figures.h"
#include "pictures/atomic_write.h"
#include "pictures/packed_rgb.h"
#include "pictures/picture_errors.h"
#include "pictures/picture_file.h"
#include "pictures/picture_fit.h"
#include "pictures/picture_reader.h"
#include "pictures/planes_transfer.h"
#include "pictures/png_encoding.h"
#include "python_arguments.h"

namespace tftsim::python {
namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// Holds the two result arrays that simulate returns. They are either arrays made for this call or
// the caller's out= arrays, so the Rendering keeps whichever arrays were written alive.
struct PythonRendering {
  py::array perceived;
  py::array displayed;
};

// The arrays given by out=(perceived, displayed): two writable C-contiguous arrays of uint8 of
// the picture's shape that do not overlap; checked before the model runs.
std::pair<py::array, py::array> outArrays(const py::object& out, const PictureView& view,
                                          bool grey) {
  // Used only in the error messages. A grey picture has no third axis: 100 rows by 200 columns
  // reads "(100, 200)" for grey and "(100, 200, 3)" for colour.
  const std::string shape =
      "(" + std::to_string(view.rows) + ", " + std::to_string(view.columns) + (grey ? ")" : ", 3)");
  // Only a tuple of exactly two is taken; a list of two arrays is refused here with its type name.
  if (!py::isinstance<py::tuple>(out) || py::len(out) != 2) {
    throw py::type_error("out must be a tuple (perceived, displayed) of two arrays, not " +
                         typeName(out));
  }
  std::array<py::array, 2> arrays;
  // Both arrays pass the same checks in turn, so an error names the first array that fails, as
  // "out's perceived" or "out's displayed".
  for (std::size_t i = 0; i < 2; ++i) {
    const char* name = i == 0 ? "out's perceived" : "out's displayed";
    const py::object item = out.cast<py::tuple>()[i];
    if (!py::isinstance<py::array>(item)) {
      throw py::type_error(std::string(name) + " must be a numpy array, not " + typeName(item));
    }
    // The caller's own array object is kept, not a converted copy, so the model's results land in
    // the caller's memory.
    arrays[i] = py::reinterpret_borrow<py::array>(item);
    const py::array& array = arrays[i];
    // The dtype must be exactly uint8. Nothing converts it, because the model writes raw bytes
    // straight into the buffer.
    if (!array.dtype().is(py::dtype::of<std::uint8_t>())) {
      throw py::type_error(std::string(name) + " must be an array of uint8, not of " +
                           std::string(py::str(array.dtype())));
    }
    // Grey results need a 2-D array. Colour results need a 3-D array whose last axis is 3, and
    // both need the picture's rows and columns.
    if (array.ndim() != (grey ? 2 : 3) || array.shape(0) != view.rows ||
        array.shape(1) != view.columns || (!grey && array.shape(2) != 3)) {
      throw py::value_error(std::string(name) + " must have the picture's shape " + shape +
                            ", not " + std::string(py::str(array.attr("shape"))));
    }
    // The writes below step through rows as plain byte offsets (rows × columns × channels) with no
    // strides, so a sliced or transposed array would get bytes in the wrong places.
    if ((array.flags() & py::array::c_style) == 0) {
      throw py::value_error(std::string(name) + " must be C-contiguous");
    }
    if (!array.writeable()) {
      throw py::value_error(std::string(name) + " must be writable");
    }
  }
  // Half-open byte ranges [first, first+bytes) and [second, second+bytes) intersect exactly when
  // each starts before the other ends.
  const auto* first = static_cast<const std::uint8_t*>(arrays[0].data());
  const auto* second = static_cast<const std::uint8_t*>(arrays[1].data());
  // For example, a 2 × 2 colour picture spans 12 bytes. Arrays starting at 100 and 106 overlap
  // (100 < 118 and 106 < 112), and giving the same array twice is always refused.
  const std::ptrdiff_t bytes = view.rows * view.columns * (grey ? 1 : 3);
  if (first < second + bytes && second < first + bytes) {
    throw py::value_error("out's perceived and displayed must be two arrays that do not overlap");
  }
  return {std::move(arrays[0]), std::move(arrays[1])};
}

// Checks the picture, the setting and out= while holding the interpreter and allocates the
// results. It then releases the interpreter and works only through raw pointers until the run
// ends.
PythonRendering simulatePicture(const py::object& picture, const py::object& setting,
                                const SettingArguments& arguments, const py::object& out,
                                const py::object& threads) {
  bool grey = false;
  // Sets grey when the caller's array is 2-D; that choice decides the shape of the results and
  // which copy-out path runs below.
  const PictureView view = modelPictureArgument(picture, grey);
  requirePlaneSize(view);
  const ModelSetting model = settingOf(setting, arguments);
  // A horizontal motion is limited by the width and a vertical one by the height. A 200 × 100
  // picture takes speed 150 moving right but refuses it moving down.
  if (!isVertical(model.motion.direction) && model.motion.speed > view.columns) {
    throw py::value_error("speed must be at most the picture's width, " +
                          std::to_string(view.columns) + ", not " +
                          std::to_string(model.motion.speed));
  }
  if (isVertical(model.motion.direction) && model.motion.speed > view.rows) {
    throw py::value_error("speed must be at most the picture's height, " +
                          std::to_string(view.rows) + ", when it moves " +
                          std::string(directionName(model.motion.direction)) + ", not " +
                          std::to_string(model.motion.speed));
  }
  // Checks the rest of the setting against this picture's own size, not the window's.
  checkSetting(model, static_cast<int>(view.columns), static_cast<int>(view.rows));
  // This call's threads; none given, the engine's (set_run_threads). Results are the same at any.
  RunControl control;
  // Only a given threads= overrides the engine's count; the range runs from 1 to
  // Engine::kMostThreads, and None leaves control.threads empty.
  if (!threads.is_none()) {
    control.threads = intArgument("threads", threads, {1, Engine::kMostThreads});
  }
  py::array perceived, displayed;
  // New arrays are made here, before the interpreter is released, because NumPy allocation needs
  // it; grey results are 2-D like the grey input.
  if (out.is_none() && grey) {
    perceived = py::array_t<std::uint8_t>({view.rows, view.columns});
    displayed = py::array_t<std::uint8_t>({view.rows, view.columns});
  } else if (out.is_none()) {
    perceived = newPicture(view.rows, view.columns);
    displayed = newPicture(view.rows, view.columns);
  } else {
    std::tie(perceived, displayed) = outArrays(out, view, grey);
  }
  // The raw pointers are taken while the interpreter is held. The locals perceived and displayed
  // keep the buffers referenced through the released section below.
  auto* perceivedBytes = static_cast<std::uint8_t*>(perceived.mutable_data());
  auto* displayedBytes = static_cast<std::uint8_t*>(displayed.mutable_data());
  {
    // From here to the closing brace no Python object may be touched: only view, the byte pointers
    // and C++ values.
    const py::gil_scoped_release released;
    Engine& engine = modelEngine();
    // The pixels move to the planes and back on the run's threads too.
    const int threads =
        std::min(control.threads.value_or(engine.threads()), Engine::machineThreads());
    const PlaneSize size{static_cast<int>(view.columns), static_cast<int>(view.rows)};
    // Only colour pictures in the packed RGB layout take the banded path. Grey, and any layout
    // isPackedRgb refuses, go through whole scratch planes.
    if (!grey && isPackedRgb(view)) {
      // Each band of rows moves between the arrays and the planes on the thread that runs it,
      // while the band is in its cache: no planes of the picture's size, no passes over it.
      const std::ptrdiff_t outRowBytes = 3 * view.columns;
      BandTransfer transfer;
      // Called for each band, with the band's first row, to fill the band's source planes from
      // that row of the caller's picture.
      transfer.load = [&](int row, int, PlanesView source) {
        readPackedRgb(view.data + row * view.rowStride, view.rowStride, source, threads);
      };
      // The engine hands the displayed band first (shown) and the perceived band second (seen).
      // Each goes to its own array at the same row offset.
      transfer.store = [&](int row, int, ConstPlanesView shown, ConstPlanesView seen) {
        writePackedRgb(seen, perceivedBytes + row * outRowBytes, outRowBytes, threads);
        writePackedRgb(shown, displayedBytes + row * outRowBytes, outRowBytes, threads);
      };
      engine.run(size, transfer, model, control);
    } else {
      // Planes the engine keeps between runs of a size: fresh ones would cost their pages' first
      // touch on every call.
      const Engine::ScratchLease scratch = engine.scratch(size);
      // The whole picture is converted into planes first. The run then reads only the planes, and
      // the results are copied out after it.
      planesOfPicture(view, scratch->source, threads);
      engine.run(scratch->source, model, scratch->rendering, control);
      // A grey picture's three planes stay alike through the model: one of them is the result.
      if (grey) {
        // greyOfPlanes writes one byte a pixel, matching the 2-D arrays made for a grey picture.
        greyOfPlanes(scratch->rendering.perceived, perceivedBytes);
        greyOfPlanes(scratch->rendering.displayed, displayedBytes);
      } else {
        pictureOfPlanes(scratch->rendering.perceived, perceivedBytes, threads);
        pictureOfPlanes(scratch->rendering.displayed, displayedBytes, threads);
      }
    }
  }
  // Reached with the interpreter held again. The Rendering holds the same arrays that were
  // written, new or the caller's.
  return {std::move(perceived), std::move(displayed)};
}

// Copies LevelTable::kSize bytes of the table's entries, in their stored order, into a new 256 ×
// 256 uint8 array made while the interpreter is held.
py::array transitionTableArray(const LevelTable& table) {
  py::array_t<std::uint8_t> array({256, 256});
  std::memcpy(array.mutable_data(), table.entries.data(), LevelTable::kSize);
  return array;
}

// --- errors of files and pictures ---

// Made once with the module and never released: the interpreter may outlive this library's
// static objects at exit.
PyObject* pictureErrorType = nullptr;
// Like pictureErrorType: set once when the module is made, and used by raiseError for panel-file
// failures.
PyObject* panelErrorType = nullptr;
// Set once when the module is made; matchOf raises it when a measured CSV cannot be read or is not
// a measurement.
PyObject* measurementErrorType = nullptr;

// Takes a str, or any object with __fspath__; bytes themselves are refused by this check.
// os.fsdecode then turns the path into the str the C++ side opens.
std::string pathArgument(const py::handle& path, const char* name) {
  if (!py::isinstance<py::str>(path) && !py::hasattr(path, "__fspath__")) {
    throw py::type_error(std::string(name) + " must be a str or os.PathLike, not " +
                         typeName(path));
  }
  const py::object text = py::module_::import("os").attr("fsdecode")(path);
  std::string fileName = text.cast<std::string>();
  // The C library would take the name up to the NUL: another file than the one named.
  if (fileName.find('\0') != std::string::npos) {
    throw py::value_error(std::string(name) + " must be a path without NUL characters, not " +
                          shortRepr(text));
  }
  return fileName;
}

// Chooses a built-in OSError subclass from the error's code and detail, tried in this order: code
// 2, then a folder, then code 5, else plain OSError.
[[noreturn]] void raiseInOut(const InOutError& error, const std::string& message) {
  PyObject* type = PyExc_OSError;
  if (error.code() == 2) {
    type = PyExc_FileNotFoundError;
  } else if (error.detail() == "it is a folder") {
    type = PyExc_IsADirectoryError;
  } else if (error.code() == 5) {
    type = PyExc_PermissionError;
  }
  // The caller's prefix ("cannot read NAME: ") comes first, then describe(error).
  raiseError(type, message + describe(error));
}

// Every undecodable or empty picture becomes tftsim.PictureError, a ValueError subclass created
// when the module is made.
[[noreturn]] void raisePictureError(const std::string& message) {
  raiseError(pictureErrorType, message);
}

// --- reading and writing pictures ---

py::array arrayOfImage(const QImage& image) {
  // The array is made while the interpreter is held. The pixel copy then runs without it, writing
  // through the raw pointer.
  py::array_t<std::uint8_t> array = newPicture(image.height(), image.width());
  std::uint8_t* rgb = array.mutable_data();
  const py::gil_scoped_release released;
  for (int y = 0; y < image.height(); ++y) {
    // Each scan line is read as QRgb values, one 32-bit word a pixel, so the image must be in such
    // a format.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // The offset is computed in std::ptrdiff_t, so rows × width × 3 is never multiplied in int.
    std::uint8_t* out = rgb + std::ptrdiff_t{y} * image.width() * 3;
    for (int x = 0; x < image.width(); ++x) {
      // Only red, green and blue are copied; any alpha in the QRgb is dropped.
      out[3 * x] = static_cast<std::uint8_t>(qRed(line[x]));
      out[3 * x + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
      out[3 * x + 2] = static_cast<std::uint8_t>(qBlue(line[x]));
    }
  }
  return array;
}

// A (width, height) within the model's limits.
QSize sizeArgument(const py::object& size) {
  // Takes a tuple or a list of two whole numbers; each side is checked on its own first, then both
  // together.
  const char* expected = "size must be None or (width, height), each 1..16384";
  if (!py::isinstance<py::tuple>(size) && !py::isinstance<py::list>(size)) {
    throw py::type_error(std::string(expected) + ", not " + typeName(size));
  }
  const auto sides = py::reinterpret_borrow<py::sequence>(size);
  if (sides.size() != 2) {
    throw py::value_error(std::string(expected) + ", not " + shortRepr(size));
  }
  // Each side runs from 1 to kMaxPlaneSide. A bool or float is left to intArgument to accept or
  // refuse.
  const int width = intArgument("the width in size", sides[0], {1, kMaxPlaneSide});
  const int height = intArgument("the height in size", sides[1], {1, kMaxPlaneSide});
  // Sides that pass one at a time may still be too many pixels together; an empty problem text
  // means the size fits the model.
  const std::string problem = planeSizeProblem(width, height);
  if (!problem.empty()) {
    throw py::value_error("size is too large for the model: " + problem);
  }
  return QSize(width, height);
}

// Resolves fit and size, decodes (and fits) without the interpreter, and reports decoder warnings
// through Python. It then returns either the top-left crop at size or the whole decoded image.
py::array readPictureArray(const py::object& path, const py::object& fitArgument,
                           const py::object& sizeArgumentGiven) {
  const std::string fileName = pathArgument(path, "file");
  std::optional<PictureFit> fit;
  // With no size given, the window's size applies; it is used only when a fit or top-left crop
  // asks for a size.
  const QSize size =
      sizeArgumentGiven.is_none() ? kWindowModelSize : sizeArgument(sizeArgumentGiven);
  // A size alone takes the picture's top-left pixels at that size, as tftsim-render --size does.
  bool topLeft = !sizeArgumentGiven.is_none();
  if (!fitArgument.is_none()) {
    if (!py::isinstance<py::str>(fitArgument)) {
      throw py::type_error("fit must be None, 'top-left', 'cover' or 'contain', not " +
                           typeName(fitArgument));
    }
    const std::string how = fitArgument.cast<std::string>();
    if (how == "top-left") {
      topLeft = true;
    } else if (how == "cover") {
      fit = PictureFit::Cover;
    } else if (how == "contain") {
      fit = PictureFit::Contain;
    } else {
      throw py::value_error("fit must be None, 'top-left', 'cover' or 'contain', not '" + how +
                            "'");
    }
  }
  // Every read error below begins with this prefix, so the message names the file.
  const std::string cannotRead = "cannot read " + fileName + ": ";
  DecodedPicture decoded;
  try {
    // The interpreter is released only inside the try block. By the time a handler runs it is held
    // again, so raising a Python error there is allowed.
    const py::gil_scoped_release released;
    decoded = readPictureFile(fileName);
    // A null image is not fitted; it is reported as having no pixels just below.
    if (!decoded.image.isNull() && fit) {
      decoded.image = fitPicture(decoded.image, *fit, size);
    }
  } catch (const InOutError& error) {
    // raiseInOut and raisePictureError never return, so decoded is used below only after a
    // successful read.
    raiseInOut(error, cannotRead);
  } catch (const InvalidPictureError& error) {
    raisePictureError(cannotRead + error.what());
  } catch (const Error& error) {
    raisePictureError(cannotRead + error.what());
  }
  if (decoded.image.isNull()) {
    raisePictureError(cannotRead + "the picture has no pixels");
  }
  // Warnings go through Python's warnings module, so its filters can silence them or turn them
  // into errors.
  const py::object warn = py::module_::import("warnings").attr("warn");
  for (const std::string& warning : decoded.warnings) {
    warn(fileName + ": " + warning, "stacklevel"_a = 2);
  }
  // Only the first frame was decoded, and this says how many the file has.
  if (decoded.frames > 1) {
    warn(fileName + " is animated (" + std::to_string(decoded.frames) +
             " frames); this is its first frame",
         "stacklevel"_a = 2);
  }
  // Reads the decoded image into planes of exactly the requested size, then packs those planes
  // into the new array. Only the top-left size is returned.
  if (topLeft) {
    py::array_t<std::uint8_t> array = newPicture(size.height(), size.width());
    std::uint8_t* rgb = array.mutable_data();
    const py::gil_scoped_release released;
    PicturePlanes planes(PlaneSize{size.width(), size.height()});
    readPlanes(decoded.image, planes);
    pictureOfPlanes(planes, rgb);
    return array;
  }
  return arrayOfImage(decoded.image);
}

// 'bmp' maps to PictureFileType::ResultFile, the type pictureFileBytes writes as the BMP; anything
// but the two names is refused.
PictureFileType formatArgument(const py::object& format) {
  if (!py::isinstance<py::str>(format)) {
    throw py::type_error("format must be 'png' or 'bmp', not " + typeName(format));
  }
  const std::string name = format.cast<std::string>();
  if (name == "png") {
    return PictureFileType::Png;
  }
  if (name == "bmp") {
    return PictureFileType::ResultFile;
  }
  throw py::value_error("format must be 'png' or 'bmp', not '" + name + "'");
}

// Converts any picture simulate takes into planes, then encodes it. fastPng matters only for PNG;
// a BMP ignores it.
std::vector<std::uint8_t> pictureBytes(const py::object& picture, PictureFileType type,
                                       bool fastPng = false) {
  bool grey = false;
  const PictureView view = modelPictureArgument(picture, grey);
  requirePlaneSize(view);
  // Released only after modelPictureArgument has read the array. The caller's picture object keeps
  // the memory the view points to alive.
  const py::gil_scoped_release released;
  PicturePlanes planes;
  planesOfPicture(view, planes);
  if (type == PictureFileType::Png && fastPng) {
    return encodePng(imageOfPlanes(planes), PngCompression::Fast);
  }
  return pictureFileBytes(planes, type);
}

// picture_bytes's compression: whether the PNG takes the fast writer at every size.
bool fastPngArgument(const py::object& compression) {
  const char* expected = "compression must be 'default' or 'fast', not ";
  if (!py::isinstance<py::str>(compression)) {
    throw py::type_error(expected + typeName(compression));
  }
  const std::string name = compression.cast<std::string>();
  if (name != "default" && name != "fast") {
    throw py::value_error(expected + ("'" + name + "'"));
  }
  return name == "fast";
}

// The format comes from the file's ending, and the bytes are encoded in full before anything is
// written. An encoding error therefore never touches the file.
void writePictureFile(const py::object& path, const py::object& picture) {
  const std::string fileName = pathArgument(path, "file");
  const std::optional<PictureFileType> type = pictureFileTypeOf(fileName);
  if (!type) {
    throw py::value_error("file must end in .bmp or .png, not '" + fileName + "'");
  }
  const std::vector<std::uint8_t> bytes = pictureBytes(picture, *type);
  try {
    const py::gil_scoped_release released;
    writeFileAtomically(bytes, fileName);
  } catch (const InOutError& error) {
    raiseInOut(error, "cannot write " + fileName + ": ");
  }
}

// The bytes of a bytes-like object, held for as long as it is written.
class HeldBytes {
 public:
  // PyBUF_SIMPLE asks for one contiguous run of bytes; an exporter that cannot give one sets a
  // Python error, which is thrown on.
  explicit HeldBytes(const py::object& data) {
    if (!PyObject_CheckBuffer(data.ptr())) {
      throw py::type_error("data must be bytes or another bytes-like object, not " +
                           typeName(data));
    }
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) {
      throw py::error_already_set();
    }
  }
  // Copying is deleted, so each buffer is released exactly once, by the destructor.
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  ~HeldBytes() noexcept { PyBuffer_Release(&view_); }

  // Valid only while this object lives, since the view's memory belongs to the exporter until
  // PyBuffer_Release.
  std::span<const std::uint8_t> bytes() const {
    return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

 private:
  Py_buffer view_{};
};

void writeBytesFile(const py::object& path, const py::object& data) {
  const std::string fileName = pathArgument(path, "file");
  // Held across the released section, so the exporter keeps its memory for the whole write; an
  // exported bytearray cannot be resized meanwhile.
  const HeldBytes held(data);
  try {
    const py::gil_scoped_release released;
    writeFileAtomically(held.bytes(), fileName);
  } catch (const InOutError& error) {
    raiseInOut(error, "cannot write " + fileName + ": ");
  }
}

// write_file's docstring.
constexpr const char* kWriteFileDoc = R"(Writes bytes to a file as the programs write theirs.

write_file(file, data) -> None

data is bytes or another object of contiguous bytes (bytearray, memoryview). The file is replaced
atomically: the bytes go to a new file beside it, which replaces it only once it is complete, so
that a failed write leaves an earlier file as it was, and raises OSError. A file that exists
keeps its mode, a new one takes the process's umask; a symbolic link is written through to the
file it names.)";

// An empty optional becomes None, otherwise a Python float of the value.
py::object optionalObject(const std::optional<float>& value) {
  return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// --- the report ---

// The motion a report takes, in report() and report_by_refresh_rate() alike: any speed of the
// model, moving right.
void checkReportMotion(const MotionSetting& motion) {
  // The report takes any speed in kModelSpeedRange, wider than the window's 1..10.
  if (!kModelSpeedRange.contains(motion.speed)) {
    throw py::value_error("speed must be a whole number 1..1000 for the report, not " +
                          std::to_string(motion.speed));
  }
  // Only Direction::Right is taken; any other direction is refused, whatever the speed.
  if (motion.direction != Direction::Right) {
    throw py::value_error(
        "the report's edges move right, whose figures every direction shares; "
        "leave out direction");
  }
}

// Builds the setting, refuses combinations the report cannot take, and fixes the run's rate and
// threshold. It then computes the JSON without the interpreter and returns it read back as Python
// objects.
py::object reportOf(const py::object& setting, const SettingArguments& arguments,
                    const py::object& refreshRate, const py::object& threshold,
                    const py::object& tolerance, bool allSettings, bool bestPhase) {
  ModelSetting model;
  // With both given, the speed in pixels per second is resolved at refresh_rate, not the setting's
  // rate. For example, pixels_per_second=960 with refresh_rate=120 gives speed 8, where 60 Hz
  // would give 16.
  if (!arguments.pixelsPerSecond.is_none() && !refreshRate.is_none()) {
    // The speed in pixels per second is at the rate the report runs at.
    SettingArguments atRate = arguments;
    // atRate is a copy, so the caller's arguments are left as given.
    atRate[settingRow("refresh_rate")] = py::float_(refreshRateArgument(refreshRate));
    model = settingOf(setting, atRate);
  } else {
    model = settingOf(setting, arguments);
  }
  // Crosstalk figures are wanted when best_phase is set, a strobe phase is set or scan_out is over
  // 0.
  const bool crosstalk =
      bestPhase || model.motion.hasStrobePhase() || model.motion.scanOutPercent > 0;
  // all_settings produces one report per position, while crosstalk belongs to a single setting, so
  // the two are refused together.
  if (allSettings && crosstalk) {
    throw py::value_error(
        "the strobe crosstalk is of one setting; leave out all_settings, or scan_out, "
        "strobe_phase and best_phase");
  }
  checkReportMotion(model.motion);
  if (model.motion.gamma != kNoGamma && model.motion.hasStrobePhase()) {
    throw py::value_error("the gamma and the strobe phase cannot be given together");
  }
  // All settings covers every Gray-Gray and Black-Gray position, so neither a panel nor any row a
  // panel replaces may be given beside it.
  if (allSettings && !arguments.panel.is_none()) {
    throw py::value_error("all_settings reports every position; leave out the panel");
  }
  if (const SettingRow* given = arguments.firstGivenOfPanel(); allSettings && given != nullptr) {
    throw py::value_error("all_settings reports every position; leave out " +
                          std::string(given->keyword));
  }
  Measurement measurement;
  // The run's rate: a panel file's own unless one is given, in the setting or here.
  measurement.refreshRateHz =
      !refreshRate.is_none() ? refreshRateArgument(refreshRate) : runRateHz(model);
  // The motion is set to the measurement's rate, so the figures and the run agree on the rate
  // every ms is at.
  model.motion.refreshRateHz = measurement.refreshRateHz;
  if (!threshold.is_none() && !tolerance.is_none()) {
    throw py::value_error("threshold and tolerance cannot be used together");
  }
  if (!threshold.is_none()) {
    // The check below refuses exactly 50 as well, so the accepted percentages run over 0 and under
    // 50.
    const double percent =
        realArgument("threshold", threshold, 0, 50, true, "a percentage over 0 and under 50");
    if (percent >= 50) {
      throw py::value_error("threshold must be a percentage over 0 and under 50, not " +
                            shortRepr(threshold));
    }
    measurement.threshold = Threshold::percent(percent);
  }
  if (!tolerance.is_none()) {
    // Tolerance is a whole number of levels from 1 to 25; threshold and tolerance were already
    // refused together above.
    measurement.threshold = Threshold::levels(intArgument("tolerance", tolerance, {1, 25}));
  }
  // At any speed of the model, as tftsim-report --speed; the edges by speed stay at 1..10.
  checkSetting(model, kModelSpeedRange.max);
  std::string json;
  {
    // The reports and their JSON are built without the interpreter. Reading the text back with
    // json.loads gives a dict equal to tftsim-report --json.
    const py::gil_scoped_release released;
    // With all_settings, everySettingReports gives one report per position; otherwise there is a
    // single report of this setting.
    const std::vector<PanelReport> reports =
        allSettings ? everySettingReports(model.motion, measurement, model.panel.overdrivePercent)
                    : std::vector<PanelReport>{panelReport(model, measurement)};
    std::optional<CrosstalkReport> figures;
    if (crosstalk) figures = crosstalkReport(model, bestPhase);
    // A null pointer means no "crosstalk" key in the JSON.
    json = reportsJson(reports, allSettings, figures ? &*figures : nullptr);
  }
  // A panel of its own responses reports them, and its name, as tftsim-report --panel does.
  return py::module_::import("json").attr("loads")(json);
}

// --- matching a measurement ---

// threshold= or tolerance=, as the match and the mean's match take them; none when neither.
std::optional<Threshold> thresholdArgument(const py::object& threshold,
                                           const py::object& tolerance) {
  // Shared by report_by_refresh_rate, match and match_mean. The empty result leaves the
  // Measurement's own default threshold in place.
  if (!threshold.is_none() && !tolerance.is_none()) {
    throw py::value_error("threshold and tolerance cannot be used together");
  }
  if (!threshold.is_none()) {
    const double percent =
        realArgument("threshold", threshold, 0, 50, true, "a percentage over 0 and under 50");
    // Exactly 50 is refused here, after realArgument has checked the value's type and range.
    if (percent >= 50) {
      throw py::value_error("threshold must be a percentage over 0 and under 50, not " +
                            shortRepr(threshold));
    }
    return Threshold::percent(percent);
  }
  if (!tolerance.is_none()) {
    return Threshold::levels(intArgument("tolerance", tolerance, {1, 25}));
  }
  return std::nullopt;
}

// --- the report across refresh rates ---

py::object reportByRefreshRate(const py::object& setting, const py::object& rates,
                               const py::object& threshold, const py::object& tolerance,
                               const py::kwargs& settings) {
  // overdrive_mode='both' asks for the rows of each mode; the setting's own mode is one of them.
  bool both = false;
  py::kwargs rest;
  for (const auto& [key, value] : settings) {
    if (key.cast<std::string>() == "overdrive_mode" && py::isinstance<py::str>(value) &&
        value.cast<std::string>() == "both") {
      both = true;
    } else {
      rest[key] = value;
    }
  }
  // The function's name goes into the error messages of unknown or wrong keyword arguments.
  const SettingArguments arguments = settingArgumentsOf(rest, "report_by_refresh_rate");
  // Each row runs at a rate from refresh_rates, so a single refresh_rate would conflict.
  if (arguments.given(settingRow("refresh_rate"))) {
    throw py::value_error("refresh_rates gives the rates; leave out refresh_rate");
  }
  ModelSetting model = settingOf(setting, arguments);
  // Crosstalk belongs to one rate and this report spans many, so scan_out and strobe_phase are
  // refused.
  if (model.motion.hasStrobePhase() || model.motion.scanOutPercent > 0) {
    throw py::value_error(
        "the strobe crosstalk is of one refresh rate; leave out scan_out and strobe_phase");
  }
  checkReportMotion(model.motion);
  if (model.motion.gamma != kNoGamma) {
    throw py::value_error("the report measures levels: leave out the gamma");
  }
  // A str is a sequence of characters, so it is refused first. Objects that are not sequences,
  // such as a set or a generator, fail the second test.
  if (py::isinstance<py::str>(rates) || !py::isinstance<py::sequence>(rates)) {
    throw py::type_error("refresh_rates must be a sequence of refresh rates, not " +
                         std::string(py::str(py::type::of(rates).attr("__name__"))));
  }
  std::vector<double> ratesHz;
  // Duplicates are found after conversion: 60 and 60.0 both become 60.0, and the second is
  // refused.
  for (const py::handle rate : rates) {
    const double hz = refreshRateArgument(rate);
    if (std::find(ratesHz.begin(), ratesHz.end(), hz) != ratesHz.end()) {
      throw py::value_error("refresh_rates names " + decimalText(hz) + " twice");
    }
    ratesHz.push_back(hz);
  }
  // Checked after the loop, so an empty list or tuple gets this message rather than a type error.
  if (ratesHz.empty()) {
    throw py::value_error("refresh_rates must name at least one refresh rate");
  }
  Measurement measurement;
  if (const auto taken = thresholdArgument(threshold, tolerance)) {
    measurement.threshold = *taken;
  }
  // Checked with checkSetting's default limits, unlike report, which passes the largest model
  // speed.
  checkSetting(model);
  // With 'both', each rate gives a fixed row then a variable row. Otherwise each rate gives one
  // row in the setting's own mode.
  const std::vector<OverdriveMode> modes =
      both ? std::vector<OverdriveMode>{OverdriveMode::Fixed, OverdriveMode::Variable}
           : std::vector<OverdriveMode>{model.panel.overdriveMode};
  std::string json;
  {
    const py::gil_scoped_release released;
    // The rows are computed and written as JSON without the interpreter, then read back with
    // json.loads once it is held again.
    json = refreshRateJson(refreshRateReports(model, ratesHz, modes, measurement));
  }
  return py::module_::import("json").attr("loads")(json);
}

// The {settings} line is replaced by the table's lines when the function is defined.
constexpr const char* kReportByRefreshRateDoc =
    R"(The report across refresh rates, as tftsim-report --refresh-rate LIST --json writes it.

report_by_refresh_rate(setting=None, *, refresh_rates, threshold=None, tolerance=None,
**settings) -> dict

A dict whose "by_refresh_rate" is a list of a dict a rate (in the order of refresh_rates, each
1..1000 Hz, none twice) and overdrive mode: "refresh_rate_hz", "overdrive_mode",
"overdrive_percent" (the strength in force at the rate), "mean_response_ms",
"mean_perceived_response_ms", "worst_overshoot_percent", "mean_cad_ms",
"mean_refresh_compliance_percent" and "within_one_refresh" (how many of the 30 transitions
finish within one refresh). Each equals the figures of report(refresh_rate=rate) in that mode.
overdrive_mode='both' gives the rows of the fixed and the variable mode at each rate; threshold
and tolerance as for report. The settings:

{settings})";

// A given refresh rate and threshold where the measurement's own columns leave them; one that
// disagrees with those columns is refused, as tftsim-report --match refuses it.
Measurement matchMeasurementOf(MeasuredPanel measured, const py::object& refreshRate,
                               const py::object& threshold, const py::object& tolerance) {
  // Values the file states only as defaults give way to ones given here. They are dropped rather
  // than compared, so no disagreement is raised for them.
  if (measured.statedAsDefaults) {
    if (!refreshRate.is_none()) measured.refreshRateHz.reset();
    if (!threshold.is_none() || !tolerance.is_none()) measured.threshold.reset();
  }
  Measurement given;
  if (!refreshRate.is_none()) {
    given.refreshRateHz = refreshRateArgument(refreshRate);
    // Only a rate the file states is compared. A file at 144 Hz refuses refresh_rate=60 and takes
    // refresh_rate=144.
    if (measured.refreshRateHz && *measured.refreshRateHz != given.refreshRateHz) {
      throw py::value_error("refresh_rate " + decimalText(given.refreshRateHz) +
                            " disagrees with the measurement's refresh_rate_hz " +
                            decimalText(*measured.refreshRateHz) + "; leave it out");
    }
  }
  if (const auto taken = thresholdArgument(threshold, tolerance)) {
    given.threshold = *taken;
  }
  // Both kind and value must agree. For example, a file measured at 10 % refuses tolerance=3
  // (another kind) and threshold=20 (another value), naming the argument given.
  if (measured.threshold && (!threshold.is_none() || !tolerance.is_none()) &&
      (measured.threshold->kind() != given.threshold.kind() ||
       measured.threshold->value() != given.threshold.value())) {
    throw py::value_error(std::string(threshold.is_none() ? "tolerance" : "threshold") +
                          " disagrees with the measurement's threshold, " +
                          thresholdText(*measured.threshold) + "; leave it out");
  }
  // measurementOf combines the file's own values with the given ones into the measurement the
  // match uses.
  return measurementOf(measured, given);
}

// The measurement's file without its folder and its .csv, as tftsim-report names the panel.
std::string measuredPanelName(const std::string& fileName) {
  // A trailing ".csv" in any letter case is dropped only from names longer than four characters:
  // "panel.CSV" becomes "panel", and a name that is just ".csv" stays.
  std::string name = defaultPanelName(fileName);
  if (name.size() > 4) {
    std::string ending = name.substr(name.size() - 4);
    for (char& c : ending) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (ending == ".csv") {
      name.resize(name.size() - 4);
    }
  }
  return name;
}

// Checks the file and the name, loads the CSV without the interpreter, then resolves the
// measurement's rate and threshold. It runs the search interruptibly and returns the panel,
// checked as a panel file, with the figures.
py::tuple matchOf(const py::object& path, const py::object& refreshRate,
                  const py::object& threshold, const py::object& tolerance,
                  const py::object& name) {
  const std::string fileName = pathArgument(path, "measured");
  // Checked first, so a missing file raises FileNotFoundError rather than the MeasurementError the
  // loader would give.
  if (!py::module_::import("os.path").attr("exists")(fileName).cast<bool>()) {
    // Setting the error and throwing error_already_set raises that exact built-in exception with
    // this message.
    PyErr_SetString(PyExc_FileNotFoundError,
                    ("cannot read " + fileName + ": File not found").c_str());
    throw py::error_already_set();
  }
  // The name's type is checked before the search, so a wrong name fails at once rather than after
  // the match.
  if (!name.is_none() && !py::isinstance<py::str>(name)) {
    throw py::type_error("name must be a str, not " +
                         std::string(py::str(py::type::of(name).attr("__name__"))));
  }
  MeasuredPanel measured;
  try {
    // The handler runs after the interpreter is held again, so raising tftsim.MeasurementError
    // there is allowed.
    const py::gil_scoped_release released;
    measured = loadMeasuredCsv(fileName);
  } catch (const MeasurementError& error) {
    raiseError(measurementErrorType, error.what());
  }
  Measurement measurement;
  try {
    // matchMeasurementOf raises ValueError itself for disagreements; a MeasurementError from
    // combining the values becomes tftsim.MeasurementError.
    measurement = matchMeasurementOf(measured, refreshRate, threshold, tolerance);
  } catch (const MeasurementError& error) {
    raiseError(measurementErrorType, error.what());
  }
  PanelMatch found;
  {
    const py::gil_scoped_release released;
    // SignalCheck briefly takes the interpreter about every 50 ms to run signal handlers, so
    // Ctrl-C stops the search with KeyboardInterrupt.
    found = matchPanel(measured, measurement, {}, SignalCheck());
  }
  // The name comes from name=, then the measurement's own name, then the file's name without its
  // folder and .csv.
  found.panel.name = !name.is_none() ? name.cast<std::string>()
                     : measured.name ? *measured.name
                                     : measuredPanelName(fileName);
  try {
    // The name is checked as a panel file checks it, so that the panel saves and loads again.
    const PanelFile panel =
        parsePanelFile(panelFileText({found.panel, measurement.refreshRateHz}), fileName);
    // matchJson's text read back as Python objects, equal to tftsim-report --match --json.
    py::object figures = py::module_::import("json").attr("loads")(matchJson(found));
    return py::make_tuple(panel, figures);
  } catch (const PanelFileError& error) {
    throw py::value_error(std::string("name cannot name a panel: ") + error.what());
  }
}

// Checks ms, the rate and the threshold, then searches for the panel without the interpreter. A
// mean out of reach, reported by matchMean as std::invalid_argument, becomes ValueError.
PanelFile matchMeanOf(const py::object& ms, const py::object& refreshRate,
                      const py::object& threshold, const py::object& tolerance) {
  const double mean = realArgument("ms", ms, 0, 1e6, false, "a number of ms over 0");
  Measurement measurement;
  if (!refreshRate.is_none()) {
    measurement.refreshRateHz = refreshRateArgument(refreshRate);
  }
  if (const auto taken = thresholdArgument(threshold, tolerance)) {
    measurement.threshold = *taken;
  }
  PanelSetting panel;
  try {
    const py::gil_scoped_release released;
    // The interpreter is held again before the handler throws.
    panel = matchMean(mean, measurement);
  } catch (const std::invalid_argument& error) {
    throw py::value_error(error.what());
  }
  // As it saves and loads again.
  return parsePanelFile(panelFileText({panel, measurement.refreshRateHz}), panel.name);
}

constexpr const char* kMatchMeanDoc =
    R"(The panel whose mean response time is ms, as tftsim-report --match-mean makes it.

Over the report's 30 transitions at refresh_rate (Hz, 1..1000, default 60) and threshold (a
percentage, default 10) or tolerance (levels), within 0.05 ms: a panel of real responses whose
ln(1 - black_response) / ln(1 - gray_response) is that of the default panel (Gray-Gray 7,
Black-Gray 8), set at that rate. A mean out of reach raises ValueError, saying the range.)";

constexpr const char* kMatchDoc =
    R"(The panel that best follows a measured one, as tftsim-report --match finds it.

measured is a CSV file of measured transitions: a header naming its columns, of which from, to
and response_ms are needed and overshoot_percent is used when present (tftsim-report --csv
output is taken as it stands, with its refresh-rate and threshold columns). refresh_rate (Hz,
default 60), threshold (a percentage) or tolerance (levels) say how the measurement was taken
where its columns do not; one that disagrees with the columns is a ValueError. OSRTT's results
file is taken too: its initial response and overshoot, its tolerance, and the refresh rate and
monitor's name of its settings line, each unless given here. The search is deterministic and
finds the least cost to within 1 % (docs/report.md says how).

Returns the panel found, named name, the monitor's or after the file, ready for panel=... and with the
measurement's refresh rate, and the figures as a dict equal to tftsim-report --match --json:
cost_ms, the matrices side by side, the worst transition and where the model misses. A file
that is not such a measurement raises tftsim.MeasurementError, a ValueError.)";

// --- the setting ---

std::string optionalText(const std::optional<float>& value) {
  // The stored single is widened to a double before repr, so it may show more digits than the
  // panel file gave.
  return value ? std::string(py::repr(py::float_(*value))) : "None";
}

// The responses a panel of a person's own gives in place of a row's slider position.
struct ResponseInPlace {
  // Compared with SettingRow::keyword to find the row that a response replaces.
  std::string_view row;      // the row's keyword
  std::string_view keyword;  // as repr and the properties name the response
  // A pointer to the PanelSetting member that holds this response, read as panel.*response.
  std::optional<float> PanelSetting::*response;
};
// Each pairs a slider row with the response that takes its place: gray_gray with gray_response,
// black_gray with black_response.
constexpr std::array<ResponseInPlace, 2> kResponses{{
    {"gray_gray", "gray_response", &PanelSetting::grayResponse},
    {"black_gray", "black_response", &PanelSetting::blackResponse},
}};

// Returns null for every row without a response in its place.
const ResponseInPlace* responseInPlaceOf(const SettingRow& row) {
  for (const ResponseInPlace& response : kResponses) {
    if (response.row == row.keyword) {
      return &response;
    }
  }
  return nullptr;
}

// Every row in the table's order; the panel's name before the rows a panel gives, and its
// responses in the places of the positions they replace.
bool firstPickled(const SettingRow& row);

// Walks the table in order. Each entry is written with a leading ", ", which substr(2) drops from
// the first; the five first-pickled rows are never skipped, so the text is never empty.
std::string reprOf(const ModelSetting& setting) {
  const PanelSetting& panel = setting.panel;
  std::string text;
  bool named = false;
  for (const SettingRow& row : settingTable()) {
    // The settings the table has gained are named only away from their defaults, as a pickle
    // holds them, so that a setting's repr reads as it always has.
    if (!firstPickled(row) && row.read(setting) == row.byDefault) {
      continue;
    }
    // panel_name goes once, just before the first row a panel replaces, and only when the panel
    // has a name.
    if (row.replacedByPanel && !named) {
      named = true;
      if (!panel.name.empty()) {
        text += ", panel_name=" + std::string(py::repr(py::str(panel.name)));
      }
    }
    const ResponseInPlace* response = responseInPlaceOf(row);
    // A row whose response is set shows the response's keyword and value in place of the slider
    // position.
    if (response != nullptr && panel.*response->response) {
      text += ", " + std::string(response->keyword) + "=" + optionalText(panel.*response->response);
    } else {
      text += ", " + std::string(row.keyword) + "=" +
              std::string(py::repr(rowValue(row, row.read(setting))));
    }
  }
  return "tftsim.Setting(" + text.substr(2) + ")";
}

// A pickle holds the five settings there were first, in this order, the two responses and the
// panel's name, as every pickle made so far does; the settings the table has gained since then
// follow as a dict by keyword of those away from their defaults, so that earlier pickles read as
// they did and a setting at the defaults keeps its bytes.
constexpr std::array<std::string_view, 5> kFirstPickled{"speed", "gray_gray", "black_gray",
                                                        "overdrive", "duty"};
// The fixed part of a state has eight values: five rows, then gray response, black response and
// name.
constexpr std::size_t kFirstState = kFirstPickled.size() + 3;
// The key under which a panel's own rate is pickled, since no row of the table holds it.
constexpr const char* kPanelRateKey = "panel_refresh_rate";

// True only for the five rows every pickle holds in fixed places.
bool firstPickled(const SettingRow& row) {
  return std::find(kFirstPickled.begin(), kFirstPickled.end(), row.keyword) != kFirstPickled.end();
}

// An object, as the state __setstate__ takes: any object may come back from a pickle.
py::object stateOf(const ModelSetting& setting) {
  // Builds a tuple of eight values, or nine when a later row is away from its default or the panel
  // has a rate. A setting at the defaults therefore pickles to eight values.
  const PanelSetting& panel = setting.panel;
  py::list state;
  for (const std::string_view keyword : kFirstPickled) {
    const SettingRow& row = settingRow(keyword);
    state.append(rowValue(row, row.read(setting)));
  }
  state.append(optionalObject(panel.grayResponse));
  state.append(optionalObject(panel.blackResponse));
  state.append(py::str(panel.name));
  py::dict later;
  for (const SettingRow& row : settingTable()) {
    if (!firstPickled(row) && row.read(setting) != row.byDefault) {
      later[py::str(std::string(row.keyword))] = rowValue(row, row.read(setting));
    }
  }
  // The rate a panel file's responses hold at, which no row gives.
  if (panel.setAtHz) {
    later[py::str(kPanelRateKey)] = py::float_(*panel.setAtHz);
  }
  if (!later.empty()) {
    state.append(later);
  }
  return py::tuple(state);
}

// Accepts only a tuple of eight or nine values. It rebuilds the setting through settingOf, so
// every value passes the checks a keyword argument would, and turns every failure into ValueError.
ModelSetting settingOfState(const py::object& pickled) {
  if (!py::isinstance<py::tuple>(pickled)) {
    throw py::value_error("a pickled tftsim.Setting holds a tuple, not " + shortRepr(pickled));
  }
  if (py::len(pickled) != kFirstState && py::len(pickled) != kFirstState + 1) {
    throw py::value_error("a pickled tftsim.Setting holds " + std::to_string(kFirstState) +
                          " values, or " + std::to_string(kFirstState + 1) +
                          " with the later settings, not " + std::to_string(py::len(pickled)));
  }
  const auto state = py::reinterpret_borrow<py::tuple>(pickled);
  py::object panelRate = py::none();
  try {
    SettingArguments arguments;
    // The five first rows go in as if given by keyword and are checked by settingOf like any
    // argument.
    for (std::size_t i = 0; i < kFirstPickled.size(); ++i) {
      arguments[settingRow(kFirstPickled[i])] = state[i];
    }
    if (state.size() > kFirstState) {
      // Only a dict is taken in the ninth place; anything else raises cast_error, reported below
      // as ValueError.
      for (const auto& [key, value] : state[kFirstState].cast<py::dict>()) {
        const std::string keyword = py::str(key);
        if (keyword == kPanelRateKey) {
          panelRate = py::reinterpret_borrow<py::object>(value);
          continue;
        }
        const SettingRow* row = nullptr;
        // A key naming one of the five fixed rows is not matched, so it is refused as unknown
        // rather than given twice.
        for (const SettingRow& each : settingTable()) {
          if (each.keyword == keyword && !firstPickled(each)) {
            row = &each;
          }
        }
        // A pickle naming a row this table lacks is refused rather than dropped silently.
        if (row == nullptr) {
          throw py::value_error("a pickled tftsim.Setting holds a setting unknown here: " +
                                keyword);
        }
        arguments[*row] = py::reinterpret_borrow<py::object>(value);
      }
    }
    // Starts from the defaults. The responses and the name are put in afterwards because no row
    // holds them.
    ModelSetting setting = settingOf(py::none(), arguments);
    if (!state[5].is_none()) {
      setting.panel.grayResponse = static_cast<float>(state[5].cast<double>());
    }
    if (!state[6].is_none()) {
      setting.panel.blackResponse = static_cast<float>(state[6].cast<double>());
    }
    setting.panel.name = state[7].cast<std::string>();
    // A refresh rate equal to the panel's is dropped again, so the restored setting takes the
    // panel's rate as not given, as before pickling.
    if (!panelRate.is_none()) {
      setting.panel.setAtHz = panelRate.cast<double>();
      if (setting.motion.refreshRateHz == setting.panel.setAtHz) {
        setting.motion.refreshRateHz.reset();
      }
    }
    // The responses set directly above bypass settingOf, so they are checked here.
    checkSetting(setting.panel);
    return setting;
  } catch (const py::cast_error&) {
    throw py::value_error("a pickled tftsim.Setting holds numbers and a name, not " +
                          shortRepr(pickled));
  } catch (const py::type_error& error) {
    // A state is not a caller's argument: what it holds is wrong, not its type.
    throw py::value_error(std::string("a pickled tftsim.Setting is not one: ") + error.what());
  }
}

// What equal settings share: every row's value, the responses and the name.
py::int_ hashOf(const ModelSetting& setting) {
  // Hashes a tuple of every row's value, both responses and the panel's name.
  py::list key;
  for (const SettingRow& row : settingTable()) {
    key.append(rowValue(row, row.read(setting)));
  }
  key.append(optionalObject(setting.panel.grayResponse));
  key.append(optionalObject(setting.panel.blackResponse));
  key.append(py::str(setting.panel.name));
  return py::int_(py::hash(py::tuple(key)));
}

// --- every combination of lists ---

std::vector<double> listArgument(const SettingRow& row, const py::handle& list) {
  // A str or bytes is iterable but is refused as a list. Each value is checked as its row's
  // keyword argument would be, and an empty list is refused after the loop.
  if (py::isinstance<py::str>(list) || py::isinstance<py::bytes>(list) ||
      !py::hasattr(list, "__iter__")) {
    throw py::type_error(std::string(row.keyword) + " must be a list of values, each " +
                         expectedText(row) + ", not " + typeName(list));
  }
  std::vector<double> values;
  for (const py::handle value : list) {
    values.push_back(rowArgument(row, value));
  }
  if (values.empty()) {
    throw py::value_error(std::string(row.keyword) + " must be a list of at least one value");
  }
  return values;
}

// Every item must be a tftsim.Panel, and only its PanelSetting is kept; the file's refresh rate
// goes unused here.
std::vector<PanelSetting> panelsArgument(const py::handle& panels) {
  const char* expected = "panels must be None or a list of tftsim.Panel";
  if (py::isinstance<py::str>(panels) || !py::hasattr(panels, "__iter__")) {
    throw py::type_error(std::string(expected) + ", not " + typeName(panels));
  }
  std::vector<PanelSetting> settings;
  for (const py::handle panel : panels) {
    if (!py::isinstance<PanelFile>(panel)) {
      throw py::type_error(std::string(expected) + ", not a list holding " + typeName(panel));
    }
    settings.push_back(panel.cast<PanelFile>().panel);
  }
  if (settings.empty()) {
    throw py::value_error("panels must be None or a list of at least one tftsim.Panel");
  }
  return settings;
}

// A list of speeds in pixels per second: real numbers over 0, each resolved where a setting's
// rate is known.
std::vector<py::object> pixelsPerSecondList(const py::handle& list) {
  // Values are checked now but kept as Python objects, because each becomes a speed only once its
  // combination's rate is known.
  const std::string keyword = kPixelsPerSecondKeyword;
  if (py::isinstance<py::str>(list) || py::isinstance<py::bytes>(list) ||
      !py::hasattr(list, "__iter__")) {
    throw py::type_error(keyword + " must be a list of values, each a number of pixels per " +
                         "second over 0, not " + typeName(list));
  }
  std::vector<py::object> values;
  for (const py::handle value : list) {
    // Checked here, so that a wrong value is refused before any rate is known.
    realArgument(kPixelsPerSecondKeyword, value, 0, kModelSpeedRange.max * kHighestRefreshRateHz,
                 true, "a number of pixels per second over 0");
    values.push_back(py::reinterpret_borrow<py::object>(value));
  }
  if (values.empty()) {
    throw py::value_error(keyword + " must be a list of at least one value");
  }
  // Each value later stands in the speed axis as its place 1..n, and those places must be valid
  // speeds, so at most kModelSpeedRange.max values fit.
  if (values.size() > static_cast<std::size_t>(kModelSpeedRange.max)) {
    throw py::value_error(keyword + " must be a list of at most 1000 values");
  }
  return values;
}

// Builds a SettingGrid from base and one axis per list (plus a panel axis), then expands it in
// table order. Each speed place is resolved at its own combination's rate.
py::list settingGridOf(const py::object& base, const py::object& panels, const py::kwargs& lists) {
  const ModelSetting start = settingOf(base, SettingArguments{});
  const auto rows = settingTable();
  const py::str perSecondKeyword(kPixelsPerSecondKeyword);
  // Every keyword is checked before any list, so an unknown one raises the TypeError Python gives
  // for unexpected keyword arguments.
  for (const auto& [key, list] : lists) {
    const std::string keyword = py::str(key);
    if (keyword != kPixelsPerSecondKeyword &&
        std::none_of(rows.begin(), rows.end(), [&](const SettingRow& row) {
          return row.listable && row.keyword == keyword;
        })) {
      throw py::type_error("setting_grid() got an unexpected keyword argument '" + keyword + "'");
    }
  }
  std::vector<py::object> perSecond;
  // Both would give the speed axis, so they are refused together.
  if (lists.contains(perSecondKeyword)) {
    if (lists.contains("speed")) {
      throw py::value_error("pixels_per_second gives the speeds; leave out speed");
    }
    perSecond = pixelsPerSecondList(lists[perSecondKeyword]);
  }
  std::vector<SettingAxis> axes;
  for (const SettingRow& row : rows) {
    const py::str keyword(std::string(row.keyword));
    // The speed axis takes the places 1..n of the pixels-per-second list in place of speeds; the
    // speed row's own list was refused above.
    if (&row == &settingRow("speed") && !perSecond.empty()) {
      // The speed axis holds the places 1..n of the pixels per second, each resolved below at
      // its combination's own rate.
      std::vector<double> places;
      for (std::size_t i = 1; i <= perSecond.size(); ++i) places.push_back(static_cast<double>(i));
      axes.push_back({&row, places, {}});
      continue;
    }
    if (!lists.contains(keyword)) {
      continue;
    }
    // A panel axis sets the rows a panel replaces, so lists of those rows are refused beside it.
    if (row.replacedByPanel && !panels.is_none()) {
      throw py::value_error("panels give their own responses: leave out " +
                            std::string(row.keyword) + ", or the panels");
    }
    axes.push_back({&row, listArgument(row, lists[keyword]), {}});
  }
  if (!panels.is_none()) {
    // The panel axis has no row (nullptr). inTableOrder places it with the rows the panels
    // replace.
    axes.push_back({nullptr, {}, panelsArgument(panels)});
  }
  const SettingGrid grid(start, inTableOrder(std::move(axes)));
  py::list settings;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // With pixels_per_second, the combination's speed holds a place. For example, [960, 1920]
    // across refresh_rate [60, 120] turns place 2 at 120 Hz into 1920 / 120 = 16.
    ModelSetting setting = grid.at(i);
    if (!perSecond.empty()) {
      const py::object& value = perSecond[static_cast<std::size_t>(setting.motion.speed - 1)];
      setting.motion.speed = speedOfPixelsPerSecondArgument(value, runRateHz(setting));
    }
    // Each Setting is a separate Python object made from the grid's value.
    settings.append(py::cast(setting));
  }
  return settings;
}

// --- the docstrings of the settings, from the table ---

// "  keyword     text", the text folded at kDocWidth columns under its first line.
constexpr std::size_t kDocWidth = 92;
// The column where every folded line of text starts, under the text of the keyword's line.
constexpr std::size_t kDocIndent = 14;

std::string docLine(std::string_view keyword, const std::string& text) {
  return foldedText("  " + std::string(keyword), text, kDocIndent, kDocWidth);
}

std::string defaultText(const SettingRow& row) {
  // Rows a panel file can hold say so after their default.
  return "default " + valueText(row, row.byDefault) + (row.panelHolds ? ", or a panel's own" : "");
}

// What a row is and takes: "motion in pixels per frame, at most the picture's width; a whole
// number 1..1000 (default 5)".
std::string rowText(const SettingRow& row) {
  return std::string(row.help) + "; " + expectedText(row) + " (" + defaultText(row) + ")";
}

std::string propertyDoc(const SettingRow& row) {
  // Only the first character is upper-cased; rowText always starts with the row's help text.
  std::string text = rowText(row) + ".";
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// "gray_gray and black_gray": the keywords of the rows that match, in the table's order.
std::string keywordsWhere(bool (*matches)(const SettingRow&)) {
  // Joins the matching keywords with commas and " and " before the last: three rows give "a, b and
  // c", one gives "a", none gives "".
  std::vector<std::string> keywords;
  for (const SettingRow& row : settingTable()) {
    if (matches(row)) {
      keywords.emplace_back(row.keyword);
    }
  }
  std::string text;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == keywords.size() ? " and " : ", ") + keywords[i];
  }
  return text;
}

// What pixels_per_second is, beside the speed's line.
std::string pixelsPerSecondDoc(bool lists) {
  // The list form says each value is resolved at its combination's rate; the single form gives the
  // default None.
  return std::string("the speed in pixels per second, in place of speed: pixels_per_second / ") +
         "refresh_rate pixels per frame at the run's rate (refresh_rate, else a panel's own, " +
         "else 60), which must come out whole, else a ValueError naming the two nearest whole " +
         "speeds; " + (lists ? "each " : "") + "a number over 0" +
         (lists ? ", resolved at each combination's rate" : " (default None: the speed's)");
}

// A line for every row of the table, and one for the panel; or for lists, a line for every row
// that may be a list.
std::string settingsText(bool lists) {
  // For lists, only listable rows get a line, with "each" before what they take. Otherwise every
  // row gets its full line, followed by a panel line.
  std::string text;
  for (const SettingRow& row : settingTable()) {
    if (lists && row.listable) {
      text += docLine(row.keyword, std::string(row.help) + "; each " + expectedText(row));
    } else if (!lists) {
      text += docLine(row.keyword, rowText(row));
    }
  }
  if (lists) {
    return text + docLine(kPixelsPerSecondKeyword, pixelsPerSecondDoc(lists));
  }
  // The panel's line names the rows it replaces and, when any exist, those it holds of its own.
  const std::string held = keywordsWhere([](const SettingRow& row) { return row.panelHolds; });
  return text +
         docLine("panel",
                 "a Panel (load_panel): its responses in place of " +
                     keywordsWhere([](const SettingRow& row) { return row.replacedByPanel; }) +
                     (held.empty() ? "" : ", and its own " + held) +
                     "; None for the sliders' panel (default None)") +
         docLine(kPixelsPerSecondKeyword, pixelsPerSecondDoc(lists));
}

// The docstring with the settings' lines in place of its line "{settings}".
std::string withSettings(std::string_view doc, bool lists = false) {
  // Fills the docstrings when the module is made. A docstring without the mark throws logic_error,
  // so the module fails to import rather than showing "{settings}".
  constexpr std::string_view kMark = "{settings}";
  const std::size_t at = doc.find(kMark);
  if (at == std::string_view::npos) {
    throw std::logic_error("a docstring of the settings lacks its {settings} line");
  }
  std::string text = std::string(doc.substr(0, at)) + settingsText(lists);
  // The inserted lines bring their own newlines. A mark at the end drops the last one; otherwise
  // the character after the mark, the newline ending its line, is skipped.
  const std::string_view after = doc.substr(at + kMark.size());
  if (after.empty()) {
    text.pop_back();  // the last line's newline
  } else {
    text += after.substr(1);
  }
  return text;
}

// --- panel files ---

PanelFile loadPanel(const py::object& path) {
  // Existence is checked first for FileNotFoundError. Every other failure of the file becomes
  // tftsim.PanelError, raised with the interpreter held again.
  const std::string fileName = pathArgument(path, "file");
  if (!py::module_::import("os.path").attr("exists")(fileName).cast<bool>()) {
    PyErr_SetString(PyExc_FileNotFoundError,
                    ("cannot read " + fileName + ": File not found").c_str());
    throw py::error_already_set();
  }
  try {
    const py::gil_scoped_release released;
    return loadPanelFile(fileName);
  } catch (const PanelFileError& error) {
    raiseError(panelErrorType, error.what());
  }
}

// A pickled panel: the text of its panel file.
PanelFile panelOfState(const py::object& pickled) {
  // A state must be a one-item tuple holding a str: the panel file's text that the pickle writes.
  if (!py::isinstance<py::tuple>(pickled) || py::len(pickled) != 1 ||
      !py::isinstance<py::str>(py::reinterpret_borrow<py::tuple>(pickled)[0])) {
    throw py::value_error("a pickled tftsim.Panel holds a tuple of its panel file's text, not " +
                          shortRepr(pickled));
  }
  try {
    // Parsed as a panel file, so a damaged state fails with the same checks and messages as a
    // file; "a pickled panel" stands where a file name would.
    return parsePanelFile(py::reinterpret_borrow<py::tuple>(pickled)[0].cast<std::string>(),
                          "a pickled panel");
  } catch (const PanelFileError& error) {
    raiseError(panelErrorType, error.what());
  }
}

// Each response shows its value when the panel gives one, and its slider position otherwise.
std::string panelRepr(const PanelFile& file) {
  const PanelSetting& panel = file.panel;
  std::string text = "tftsim.Panel(name=" + std::string(py::repr(py::str(panel.name)));
  text += panel.grayResponse ? ", gray_response=" + optionalText(panel.grayResponse)
                             : ", gray_gray=" + std::to_string(panel.grayGray);
  text += panel.blackResponse ? ", black_response=" + optionalText(panel.blackResponse)
                              : ", black_gray=" + std::to_string(panel.blackGray);
  return text + ", overdrive=" + std::to_string(panel.overdrivePercent) +
         ", refresh_rate=" + std::string(py::repr(py::float_(file.refreshRateHz))) + ")";
}

// The Panel class's docstring.
constexpr const char* kPanelDoc = R"(A panel of a person's own, as a panel file describes it.

tftsim.load_panel(file) reads one: a JSON object such as
  {"name": "Office 27", "gray_response": 0.955, "black_response": 0.7,
   "overdrive_percent": 35, "refresh_rate_hz": 144}
with GrayResponse and BlackResponse as real numbers 0.01..1 (or "gray_gray" and "black_gray",
slider positions, in their place), docs/model.md says exactly. Give it to any function that
takes a setting as panel=..., or to Setting(panel=...): it replaces the Gray-Gray and Black-Gray
positions and the overdrive, and report() takes its refresh rate unless told another. The
attributes are read-only; a response given as a position is None, and the position beside a
response is the default one it replaces. Panels compare equal and pickle.)";

constexpr const char* kLoadPanelDoc = R"(Reads a panel file.

A file that does not exist raises FileNotFoundError; one that cannot be read or is not a panel
(text that is not JSON, a field unknown, missing, given twice or out of its range)
tftsim.PanelError, a ValueError whose one line names the file and the field.)";

// The {settings} line is replaced by one line per row of the table when the class is defined.
constexpr const char* kSettingDoc = R"(What the model is asked to simulate.

The panel (how its pixels respond) and the motion (how fast the picture moves and how long the
backlight is lit in each refresh), with the defaults of the window after start-up and of the
command-line programs. Each setting is a keyword argument and a property:

{settings}

The window's speeds, and the report's edges by speed, are 1..10; a Gray-Gray or Black-Gray
further right is slower. With a panel, gray_response, black_response and panel_name say what it
gave.

Every function that takes a setting takes these as keyword arguments too; given beside a
setting, they replace its values. A wrong type raises TypeError, a value out of its range
ValueError. Settings compare equal when every field is equal, and pickle.)";

constexpr const char* kReplaceDoc = R"(A copy of the setting with the values given replaced.

{settings}

A position given replaces a panel's response, which then no longer has the panel's name.)";

constexpr const char* kSettingRowDoc = R"(A row of the table of settings (setting_table()).

Each setting a person gives is declared once, in the table that the command-line programs'
options, the keyword arguments and properties here, their docstrings and the sweep's lists all
read: option ('--speed'), keyword ('speed'), label ('Speed'), type (int, float, or str for a
choice of names), unit, lowest, highest and default (of that type), range ('1..1000', or the
names as 'right|left|down|up'), help (one line), listable (it may be a
list: an axis of a contact sheet, a list of the sweep), panel_holds (a panel file's value holds
unless it is given) and replaced_by_panel (a panel file gives it in its place).)";

constexpr const char* kSettingTableDoc = R"(The table of settings: a SettingRow for each, in order.

The order is that of the keyword arguments, of repr(Setting), of the sweep's lists and of
setting_grid's combinations.)";

constexpr const char* kSettingGridDoc = R"(Every combination of lists of settings, as Settings.

base is the setting of the values no list gives (the defaults unless given); each keyword
argument is a list of the values of a setting that may be a list:

{settings}

panels, a list of Panels (load_panel), takes the place of the lists a panel gives, each panel
setting the whole panel, its overdrive too, which an overdrive list then replaces. The
combinations come in the table's order (setting_table()), the first setting changing slowest
and the last fastest, a panel where the first setting it replaces stands: for lists of speed,
black_gray and duty, itertools.product(speeds, black_grays, duties). tftsim-render's sheets and
the sweep take their settings in this order. A value out of its range is a ValueError, as for a
keyword argument, and so is an empty list.)";

// simulate's docstring, with its {settings} line filled from the table.
constexpr const char* kSimulateDoc = R"(Simulates the picture moving across the slow panel.

picture is a numpy array of uint8 of shape (height, width, 3): rows, columns, red/green/blue,
as imaging libraries give pictures, of any size up to 16,384 pixels a side and 40,000,000 in
all; read_picture(file) makes one of any file. A (height, width) grey array gives grey results
of its shape, a (height, width, 4) one is composed over white as read_picture composes a file's
transparency, and a uint16 level v is taken as round(v / 257). The model runs at the picture's own size; the
picture repeats every width columns. The setting (a Setting, or the defaults) with the keyword
arguments given put in decides the run; the speed must be at most the width. A keyword
argument that is None leaves the setting's value:

{settings}

Returns a Rendering: .perceived, what an eye following the motion sees, and .displayed, the
panel after the last frame, each a new array of the picture's shape, bit for bit the pictures
that tftsim-render --size native writes for the same picture and settings. out=(perceived,
displayed), two writable C-contiguous uint8 arrays of the picture's shape, takes the results in
place of new arrays, as NumPy's out= does, and the Rendering holds those arrays. threads, 1 to
4,096, is how many threads this run takes (more than the machine has take all of them; None:
set_run_threads's count); the results are the same bytes at any count. The interpreter's lock is
released while the model runs, so threads run pictures side by side.)";

constexpr const char* kTableDoc = R"(The panel's transition table.

A 256 x 256 array of uint8, target-major: table[t, s] is the level a pixel that shows level s
reaches in one frame when it is driven to level t. The same 65,536 bytes as
tftsim-render --table writes. Only the panel's two response settings change it; the other
keyword arguments are taken and checked alike, for one way of giving a setting everywhere:

{settings})";

constexpr const char* kReportDoc = R"(The panel's figures: response times and moving-edge blur.

The report that tftsim-report writes with --json, as a dict equal to that JSON read back
(with a panel, its "gray_gray" and "black_gray" are None where the panel's own response takes
their place, and "panel" gives its name and responses):
threshold=P, a percentage over 0 and under 50, measures P..100-P % of each step (10 by
default); tolerance=N, a whole number 1..25, from N levels after the start to N before the
target; refresh_rate, in Hz 1..1000 (60 by default, or a panel's own), is the rate the panel
runs at and every ms is at, a panel file's responses converted to it. all_settings=True gives
the list of the reports of every Gray-Gray and Black-Gray position, as --all-settings does. A
strobe_phase or a scan_out adds "crosstalk", the strobe crosstalk by height, and best_phase=True
adds its best phase, as tftsim-report does. With a gamma a percentage is of light (10-90 % of
luminance) and the edges are integrated in light; a tolerance, the CAD and compliance stay in
levels; "gamma" and "threshold_of" ("light" or "levels") say which. The settings (the edges by
speed stay at 1..10):

{settings})";

constexpr const char* kReadDoc = R"(Reads a picture file into an array.

Reads any format that tftsim-render reads (BMP, PNG, JPEG, GIF, PBM/PGM/PPM, TIFF, WebP),
told by its content, up to 32,768 pixels a side and 8192 x 8192 in all. Returns a uint8 array
of shape (height, width, 3). With neither fit nor size it is the picture at its own size.
Otherwise it is the picture at size, a (width, height) that is the window's (200, 100) unless
given, as tftsim-render --size and --fit make it: 'top-left' (and a size alone) takes the
picture's top-left pixels, white beyond a smaller picture; 'cover' scales it smoothly to cover
the size, keeping its aspect, and takes the centre; 'contain' scales it to fit within the
size, centred on white.

A file that cannot be opened raises OSError (FileNotFoundError, PermissionError, ...), a file
that is not a picture read here tftsim.PictureError (a ValueError). What the decoder reports
of a picture it still decodes, and that an animation gives its first frame, are warnings.)";

constexpr const char* kWriteDoc = R"(Writes a picture array to a file.

The format follows the name, as in tftsim-render: .bmp a 24-bit BMP (at 200 x 100 the
60,054-byte file that the window's Save writes), .png a PNG of the same pixels. picture is a
uint8 array of shape (height, width, 3), or grey, RGBA or uint16 as simulate takes it. The file is replaced atomically: a failed write leaves an earlier file as it
was, and raises OSError.)";

constexpr const char* kBytesDoc = R"(The bytes of the file write_picture writes.

format is 'png' or 'bmp'; picture is a uint8 array of shape (height, width, 3). compression
chooses the PNG writer: 'default' is tftsim-render's, whose PNG of 200 x 100 has the bytes it has
always had and whose larger pictures take the fast writer; 'fast' takes the fast writer at every
size, several times faster at 200 x 100 for a file a little larger, as for a sweep's many files.
Both decode to the same pixels.)";

}  // namespace
}  // namespace tftsim::python

// Creates the exception types, then the classes, then the functions. The two module-wide checks
// come last, since they act on every class and function already in the module.
PYBIND11_MODULE(_tftsim, m) {
  using namespace tftsim;
  using namespace tftsim::python;
  using namespace pybind11::literals;
  // The package tftsim shows each function's signature from its own (tftsim/__init__.py).
  py::options options;
  // The docstrings stay without pybind11's generated signature lines.
  options.disable_function_signatures();
  m.doc() = "tftsim's model, report and picture files on NumPy arrays (see the package tftsim)";
  m.attr("__version__") = TFTSIM_VERSION;

  // Created with ValueError as base, so except ValueError catches it. A null result means Python
  // set an error, which makes the import fail.
  pictureErrorType = PyErr_NewExceptionWithDoc(
      "tftsim.PictureError", "A file that holds no picture read here, or a damaged one.",
      PyExc_ValueError, nullptr);
  if (pictureErrorType == nullptr) {
    throw py::error_already_set();
  }
  // The module takes its own reference; the global keeps the one that was created.
  m.attr("PictureError") = py::handle(pictureErrorType);
  panelErrorType = PyErr_NewExceptionWithDoc("tftsim.PanelError",
                                             "A panel file that cannot be read, or is not a panel.",
                                             PyExc_ValueError, nullptr);
  if (panelErrorType == nullptr) {
    throw py::error_already_set();
  }
  m.attr("PanelError") = py::handle(panelErrorType);
  measurementErrorType = PyErr_NewExceptionWithDoc(
      "tftsim.MeasurementError", "A measured panel's CSV that cannot be read, or is not one.",
      PyExc_ValueError, nullptr);
  if (measurementErrorType == nullptr) {
    throw py::error_already_set();
  }
  m.attr("MeasurementError") = py::handle(measurementErrorType);

  // Panel defines no __init__, so only load_panel, match, match_mean and unpickling make one.
  py::class_<PanelFile>(m, "Panel", kPanelDoc)
      .def_property_readonly(
          "name", [](const PanelFile& f) { return f.panel.name; }, "What the panel is called.")
      .def_property_readonly(
          "gray_response", [](const PanelFile& f) { return optionalObject(f.panel.grayResponse); },
          "GrayResponse as the stored single, or None where a position gives it.")
      .def_property_readonly(
          "black_response",
          [](const PanelFile& f) { return optionalObject(f.panel.blackResponse); },
          "BlackResponse as the stored single, or None where a position gives it.")
      .def_property_readonly(
          "gray_gray", [](const PanelFile& f) { return f.panel.grayGray; },
          "The Gray-Gray position, where the file gives one.")
      .def_property_readonly(
          "black_gray", [](const PanelFile& f) { return f.panel.blackGray; },
          "The Black-Gray position, where the file gives one.")
      .def_property_readonly(
          "overdrive", [](const PanelFile& f) { return f.panel.overdrivePercent; },
          "The overdrive in percent, 0..400.")
      .def_property_readonly(
          "refresh_rate", [](const PanelFile& f) { return f.refreshRateHz; },
          "The refresh rate in Hz the panel was measured at, which report() takes.")
      .def("__eq__",
           [](const PanelFile& f, const py::object& other) -> py::object {
             // NotImplemented lets Python try the other operand, so comparing a Panel with another
             // type gives False rather than an error.
             if (!py::isinstance<PanelFile>(other)) {
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             }
             return py::bool_(f == other.cast<PanelFile>());
           })
      .def("__hash__", [](const PanelFile& f) { return py::hash(py::str(panelFileText(f))); })
      .def("__repr__", &panelRepr)
      .def(py::pickle(
          [](const PanelFile& f) -> py::object { return py::make_tuple(panelFileText(f)); },
          &panelOfState));
  m.def("load_panel", &loadPanel, kLoadPanelDoc, "file"_a);
  m.def("match_mean", &matchMeanOf, kMatchMeanDoc, "ms"_a, py::kw_only(),
        "refresh_rate"_a = py::none(), "threshold"_a = py::none(), "tolerance"_a = py::none());
  m.def("match", &matchOf, kMatchDoc, "measured"_a, py::kw_only(), "refresh_rate"_a = py::none(),
        "threshold"_a = py::none(), "tolerance"_a = py::none(), "name"_a = py::none());

  py::class_<ModelSetting> setting(m, "Setting", withSettings(kSettingDoc).c_str());
  // Only keyword arguments are taken. Each goes through the same parsing as every function's
  // **settings, starting from the defaults.
  setting.def(py::init([](const py::kwargs& keywords) {
    return settingOf(py::none(), settingArgumentsOf(keywords, "tftsim.Setting"));
  }));
  // A property for every row of the table.
  for (const SettingRow& row : settingTable()) {
    // One read-write property per row. The lambdas capture a pointer to the table's own row, and
    // the setter checks the value with rowArgument before writing it.
    setting.def_property(
        std::string(row.keyword).c_str(),
        [row = &row](const ModelSetting& s) { return rowValue(*row, row->read(s)); },
        [row = &row](ModelSetting& s, const py::object& v) { row->write(s, rowArgument(*row, v)); },
        propertyDoc(row).c_str());
  }
  // Reads speed × the run's rate. Setting it resolves a speed at the setting's current rate, so
  // changing refresh_rate later changes what this property reads.
  setting.def_property(
      kPixelsPerSecondKeyword, [](const ModelSetting& s) { return s.motion.speed * runRateHz(s); },
      [](ModelSetting& s, const py::object& v) {
        s.motion.speed = speedOfPixelsPerSecondArgument(v, runRateHz(s));
      },
      "The speed in pixels per second: speed x refresh_rate. Set, it gives the speed at the "
      "setting's refresh rate, which must come out whole (a ValueError names the two nearest "
      "whole speeds).");
  setting
      .def_property_readonly(
          "gray_response",
          [](const ModelSetting& s) { return optionalObject(s.panel.grayResponse); },
          "A panel's GrayResponse, in place of gray_gray; None for the slider's.")
      .def_property_readonly(
          "black_response",
          [](const ModelSetting& s) { return optionalObject(s.panel.blackResponse); },
          "A panel's BlackResponse, in place of black_gray; None for the slider's.")
      .def_property_readonly(
          "panel_name", [](const ModelSetting& s) { return s.panel.name; },
          "The name of the panel given, or '' for the sliders' panels.")
      .def_property_readonly(
          "panel_refresh_rate",
          [](const ModelSetting& s) -> py::object {
            return s.panel.setAtHz ? py::object(py::float_(*s.panel.setAtHz)) : py::none();
          },
          "The rate a panel file's responses hold at, which refresh_rate runs it at unless "
          "given otherwise; None for the sliders' panels, which are per refresh.")
      .def(
          "replace",
          [](const ModelSetting& s, const py::kwargs& keywords) {
            // The current setting is the base, and only the given keywords change.
            return settingOf(py::cast(s), settingArgumentsOf(keywords, "Setting.replace"));
          },
          withSettings(kReplaceDoc).c_str())
      .def("__eq__",
           [](const ModelSetting& s, const py::object& other) -> py::object {
             if (!py::isinstance<ModelSetting>(other)) {
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             }
             return py::bool_(s == other.cast<ModelSetting>());
           })
      .def("__hash__", &hashOf)
      .def("__repr__", &reprOf)
      .def(py::pickle(&stateOf, &settingOfState));

  py::class_<SettingRow>(m, "SettingRow", kSettingRowDoc)
      .def_property_readonly("option", [](const SettingRow& r) { return std::string(r.option); })
      .def_property_readonly("keyword", [](const SettingRow& r) { return std::string(r.keyword); })
      .def_property_readonly("label", [](const SettingRow& r) { return std::string(r.label); })
      .def_property_readonly(
          "type",
          [](const SettingRow& r) {
            // Each kind maps to a built-in type: Whole to int, Choice to str, any other to float.
            // The result is a borrowed reference to the type object.
            return py::reinterpret_borrow<py::object>(
                r.type == SettingType::Whole    ? reinterpret_cast<PyObject*>(&PyLong_Type)
                : r.type == SettingType::Choice ? reinterpret_cast<PyObject*>(&PyUnicode_Type)
                                                : reinterpret_cast<PyObject*>(&PyFloat_Type));
          })
      .def_property_readonly("unit", [](const SettingRow& r) { return std::string(r.unit); })
      .def_property_readonly("lowest", [](const SettingRow& r) { return rowValue(r, r.lowest); })
      .def_property_readonly("highest", [](const SettingRow& r) { return rowValue(r, r.highest); })
      .def_property_readonly("default",
                             [](const SettingRow& r) { return rowValue(r, r.byDefault); })
      .def_property_readonly("range", [](const SettingRow& r) { return rangeText(r); })
      .def_property_readonly("help", [](const SettingRow& r) { return std::string(r.help); })
      .def_property_readonly("listable", [](const SettingRow& r) { return r.listable; })
      .def_property_readonly("panel_holds", [](const SettingRow& r) { return r.panelHolds; })
      .def_property_readonly("replaced_by_panel",
                             [](const SettingRow& r) { return r.replacedByPanel; })
      .def("__repr__", [](const SettingRow& r) {
        return "<tftsim.SettingRow " + std::string(r.keyword) + " " + rangeText(r) + ">";
      });
  m.def(
      "setting_table",
      [] {
        const auto rows = settingTable();
        py::tuple table(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
          // The reference policy makes each SettingRow refer to the table's entry rather than a
          // copy.
          table[i] = py::cast(&rows[i], py::return_value_policy::reference);
        }
        return table;
      },
      kSettingTableDoc);
  m.def("setting_grid", &settingGridOf, withSettings(kSettingGridDoc, true).c_str(),
        "base"_a = py::none(), "panels"_a = py::none());

  // Rendering has no __init__; only simulate makes one.
  py::class_<PythonRendering>(m, "Rendering",
                              "What simulate gives: .perceived and .displayed, two uint8 arrays "
                              "of the picture's shape. It unpacks as (perceived, displayed).")
      .def_readonly("perceived", &PythonRendering::perceived,
                    "What an eye following the motion sees.")
      .def_readonly("displayed", &PythonRendering::displayed, "The panel after the last frame.")
      .def("__iter__",
           [](const PythonRendering& r) {
             // Iteration lets a Rendering unpack as perceived, displayed = simulate(...).
             return py::iter(py::make_tuple(r.perceived, r.displayed));
           })
      .def("__repr__", [](const PythonRendering& r) {
        return "tftsim.Rendering(perceived=<array " +
               std::string(py::str(r.perceived.attr("shape"))) + ">, displayed=<array " +
               std::string(py::str(r.displayed.attr("shape"))) + ">)";
      });

  m.def(
      "simulate",
      [](const py::object& picture, const py::object& setting, const py::object& out,
         const py::object& threads, const py::kwargs& settings) {
        // out and threads are keyword-only; every other keyword is a setting.
        return simulatePicture(picture, setting, settingArgumentsOf(settings, "simulate"), out,
                               threads);
      },
      withSettings(kSimulateDoc).c_str(), "picture"_a, "setting"_a = py::none(), py::kw_only(),
      "out"_a = py::none(), "threads"_a = py::none());

  m.def(
      "transition_table",
      [](const py::object& setting, const py::kwargs& settings) {
        // Any speed passes the check, since the table does not depend on it; the other settings
        // are still checked as everywhere.
        const ModelSetting model =
            settingOf(setting, settingArgumentsOf(settings, "transition_table"));
        // Any speed of the model, which the table does not depend on.
        checkSetting(model, kModelSpeedRange.max);
        PanelTables tables;
        {
          const py::gil_scoped_release released;
          // The tables are computed without the interpreter. Copying into the NumPy array happens
          // after it is held again.
          tables = modelEngine().tablesFor(runPanel(model));
        }
        return transitionTableArray(*tables.transition);
      },
      withSettings(kTableDoc).c_str(), "setting"_a = py::none());

  m.def(
      "report",
      [](const py::object& setting, const py::object& refreshRate, const py::object& threshold,
         const py::object& tolerance, bool allSettings, bool bestPhase,
         const py::kwargs& settings) {
        // all_settings and best_phase arrive as bools; pybind11 converts them before the body
        // runs.
        return reportOf(setting, settingArgumentsOf(settings, "report"), refreshRate, threshold,
                        tolerance, allSettings, bestPhase);
      },
      withSettings(kReportDoc).c_str(), "setting"_a = py::none(), py::kw_only(),
      "refresh_rate"_a = py::none(), "threshold"_a = py::none(), "tolerance"_a = py::none(),
      "all_settings"_a = false, "best_phase"_a = false);

  m.def(
      "report_by_refresh_rate",
      [](const py::object& setting, const py::object& rates, const py::object& threshold,
         const py::object& tolerance, const py::kwargs& settings) {
        // Keyword arguments are passed through whole, so overdrive_mode='both' can be taken out
        // before the settings are parsed.
        return reportByRefreshRate(setting, rates, threshold, tolerance, settings);
      },
      withSettings(kReportByRefreshRateDoc).c_str(), "setting"_a = py::none(), py::kw_only(),
      "refresh_rates"_a, "threshold"_a = py::none(), "tolerance"_a = py::none());

  m.def(
      "set_run_threads",
      [](const py::object& count) {
        // The count is kept by the engine and applies to every later run that does not pass
        // threads=.
        modelEngine().setThreads(intArgument("count", count, {1, Engine::kMostThreads}));
      },
      R"(How many threads one run of the model takes: every hardware thread of the machine (the
default), or any count from 1; more than the machine has take all of them.

A run of a large picture shares its bands of rows with the engine's helpers, one for every
hardware thread but the caller's; a run that starts while another holds them takes a helper of
its own where one is free (one for every two cores), else its own thread alone. At 1 every run
stays on the thread that calls it: for a process that is one of several running models on the
same cores, such as a Dask worker of the sweep, where a helper would take a core from another
process.)",
      "count"_a);
  m.def("read_picture", &readPictureArray, kReadDoc, "file"_a, "fit"_a = py::none(),
        "size"_a = py::none());
  m.def("write_picture", &writePictureFile, kWriteDoc, "file"_a, "picture"_a);
  m.def("write_file", &writeBytesFile, kWriteFileDoc, "file"_a, "data"_a);
  // Adds the picture-figure functions before the module-wide checks below, so those checks cover
  // them too.
  definePictureFigures(m);
  m.def(
      "picture_bytes",
      [](const py::object& picture, const py::object& format, const py::object& compression) {
        const bool fast = fastPngArgument(compression);
        // The compression is checked even for 'bmp', where it does not change the bytes.
        const std::vector<std::uint8_t> bytes = pictureBytes(picture, formatArgument(format), fast);
        return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      },
      kBytesDoc, "picture"_a, "format"_a = "png", py::kw_only(), "compression"_a = "default");

  // Runs after every class is defined, since it acts on the classes present in the module.
  refuseEmptyObjects(m);
  // Runs last, after every function and method, including the picture figures, is defined.
  explainArgumentErrors(m);
}
