#include "command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/message_text.h"
#include "pictures/picture_errors.h"
#include "tftsim_version.h"

namespace tftsim {
namespace {

// Every byte of the text to the descriptor, going on after a short write or a signal; false,
// errno telling why, on an error.
bool writeWhole(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

OptionParser::OptionParser(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)) {}

void OptionParser::value(std::string name, std::function<void(const std::string&)> apply) {
  options_.push_back({std::move(name), true, std::move(apply)});
}

void OptionParser::flag(std::string name, std::function<void()> apply) {
  options_.push_back(
      {std::move(name), false, [apply = std::move(apply)](const std::string&) { apply(); }});
}

const OptionParser::Option* OptionParser::find(std::string_view name) const {
  for (const Option& option : options_) {
    if (option.name == name) {
      return &option;
    }
  }
  return nullptr;
}

std::vector<std::string> OptionParser::parse(int argc, char** argv) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument.size() < 2 || !argument.starts_with('-')) {
      operands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      // The usage goes out in one write however long it is, past the stream's buffer, so that a
      // reader gets it whole, and a full disk is reported with its cause.
      if (std::fflush(stdout) == EOF || !writeWhole(STDOUT_FILENO, usage_)) {
        throw FileError{std::string("cannot write standard output: ") + std::strerror(errno)};
      }
      answered_ = true;
      return {};
    }
    if (argument == "--version") {
      std::printf("%s (tftsim) %s\n", program_.c_str(), TFTSIM_VERSION);
      answered_ = true;
      return {};
    }
    std::string_view name = argument;
    std::optional<std::string_view> inlineValue;
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
    }
    const Option* option = find(name);
    if (option == nullptr) {
      throw UsageError{"unknown option '" + std::string(argument) + "'"};
    }
    if (!option->takesValue) {
      if (inlineValue) {
        throw UsageError{std::string(name) + " takes no value"};
      }
      option->apply({});
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        throw UsageError{std::string(name) + " needs a value"};
      }
      inlineValue = argv[++i];
    }
    option->apply(std::string(*inlineValue));
  }
  return operands;
}

namespace {

// The file that a name reaches: its folder with every link followed, then the last part, followed
// too where it is a symbolic link, also one that leads to no file yet.
std::filesystem::path reachedPath(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::path path = fs::absolute(name, ignored).lexically_normal();
  for (int links = 0; links < 40; ++links) {
    std::error_code noFolder;
    const fs::path folder = fs::weakly_canonical(path.parent_path(), noFolder);
    if (!noFolder) {
      path = folder / path.filename();
    }
    std::error_code notALink;
    const fs::path target = fs::read_symlink(path, notALink);
    if (notALink) {
      break;
    }
    path = (target.is_absolute() ? target : path.parent_path() / target).lexically_normal();
  }
  return path;
}

// One output as compared: where it is an existing file, its device and inode, which hard links
// share; otherwise the path it reaches.
struct ReachedFile {
  std::filesystem::path path;
  std::optional<std::pair<dev_t, ino_t>> inode;

  bool sameAs(const ReachedFile& other) const {
    return inode && other.inode ? *inode == *other.inode : path == other.path;
  }
};

ReachedFile reachedFile(const std::string& name) {
  ReachedFile file{reachedPath(name), std::nullopt};
  struct stat st {};
  if (stat(file.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    file.inode.emplace(st.st_dev, st.st_ino);
  }
  return file;
}

}  // namespace

void requireDifferentOutputs(const std::vector<NamedOutput>& outputs) {
  std::vector<std::pair<ReachedFile, const NamedOutput*>> seen;
  for (const NamedOutput& output : outputs) {
    if (!output.file || *output.file == "-") {
      continue;
    }
    const ReachedFile file = reachedFile(*output.file);
    for (const auto& [other, named] : seen) {
      if (other.sameAs(file)) {
        throw UsageError{named->option + " and " + output.option + " name the same file '" +
                         *output.file + "'"};
      }
    }
    seen.emplace_back(file, &output);
  }
}

void printMessage(const std::string& program, std::string_view message) {
  const std::string line = program + ": " + oneLineMessage(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int runCommandLineProgram(OptionParser& parser, int argc, char** argv,
                          const std::function<void(const std::vector<std::string>&)>& body) {
  const std::string& program = parser.program();
  try {
    const std::vector<std::string> operands = parser.parse(argc, argv);
    if (!parser.answered()) {
      body(operands);
    }
    // What went to standard output must have arrived: a full disk or a closed output is a
    // failure, --help's too, as in GNU programs.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      throw FileError{std::string("cannot write standard output") +
                      (errno != 0 ? std::string(": ") + std::strerror(errno) : "")};
    }
    return 0;
  } catch (const UsageError& error) {
    // The usage lines are the text up to its first empty line; the rest is for --help.
    const std::string& usage = parser.usage();
    const std::size_t usageEnd = usage.find("\n\n");
    const std::string usageLines =
        usageEnd == std::string::npos ? usage : usage.substr(0, usageEnd + 1);
    printMessage(program, error.message);
    std::fprintf(stderr, "%sSee '%s --help' for more.\n", usageLines.c_str(), program.c_str());
    return 2;
  } catch (const FileError& error) {
    printMessage(program, error.message);
  } catch (const std::bad_alloc&) {
    printMessage(program, "out of memory");
  } catch (const std::exception& error) {
    printMessage(program, error.what());
  }
  return 1;
}

}  // namespace tftsim
