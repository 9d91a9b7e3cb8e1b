// The compaction of both database files through passing files in DL: what
// comes through it, a stale passing file, and files another program holds.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "core/compaction.h"
#include "core/connect_failures.h"
#include "damaged_pages.h"
#include "platform/ui/message_box.h"
#include "support/child_process.h"
#include "support/failing_vfs.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;

// What must come through a compaction: tables and their row counts,
// relations, links and saved queries.
struct Contents {
  std::map<std::string, long> rows;
  std::vector<std::string> relations, links, queries;
  bool operator==(const Contents&) const = default;
};

Contents Read(Database& db) {
  Contents c;
  for (const auto& t : db.TableDefs()) {
    if (t.IsLinked()) {
      c.links.push_back(t.name + "→" + t.sourceTableName);
      continue;
    }
    c.rows[t.name] = db.OpenRecordset("SELECT Count(*) FROM [" + t.name + "]")[0].ToLong();
  }
  for (const auto& r : db.Relations()) c.relations.push_back(r.name);
  for (const auto& q : db.QueryDefs()) c.queries.push_back(q.name + ":" + q.sql);
  return c;
}

class Compaction : public testing::ProgramFolder {
 protected:
  // Many rows added and most of them deleted again, in both files.
  void Bloat() {
    Database& front = Shared().LocalBase;
    front.BeginTrans();
    const std::string filler(200, 'x');
    for (int i = 0; i < 3000; ++i) {
      front.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ, ХАРАКТЕРИСТИКА) VALUES (?, ?)", {std::to_string(i), filler});
      front.Execute("INSERT INTO Parametr (ParametrID, ClassID, Name) VALUES (?, 99, ?)",
                    {100000 + i, filler.substr(0, 90)});
    }
    front.CommitTrans();
    front.Execute("DELETE FROM ОБЪЕКТ WHERE Val(НАИМЕНОВАНИЕ) >= 10");
    front.Execute("DELETE FROM Parametr WHERE ClassID = 99");
  }
  Contents DataContents() {
    Database db = Database::Open(DataPath(), false, true, vx::fixtures::ShippedConnect());
    return Read(db);
  }
  Contents FrontContents() {
    Database db = Database::Open(FrontPath(), false, true, vx::fixtures::ShippedConnect());
    return Read(db);
  }
};

TEST_F(Compaction, MakesBothFilesSmallerWithTheSameContentsAndPassword) {
  Connected();
  Bloat();
  CloseConnections(Shared());
  const auto dataSize = fs::file_size(DataPath()), frontSize = fs::file_size(FrontPath());
  const Contents data = DataContents(), front = FrontContents();
  ReopenConnections(Shared());
  ui::MessageBoxScript boxes;
  EXPECT_TRUE(CompressDatabase(false));
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(Shared().LocalBase.IsOpen() && Shared().IntegrityBase.IsOpen());
  EXPECT_EQ(Shared().LocalBase.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong(), 10);
  CloseConnections(Shared());
  EXPECT_LT(fs::file_size(DataPath()), dataSize);
  EXPECT_LT(fs::file_size(FrontPath()), frontSize);
  EXPECT_EQ(DataContents(), data);
  EXPECT_EQ(FrontContents(), front);
  EXPECT_THROW(Database::Open(DataPath(), false, true, ";pwd=другой"), vx::db::DbError);
  EXPECT_FALSE(fs::exists(Dl() + "/CopyIntegrity.qdx"));
  EXPECT_FALSE(fs::exists(Dl() + "/CopyLocal.qdx"));
  EXPECT_FALSE(ui::IsFormLoaded("FSplash"));
  EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FMain")));
}

TEST_F(Compaction, AStalePassingFileIsRemovedWithoutAMessage) {
  Connected();
  std::ofstream(Dl() + "/CopyIntegrity.qdx") << "left by an earlier attempt";
  std::ofstream(Dl() + "/CopyLocal.qdx") << "left by an earlier attempt";
  ui::MessageBoxScript boxes;
  EXPECT_TRUE(CompressDatabase(false));
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(Shared().IntegrityBase.OpenRecordset("SELECT dbver FROM PCNDB")[0].ToLong(), 210);
}

TEST_F(Compaction, SilentCompactionOpensNeitherConnectionAgain) {
  Connected();
  EXPECT_TRUE(CompressDatabase(true));
  EXPECT_FALSE(Shared().LocalBase.IsOpen());
  EXPECT_FALSE(Shared().IntegrityBase.IsOpen());
  EXPECT_FALSE(ui::IsFormLoaded("FSplash"));
}

// A file held open by another program: its message, both files unchanged.
TEST_F(Compaction, AFileHeldByAnotherProgramStaysAsItWas) {
  Connected();
  for (const std::string& held : {DataPath(), FrontPath()}) {
    CloseConnections(Shared());
    const std::string data = Content(DataPath()), front = Content(FrontPath());
    ReopenConnections(Shared());
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = vx::testing::ForkAlone();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Database db = Database::Open(held, false, true, vx::fixtures::ShippedConnect());
      char c = 1;
      (void)!write(ready[1], &c, 1);
      (void)!read(release[0], &c, 1);
      db.Close();
      _exit(0);
    }
    ASSERT_EQ(vx::testing::ReadFromChild(ready[0], child), 1);
    char c = 1;
    ui::MessageBoxScript boxes;
    EXPECT_FALSE(CompressDatabase(false)) << held;
    (void)!write(release[1], &c, 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
    ASSERT_EQ(boxes.Shown().size(), 1u) << held;
    EXPECT_EQ(boxes.Shown()[0].text.toStdString(),
              "Не удается монопольно открыть базу данных '" + held +
                  "'!\r\nЗакройте все приложения, используюшие базу, и повторите попытку.");
    EXPECT_EQ(boxes.Shown()[0].title, QString::fromUtf8(kCompactTitle));
    EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
    EXPECT_TRUE(Shared().LocalBase.IsOpen() && Shared().IntegrityBase.IsOpen()) << held;
    EXPECT_FALSE(ui::IsFormLoaded("FSplash"));
    CloseConnections(Shared());
    EXPECT_TRUE(Content(DataPath()) == data) << held;
    EXPECT_TRUE(Content(FrontPath()) == front) << held;
    ReopenConnections(Shared());
  }
}

// No file of this process may grow beyond `bytes` while it lives: a disk
// that fills up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_ = nullptr;
};

TEST_F(Compaction, ADiskFullAtTheSecondFileLeavesNoCopyOfTheFirst) {
  Connected();
  // The front end made larger than the data file, so that only its copy
  // outgrows the limit.
  Database& front = Shared().LocalBase;
  front.BeginTrans();
  for (int i = 0; i < 3000; ++i)
    front.Execute("INSERT INTO Parametr (ParametrID, ClassID, Name) VALUES (?, 99, ?)",
                  {100000 + i, std::string(90, 'x')});
  front.CommitTrans();
  CloseConnections(Shared());
  const auto dataSize = fs::file_size(DataPath()), frontSize = fs::file_size(FrontPath());
  ASSERT_GT(frontSize, dataSize + 128 * 1024);
  const std::string data = Content(DataPath()), frontBytes = Content(FrontPath());
  ReopenConnections(Shared());
  ui::MessageBoxScript boxes;
  {
    FileSizeLimit full(dataSize + 64 * 1024);
    EXPECT_FALSE(CompressDatabase(false));
  }
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0].toStdString(), "Недостаточно места на диске!");
  EXPECT_FALSE(fs::exists(Dl() + "/CopyIntegrity.qdx"));
  EXPECT_FALSE(fs::exists(Dl() + "/CopyLocal.qdx"));
  EXPECT_TRUE(BothOpen());
  CloseConnections(Shared());
  EXPECT_TRUE(Content(DataPath()) == data);
  EXPECT_TRUE(Content(FrontPath()) == frontBytes);
}

// A passing file left behind that cannot be removed (here a folder of that
// name with something in it): the command ends, and the main window, the
// tree and the background come back with both connections open.
TEST_F(Compaction, APassingFileThatCannotBeRemovedPutsTheWindowsBack) {
  Connected();
  fs::create_directories(Dl() + "/CopyIntegrity.qdx");
  std::ofstream(Dl() + "/CopyIntegrity.qdx/held") << "not to be removed";
  CloseConnections(Shared());
  const std::string data = Content(DataPath()), front = Content(FrontPath());
  ReopenConnections(Shared());
  ui::MessageBoxScript boxes;
  CompressCommand();
  EXPECT_FALSE(ui::IsFormLoaded("FSplash"));
  EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FMain")));
  EXPECT_TRUE(ui::WindowFrame(ui::FindForm("FTree"))->isVisible());
  EXPECT_TRUE(ui::WindowFrame(ui::FindForm("FSubstrate"))->isVisible());
  EXPECT_TRUE(Shared().LocalBase.IsOpen() && Shared().IntegrityBase.IsOpen());
  EXPECT_FALSE(CompressDatabase(false));
  EXPECT_FALSE(ui::IsFormLoaded("FSplash"));
  EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FMain")));
  CloseConnections(Shared());
  EXPECT_TRUE(Content(DataPath()) == data);
  EXPECT_TRUE(Content(FrontPath()) == front);
  EXPECT_FALSE(fs::exists(Dl() + "/CopyLocal.qdx"));
}

// Every failure is told by its cause: the two texts of the engine's
// numbers, another program's lock as the file held, damage, and anything
// else with its reason.
TEST(CompactFailureText, NamesTheCauseOfEveryFailure) {
  const std::string held =
      "Не удается монопольно открыть базу данных '/x'!\r\nЗакройте все приложения, "
      "используюшие базу, и повторите попытку.";
  EXPECT_EQ(CompactFailureText(3799, "/x"), "Недостаточно места на диске!");
  EXPECT_EQ(CompactFailureText(3356, "/x"), held);
  EXPECT_EQ(CompactFailureText(3260, "/x", "заблокирован"), held);
  EXPECT_EQ(CompactFailureText(3049, "/x"), "Файл базы данных '/x' поврежден! Сжатие невозможно.");
  EXPECT_EQ(CompactFailureText(3043, "/x", "Ошибка диска или сети."),
            "Не удалось сжать базу данных '/x'! Ошибка диска или сети.");
}

// A damaged file is not compacted (the copy would carry what the damage
// left of it, or lose it, and replace the file): the user is told which file
// is damaged, and for the data file whether the kept copy is there to go
// back to. Both files stay as they were.
TEST_F(Compaction, ADamagedFileIsNotCompactedAndTheUserIsToldWhy) {
  struct Case {
    const char* what;
    bool dataFile;
    const char* btree;
  };
  for (const Case& c : {Case{"the data file", true, "Journal"}, Case{"the front end", false, "Parametr"}}) {
    SCOPED_TRACE(c.what);
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
    Connected();
    Database& journal = Shared().LocalBase;
    journal.BeginTrans();
    for (int i = 1; i <= 2000; ++i)
      journal.Execute("INSERT INTO Journal (D, C, F, G) VALUES (?, ?, ?, ?)",
                      {i % 7, i % 11, "Событие " + std::to_string(i), "Текст " + std::to_string(i)});
    journal.CommitTrans();
    CloseConnections(Shared());
    const std::string path = c.dataFile ? DataPath() : FrontPath();
    testing::Damage(path, testing::LeafPage(path, c.btree));
    const std::string data = Content(DataPath()), front = Content(FrontPath());
    ReopenConnections(Shared());
    ui::MessageBoxScript boxes;
    CompressCommand();
    const QString told = QStringLiteral("Файл базы данных '") + QString::fromStdString(path) +
                         QStringLiteral("' поврежден! Сжатие невозможно.") +
                         (c.dataFile ? QStringLiteral(" ") + QString::fromUtf8(kNoKeptCopyText) : QString());
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{told});
    EXPECT_TRUE(BothOpen());
    CloseConnections(Shared());
    EXPECT_TRUE(Content(DataPath()) == data);
    EXPECT_TRUE(Content(FrontPath()) == front);
    EXPECT_FALSE(fs::exists(Dl() + "/CopyIntegrity.qdx"));
    EXPECT_FALSE(fs::exists(Dl() + "/CopyLocal.qdx"));
  }
}

// A disk that refuses the compaction's writes from each point on: a write
// refused for want of room says so, a flush that fails names a failure of
// the disk, not a disk without room.
TEST_F(Compaction, AFailureOfTheDiskIsToldByItsCause) {
  Connected();
  vx::testing::StopFailingWrites();
  ASSERT_TRUE(CompressDatabase(false));
  const long writes = vx::testing::WritesCounted();
  const QString full = QStringLiteral("Недостаточно места на диске!");
  long fullTold = 0, diskTold = 0;
  for (const long n : testing::FailurePoints(writes)) {
    SCOPED_TRACE("failing from write " + std::to_string(n) + " of " + std::to_string(writes));
    ui::MessageBoxScript boxes;
    bool compacted = false, failed = false, raised = false;
    {
      vx::testing::FailingWrites disk(n);
      try {
        compacted = CompressDatabase(false);
      } catch (const vx::db::DbError&) {
        raised = true;  // the files replaced, the connections not opened again: the caller's to tell
      }
      failed = vx::testing::WriteFailed();
    }
    if (!BothOpen()) ReopenConnections(Shared());
    if (!failed) break;
    if (compacted || raised) continue;
    ASSERT_EQ(boxes.Texts().size(), 1u);
    QString text = boxes.Texts()[0];
    // What the data file took before the front end failed is said after the
    // cause.
    const QString dataCompacted = QStringLiteral(" ") + QString::fromStdString(CompactedAlsoText(DataPath()));
    if (text.endsWith(dataCompacted)) text.chop(dataCompacted.size());
    if (text == full) {
      ++fullTold;
    } else {
      EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось сжать базу данных '"))) << text.toStdString();
      EXPECT_TRUE(text.endsWith(QStringLiteral("'! Ошибка диска или сети."))) << text.toStdString();
      ++diskTold;
    }
  }
  EXPECT_GT(fullTold, 0);
  EXPECT_GT(diskTold, 0);
}

// One write or flush of the compaction's write-back that the disk fails,
// at points through both files' write-backs: what the message says of each
// file is what the file holds afterwards. A file that took its compacted
// pages is said to be compacted (with the failure of the disk that met it),
// never that it could not be compacted; a file that did not take them is.
TEST_F(Compaction, AFailureOfTheDiskDuringTheWriteBackIsToldAsWhatHappened) {
  Connected();
  Bloat();
  CloseConnections(Shared());
  const std::string data = Content(DataPath()), front = Content(FrontPath());
  const auto restore = [&] {
    for (const std::string& path : {DataPath(), FrontPath()})
      for (const char* side : {"-wal", "-shm"}) fs::remove(path + side);
    std::ofstream(DataPath(), std::ios::binary | std::ios::trunc) << data;
    std::ofstream(FrontPath(), std::ios::binary | std::ios::trunc) << front;
    ReopenConnections(Shared());
  };
  // The write-back's writes: from the first write of the data file's log
  // once both passing files are made, to the end.
  restore();
  long first = 0;
  vx::testing::VisitWrites([&](long n) {
    std::error_code ec;
    if (first == 0 && fs::exists(Dl() + "/CopyLocal.qdx", ec) && fs::exists(DataPath() + "-wal", ec)) first = n;
  });
  ASSERT_TRUE(CompressDatabase(false));
  const long writes = vx::testing::WritesCounted();
  vx::testing::VisitWrites({});
  ASSERT_GT(first, 0);
  const auto compacted = [](const std::string& path) {
    return testing::RawFile(path).Lines("PRAGMA freelist_count") == "0|\n";
  };
  const QString dataText = QString::fromStdString(DataPath()), frontText = QString::fromStdString(FrontPath());
  const QString dataCompacted = QStringLiteral(" База данных '") + dataText + QStringLiteral("' сжата.");
  int told[3] = {0, 0, 0};  // neither file compacted, the data file alone, both
  constexpr long kPoints = 24;
  for (long i = 0; i <= kPoints; ++i) {
    const long n = first + (writes - first) * i / kPoints;
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " failing");
    restore();
    ui::MessageBoxScript boxes;
    bool done = false;
    {
      vx::testing::FailOneWrite(n);
      done = CompressDatabase(false);
      EXPECT_TRUE(vx::testing::WriteFailed());
      vx::testing::StopFailingWrites();
    }
    EXPECT_TRUE(BothOpen());
    CloseConnections(Shared());
    EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
    EXPECT_EQ(testing::IntegrityCheck(FrontPath()), "ok|\n");
    const bool dataTook = compacted(DataPath()), frontTook = compacted(FrontPath());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    const QString text = boxes.Texts()[0];
    if (dataTook && frontTook) {
      ++told[2];
      EXPECT_TRUE(done);
      EXPECT_TRUE(text.startsWith(QStringLiteral("База данных '") + dataText + QStringLiteral("' сжата, но ")) ||
                  text.startsWith(QStringLiteral("База данных '") + frontText + QStringLiteral("' сжата, но ")))
          << text.toStdString();
      EXPECT_FALSE(text.contains(QStringLiteral("Не удалось"))) << text.toStdString();
    } else if (dataTook) {
      ++told[1];
      EXPECT_FALSE(done);
      EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось сжать базу данных '") + frontText) ||
                  text.startsWith(QStringLiteral("Недостаточно места на диске!")))
          << text.toStdString();
      EXPECT_TRUE(text.endsWith(dataCompacted)) << text.toStdString();
    } else {
      ++told[0];
      EXPECT_FALSE(done);
      EXPECT_FALSE(frontTook) << "the front end compacted before the data file";
      EXPECT_FALSE(text.contains(QStringLiteral("сжата"))) << text.toStdString();
    }
    if (HasFailure()) break;
  }
  for (const int kind : told) EXPECT_GT(kind, 0);
}

}  // namespace
}  // namespace vx::core
