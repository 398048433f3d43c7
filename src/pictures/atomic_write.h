#pragma once

// Writing files so that a failure loses nothing: the bytes go to a temporary file in the target's
// folder, which is renamed over the target only once it is complete. A symbolic link is written
// through to the file it names, whether or not that file exists yet. File names are the system's
// bytes, whatever their encoding. The hidden files of a write (temporary_files.h) are removed
// when a signal ends the process midway; those of a process that ended otherwise are removed by
// the next write in their folder.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture_errors.h"

namespace tftsim {

/// Writes the bytes to the file name, replacing an existing file atomically; an existing file
/// keeps its mode. A target that exists but may not be written (no write permission bit, or
/// access refused) or is a folder gives 5 "File access denied" (a folder with the detail "it is a
/// folder") and stays as it was; a missing
/// folder gives 3 "Invalid filename" with the folder named in the detail; a device or a pipe takes
/// the bytes in place ("No program is reading the named pipe" when nothing reads it).
/// Throws InOutError.
void writeFileAtomically(std::span<const std::uint8_t> bytes, const std::string& fileName);

/// A file of an OutputFiles batch that could not be written.
class OutputFileError : public InOutError {
 public:
  OutputFileError(std::string fileName, const InOutError& cause);
  const std::string& fileName() const noexcept { return fileName_; }

 private:
  std::string fileName_;
};

/// The files of one run, written all or none. Each is written as writeFileAtomically writes it.
class OutputFiles {
 public:
  /// Adds a file to write; nothing is written yet.
  void add(std::string fileName, std::vector<std::uint8_t> bytes);
  bool empty() const { return files_.empty(); }

  /// Writes every file. First every file is written in full to its temporary; only when all of
  /// them are complete are they renamed over their targets. If one cannot be written, the files
  /// that this call already put in place are taken back and the error names the file: throws
  /// OutputFileError. A new file is removed. A replaced file gets its earlier content back where
  /// its folder's file system gives a file a second name (a hard link, which keeps the earlier
  /// content until the rename back): every Linux file system does, FAT and some network file
  /// systems do not, and there a replaced file keeps its new content. Since every file is complete
  /// before the first rename, only a failing rename can leave it so. A file that this call did not
  /// write is never touched. A signal that ends the process while the files are written leaves
  /// every target as it was; one that comes during the renames waits for them.
  void writeAll() const;

 private:
  struct File {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<File> files_;
};

}  // namespace tftsim
