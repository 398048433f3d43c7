#include "result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "picture_errors.h"

namespace tftsim {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr std::size_t kHeaderSize = 54;
constexpr std::size_t kRowSize = 3 * kWidth;  // 600, a multiple of 4: no padding at row ends

void put16(ResultFileBytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(ResultFileBytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Every pixel byte is written afterwards, so only the header needs filling.
ResultFileBytes withHeader() {
  ResultFileBytes bytes;
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(bytes, 2, kResultFileSize);
  put16(bytes, 6, 0);
  put16(bytes, 8, 0);
  put32(bytes, 10, kHeaderSize);
  put32(bytes, 14, 40);
  put32(bytes, 18, kWidth);
  put32(bytes, 22, kHeight);
  put16(bytes, 26, 1);
  put16(bytes, 28, 24);
  put32(bytes, 30, 0);
  put32(bytes, 34, kRowSize * kHeight);
  put32(bytes, 38, 1280);
  put32(bytes, 42, 1024);
  put32(bytes, 46, 0);
  put32(bytes, 50, 0);
  return bytes;
}

// The file stores rows bottom-up: its first row is the picture's row 99.
template <typename PixelAt>
ResultFileBytes buildFrom(PixelAt pixelAt) {
  ResultFileBytes bytes = withHeader();
  std::uint8_t* out = bytes.data() + kHeaderSize;
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb rgb = pixelAt(x, y);
      *out++ = rgb.blue;
      *out++ = rgb.green;
      *out++ = rgb.red;
    }
  }
  return bytes;
}

[[noreturn]] void throwErrno(int errnoValue) { throw InOutError::fromErrno(errnoValue); }

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes through a symbolic link to the file it names, as an in-place write would.
std::string resolvedTarget(const std::string& fileName) {
  struct stat st {};
  if (lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(fileName.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return fileName;
}

// A file that may not be written stays as it is. Root passes every access() test, so a file
// without any write permission bit counts as read-only for root too.
void requireWritable(const std::string& target, const struct stat& st) {
  if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    throw InOutError(5);
  }
  if (access(target.c_str(), W_OK) != 0 && errno != ENOENT) {
    throwErrno(errno);
  }
}

// An open file descriptor, closed on every path.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() noexcept {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  int fd() const { return fd_; }

  void writeAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0) {
        if (errno == EINTR) {
          continue;
        }
        throwErrno(errno);
      }
      if (written == 0) {
        throw InOutError(101);
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }

  void sync() {
    // Devices and some file systems have no fsync (EINVAL); their bytes are out once written.
    if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      throwErrno(errno);
    }
  }

  void close() {
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) {
      throwErrno(errno);
    }
  }

 private:
  int fd_;
};

// The temporary file next to the target, removed again unless it was renamed over the target.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& folder, mode_t mode) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = folder + "/.tftsim-" + std::to_string(getpid()) + "-" +
                         std::to_string(random() % 1000000000u) + ".tmp";
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) {
        path_ = std::move(path);
        file_.emplace(fd);
        return;
      }
      if (errno != EEXIST) {
        // Creating a file, no such entry can only mean that the folder is missing.
        if (errno == ENOENT) {
          throw InOutError(3);
        }
        throwErrno(errno);
      }
    }
    throwErrno(EEXIST);
  }

  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  ~TemporaryFile() noexcept {
    file_.reset();
    if (!committed_ && !path_.empty()) {
      ::unlink(path_.c_str());
    }
  }

  OpenFile& file() { return *file_; }

  void renameTo(const std::string& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
      throwErrno(errno);
    }
    committed_ = true;
  }

 private:
  std::string path_;
  std::optional<OpenFile> file_;
  bool committed_ = false;
};

void syncFolder(const std::string& folder) noexcept {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    ::close(fd);
  }
}

void replaceFile(std::span<const std::uint8_t> bytes, const std::string& target, mode_t mode,
                 bool existing) {
  const std::string folder = folderOf(target);
  TemporaryFile temporary(folder, mode);
  if (existing && fchmod(temporary.file().fd(), mode) != 0) {
    throwErrno(errno);
  }
  temporary.file().writeAll(bytes.data(), bytes.size());
  temporary.file().sync();
  temporary.file().close();
  temporary.renameTo(target);
  syncFolder(folder);
}

// A device or a pipe cannot be replaced by renaming; it takes the bytes as they are written.
void writeInPlace(std::span<const std::uint8_t> bytes, const std::string& target) {
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    throwErrno(errno);
  }
  OpenFile file(fd);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throwErrno(errno);
  }
  file.writeAll(bytes.data(), bytes.size());
  file.close();
}

}  // namespace

ResultFileBytes buildResultFile(const PictureCanvas& canvas) {
  return buildFrom([&canvas](int x, int y) { return splitColourValue(canvas.pixel(x, y)); });
}

ResultFileBytes buildResultFile(const ColourPlanes& planes) {
  return buildFrom([&planes](int x, int y) {
    return Rgb{planes.at(0, x, y), planes.at(1, x, y), planes.at(2, x, y)};
  });
}

void writeResultFile(const ResultFileBytes& bytes, const std::string& fileName) {
  writeFileAtomically(bytes, fileName);
}

void writeFileAtomically(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  if (fileName.empty() || fileName.back() == '/') {
    throw InOutError(3);
  }
  const std::string target = resolvedTarget(fileName);

  struct stat st {};
  if (stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      throwErrno(errno);
    }
    replaceFile(bytes, target, 0666, false);  // narrowed by the umask, as any new file
    return;
  }
  requireWritable(target, st);
  if (S_ISREG(st.st_mode)) {
    replaceFile(bytes, target, st.st_mode & 07777, true);
  } else {
    writeInPlace(bytes, target);
  }
}

}  // namespace tftsim
