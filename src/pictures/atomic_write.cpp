#include "atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "file_descriptor.h"
#include "temporary_files.h"

namespace tftsim {
namespace {

[[noreturn]] void throwErrno(int errnoValue) { throw InOutError::fromErrno(errnoValue); }

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links to the file they name, which need not exist yet: a dangling link is
// written through like a live one, creating the file it names.
std::string resolvedTarget(const std::string& fileName) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit
  std::string path = fileName;
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return path;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) {
      throwErrno(errno);
    }
    link.resize(static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : folderOf(path) + "/" + link;
  }
  throwErrno(ELOOP);
}

// A file that may not be written stays as it is. Root passes every access() test, so a file
// without any write permission bit counts as read-only for root too.
void requireWritable(const std::string& target, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) {
    throw InOutError(5).withDetail("it is a folder");
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    throw InOutError(5);
  }
  if (access(target.c_str(), W_OK) != 0 && errno != ENOENT) {
    throwErrno(errno);
  }
}

// A file open for writing: every byte written, synced and closed with its errors reported.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}

  int fd() const { return fd_.get(); }

  void writeAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(fd(), data, size);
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
    if (fsync(fd()) != 0 && errno != EINVAL && errno != EROFS) {
      throwErrno(errno);
    }
  }

  void close() {
    const int descriptor = fd_.release();
    // Linux releases the descriptor even when close reports EINTR.
    if (::close(descriptor) != 0 && errno != EINTR) {
      throwErrno(errno);
    }
  }

 private:
  FileDescriptor fd_;
};

// The temporary file next to the target, removed again unless it was renamed over the target,
// also by a signal that ends the process.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& folder, mode_t mode) {
    removeAbandonedFiles(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = hiddenFileName(folder, ".tmp");
      // Listed before it exists: a signal between the two would leave it.
      removedOnSignal_.emplace(path);
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) {
        path_ = std::move(path);
        file_.emplace(fd);
        return;
      }
      removedOnSignal_.reset();
      if (errno != EEXIST) {
        // Creating a file, no such entry can only mean that the folder is missing.
        if (errno == ENOENT) {
          throw InOutError(3).withDetail("the folder " + folder + " does not exist");
        }
        const int cause = errno;
        throw InOutError::fromErrno(cause).withDetail("cannot create a file in the folder " +
                                                      folder + ": " + std::strerror(cause));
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
    removedOnSignal_.reset();
  }

  OpenFile& file() { return *file_; }

  void renameTo(const std::string& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
      throwErrno(errno);
    }
    committed_ = true;
    removedOnSignal_.reset();
  }

 private:
  std::string path_;
  std::optional<OpenFile> file_;
  std::optional<RemovedOnSignal> removedOnSignal_;
  bool committed_ = false;
};

// A second name for a file about to be replaced, so that it can be put back. Removed unless the
// file was put back.
class Backup {
 public:
  // Nothing when the file system has no second names: the file cannot be put back then.
  static std::unique_ptr<Backup> of(const std::string& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto backup = std::make_unique<Backup>(hiddenFileName(folderOf(target), ".old"));
      if (link(target.c_str(), backup->path_.c_str()) == 0) {
        backup->made_ = true;
        return backup;
      }
      if (errno != EEXIST) {
        return nullptr;
      }
    }
    return nullptr;
  }
  // Listed for a signal before the name exists.
  explicit Backup(std::string path) : path_(std::move(path)), removedOnSignal_(path_) {}
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;
  ~Backup() noexcept {
    if (made_ && !restored_) {
      ::unlink(path_.c_str());
    }
  }

  void restore(const std::string& target) noexcept {
    restored_ = std::rename(path_.c_str(), target.c_str()) == 0;
  }

 private:
  std::string path_;
  RemovedOnSignal removedOnSignal_;  // let go of after the destructor's unlink
  bool made_ = false;
  bool restored_ = false;
};

void syncFolder(const std::string& folder) noexcept {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    ::close(fd);
  }
}

// Where one file goes, decided before anything is written.
struct Destination {
  std::string target;  // after following symbolic links
  bool exists = false;
  bool inPlace = false;  // a device or a pipe: it cannot be replaced by renaming
  mode_t mode = 0666;    // a new file's is narrowed by the umask, as any new file's
};

Destination destinationOf(const std::string& fileName) {
  if (fileName.empty() || fileName.back() == '/') {
    throw InOutError(3);
  }
  Destination destination;
  // A pipe or a device reached through one of /proc's links (/dev/stdout when standard output
  // is a pipe) names no path that following the links could find: it is written in place.
  struct stat direct {};
  if (stat(fileName.c_str(), &direct) == 0 && !S_ISREG(direct.st_mode) &&
      !S_ISDIR(direct.st_mode)) {
    requireWritable(fileName, direct);
    destination.target = fileName;
    destination.exists = true;
    destination.inPlace = true;
    destination.mode = direct.st_mode & 07777;
    return destination;
  }
  destination.target = resolvedTarget(fileName);
  struct stat st {};
  if (stat(destination.target.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      throwErrno(errno);
    }
    return destination;
  }
  requireWritable(destination.target, st);
  destination.exists = true;
  destination.inPlace = !S_ISREG(st.st_mode);
  destination.mode = st.st_mode & 07777;
  return destination;
}

std::unique_ptr<TemporaryFile> writeTemporary(std::span<const std::uint8_t> bytes,
                                              const Destination& destination) {
  auto temporary = std::make_unique<TemporaryFile>(folderOf(destination.target), destination.mode);
  if (destination.exists && fchmod(temporary->file().fd(), destination.mode) != 0) {
    throwErrno(errno);
  }
  temporary->file().writeAll(bytes.data(), bytes.size());
  temporary->file().sync();
  temporary->file().close();
  return temporary;
}

void writeInPlace(std::span<const std::uint8_t> bytes, const std::string& target) {
  // Not waiting for a reader: a pipe that nobody reads fails at once instead of holding the run.
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    struct stat st {};
    if (errno == ENXIO && stat(target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      throw InOutError(ENXIO, "No program is reading the named pipe");
    }
    throwErrno(errno);
  }
  OpenFile file(fd);
  if (!waitOnReadsAndWrites(fd)) {
    throwErrno(errno);
  }
  file.writeAll(bytes.data(), bytes.size());
  file.close();
}

}  // namespace

OutputFileError::OutputFileError(std::string fileName, const InOutError& cause)
    : InOutError(cause), fileName_(std::move(fileName)) {}

void writeFileAtomically(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  const Destination destination = destinationOf(fileName);
  if (destination.inPlace) {
    writeInPlace(bytes, destination.target);
    return;
  }
  writeTemporary(bytes, destination)->renameTo(destination.target);
  syncFolder(folderOf(destination.target));
}

void OutputFiles::add(std::string fileName, std::vector<std::uint8_t> bytes) {
  files_.push_back({std::move(fileName), std::move(bytes)});
}

void OutputFiles::writeAll() const {
  struct Prepared {
    const File* file;
    Destination destination;
    std::unique_ptr<TemporaryFile> temporary;  // none for a file written in place
  };
  std::vector<Prepared> prepared;
  for (const File& file : files_) {
    try {
      Destination destination = destinationOf(file.name);
      for (const Prepared& other : prepared) {
        if (other.destination.target == destination.target) {
          throw std::invalid_argument("one file named twice in a batch: " + file.name);
        }
      }
      auto temporary = destination.inPlace ? nullptr : writeTemporary(file.bytes, destination);
      prepared.push_back({&file, std::move(destination), std::move(temporary)});
    } catch (const InOutError& error) {
      throw OutputFileError(file.name, error);  // the temporaries so far are removed
    }
  }
  // What goes in place by renaming can be taken back; what a device or a pipe has taken cannot,
  // so those come last.
  std::stable_partition(prepared.begin(), prepared.end(),
                        [](const Prepared& p) { return !p.destination.inPlace; });

  struct Placed {
    const Destination* destination;
    std::unique_ptr<Backup> backup;
  };
  std::vector<Placed> placed;
  placed.reserve(prepared.size());
  auto takeBack = [&placed]() noexcept {
    const SignalsHeldBack held;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      if (it->backup) {
        it->backup->restore(it->destination->target);
      } else if (!it->destination->exists) {
        ::unlink(it->destination->target.c_str());
      }
    }
  };
  std::size_t i = 0;
  {
    // A signal waits for the renames: it never ends a run with the batch half in place.
    const SignalsHeldBack held;
    for (; i < prepared.size() && !prepared[i].destination.inPlace; ++i) {
      Prepared& p = prepared[i];
      try {
        // The last file needs no way back: nothing after it can fail.
        std::unique_ptr<Backup> backup = p.destination.exists && i + 1 < prepared.size()
                                             ? Backup::of(p.destination.target)
                                             : nullptr;
        p.temporary->renameTo(p.destination.target);
        placed.push_back({&p.destination, std::move(backup)});
      } catch (const InOutError& error) {
        takeBack();
        throw OutputFileError(p.file->name, error);
      }
    }
  }
  // A pipe may wait for its reader as long as it likes, and a signal may end the run meanwhile:
  // the files in place then stay, and their second names go.
  for (; i < prepared.size(); ++i) {
    Prepared& p = prepared[i];
    try {
      writeInPlace(p.file->bytes, p.destination.target);
    } catch (const InOutError& error) {
      takeBack();
      throw OutputFileError(p.file->name, error);
    }
  }
  for (const Prepared& p : prepared) {
    syncFolder(folderOf(p.destination.target));
  }
}

}  // namespace tftsim
