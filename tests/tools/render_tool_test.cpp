// tftsim-render run as a process, as a script would run it.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "core/motion_simulation.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "pictures/result_file.h"

namespace tftsim {
namespace {

struct Run {
  int exitCode;
  QByteArray out;
  QByteArray err;
};

Run render(const QStringList& arguments) {
  QProcess process;
  process.start(TFTSIM_RENDER_PATH, arguments);
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray bytesOf(const auto& array) {
  return QByteArray(reinterpret_cast<const char*>(array.data()), static_cast<int>(array.size()));
}

class RenderTool : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A picture with edges, flat areas and dark levels in every plane.
    for (int p = 0; p < 3; ++p)
      for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
          source_.at(p, x, y) = static_cast<Level>(((x / 13 + y / 7 + p) % 4) * 85 ^ (x % 29));
    writeResultFile(buildResultFile(source_), path("in.bmp").toStdString());
  }
  QString path(const char* name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  ColourPlanes source_;
};

TEST_F(RenderTool, WritesWhatTheModelComputes) {
  const auto run =
      render({"--speed", "3", "--gray-gray=10", "--black-gray", "4", "--table", path("table.bin"),
              "--displayed", path("displayed.bmp"), path("in.bmp"), path("out.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

  SimulationStateRecord state;
  state.Speed = 3;
  state.GrayResponse = responseFromPosition(10, kGrayGrayRange);
  state.BlackResponse = responseFromPosition(4, kBlackGrayRange);
  ComputeCoefficients(state);
  LevelTable table;
  BuildTransitionTable(state, table);
  ColourPlanes displayed, perceived;
  SimulateMotion(source_, table, 3, displayed, perceived);

  EXPECT_EQ(contents(path("out.bmp")), bytesOf(buildResultFile(perceived)));
  EXPECT_EQ(contents(path("displayed.bmp")), bytesOf(buildResultFile(displayed)));
  EXPECT_EQ(contents(path("table.bin")), bytesOf(table.entries));
}

TEST_F(RenderTool, DefaultsAreTheSettingsAfterStartUp) {
  ASSERT_EQ(render({path("in.bmp"), path("default.bmp")}).exitCode, 0);
  ASSERT_EQ(
      render({"--speed=5", "--gray-gray=7", "--black-gray=8", path("in.bmp"), path("explicit.bmp")})
          .exitCode,
      0);
  EXPECT_EQ(contents(path("default.bmp")).size(), 60054);
  EXPECT_EQ(contents(path("default.bmp")), contents(path("explicit.bmp")));
}

TEST_F(RenderTool, HelpPrintsTheUsage) {
  const auto run = render({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.contains("Usage: tftsim-render"));
}

TEST_F(RenderTool, BadArgumentsExitWithTwoAndTheUsage) {
  const QStringList cases[] = {
      {"--colour", path("in.bmp"), path("out.bmp")},
      {path("in.bmp")},
      {},
      {"--speed", "fast", path("in.bmp"), path("out.bmp")},
      {"--speed", "0", path("in.bmp"), path("out.bmp")},
      {"--speed=11", path("in.bmp"), path("out.bmp")},
      {"--gray-gray", "2", path("in.bmp"), path("out.bmp")},
      {"--black-gray", "12", path("in.bmp"), path("out.bmp")},
      {"--speed", "5x", path("in.bmp"), path("out.bmp")},
      {path("in.bmp"), path("out.bmp"), "--table"},
      {path("in.bmp"), path("out.bmp"), path("extra.bmp")},
      // Two outputs of one run in one file: the second would destroy the first.
      {"--displayed", path("out.bmp"), path("in.bmp"), path("out.bmp")},
      {"--displayed", dir_.path() + "/./out.bmp", path("in.bmp"), path("out.bmp")},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const auto run = render(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("Usage: tftsim-render"));
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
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
    EXPECT_EQ(run.err.count('\n'), 1) << "one line";
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
  }
}

// Names are bytes: one that is not UTF-8 names its file like any other, in and out.
TEST_F(RenderTool, NamesThatAreNotUtf8Work) {
  const std::string folder = QFile::encodeName(dir_.path()).toStdString();
  const std::string input = folder + "/in\xff\xfe.bmp";
  const std::string output = folder + "/out\xff.bmp";
  ASSERT_EQ(std::rename((folder + "/in.bmp").c_str(), input.c_str()), 0);
  // QProcess would pass the arguments through QString, which cannot hold these bytes.
  std::string program = TFTSIM_RENDER_PATH;
  std::string in = input, out = output;
  char* arguments[] = {program.data(), in.data(), out.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  ASSERT_EQ(std::rename(input.c_str(), (folder + "/in.bmp").c_str()), 0);
  ASSERT_EQ(render({path("in.bmp"), path("plain.bmp")}).exitCode, 0);
  ASSERT_EQ(std::rename(output.c_str(), (folder + "/renamed.bmp").c_str()), 0);
  EXPECT_EQ(contents(path("renamed.bmp")), contents(path("plain.bmp")));
}

TEST_F(RenderTool, MessagesNameTheCause) {
  ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe")).constData(), 0644), 0);
  struct Case {
    QString output;
    const char* message;
  };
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

}  // namespace
}  // namespace tftsim
