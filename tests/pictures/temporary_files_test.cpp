// The hidden files of a write outlive no process: a signal removes them before it ends the
// process, and the next write in a folder removes those that a process ended otherwise left.
// Each case that ends a process runs in a child of the test.

#include "pictures/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pictures/atomic_write.h"

namespace tftsim {
namespace {

std::vector<std::uint8_t> bytes(std::size_t size, std::uint8_t value) {
  return std::vector<std::uint8_t>(size, value);
}

// How a child that runs the body ended: the signal that ended it, or 1000 + its exit status.
int endOfChild(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    // A core dump of a signal whose default makes one is not wanted here.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    try {
      body();
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    return -1;
  }
  return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
}

class TemporaryFilesTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  std::string path(const std::string& name) const {
    return folder_.path().toStdString() + "/" + name;
  }
  QStringList entries() const {
    QStringList names =
        QDir(folder_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
  }
  static std::string contents(const std::string& fileName) {
    QFile file(QString::fromStdString(fileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<none>";
  }
  static void create(const std::string& fileName, const std::string& text) {
    QFile file(QString::fromStdString(fileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }

  QTemporaryDir folder_;
};

// The signals a terminal, a shell or a service manager send to end a program.
class EndingSignal : public TemporaryFilesTest, public testing::WithParamInterface<int> {};

TEST_P(EndingSignal, RemovesTheListedFilesAndEndsTheProcessAsItWould) {
  const int signal = GetParam();
  const std::string hidden = hiddenFileName(folder_.path().toStdString(), ".tmp");
  EXPECT_EQ(endOfChild([&] {
              create(hidden, "half written");
              const RemovedOnSignal listed(hidden);
              raise(signal);
            }),
            signal);
  EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT    ? "Interrupt"
                                  : info.param == SIGTERM ? "Terminate"
                                  : info.param == SIGHUP  ? "HangUp"
                                                          : "Quit";
                         });

// The file-size limit stops a write in the middle of its temporary, as a signal from outside
// would: the batch's temporaries go, and every file written before stays as it was.
TEST_F(TemporaryFilesTest, ASignalInTheMiddleOfABatchLeavesThePreviousFilesAlone) {
  create(path("out.bmp"), "previous out");
  create(path("displayed.bmp"), "previous displayed");
  EXPECT_EQ(endOfChild([&] {
              const rlimit small{256 * 1024, 256 * 1024};
              setrlimit(RLIMIT_FSIZE, &small);
              OutputFiles files;
              files.add(path("out.bmp"), bytes(100 * 1024, 1));
              files.add(path("new.bmp"), bytes(100 * 1024, 2));
              files.add(path("displayed.bmp"), bytes(1024 * 1024, 3));
              files.writeAll();
            }),
            SIGXFSZ);
  EXPECT_EQ(entries(), (QStringList{"displayed.bmp", "out.bmp"}));
  EXPECT_EQ(contents(path("out.bmp")), "previous out");
  EXPECT_EQ(contents(path("displayed.bmp")), "previous displayed");

  EXPECT_EQ(endOfChild([&] {
              const rlimit small{64 * 1024, 64 * 1024};
              setrlimit(RLIMIT_FSIZE, &small);
              writeFileAtomically(bytes(1024 * 1024, 4), path("out.bmp"));
            }),
            SIGXFSZ);
  EXPECT_EQ(entries(), (QStringList{"displayed.bmp", "out.bmp"}));
  EXPECT_EQ(contents(path("out.bmp")), "previous out");
}

// A batch with a pipe renames its files first, keeping a second name of each replaced one to
// take it back, then waits for the pipe's reader: a signal meanwhile leaves no second name.
TEST_F(TemporaryFilesTest, ASignalWhileAPipeWaitsLeavesNoSecondNames) {
  create(path("out.bmp"), "previous out");
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  // A reader that never reads: the pipe fills and the writer waits.
  const int reader = open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const pid_t child = fork();
  if (child == 0) {
    OutputFiles files;
    files.add(path("out.bmp"), bytes(1000, 1));
    files.add(path("pipe"), bytes(1024 * 1024, 2));
    files.writeAll();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  const auto waiting = [&] {
    return entries().filter(".old").size() == 1 && contents(path("out.bmp")).size() == 1000;
  };
  for (int i = 0; i < 2000 && !waiting(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(waiting()) << entries().join(' ').toStdString();
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(reader);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(entries(), (QStringList{"out.bmp", "pipe"}));
}

// A child that a process forks shares the list, not the files: a signal that ends it removes none
// of its parent's.
TEST_F(TemporaryFilesTest, AForkedChildRemovesNoneOfItsParentsFiles) {
  const std::string hidden = hiddenFileName(folder_.path().toStdString(), ".tmp");
  create(hidden, "the parent's");
  const RemovedOnSignal listed(hidden);
  EXPECT_EQ(endOfChild([] { raise(SIGTERM); }), SIGTERM);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(hidden)));
}

// The renames of a batch are not cut in half: a signal held back takes effect after them, and one
// that another thread takes waits for them.
TEST_F(TemporaryFilesTest, HeldBackSignalsWaitForTheRenames) {
  const std::string after = path("after");
  EXPECT_EQ(endOfChild([&] {
              const SignalsHeldBack held;
              raise(SIGTERM);
              create(after, "done");
            }),
            SIGTERM);
  EXPECT_EQ(contents(after), "done");

  const std::string fromAnotherThread = path("after another thread");
  EXPECT_EQ(endOfChild([&] {
              const RemovedOnSignal listed(path("none"));  // the handler is set up
              std::thread other([] {
                while (true) pause();
              });
              other.detach();
              const SignalsHeldBack held;
              kill(getpid(), SIGTERM);  // the other thread takes it
              std::this_thread::sleep_for(std::chrono::milliseconds(200));
              create(fromAnotherThread, "done");
            }),
            SIGTERM);
  EXPECT_EQ(contents(fromAnotherThread), "done");
}

// What a process ended by SIGKILL or a power cut leaves is removed by the next write in the
// folder: only this user's hidden files of processes that no longer exist.
TEST_F(TemporaryFilesTest, TheNextWriteRemovesTheFilesOfProcessesThatAreGone) {
  const pid_t gone = fork();
  if (gone == 0) {
    _exit(0);
  }
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string live = std::to_string(getppid());
  for (const std::string& name :
       {".tftsim-" + dead + "-1.tmp", ".tftsim-" + dead + "-22.old", ".tftsim-" + live + "-3.tmp",
        ".tftsim-" + dead + "-x.tmp", ".tftsim-" + dead + ".tmp", std::string(".tftsim-notes.tmp"),
        "tftsim-" + dead + "-4.tmp", ".tftsim-" + dead + "-5.bmp"}) {
    create(path(name), "left");
  }
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QString::fromStdString(".tftsim-" + dead + "-6.tmp")));
  writeFileAtomically(bytes(10, 7), path("out.bmp"));
  const QStringList kept{QString::fromStdString(".tftsim-" + dead + "-5.bmp"),
                         QString::fromStdString(".tftsim-" + dead + "-6.tmp"),
                         QString::fromStdString(".tftsim-" + dead + "-x.tmp"),
                         QString::fromStdString(".tftsim-" + dead + ".tmp"),
                         QString::fromStdString(".tftsim-" + live + "-3.tmp"),
                         ".tftsim-notes.tmp",
                         "out.bmp",
                         QString::fromStdString("tftsim-" + dead + "-4.tmp")};
  QStringList expected = kept;
  expected.sort();
  EXPECT_EQ(entries(), expected);
}

}  // namespace
}  // namespace tftsim
