// What every command-line program shares, run as a shell runs it: --version and --help on
// standard output with exit 0, and a bad option as one line with the usage lines and exit 2.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cctype>
#include <string>

namespace tftsim {
namespace {

struct Program {
  const char* name;
  const char* path;
  friend void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }
};

struct Finished {
  int exitCode;
  QByteArray out;
  QByteArray err;
};

Finished run(const char* path, const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QString::fromLocal8Bit(path), arguments);
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// tftsim-make-pictures: TftsimMakePictures
std::string programTestName(const testing::TestParamInfo<Program>& info) {
  std::string name;
  bool wordStarts = true;
  for (const char c : std::string(info.param.name)) {
    if (c != '-') {
      name += wordStarts ? static_cast<char>(std::toupper(c)) : c;
    }
    wordStarts = c == '-';
  }
  return name;
}

class ProgramConventions : public testing::TestWithParam<Program> {};

TEST_P(ProgramConventions, VersionIsTheProjectsVersion) {
  const Finished version = run(GetParam().path, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.toStdString(),
            std::string(GetParam().name) + " (tftsim) " + TFTSIM_PROJECT_VERSION + "\n");
  EXPECT_TRUE(version.err.isEmpty());
}

// A usage error is short: the error, the usage lines that --help starts with, and where the rest
// is; the whole text only for --help.
TEST_P(ProgramConventions, HelpShowsTheTextAndBadOptionsTheUsageLines) {
  const std::string usage = std::string("Usage: ") + GetParam().name;
  const Finished help = run(GetParam().path, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  ASSERT_TRUE(help.out.startsWith(usage.c_str())) << help.out.toStdString();
  const QByteArray usageLines = help.out.left(help.out.indexOf("\n\n") + 1);

  const Finished bad = run(GetParam().path, {"--no-such-option"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err.toStdString(),
            std::string(GetParam().name) + ": unknown option '--no-such-option'\n" +
                usageLines.toStdString() + "See '" + GetParam().name + " --help' for more.\n");
  EXPECT_TRUE(bad.out.isEmpty());
}

// Output that does not arrive is a failure, as in GNU programs: --help and --version to a full
// disk exit with 1 and say so.
TEST_P(ProgramConventions, StandardOutputThatCannotBeWrittenIsAnError) {
  for (const char* argument : {"--help", "--version"}) {
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    process.start(QString::fromLocal8Bit(GetParam().path), {argument});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1) << argument;
    EXPECT_EQ(
        process.readAllStandardError().toStdString(),
        std::string(GetParam().name) + ": cannot write standard output: No space left on device\n")
        << argument;
  }
}

// A message is one line whatever it quotes: a line break or a terminal's escape in an argument
// is shown escaped.
TEST_P(ProgramConventions, MessagesShowControlCharactersEscaped) {
  const Finished bad = run(GetParam().path, {"--bad\nline\r\x1b[2J"});
  EXPECT_EQ(bad.exitCode, 2);
  const QByteArray firstLine = bad.err.left(bad.err.indexOf('\n'));
  EXPECT_EQ(firstLine.toStdString(),
            std::string(GetParam().name) + R"(: unknown option '--bad\nline\r\x1b[2J')");
  EXPECT_FALSE(bad.err.contains('\r'));
  EXPECT_FALSE(bad.err.contains('\x1b'));
}

// The programs that open a window, where there is no display: the command line is answered
// first, and the window that cannot open says so in one line.
class WindowPrograms : public testing::TestWithParam<Program> {};

TEST_P(WindowPrograms, WithoutADisplaySayInOneLineThatThereIsNone) {
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.remove("DISPLAY");
  noDisplay.remove("WAYLAND_DISPLAY");
  noDisplay.insert("QT_QPA_PLATFORM", "xcb");
  const std::string name = GetParam().name;

  const Finished help = run(GetParam().path, {"--help"}, noDisplay);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith(("Usage: " + name).c_str())) << help.out.toStdString();
  // The window takes one picture: a second operand is stray for both.
  const QStringList strayArguments =
      name == "tftsim" ? QStringList{"photo.jpg", "stray"} : QStringList{"stray"};
  const Finished stray = run(GetParam().path, strayArguments, noDisplay);
  EXPECT_EQ(stray.exitCode, 2);
  EXPECT_TRUE(stray.err.startsWith((name + ": unexpected operand 'stray'\n").c_str()))
      << stray.err.toStdString();

  const Finished window = run(GetParam().path, {}, noDisplay);
  EXPECT_EQ(window.exitCode, 1);
  EXPECT_EQ(window.err.toStdString(), name +
                                          ": cannot open a window: no display (run it on a "
                                          "desktop, or under xvfb-run -a)\n");
  EXPECT_TRUE(window.out.isEmpty());
}

// The window's options are the renderer's, refused with the same messages before any display is
// needed; the lines match tftsim-render's but for the name.
struct RefusedOption {
  const char* name;
  QStringList arguments;
};

class WindowOptions : public testing::TestWithParam<RefusedOption> {};

TEST_P(WindowOptions, AreRefusedAsTheRendererRefusesThemWithoutADisplay) {
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.remove("DISPLAY");
  noDisplay.remove("WAYLAND_DISPLAY");
  noDisplay.insert("QT_QPA_PLATFORM", "xcb");
  const Finished window = run(TFTSIM_PATH, GetParam().arguments, noDisplay);
  const Finished render =
      run(TFTSIM_RENDER_PATH, GetParam().arguments + QStringList{"in.bmp", "out.bmp"}, noDisplay);
  EXPECT_EQ(window.exitCode, 2);
  EXPECT_EQ(render.exitCode, 2);
  const QByteArray firstLine = window.err.left(window.err.indexOf('\n'));
  EXPECT_TRUE(firstLine.startsWith("tftsim: --")) << window.err.toStdString();
  EXPECT_EQ(firstLine.mid(6), render.err.left(render.err.indexOf('\n')).mid(13));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WindowOptions,
    testing::Values(RefusedOption{"DutyZero", {"--duty", "0"}},
                    RefusedOption{"DutyNegative", {"--duty=-0"}},
                    RefusedOption{"DutyWords", {"--duty", "half"}},
                    RefusedOption{"OverdriveTooStrong", {"--overdrive", "401"}},
                    RefusedOption{"OverdriveDecimal", {"--overdrive=12.5"}},
                    RefusedOption{"DirectionSideways", {"--direction", "sideways"}},
                    RefusedOption{"GammaTooHigh", {"--gamma", "3.5"}},
                    RefusedOption{"GammaWord", {"--gamma", "adobe"}}),
    [](const testing::TestParamInfo<RefusedOption>& info) { return info.param.name; });

// A panel file is read before any display is needed: one that cannot be read is one line and exit
// status 1; a good one goes on to the window, which here has no display to open on.
TEST(WindowPanelOption, IsReadBeforeTheDisplayIsNeeded) {
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.remove("DISPLAY");
  noDisplay.remove("WAYLAND_DISPLAY");
  noDisplay.insert("QT_QPA_PLATFORM", "xcb");
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString missing = folder.filePath("missing.json");
  const Finished bad = run(TFTSIM_PATH, {"--panel", missing}, noDisplay);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err.toStdString(),
            "tftsim: cannot read panel " + missing.toStdString() + ": No such file or directory\n");

  const QString good = folder.filePath("office.json");
  QFile file(good);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"gray_gray": 9, "black_gray": 4})");
  file.close();
  const Finished window = run(TFTSIM_PATH, {"--panel=" + good}, noDisplay);
  EXPECT_EQ(window.exitCode, 1);
  EXPECT_TRUE(window.err.startsWith("tftsim: cannot open a window: no display"))
      << window.err.toStdString();
}

// A gamma with another direction than right is the model's refusal, in its one line and with
// tftsim-render's exit status, before any display is needed; each alone goes on to the window.
TEST(WindowGammaAndDirection, AreRefusedTogetherInTheModelsLineBeforeTheDisplayIsNeeded) {
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.remove("DISPLAY");
  noDisplay.remove("WAYLAND_DISPLAY");
  noDisplay.insert("QT_QPA_PLATFORM", "xcb");
  for (const QStringList& together : {QStringList{"--gamma", "2.2", "--direction", "down"},
                                      QStringList{"--direction=left", "--gamma=srgb"}}) {
    const Finished refused = run(TFTSIM_PATH, together, noDisplay);
    EXPECT_EQ(refused.exitCode, 1) << together.join(' ').toStdString();
    EXPECT_EQ(refused.err.toStdString(), "tftsim: the gamma needs the picture moving right\n");
  }
  for (const QStringList& alone : {QStringList{"--gamma", "2.2"}, QStringList{"--direction", "up"},
                                   QStringList{"--gamma", "none", "--direction", "left"}}) {
    const Finished window = run(TFTSIM_PATH, alone, noDisplay);
    EXPECT_EQ(window.exitCode, 1);
    EXPECT_TRUE(window.err.startsWith("tftsim: cannot open a window: no display"))
        << alone.join(' ').toStdString() << ": " << window.err.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowPrograms,
                         testing::Values(Program{"tftsim", TFTSIM_PATH},
                                         Program{"tftsim-pacing-check", TFTSIM_PACING_CHECK_PATH}),
                         programTestName);

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramConventions,
    testing::Values(Program{"tftsim", TFTSIM_PATH}, Program{"tftsim-render", TFTSIM_RENDER_PATH},
                    Program{"tftsim-report", TFTSIM_REPORT_PATH},
                    Program{"tftsim-pacing-check", TFTSIM_PACING_CHECK_PATH},
                    Program{"tftsim-make-pictures", TFTSIM_MAKE_PICTURES_PATH}),
    programTestName);

}  // namespace
}  // namespace tftsim
