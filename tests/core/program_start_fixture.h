#pragma once
// A program folder started as app/ventrix.cpp starts the program (the
// import's offer, the start-up's copy into DL/Reserv, the tree), the boxes
// it shows, the roll-back as the user runs it from Сервис, and what a test
// reads of a file without changing it.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QEventLoop>
#include <QTimer>

#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/connect_failures.h"
#include "core/legacy_import.h"
#include "core/shared_state.h"
#include "core/startup.h"
#include "fixtures/data_files.h"
#include "platform/db/database.h"
#include "platform/db/jet_functions.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "startup_fixture.h"
#include "tree/ftree.h"
#include "write_sweep.h"

namespace vx::core::testing {

// The texts a start and the roll-back show.
inline QString DamagedText(const char* kept) {
  return QString::fromUtf8(kDamagedDataFileText) + QStringLiteral(" ") + QString::fromUtf8(kept);
}
inline const QString kRollbackQuestion = QStringLiteral(
    "Внимание!\nВсе изменения, сделанные во время этого сеанса работы (с момента последнего запуска программы), "
    "будут утеряны!\nПродолжить выполнение?");

// The lines of a query on a file opened as it stands (immutable: nothing
// read beside it, nothing made beside it).
inline std::string LinesAsItStands(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                      nullptr) == SQLITE_OK) {
    vx::db::RegisterJetFunctions(db);  // its indexes compare texts as the layer does
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK)
      out = "error: " + std::string(sqlite3_errmsg(db));
    while (q && sqlite3_step(q) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(q, 0);
      out += t ? reinterpret_cast<const char*>(t) : "<null>";
      out += '\n';
    }
    if (q && sqlite3_errcode(db) != SQLITE_OK && sqlite3_errcode(db) != SQLITE_DONE &&
        sqlite3_errcode(db) != SQLITE_ROW)
      out += "error: " + std::string(sqlite3_errmsg(db));
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return out;
}

class ProgramStart : public ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    ui::RegisterForm("FMain", MakeMainWindow);
    vx::tree::RegisterTreeForm();
  }
  void TearDown() override {
    Closed();
    startup_.reset();
    // Whatever the starts did, an event loop begun now runs: a start that
    // ended the program before any loop ran must not end every later one
    // (a box's, a progress window's) at once.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7) << "an event loop begun after the start ended at once";
    ProgramFolder::TearDown();
  }
  std::string CopyPath() const { return Dl() + "/Reserv/Integrity.qdx"; }
  // The first start, which links the front end to the data file and keeps
  // its copy; the program folder it leaves is saved for
  // BackToFirstStart().
  void FirstStartSaved() {
    EXPECT_EQ(Start(), std::vector<QString>{});
    Closed();
    std::filesystem::copy(Dl(), Saved(), std::filesystem::copy_options::recursive);
  }
  std::string Saved() const { return folder_ + "/saved"; }
  // The program folder as the first start left it.
  void BackToFirstStart() {
    std::filesystem::remove_all(Dl());
    std::filesystem::copy(Saved(), Dl(), std::filesystem::copy_options::recursive);
  }

  // The shipped front end and a data file of `version` whose sites,
  // journal and keys fill several pages each: `sites` sites ("Объект номер
  // 1", …), `rows` journal lines and as many keys, spread over the sites.
  void MakeFilledDataFile(int sites, int rows, int version = 210, const vx::fixtures::DataFileOptions& options = {}) {
    vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
    vx::fixtures::MakeDataFile(DataPath(), version, options);
    vx::db::Database db = vx::db::Database::Open(DataPath(), true, false, vx::fixtures::ShippedConnect());
    db.BeginTrans();
    for (int i = 1; i <= sites; ++i)
      db.Execute("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (?, ?)",
                 {i, "Объект номер " + std::to_string(i)});
    for (int i = 1; i <= rows; ++i) {
      db.Execute("INSERT INTO Journal (D, C, F, G) VALUES (?, ?, ?, ?)",
                 {i % 7, i % 11, "Событие " + std::to_string(i), "Текст " + std::to_string(i)});
      db.Execute("INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) VALUES (?, ?, ?, ?)",
                 {1 + i % sites, 10000 + i, i, std::to_string(1000000 + i)});
    }
    db.CommitTrans();
  }

  // A start of the program; its event loop then runs (a bounded while)
  // until the copy's thread is done and `told` boxes were shown. The boxes
  // it showed; none more come once the copy is settled.
  std::vector<QString> Start(std::size_t told = 0) {
    Closed();
    StartupHooks hooks;
    hooks.offerLegacyImport = [] { OfferLegacyImport(Shared(), ProgramConnect(Shared().DataFolder)); };
    hooks.copyAhead = [] { BeginStartupCopyAhead(); };
    hooks.dropCopyAhead = [] { DropStartupCopyAhead(); };
    hooks.silentBackup = [] { BeginSilentStartupBackup(); };
    hooks.finishSilentBackup = [] { FinishSilentStartupBackup(); };
    hooks.loadTree = [] { vx::tree::LoadComponentTree(); };
    startup_ = std::make_unique<Startup>(Shared(), folder_, hooks);
    startup_->SetInstanceLockPath(folder_ + "/instance.lock");
    ui::MessageBoxScript boxes;
    startup_->Main();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((std::filesystem::exists(CopyPath() + ".part") || boxes.Texts().size() < told) &&
           std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::vector<QString> shown = boxes.Texts();
    SettleStartupCopy();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Texts(), shown) << "a box came after the copy was waited for";
    return shown;
  }
  void Closed() {
    SettleStartupCopy();
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
  }
  // The roll-back as the user runs it from Сервис, answering Yes; the boxes.
  std::vector<QString> RollBack() {
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbYes);
    RollbackCommand(Shared(), [this] { startup_->Main(); });
    QCoreApplication::processEvents();
    return boxes.Texts();
  }
  long Sites(const std::string& path) const {
    return std::stol("0" + LinesAsItStands(path, "SELECT Count(*) FROM ОБЪЕКТ"));
  }

  std::unique_ptr<Startup> startup_;
};

}  // namespace vx::core::testing
