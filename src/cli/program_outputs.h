#pragma once

// What one run of a program writes: its files, all or none (OutputFiles of
// pictures/atomic_write.h), and standard output, where an output named "-" goes. Nothing is
// written until the run has made every output, so that a run that fails on the way leaves every
// earlier file as it was.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tftsim {

class ProgramOutputs {
 public:
  /// Adds an output to write: a file, or standard output for "-", of which a run has one at most
  /// (std::logic_error for a second). Nothing is written yet.
  void add(const std::string& fileName, std::vector<std::uint8_t> bytes);

  /// Writes every file, all or none, then to standard output the output named "-", or else
  /// `text`; the outputs are given up to be written, once. Throws FileError: "cannot write FILE:
  /// ..." naming the file that failed, or "cannot write standard output: ...".
  void write(std::string_view text = {});

 private:
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files_;
  std::optional<std::vector<std::uint8_t>> standardOutput_;
};

/// Writes the bytes to standard output and flushes it, so that a full disk or a closed pipe is not
/// success: throws FileError "cannot write standard output: ..." then.
void writeStandardOutput(std::span<const std::uint8_t> bytes);

}  // namespace tftsim
