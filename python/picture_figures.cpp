/*
 * Binds six figures of two pictures into the Python module: mean absolute difference and PSNR, the
 * same two against the source shifted by the integration offset, and SSIM, plain and aligned. The
 * four difference figures validate both arrays with pictureArgument and require one shape. They
 * pack each array into C-ordered uint8 bytes, release the GIL, and pass spans over the bytes to
 * the analysis library, whose PictureDifference result yields either the mean or psnr. SSIM is
 * delegated to scikit-image's structural_similarity, and the aligned SSIM first rolls the source
 * with numpy.
 */
#include "picture_figures.h"

#include <pybind11/numpy.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "analysis/aligned_difference.h"
#include "analysis/picture_difference.h"
#include "python_arguments.h"

namespace tftsim::python {
namespace {

namespace py = pybind11;
using namespace pybind11::literals;

// The sums of two pictures of one shape, over their bytes in C order: any view is copied so first,
// and the figures do not depend on the order of the levels anyway.
PictureDifference differenceOf(const py::object& a, const py::object& b) {
  // pictureArgument rejects anything but a non-empty uint8 array of shape (height, width, 3),
  // raising TypeError or ValueError worded with the name given here.
  const PictureView viewA = pictureArgument(a, "a");
  const PictureView viewB = pictureArgument(b, "b");
  // The channel count is already fixed at 3 for both, so equal rows and columns mean equal shapes
  // and equal byte counts.
  if (viewA.rows != viewB.rows || viewA.columns != viewB.columns) {
    throw py::value_error("b must be of a's shape, " + std::string(py::str(a.attr("shape"))) +
                          ", not " + std::string(py::str(b.attr("shape"))));
  }
  using Packed = py::array_t<std::uint8_t, py::array::c_style>;
  // ensure hands back the array itself when it is already C-contiguous uint8, otherwise a
  // converted copy, so a sliced or transposed view is read in the same C order as its partner; an
  // empty result means no array could be made.
  const Packed packedA = Packed::ensure(a);
  const Packed packedB = Packed::ensure(b);
  if (!packedA || !packedB) {
    throw py::error_already_set();
  }
  // Both packed arrays hold rows × columns × 3 bytes, so one count serves both spans; a 4 × 5
  // picture gives 60.
  const auto count = static_cast<std::size_t>(packedA.size());
  // Released only after every Python object is built; the packed arrays live to the end of the
  // scope, so the spans stay valid while other threads hold the GIL.
  const py::gil_scoped_release released;
  return pictureDifference(std::span(packedA.data(), count), std::span(packedB.data(), count));
}

// The sums of perceived against the source moved by the integration's offset at the speed.
PictureDifference alignedDifferenceOf(const py::object& source, const py::object& perceived,
                                      const py::object& speed) {
  const PictureView viewSource = pictureArgument(source, "source");
  const PictureView viewPerceived = pictureArgument(perceived, "perceived");
  if (viewSource.rows != viewPerceived.rows || viewSource.columns != viewPerceived.columns) {
    throw py::value_error("perceived must be of source's shape, " +
                          std::string(py::str(source.attr("shape"))) + ", not " +
                          std::string(py::str(perceived.attr("shape"))));
  }
  // The width bounds the speed and is passed on as the row length for the aligned comparison.
  const int columns = static_cast<int>(viewSource.columns);
  // The speed must fit the picture: at width 640, 0 or 641 raise ValueError, and True is refused
  // as a type error rather than read as 1.
  const int moved = intArgument("speed", speed, IntegerRange{1, columns});
  using Packed = py::array_t<std::uint8_t, py::array::c_style>;
  const Packed packedSource = Packed::ensure(source);
  const Packed packedPerceived = Packed::ensure(perceived);
  if (!packedSource || !packedPerceived) {
    throw py::error_already_set();
  }
  const auto count = static_cast<std::size_t>(packedSource.size());
  const py::gil_scoped_release released;
  return sourceAlignedDifference(std::span(packedSource.data(), count),
                                 std::span(packedPerceived.data(), count), columns, 3, moved);
}

constexpr const char* kMadSourceAlignedDoc =
    R"(The mean absolute difference of the perceived picture and the source as the window
shows them, in levels.

mad_source_aligned(source, perceived, speed, direction="right") -> float

The eye that follows the motion integrates columns x..x+speed-1 into column x, so the perceived
picture sits about speed/2 columns to the left of the source; the window shows it moved right by
speed // 2. This compares perceived column x with source column (x + speed // 2) mod width, the
wrapped columns included, so that the figure is the blur without the shift; otherwise as
mean_absolute_difference. speed is the run's, 1..width. direction is the run's: of a run left,
down or up the two pictures are compared as those of the right-moving run that defines it
(mirrored, or rows and columns exchanged), so the source is moved by speed // 2 the other way
or along the columns. It is the sweep's mad_source_aligned.)";

constexpr const char* kPsnrSourceAlignedDoc =
    R"(The peak signal-to-noise ratio of the perceived picture and the source as the window
shows them, in dB.

psnr_source_aligned(source, perceived, speed, direction="right") -> float

psnr of the perceived picture against the source moved by speed // 2 columns, as
mad_source_aligned compares them. It is the sweep's psnr_source_aligned.)";

// The side of structural_similarity's Gaussian window at sigma 1.5, below which it refuses.
constexpr int kSsimWindow = 11;

// SSIM as scikit-image's structural_similarity defines it: a Gaussian window of sigma 1.5, the
// population covariance, a data range of 255, the mean over the three channels. The library's
// own code rather than a second one.
double ssimOf(const py::object& a, const py::object& b, const char* nameA, const char* nameB) {
  // The names are those the caller passes, so the aligned variant reports "source" and "perceived"
  // rather than "a" and "b".
  const PictureView viewA = pictureArgument(a, nameA);
  const PictureView viewB = pictureArgument(b, nameB);
  if (viewA.rows != viewB.rows || viewA.columns != viewB.columns) {
    throw py::value_error(std::string(nameB) + " must be of " + nameA + "'s shape, " +
                          std::string(py::str(a.attr("shape"))) + ", not " +
                          std::string(py::str(b.attr("shape"))));
  }
  // Checked here so the error gives the size as columns x rows; a 10 × 200 picture is refused
  // because of its 10 rows.
  if (viewA.rows < kSsimWindow || viewA.columns < kSsimWindow) {
    throw py::value_error("SSIM takes pictures of at least 11 x 11 pixels, its window, not " +
                          std::to_string(viewA.columns) + " x " + std::to_string(viewA.rows));
  }
  // Imported on each call; Python keeps imported modules in sys.modules, so only the first import
  // loads the package.
  py::module_ metrics;
  try {
    metrics = py::module_::import("skimage.metrics");
  } catch (const py::error_already_set& error) {
    // Only a missing package is reworded to name the package to install; any other failure inside
    // the import propagates unchanged.
    if (!error.matches(PyExc_ImportError)) throw;
    PyErr_SetString(PyExc_ImportError,
                    "SSIM needs scikit-image (Debian's python3-skimage), which is not installed");
    throw py::error_already_set();
  }
  // The arrays go to scikit-image as given, unpacked, with the GIL held; channel_axis 2 matches
  // the (height, width, 3) layout pictureArgument enforces.
  return metrics
      .attr("structural_similarity")(a, b, "gaussian_weights"_a = true, "sigma"_a = 1.5,
                                     "use_sample_covariance"_a = false, "data_range"_a = 255,
                                     "channel_axis"_a = 2)
      .cast<double>();
}

constexpr const char* kSsimDoc = R"(The structural similarity of two pictures, 1 for equal ones.

ssim(a, b) -> float

SSIM as scikit-image's structural_similarity computes it (that library's code, Debian's
python3-skimage): a Gaussian window of sigma 1.5, use_sample_covariance=False, data_range=255,
the mean over the three channels, of two uint8 arrays of one shape (height, width, 3), at least
11 x 11 pixels. Unlike the mean difference it weighs structure: a blur that keeps the levels'
mean lowers it. It is the sweep's ssim_instant, of the perceived picture against the instant
panel's.)";

constexpr const char* kSsimSourceAlignedDoc =
    R"(The structural similarity of the perceived picture and the source as the window shows them.

ssim_source_aligned(source, perceived, speed, direction="right") -> float

ssim of the perceived picture against the source moved by speed // 2 columns, wrapped, as
mad_source_aligned compares them: the blur without the shift. It is the sweep's
ssim_source_aligned.)";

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

// Each function takes plain objects and validates them itself, so every error uses the module's
// own wording; the docstrings and keyword names are attached here.
void definePictureFigures(py::module_& module) {
  module.def(
      "mean_absolute_difference",
      [](const py::object& a, const py::object& b) {
        // Each call builds the whole PictureDifference and returns just one of its figures.
        return differenceOf(a, b).meanAbsoluteDifference();
      },
      kMeanAbsoluteDifferenceDoc, "a"_a, "b"_a);
  module.def(
      "psnr", [](const py::object& a, const py::object& b) { return differenceOf(a, b).psnr(); },
      kPsnrDoc, "a"_a, "b"_a);
  module.def(
      "mad_source_aligned",
      [](const py::object& source, const py::object& perceived, const py::object& speed) {
        return alignedDifferenceOf(source, perceived, speed).meanAbsoluteDifference();
      },
      kMadSourceAlignedDoc, "source"_a, "perceived"_a, "speed"_a);
  module.def(
      "psnr_source_aligned",
      [](const py::object& source, const py::object& perceived, const py::object& speed) {
        return alignedDifferenceOf(source, perceived, speed).psnr();
      },
      kPsnrSourceAlignedDoc, "source"_a, "perceived"_a, "speed"_a);
  module.def(
      "ssim", [](const py::object& a, const py::object& b) { return ssimOf(a, b, "a", "b"); },
      kSsimDoc, "a"_a, "b"_a);
  module.def(
      "ssim_source_aligned",
      [](const py::object& source, const py::object& perceived, const py::object& speed) {
        // Validated before the roll so the speed's range uses the source's width; ssimOf validates
        // the rolled source again and checks perceived's shape against it.
        const PictureView view = pictureArgument(source, "source");
        const int moved =
            intArgument("speed", speed, IntegerRange{1, static_cast<int>(view.columns)});
        // The source column (x + speed // 2) mod width at x.
        const py::object aligned = py::module_::import("numpy").attr("roll")(
            source, -integrationOffset(moved), "axis"_a = 1);
        // roll returns a new array, so the caller's source is left untouched.
        return ssimOf(aligned, perceived, "source", "perceived");
      },
      kSsimSourceAlignedDoc, "source"_a, "perceived"_a, "speed"_a);
}

}  // namespace tftsim::python
