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
  /// An error with a message of its own, for a cause that the codes do not name.
  InOutError(int code, const std::string& message);
  int code() const noexcept { return code_; }

  /// What a person needs to find the cause beyond the message, such as which folder is missing;
  /// empty when the message says it all. The window shows the message alone.
  const std::string& detail() const noexcept { return detail_; }
  InOutError withDetail(std::string detail) const;

  /// The error for an errno value of this system: the code codeForErrno gives, with its message,
  /// except that a value it does not map reads "I/O error N" with the system's own number N, also
  /// where N is one of the codes above (EIO is 5, which must not read "File access denied").
  static InOutError fromErrno(int errnoValue);

  /// The message for an input/output code.
  static std::string messageFor(int code);
  /// The input/output code for an errno value of this system: ENOENT 2; ENOTDIR, ENAMETOOLONG and
  /// ELOOP 3; EMFILE and ENFILE 4; EACCES, EPERM, EROFS, EISDIR and ETXTBSY 5; ENOSPC, EDQUOT and
  /// EFBIG 101; any other value itself. Where ENOENT can only mean a missing folder (creating a
  /// file), the caller uses 3 instead.
  static int codeForErrno(int errnoValue);

 private:
  int code_;
  std::string detail_;
};

/// "MESSAGE" or "MESSAGE: DETAIL" of an input/output error, for one line of a program's output.
std::string describe(const InOutError& error);

}  // namespace tftsim
