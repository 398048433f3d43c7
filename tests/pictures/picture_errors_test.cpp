/*
 * Checks InOutError: the message for each numeric code, with unlisted codes spelled as I/O error
 * and their number, and the mapping from errno values to those codes. It also checks fromErrno,
 * which combines the two.
 */
#include "pictures/picture_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tftsim {
namespace {

TEST(InOutError, MessagesOfTheCodes) {
  // Code 0 and unlisted codes such as 6 and 103 fall back to the numbered form.
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {6, "I/O error 6"},
      {103, "I/O error 103"},
      {0, "I/O error 0"},
  };
  for (const auto& [code, message] : cases) {
    EXPECT_EQ(InOutError::messageFor(code), message) << code;
    const InOutError error(code);
    EXPECT_STREQ(error.what(), message);
    EXPECT_EQ(error.code(), code);
  }
}

TEST(InOutError, CodesOfSystemErrors) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},     {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5},   {EPERM, 5},   {EROFS, 5},        {EISDIR, 5},    {ETXTBSY, 5}, {ENOSPC, 101},
      {EDQUOT, 101}, {EFBIG, 101}, {EIO, EIO},        {EBADF, EBADF},
  };
  for (const auto& [errnoValue, code] : cases) {
    // EIO and EBADF have no code of their own, so they pass through as their errno numbers.
    EXPECT_EQ(InOutError::codeForErrno(errnoValue), code) << errnoValue;
  }
}

TEST(InOutError, FromErrnoNamesMappedErrorsAndNumbersTheRest) {
  EXPECT_STREQ(InOutError::fromErrno(ENOSPC).what(), "Disk full");
  EXPECT_EQ(InOutError::fromErrno(ENOSPC).code(), 101);
  EXPECT_STREQ(InOutError::fromErrno(EACCES).what(), "File access denied");
  // EIO is 5, the code of "File access denied": it must read as the I/O error it is.
  EXPECT_STREQ(InOutError::fromErrno(EIO).what(), "I/O error 5");
  // EXDEV is not mapped, so its errno number is printed.
  EXPECT_STREQ(InOutError::fromErrno(EXDEV).what(), ("I/O error " + std::to_string(EXDEV)).c_str());
}

}  // namespace
}  // namespace tftsim
