// The whole start of the program: ventrix, copied into a program folder of
// its own with a version-201 data file in DL/, upgrades the file, links the
// front end to it, holds it shared with its main window up, keeps a second
// start of the same folder from opening anything, and ends cleanly when
// asked to stop. A start after a program that was killed past its commits
// (their changes only in the files' logs) opens the data file with them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <string>

#include "fixtures/data_files.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/lock_file.h"
#include "platform/db/recordset.h"
#include "write_sweep.h"

namespace {

namespace fs = std::filesystem;
using vx::db::Database;

// Starts the program of `folder` on the offscreen platform and waits until
// its start is through: it holds the data file shared (exclusively while
// it checks or upgrades the file). Only the lock file is read meanwhile: an
// opening of ours could refuse the program its exclusive one. A box on that
// platform ends the program instead of waiting, and a start that does not
// get through fails the test.
void StartUntilShared(QProcess& p, const std::string& folder) {
  const std::string data = folder + "/DL/Integrity.qdx";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QString::fromStdString(folder + "/ventrix"), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  bool shared = false;
  for (int i = 0; i < 300 && !shared && p.state() == QProcess::Running; ++i) {
    const auto holders = vx::db::ReadLockFile(vx::db::LockFilePath(data));
    shared = std::any_of(holders.begin(), holders.end(),
                         [&](const vx::db::LockHolder& h) { return h.pid == p.processId() && !h.exclusive; });
    if (!shared) QThread::msleep(100);
  }
  ASSERT_TRUE(shared) << "ventrix did not get through its start";
}

TEST(VentrixStart, UpgradesAVersion201FileAndKeepsRunning) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  const std::string program = folder + "/ventrix";
  fs::copy_file(std::string(VX_BIN_DIR) + "/ventrix", program);
  fs::create_directories(folder + "/DL");
  vx::fixtures::CopyShipped("LocalBase.qdx", folder + "/DL/LocalBase.qdx");
  const std::string data = folder + "/DL/Integrity.qdx";
  vx::fixtures::MakeDataFile(data, 201);
  {
    Database db = Database::Open(data, true, false, vx::fixtures::ShippedConnect());
    db.Execute("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, РОДИТЕЛЬ) VALUES (8, 1, 1, 0)");
    db.Execute("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА) VALUES (1, 8, 1)");
  }

  QProcess p;
  ASSERT_NO_FATAL_FAILURE(StartUntilShared(p, folder));
  {
    Database db = Database::Open(data, false, true, vx::fixtures::ShippedConnect());
    EXPECT_EQ(db.OpenRecordset("SELECT dbver FROM PCNDB")[0].ToLong(), 210);
    EXPECT_EQ(db.OpenRecordset("SELECT КОД_КЛЮЧА & '-' & КОД_РАЗДЕЛА FROM [Р-К]")[0].ToText(), "1-8");
  }
  // A second ventrix of the same folder stays on its message (nobody answers
  // it here) without having opened the front end; the first goes on. It
  // runs on the minimal platform, where a box can wait (on the offscreen one
  // an unscripted box refuses to).
  QProcess second;
  QProcessEnvironment waiting = QProcessEnvironment::systemEnvironment();
  waiting.insert("QT_QPA_PLATFORM", "minimal");
  second.setProcessEnvironment(waiting);
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(QString::fromStdString(program), {});
  ASSERT_TRUE(second.waitForStarted(10000));
  EXPECT_FALSE(second.waitForFinished(1000));
  for (const auto& h : vx::db::ReadLockFile(vx::db::LockFilePath(folder + "/DL/LocalBase.qdx")))
    EXPECT_NE(h.pid, second.processId()) << "the second start opened the front end";
  second.kill();
  second.waitForFinished(10000);
  EXPECT_EQ(p.state(), QProcess::Running);

  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

// The program killed after a commit of its own: a start, then changes
// committed into both files' logs by a writer that is killed before it
// writes them into the files; the next start takes the files with those
// changes, no box shown, and the program ends leaving both files whole with
// nothing beside them.
TEST(VentrixStart, OpensTheFilesWithTheChangesAKilledProgramLeftInTheirLogs) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  fs::copy_file(std::string(VX_BIN_DIR) + "/ventrix", folder + "/ventrix");
  fs::create_directories(folder + "/DL");
  const std::string data = folder + "/DL/Integrity.qdx", front = folder + "/DL/LocalBase.qdx";
  vx::fixtures::CopyShipped("LocalBase.qdx", front);
  vx::fixtures::CopyShipped("Integrity.qdx", data);
  {
    Database db = Database::Open(data, true, false, vx::fixtures::ShippedConnect());
    db.BeginTrans();
    for (int i = 1; i <= 30; ++i)
      db.Execute("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (?, ?)", {i, "Объект " + std::to_string(i)});
    db.CommitTrans();
  }
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the first start" : "the start after the kill");
    QProcess p;
    ASSERT_NO_FATAL_FAILURE(StartUntilShared(p, folder));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    if (run == 1) break;
    vx::core::testing::LeaveInLog(data, "UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ = 'После сбоя' WHERE НОМЕР_ОБЪЕКТА = 7");
    vx::core::testing::LeaveInLog(front, "INSERT INTO PortMap (ComNumber, DevicePath) VALUES (3, '/dev/ttyS2')");
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder + "/DL")) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Integrity.qdx", "LocalBase.qdx", "Reserv"}));
  EXPECT_EQ(
      vx::core::testing::RawFile(data).Lines("SELECT Count(*), Max(НАИМЕНОВАНИЕ) FROM ОБЪЕКТ WHERE НОМЕР_ОБЪЕКТА = 7 "
                                             "OR НАИМЕНОВАНИЕ LIKE 'Объект *'"),
      "30|После сбоя|\n");
  EXPECT_EQ(vx::core::testing::RawFile(front).Lines("SELECT DevicePath FROM PortMap WHERE ComNumber = 3"),
            "/dev/ttyS2|\n");
  EXPECT_EQ(vx::core::testing::IntegrityCheck(data), "ok|\n");
  EXPECT_EQ(vx::core::testing::IntegrityCheck(front), "ok|\n");
}

}  // namespace
