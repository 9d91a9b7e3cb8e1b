// Copying a database file out and putting a copy back: what a program that
// died left in the write-ahead log, and a file another connection holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db_fixture.h"
#include "platform/app/save_file.h"
#include "platform/db/file_copy.h"
#include "platform/db/lock_file.h"
#include "support/child_process.h"
#include "support/failing_vfs.h"
#include "support/small_disk.h"

namespace vx::db {
namespace {

namespace fs = std::filesystem;

class FileCopy : public testing::TempDatabase {
 protected:
  void SetUp() override {
    TempDatabase::SetUp();
    db_.Execute("CREATE TABLE ОБЪЕКТ (НАИМЕНОВАНИЕ Text(25))");
    db_.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('первый')");
    db_.Close();
  }
  // A program that commits `rows` rows to `path` and dies without closing:
  // its changes stay in the file's write-ahead log.
  static void CommitAndDie(const std::string& path, int rows) {
    const pid_t child = vx::testing::ForkAlone();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Database db = Database::Open(path);
      for (int i = 0; i < rows; ++i) db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value(i)});
      _exit(0);
    }
    const int status = vx::testing::WaitForChild(child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(path + "-wal"));
  }
  static long Rows(const std::string& path) {
    Database db = Database::Open(path, false, true);
    return db.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong();
  }
};

TEST_F(FileCopy, TheCopyHoldsWhatWasCommittedToTheLogAndIsOneFile) {
  CommitAndDie(path_, 200);
  const std::string copy = Path("copy.qdx");
  CopyDatabaseFile(path_, copy, {});
  for (const char* side : {"-wal", "-shm", ".part"}) EXPECT_FALSE(fs::exists(copy + side)) << side;
  std::ifstream in(copy, std::ios::binary);
  char header[20] = {};
  in.read(header, sizeof header);
  EXPECT_EQ(header[18], 1) << "the copy needs no log";
  EXPECT_EQ(Rows(copy), 201);
}

// A copy killed before one of its writes leaves its temporary file (and
// the engine's journal beside it) in the folder it wrote to; the next copy
// of the same file, into another folder, removes them, and so does
// RemoveKilledCopies. A copy under way keeps its file. The copies are named
// as the source, as the program's are.
TEST_F(FileCopy, WhatAKilledCopyLeftGoesAtTheNextCopyOfTheFile) {
  CommitAndDie(path_, 200);
  const std::string first = Path("first"), second = Path("second");
  const std::string name = "/" + fs::path(path_).filename().string();
  fs::create_directories(first);
  fs::create_directories(second);
  // A folder reached through a link is listed as it really is.
  const std::string linked = Path("linked");
  fs::create_directory_symlink(first, linked);
  int leftBehind = 0;
  for (const long at : {1L, 2L, 5L, 10L}) {
    SCOPED_TRACE("killed before write " + std::to_string(at));
    const pid_t child = vx::testing::ForkAlone();
    if (child == 0) {
      vx::testing::EndProcessAtWrite(at);
      CopyDatabaseFile(path_, (at > 2 ? linked : first) + name, {});
      _exit(0);
    }
    const int status = vx::testing::WaitForChild(child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == vx::testing::kKilledAtWrite) << status;
    if (fs::exists(first + name + ".part")) ++leftBehind;
    ASSERT_TRUE(fs::exists(CopiesListPath(path_)));
    if (at % 2 == 0) {
      CopyDatabaseFile(path_, second + name, {});
    } else {
      Database held = Database::Open(path_, true);
      RemoveKilledCopies(path_);
    }
    EXPECT_TRUE(fs::is_empty(first));
    EXPECT_FALSE(fs::exists(CopiesListPath(path_)));
  }
  EXPECT_GT(leftBehind, 0);
  // A temporary file that a copy holds stays, listed.
  app::TempFile writing;
  ASSERT_TRUE(writing.Create(first + name));
  std::ofstream(CopiesListPath(path_)) << CopiesListLine(*app::IdOf(writing.Descriptor()), writing.Path()) << "\n";
  CopyDatabaseFile(path_, second + name, {});
  EXPECT_TRUE(fs::exists(writing.Path()));
  EXPECT_TRUE(fs::exists(CopiesListPath(path_)));
  writing.Remove();
  RemoveKilledCopies(path_);
  EXPECT_FALSE(fs::exists(CopiesListPath(path_)));
  EXPECT_EQ(Rows(second + name), 201);
}

// A list of copies that cannot be written makes no copy: nothing is left
// behind that no list names. A full disk, a link or a second name of a
// user's file in the list's place: 3043 with the cause (the list named
// when it is refused for what it is), no copy nor temporary file, no list
// made, the user's file as it was.
TEST_F(FileCopy, AListThatCannotBeWrittenMakesNoCopy) {
  const std::string folder = Path("copies");
  const std::string copy = folder + "/" + fs::path(path_).filename().string();
  const std::string list = CopiesListPath(path_), users = Path("notes.txt");
  fs::create_directories(folder);
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string text;
    bool listThere;  // what lies in the list's place stays
  };
  const std::vector<Case> cases = {
      {"a full disk", [] { app::SetDiskRoom(0); }, "Недостаточно места на диске.", false},
      {"a link to a user's file", [&] { fs::create_symlink(users, list); }, app::RefusalText(list, ELOOP).toStdString(),
       true},
      {"a second name of a user's file", [&] { fs::create_hard_link(users, list); },
       app::RefusalText(list, EMLINK).toStdString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(users) << "the user's own lines\n";
    c.make();
    try {
      CopyDatabaseFile(path_, copy, {});
      ADD_FAILURE() << "copied unlisted";
    } catch (const DbError& e) {
      EXPECT_EQ(e.Number(), err::DiskOrNetwork);
      EXPECT_EQ(e.Description(), c.text);
    }
    app::SetDiskRoom(std::nullopt);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(fs::exists(fs::symlink_status(list)), c.listThere);
    EXPECT_FALSE(fs::exists(app::SaveFile::TempPath(list)));
    std::ifstream in(users);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own lines\n");
    fs::remove(list);
    fs::remove(users);
  }
  CopyDatabaseFile(path_, copy, {});
  EXPECT_EQ(Rows(copy), 1);
  EXPECT_FALSE(fs::exists(list));
}

// A copy into a folder whose name holds a line break (or a backslash) is
// listed so that its line reads back: killed before one of its writes, what
// it left goes at the next clearing, and a user's file of the same name in
// another such folder does not.
TEST_F(FileCopy, AKilledCopyIntoAFolderWithALineBreakInItsNameIsCleared) {
  const std::string name = "/" + fs::path(path_).filename().string();
  const std::string users = Path("\\n") + name + ".part";
  fs::create_directories(Path("\\n"));
  std::ofstream(users) << "the user's";
  for (const std::string& folder : {Path("line\nbreak"), Path("back\\nslash"), Path("\n")}) {
    fs::create_directories(folder);
    for (const long at : {1L, 3L}) {
      SCOPED_TRACE(folder + ", killed before write " + std::to_string(at));
      const pid_t child = vx::testing::ForkAlone();
      if (child == 0) {
        vx::testing::EndProcessAtWrite(at);
        CopyDatabaseFile(path_, folder + name, {});
        _exit(0);
      }
      const int status = vx::testing::WaitForChild(child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == vx::testing::kKilledAtWrite) << status;
      ASSERT_TRUE(fs::exists(folder + name + ".part"));
      {
        Database held = Database::Open(path_, true);
        RemoveKilledCopies(path_);
      }
      EXPECT_TRUE(fs::is_empty(folder));
      EXPECT_FALSE(fs::exists(CopiesListPath(path_)));
    }
    fs::remove_all(folder);
  }
  EXPECT_TRUE(fs::exists(users));
}

// A copy from an open connection, exclusively held or shared (with a reader
// of the same process keeping an old snapshot, so the log cannot be emptied
// into the file): every committed row, one file, no log.
TEST_F(FileCopy, AnOpenConnectionsCopyHoldsEveryCommittedRowHeldOrShared) {
  for (const bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    const std::string source = Path(exclusive ? "held.qdx" : "shared.qdx");
    fs::copy_file(path_, source);
    Database db = Database::Open(source, exclusive);
    for (int i = 0; i < 50; ++i) db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value(i)});
    ASSERT_GT(fs::file_size(source + "-wal"), 0u);
    Database reader;
    Recordset snapshot;
    if (!exclusive) {
      reader = Database::Open(source);
      reader.BeginTrans();
      snapshot = reader.OpenRecordset("SELECT * FROM ОБЪЕКТ");
      db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('после')");
    }
    const std::string copy = Path(exclusive ? "held-copy.qdx" : "shared-copy.qdx");
    db.CopyTo(copy);
    if (!exclusive) reader.Rollback();
    for (const char* side : {"-wal", "-shm", ".part"}) EXPECT_FALSE(fs::exists(copy + side)) << side;
    std::ifstream in(copy, std::ios::binary);
    char header[20] = {};
    in.read(header, sizeof header);
    EXPECT_EQ(header[18], 1) << "the copy needs no log";
    EXPECT_EQ(header[19], 1);
    in.close();
    EXPECT_EQ(Rows(copy), exclusive ? 51 : 52);
    db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('дальше')");  // the source still works
  }
}

// The engine's shared hold on an open file is a record lock of this process
// on the file's shared byte range; another program that could lock that
// range for writing would take the file as unused (and remove the log this
// process still writes to). Opening and copying the same file again here must
// not drop the hold.
TEST_F(FileCopy, OpeningOrCopyingTheFileAgainKeepsTheEnginesHold) {
  auto anotherProgramCouldTakeIt = [](const std::string& file) {
    const pid_t child = vx::testing::ForkAlone();
    if (child == 0) {  // record locks are not inherited: the child is another holder
      const int fd = ::open(file.c_str(), O_RDWR);
      struct flock probe {};
      probe.l_type = F_WRLCK;
      probe.l_whence = SEEK_SET;
      probe.l_start = 1073741826;  // the engine's shared range
      probe.l_len = 510;
      const bool free = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
      _exit(free ? 1 : 0);
    }
    const int status = vx::testing::WaitForChild(child);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  };
  Database db = Database::Open(path_);
  db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('второй')");
  ASSERT_FALSE(anotherProgramCouldTakeIt(path_));
  Database again = Database::Open(path_);  // reads the header first
  EXPECT_FALSE(anotherProgramCouldTakeIt(path_)) << "opening again";
  again.Close();
  EXPECT_FALSE(anotherProgramCouldTakeIt(path_)) << "closing the second connection";
  db.Close();
  // A held file copied whole from its open connection.
  Database held = Database::Open(path_, true);
  held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('третий')");
  held.CopyTo(Path("copy.qdx"));
  EXPECT_FALSE(anotherProgramCouldTakeIt(path_)) << "copying";
  EXPECT_EQ(Rows(Path("copy.qdx")), 3);
}

// A copy begun from a held connection is written in another thread while
// the caller reads on; finished, it is one file with every committed row. A
// copy that cannot be written raises, when it is finished, what CopyTo
// raises. A shared connection copies at once.
TEST_F(FileCopy, ABegunCopyIsWholeOnceFinishedAndBringsItsFailureThen) {
  Database held = Database::Open(path_, true);
  for (int i = 0; i < 50; ++i) held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value(i)});
  const std::string copy = Path("copy.qdx");
  Database::PendingCopy pending = held.BeginCopyTo(copy);
  EXPECT_TRUE(pending.Pending());
  EXPECT_EQ(held.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong(), 51);
  pending.Finish();
  EXPECT_FALSE(pending.Pending());
  for (const char* side : {"-wal", "-shm", ".part"}) EXPECT_FALSE(fs::exists(copy + side)) << side;
  std::ifstream in(copy, std::ios::binary);
  char header[20] = {};
  in.read(header, sizeof header);
  EXPECT_EQ(header[18], 1) << "the copy needs no log";
  in.close();
  EXPECT_EQ(Rows(copy), 51);

  // A copy begun over an earlier one replaces it; dropping a pending copy
  // (here by assigning over it) waits until it is written.
  held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('ещё')");
  pending = held.BeginCopyTo(copy);
  EXPECT_TRUE(pending.Pending());
  pending = Database::PendingCopy();
  EXPECT_FALSE(fs::exists(copy + ".part"));
  EXPECT_EQ(Rows(copy), 52);

  const std::string nowhere = Path("missing/copy.qdx");
  const int copyToError = ErrorOf([&] { held.CopyTo(nowhere); });
  ASSERT_NE(copyToError, 0);
  Database::PendingCopy failing = held.BeginCopyTo(nowhere);
  EXPECT_EQ(ErrorOf([&] { failing.Finish(); }), copyToError);
  EXPECT_FALSE(fs::exists(nowhere + ".part"));

  held.Close();
  Database shared = Database::Open(path_);
  Database::PendingCopy atOnce = shared.BeginCopyTo(Path("shared-copy.qdx"));
  EXPECT_FALSE(atOnce.Pending());
  EXPECT_EQ(Rows(Path("shared-copy.qdx")), 52);
}

// Every way of copying the data file, while another copy to the same
// place is being written (its temporary file held): the copy is made whole
// beside it, and the other copy's file is left as it is.
TEST_F(FileCopy, ACopyWrittenBesideAnotherCopyToThePlaceLeavesItsFileAlone) {
  {
    Database db = Database::Open(path_, true);
    for (int i = 0; i < 40; ++i) db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value(i)});
  }
  const std::string copy = Path("copy.qdx");
  const std::string others = "another copy's pages, half written";
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"a copy of a closed file", [&] { CopyDatabaseFile(path_, copy, {}); }},
      {"a copy of a held file", [&] { Database::Open(path_, true).CopyTo(copy); }},
      {"a checked copy of a held file", [&] { Database::Open(path_, true).CopyTo(copy, true); }},
      {"a copy of a shared file", [&] { Database::Open(path_).CopyTo(copy); }},
      {"a copy begun in the background",
       [&] {
         Database db = Database::Open(path_, true);
         db.BeginCopyTo(copy).Finish();
       }},
  };
  for (const auto& [what, make] : ways) {
    SCOPED_TRACE(what);
    fs::remove(copy);
    app::TempFile other;
    ASSERT_TRUE(other.Create(copy));
    ASSERT_EQ(other.Path(), app::SaveFile::TempPath(copy));
    ASSERT_EQ(::write(other.Descriptor(), others.data(), others.size()), static_cast<ssize_t>(others.size()));
    // A journal the other copy's engine keeps beside its file stays too.
    std::ofstream(other.Path() + "-journal") << "its journal";
    make();
    EXPECT_EQ(Rows(copy), 41);
    std::ifstream in(other.Path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), others);
    EXPECT_TRUE(fs::exists(other.Path() + "-journal"));
    other.Remove();
    fs::remove(other.Path() + "-journal");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(copy).parent_path()))
      if (entry.path().filename().string().starts_with("copy.qdx.")) left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

TEST_F(FileCopy, AHeldFileIsNeitherCopiedNorReplaced) {
  const std::string copy = Path("copy.qdx");
  CopyDatabaseFile(path_, copy, {});
  Database other = Database::Open(path_);
  other.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('второй')");
  EXPECT_EQ(ErrorOf([&] { CopyDatabaseFile(path_, Path("second.qdx"), {}); }), err::ExclusivelyLocked);
  EXPECT_FALSE(fs::exists(Path("second.qdx")));
  EXPECT_EQ(ErrorOf([&] { RestoreDatabaseFile(copy, path_); }), err::ExclusivelyLocked);
  other.Close();
  EXPECT_EQ(Rows(path_), 2);
}

// A plain SQLite program (no lock file of ours) that has the file open
// keeps the copy from being put back: SQLite's own lock is taken too, and
// its commit is in the file afterwards.
TEST_F(FileCopy, AFileAPlainSQLiteProgramHasOpenIsNotReplaced) {
  const std::string copy = Path("copy.qdx");
  CopyDatabaseFile(path_, copy, {});
  struct Case {
    const char* what;
    const char* begin;
    long rowsAfter;
  };
  long rows = 1;
  for (const Case& c : {Case{"a connection that read and stays", "SELECT Count(*) FROM ОБЪЕКТ", 0},
                        Case{"a read transaction", "BEGIN; SELECT Count(*) FROM ОБЪЕКТ", 0},
                        Case{"a write transaction", "BEGIN IMMEDIATE; INSERT INTO ОБЪЕКТ VALUES ('чужой')", 1}}) {
    SCOPED_TRACE(c.what);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, c.begin, nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(ErrorOf([&] { RestoreDatabaseFile(copy, path_); }), err::ExclusivelyLocked);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    rows += c.rowsAfter;
    EXPECT_EQ(Rows(path_), rows);
  }
  RestoreDatabaseFile(copy, path_);
  EXPECT_EQ(Rows(path_), 1);
}

TEST_F(FileCopy, ACopyPutBackTakesNothingFromTheOldFilesLog) {
  const std::string copy = Path("copy.qdx");
  CopyDatabaseFile(path_, copy, {});
  CommitAndDie(path_, 50);  // changes of a session to be rolled back, still in the log
  RestoreDatabaseFile(copy, path_);
  for (const char* side : {"-wal", "-shm", ".part"}) EXPECT_FALSE(fs::exists(path_ + side)) << side;
  EXPECT_EQ(Rows(path_), 1);
  Database db = Database::Open(path_);
  db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('дальше')");
  EXPECT_EQ(db.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong(), 2);
  EXPECT_EQ(ErrorOf([&] { RestoreDatabaseFile(Path("none.qdx"), path_); }), err::FileNotFound);
}

// The copy goes back in the log mode the target's header had (bytes 18 and
// 19: 2 the write-ahead log, 1 a rollback journal), whatever mode the copy
// was in, every other byte the copy's, so that its first opening has
// nothing to write. The kept copy stays as it was.
TEST_F(FileCopy, ACopyGoesBackInTheTargetsLogModeAndOtherwiseAsItIs) {
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string journalled = Path("copy.qdx"), logged = Path("logged.qdx"), target = Path("target.qdx");
  CopyDatabaseFile(path_, journalled, {});
  fs::copy_file(path_, logged);
  ASSERT_EQ(bytes(logged)[18], 2);
  for (const char mode : {2, 1}) {
    for (const std::string& copy : {journalled, logged}) {
      SCOPED_TRACE(copy + (mode == 2 ? " over a target in log mode" : " over a target in rollback-journal mode"));
      // A target in each mode: a copy of the layer's own file, or of the
      // copy the backup made, which no connection of the layer opened since.
      fs::remove(target);
      fs::copy_file(mode == 2 ? path_ : journalled, target);
      ASSERT_EQ(bytes(target)[18], mode);
      const std::string kept = bytes(copy);
      ASSERT_GE(kept.size(), 100u);
      RestoreDatabaseFile(copy, target);
      std::string expected = kept;
      expected[18] = expected[19] = mode;
      const std::string put = bytes(target);
      EXPECT_TRUE(put == expected) << "bytes 18 and 19: " << int(put[18]) << ", " << int(put[19]);
      EXPECT_TRUE(bytes(copy) == kept) << "the kept copy changed";
      EXPECT_EQ(Rows(target), 1);
    }
  }
}

// The start-up's copy, taken from the held connection while the program goes
// on, on a disk that fails: a failing write or flush of the bytes leaves no
// temporary file and the copy is made again through the engine when it is
// finished; a copy into a folder that cannot be written says why in Russian.
TEST_F(FileCopy, ABegunCopyOnAFailingDiskLeavesTheEarlierCopyOrIsMadeAgain) {
  Database held = Database::Open(path_, true);
  for (int i = 0; i < 50; ++i) held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value(i)});
  const std::string copy = Path("copy.qdx");
  for (app::WriteStep step :
       {app::WriteStep::Write, app::WriteStep::Sync, app::WriteStep::Close, app::WriteStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    fs::remove(copy);
    app::SetWriteFault(app::WriteFault{step, 1, ENOSPC});
    Database::PendingCopy pending = held.BeginCopyTo(copy);
    pending.Finish();
    app::SetWriteFault(std::nullopt);
    EXPECT_FALSE(fs::exists(copy + ".part"));
    EXPECT_EQ(Rows(copy), 51);
  }
  // The engine's copy that cannot be flushed: the earlier copy stays.
  held.Close();
  Database shared = Database::Open(path_);
  app::SetWriteFault(app::WriteFault{app::WriteStep::Sync, 1, EIO});
  try {
    shared.CopyTo(copy);
    ADD_FAILURE() << "a copy that was not flushed is reported as made";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Number(), err::DiskOrNetwork);
    EXPECT_EQ(e.Description(), "Ошибка диска или сети.");
  }
  app::SetWriteFault(std::nullopt);
  EXPECT_FALSE(fs::exists(copy + ".part"));
  EXPECT_EQ(Rows(copy), 51);
}

// The start-up lets the data file go once the copy holds its bytes, and the
// copy goes to the disk and into place meanwhile: what the file takes after
// FinishReading is not in the copy. Bytes that could not be copied are copied
// again through the connection at once; a flush, close or rename that fails
// afterwards leaves the earlier copy and no temporary file, and Finish says
// why (3043): the copy is not made again from a file that has changed.
TEST_F(FileCopy, ACopyWhoseBytesAreTakenGoesToTheDiskWhileTheFileIsWrittenAgain) {
  Database held = Database::Open(path_, true);
  const auto count = [&held] { return held.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong(); };
  const std::string copy = Path("copy.qdx");
  held.CopyTo(copy);
  struct Case {
    const char* name;
    std::optional<app::WriteFault> fault;
    const char* why;  // nullptr: the copy is in place
  };
  for (const Case& c :
       {Case{"a disk that works", std::nullopt, nullptr},
        Case{"bytes that cannot be written", app::WriteFault{app::WriteStep::Write, 1, ENOSPC}, nullptr},
        Case{"a flush that fails", app::WriteFault{app::WriteStep::Sync, 1, EIO}, "Ошибка диска или сети."},
        Case{"a close that fails", app::WriteFault{app::WriteStep::Close, 1, EIO}, "Ошибка диска или сети."},
        Case{"a rename that is refused", app::WriteFault{app::WriteStep::Rename, 1, EACCES}, "Нет прав доступа."}}) {
    SCOPED_TRACE(c.name);
    const long earlier = Rows(copy);
    held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('до копии')");
    const long atTheCopy = count();
    app::SetWriteFault(c.fault);
    Database::PendingCopy pending = held.BeginCopyTo(copy);
    pending.FinishReading();
    held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('после копии')");
    if (c.why) {
      try {
        pending.Finish();
        ADD_FAILURE() << "a copy that did not reach its place is reported as made";
      } catch (const DbError& e) {
        EXPECT_EQ(e.Number(), err::DiskOrNetwork);
        EXPECT_EQ(e.Description(), c.why);
      }
    } else {
      pending.Finish();
    }
    app::SetWriteFault(std::nullopt);
    EXPECT_FALSE(pending.Pending());
    EXPECT_FALSE(fs::exists(copy + ".part"));
    EXPECT_EQ(Rows(copy), c.why ? earlier : atTheCopy);
    EXPECT_EQ(count(), atTheCopy + 1);
  }
}

// A copy taken ahead (held): placed, it is the copy; dropped, or let go
// undecided, it leaves the earlier copy and no temporary file. It knows
// whether the file still is as it was copied: not after a row written, a
// table made (even once the log is emptied again) or a row deleted, nor on
// another connection; a connection that is not held begins no such copy.
TEST_F(FileCopy, ACopyTakenAheadIsPlacedOrDroppedAndKnowsWhetherTheFileChanged) {
  Database held = Database::Open(path_, true);
  const std::string copy = Path("copy.qdx");
  held.CopyTo(copy);
  held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('второй')");
  {
    Database::PendingCopy ahead = held.BeginCopyTo(copy, true);
    ASSERT_TRUE(ahead.Pending());
    EXPECT_TRUE(ahead.FileUnchanged(held));
    ahead.Place();
    ahead.FinishReading();
    ahead.Finish();
    EXPECT_EQ(Rows(copy), 2);
  }
  for (const bool drop : {true, false}) {
    SCOPED_TRACE(drop ? "dropped" : "let go undecided");
    held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('ещё')");
    {
      Database::PendingCopy ahead = held.BeginCopyTo(copy, true);
      if (drop) {
        ahead.Drop();
        EXPECT_FALSE(ahead.Pending());
      }
    }
    EXPECT_FALSE(fs::exists(copy + ".part"));
    EXPECT_EQ(Rows(copy), 2);
  }
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  for (const Case& c : {Case{"a row", [&] { held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('ещё')"); }},
                        Case{"a table", [&] { held.Execute("CREATE TABLE ПРОБА (ТЕКСТ Text(5))"); }},
                        Case{"a row deleted", [&] { held.Execute("DELETE * FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ='ещё'"); }},
                        Case{"a table, then a copy that empties the log", [&] {
                               held.Execute("CREATE TABLE ПРОБА2 (ТЕКСТ Text(5))");
                               held.CopyTo(Path("other.qdx"));
                             }}}) {
    SCOPED_TRACE(c.name);
    Database::PendingCopy ahead = held.BeginCopyTo(copy, true);
    ASSERT_TRUE(ahead.FileUnchanged(held));
    c.write();
    EXPECT_FALSE(ahead.FileUnchanged(held));
    ahead.Drop();
    EXPECT_EQ(Rows(copy), 2);
  }
  {
    Database::PendingCopy ahead = held.BeginCopyTo(copy, true);
    held.Close();
    held = Database::Open(path_, true);
    EXPECT_FALSE(ahead.FileUnchanged(held)) << "another connection";
  }
  held.Close();
  Database shared = Database::Open(path_);
  EXPECT_FALSE(shared.BeginCopyTo(copy, true).Pending());
  EXPECT_EQ(Rows(copy), 2);
}

// Copies out and back on a disk that is really full (a small tmpfs): 3043
// with the reason in Russian, the earlier copy and the data file as they
// were, no temporary file; once the disk is freed both go through.
TEST_F(FileCopy, CopiesOnAFullDiskFailWholeAndSayWhy) {
  vx::testing::SmallDisk disk(1024);
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  {
    Database db = Database::Open(path_);
    db.Execute("CREATE TABLE ПРОБА (ТЕКСТ Memo)");
    for (int i = 0; i < 20; ++i)
      db.Execute("INSERT INTO ПРОБА (ТЕКСТ) VALUES (?)", {Value(std::string(8000, 'a' + i % 26))});
  }
  const std::string copy = disk.Path("copy.qdx");
  CopyDatabaseFile(path_, copy, {});
  const long rows = Rows(copy);
  const auto size = fs::file_size(copy);
  disk.FillLeaving(size / 2);
  const auto expectFull = [](const std::function<void()>& copying) {
    try {
      copying();
      ADD_FAILURE() << "a copy on a full disk is reported as made";
    } catch (const DbError& e) {
      EXPECT_EQ(e.Number(), err::DiskOrNetwork);
      EXPECT_EQ(e.Description(), "Недостаточно места на диске.");
    }
  };
  {
    SCOPED_TRACE("a copy out");
    expectFull([&] { CopyDatabaseFile(path_, copy, {}); });
    EXPECT_FALSE(fs::exists(copy + ".part"));
    EXPECT_EQ(Rows(copy), rows);
  }
  {
    SCOPED_TRACE("the start-up's copy from the held connection");
    Database held = Database::Open(path_, true);
    held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('новый')");
    Database::PendingCopy pending = held.BeginCopyTo(copy);
    expectFull([&] { pending.Finish(); });
    EXPECT_FALSE(fs::exists(copy + ".part"));
    EXPECT_EQ(Rows(copy), rows);
  }
  {
    SCOPED_TRACE("a copy put back over a data file on the full disk");
    const std::string data = disk.Path("data.qdx");
    disk.Free();
    CopyDatabaseFile(path_, data, {});
    fs::copy_file(path_, Path("bigger.qdx"));
    {
      Database db = Database::Open(Path("bigger.qdx"));
      for (int i = 0; i < 20; ++i) db.Execute("INSERT INTO ПРОБА (ТЕКСТ) VALUES (?)", {Value(std::string(8000, 'z'))});
    }
    disk.FillLeaving(size / 2);
    const std::string before = [&] {
      std::ifstream in(data, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    expectFull([&] { RestoreDatabaseFile(Path("bigger.qdx"), data); });
    EXPECT_FALSE(fs::exists(data + ".part"));
    std::ifstream in(data, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), before);
  }
  disk.Free();
  CopyDatabaseFile(path_, copy, {});
  EXPECT_EQ(Rows(copy), rows + 1);
}

// A copy asked to be checked passes SQLite's own check before it takes its
// place: of a whole file it is the copy; of a file with a damaged page
// (its bytes copied, or its pages read by a shared connection) it never
// takes the earlier copy's place, leaves no temporary file and says 3049,
// however it was taken; its thread says when it is done.
TEST_F(FileCopy, ACheckedCopyOfADamagedFileNeverReplacesTheEarlierCopy) {
  {
    Database db = Database::Open(path_, true);
    db.BeginTrans();
    for (int i = 0; i < 2000; ++i)
      db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value("строка " + std::to_string(i))});
    db.CommitTrans();
  }
  const std::string copy = Path("copy.qdx");
  const auto content = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Way {
    const char* name;
    std::function<void(Database&, std::atomic<int>&)> take;
  };
  const Way ways[] = {
      {"at once", [&](Database& db, std::atomic<int>&) { db.CopyTo(copy, true); }},
      {"in another thread",
       [&](Database& db, std::atomic<int>& settled) {
         db.BeginCopyTo(copy, {.held = false, .checked = true, .settled = [&settled] { ++settled; }}).Finish();
       }},
      {"taken ahead and placed",
       [&](Database& db, std::atomic<int>& settled) {
         Database::PendingCopy ahead =
             db.BeginCopyTo(copy, {.held = true, .checked = true, .settled = [&settled] { ++settled; }});
         ahead.Place();
         ahead.FinishReading();
         ahead.Finish();
       }},
  };
  // Whole: each way puts the copy in place.
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    fs::remove(copy);
    Database held = Database::Open(path_, true);
    std::atomic<int> settled = 0;
    w.take(held, settled);
    EXPECT_EQ(Rows(copy), 2001);
    EXPECT_EQ(settled, std::string(w.name) == "at once" ? 0 : 1);
  }
  // A leaf page of the table damaged.
  long leaf = 0;
  {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(raw, "SELECT max(pageno) FROM dbstat WHERE name = 'ОБЪЕКТ' AND pagetype = 'leaf'", -1, &q,
                       nullptr);
    if (sqlite3_step(q) == SQLITE_ROW) leaf = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(raw);
  }
  ASSERT_GT(leaf, 1);
  {
    const std::string bytes = content(path_);
    const std::size_t pageSize =
        static_cast<std::size_t>(static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17]));
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(static_cast<std::size_t>(leaf - 1) * pageSize));
    f.write(std::string(64, '\xA5').data(), 64);
  }
  const std::string earlier = content(copy);
  for (const bool exclusive : {true, false}) {
    for (const Way& w : ways) {
      if (!exclusive && std::string(w.name) == "taken ahead and placed") continue;  // begins nothing
      SCOPED_TRACE(std::string(w.name) + (exclusive ? ", held" : ", shared"));
      Database db = Database::Open(path_, exclusive);
      std::atomic<int> settled = 0;
      EXPECT_EQ(ErrorOf([&] { w.take(db, settled); }), err::Damaged);
      EXPECT_TRUE(content(copy) == earlier);
      EXPECT_FALSE(fs::exists(copy + ".part"));
    }
  }
  // Unchecked, the same copy is made: the check is what keeps the earlier one.
  Database::Open(path_, true).CopyTo(copy);
  EXPECT_FALSE(content(copy) == earlier);
}

// No thread of a copy outlives the wait for it, however the copy ends: a
// process forked after the wait (a test's killed run) or ended after it
// finds no thread of the copy still freeing what it held.
TEST_F(FileCopy, NoThreadOfACopyOutlivesTheWaitForIt) {
  const auto threads = [] {
    return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
  };
  const std::string copy = Path("copy.qdx");
  // The copy's thread lingers after it has said the copy is settled.
  const auto lingering = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
  struct Way {
    const char* name;
    std::function<void(Database::PendingCopy&)> end;
  };
  const Way ways[] = {
      {"finished", [](Database::PendingCopy& c) { c.Finish(); }},
      {"placed",
       [](Database::PendingCopy& c) {
         c.Place();
         c.FinishReading();
         c.Finish();
       }},
      {"dropped", [](Database::PendingCopy& c) { c.Drop(); }},
      {"abandoned", [](Database::PendingCopy& c) { c.Abandon(); }},
      {"let go", [](Database::PendingCopy& c) { c = Database::PendingCopy(); }},
  };
  const long before = threads();
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    Database held = Database::Open(path_, true);
    Database::PendingCopy pending = held.BeginCopyTo(copy, {.held = true, .checked = true, .settled = lingering});
    ASSERT_TRUE(pending.Pending());
    w.end(pending);
    EXPECT_EQ(threads(), before);
  }
}

// A checked copy let go while its check runs (a program that ends right
// after its start) stops the check and leaves the earlier copy, with no
// temporary file; one already checked is placed.
TEST_F(FileCopy, ACheckedCopyLetGoDuringItsCheckLeavesTheEarlierCopy) {
  {
    Database db = Database::Open(path_, true);
    db.Execute("CREATE INDEX НАИМЕНОВАНИЕ ON ОБЪЕКТ (НАИМЕНОВАНИЕ)");
    db.BeginTrans();
    for (int i = 0; i < 100000; ++i) db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value(i)});
    db.CommitTrans();
  }
  const std::string copy = Path("copy.qdx");
  Database held = Database::Open(path_, true);
  {
    Database::PendingCopy first = held.BeginCopyTo(copy, {.held = false, .checked = true, .settled = {}});
    first.Finish();
  }
  held.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('последний')");
  const long earlier = Rows(copy);
  {
    Database::PendingCopy ahead = held.BeginCopyTo(copy, {.held = true, .checked = true, .settled = {}});
    ahead.Place();
    ahead.Abandon();
    EXPECT_FALSE(ahead.Pending());
  }
  EXPECT_EQ(Rows(copy), earlier);
  EXPECT_FALSE(fs::exists(copy + ".part"));
  {
    Database::PendingCopy checked = held.BeginCopyTo(copy, {.held = false, .checked = true, .settled = {}});
    while (!checked.Settled()) std::this_thread::yield();
    checked.Abandon();
  }
  EXPECT_EQ(Rows(copy), earlier + 1);
}

}  // namespace
}  // namespace vx::db
