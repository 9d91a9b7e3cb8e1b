// The close button of the main window pressed at every moment of the
// backup, the compaction and the roll-back run from the menu: read with the
// click that starts the command, while its question (or the folder dialog)
// waits, right after the answer, while the backup's question whether to
// replace an earlier copy waits (answered either way), while the work runs
// off the window's thread, while the roll-back's restart builds the tree, once the work's
// windows went, while its report waits, and before a roll-back the user
// declines. The press goes as the window system sends it: reported
// (ui/close_request.h), then handed by Qt to the window, or dropped by Qt
// while a modal window blocks the window (the boxes are application modal).
// Whatever the moment, the work ends as it would have, the main window
// stays until the command is over and then closes, once; the user is told
// once while the work runs, and never by a notice left over its report.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/backup.h"
#include "core/busy_windows.h"
#include "core/compaction.h"
#include "platform/db/database.h"
#include "platform/ui/close_request.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "rollback_fixture.h"
#include "support/failing_vfs.h"
#include "tree/tree_engine.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::MainStandIn;

enum class Work { Backup, Compaction, Rollback };

enum class Moment {
  WithTheClick,      // reported with the menu's click; Qt hands it over once the command runs
  QuestionUp,        // its question (the backup's folder dialog) waits
  RightAfterAnswer,  // at the first turn of the event loop after the answer
  WorkRuns,          // the work writes, off the window's thread
  Restart,           // the roll-back's restart builds the tree
  WindowsBack,       // the work's windows went, its report not yet up
  ReportUp,          // its report (a failure's message, the roll-back's success) waits
  QuestionUpThenNo,  // the roll-back's question waits, and the user declines
  ReplaceUp,         // the backup's question whether to replace the earlier copy waits; OK
  ReplaceUpThenNo,   // the same, and the user keeps the earlier copy
};

const char* Name(Work w) {
  switch (w) {
    case Work::Backup: return "the backup";
    case Work::Compaction: return "the compaction";
    case Work::Rollback: return "the roll-back";
  }
  return "?";
}

const char* Name(Moment m) {
  switch (m) {
    case Moment::WithTheClick: return "with the click";
    case Moment::QuestionUp: return "the question up";
    case Moment::RightAfterAnswer: return "right after the answer";
    case Moment::WorkRuns: return "the work runs";
    case Moment::Restart: return "the restart";
    case Moment::WindowsBack: return "the windows back";
    case Moment::ReportUp: return "the report up";
    case Moment::QuestionUpThenNo: return "the question up, then No";
    case Moment::ReplaceUp: return "the question to replace up";
    case Moment::ReplaceUpThenNo: return "the question to replace up, then Cancel";
  }
  return "?";
}

QString Told(Work w) {
  const char* work = w == Work::Backup       ? "копирования базы данных"
                     : w == Work::Compaction ? "сжатия базы данных"
                                             : "отката изменений";
  return QStringLiteral("Программа будет закрыта по окончании ") + QString::fromUtf8(work) + QStringLiteral(".");
}

// Qt's part of a press: the window gets a spontaneous close, unless a modal
// window blocks it.
void HandToQt(QWidget* main) {
  QWindow* window = main ? main->windowHandle() : nullptr;
  if (!window) return;
  if (QWindow* modal = QGuiApplication::modalWindow(); modal && modal != window) return;
  QCloseEvent request;
  QCoreApplication::sendEvent(window, &request);
}

// A press of the close button: the window system's report, then Qt's part.
void PressClose(QWidget* main) {
  if (!main || !main->windowHandle()) return;
  ui::ReportCloseRequest(main->windowHandle());
  HandToQt(main);
}

// A box or dialog on the screen as the program shows it: application modal.
class BoxUp {
 public:
  BoxUp() {
    box_.setWindowModality(Qt::ApplicationModal);
    box_.show();
  }
  ~BoxUp() { box_.hide(); }
  BoxUp(const BoxUp&) = delete;
  BoxUp& operator=(const BoxUp&) = delete;

 private:
  QDialog box_;
};

// The progress window; its unload is the moment the work's windows go.
class SplashStandIn final : public QWidget, public ui::FormEvents {
 public:
  void FormUnload() override {
    if (gone) gone();
  }
  static inline std::function<void()> gone;
};

// A connection of another program that keeps the data file from being held
// alone: its read transaction stays open.
class Reader {
 public:
  explicit Reader(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db_, "BEGIN; SELECT Count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
  }
  ~Reader() { sqlite3_close(db_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

struct Case {
  Work work;
  Moment moment;
  bool told;  // the notice is shown (once)
};

// The answers of the backup's question whether to replace an earlier copy,
// with what a close asked while it waits is told and what comes: the copy
// after ОК; after Cancel none, only the connections opened again.
struct ReplaceAnswer {
  Moment moment;
  int answer;
  QString told;
  bool copied;
};
const ReplaceAnswer kReplaceAnswers[] = {
    {Moment::ReplaceUp, ui::vbOK, Told(Work::Backup), true},
    {Moment::ReplaceUpThenNo, ui::vbCancel, ClosesWhenDoneText(BusyHold::kCurrentWork), false},
};

const ReplaceAnswer* ReplaceAnswerAt(Moment m) {
  for (const ReplaceAnswer& a : kReplaceAnswers)
    if (a.moment == m) return &a;
  return nullptr;
}

class HeldClose : public testing::RollbackStart {
 protected:
  void SetUp() override {
    RollbackStart::SetUp();
    ui::RegisterForm("FSplash", [] { return new SplashStandIn; });
  }
  void TearDown() override {
    SplashStandIn::gone = {};
    vx::testing::VisitWrites({});
    RollbackStart::TearDown();
  }
  QWidget* Main() const { return ui::FindForm("FMain"); }
  std::string Chosen() const { return folder_ + "/copies"; }
};

TEST_F(HeldClose, AtEveryMomentOfTheWorkItIsCarriedOutOnceTheWorkIsOver) {
  const Case cases[] = {
      {Work::Rollback, Moment::WithTheClick, true},     {Work::Rollback, Moment::QuestionUp, true},
      {Work::Rollback, Moment::RightAfterAnswer, true}, {Work::Rollback, Moment::WorkRuns, true},
      {Work::Rollback, Moment::Restart, true},          {Work::Rollback, Moment::WindowsBack, false},
      {Work::Rollback, Moment::ReportUp, false},        {Work::Rollback, Moment::QuestionUpThenNo, false},
      {Work::Backup, Moment::WithTheClick, true},       {Work::Backup, Moment::QuestionUp, true},
      {Work::Backup, Moment::RightAfterAnswer, true},   {Work::Backup, Moment::WorkRuns, true},
      {Work::Backup, Moment::WindowsBack, false},       {Work::Backup, Moment::ReportUp, false},
      {Work::Backup, Moment::ReplaceUp, true},          {Work::Backup, Moment::ReplaceUpThenNo, true},
      {Work::Compaction, Moment::WithTheClick, true},   {Work::Compaction, Moment::WorkRuns, true},
      {Work::Compaction, Moment::WindowsBack, false},   {Work::Compaction, Moment::ReportUp, false},
  };
  std::vector<int> replaceAnswers;  // those the question to replace offers
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.work)) + ", " + Name(c.moment));
    WithRows();
    fs::remove_all(Chosen());
    // An earlier copy in the chosen folder, without the journal: the backup
    // asks whether to replace it.
    const ReplaceAnswer* replace = ReplaceAnswerAt(c.moment);
    const std::string earlierCopy = Chosen() + "/Integrity.qdx";
    std::string earlier;
    if (replace) {
      fs::create_directories(Chosen());
      fs::copy_file(DataPath(), earlierCopy);
      vx::db::Database copy = vx::db::Database::Open(earlierCopy, true, false, vx::fixtures::ShippedConnect());
      copy.Execute("DELETE FROM Journal");
      copy.Close();
      earlier = testing::FileBytes(earlierCopy);
    }
    ASSERT_EQ(Start(), std::vector<QString>{});
    ASSERT_NE(Main(), nullptr);
    // The report of a failure: the backup's target taken by a folder, the
    // compaction kept from holding the data file.
    const bool fails = c.moment == Moment::ReportUp && c.work != Work::Rollback;
    if (fails && c.work == Work::Backup) fs::create_directories(Chosen() + "/Integrity.qdx");
    std::optional<Reader> reader;
    if (fails && c.work == Work::Compaction) reader.emplace(DataPath());
    MainStandIn::unloads = 0;

    QWidget* main = Main();
    bool acted = false;
    bool restarting = false;
    const auto press = [&] {
      if (std::exchange(acted, true)) return;
      PressClose(main);
    };
    // The answers, and the user at the boxes and dialogs while they wait.
    ui::MessageBoxScript boxes;
    ui::FolderDialogScript folders;
    if (c.work == Work::Rollback) boxes.Answer(c.moment == Moment::QuestionUpThenNo ? ui::vbNo : ui::vbYes);
    if (c.work == Work::Backup) folders.Choose(QString::fromStdString(Chosen()));
    if (replace) boxes.Answer(replace->answer);
    bool toldAtWork = true;  // each notice came while the progress window was up
    const QString told = replace ? replace->told : Told(c.work);
    const auto atQuestion = [&] {
      if (c.moment == Moment::WithTheClick) {
        const BoxUp up;
        HandToQt(main);
        acted = true;
      } else if (c.moment == Moment::QuestionUp || c.moment == Moment::QuestionUpThenNo) {
        const BoxUp up;
        press();
      } else if (c.moment == Moment::RightAfterAnswer) {
        QTimer::singleShot(0, QCoreApplication::instance(), press);
      }
    };
    boxes.WhileShown([&](const ui::ShownMessage& m) {
      if (m.text == told) {
        toldAtWork = toldAtWork && ui::IsFormLoaded("FSplash");
        return;
      }
      if (m.text == testing::kRollbackQuestion) return atQuestion();
      if (m.text.endsWith(QStringLiteral("' уже существует! Заменить существующий файл?"))) {
        replaceAnswers = ui::MsgBoxAnswers(m.buttons);
        if (replace) {
          const BoxUp up;
          press();
        }
        return;
      }
      if (c.moment == Moment::ReportUp) {
        const BoxUp up;
        press();
      }
    });
    folders.WhileShown([&](const ui::ShownFolderDialog&) { atQuestion(); });
    // The work's writes off the window's thread: the first one waits until
    // the window's thread has taken the press.
    std::atomic<bool> taken{false};
    if (c.moment == Moment::WorkRuns)
      vx::testing::VisitWrites([&](long) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread() || taken.exchange(true)) return;
        const auto done = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&press, done] {
              press();
              *done = true;
            },
            Qt::QueuedConnection);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!*done && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
    // The progress window going: the press comes at the next turn of the loop.
    if (c.moment == Moment::WindowsBack && c.work != Work::Rollback)
      SplashStandIn::gone = [&] {
        SplashStandIn::gone = {};
        QMetaObject::invokeMethod(QCoreApplication::instance(), press, Qt::QueuedConnection);
      };
    // The restart's tree being built.
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (c.moment == Moment::Restart && restarting && vx::tree::State().InitialTreeLoad) press();
    });
    user.start();

    // The command, run from the event loop as the menu runs it.
    if (c.moment == Moment::WithTheClick) ui::ReportCloseRequest(main->windowHandle());
    RollbackOutcome outcome = RollbackOutcome::Failed;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      switch (c.work) {
        case Work::Rollback:
          outcome = RollbackCommand(Shared(), [&] {
            restarting = true;
            startup_->Main();
            // The windows go next (the restart's tree took the progress
            // window already): the press comes at the next turn of the loop.
            if (c.moment == Moment::WindowsBack)
              QMetaObject::invokeMethod(QCoreApplication::instance(), press, Qt::QueuedConnection);
          });
          break;
        case Work::Backup: BackupCommand(); break;
        case Work::Compaction: CompressCommand(); break;
      }
      loop.quit();
    });
    // Without a question, Qt hands over the press with the click at the
    // command's first turn of the loop.
    if (c.moment == Moment::WithTheClick && c.work == Work::Compaction)
      QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        HandToQt(main);
        acted = true;
      });
    loop.exec();
    user.stop();
    vx::testing::VisitWrites({});
    SplashStandIn::gone = {};
    reader.reset();

    EXPECT_TRUE(acted) << "the moment was not met";
    // The work went on to its end, with the main window.
    EXPECT_EQ(MainStandIn::unloads, 0) << "the main window closed before the command was over";
    EXPECT_TRUE(BothOpen());
    const std::vector<QString> texts = boxes.Texts();
    if (c.work == Work::Rollback)
      EXPECT_EQ(outcome, c.moment == Moment::QuestionUpThenNo ? RollbackOutcome::Declined : RollbackOutcome::Restored);
    if (c.work == Work::Backup && !fails) EXPECT_EQ(testing::IntegrityCheck(earlierCopy), "ok|\n");
    // What the notice said came: the copy made, or the earlier one kept.
    if (replace && replace->copied)
      EXPECT_EQ(testing::LinesAsItStands(earlierCopy, "SELECT Count(*) FROM Journal"), "300\n");
    else if (replace)
      EXPECT_TRUE(testing::FileBytes(earlierCopy) == earlier) << "the earlier copy was changed";
    if (fails) {
      ASSERT_FALSE(texts.empty());
      EXPECT_TRUE(texts.back().startsWith(c.work == Work::Backup ? QString::fromUtf8(kBackupNotMadeText)
                                                                 : QStringLiteral("Не удается монопольно открыть")))
          << texts.back().toStdString();
    }
    // Told once while the work ran, or not at all.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), told), c.told ? 1 : 0);
    EXPECT_TRUE(toldAtWork) << "the notice came once the work's windows had gone";
    // Then the close is carried out, once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (MainStandIn::unloads == 0 && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(MainStandIn::unloads, 1) << "the close asked was never carried out";
    EXPECT_FALSE(ui::IsFormLoaded("FMain"));
    Closed();
    EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
  }
  // Every answer the question offers is a case of the table.
  std::vector<int> tried;
  for (const ReplaceAnswer& a : kReplaceAnswers) tried.push_back(a.answer);
  EXPECT_EQ(replaceAnswers, tried);
}

}  // namespace
}  // namespace vx::core
