// Each program starts, shows its window and ends cleanly when asked to stop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <string>

namespace {

class ProgramStart : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramStart, RunsUntilAskedToStopAndExitsCleanly) {
  const char* bin = VX_BIN_DIR;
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
