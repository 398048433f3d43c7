// A program's outputs: every file or none, then standard output, where "-" goes in place of the
// program's text.

#include "cli/program_outputs.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace tftsim {
namespace {

namespace fs = std::filesystem;

// Copies each character into the byte vector that add takes.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string contentOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh folder under the system's temporary folder, made by mkdtemp and removed
// with everything in it afterwards.
class ProgramOutputsTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX inside the buffer itself, so after the call pattern holds the
    // created folder's name. A null return means no folder was made.
    std::string pattern = (fs::temp_directory_path() / "program-outputs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string file(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

TEST_F(ProgramOutputsTest, WritesTheFilesAndThenTheTextToStandardOutput) {
  ProgramOutputs outputs;
  outputs.add(file("a.json"), bytesOf("{}\n"));
  outputs.add(file("b.csv"), bytesOf("x,y\n"));
  testing::internal::CaptureStdout();
  outputs.write("the report\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "the report\n");
  EXPECT_EQ(contentOf(file("a.json")), "{}\n");
  EXPECT_EQ(contentOf(file("b.csv")), "x,y\n");
}

// Once "-" is added, the report text is not printed at all, and no file called "-" appears in the
// working folder.
TEST_F(ProgramOutputsTest, SendsTheOutputNamedDashToStandardOutputInPlaceOfTheText) {
  ProgramOutputs outputs;
  outputs.add("-", bytesOf("{\"json\": 1}\n"));
  outputs.add(file("b.csv"), bytesOf("x,y\n"));
  testing::internal::CaptureStdout();
  outputs.write("the report\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "{\"json\": 1}\n");
  EXPECT_EQ(contentOf(file("b.csv")), "x,y\n");
  EXPECT_FALSE(fs::exists("-"));
}

// a.json is added before the file that fails, yet it keeps its earlier text and nothing reaches
// standard output. The test therefore expects write to find the failure before it replaces any
// file or prints.
TEST_F(ProgramOutputsTest, WritesNoFileAndNoTextWhenOneFileCannotBeWritten) {
  std::ofstream(file("a.json")) << "earlier\n";
  ProgramOutputs outputs;
  outputs.add(file("a.json"), bytesOf("{}\n"));
  outputs.add(file("missing/b.csv"), bytesOf("x,y\n"));
  testing::internal::CaptureStdout();
  try {
    outputs.write("the report\n");
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& error) {
    EXPECT_EQ(error.message, "cannot write " + file("missing/b.csv") +
                                 ": Invalid filename: the folder " + file("missing") +
                                 " does not exist");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(contentOf(file("a.json")), "earlier\n");
}

// A second "-" throws std::logic_error from add, before any write, rather than a FileError.
TEST(ProgramOutputs, TakesOneOutputToStandardOutputAtMost) {
  ProgramOutputs outputs;
  outputs.add("-", bytesOf("one"));
  EXPECT_THROW(outputs.add("-", bytesOf("two")), std::logic_error);
}

}  // namespace
}  // namespace tftsim
