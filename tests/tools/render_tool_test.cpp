// tftsim-render run as a process, as a script would run it.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "core/motion_simulation.h"
#include "core/panel_rate.h"
#include "core/transition_table.h"
#include "pictures/result_file.h"
#include "support/window_run.h"

namespace tftsim {
namespace {

struct Run {
  int exitCode;
  QByteArray out;
  QByteArray err;
};

// Starts the tool at TFTSIM_RENDER_PATH, with the arguments passed through QString, and waits up
// to 30 seconds. The wait is an EXPECT, not an ASSERT, so a run that hangs is reported and the
// caller still gets whatever status and streams the process left behind.
Run render(const QStringList& arguments) {
  QProcess process;
  process.start(TFTSIM_RENDER_PATH, arguments);
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Reads a whole file, or returns an empty array when the file cannot be opened. A missing file
// therefore compares equal to an empty one, so the tests that check a file is absent use
// QFile::exists instead.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns the bytes of any container that has data() and size(), such as a built result file or a
// table's entries, into a QByteArray. That lets them be compared with a file read by contents().
// The size is narrowed to int for the QByteArray constructor.
QByteArray bytesOf(const auto& array) {
  return QByteArray(reinterpret_cast<const char*>(array.data()), static_cast<int>(array.size()));
}

// Each test gets its own temporary folder holding in.bmp. The file is written with the same
// library calls that the tests later use to build their expected bytes.
class RenderTool : public testing::Test {
 protected:
  // Fills source_ with 3 planes of 200 columns by 100 rows. Each level is ((x / 13 + y / 7 + p) %
  // 4) * 85, which is one of 0, 85, 170 or 255, XORed with x % 29, because * binds tighter than ^.
  // At x 13, y 0, plane 0 this gives 85 ^ 13 = 88. The XOR only touches the low five bits, so
  // every level stays within 0..255.
  void SetUp() override {
    // Stops the test before anything is written into a folder that could not be made.
    ASSERT_TRUE(dir_.isValid());
    // A picture with edges, flat areas and dark levels in every plane.
    for (int p = 0; p < 3; ++p)
      for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
          source_.at(p, x, y) = static_cast<Level>(((x / 13 + y / 7 + p) % 4) * 85 ^ (x % 29));
    // The tool reads this file, while each test computes its expectation from source_ in memory.
    // The two sides start from the same levels only if this file holds them exactly.
    writeResultFile(buildResultFile(source_), path("in.bmp").toStdString());
  }
  // Joins a name onto the temporary folder. Every file a test reads or writes lives there and goes
  // away with dir_.
  QString path(const char* name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  // Kept after SetUp so that tests can run the core's model in-process on the very levels the tool
  // reads from in.bmp.
  ColourPlanes source_;
};

// A single run writes three files. Each is compared byte for byte with the model run in-process
// with the same settings: a table from sliders 10 and 4, and motion at speed 3.
TEST_F(RenderTool, WritesWhatTheModelComputes) {
  const auto run =
      render({"--speed", "3", "--gray-gray=10", "--black-gray", "4", "--table", path("table.bin"),
              "--displayed", path("displayed.bmp"), path("in.bmp"), path("out.bmp")});
  // On failure the tool's standard error is printed, so the cause shows in the test log.
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

  // The two sliders are given as --gray-gray=10 and as --black-gray 4, so both option spellings
  // reach the same table.
  const LevelTable table = transitionTableFor({10, 4});
  ColourPlanes displayed, perceived;
  // displayed receives the panel after the last frame and perceived the integrated picture. They
  // correspond to --displayed and to the second positional file.
  SimulateMotion(source_, table, 3, displayed, perceived);

  EXPECT_EQ(contents(path("out.bmp")), bytesOf(buildResultFile(perceived)));
  EXPECT_EQ(contents(path("displayed.bmp")), bytesOf(buildResultFile(displayed)));
  // The --table file is compared with the table's raw entries, with nothing added before or after
  // them.
  EXPECT_EQ(contents(path("table.bin")), bytesOf(table.entries));
}

// Writes a small text file. The ASSERT returns only from this helper, so a failure to open is
// reported but the calling test carries on.
void writeText(const QString& name, const char* text) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// A panel file of real responses gives the model's table of those responses and its overdrive;
// one of slider positions, or of their singles written out, the sliders' pictures byte for byte.
TEST_F(RenderTool, APanelFileStandsForItsResponses) {
  writeText(path("real.json"),
            R"({"gray_response": 0.955, "black_response": 0.3, "overdrive_percent": 35})");
  ASSERT_EQ(render({"--speed", "6", "--panel", path("real.json"), "--table", path("table.bin"),
                    path("in.bmp"), path("real.bmp")})
                .exitCode,
            0);
  // The expected side builds the same panel by hand. The file's numbers appear here as floats, so
  // matching bytes need the tool to read them into the same float values.
  PanelSetting panel;
  panel.grayResponse = 0.955f;
  panel.blackResponse = 0.3f;
  panel.overdrivePercent = 35;
  Rendering rendering;
  // {6, 100} pairs the speed 6 given on the command line with 100, where the report test's
  // StrobedAtHalfDuty case puts 50 for --duty 50. This matches a run that gives no --duty.
  simulate(source_, {panel, {6, 100}}, rendering);
  EXPECT_EQ(contents(path("real.bmp")), bytesOf(buildResultFile(rendering.perceived)));
  // The expected table is built from the whole panel setting, overdrive field included.
  EXPECT_EQ(contents(path("table.bin")), bytesOf(transitionTableFor(panel).entries));

  // sliders.json names slider positions. singles.json instead gives the gray response written out
  // as a float, and both keep black_gray 4. Each must render exactly as --gray-gray 10
  // --black-gray 4 does on the command line.
  writeText(path("sliders.json"), R"({"gray_gray": 10, "black_gray": 4})");
  writeText(path("singles.json"), R"({"gray_response": 0.416666657, "black_gray": 4})");
  ASSERT_EQ(render({"--panel", path("sliders.json"), path("in.bmp"), path("sliders.bmp")}).exitCode,
            0);
  ASSERT_EQ(render({"--panel", path("singles.json"), path("in.bmp"), path("singles.bmp")}).exitCode,
            0);
  ASSERT_EQ(
      render({"--gray-gray", "10", "--black-gray", "4", path("in.bmp"), path("gg.bmp")}).exitCode,
      0);
  // The three pictures are compared with each other rather than with an in-process model, so this
  // part holds whatever the model computes for these sliders.
  EXPECT_EQ(contents(path("sliders.bmp")), contents(path("gg.bmp")));
  EXPECT_EQ(contents(path("singles.bmp")), contents(path("gg.bmp")));
}

// A panel file at another rate than its own runs as the panel of its converted responses; a
// speed in pixels per second is the speed it comes to; the sliders' panels are per refresh.
TEST_F(RenderTool, APanelFileRunsAtTheRefreshRateGiven) {
  // A 144 Hz panel file is rendered at 60 Hz with 960 px/s. That is 960 / 60 = 16 pixels per
  // frame, the {16, 100} below, and the responses are converted from 144 to 60 Hz with
  // responseAtRate.
  writeText(path("monitor.json"),
            R"({"gray_response": 0.955, "black_response": 0.7, "refresh_rate_hz": 144})");
  ASSERT_EQ(render({"--panel", path("monitor.json"), "--refresh-rate", "60", "--pixels-per-second",
                    "960", "--table", path("table.bin"), path("in.bmp"), path("at60.bmp")})
                .exitCode,
            0);
  PanelSetting converted;
  converted.grayResponse = responseAtRate(0.955f, 144, 60);
  converted.blackResponse = responseAtRate(0.7f, 144, 60);
  Rendering rendering;
  simulate(source_, {converted, {16, 100}}, rendering);
  EXPECT_EQ(contents(path("at60.bmp")), bytesOf(buildResultFile(rendering.perceived)));
  EXPECT_EQ(contents(path("table.bin")), bytesOf(transitionTableFor(converted).entries));

  // A pair of argument lists that must write identical pictures. in.bmp and an output name are
  // appended to each list.
  struct Case {
    QStringList arguments;
    QStringList same;  // the same picture
  };
  // 1152 px/s at the file's own 144 Hz is 1152 / 144 = 8 pixels per frame, the same as --speed 8.
  // A sliders panel at a fixed speed is unchanged by --refresh-rate. 599.4 px/s at 59.94 Hz is
  // 599.4 / 59.94 = 10 pixels per frame, the same as --speed 10.
  const Case cases[] = {
      {{"--panel", path("monitor.json"), "--pixels-per-second", "1152"},
       {"--panel", path("monitor.json"), "--speed", "8", "--refresh-rate", "144"}},
      {{"--gray-gray", "9", "--refresh-rate", "144", "--speed", "4"},
       {"--gray-gray", "9", "--speed", "4"}},
      {{"--pixels-per-second", "599.4", "--refresh-rate", "59.94"}, {"--speed", "10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // a.bmp and b.bmp are rewritten by every case, so each comparison sees only its own pair.
    ASSERT_EQ(render(QStringList(c.arguments) << path("in.bmp") << path("a.bmp")).exitCode, 0);
    ASSERT_EQ(render(QStringList(c.same) << path("in.bmp") << path("b.bmp")).exitCode, 0);
    EXPECT_EQ(contents(path("a.bmp")), contents(path("b.bmp")));
  }
  // 960 px/s at 144 Hz is 6.67 pixels per frame, which falls between whole speeds. The message
  // offers 6 (6 × 144 = 864 px/s) and 7 (7 × 144 = 1008 px/s).
  const auto between = render({"--panel", path("monitor.json"), "--pixels-per-second", "960",
                               path("in.bmp"), path("c.bmp")});
  // Status 2 marks a usage error. Files that cannot be read or written give 1 instead.
  EXPECT_EQ(between.exitCode, 2);
  EXPECT_TRUE(between.err.startsWith(
      "tftsim-render: 960 pixels per second is 6.67 pixels per frame at 144 Hz; the model moves "
      "whole pixels: --speed 6 (864 px/s) or --speed 7 (1008 px/s)\n"))
      << between.err.toStdString();
  // The refusal comes before any output file is created.
  EXPECT_FALSE(QFile::exists(path("c.bmp")));
  // A speed given both in pixels per frame and in pixels per second is a usage error.
  EXPECT_EQ(render({"--speed", "5", "--pixels-per-second", "300", path("in.bmp"), path("c.bmp")})
                .exitCode,
            2);
}

// p.json is a usable sliders panel and bad.json lacks any black setting. none.json is never
// written, so reading it fails.
TEST_F(RenderTool, PanelFilesThatCannotBeUsedAreRefused) {
  writeText(path("p.json"), R"({"gray_gray": 10, "black_gray": 4})");
  writeText(path("bad.json"), R"({"gray_gray": 10})");
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* message;
  };
  // Status 1 is for a file whose content or absence is the problem. Status 2 is for options that
  // conflict with panel files: a --black-gray on top of a file, one file listed twice for a sheet,
  // or a comma list without --sheet.
  const Case cases[] = {
      {{"--panel", path("bad.json")}, 1, "no black_response (0.01..1) or black_gray (2..11)"},
      {{"--panel", path("none.json")}, 1, "No such file or directory"},
      {{"--panel", path("p.json"), "--black-gray", "3"}, 2, "leave out --black-gray"},
      {{"--panel", path("p.json") + "," + path("p.json"), "--sheet", path("s.png")}, 2, "twice"},
      {{"--panel", path("p.json") + "," + path("bad.json")}, 2, "only with --sheet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // Every case is given in.bmp and out.bmp, so the check below shows that a refused run writes
    // no output.
    const auto run = render(QStringList(c.arguments) << path("in.bmp") << path("out.bmp"));
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.err.startsWith("tftsim-render: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
  }
}

// A run with no options must equal one naming speed 5, gray-gray 7 and black-gray 8, which pins
// these as the defaults. The = spelling of each option is covered on the way.
TEST_F(RenderTool, DefaultsAreTheSettingsAfterStartUp) {
  ASSERT_EQ(render({path("in.bmp"), path("default.bmp")}).exitCode, 0);
  ASSERT_EQ(
      render({"--speed=5", "--gray-gray=7", "--black-gray=8", path("in.bmp"), path("explicit.bmp")})
          .exitCode,
      0);
  // The fixed size is checked first, so a missing default.bmp cannot pass by matching a missing
  // explicit.bmp as two empty arrays.
  EXPECT_EQ(contents(path("default.bmp")).size(), 60054);
  EXPECT_EQ(contents(path("default.bmp")), contents(path("explicit.bmp")));
}

// A backlight lit for the whole frame without overdrive is the window's panel: --duty 100, however
// written, and --overdrive 0 leave every speed's picture exactly as a run that never heard of
// either writes it.
struct SpeedCase {
  int speed;
  // Lets gtest print a failing parameter as "speed N" in its messages.
  friend void PrintTo(const SpeedCase& c, std::ostream* out) { *out << "speed " << c.speed; }
};

// The RenderTool fixture with one speed per instance, so every speed runs on a fresh in.bmp in its
// own folder.
class RenderAtFullDuty : public RenderTool, public testing::WithParamInterface<SpeedCase> {};

TEST_P(RenderAtFullDuty, WritesTheBytesOfARunWithoutADuty) {
  const QString speed = QString::number(GetParam().speed);
  const auto plain = render({"--speed", speed, path("in.bmp"), path("plain.bmp")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
  const QByteArray expected = contents(path("plain.bmp"));
  // This stops the comparisons below from passing on two missing files, which contents() reads as
  // equal empty arrays.
  ASSERT_EQ(expected.size(), 60054);
  // Three spellings of the full duty must all be accepted as the same value.
  for (const char* duty : {"100", "100.0", "100.000"}) {
    SCOPED_TRACE(duty);
    const auto run = render({"--speed", speed, "--duty", duty, path("in.bmp"), path("full.bmp")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A full duty is taken without a word on standard error, not even a warning.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(contents(path("full.bmp")), expected);
  }
  // Overdrive 0 must likewise leave the picture exactly as the plain run wrote it.
  const auto off = render({"--speed", speed, "--overdrive", "0", path("in.bmp"), path("off.bmp")});
  ASSERT_EQ(off.exitCode, 0) << off.err.toStdString();
  EXPECT_EQ(contents(path("off.bmp")), expected);
}

// Ten instances, speeds 1 through 10. The lambda names them Speed1..Speed10 so a failure names its
// speed.
INSTANTIATE_TEST_SUITE_P(EverySpeed, RenderAtFullDuty,
                         testing::Values(SpeedCase{1}, SpeedCase{2}, SpeedCase{3}, SpeedCase{4},
                                         SpeedCase{5}, SpeedCase{6}, SpeedCase{7}, SpeedCase{8},
                                         SpeedCase{9}, SpeedCase{10}),
                         [](const auto& info) {
                           return "Speed" + std::to_string(info.param.speed);
                         });

// A strobe changes only the motion integration: the perceived picture is the core's at the duty,
// the panel after the last frame is the same as held.
TEST_F(RenderTool, AStrobedRunWritesWhatTheModelComputesAtItsDuty) {
  // Sliders 7 and 8 are the defaults, because the runs below give no slider options.
  const LevelTable table = transitionTableFor({7, 8});
  struct Case {
    int speed;
    const char* duty;
    double percent;
  };
  // Whole widths (2 of 4, 2 of 8), fractional ones, one under a column (0.8) and the lowest duty.
  const Case cases[] = {{4, "50", 50},     {8, "25", 25},    {5, "50", 50}, {3, "33.3", 33.3},
                        {7, "99.5", 99.5}, {10, "8.5", 8.5}, {4, "20", 20}, {10, "1", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " at " + c.duty + " %");
    const auto run = render({"--speed", QString::number(c.speed), "--duty", c.duty, "--displayed",
                             path("displayed.bmp"), path("in.bmp"), path("out.bmp")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ColourPlanes displayed, perceived, held;
    // held is the model without a duty and perceived the model at the case's percent. Both calls
    // fill displayed, and the file is compared with the second call's, which the test's comment
    // says equals the held one.
    SimulateMotion(source_, table, c.speed, displayed, held);
    SimulateMotion(source_, table, c.speed, displayed, perceived, c.percent);
    EXPECT_EQ(contents(path("out.bmp")), bytesOf(buildResultFile(perceived)));
    EXPECT_EQ(contents(path("displayed.bmp")), bytesOf(buildResultFile(displayed)));
    // Every duty in the list must change what is seen, so none of these cases may collapse to the
    // held picture.
    EXPECT_NE(perceived, held) << "the picture shows the strobe";
    // speed × percent / 100 is how many pixels the picture moves while lit. 4 at 20 % moves 0.8,
    // 10 at 8.5 % moves 0.85, 10 at 1 % moves 0.1 and 3 at 33.3 % moves 0.999, so all four take
    // this branch. 4 at 50 % moves 2 pixels and does not.
    if (c.speed * c.percent < 100) {
      // Less than a column: the eye sees what the panel displays.
      EXPECT_EQ(contents(path("out.bmp")), contents(path("displayed.bmp")));
    }
  }
}

// Overdrive changes the frame sequence: both the panel after the last frame and the perceived
// picture are the core's for the overdriven panel, and the table stays the panel's own.
TEST_F(RenderTool, AnOverdrivenRunWritesWhatTheModelComputes) {
  // Covers a low strength, 100 and 400, the top of the range 0..400 that the option accepts.
  for (const int percent : {25, 100, 400}) {
    SCOPED_TRACE(percent);
    const auto run = render({"--overdrive", QString::number(percent), "--displayed", path("d.bmp"),
                             "--table", path("t"), path("in.bmp"), path("o.bmp")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    Rendering expected;
    // The default sliders 7 and 8 with the case's overdrive percent, and default motion as in a
    // run with no --speed.
    simulate(source_, ModelSetting{{7, 8, percent}, {}}, expected);
    EXPECT_EQ(contents(path("o.bmp")), bytesOf(buildResultFile(expected.perceived)));
    EXPECT_EQ(contents(path("d.bmp")), bytesOf(buildResultFile(expected.displayed)));
    // The table file carries no overdrive: for every percent it equals the plain {7, 8} table.
    EXPECT_EQ(contents(path("t")), bytesOf(transitionTableFor({7, 8}).entries));
    // And it is not the panel without overdrive.
    Rendering plain;
    // Guards the test itself. If the model ignored overdrive, the byte comparisons above would
    // pass without showing anything.
    simulate(source_, ModelSetting{}, plain);
    EXPECT_NE(expected.perceived, plain.perceived);
  }
}

TEST_F(RenderTool, OverdriveOutsideItsRangeIsAUsageErrorThatGivesTheRange) {
  // Out-of-range whole numbers are quoted bare, and anything that is not a whole number is quoted
  // in single quotes. A comma list is refused because lists are accepted only together with
  // --sheet.
  const std::pair<const char*, const char*> cases[] = {
      {"-1", "--overdrive must be 0..400, not -1"},
      {"401", "--overdrive must be 0..400, not 401"},
      {"1.5", "--overdrive needs a whole number 0..400, not '1.5'"},
      {"strong", "--overdrive needs a whole number 0..400, not 'strong'"},
      {"0,50", "--overdrive takes a list only with --sheet, not '0,50'"},
  };
  for (const auto& [value, message] : cases) {
    SCOPED_TRACE(value);
    const auto run = render({"--overdrive", value, path("in.bmp"), path("out.bmp")});
    EXPECT_EQ(run.exitCode, 2);
    // The message must be the whole first line of standard error, ending in its newline.
    EXPECT_TRUE(run.err.startsWith(QByteArray("tftsim-render: ") + message + "\n"))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
  }
}

TEST_F(RenderTool, BadArgumentsExitWithTwoAndTheUsage) {
  // Cases: an unknown option, too few files, no arguments at all, and a speed that is not a
  // number, is 0, 201 or 1001, or has trailing characters. Also sliders outside their ranges, an
  // option missing its value, a third file, and one file named twice directly or through "/./".
  const QStringList cases[] = {
      {"--colour", path("in.bmp"), path("out.bmp")},
      {path("in.bmp")},
      {},
      {"--speed", "fast", path("in.bmp"), path("out.bmp")},
      {"--speed", "0", path("in.bmp"), path("out.bmp")},
      {"--speed=201", path("in.bmp"), path("out.bmp")},
      {"--speed=1001", path("in.bmp"), path("out.bmp")},
      {"--gray-gray", "2", path("in.bmp"), path("out.bmp")},
      {"--black-gray", "12", path("in.bmp"), path("out.bmp")},
      {"--speed", "5x", path("in.bmp"), path("out.bmp")},
      {path("in.bmp"), path("out.bmp"), "--table"},
      {path("in.bmp"), path("out.bmp"), path("extra.bmp")},
      // Two outputs of one run in one file: the second would destroy the first.
      {"--displayed", path("out.bmp"), path("in.bmp"), path("out.bmp")},
      {"--displayed", dir_.path() + "/./out.bmp", path("in.bmp"), path("out.bmp")},
  };
  // Every refusal prints the usage text and leaves out.bmp unwritten.
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const auto run = render(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("Usage: tftsim-render"));
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
  }
}

// Two outputs that reach one file by any path: the second would destroy the first. Found before
// any work, whether the file exists yet or not.
TEST_F(RenderTool, OutputsThatReachOneFileAreAUsageError) {
  const QDir dir(dir_.path());
  // sub must exist so that sub/../out.bmp leads back to the folder when resolved through the
  // filesystem.
  ASSERT_TRUE(dir.mkdir("sub"));
  // A symbolic link made before out.bmp exists. The check cannot rely on the target file being
  // there.
  ASSERT_TRUE(QFile::link(path("out.bmp"), path("link.bmp")));  // leads to no file yet
  ASSERT_TRUE(QFile::link(dir_.path(), path("folder-link")));
  ASSERT_TRUE(QFile::copy(path("in.bmp"), path("kept.bmp")));
  // hard.bmp becomes a second name for kept.bmp's file. The two names share no path text at all.
  ASSERT_EQ(::link(QFile::encodeName(path("kept.bmp")).constData(),
                   QFile::encodeName(path("hard.bmp")).constData()),
            0);
  // The last case reaches kept.bmp through both the folder link and the hard link.
  const QStringList cases[] = {
      {"--source", path("link.bmp"), path("in.bmp"), path("out.bmp")},
      {"--displayed", path("folder-link/out.bmp"), path("in.bmp"), path("out.bmp")},
      {"--displayed", path("sub/../out.bmp"), path("in.bmp"), path("out.bmp")},
      {"--source", path("hard.bmp"), path("in.bmp"), path("kept.bmp")},
      {"--table", path("folder-link/hard.bmp"), path("in.bmp"), path("kept.bmp")},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const auto run = render(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(" name the same file ")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
    // kept.bmp still holding in.bmp's bytes shows that an existing output named twice is left
    // untouched.
    EXPECT_EQ(contents(path("kept.bmp")), contents(path("in.bmp")));
  }
}

TEST_F(RenderTool, FilesThatCannotBeReadOrWrittenExitWithOne) {
  QFile empty(path("empty.bmp"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  QFile text(path("text.bmp"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("This is a text file, not a picture.\n");
  text.close();

  struct Case {
    QStringList arguments;
    const char* message;
  };
  // A missing file, an empty one and a text file named .bmp cannot be read as input. A folder that
  // does not exist makes the output impossible to write. All four give status 1.
  const Case cases[] = {
      {{path("missing.bmp"), path("out.bmp")}, "missing.bmp"},
      {{path("empty.bmp"), path("out.bmp")}, "empty.bmp"},
      {{path("text.bmp"), path("out.bmp")}, "Bitmap image is not valid"},
      {{path("in.bmp"), path("no-such-folder/out.bmp")}, "Invalid filename"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto run = render(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    // Exactly one newline, so the whole message is a single line.
    EXPECT_EQ(run.err.count('\n'), 1) << "one line";
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
  }
}

// Names are bytes: one that is not UTF-8 names its file like any other, in and out.
TEST_F(RenderTool, NamesThatAreNotUtf8Work) {
  // QFile::encodeName gives the folder in the local 8-bit encoding, the form the filesystem sees.
  const std::string folder = QFile::encodeName(dir_.path()).toStdString();
  // The bytes 0xff and 0xfe never occur in UTF-8, so neither name can be decoded as UTF-8.
  const std::string input = folder + "/in\xff\xfe.bmp";
  const std::string output = folder + "/out\xff.bmp";
  ASSERT_EQ(std::rename((folder + "/in.bmp").c_str(), input.c_str()), 0);
  // QProcess would pass the arguments through QString, which cannot hold these bytes.
  std::string program = TFTSIM_RENDER_PATH;
  // posix_spawn takes writable char pointers. input and output are const, so these copies provide
  // non-const data().
  std::string in = input, out = output;
  char* arguments[] = {program.data(), in.data(), out.data(), nullptr};
  pid_t child = 0;
  // The raw bytes go straight into argv, with the test's own environment and no file actions or
  // attributes.
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A crash or a signal fails here rather than showing up as a wrong status.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // in.bmp's own name is restored so render() can make the reference run with ordinary names. The
  // output is renamed so that contents(), which takes a QString, can read it.
  ASSERT_EQ(std::rename(input.c_str(), (folder + "/in.bmp").c_str()), 0);
  ASSERT_EQ(render({path("in.bmp"), path("plain.bmp")}).exitCode, 0);
  ASSERT_EQ(std::rename(output.c_str(), (folder + "/renamed.bmp").c_str()), 0);
  // Equal bytes show that the unusual names changed nothing but the names of the files.
  EXPECT_EQ(contents(path("renamed.bmp")), contents(path("plain.bmp")));
}

TEST_F(RenderTool, MessagesNameTheCause) {
  // A FIFO that no process opens for reading, used as the output.
  ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe")).constData(), 0644), 0);
  struct Case {
    QString output;
    const char* message;
  };
  // The folder message is matched only at its start, because the folder's name follows.
  const Case cases[] = {
      {path("no-such-folder/out.bmp"),
       "Invalid filename: the folder " /* then the folder's name */},
      {path("pipe"), "No program is reading the named pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.toStdString());
    const auto run = render({path("in.bmp"), c.output});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1);
  }
}

// Where a file cannot be taken, the line says why in the user's terms, not in a code's.
TEST_F(RenderTool, MessagesSayWhatIsWrongWithTheFile) {
  // A folder whose name looks like a picture, used once as input and once as output.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.bmp"));
  // A TGA header (uncompressed, 2 x 2, 24 bits) and its pixels: a format not read here.
  QFile tga(path("picture.tga"));
  ASSERT_TRUE(tga.open(QIODevice::WriteOnly));
  const char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  tga.write(header, sizeof header);
  tga.write(QByteArray(12, '\x80'));
  tga.close();
  struct Case {
    QStringList arguments;
    bool closedInput;
    QByteArray line;
  };
  // Each expected line is matched whole: "tftsim-render: ", then the line, then one newline, and
  // nothing else on standard error.
  const Case cases[] = {
      {{path("folder.bmp"), path("out.bmp")},
       false,
       "cannot read " + path("folder.bmp").toUtf8() + ": File access denied: it is a folder"},
      {{path("in.bmp"), path("folder.bmp")},
       false,
       "cannot write " + path("folder.bmp").toUtf8() + ": File access denied: it is a folder"},
      {{"-", path("out.bmp")}, true, "cannot read standard input: it is closed"},
      {{"", path("out.bmp")}, false, "cannot read '': the name is empty"},
      {{path("picture.tga"), path("out.bmp")},
       false,
       "cannot read " + path("picture.tga").toUtf8() +
           ": Bitmap image is not valid, nor a picture of any other format read here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess process;
    if (c.closedInput) {
      // Runs in the child before the program starts, so "-" finds standard input closed rather
      // than an empty pipe.
      process.setChildProcessModifier([] { ::close(STDIN_FILENO); });
    }
    process.start(TFTSIM_RENDER_PATH, c.arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "tftsim-render: " + c.line.toStdString() + "\n");
    // No case may leave an output behind.
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
  }
}

}  // namespace
}  // namespace tftsim
