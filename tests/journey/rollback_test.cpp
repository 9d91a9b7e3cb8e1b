// The roll-back of the real program, from its menu Сервис: the close button
// of the main window while its question waits, right after its Yes (with a
// click on the tree) and while its report waits (the program goes on to its
// report, then closes; it never crashes), a kept copy that fails the check
// (refused, the data file as it was), and a kill in the middle of it (the
// next start opens with no box, every row there, nothing left beside the
// files). The close button during the compaction (told while it runs; the
// file compacted), over the backup's question whether to replace an earlier
// copy (told once it is answered, either way) and during the program's
// start: the work goes on to its end, then the program closes. The data file holds a large journal, so
// that the work takes a while.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/damaged_pages.h"
#include "core/write_sweep.h"
#include "fixtures/data_files.h"
#include "journey/journey.h"
#include "journey/rollback_texts.h"
#include "platform/db/database.h"

namespace vx::journey {
namespace {

namespace fs = std::filesystem;

const QString kClosesAfter = QStringLiteral("Программа будет закрыта по окончании отката изменений.");
const QString kClosesAfterCompaction = QStringLiteral("Программа будет закрыта по окончании сжатия базы данных.");
const QString kClosesAfterBackup = QStringLiteral("Программа будет закрыта по окончании копирования базы данных.");
const QString kClosesAfterCurrentWork = QStringLiteral("Программа будет закрыта по окончании текущей операции.");

std::string Data(const Program& p) { return p.Dl() + "/Integrity.qdx"; }
std::string Kept(const Program& p) { return p.Dl() + "/Reserv/Integrity.qdx"; }

// A journal of many rows in the program's data file, before its start.
void WithALargeJournal(const Program& p) {
  vx::db::Database db = vx::db::Database::Open(Data(p), true, false, vx::fixtures::ShippedConnect());
  db.BeginTrans();
  for (int i = 1; i <= 60000; ++i)
    db.Execute("INSERT INTO Journal (D, C, F, G) VALUES (?, ?, ?, ?)",
               {i % 7, i % 11, "Событие " + std::to_string(i), std::string(80, 'x')});
  db.CommitTrans();
}

long Count(const std::string& path, const std::string& table) {
  return std::stol("0" + vx::core::testing::RawFile(path).Lines("SELECT Count(*) FROM " + table));
}

// A number SQLite tells of the file ("page_count", "freelist_count").
long Pragma(const std::string& path, const std::string& name) {
  return std::stol("0" + vx::core::testing::RawFile(path).Lines("PRAGMA " + name));
}

// A box on the screen whose text starts with `text`.
std::optional<Seen> BoxSaying(const Screen& s, const QString& text) {
  for (const Seen& box : s.Boxes())
    if (auto t = box.Control("Text"); t && t->Text().startsWith(text)) return box;
  return std::nullopt;
}

// A box whose text starts with `text`, in its place to be clicked.
std::optional<Seen> SettledBox(const Screen& s, const QString& text) {
  std::optional<Seen> box = BoxSaying(s, text);
  return box && Program::BoxSettled(*box) ? box : std::nullopt;
}

// Whether the program ends (within a minute).
bool Ends(const Program& p) {
  for (int i = 0; i < 1200 && p.Running(); ++i) std::this_thread::sleep_for(50ms);
  return !p.Running();
}

// What is left beside the files that no program has open: logs, journals,
// copies being written.
std::vector<std::string> Strays(const Program& p) {
  std::vector<std::string> found;
  for (const std::string& folder : {p.Dl(), p.Dl() + "/Reserv"})
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name.find(".part") != std::string::npos || name.ends_with("-journal") || name.ends_with("-wal") ||
          name.ends_with("-shm") || name.starts_with("Copy"))
        found.push_back(e.path().string());
    }
  return found;
}

// The main window's tree: its first row, to click.
std::optional<Seen> TreeRow(const Screen& s) {
  if (auto main = s.Window("FMain"))
    if (auto tree = main->Control("MainTree"))
      if (auto rows = tree->Rows(); !rows.empty()) return rows.front();
  return std::nullopt;
}

// When the close request comes: each moment the test can hold on to (a
// box waits for the user), and the one right after the Yes, which the
// program reads somewhere between the Yes and its report.
enum class Moment {
  QuestionUp,     // the question waits: Qt drops a request behind a modal box
  RightAfterYes,  // with a click on the tree, read with the Yes or during the work
  ReportUp,       // the report waits
};

const char* Name(Moment m) {
  switch (m) {
    case Moment::QuestionUp: return "the question up";
    case Moment::RightAfterYes: return "right after the Yes";
    case Moment::ReportUp: return "the report up";
  }
  return "?";
}

TEST(RollbackJourney, ACloseAtEachMomentOfTheRollBackIsCarriedOutAfterItsReport) {
  Display display;
  for (const Moment moment : {Moment::QuestionUp, Moment::RightAfterYes, Moment::ReportUp}) {
    SCOPED_TRACE(Name(moment));
    Program ventrix(display);
    WithALargeJournal(ventrix);
    const long journal = Count(Data(ventrix), "Journal");
    Screen s = ventrix.StartToMainWindow();
    const std::optional<Seen> main = s.Window("FMain");
    ASSERT_TRUE(main);
    const std::optional<Seen> row = TreeRow(s);
    ASSERT_TRUE(row);
    // The start's copy in DL/Reserv, whole.
    ventrix.WaitFor("the start's copy kept", [&](const Screen&) { return !fs::exists(Kept(ventrix) + ".part"); });

    ventrix.ChooseMenu(kRollbackMenu);
    s = ventrix.WaitFor("the question", [](const Screen& s) { return SettledBox(s, kRollbackQuestion).has_value(); });
    if (moment == Moment::QuestionUp) display.RequestClose(main->XWindow());
    ventrix.AnswerBoxSaying(kRollbackQuestion, QStringLiteral("Да"));
    if (moment == Moment::RightAfterYes) {
      display.Click(*row);
      display.RequestClose(main->XWindow());
    }
    s = ventrix.WaitFor("the report", [](const Screen& s) { return SettledBox(s, kRollbackDone).has_value(); });
    // The notice of the held close went with the work's windows.
    EXPECT_FALSE(BoxSaying(s, kClosesAfter)) << "the notice stays over the report";
    if (moment == Moment::ReportUp) display.RequestClose(main->XWindow());
    ASSERT_TRUE(ventrix.Running());
    // The report answered, the program closes.
    ventrix.AnswerBoxSaying(kRollbackDone, QStringLiteral("ОК"));
    EXPECT_TRUE(Ends(ventrix)) << ventrix.KeepEvidence("close after the roll-back");
    EXPECT_EQ(ventrix.Ended().value_or(-1), 0) << ventrix.Errors();
    EXPECT_EQ(Strays(ventrix), std::vector<std::string>{});
    EXPECT_EQ(vx::core::testing::IntegrityCheck(Data(ventrix)), "ok|\n");
    EXPECT_EQ(Count(Data(ventrix), "Journal"), journal);
  }
}

TEST(RollbackJourney, AKeptCopyThatFailsTheCheckIsRefusedAndTheDataFileStays) {
  Display display;
  Program ventrix(display);
  ventrix.StartToMainWindow();
  EXPECT_EQ(ventrix.Stop(), 0);
  // A leaf of the journal lost in the data file and in the kept copy.
  for (const std::string& file : {Data(ventrix), Kept(ventrix)})
    vx::core::testing::Damage(file, vx::core::testing::LeafPage(file, "Journal"));
  const std::string damaged = vx::core::testing::FileBytes(Data(ventrix));

  ventrix.Start();
  const QString told = QStringLiteral("Файл базы данных поврежден! Сохраненная копия базы данных тоже повреждена.");
  Screen s = ventrix.WaitFor("the damage told", [&](const Screen& s) { return SettledBox(s, told).has_value(); });
  ventrix.AnswerBoxSaying(told, QStringLiteral("ОК"));
  ventrix.WaitFor("the main window", [](const Screen& s) { return Program::MainWindowUsable(s); });
  ventrix.ChooseMenu(kRollbackMenu);
  s = ventrix.WaitFor("the question", [](const Screen& s) { return SettledBox(s, kRollbackQuestion).has_value(); });
  ventrix.AnswerBoxSaying(kRollbackQuestion, QStringLiteral("Да"));
  const QString refused = QStringLiteral("Откат изменений не выполнен! Сохраненная копия базы данных от ");
  s = ventrix.WaitFor("the refusal", [&](const Screen& s) { return SettledBox(s, refused).has_value(); });
  const QString text = BoxSaying(s, refused)->Control("Text")->Text();
  EXPECT_TRUE(text.contains(QStringLiteral("повреждена. Файл базы данных оставлен без изменений.")))
      << text.toStdString();
  ventrix.AnswerBoxSaying(refused, QStringLiteral("ОК"));
  QString why;
  s = ventrix.WaitFor("the main window usable", [](const Screen& s) { return Program::MainWindowUsable(s); });
  EXPECT_TRUE(Program::MainWindowUsable(s, &why)) << why.toStdString();
  EXPECT_EQ(ventrix.Stop(), 0);
  EXPECT_TRUE(vx::core::testing::FileBytes(Data(ventrix)) == damaged) << "the data file was changed";
}

TEST(RollbackJourney, AKillDuringTheRollBackLeavesAFileTheNextStartOpens) {
  Display display;
  Program ventrix(display);
  WithALargeJournal(ventrix);
  const long journal = Count(Data(ventrix), "Journal");
  const long sites = Count(Data(ventrix), "ОБЪЕКТ");
  ventrix.StartToMainWindow();
  ventrix.WaitFor("the start's copy kept", [&](const Screen&) { return !fs::exists(Kept(ventrix) + ".part"); });
  ventrix.ChooseMenu(kRollbackMenu);
  Screen s =
      ventrix.WaitFor("the question", [](const Screen& s) { return SettledBox(s, kRollbackQuestion).has_value(); });
  ventrix.AnswerBoxSaying(kRollbackQuestion, QStringLiteral("Да"));
  ventrix.Kill();

  ventrix.StartToMainWindow();
  EXPECT_EQ(ventrix.Stop(), 0);
  EXPECT_EQ(Strays(ventrix), std::vector<std::string>{});
  EXPECT_EQ(vx::core::testing::IntegrityCheck(Data(ventrix)), "ok|\n");
  EXPECT_EQ(Count(Data(ventrix), "Journal"), journal);
  EXPECT_EQ(Count(Data(ventrix), "ОБЪЕКТ"), sites);
  EXPECT_EQ(vx::core::testing::IntegrityCheck(Kept(ventrix)), "ok|\n");
}

TEST(RollbackJourney, ACloseDuringTheCompactionWaitsForItsEnd) {
  Display display;
  Program ventrix(display);
  WithALargeJournal(ventrix);
  {
    // A seventh of the journal deleted again: pages the compaction gives
    // back (the rest keeps it at work for a while).
    vx::db::Database db = vx::db::Database::Open(Data(ventrix), true, false, vx::fixtures::ShippedConnect());
    db.Execute("DELETE FROM Journal WHERE D = 3");
  }
  const long journal = Count(Data(ventrix), "Journal");
  const long pages = Pragma(Data(ventrix), "page_count");
  ASSERT_GT(Pragma(Data(ventrix), "freelist_count"), 0);
  const Screen s = ventrix.StartToMainWindow();
  const std::optional<Seen> main = s.Window("FMain");
  ASSERT_TRUE(main);
  ventrix.ChooseMenu({"Сервис", "База  данных", "Сжать базу"});
  display.RequestClose(main->XWindow());
  // The user is told while the compaction runs.
  ventrix.WaitFor("the notice of the held close",
                  [](const Screen& s) { return BoxSaying(s, kClosesAfterCompaction).has_value(); });
  EXPECT_TRUE(Ends(ventrix)) << ventrix.KeepEvidence("close during the compaction");
  EXPECT_EQ(ventrix.Ended().value_or(-1), 0) << ventrix.Errors();
  EXPECT_EQ(Strays(ventrix), std::vector<std::string>{});
  EXPECT_EQ(vx::core::testing::IntegrityCheck(Data(ventrix)), "ok|\n");
  EXPECT_EQ(Count(Data(ventrix), "Journal"), journal);
  // Compacted: no free page left, the file smaller.
  EXPECT_EQ(Pragma(Data(ventrix), "freelist_count"), 0);
  EXPECT_LT(Pragma(Data(ventrix), "page_count"), pages);
}

// The backup into a folder that holds an earlier copy: a close asked while
// its question whether to replace the copy waits is not told over it, but
// once it is answered, once, saying what comes (ОК: the copy made; Отмена:
// no copy, the earlier one kept); then the program ends by itself.
TEST(RollbackJourney, ACloseOverTheBackupsReplaceQuestionIsToldOnceItIsAnswered) {
  Display display;
  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replaced" : "kept");
    QTemporaryDir home;  // the folder dialog opens on the home folder
    ASSERT_TRUE(home.isValid());
    Program ventrix(display, {.environment = {"HOME=" + home.path().toStdString()}});
    const std::string copy = home.path().toStdString() + "/Integrity.qdx";
    fs::copy_file(Data(ventrix), copy);  // the earlier copy, without the journal
    const std::string earlier = vx::core::testing::FileBytes(copy);
    WithALargeJournal(ventrix);
    const long journal = Count(Data(ventrix), "Journal");
    ASSERT_NE(Count(copy, "Journal"), journal);
    Screen s = ventrix.StartToMainWindow();
    const std::optional<Seen> main = s.Window("FMain");
    ASSERT_TRUE(main);
    ventrix.WaitFor("the start's copy kept", [&](const Screen&) { return !fs::exists(Kept(ventrix) + ".part"); });

    ventrix.ChooseMenu({"Сервис", "База  данных", "Резервное копирование"});
    ventrix.WaitFor("the folder dialog", [](const Screen& s) { return s.Window("FolderDialog").has_value(); });
    ventrix.ClickControl("FolderDialog", "bOK");
    const QString question = QStringLiteral("Файл '") + QString::fromStdString(copy) +
                             QStringLiteral("' уже существует! Заменить существующий файл?");
    s = ventrix.WaitFor("the question to replace",
                        [&](const Screen& s) { return SettledBox(s, question).has_value(); });
    display.RequestClose(main->XWindow());
    const QString notice = replace ? kClosesAfterBackup : kClosesAfterCurrentWork;
    // Not told over the question. (The request reaches the program before
    // the answer's click: the display server hands them on in that order.)
    EXPECT_TRUE(ventrix.Stays(
        [](const Screen& s) { return !BoxSaying(s, kClosesAfterBackup) && !BoxSaying(s, kClosesAfterCurrentWork); },
        1s))
        << ventrix.KeepEvidence("told over the question");
    ventrix.AnswerBoxSaying(question, replace ? QStringLiteral("ОК") : QStringLiteral("Отмена"));
    // Told once, then the program ends by itself.
    int told = 0;
    bool up = false;
    bool untrue = false;  // the other answer's notice seen
    for (int i = 0; i < 1200 && ventrix.Running(); ++i) {
      if (const std::optional<Screen> now = ventrix.Look()) {
        const bool seen = BoxSaying(*now, notice).has_value();
        untrue = untrue || BoxSaying(*now, replace ? kClosesAfterCurrentWork : kClosesAfterBackup).has_value();
        told += seen && !up;
        up = seen;
      }
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(ventrix.Running()) << ventrix.KeepEvidence("close after the backup");
    EXPECT_EQ(ventrix.Ended().value_or(-1), 0) << ventrix.Errors();
    EXPECT_EQ(told, 1) << "the notice of the held close, shown";
    EXPECT_FALSE(untrue) << "a notice of what does not come";
    if (replace) {
      EXPECT_EQ(vx::core::testing::IntegrityCheck(copy), "ok|\n");
      EXPECT_EQ(Count(copy, "Journal"), journal);
    } else {
      EXPECT_TRUE(vx::core::testing::FileBytes(copy) == earlier) << "the earlier copy was changed";
    }
    EXPECT_EQ(Count(Data(ventrix), "Journal"), journal);
  }
}

TEST(RollbackJourney, ACloseDuringTheStartEndsTheProgramOnceTheStartIsThrough) {
  Display display;
  Program ventrix(display);
  WithALargeJournal(ventrix);
  ventrix.Start();
  const Screen s =
      ventrix.WaitFor("the main window of the start", [](const Screen& s) { return s.Window("FMain").has_value(); });
  display.RequestClose(s.Window("FMain")->XWindow());
  EXPECT_TRUE(Ends(ventrix)) << ventrix.KeepEvidence("close during the start");
  EXPECT_EQ(ventrix.Ended().value_or(-1), 0) << ventrix.Errors();
  EXPECT_EQ(Strays(ventrix), std::vector<std::string>{});
  EXPECT_EQ(vx::core::testing::IntegrityCheck(Data(ventrix)), "ok|\n");
}

}  // namespace
}  // namespace vx::journey
