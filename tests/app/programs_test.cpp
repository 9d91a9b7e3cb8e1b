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

// Starts a program that says when it handles a stop, and waits until it
// has said so (false when it ended or never did within a minute).
bool StartAndWaitUntilReady(QProcess& p, const QString& program, const QString& platform) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", platform);
  env.insert("VX_ANNOUNCE_READY", "1");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, {});
  if (!p.waitForStarted(10000)) return false;
  QByteArray out;
  for (int waited = 0; waited < 60000; waited += 50) {
    out += p.readAllStandardOutput();
    if (out.startsWith("ready ") || out.contains("\nready ")) return true;
    if (p.state() == QProcess::NotRunning) return false;
    p.waitForReadyRead(50);
  }
  return false;
}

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
  ASSERT_TRUE(StartAndWaitUntilReady(p, QString::fromUtf8(bin) + "/" + GetParam(), "offscreen"))
      << "the program never said it was ready";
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
// said that it handles a stop and has opened its front end (its lock file is
// there), however slowly the machine runs it.
TEST(ProgramStop, EndsEvenWhileAMessageWaitsForAnAnswer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string program = dir.path().toStdString() + "/ventrix";
  std::filesystem::copy_file(std::string(VX_BIN_DIR) + "/ventrix", program);
  std::filesystem::create_directories(dir.path().toStdString() + "/DL");
  std::filesystem::copy_file(std::string(VX_DATA_DIR) + "/LocalBase.qdx",
                             dir.path().toStdString() + "/DL/LocalBase.qdx");
  QProcess p;
  ASSERT_TRUE(StartAndWaitUntilReady(p, QString::fromStdString(program), "minimal"))
      << "the program never said it was ready";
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
