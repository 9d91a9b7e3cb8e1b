// The roll-back to a kept copy that fails SQLite's check: it is never put
// over the data file. With the data file and the kept copy both damaged (a
// leaf of the journal, which the start does not read, lost in each), and
// with a kept copy that was whole when it was kept and was damaged on the
// disk since, the roll-back says that it was not made and why, the data
// file stays as it was (the site added since included), and the program
// goes on with both files open.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/connect_failures.h"
#include "damaged_pages.h"
#include "rollback_fixture.h"
#include "support/print_qstring.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;

class RollbackDamagedCopy : public testing::RollbackStart {
 protected:
  static void DamageTheJournal(const std::string& path) { testing::Damage(path, testing::LeafPage(path, "Journal")); }
};

TEST_F(RollbackDamagedCopy, IsNotPutOverTheDataFileAndTheUserIsToldWhy) {
  struct Case {
    const char* what;
    // Between the first start (which kept its copy) and the roll-back: the
    // program closed (and started again, the boxes of that start given),
    // or running on.
    bool startedAgain;
    std::function<void(const std::string& data, const std::string& copy)> damage;
    std::vector<QString> toldAtStart;
  };
  const std::vector<Case> cases = {
      {"the data file and the kept copy both damaged",
       true,
       [](const std::string& data, const std::string& copy) {
         DamageTheJournal(data);
         DamageTheJournal(copy);
       },
       {testing::DamagedText(kDamagedKeptCopyText)}},
      {"the kept copy damaged on the disk since it was kept",
       false,
       [](const std::string&, const std::string& copy) { DamageTheJournal(copy); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WithRows();
    ASSERT_EQ(Start(), std::vector<QString>{});
    AddSite("добавленный после запуска");
    if (c.startedAgain) {
      Closed();
      c.damage(DataPath(), CopyPath());
      EXPECT_EQ(Start(c.toldAtStart.size()), c.toldAtStart);
    } else {
      c.damage(DataPath(), CopyPath());
    }
    ASSERT_TRUE(testing::MenuEnabled("MService")) << "no roll-back to be asked for";
    ASSERT_NE(testing::LinesAsItStands(CopyPath(), "PRAGMA integrity_check"), "ok\n");
    const std::string kept = FileBytes(CopyPath());
    CloseConnections(Shared());  // what this start committed, in the file
    ASSERT_EQ(testing::SideFiles(DataPath()), std::vector<std::string>{});
    const std::string data = FileBytes(DataPath());
    ReopenConnections(Shared());

    const std::vector<QString> shown = RollBack();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], testing::kRollbackQuestion);
    const QString refused = shown[1];
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Откат изменений не выполнен! Сохраненная копия базы данных от ")))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral(" повреждена. Файл базы данных оставлен без изменений.")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QString::fromUtf8(kRollbackDoneText)));
    // The program goes on with both files open, the site added included.
    EXPECT_TRUE(BothOpen());
    EXPECT_TRUE(testing::MenuEnabled("MFindComponent"));
    EXPECT_EQ(Shared().LocalBase.FirstLong("SELECT Count(*) FROM ОБЪЕКТ"), kSites + 1);
    Closed();
    EXPECT_TRUE(FileBytes(DataPath()) == data) << "the data file was changed";
    EXPECT_TRUE(FileBytes(CopyPath()) == kept) << "the kept copy was changed";
    EXPECT_EQ(Sites(DataPath()), kSites + 1);
    EXPECT_EQ(RowsNamingNothing(DataPath()), 0);
    for (const char* left : {".part", ".unchecked"}) EXPECT_FALSE(fs::exists(CopyPath() + left)) << left;
    EXPECT_EQ(testing::SideFiles(DataPath()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vx::core
