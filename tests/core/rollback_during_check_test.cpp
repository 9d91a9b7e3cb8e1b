// The roll-back made while the start-up's copy is still being checked (the
// check holds for seconds beside a large file; held here until the roll-back
// is waiting): bytes that have not passed the check are never put back. At
// each point of the check the roll-back puts back this start's copy once it
// passes, or, when it fails (a damaged leaf page of the journal, which the
// start does not read), the intact copy before, and says which.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/connect_failures.h"
#include "damaged_pages.h"
#include "platform/db/engine_check.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "support/print_qstring.h"
#include "write_sweep.h"

// Texts read in a failure's report.

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;

const QString kWarning = QStringLiteral(
    "Внимание!\nВсе изменения, сделанные во время этого сеанса работы (с момента последнего запуска программы), "
    "будут утеряны!\nПродолжить выполнение?");

// Where the check of the start-up's copy stands when the roll-back is asked.
enum class Point {
  BytesBeingRead,     // the copy step begun, its bytes not yet taken
  CheckNotYetRun,     // the bytes taken, the check held before it reads a page
  VerdictNotFetched,  // the check done in its thread, its verdict not yet collected
  VerdictCollected,   // the verdict collected by the event loop (a damage told)
};

const char* Name(Point p) {
  switch (p) {
    case Point::BytesBeingRead: return "bytes being read";
    case Point::CheckNotYetRun: return "check not yet run";
    case Point::VerdictNotFetched: return "verdict not fetched";
    case Point::VerdictCollected: return "verdict collected";
  }
  return "?";
}

class RollbackDuringCheck : public testing::ProgramFolder {
 protected:
  std::string CopyPath() const { return Dl() + "/Reserv/Integrity.qdx"; }

  // The files connected, with journal rows over several pages and one site,
  // and a start-up's copy of them in DL/Reserv that passed its check.
  void WithAnIntactCopy() {
    Connected();
    Database& db = Shared().LocalBase;
    db.BeginTrans();
    for (int i = 1; i <= 3000; ++i)
      db.Execute("INSERT INTO Journal (D, C, F, G) VALUES (?, ?, ?, ?)",
                 {i % 7, i % 11, "Событие " + std::to_string(i), "Текст " + std::to_string(i)});
    db.CommitTrans();
    AddSite("первый");
    ASSERT_TRUE(SilentStartupBackup());
    ASSERT_EQ(testing::IntegrityCheck(CopyPath()), "ok|\n");
  }
  // A leaf page of the journal damaged in the data file: a start does not
  // read it, and its copy carries the damage.
  void DamageTheJournal() {
    CloseConnections(Shared());
    testing::Damage(DataPath(), testing::LeafPage(DataPath(), "Journal"));
    ASSERT_NE(testing::IntegrityCheck(DataPath()), "ok|\n");
    ReopenConnections(Shared());
  }
  // The data file held exclusively, as a start holds it at its copy step.
  void HoldDataFile() {
    Shared().IntegrityBase.Close();
    Shared().IntegrityBase = Database::Open(DataPath(), true, false, vx::fixtures::ShippedConnect());
  }
  // Waits (events not run) until the copy's thread is done with its check.
  void WaitForTheCheckToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fs::exists(CopyPath() + ".part") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // its last step after the file
  }
};

TEST_F(RollbackDuringCheck, PutsBackOnlyCheckedBytesAtEveryPointOfTheCheck) {
  const Point points[] = {Point::BytesBeingRead, Point::CheckNotYetRun, Point::VerdictNotFetched,
                          Point::VerdictCollected};
  for (const bool damaged : {true, false}) {
    for (const Point point : points) {
      SCOPED_TRACE(std::string(damaged ? "a damaged journal page, " : "an intact file, ") + Name(point));
      Shared().IntegrityBase.Close();
      Shared().LocalBase.Close();
      ui::UnloadAllForms();
      fs::remove_all(Dl());
      fs::create_directories(Dl());
      WithAnIntactCopy();
      const std::string before = testing::FileBytes(CopyPath());
      AddSite("второй");
      if (damaged) DamageTheJournal();

      ui::MessageBoxScript boxes;
      vx::db::HoldFileChecks(true);
      // The hold is let go once the roll-back waits with its progress window
      // up, from the event loop; a wait that runs no event loop is let go by
      // the watchdog after a while and fails.
      std::atomic<bool> released{false}, releasedWhileWaiting{false}, done{false};
      QTimer release;
      release.setInterval(5);
      QObject::connect(&release, &QTimer::timeout, [&] {
        if (released || !ui::IsFormLoaded("FSplash")) return;
        released = releasedWhileWaiting = true;
        vx::db::HoldFileChecks(false);
      });
      std::thread watchdog([&] {
        for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!released.exchange(true)) vx::db::HoldFileChecks(false);
      });
      HoldDataFile();
      BeginSilentStartupBackup();
      if (point != Point::BytesBeingRead) {
        ASSERT_TRUE(FinishSilentStartupBackup());
        if (point == Point::VerdictNotFetched || point == Point::VerdictCollected) {
          released = true;
          vx::db::HoldFileChecks(false);
          WaitForTheCheckToEnd();
        }
        if (point == Point::VerdictCollected) QCoreApplication::processEvents();
      }
      const bool toldBefore = !boxes.Texts().empty();
      release.start();
      boxes.Answer(ui::vbYes);
      const RollbackOutcome outcome = RollbackCommand(Shared(), [] { ReopenConnections(Shared()); });
      release.stop();
      done = true;
      watchdog.join();
      vx::db::HoldFileChecks(false);
      if (point == Point::BytesBeingRead || point == Point::CheckNotYetRun) {
        EXPECT_TRUE(releasedWhileWaiting) << "the roll-back did not wait for the check with the event loop running";
      }

      EXPECT_EQ(outcome, RollbackOutcome::Restored);
      ASSERT_TRUE(BothOpen());
      EXPECT_EQ(Sites(Shared().LocalBase), damaged ? 1 : 2);
      CloseConnections(Shared());
      EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n") << "bytes put back that had not passed the check";
      EXPECT_EQ(testing::IntegrityCheck(CopyPath()), "ok|\n");
      if (damaged) {
        EXPECT_TRUE(testing::FileBytes(CopyPath()) == before) << "the intact copy was replaced";
      }
      for (const char* left : {".part", ".unchecked"}) EXPECT_FALSE(fs::exists(CopyPath() + left)) << left;

      // What the user reads: the report says which copy came back, unless
      // the damage was told (with the way back to the copy before) already.
      std::vector<QString> expected;
      if (toldBefore)
        expected.push_back(QString::fromUtf8(kDamagedDataFileText) + QStringLiteral(" ") +
                           QString::fromUtf8(kKeptCopyText));
      expected.push_back(kWarning);
      QString report = QString::fromUtf8(kRollbackDoneText);
      if (damaged && !toldBefore)
        report += QStringLiteral("\n") + QString::fromUtf8(kThisStartCopyDamagedText) +
                  QStringLiteral(": восстановлена предыдущая сохраненная копия от ");
      ASSERT_EQ(boxes.Texts().size(), expected.size() + 1)
          << (boxes.Texts().empty() ? QString() : boxes.Texts().back()).toStdString();
      for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(boxes.Texts()[i], expected[i]);
      if (damaged && !toldBefore) {
        EXPECT_TRUE(boxes.Texts().back().startsWith(report)) << boxes.Texts().back().toStdString();
      } else {
        EXPECT_EQ(boxes.Texts().back(), report);
      }
      EXPECT_EQ(toldBefore, damaged && point == Point::VerdictCollected);
      ReopenConnections(Shared());
    }
  }
}

}  // namespace
}  // namespace vx::core
