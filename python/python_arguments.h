#pragma once

// What the Python module takes from its callers, checked: settings given as keyword arguments or
// as a Setting, and pictures as NumPy arrays of rows x columns x channels of uint8, as imaging
// libraries give them. A value of the wrong type raises TypeError, one of the right type out of
// its range or of the wrong shape ValueError; each message names the argument and says what it
// expects, so that nothing a caller passes can crash the interpreter.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/colour_planes.h"
#include "core/model_setting.h"
#include "core/picture_planes.h"
#include "core/setting_table.h"

namespace tftsim::python {

namespace py = pybind11;

/// The keyword arguments of a setting: a value or None for each row of the table of settings
/// (core/setting_table.h), in its order, and the panel.
struct SettingArguments {
  SettingArguments();

  py::object& operator[](const SettingRow& row);
  const py::object& operator[](const SettingRow& row) const;
  bool given(const SettingRow& row) const { return !(*this)[row].is_none(); }
  /// The first row given, in the table's order, of those a panel gives; none if none is.
  const SettingRow* firstGivenOfPanel() const;

  std::vector<py::object> values;           // by the row's place in the table
  py::object panel = py::none();            // a PanelFile (tftsim.Panel)
  py::object pixelsPerSecond = py::none();  // in place of the speed
};

/// The keyword that gives the speed in pixels per second, in place of the speed's.
inline constexpr const char* kPixelsPerSecondKeyword = "pixels_per_second";

/// The settings of a function's keyword arguments: a row's keyword, pixels_per_second or panel
/// each. Another
/// keyword is a TypeError that names the function.
SettingArguments settingArgumentsOf(const py::kwargs& keywords, const char* function);

/// What a row takes, as its messages and docstrings say: "a whole number 1..1000",
/// "a percentage 1..100".
std::string expectedText(const SettingRow& row);

/// A value for a row: an int (or anything with __index__, not a bool) for whole numbers, an int
/// or a float for the others, within the row's range. Throws TypeError or ValueError saying
/// "speed must be a whole number 1..1000, not 0".
double rowArgument(const SettingRow& row, const py::handle& value);

/// A row's value as Python shows it: an int for whole numbers, a float for the others.
py::object rowValue(const SettingRow& row, double value);

/// A whole number (an int or anything with __index__, not a bool) within the range.
int intArgument(const char* name, const py::handle& value, IntegerRange range);

/// A real number (an int or a float, not a bool) within lowest..highest; lowestOpen excludes
/// lowest itself.
double realArgument(const char* name, const py::handle& value, double lowest, double highest,
                    bool lowestOpen, const char* expected);

/// A refresh rate argument, Hz: a real number 1..1000, as the programs' --refresh-rate.
double refreshRateArgument(const py::handle& value);

/// A speed in pixels per second (a real number over 0) as whole pixels per frame at `hz`, as
/// tftsim-render --pixels-per-second takes it: ValueError naming the two nearest whole speeds and
/// their px/s where it does not come out whole, or one out of the speeds 1..1000.
int speedOfPixelsPerSecondArgument(const py::handle& value, double hz);

/// The setting, or the defaults when it is None, with the keyword arguments given put in. A panel
/// replaces the setting's panel, its responses and overdrive; a Gray-Gray or Black-Gray position
/// given replaces a panel's response, which then no longer has the panel's name. Pixels per second
/// give the speed at the setting's run rate (the refresh rate given, else the panel's, else 60).
ModelSetting settingOf(const py::handle& setting, const SettingArguments& arguments);

/// A picture array's pixels as the model reads them, which needs no interpreter: a view with the
/// array's own strides, in bytes.
struct PictureView {
  const std::uint8_t* data = nullptr;
  std::ptrdiff_t rows = 0;
  std::ptrdiff_t columns = 0;
  std::ptrdiff_t rowStride = 0;
  std::ptrdiff_t columnStride = 0;
  std::ptrdiff_t channelStride = 0;
};

/// The object as a picture: a NumPy array of uint8 of shape (height, width, 3), any strides.
/// Throws TypeError or ValueError naming the argument.
PictureView pictureArgument(const py::handle& picture, const char* name = "picture");

/// The object as a picture that the model and the picture files take: a (height, width, 3) array
/// as pictureArgument takes it, or a (height, width) grey one, viewed with a channel stride of 0
/// so that its three channels are its levels; `grey` tells which.
PictureView modelPictureArgument(const py::handle& picture, bool& grey,
                                 const char* name = "picture");

/// Throws ValueError unless the model takes planes of the picture's size (picture_planes.h).
void requirePlaneSize(const PictureView& picture, const char* name = "picture");

/// Whether the picture's rows are packed 8-bit R, G, B (packed_rgb.h), as a C-ordered array's.
bool isPackedRgb(const PictureView& picture);

/// The planes of a picture, of its size, a large one's packed rows on up to `threads` threads.
/// Needs no interpreter.
void planesOfPicture(const PictureView& picture, PicturePlanes& planes, int threads = 1);

/// The planes into a C-ordered (height, width, 3) array's bytes, a large picture's on up to
/// `threads` threads. Needs no interpreter.
void pictureOfPlanes(const PicturePlanes& planes, std::uint8_t* rgb, int threads = 1);

/// The first plane into a C-ordered (height, width) array's bytes: a grey picture's levels,
/// whose three planes are alike. Needs no interpreter.
void greyOfPlanes(const PicturePlanes& planes, std::uint8_t* grey);

/// A new, uninitialised C-ordered uint8 array of shape (rows, columns, 3).
py::array_t<std::uint8_t> newPicture(std::ptrdiff_t rows, std::ptrdiff_t columns);

/// The text of a Python value for a message: its repr, shortened.
std::string shortRepr(const py::handle& value);

/// The name of a value's type, for a TypeError: "float", "numpy.ndarray".
std::string typeName(const py::handle& value);

/// Raises the Python exception with the message, whose bytes that are not UTF-8 (a file's, as a
/// message quotes it) show as \xNN: PyErr_SetString would give the exception no message at all.
[[noreturn]] void raiseError(PyObject* type, const std::string& message);

}  // namespace tftsim::python
