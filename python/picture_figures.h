#pragma once

// The module's figures of two pictures: mean_absolute_difference and psnr, the library's
// (analysis/picture_difference.h) on NumPy arrays.

#include <pybind11/pybind11.h>

namespace tftsim::python {

/// Adds mean_absolute_difference and psnr to the module.
void definePictureFigures(pybind11::module_& module);

}  // namespace tftsim::python
