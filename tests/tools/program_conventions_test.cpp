// What every command-line program shares, run as a shell runs it: --version and --help on
// standard output with exit 0, and a bad option as one line with the usage and exit 2.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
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

Finished run(const char* path, const QStringList& arguments) {
  QProcess process;
  process.start(QString::fromLocal8Bit(path), arguments);
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class ProgramConventions : public testing::TestWithParam<Program> {};

TEST_P(ProgramConventions, VersionIsTheProjectsVersion) {
  const Finished version = run(GetParam().path, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.toStdString(),
            std::string(GetParam().name) + " (tftsim) " + TFTSIM_PROJECT_VERSION + "\n");
  EXPECT_TRUE(version.err.isEmpty());
}

TEST_P(ProgramConventions, HelpAndBadOptionsShowTheUsage) {
  const std::string usage = std::string("Usage: ") + GetParam().name;
  const Finished help = run(GetParam().path, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith(usage.c_str())) << help.out.toStdString();

  const Finished bad = run(GetParam().path, {"--no-such-option"});
  EXPECT_EQ(bad.exitCode, 2);
  const std::string firstLine = bad.err.left(bad.err.indexOf('\n')).toStdString();
  EXPECT_EQ(firstLine, std::string(GetParam().name) + ": unknown option '--no-such-option'");
  EXPECT_TRUE(bad.err.contains(usage.c_str()));
  EXPECT_TRUE(bad.out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramConventions,
                         testing::Values(Program{"tftsim-render", TFTSIM_RENDER_PATH},
                                         Program{"tftsim-report", TFTSIM_REPORT_PATH},
                                         Program{"tftsim-pacing-check", TFTSIM_PACING_CHECK_PATH},
                                         Program{"tftsim-make-pictures",
                                                 TFTSIM_MAKE_PICTURES_PATH}),
                         [](const auto& info) {
                           // tftsim-make-pictures: TftsimMakePictures
                           std::string name;
                           bool wordStarts = true;
                           for (const char c : std::string(info.param.name)) {
                             if (c != '-') {
                               name += wordStarts ? static_cast<char>(std::toupper(c)) : c;
                             }
                             wordStarts = c == '-';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tftsim
