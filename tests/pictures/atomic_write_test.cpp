// Writing through links, the causes a failed write names, and batches written all or none.

#include "pictures/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

namespace tftsim {
namespace {

// Turns text into the byte vector that writeFileAtomically and OutputFiles take.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Each test gets a fresh temporary folder, which is removed along with the fixture.
class AtomicWriteTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  std::string path(const std::string& name) const {
    return folder_.path().toStdString() + "/" + name;
  }
  // Hidden entries are listed too, so a temporary or backup file left behind by a write would show
  // up in comparisons.
  QStringList entries() const {
    return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  static std::string contents(const std::string& fileName) {
    QFile file(QFile::decodeName(fileName.c_str()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<none>";
  }
  static void create(const std::string& fileName, const std::string& text) {
    QFile file(QFile::decodeName(fileName.c_str()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }

  QTemporaryDir folder_;
};

TEST_F(AtomicWriteTest, ADanglingLinkIsWrittenThroughToTheFileItNames) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("results"));
  // A relative link resolves from the link's own folder, also through a second link.
  ASSERT_EQ(symlink("results/real.bmp", path("second").c_str()), 0);
  // The chain is out.bmp → second → results/real.bmp, and the target does not yet exist. The write
  // must follow both links and create the target, not replace the link.
  ASSERT_EQ(symlink("second", path("out.bmp").c_str()), 0);
  writeFileAtomically(bytes("new"), path("out.bmp"));
  EXPECT_EQ(contents(path("results/real.bmp")), "new");
  // After the write both links are still links, not regular files.
  EXPECT_TRUE(QFileInfo(QString::fromStdString(path("out.bmp"))).isSymLink());
  EXPECT_TRUE(QFileInfo(QString::fromStdString(path("second"))).isSymLink());
}

// /dev/stdout and /proc/self/fd/N link to "pipe:[N]" when the descriptor is a pipe: no path.
TEST_F(AtomicWriteTest, APipeReachedThroughProcIsWrittenInPlace) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The path resolves to a pipe, which has no folder for a temporary file, so the bytes must go
  // straight into the descriptor.
  writeFileAtomically(bytes("through the pipe"), "/proc/self/fd/" + std::to_string(ends[1]));
  close(ends[1]);
  char read[64] = {};
  // 16 is the length of the text. It fits the pipe's buffer, so writing before reading on one
  // thread does not block.
  EXPECT_EQ(::read(ends[0], read, sizeof read), 16);
  EXPECT_STREQ(read, "through the pipe");
  close(ends[0]);
}

TEST_F(AtomicWriteTest, ALinkLoopIsAnInvalidFilename) {
  // a and b name each other, so following the links never reaches a file.
  ASSERT_EQ(symlink("b", path("a").c_str()), 0);
  ASSERT_EQ(symlink("a", path("b").c_str()), 0);
  try {
    writeFileAtomically(bytes("x"), path("a"));
    ADD_FAILURE() << "wrote through a loop";
  } catch (const InOutError& error) {
    EXPECT_EQ(error.code(), 3);
  }
}

TEST_F(AtomicWriteTest, FailuresNameTheirCause) {
  // A named pipe with no reader, used by the second case.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
  struct Case {
    std::string name;
    std::string message;
    std::string detail;
  };
  // A missing folder gives a detail naming that folder; the reader-less pipe gives an empty
  // detail.
  const Case cases[] = {
      {path("missing/out.bmp"), "Invalid filename",
       "the folder " + path("missing") + " does not exist"},
      // Nothing reads the pipe: the write fails at once instead of waiting for a reader.
      {path("pipe"), "No program is reading the named pipe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      writeFileAtomically(bytes("x"), c.name);
      ADD_FAILURE() << "written";
    } catch (const InOutError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.detail(), c.detail);
    }
  }
}

TEST_F(AtomicWriteTest, ABatchWritesEveryFile) {
  create(path("old.bmp"), "old");
  OutputFiles outputs;
  outputs.add(path("old.bmp"), bytes("one"));
  outputs.add(path("new.png"), bytes("two"));
  outputs.writeAll();
  EXPECT_EQ(contents(path("old.bmp")), "one");
  EXPECT_EQ(contents(path("new.png")), "two");
  // Exactly the two outputs remain, with no temporary or backup beside them.
  EXPECT_EQ(entries(), (QStringList{"new.png", "old.bmp"}));
}

// Each case makes the third file of a batch fail; the two before it must be as they were.
struct BatchCase {
  const char* name;
  std::function<void(const std::string& third)> make;
};

// The parameter prepares the third path so that its write fails.
class FailedBatch : public AtomicWriteTest, public testing::WithParamInterface<BatchCase> {};

TEST_P(FailedBatch, TakesBackWhatItWroteAndNamesTheFailedFile) {
  create(path("kept.bmp"), "the earlier result");
  const std::string third = path("third");
  GetParam().make(third);
  // The listing is taken after the third file is prepared, so the prepared file counts as already
  // present.
  const QStringList before = entries();

  OutputFiles outputs;
  outputs.add(path("kept.bmp"), bytes("replaced"));
  outputs.add(path("new.bmp"), bytes("created"));
  outputs.add(third, bytes("fails"));
  try {
    outputs.writeAll();
    ADD_FAILURE() << "the batch was written";
  } catch (const OutputFileError& error) {
    // The error names the file that failed, not the earlier ones of the batch.
    EXPECT_EQ(error.fileName(), third);
  }
  // In the pipe case kept.bmp was already replaced when the failure came, so it must have been
  // restored.
  EXPECT_EQ(contents(path("kept.bmp")), "the earlier result");
  EXPECT_EQ(entries(), before) << "no new file, temporary or backup stays";
}

INSTANTIATE_TEST_SUITE_P(Outputs, FailedBatch,
                         testing::Values(
                             // Found before anything is written.
                             BatchCase{"ReadOnlyFile",
                                       [](const std::string& third) {
                                         QFile file(QString::fromStdString(third));
                                         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                         file.close();
                                         // Making the file read-only lets the batch detect the
                                         // failure before writing anything.
                                         ASSERT_EQ(chmod(third.c_str(), 0444), 0);
                                       }},
                             // Found only once the others are in place: they are taken back.
                             BatchCase{"PipeWithoutReader",
                                       [](const std::string& third) {
                                         // A pipe without a reader fails only when it is opened
                                         // for writing, after the first two files are in place.
                                         ASSERT_EQ(mkfifo(third.c_str(), 0644), 0);
                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tftsim
