// The whole start of the program: ventrix, copied into a program folder of
// its own with a version-201 data file in DL/, upgrades the file, links the
// front end to it, holds it shared with its main window up, keeps a second
// start of the same folder from opening anything, and ends cleanly when
// asked to stop.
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

namespace {

namespace fs = std::filesystem;
using vx::db::Database;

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
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QString::fromStdString(program), {});
  ASSERT_TRUE(p.waitForStarted(10000));

  // The start is through once the program holds the data file shared (it
  // holds it exclusively while it upgrades). Only the lock file is read
  // meanwhile: an opening of ours could refuse the program its exclusive one.
  bool shared = false;
  for (int i = 0; i < 300 && !shared && p.state() == QProcess::Running; ++i) {
    const auto holders = vx::db::ReadLockFile(vx::db::LockFilePath(data));
    shared = std::any_of(holders.begin(), holders.end(),
                         [&](const vx::db::LockHolder& h) { return h.pid == p.processId() && !h.exclusive; });
    if (!shared) QThread::msleep(100);
  }
  ASSERT_TRUE(shared) << "ventrix did not get through its start";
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
  QProcessEnvironment waiting = env;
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

}  // namespace
