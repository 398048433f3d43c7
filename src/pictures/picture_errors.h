#pragma once

#include <string>

#include "core/error.h"

namespace tftsim {

/// A picture file that cannot be decoded: "Bitmap image is not valid", or another reader message.
class InvalidPictureError : public Error {
 public:
  using Error::Error;
};

/// A file operation that failed, with the program's input/output code and its message:
/// 2 "File not found", 3 "Invalid filename", 4 "Too many open files", 5 "File access denied",
/// 100 "Read beyond end of file", 101 "Disk full", 106 "Invalid numeric input", and
/// "I/O error N" for any other code N.
class InOutError : public Error {
 public:
  explicit InOutError(int code);
  int code() const noexcept { return code_; }

  /// The message for an input/output code.
  static std::string messageFor(int code);
  /// The input/output code for an errno value of this system.
  static int codeForErrno(int errnoValue);

 private:
  int code_;
};

}  // namespace tftsim
