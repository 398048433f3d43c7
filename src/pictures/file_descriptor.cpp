#include "file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "picture_errors.h"

namespace tftsim {

FileDescriptor openToRead(const std::string& fileName) {
  if (fileName.empty()) {
    throw InOutError(2);
  }
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw InOutError::fromErrno(errno);
  }
  return FileDescriptor(fd);
}

std::optional<std::int64_t> sizeOfOpenFile(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    throw InOutError::fromErrno(errno);
  }
  if (S_ISDIR(st.st_mode)) {
    throw InOutError(5).withDetail("it is a folder");
  }
  return S_ISREG(st.st_mode) ? std::optional<std::int64_t>(st.st_size) : std::nullopt;
}

bool waitOnReadsAndWrites(int fd) noexcept {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

void readUpTo(int fd, QByteArray& data, std::int64_t size) {
  // Straight into the room the array has (a regular file's size, reserved), where a copy through
  // the chunk cost a large file's pages twice; through the chunk where it has none, so that the
  // read that finds the end grows nothing.
  char chunk[65536];
  while (data.size() < size) {
    const qsizetype have = data.size();
    const std::int64_t room = data.capacity() - have;
    const bool direct = room > 0;
    const std::int64_t want = std::min<std::int64_t>(
        size - have, direct ? room : static_cast<std::int64_t>(sizeof chunk));
    if (direct) {
      data.resize(have + static_cast<qsizetype>(want));
    }
    const ssize_t got =
        ::read(fd, direct ? data.data() + have : chunk, static_cast<std::size_t>(want));
    if (direct) {
      data.resize(have + std::max<qsizetype>(0, static_cast<qsizetype>(got)));
    } else if (got > 0) {
      data.append(chunk, static_cast<qsizetype>(got));
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw InOutError::fromErrno(errno);
    }
    if (got == 0) {
      return;
    }
  }
}

}  // namespace tftsim
