/*
 * Collects a run's outputs in memory and writes them only at the end: the files all together
 * through OutputFiles, then the one payload named "-" or else the given text.
 */
#include "program_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "command_line.h"
#include "pictures/atomic_write.h"
#include "pictures/picture_errors.h"

namespace tftsim {

void ProgramOutputs::add(const std::string& fileName, std::vector<std::uint8_t> bytes) {
  if (fileName != "-") {
    files_.emplace_back(fileName, std::move(bytes));
    return;
  }
  // The second "-" is thrown as std::logic_error, which runCommandLineProgram reports with exit 1.
  if (standardOutput_) {
    throw std::logic_error("two outputs to standard output");
  }
  standardOutput_ = std::move(bytes);
}

void ProgramOutputs::write(std::string_view text) {
  // The files are moved out and files_ is cleared before writing, so a second call writes no file
  // again, even after a throw. Standard output follows only once every file has been written.
  OutputFiles files;
  for (auto& [name, bytes] : files_) {
    files.add(std::move(name), std::move(bytes));
  }
  files_.clear();
  try {
    files.writeAll();
  } catch (const OutputFileError& error) {
    throw FileError{"cannot write " + error.fileName() + ": " + describe(error)};
  }
  if (standardOutput_) {
    writeStandardOutput(*standardOutput_);
  } else {
    writeStandardOutput({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
}

void writeStandardOutput(std::span<const std::uint8_t> bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw FileError{std::string("cannot write standard output: ") + std::strerror(errno)};
  }
}

}  // namespace tftsim
