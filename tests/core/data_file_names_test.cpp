// A start whose data file or front end is reached by a name that is not the
// file's only one: two program folders whose DL/Integrity.qdx are one file
// (a hard link), or a DL/Integrity.qdx or DL/LocalBase.qdx that is a
// symbolic link. The log of a database lies beside the name it is opened by:
// two folders would each keep their own, and the start of one would write
// its stale log over what the other committed, with no word and a file that
// passes SQLite's check. Each such start is refused with one box that says
// what is wrong and what to do, and the file keeps every byte, with nothing
// left beside any of its names.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/data_files.h"
#include "program_start_fixture.h"
#include "support/print_qstring.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::LinesAsItStands;
using testing::SideFiles;

constexpr int kSites = 150;

QString SeveralNamesBox(const std::string& path) {
  return QStringLiteral("Ошибка открытия базы данных! \nФайл базы данных '") + QString::fromStdString(path) +
         QStringLiteral(
             "' имеет несколько имен (жесткие ссылки) и не может быть открыт: изменения, сделанные в нем под одним "
             "именем, теряются при открытии его под другим. Оставьте у файла одно имя (удалите лишние ссылки или "
             "замените их копиями файла) и повторите попытку.");
}

QString SymbolicLinkBox(const std::string& path) {
  return QStringLiteral("Ошибка открытия базы данных! \nФайл базы данных '") + QString::fromStdString(path) +
         QStringLiteral(
             "' является символической ссылкой и не может быть открыт. Поместите на место ссылки сам файл базы "
             "данных и повторите попытку.");
}

class DataFileNames : public testing::ProgramStart {
 protected:
  // A second program folder beside the first, with a front end of its own.
  std::string Second() const { return dir_.path().toStdString() + "/second"; }
  std::string SecondData() const { return Second() + "/DL/Integrity.qdx"; }
  void MakeSecondFolder() {
    fs::create_directories(Second() + "/DL");
    vx::fixtures::CopyShipped("LocalBase.qdx", Second() + "/DL/LocalBase.qdx");
  }
  // The boxes of a start of the program in `folder`.
  std::vector<QString> StartIn(const std::string& folder) {
    const std::string first = folder_;
    folder_ = folder;
    std::vector<QString> shown = Start();
    Closed();
    folder_ = first;
    return shown;
  }
  // The sites named `name` in the file as it stands: "1\n" for one.
  std::string Named(const std::string& path, const char* name) const {
    return LinesAsItStands(path, "SELECT Count(*) FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = '" + std::string(name) + "'");
  }
};

// Each way a name may lead to a file the start takes, and the plain files:
// the boxes of each start, and every refused file as it was.
TEST_F(DataFileNames, ANameThatIsNotTheFilesOnlyOneIsRefusedWithItsCauseAndNothingWritten) {
  const std::string elsewhere = dir_.path().toStdString() + "/elsewhere";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::vector<std::string> folders;  // the program folders started, in order
    std::vector<QString> boxes;        // the boxes of each start, one after another
    std::vector<std::string> names;    // every name of the refused file; the first is the file itself
  };
  const std::vector<Case> cases = {
      {"the data file of two program folders (a hard link)",
       [&] {
         MakeSecondFolder();
         fs::create_hard_link(DataPath(), SecondData());
       },
       {folder_, Second()},
       {SeveralNamesBox(DataPath()), SeveralNamesBox(SecondData())},
       {DataPath(), SecondData()}},
      {"the data file, a symbolic link",
       [&] {
         fs::rename(DataPath(), elsewhere + "/Integrity.qdx");
         fs::create_symlink(elsewhere + "/Integrity.qdx", DataPath());
       },
       {folder_},
       {SymbolicLinkBox(DataPath())},
       {elsewhere + "/Integrity.qdx", DataPath()}},
      {"the front end, a symbolic link",
       [&] {
         fs::rename(FrontPath(), elsewhere + "/LocalBase.qdx");
         fs::create_symlink(elsewhere + "/LocalBase.qdx", FrontPath());
       },
       {folder_},
       {SymbolicLinkBox(FrontPath())},
       {elsewhere + "/LocalBase.qdx", FrontPath()}},
      {"the front end of two program folders (a hard link)",
       [&] {
         fs::create_directories(Second() + "/DL");
         fs::copy_file(DataPath(), SecondData());
         fs::create_hard_link(FrontPath(), Second() + "/DL/LocalBase.qdx");
       },
       {folder_, Second()},
       {SeveralNamesBox(FrontPath()), SeveralNamesBox(Second() + "/DL/LocalBase.qdx")},
       {FrontPath(), Second() + "/DL/LocalBase.qdx"}},
      {"plain files", [] {}, {folder_}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Dl());
    fs::remove_all(Second());
    fs::remove_all(elsewhere);
    fs::create_directories(Dl());
    fs::create_directories(elsewhere);
    MakeFilledDataFile(kSites, 20);
    c.make();
    const std::string bytes = c.names.empty() ? std::string() : FileBytes(c.names.front());
    std::vector<QString> shown;
    for (const std::string& folder : c.folders)
      for (const QString& box : StartIn(folder)) shown.push_back(box);
    EXPECT_EQ(shown, c.boxes);
    for (const std::string& name : c.names) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(FileBytes(name) == bytes) << "the refused file was written";
      EXPECT_EQ(SideFiles(name), std::vector<std::string>{});
    }
  }
  // The plain files were taken: the start connected and kept its copy.
  EXPECT_EQ(Sites(CopyPath()), kSites);
}

// The loss itself: the first folder's program runs and ends; the second
// folder's program commits a site and is killed (its log of committed
// changes lies beside its name); the first folder's program runs again and
// commits a site; then the second folder starts. Taken under both names,
// the second start writes its stale log over the file: the first folder's
// site is gone, without a word, the file passing SQLite's check. Refused,
// no start writes anything, the stale log included.
TEST_F(DataFileNames, TheSecondFoldersStaleLogNeverTakesWhatTheFirstCommitted) {
  MakeFilledDataFile(kSites, 20);
  MakeSecondFolder();
  fs::create_hard_link(DataPath(), SecondData());
  const std::string bytes = FileBytes(DataPath());
  const std::vector<QString> firstRun = Start();
  Closed();
  testing::LeaveInLog(SecondData(), "INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (900, 'Из второй папки')");
  const std::string staleLog = FileBytes(SecondData() + "-wal");

  const std::vector<QString> secondRun = Start();
  bool committed = false;
  if (Shared().IntegrityBase.IsOpen()) {
    Shared().IntegrityBase.Execute("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (901, 'Из первой папки')");
    committed = true;
  }
  Closed();
  if (committed) ASSERT_EQ(Named(DataPath(), "Из первой папки"), "1\n");
  const std::vector<QString> secondFolder = StartIn(Second());

  if (committed) EXPECT_EQ(Named(DataPath(), "Из первой папки"), "1\n") << "the first folder's committed site is lost";
  EXPECT_EQ(LinesAsItStands(DataPath(), "PRAGMA integrity_check"), "ok\n");
  const std::vector<QString> refused = {SeveralNamesBox(DataPath())};
  EXPECT_EQ(firstRun, refused);
  EXPECT_EQ(secondRun, refused);
  EXPECT_EQ(secondFolder, std::vector<QString>{SeveralNamesBox(SecondData())});
  EXPECT_TRUE(FileBytes(DataPath()) == bytes) << "the file was written";
  EXPECT_EQ(SideFiles(DataPath()), std::vector<std::string>{});
  EXPECT_TRUE(FileBytes(SecondData() + "-wal") == staleLog) << "the stale log was written or removed";
}

}  // namespace
}  // namespace vx::core
