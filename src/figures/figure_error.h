#pragma once

#include "core/error.h"

namespace tftsim {

/// A figure that cannot be made as asked: a sheet beyond the largest picture made here, or of
/// more tiles than a sheet holds. The message says which limit and by how much; a program takes it
/// for a usage error, since fewer values make a sheet that can be.
class FigureLimitError : public Error {
 public:
  using Error::Error;
};

}  // namespace tftsim
