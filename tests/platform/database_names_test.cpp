// A database file reached by a name that is not its only one: a second name
// of the same file (a hard link, as two program folders made from one by a
// copy that links) or a symbolic link. The engine keeps a log beside the name
// it opens, and the layer its lock file: each name would have its own, and an
// opening under one name would write that name's stale log over what was
// committed under the other. Every way the layer opens a file refuses such a
// name with a text that says what is wrong, and leaves the file and both
// names as they were: every byte kept, nothing made beside either name.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/file_copy.h"
#include "platform/db/held_file.h"
#include "platform/db/lock_file.h"
#include "platform/db/recordset.h"

namespace vx::db {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What lies beside a name: the log, its index, a journal, the lock file.
std::vector<std::string> Beside(const std::string& path) {
  std::vector<std::string> found;
  for (const std::string& side : {path + "-wal", path + "-shm", path + "-journal", LockFilePath(path)})
    if (fs::exists(fs::symlink_status(side))) found.push_back(side);
  return found;
}

// `open` is refused with `number` and `text`, a text the start and the
// import show as it stands.
void ExpectRefused(const std::function<void()>& open, int number, const std::string& text) {
  try {
    open();
    ADD_FAILURE() << "opened";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Number(), number);
    EXPECT_EQ(e.Description(), text);
    EXPECT_EQ(NameRefusalReason(e), e.Description());
  }
}

class DatabaseNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    fs::create_directories(Folder("first"));
    fs::create_directories(Folder("second"));
    file_ = Folder("first") + "/Integrity.qdx";
    Database db = Database::Create(file_, ";pwd=Ventrix");
    db.Execute("CREATE TABLE ОБЪЕКТ (КОД_ОБЪЕКТА Counter, НАИМЕНОВАНИЕ Text(50))");
    db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('Склад')");
    db.Close();
    front_ = Folder("first") + "/LocalBase.qdx";
    Database front = Database::Create(front_, ";pwd=Ventrix");
    front.Execute("CREATE TABLE Tables (TableName Text(64))");
    front.Close();
  }
  std::string Folder(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

  QTemporaryDir dir_;
  std::string file_, front_;
};

// Every opening of the layer, of the name `path`.
struct Opening {
  const char* what;
  std::function<void(const std::string& path, const std::string& front)> open;
};

const std::vector<Opening>& Openings() {
  static const std::vector<Opening> openings = {
      {"shared", [](const std::string& p, const std::string&) { Database::Open(p, false, false, ";pwd=Ventrix"); }},
      {"exclusive, recognised first",
       [](const std::string& p, const std::string&) {
         Database::Open(p, true, false, ";pwd=Ventrix", [](Database&) {});
       }},
      {"read-only and exclusive, as it stands",
       [](const std::string& p, const std::string&) { Database::Open(p, true, true, ";pwd=Ventrix"); }},
      {"unlinked",
       [](const std::string& p, const std::string&) { Database::OpenUnlinked(p, false, false, ";pwd=Ventrix"); }},
      {"a link of the front end",
       [](const std::string& p, const std::string& front) {
         Database db = Database::Open(front, false, false, ";pwd=Ventrix");
         db.AppendTableDef({"ОБЪЕКТ", "MS Access;PWD=Ventrix;DATABASE=" + p, "ОБЪЕКТ", 0, {}});
       }},
  };
  return openings;
}

TEST_F(DatabaseNames, ANameThatIsNotTheFilesOnlyOneIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void()> make;       // makes the name `second/Integrity.qdx`
    std::vector<std::string> opened;  // the names opened
    int number;
    std::string text;  // for the name second/Integrity.qdx
  };
  const std::string second = Folder("second") + "/Integrity.qdx";
  const std::string severalNames =
      "' имеет несколько имен (жесткие ссылки) и не может быть открыт: изменения, сделанные в нем под одним "
      "именем, теряются при открытии его под другим. Оставьте у файла одно имя (удалите лишние ссылки или "
      "замените их копиями файла) и повторите попытку.";
  const std::string symbolicLink =
      "' является символической ссылкой и не может быть открыт. Поместите на место ссылки сам файл базы данных и "
      "повторите попытку.";
  const std::vector<Case> cases = {
      {"a second name in another folder (hard link)",
       [&] { fs::create_hard_link(file_, second); },
       {second, file_},
       err::SeveralNames,
       severalNames},
      {"a symbolic link to the file",
       [&] { fs::create_symlink(file_, second); },
       {second},
       err::SymbolicLink,
       symbolicLink},
      {"a relative symbolic link",
       [&] { fs::create_symlink("../first/Integrity.qdx", second); },
       {second},
       err::SymbolicLink,
       symbolicLink},
      {"a symbolic link to nothing",
       [&] { fs::create_symlink(Folder("first") + "/gone.qdx", second); },
       {second},
       err::SymbolicLink,
       symbolicLink},
  };
  const std::string bytes = Bytes(file_);
  for (const Case& c : cases) {
    fs::remove(second);
    c.make();
    for (const std::string& name : c.opened) {
      for (const Opening& o : Openings()) {
        SCOPED_TRACE(std::string(c.what) + ", " + name + ", " + o.what);
        ExpectRefused([&] { o.open(name, front_); }, c.number, "Файл базы данных '" + name + c.text);
        EXPECT_TRUE(Bytes(file_) == bytes) << "the file was written";
        EXPECT_EQ(Beside(file_), std::vector<std::string>{});
        EXPECT_EQ(Beside(second), std::vector<std::string>{});
      }
    }
  }
  // The file's only name again: every opening takes it.
  fs::remove(second);
  for (const Opening& o : Openings()) {
    SCOPED_TRACE(o.what);
    EXPECT_NO_THROW(o.open(file_, front_));
  }
}

// The lock file's name is the program's, but what lies there may not be its
// file: a symbolic link to a user's file or a second name of one is never
// rewritten (its text would take the lock's lines) nor removed; the opening
// is refused with the text for what lies there, naming the lock file.
TEST_F(DatabaseNames, ALockFileNameThatIsNotTheProgramsOwnFileIsRefusedAndKept) {
  struct Case {
    const char* what;
    std::function<void(const std::string& lock, const std::string& users)> make;
    int number;
    std::string text;  // after the lock file's quoted name
  };
  const std::vector<Case> cases = {
      {"a symbolic link to a user's file",
       [](const std::string& lock, const std::string& users) { fs::create_symlink(users, lock); }, err::SymbolicLink,
       "' является символической ссылкой и не может быть изменен. Удалите ссылку и повторите попытку."},
      {"a second name of a user's file",
       [](const std::string& lock, const std::string& users) { fs::create_hard_link(users, lock); }, err::SeveralNames,
       "' имеет несколько имен (жесткие ссылки) и не может быть изменен: он принадлежит не только этой базе "
       "данных. Удалите его и повторите попытку."},
  };
  const std::string lock = LockFilePath(file_), users = Folder("second") + "/notes.txt";
  const std::string bytes = Bytes(file_);
  // A link of the front end holds no lock file of the linked file.
  std::vector<Opening> openings = Openings();
  std::erase_if(openings, [](const Opening& o) { return std::string(o.what) == "a link of the front end"; });
  for (const Case& c : cases) {
    for (const Opening& o : openings) {
      SCOPED_TRACE(std::string(c.what) + ", " + o.what);
      fs::remove(lock);
      std::ofstream(users, std::ios::trunc) << "the user's own lines\n";
      c.make(lock, users);
      ExpectRefused([&] { o.open(file_, front_); }, c.number, "Файл блокировки базы данных '" + lock + c.text);
      EXPECT_FALSE(RemoveStaleLockFile(file_));
      EXPECT_EQ(Bytes(users), "the user's own lines\n");
      EXPECT_TRUE(fs::exists(fs::symlink_status(lock))) << "the name was removed";
      EXPECT_TRUE(Bytes(file_) == bytes) << "the file was written";
    }
  }
  // The program's own lock file again: the file opens.
  fs::remove(lock);
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.what);
    EXPECT_NO_THROW(o.open(file_, front_));
  }
}

// Every write of the layer at a name (the copy put back, a copy made from
// a closed or an open file, a copy begun beside the program, the list of
// copies, the files a compaction clears) where a link or a second name of
// a user's file lies: refused with a text that names the name, the user's
// file keeps every byte, the name stays as it was, and no copy is made.
TEST_F(DatabaseNames, EveryWriteOfTheLayerRefusesALinkOrASecondNameAtItsName) {
  const std::string users = Folder("second") + "/notes.txt";
  const std::string kept = Folder("second") + "/kept.qdx";
  const std::string copy = Folder("second") + "/Integrity.qdx";
  {
    Database db = Database::Open(file_, false, false, ";pwd=Ventrix");
    db.CopyTo(kept);
  }
  struct Way {
    const char* what;
    std::string name;                       // the name the write acts on
    std::function<void()> write;            // raises the refusal
    std::vector<std::string> notMade = {};  // what must not be there after it
  };
  const std::vector<Way> ways = {
      {"the copy put back over the data file", file_, [&] { RestoreDatabaseFile(kept, file_); }},
      {"the copy put back, the data file's log", file_ + "-wal", [&] { RestoreDatabaseFile(kept, file_); }},
      {"the copy put back, the data file's journal", file_ + "-journal", [&] { RestoreDatabaseFile(kept, file_); }},
      {"a copy of the closed file", copy, [&] { CopyDatabaseFile(file_, copy, ";pwd=Ventrix"); }, {copy + ".part"}},
      {"a copy of the closed file, the engine's journal beside its temporary file",
       copy + ".part-journal",
       [&] { CopyDatabaseFile(file_, copy, ";pwd=Ventrix"); },
       {copy + ".part"}},
      {"the list of the copies of the file",
       CopiesListPath(file_),
       [&] { CopyDatabaseFile(file_, copy, ";pwd=Ventrix"); },
       {copy, copy + ".part"}},
      {"a copy of the open file",
       copy,
       [&] {
         Database db = Database::Open(file_, false, false, ";pwd=Ventrix");
         db.CopyTo(copy);
       },
       {copy + ".part"}},
      {"a copy of the open file held alone, begun and finished",
       copy,
       [&] {
         Database db = Database::Open(file_, true, false, ";pwd=Ventrix");
         db.BeginCopyTo(copy, false).Finish();
       },
       {copy + ".part"}},
      {"the passing file of a compaction", copy,
       [&] {
         std::pair<std::string, int> refused;
         if (!RemoveDatabaseFiles(copy, &refused)) RaiseWriteFailure(refused.second, refused.first);
       }},
  };
  struct Name {
    const char* what;
    std::function<void(const std::string& name)> make;
    int error;  // the errno of the door's refusal
  };
  const std::vector<Name> names = {
      {"a link to a user's file", [&](const std::string& n) { fs::create_symlink(users, n); }, ELOOP},
      {"a link pointing nowhere", [&](const std::string& n) { fs::create_symlink(Folder("second") + "/gone", n); },
       ELOOP},
      {"a second name of a user's file", [&](const std::string& n) { fs::create_hard_link(users, n); }, EMLINK},
  };
  const std::string bytes = Bytes(file_);
  for (const Way& way : ways) {
    for (const Name& name : names) {
      SCOPED_TRACE(std::string(way.what) + ", " + name.what);
      std::ofstream(users, std::ios::trunc) << "the user's 33 bytes of own notes.";
      // The data file moved away, and the name put in its place.
      const std::string aside = Folder("first") + "/moved.qdx";
      if (way.name == file_) fs::rename(file_, aside);
      name.make(way.name);
      try {
        way.write();
        ADD_FAILURE() << "written";
      } catch (const DbError& e) {
        // The data file's own name has the opening's texts; any other is
        // the door's sentence, which names it.
        if (way.name == file_)
          EXPECT_EQ(e.Number(), name.error == ELOOP ? err::SymbolicLink : err::SeveralNames);
        else
          EXPECT_EQ(e.Number(), err::DiskOrNetwork);
        EXPECT_NE(e.Description().find("'" + way.name + "'"), std::string::npos) << e.Description();
      }
      EXPECT_EQ(Bytes(users), "the user's 33 bytes of own notes.");
      EXPECT_EQ(fs::symlink_status(way.name).type(),
                name.error == ELOOP ? fs::file_type::symlink : fs::file_type::regular);
      EXPECT_FALSE(fs::exists(Folder("second") + "/gone"));
      for (const std::string& path : way.notMade) EXPECT_FALSE(fs::exists(path)) << path;
      fs::remove(way.name);
      fs::remove(users);
      if (way.name == file_) fs::rename(aside, file_);
      EXPECT_TRUE(Bytes(file_) == bytes) << "the data file was written";
    }
  }
  // Plain names: each write is done.
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    EXPECT_NO_THROW(way.write());
    fs::remove(copy);
  }
  // A new database is not made through a link either.
  fs::create_symlink(Folder("second") + "/gone", copy);
  try {
    Database::Create(copy, ";pwd=Ventrix");
    ADD_FAILURE() << "made through the link";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Number(), err::SymbolicLink);
  }
  EXPECT_FALSE(fs::exists(Folder("second") + "/gone"));
}

// A link of the front end to a file that has gained a second name since it
// was made: the start attaches nothing through it (its table stays out of
// reach), and the file keeps every byte.
TEST_F(DatabaseNames, ALinkToAFileOfSeveralNamesAttachesNothing) {
  {
    Database front = Database::Open(front_, false, false, ";pwd=Ventrix");
    front.AppendTableDef({"ОБЪЕКТ", "MS Access;PWD=Ventrix;DATABASE=" + file_, "ОБЪЕКТ", 0, {}});
    EXPECT_EQ(front.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong(), 1);
  }
  fs::create_hard_link(file_, Folder("second") + "/Integrity.qdx");
  const std::string bytes = Bytes(file_);
  Database front = Database::Open(front_, false, false, ";pwd=Ventrix");
  EXPECT_FALSE(front.LinksReachable());
  try {
    front.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ");
    ADD_FAILURE() << "the linked table was read";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Number(), err::InputTableNotFound);
  }
  front.Close();
  EXPECT_TRUE(Bytes(file_) == bytes);
  EXPECT_EQ(Beside(file_), std::vector<std::string>{});
  EXPECT_EQ(Beside(Folder("second") + "/Integrity.qdx"), std::vector<std::string>{});
}

}  // namespace
}  // namespace vx::db
