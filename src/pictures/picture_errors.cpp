/*
 * Maps system errno values onto the program's input/output codes and their messages. fromErrno
 * uses a mapped code's standard message and otherwise keeps the raw errno with a numbered message.
 * withDetail returns a copy carrying extra text, which describe appends after a colon.
 */
#include "picture_errors.h"

#include <cerrno>
#include <optional>
#include <utility>

namespace tftsim {
namespace {

// Several errno values share one code; nullopt marks values without a program code, so callers can
// tell them apart from codes that merely equal the errno.
std::optional<int> mappedCode(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    default:
      return std::nullopt;
  }
}

std::string numberedMessage(int code) { return "I/O error " + std::to_string(code); }

}  // namespace

InOutError::InOutError(int code) : InOutError(code, messageFor(code)) {}

InOutError::InOutError(int code, const std::string& message) : Error(message), code_(code) {}

InOutError InOutError::withDetail(std::string detail) const {
  InOutError error(*this);
  error.detail_ = std::move(detail);
  return error;
}

InOutError InOutError::fromErrno(int errnoValue) {
  if (const auto code = mappedCode(errnoValue)) {
    return InOutError(*code);
  }
  // An unmapped value keeps its own number as code, so it never borrows a mapped code's message.
  return InOutError(errnoValue, numberedMessage(errnoValue));
}

std::string InOutError::messageFor(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return numberedMessage(code);
  }
}

int InOutError::codeForErrno(int errnoValue) { return mappedCode(errnoValue).value_or(errnoValue); }

std::string describe(const InOutError& error) {
  std::string text = error.what();
  if (!error.detail().empty()) {
    text += ": " + error.detail();
  }
  return text;
}

}  // namespace tftsim
