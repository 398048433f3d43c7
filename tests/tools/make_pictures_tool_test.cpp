// tftsim-make-pictures run as a process: it makes the folder it is given, but not a missing
// folder above it, as the other programs do not.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace tftsim {
namespace {

TEST(MakePicturesTool, MakesItsFolderButNotAMissingOneAboveIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString deep = dir.filePath("missing/pictures");
  QProcess refused;
  refused.start(TFTSIM_MAKE_PICTURES_PATH, {deep});
  ASSERT_TRUE(refused.waitForFinished(60000));
  EXPECT_EQ(refused.exitCode(), 1);
  EXPECT_EQ(refused.readAllStandardError().toStdString(),
            "tftsim-make-pictures: cannot create the folder " + deep.toStdString() +
                ": the folder " + dir.filePath("missing").toStdString() + " does not exist\n");
  EXPECT_FALSE(QDir(dir.filePath("missing")).exists());

  const QString folder = dir.filePath("pictures");
  QProcess made;
  made.start(TFTSIM_MAKE_PICTURES_PATH, {folder});
  ASSERT_TRUE(made.waitForFinished(60000));
  EXPECT_EQ(made.exitCode(), 0) << made.readAllStandardError().toStdString();
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 10);
}

}  // namespace
}  // namespace tftsim
