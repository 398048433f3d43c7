#pragma once

// Reading picture files through descriptors, so that a pipe or standard input reads as a file
// does and nothing reads further than asked. File names are the system's bytes.

#include <unistd.h>

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tftsim {

/// An open descriptor of this process, closed on every path. A negative value holds nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() noexcept {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const noexcept { return fd_; }
  /// Gives the descriptor up to the caller, who closes it.
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

/// Opens a file to read it. A named pipe blocks until something writes to it, as with any reader
/// of a shell. Throws InOutError: 2 "File not found" for an empty name or a missing file, the
/// others as InOutError::fromErrno.
FileDescriptor openToRead(const std::string& fileName);

/// The size of an open regular file; none for a stream (a pipe, a device), whose end only reading
/// finds. Throws InOutError: 5 "Access denied" for a folder, the others as InOutError::fromErrno.
std::optional<std::int64_t> sizeOfOpenFile(int fd);

/// Makes reads and writes of a descriptor opened with O_NONBLOCK wait again, as a file's do; the
/// flag only kept the opening from waiting. False when the system refuses.
bool waitOnReadsAndWrites(int fd) noexcept;

/// Reads until `data` holds `size` bytes or the data ends. Throws InOutError for a failed read.
void readUpTo(int fd, QByteArray& data, std::int64_t size);

}  // namespace tftsim
