#pragma once
// A Torvel window in a program folder of its own, with its ports led to
// emulated devices (the other COM numbers lead nowhere) and its message
// boxes answered by a script.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>

#include "device_emulator.h"
#include "macwriter/frm_conf.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/db/script.h"
#include "platform/text/cp1251.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_registry.h"

namespace vx::macwriter {

inline constexpr char kTestUser[] = "Ivanov";
inline constexpr char kTestComputer[] = "WS-07";

class TorvelTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir.path().toStdString(); }

  // Every COM number leads nowhere unless given.
  static serial::PortMap Ports(std::initializer_list<std::pair<const int, std::string>> present) {
    serial::PortMap map;
    for (int n = 1; n <= kPortCount; ++n) map[n] = "/nonexistent/ttyVX" + std::to_string(n);
    for (const auto& [n, path] : present) map[n] = path;
    return map;
  }

  TorvelOptions Options(serial::PortMap ports) const {
    TorvelOptions o;
    o.programFolder = Folder();
    o.portMap = std::move(ports);
    o.computerName = kTestComputer;
    o.userName = kTestUser;
    return o;
  }

  // local.mdb with the table COM and, unless `row` is false, one row.
  void MakeLocalMdb(db::Value connect, db::Value login, db::Value password, db::Value com, db::Value kind,
                    bool row = true, const std::string& dbPassword = "Wxtorplanexdivuk") {
    db::Database d = db::Database::Create(Folder() + "/local.mdb", ";pwd=" + dbPassword);
    db::RunSqlScriptFile(d, std::string(VX_SOURCE_DIR) + "/data/torvel/local.sql");
    if (row)
      d.Execute("INSERT INTO COM (ConnectString, Login, Password, COM, [Default]) VALUES (?, ?, ?, ?, ?)",
                {connect, login, password, com, kind});
    d.Close();
  }

  void RemoveLocalMdb() {
    for (const char* f : {"local.mdb", "local.mdb-wal", "local.mdb-shm", "local.ldb"}) QFile::remove(dir.filePath(f));
  }

  std::unique_ptr<FrmConf> Start(TorvelOptions o) {
    auto w = std::make_unique<FrmConf>(std::move(o));
    loaded = w->Load();
    return w;
  }

  // Runs the event loop until `done` holds (false when it never does).
  static bool WaitUntil(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
  static void Settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  template <class T>
  static T* Control(FrmConf& w, const char* name, int index = -1) {
    return ui::FindControl<T>(&w, QString::fromLatin1(name), index);
  }

  void ChooseKind(FrmConf& w, int kind) {
    Control<QComboBox>(w, "CmbTypeDevice")->setCurrentIndex(kind);
    w.CmbTypeDevice_Click();
  }

  QStringList Messages() const {
    QStringList s;
    for (const auto& m : boxes.Shown()) s << m.text;
    return s;
  }

  // The write logs of the program folder.
  QStringList LogFiles() const { return QDir(dir.path()).entryList({"*.csv"}, QDir::Files); }
  QString LogText() const {
    const QStringList files = LogFiles();
    if (files.size() != 1) return {};
    QFile f(dir.filePath(files[0]));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromStdString(text::Cp1251ToUtf8(f.readAll().toStdString()));
  }
  QStringList LogLines() const { return LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

  QTemporaryDir dir;
  ui::MessageBoxScript boxes;
  bool loaded = false;
};

}  // namespace vx::macwriter
