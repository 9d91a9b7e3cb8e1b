// Each program starts, shows its window and ends cleanly when asked to stop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <string>

namespace {

class ProgramStart : public ::testing::TestWithParam<const char*> {};

// Ventrix reads its databases from DL/ beside the executable: it runs from a
// program folder of its own with fresh copies of the shipped databases.
std::string ProgramFolderFor(const std::string& name, const QTemporaryDir& dir) {
  if (name != "ventrix") return VX_BIN_DIR;
  const std::string folder = dir.path().toStdString();
  std::filesystem::copy_file(std::string(VX_BIN_DIR) + "/" + name, folder + "/" + name);
  std::filesystem::create_directories(folder + "/DL/Reserv");
  for (const char* db : {"LocalBase.qdx", "Integrity.qdx"})
    std::filesystem::copy_file(std::string(VX_DATA_DIR) + "/" + db, folder + "/DL/" + db);
  return folder;
}

TEST_P(ProgramStart, RunsUntilAskedToStopAndExitsCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = ProgramFolderFor(GetParam(), dir);
  const char* bin = folder.c_str();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QString::fromUtf8(bin) + "/" + GetParam(), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  // Still running after start-up: it did not crash or quit on its own.
  EXPECT_FALSE(p.waitForFinished(1500));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStart, ::testing::Values("ventrix", "torvel", "merkanupd"));

}  // namespace

namespace {

// A program waiting on a message box still ends when asked to stop: Ventrix
// started without its data file shows its opening error and waits for an
// answer that never comes; after it the program would go on running. It
// runs on the minimal platform, where a box can wait (on the offscreen one
// an unscripted box refuses to). The stop is asked for once the program has
// opened its front end (its lock file is there), which it does after it has
// set up its handling of the stop, however slowly the machine runs it.
TEST(ProgramStop, EndsEvenWhileAMessageWaitsForAnAnswer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string program = dir.path().toStdString() + "/ventrix";
  std::filesystem::copy_file(std::string(VX_BIN_DIR) + "/ventrix", program);
  std::filesystem::create_directories(dir.path().toStdString() + "/DL");
  std::filesystem::copy_file(std::string(VX_DATA_DIR) + "/LocalBase.qdx",
                             dir.path().toStdString() + "/DL/LocalBase.qdx");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "minimal");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QString::fromStdString(program), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  const std::string frontLock = dir.path().toStdString() + "/DL/LocalBase.ldb";
  for (int waited = 0; waited < 60000 && !std::filesystem::exists(frontLock); waited += 20)
    if (p.waitForFinished(20)) break;
  ASSERT_TRUE(std::filesystem::exists(frontLock)) << "the front end was never opened";
  EXPECT_FALSE(p.waitForFinished(1500));  // the message is up
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
}

}  // namespace
