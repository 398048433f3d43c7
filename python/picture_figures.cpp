#include "picture_figures.h"

#include <pybind11/numpy.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "analysis/picture_difference.h"
#include "python_arguments.h"

namespace tftsim::python {
namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// The sums of two pictures of one shape, over their bytes in C order: any view is copied so first,
// and the figures do not depend on the order of the levels anyway.
PictureDifference differenceOf(const py::object& a, const py::object& b) {
  const PictureView viewA = pictureArgument(a, "a");
  const PictureView viewB = pictureArgument(b, "b");
  if (viewA.rows != viewB.rows || viewA.columns != viewB.columns) {
    throw py::value_error("b must be of a's shape, " + std::string(py::str(a.attr("shape"))) +
                          ", not " + std::string(py::str(b.attr("shape"))));
  }
  using Packed = py::array_t<std::uint8_t, py::array::c_style>;
  const Packed packedA = Packed::ensure(a);
  const Packed packedB = Packed::ensure(b);
  if (!packedA || !packedB) {
    throw py::error_already_set();
  }
  const auto count = static_cast<std::size_t>(packedA.size());
  const py::gil_scoped_release released;
  return pictureDifference(std::span(packedA.data(), count), std::span(packedB.data(), count));
}

constexpr const char* kMeanAbsoluteDifferenceDoc =
    R"(The mean absolute difference of two pictures, in levels.

mean_absolute_difference(a, b) -> float

The mean of |a - b| over every pixel and channel of two uint8 arrays of one shape
(height, width, 3), from the exact integer sum: the correctly rounded quotient, the same as the
mean in doubles (numpy.mean(numpy.abs(a.astype(float) - b))). It is the sweep's mad_source and
mad_instant. 0 for equal pictures, 255 for black against white.)";

constexpr const char* kPsnrDoc = R"(The peak signal-to-noise ratio of two pictures, in dB.

psnr(a, b) -> float

10 log10(255^2 / m), m the mean of (a - b)^2 over every pixel and channel of two uint8 arrays of
one shape (height, width, 3), m from the exact integer sum and correctly rounded; inf for equal
pictures, 0 for black against white. It is the sweep's psnr_source and psnr_instant.)";

}  // namespace

void definePictureFigures(py::module_& module) {
  module.def(
      "mean_absolute_difference",
      [](const py::object& a, const py::object& b) {
        return differenceOf(a, b).meanAbsoluteDifference();
      },
      kMeanAbsoluteDifferenceDoc, "a"_a, "b"_a);
  module.def(
      "psnr", [](const py::object& a, const py::object& b) { return differenceOf(a, b).psnr(); },
      kPsnrDoc, "a"_a, "b"_a);
}

}  // namespace tftsim::python
