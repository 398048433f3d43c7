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
  char chunk[65536];
  while (data.size() < size) {
    const std::int64_t want =
        std::min<std::int64_t>(size - data.size(), static_cast<std::int64_t>(sizeof chunk));
    const ssize_t got = ::read(fd, chunk, static_cast<std::size_t>(want));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw InOutError::fromErrno(errno);
    }
    if (got == 0) {
      return;
    }
    data.append(chunk, static_cast<qsizetype>(got));
  }
}

}  // namespace tftsim
