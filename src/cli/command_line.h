#pragma once

// What every tftsim command-line program shares, so that they behave alike for a shell user:
// - `--option value` and `--option=value`, `--` ends the options, `-` is an operand (standard
//   input or output, where a program takes it);
// - `--help` prints the usage and `--version` the version to standard output, exit 0;
// - a usage error prints one line, the usage lines and where the rest is to standard error, exit 2;
// - a file that cannot be read or written prints one line "PROGRAM: cannot ...", exit 1, and so
//   does standard output that cannot be written;
// - every message is one line: control characters in what it quotes are shown escaped.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tftsim {

/// Bad arguments: exit 2, the message and the usage lines on standard error.
struct UsageError {
  std::string message;
};

/// A file that cannot be read or written, or a result that cannot be made: exit 1.
struct FileError {
  std::string message;
};

/// The options of one program, declared once, parsed once.
class OptionParser {
 public:
  /// The usage text is printed whole for --help; its lines up to the first empty one follow a
  /// usage error.
  OptionParser(std::string program, std::string usage);

  /// An option with a value: --name VALUE or --name=VALUE. Later occurrences win.
  void value(std::string name, std::function<void(const std::string&)> apply);
  /// An option without a value.
  void flag(std::string name, std::function<void()> apply);

  /// Parses the arguments, applying each option as it comes, and returns the operands in order.
  /// Throws UsageError. Sets answered() when --help or --version has been printed: the program
  /// then does nothing more.
  std::vector<std::string> parse(int argc, char** argv);
  bool answered() const { return answered_; }

  const std::string& program() const { return program_; }
  const std::string& usage() const { return usage_; }

 private:
  struct Option {
    std::string name;
    bool takesValue;
    std::function<void(const std::string&)> apply;
  };
  const Option* find(std::string_view name) const;

  std::string program_;
  std::string usage_;
  std::vector<Option> options_;
  bool answered_ = false;
};

/// An output file that an option (or the operand OUTPUT) names, if it is given.
struct NamedOutput {
  std::string option;
  const std::optional<std::string>& file;
};

/// Throws UsageError when two outputs reach the same file by any path, before any work is done:
/// an existing file is known by its device and inode (so hard links meet), any other name by its
/// path with every symbolic link followed. "-" for standard output is not a file.
void requireDifferentOutputs(const std::vector<NamedOutput>& outputs);

/// Prints "PROGRAM: MESSAGE" as one line on standard error, as every message of the programs is
/// printed: a control character that the message quotes is shown escaped (core/message_text.h).
void printMessage(const std::string& program, std::string_view message);

/// Parses the arguments and runs a program's body on the operands, with the shared exit codes and
/// messages: 0 when it returns or --help or --version has answered (the body is not run), 2 with
/// the usage lines for a UsageError, 1 for a FileError or any other error (its message on one
/// line). Standard output is flushed at the end: when it cannot be written (a full disk, a closed
/// output), that is an error, exit 1.
int runCommandLineProgram(OptionParser& parser, int argc, char** argv,
                          const std::function<void(const std::vector<std::string>&)>& body);

}  // namespace tftsim
