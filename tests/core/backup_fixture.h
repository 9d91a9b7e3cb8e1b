#pragma once
// A program folder of its own for the backup, roll-back and compaction:
// DL/LocalBase.qdx linked to DL/Integrity.qdx, both open shared in Shared(),
// and stand-ins for the windows these operations put aside.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/backup.h"
#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "platform/db/recordset.h"
#include "platform/ui/window_registry.h"

namespace vx::core::testing {

// A bare progress window: the operations load it and unload it.
inline QWidget* MakeSplashStandIn() { return new QWidget; }

class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Shared().Reset();
    SetBackupPause(0);
    ui::RegisterForm("FMain", [] { return new QMainWindow; });
    ui::RegisterForm("FSplash", MakeSplashStandIn);
    ui::RegisterForm("FTree", [] { return new QWidget; });
    ui::RegisterForm("FSubstrate", [] { return new QWidget; });
    folder_ = dir_.path().toStdString();
    std::filesystem::create_directories(Dl());
  }
  void TearDown() override {
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
    Shared().Reset();
    SetBackupPause(500);
  }
  std::string Dl() const { return folder_ + "/DL"; }
  std::string DataPath() const { return Dl() + "/Integrity.qdx"; }
  std::string FrontPath() const { return Dl() + "/LocalBase.qdx"; }

  // The two files, linked, open shared in Shared(); the main window and its
  // halves loaded and shown.
  void Connected() {
    vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
    vx::fixtures::MakeDataFile(DataPath(), 210);
    {
      auto front = vx::db::Database::Open(FrontPath(), false, false, vx::fixtures::ShippedConnect());
      vx::fixtures::LinkDataTables(front, DataPath());
    }
    SharedState& s = Shared();
    s.DataFolder = Dl();
    s.LocalBasePath = FrontPath();
    s.IntegrityPath = DataPath();
    ReopenConnections(s);
    for (const char* name : {"FMain", "FTree", "FSubstrate"}) ui::LoadForm(QString::fromUtf8(name))->show();
  }

  long Sites(vx::db::Database& db) { return db.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong(); }
  void AddSite(const char* name) {
    Shared().LocalBase.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {std::string(name)});
  }
  static std::string Content(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool BothOpen() { return Shared().LocalBase.IsOpen() && Shared().IntegrityBase.IsOpen(); }

  QTemporaryDir dir_;
  std::string folder_;
};

}  // namespace vx::core::testing
