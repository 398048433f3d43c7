// The progress line: nothing within the first second or off a terminal, then the percentage
// rewritten in place, at most ten times a second, and the line cleared at the end.

#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tftsim {
namespace {

using namespace std::chrono_literals;

// A FILE that gathers what is written to it.
class Written {
 public:
  // open_memstream gives a FILE that writes into a growing buffer. buffer_ and size_ are declared
  // before file_, so they are set before their addresses are handed to it.
  Written() : file_(open_memstream(&buffer_, &size_)) {}
  // The stream is closed before its buffer is freed, because closing updates buffer_ and size_.
  ~Written() {
    std::fclose(file_);
    std::free(buffer_);
  }
  std::FILE* file() { return file_; }
  std::string text() {
    // buffer_ and size_ show everything written only after a flush.
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

struct Step {
  std::chrono::milliseconds at;  // after the start
  long long done;
};

struct ProgressCase {
  const char* name;
  bool terminal;
  std::vector<Step> steps;
  bool finish;
  const char* expected;
};

class Progress : public testing::TestWithParam<ProgressCase> {};

// Time comes from the lambda, so each step sets now before its update. The inner block destroys
// the line before the text is read, since a case without finish still expects the clearing.
TEST_P(Progress, WritesWhatATerminalShouldShow) {
  const ProgressCase& c = GetParam();
  Written out;
  const auto start = std::chrono::steady_clock::time_point{} + 1h;
  auto now = start;
  {
    ProgressLine line("prog", "working", out.file(), c.terminal, [&] { return now; });
    for (const Step& step : c.steps) {
      now = start + step.at;
      line.update(step.done, 200);
    }
    if (c.finish) line.finish();
  }
  EXPECT_EQ(out.text(), c.expected);
}

// done is out of 200, so 100 shows 50 %. The clearing is 18 spaces, the length of "prog: working
// 50 %". With ten writes a second at most, 1050 ms is skipped and 1100 ms writes 65 %. 101 of 200
// still shows 50 %, so nothing new is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, Progress,
    testing::Values(
        ProgressCase{"WithinASecondNothing", true, {{10ms, 50}, {999ms, 199}}, true, ""},
        ProgressCase{"OffATerminalNothing", false, {{1500ms, 100}, {3000ms, 150}}, true, ""},
        ProgressCase{"AfterASecondThePercentageThenCleared",
                     true,
                     {{500ms, 20}, {1000ms, 100}},
                     true,
                     "\rprog: working 50 %\r                  \r"},
        ProgressCase{"RewrittenAtMostTenTimesASecond",
                     true,
                     {{1000ms, 100}, {1050ms, 120}, {1100ms, 130}, {1150ms, 200}},
                     false,
                     "\rprog: working 50 %\rprog: working 65 %\r                  \r"},
        ProgressCase{"TheSamePercentageIsNotWrittenAgain",
                     true,
                     {{1000ms, 100}, {1200ms, 101}, {1400ms, 101}},
                     true,
                     "\rprog: working 50 %\r                  \r"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tftsim
