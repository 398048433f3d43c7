// Writes the package's type stubs (tftsim/__init__.pyi) from their template, each mark line of
// the template replaced by a line for each setting of the table of settings, at the mark's
// indentation, so that the stubs name every keyword the module takes:
//
//   # @settings        a keyword argument:  speed: int | None = None,
//   # @setting-fields  an attribute:        speed: int
//   # @setting-lists   a list, for each setting that may be one:
//                                           speed: Iterable[int] | None = None,
//
// and pixels_per_second, the speed in pixels per second, as an attribute and a list after them;
// the template gives its keyword after each panel's.
//
//   tftsim_python_stubs TEMPLATE OUTPUT
//
// The output is replaced whole or not at all.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/setting_table.h"

namespace tftsim {
namespace {

std::string pythonType(const SettingRow& row) {
  if (row.type == SettingType::Gamma) return "float | str";
  return row.type == SettingType::Whole ? "int" : row.type == SettingType::Choice ? "str" : "float";
}

// The lines a mark stands for, or none for a line that is not a mark.
bool expandMark(const std::string& line, std::string& out) {
  const std::size_t indent = line.find_first_not_of(' ');
  if (indent == std::string::npos) {
    return false;
  }
  const std::string mark = line.substr(indent);
  const std::string margin(indent, ' ');
  if (mark != "# @settings" && mark != "# @setting-fields" && mark != "# @setting-lists") {
    if (mark.rfind("# @", 0) == 0) {
      throw std::runtime_error("the template has a mark unknown here: " + mark);
    }
    return false;
  }
  for (const SettingRow& row : settingTable()) {
    const std::string keyword(row.keyword);
    if (mark == "# @settings") {
      out += margin + keyword + ": " + pythonType(row) + " | None = None,\n";
    } else if (mark == "# @setting-fields") {
      // A setting that is off unless given reads None while off; the gamma reads its word.
      const bool canBeOff = row.byDefault < row.lowest && row.type != SettingType::Gamma;
      out += margin + keyword + ": " + pythonType(row) + (canBeOff ? " | None" : "") + "\n";
    } else if (row.listable) {
      out += margin + keyword + ": Iterable[" + pythonType(row) + "] | None = None,\n";
    }
  }
  // The speed in pixels per second, in its place: a keyword after the panel's (which the
  // template gives after the mark), a list after the table's lists, and an attribute.
  if (mark == "# @setting-fields") {
    out += margin + "pixels_per_second: float\n";
  } else if (mark == "# @setting-lists") {
    out += margin + "pixels_per_second: Iterable[float] | None = None,\n";
  }
  return true;
}

void writeStubs(const std::string& templateFile, const std::string& outputFile) {
  std::ifstream in(templateFile);
  if (!in) {
    throw std::runtime_error("cannot read " + templateFile);
  }
  std::string out = "# Written by tftsim_python_stubs from " +
                    std::filesystem::path(templateFile).filename().string() +
                    " and the table of settings: edit those.\n";
  for (std::string line; std::getline(in, line);) {
    if (!expandMark(line, out)) {
      out += line + "\n";
    }
  }
  const std::string part = outputFile + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file) {
      std::filesystem::remove(part);
      throw std::runtime_error("cannot write " + outputFile);
    }
  }
  std::filesystem::rename(part, outputFile);
}

}  // namespace
}  // namespace tftsim

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tftsim_python_stubs TEMPLATE OUTPUT\n";
    return 2;
  }
  try {
    tftsim::writeStubs(argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "tftsim_python_stubs: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
