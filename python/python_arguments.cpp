/*
 * Converts Python arguments into checked C++ values for the module, and moves pictures between
 * NumPy arrays and the model's planes. intArgument and realArgument reject bools and out-of-range
 * values with messages of the form "name must be …, not …". settingArgumentsOf sorts keyword
 * arguments into a SettingArguments with one slot per row of settingTable. settingOf then applies
 * those slots over a Setting and an optional panel in table order, and derives the speed from
 * pixels per second last. pictureArgument and modelPictureArgument check arrays and return strided
 * PictureViews for planesOfPicture to read; pictureOfPlanes, greyOfPlanes and newPicture go the
 * other way.
 */
#include "python_arguments.h"

#include <algorithm>

#include "analysis/decimal_text.h"
#include "core/panel_file.h"
#include "core/panel_rate.h"
#include "pictures/packed_rgb.h"

namespace tftsim::python {

// A repr longer than 40 characters is cut to its first 37 plus "...", so a 100-character repr
// becomes exactly 40 and a large array cannot flood the message.
std::string shortRepr(const py::handle& value) {
  std::string text = py::repr(value);
  constexpr std::size_t kLongest = 40;
  if (text.size() > kLongest) {
    text = text.substr(0, kLongest - 3) + "...";
  }
  return text;
}

// Built-in types appear bare, as "int" or "str"; others are qualified with their module, so a
// NumPy array shows as its module plus "ndarray".
std::string typeName(const py::handle& value) {
  const py::handle type = py::type::handle_of(value);
  const std::string module = py::str(type.attr("__module__"));
  const std::string name = py::str(type.attr("__qualname__"));
  return module == "builtins" ? name : module + "." + name;
}

// Decoding with backslashreplace turns bytes that are not valid UTF-8 into escapes instead of
// failing. The function never returns: it sets the exception and throws error_already_set to carry
// it, and if decoding itself fails, that error is thrown instead.
void raiseError(PyObject* type, const std::string& message) {
  const auto text = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
      message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace"));
  if (!text) {
    throw py::error_already_set();
  }
  PyErr_SetObject(type, text.ptr());
  throw py::error_already_set();
}

// PyIndex_Check admits ints and objects with __index__, such as NumPy integers, but not floats, so
// 2.0 is a TypeError rather than 2.
int intArgument(const char* name, const py::handle& value, IntegerRange range) {
  const std::string expected = std::string(name) + " must be a whole number " +
                               std::to_string(range.min) + ".." + std::to_string(range.max);
  // A bool is an int to Python, but True as a speed is a mistake, not 1.
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    throw py::type_error(expected + ", not " + typeName(value));
  }
  // PyNumber_Index returns a new reference, which the py::int_ takes over.
  const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!number) {
    throw py::error_already_set();
  }
  // Values beyond long long set the overflow flag and are reported like any out-of-range value.
  // With range 1..640, 10**30 gives a ValueError, not OverflowError. The cast below cannot lose
  // value, because the range's bounds are ints.
  int overflow = 0;
  const long long whole = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (overflow != 0 || whole < range.min || whole > range.max) {
    throw py::value_error(expected + ", not " + shortRepr(value));
  }
  return static_cast<int>(whole);
}

// Accepts floats, ints, __index__ and __float__ objects, but refuses bools and strings outright;
// lowestOpen excludes the lowest bound itself, so 0 can be refused while a tiny positive number
// passes.
double realArgument(const char* name, const py::handle& value, double lowest, double highest,
                    bool lowestOpen, const char* expected) {
  const std::string message = std::string(name) + " must be " + expected;
  const bool real = PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr()) ||
                    PyIndex_Check(value.ptr()) || py::hasattr(value, "__float__");
  if (PyBool_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || !real) {
    throw py::type_error(message + ", not " + typeName(value));
  }
  const double number = PyFloat_AsDouble(value.ptr());
  // -1.0 is a legitimate value, so only a pending Python error marks the conversion as failed.
  if (number == -1.0 && PyErr_Occurred()) {
    throw py::error_already_set();
  }
  const bool aboveLowest = lowestOpen ? number > lowest : number >= lowest;
  // NaN fails both comparisons.
  if (!(aboveLowest && number <= highest)) {
    throw py::value_error(message + ", not " + shortRepr(value));
  }
  return number;
}

double refreshRateArgument(const py::handle& value) {
  return realArgument("refresh_rate", value, kLowestRefreshRateHz, kHighestRefreshRateHz, false,
                      "a frequency in Hz, 1..1000");
}

// One slot per settingTable row, each starting as None.
SettingArguments::SettingArguments() : values(settingTable().size(), py::none()) {}

// The index is the row's offset within settingTable, so row must be a reference into that table; a
// copied SettingRow would index elsewhere.
py::object& SettingArguments::operator[](const SettingRow& row) {
  return values[static_cast<std::size_t>(&row - settingTable().data())];
}

const py::object& SettingArguments::operator[](const SettingRow& row) const {
  return values[static_cast<std::size_t>(&row - settingTable().data())];
}

// Returns the first row, in table order, that a panel supplies and that the caller also gave, or
// nullptr when there is none.
const SettingRow* SettingArguments::firstGivenOfPanel() const {
  for (const SettingRow& row : settingTable()) {
    if (row.replacedByPanel && given(row)) {
      return &row;
    }
  }
  return nullptr;
}

// panel and the pixels-per-second keyword are taken before the table lookup. Every unknown keyword
// is collected, so a single TypeError names them all and lists the accepted ones.
SettingArguments settingArgumentsOf(const py::kwargs& keywords, const char* function) {
  SettingArguments arguments;
  const auto rows = settingTable();
  std::vector<std::string> unknown;
  for (const auto& [key, value] : keywords) {
    const std::string keyword = py::str(key);
    if (keyword == "panel") {
      arguments.panel = py::reinterpret_borrow<py::object>(value);
      continue;
    }
    if (keyword == kPixelsPerSecondKeyword) {
      arguments.pixelsPerSecond = py::reinterpret_borrow<py::object>(value);
      continue;
    }
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const SettingRow& each) { return each.keyword == keyword; });
    if (row == rows.end()) {
      unknown.push_back("'" + keyword + "'");
      continue;
    }
    arguments[*row] = py::reinterpret_borrow<py::object>(value);
  }
  if (!unknown.empty()) {
    // As the module says of every call with a keyword it does not take: which, and the known.
    std::string text =
        std::string(function) + "() got " +
        (unknown.size() > 1 ? "unexpected keyword arguments " : "an unexpected keyword argument ");
    for (std::size_t i = 0; i < unknown.size(); ++i) {
      text += (i == 0 ? "" : ", ") + unknown[i];
    }
    text += "; its keywords are ";
    for (const SettingRow& row : rows) {
      text += std::string(row.keyword) + ", ";
    }
    throw py::type_error(text + "panel, " + kPixelsPerSecondKeyword);
  }
  return arguments;
}

// Choices are joined as a quoted list: three choices a, b, c give "'a', 'b' or 'c'", two give "'a'
// or 'b'", and one gives "'a'".
std::string expectedText(const SettingRow& row) {
  if (row.type == SettingType::Gamma) {
    return "a number " + rangeText(row);
  }
  if (row.type == SettingType::Choice) {
    std::string names;
    for (std::size_t i = 0; i < row.choices.size(); ++i) {
      names += i == 0 ? "'" : i + 1 == row.choices.size() ? " or '" : ", '";
      names += row.choices[i];
      names += '\'';
    }
    return names;
  }
  if (row.type == SettingType::Whole) {
    return "a whole number " + rangeText(row);
  }
  if (row.unit == "percent") {
    return "a percentage " + rangeText(row);
  }
  return "a number " + rangeText(row);
}

// Gamma rows also accept the words 'srgb' and 'none'; Choice rows accept only strings known to
// choiceValue. Whole rows use intArgument with bounds truncated to int, and all other rows take a
// real number in the closed range.
double rowArgument(const SettingRow& row, const py::handle& value) {
  const std::string keyword(row.keyword);
  if (row.type == SettingType::Gamma && py::isinstance<py::str>(value)) {
    const std::string word = value.cast<std::string>();
    if (word == "srgb" || word == "none") return word == "srgb" ? kSrgbGamma : kNoGamma;
    throw py::value_error(keyword + " must be " + expectedText(row) + ", not '" + word + "'");
  }
  if (row.type == SettingType::Choice) {
    if (!py::isinstance<py::str>(value)) {
      throw py::type_error(keyword + " must be " + expectedText(row) + ", not " + typeName(value));
    }
    const std::string name = value.cast<std::string>();
    if (const std::optional<double> choice = choiceValue(row, name)) return *choice;
    throw py::value_error(keyword + " must be " + expectedText(row) + ", not " +
                          std::string(py::repr(value)));
  }
  if (row.type == SettingType::Whole) {
    return intArgument(keyword.c_str(), value,
                       {static_cast<int>(row.lowest), static_cast<int>(row.highest)});
  }
  return realArgument(keyword.c_str(), value, row.lowest, row.highest, false,
                      expectedText(row).c_str());
}

// The reverse of rowArgument, going from a stored value back to the Python value shown for it.
py::object rowValue(const SettingRow& row, double value) {
  if (row.type == SettingType::Choice ||
      (row.type == SettingType::Gamma && (value == kNoGamma || value == kSrgbGamma))) {
    return py::str(valueText(row, value));
  }
  if (value < row.lowest) return py::none();  // a setting that is off unless given
  if (row.type == SettingType::Whole) {
    return py::int_(static_cast<long long>(value));
  }
  return py::float_(value);
}

// The highest speed at the highest refresh rate bounds the input before conversion, and the open
// lowest bound refuses 0. The invalid_argument from speedOfPixelsPerSecond is rethrown as
// ValueError, and the rounded speed is range-checked after.
int speedOfPixelsPerSecondArgument(const py::handle& value, double hz) {
  const double most = kModelSpeedRange.max * kHighestRefreshRateHz;
  const double pixelsPerSecond = realArgument(kPixelsPerSecondKeyword, value, 0, most, true,
                                              "a number of pixels per second over 0");
  int speed = 0;
  try {
    speed = speedOfPixelsPerSecond(pixelsPerSecond, hz);
  } catch (const std::invalid_argument& error) {
    throw py::value_error(error.what());
  }
  if (!kModelSpeedRange.contains(speed)) {
    throw py::value_error(std::string(kPixelsPerSecondKeyword) + " " +
                          decimalText(pixelsPerSecond) + " is " + std::to_string(speed) +
                          " pixels per frame at " + decimalText(hz) +
                          " Hz; the speed must be 1..1000");
  }
  return speed;
}

// The order matters: the given Setting, or a default one, comes first. The panel follows, refused
// if a panel-supplied row was also given. Then the rows in table order, and pixels per second
// last.
ModelSetting settingOf(const py::handle& setting, const SettingArguments& arguments) {
  ModelSetting result;
  if (!setting.is_none()) {
    if (!py::isinstance<ModelSetting>(setting)) {
      throw py::type_error("setting must be a tftsim.Setting or None, not " + typeName(setting));
    }
    result = setting.cast<ModelSetting>();
  }
  if (!arguments.panel.is_none()) {
    if (!py::isinstance<PanelFile>(arguments.panel)) {
      throw py::type_error("panel must be a tftsim.Panel (from tftsim.load_panel) or None, not " +
                           typeName(arguments.panel));
    }
    if (const SettingRow* given = arguments.firstGivenOfPanel()) {
      throw py::value_error("a panel gives its own responses: leave out " +
                            std::string(given->keyword) + ", or the panel");
    }
    result.panel = arguments.panel.cast<PanelFile>().panel;
  }
  // In the table's order, each checked before it is put in; a position given replaces a
  // panel's response (the rows' write).
  for (const SettingRow& row : settingTable()) {
    if (arguments.given(row)) {
      row.write(result, rowArgument(row, arguments[row]));
    }
  }
  if (!arguments.pixelsPerSecond.is_none()) {
    // Both describe the speed, so giving both is refused rather than letting one silently win.
    if (arguments.given(settingRow("speed"))) {
      throw py::value_error("pixels_per_second gives the speed; leave out speed");
    }
    // At the rate the setting runs at, once every row is in.
    result.motion.speed =
        speedOfPixelsPerSecondArgument(arguments.pixelsPerSecond, runRateHz(result));
  }
  return result;
}

// Strides are kept in bytes as the array has them, so sliced or transposed views are read without
// copying. The data pointer is borrowed and is valid only while the array lives. Checks run in
// order: type, dtype, shape, then emptiness.
PictureView pictureArgument(const py::handle& picture, const char* name) {
  const std::string expected =
      std::string(name) + " must be a numpy array of uint8 of shape (height, width, 3)";
  if (!py::isinstance<py::array>(picture)) {
    throw py::type_error(expected + ", not " + typeName(picture));
  }
  const auto array = py::reinterpret_borrow<py::array>(picture);
  if (!array.dtype().is(py::dtype::of<std::uint8_t>())) {
    throw py::type_error(expected + ", not an array of " + std::string(py::str(array.dtype())) +
                         " (convert it with .astype('uint8') once its values are 0..255)");
  }
  if (array.ndim() != 3 || array.shape(2) != 3) {
    throw py::value_error(expected + ", not of shape " +
                          std::string(py::str(picture.attr("shape"))));
  }
  if (array.shape(0) == 0 || array.shape(1) == 0) {
    throw py::value_error(std::string(name) + " has no pixels: its shape is " +
                          std::string(py::str(picture.attr("shape"))));
  }
  return PictureView{static_cast<const std::uint8_t*>(array.data()),
                     array.shape(0),
                     array.shape(1),
                     array.strides(0),
                     array.strides(1),
                     array.strides(2)};
}

// Non-arrays and 3-D arrays go to pictureArgument for its checks and messages. A 2-D uint8 array
// is grey: a channel stride of 0 makes all three channels read the same byte. grey is reset first,
// so it is true only on that path.
PictureView modelPictureArgument(const py::handle& picture, bool& grey, const char* name) {
  grey = false;
  if (!py::isinstance<py::array>(picture) ||
      py::reinterpret_borrow<py::array>(picture).ndim() == 3) {
    return pictureArgument(picture, name);
  }
  const auto array = py::reinterpret_borrow<py::array>(picture);
  if (array.ndim() != 2) {
    throw py::value_error(std::string(name) +
                          " must be a numpy array of shape (height, width) for grey, "
                          "(height, width, 3) or (height, width, 4), not of shape " +
                          std::string(py::str(picture.attr("shape"))));
  }
  if (!array.dtype().is(py::dtype::of<std::uint8_t>())) {
    throw py::type_error(std::string(name) +
                         " must be a numpy array of uint8 or uint16, not an array of " +
                         std::string(py::str(array.dtype())));
  }
  if (array.shape(0) == 0 || array.shape(1) == 0) {
    throw py::value_error(std::string(name) + " has no pixels: its shape is " +
                          std::string(py::str(picture.attr("shape"))));
  }
  grey = true;
  return PictureView{static_cast<const std::uint8_t*>(array.data()),
                     array.shape(0),
                     array.shape(1),
                     array.strides(0),
                     array.strides(1),
                     0};
}

// planeSizeProblem's empty text means the size fits the model.
void requirePlaneSize(const PictureView& picture, const char* name) {
  const std::string problem = planeSizeProblem(picture.columns, picture.rows);
  if (!problem.empty()) {
    throw py::value_error(std::string(name) + " is too large for the model: " + problem);
  }
}

// Channels are adjacent and pixels are 3 bytes apart, and rows may be padded but not overlap: at
// width 4, a row stride of 12 or more qualifies.
bool isPackedRgb(const PictureView& picture) {
  return picture.channelStride == 1 && picture.columnStride == 3 &&
         picture.rowStride >= 3 * picture.columns;
}

// For any other layout, each plane is filled column by column, following the strides one byte at a
// time.
void planesOfPicture(const PictureView& picture, PicturePlanes& planes, int threads) {
  // Planes of the size already are overwritten whole, and keep their memory.
  const PlaneSize size{static_cast<int>(picture.columns), static_cast<int>(picture.rows)};
  if (planes.size() != size) planes = PicturePlanes(size);
  if (isPackedRgb(picture)) {
    readPackedRgb(picture.data, picture.rowStride, planes, threads);  // rows of packed pixels
    return;
  }
  for (int plane = 0; plane < PicturePlanes::kPlanes; ++plane) {
    const std::uint8_t* channel = picture.data + plane * picture.channelStride;
    for (int column = 0; column < planes.width(); ++column) {
      const std::uint8_t* pixel = channel + column * picture.columnStride;
      Level* levels = planes.column(plane, column);
      for (int row = 0; row < planes.height(); ++row) {
        levels[row] = pixel[row * picture.rowStride];
      }
    }
  }
}

// Writes rows packed tightly at width × 3 bytes, so rgb must hold height × width × 3 bytes.
void pictureOfPlanes(const PicturePlanes& planes, std::uint8_t* rgb, int threads) {
  writePackedRgb(planes, rgb, std::ptrdiff_t{planes.width()} * 3, threads);
}

// Only plane 0 is written, row-major, so grey must hold width × height bytes.
void greyOfPlanes(const PicturePlanes& planes, std::uint8_t* grey) {
  const auto width = static_cast<std::size_t>(planes.width());
  for (int column = 0; column < planes.width(); ++column) {
    const Level* levels = planes.column(0, column);
    for (int row = 0; row < planes.height(); ++row) {
      grey[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)] = levels[row];
    }
  }
}

// A C-ordered (rows, columns, 3) array whose bytes are left unset here for the caller to fill.
py::array_t<std::uint8_t> newPicture(std::ptrdiff_t rows, std::ptrdiff_t columns) {
  return py::array_t<std::uint8_t>({rows, columns, std::ptrdiff_t{3}});
}

}  // namespace tftsim::python
