// The record-node refresh of a panel with many keys: the nodes it leaves at
// a refreshed level (deleted, moved, renamed, blocked and new keys side by
// side, under the panel's keys and under a partition's) and what it asks of
// the database, which must not grow with the nodes a level holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shared_state.h"
#include "fixtures/statement_trace.h"
#include "tree/tree_engine.h"
#include "tree_fixture.h"

namespace vx::tree {
namespace {

using testing::Dump;
using testing::TreeDbTest;

class RefreshTest : public TreeDbTest {
 protected:
  void FullBuild() { RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, false); }
  void RefreshPanel(int panel) { RefreshTree(RefreshKind::Refresh, model::cls::Panel, panel, 1, 0, false); }

  // Keys `from` to `from + count - 1` (codes and numbers alike) of panel 1,
  // each linked to partition 1.
  void AddKeys(int from, int count) {
    db().BeginTrans();
    for (int k = from; k < from + count; ++k) {
      db().Execute(
          "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (?, 1, 1, 2, ?)",
          {k, k});
      db().Execute("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, ?)", {k});
    }
    db().CommitTrans();
  }

  // The statements a refresh of panel 1 runs, made after a write (a refresh
  // asked again with nothing changed is not made).
  int StatementsOfRefresh() {
    db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=ЗАПИСЬ WHERE КОД_ПРИБОРА=1");
    fixtures::StatementTrace trace(db());
    RefreshPanel(1);
    return trace.statements;
  }

  // The lines of the dump under a node, the node's own included.
  std::vector<std::string> Under(const std::string& key) {
    std::vector<std::string> out;
    std::size_t depth = std::string::npos;
    for (const std::string& line : Dump(tree())) {
      const std::size_t indent = line.find_first_not_of(' ');
      if (depth != std::string::npos && indent <= depth) break;
      if (depth == std::string::npos && line.compare(indent, key.size() + 1, key + " ") != 0) continue;
      if (depth == std::string::npos) depth = indent;
      out.push_back(line);
    }
    return out;
  }
};

// Under the panel's keys and under a partition's keys, the same refresh
// meets a key deleted, one moved to another panel, one renamed, one
// blocked, one unlinked from the partition and two new ones: the level
// shows exactly the keys that belong to it, with their texts and colours.
TEST_F(RefreshTest, ARefreshedLevelShowsExactlyItsRecordsAfterDeletesMovesRenamesAndAdditions) {
  AddKeys(10, 4);
  FullBuild();
  ASSERT_EQ(Under("J100000010000001").size(), 7u);
  ASSERT_EQ(Under("E1000000100000010000001").size(), 6u);

  Exec("DELETE FROM КЛЮЧИ WHERE КОД_КЛЮЧА=2");                          // deleted (it had no partition)
  Exec("DELETE FROM [Р-К] WHERE КОД_КЛЮЧА=10");                         // deleted with its link
  Exec("DELETE FROM КЛЮЧИ WHERE КОД_КЛЮЧА=10");                         //
  Exec("UPDATE КЛЮЧИ SET КОД_ПРИБОРА=2 WHERE КОД_КЛЮЧА=11");            // moved to panel 2
  Exec("DELETE FROM [Р-К] WHERE КОД_КЛЮЧА=11");                         //
  Exec("UPDATE КЛЮЧИ SET ХАРАКТЕРИСТИКА='Главный' WHERE КОД_КЛЮЧА=1");  // renamed
  Exec("UPDATE КЛЮЧИ SET БЛОКИРОВКА=True WHERE КОД_КЛЮЧА=12");          // blocked
  Exec("DELETE FROM [Р-К] WHERE КОД_КЛЮЧА=13");                         // unlinked from partition 1
  AddKeys(20, 2);                                                       // new
  RefreshPanel(1);

  EXPECT_EQ(Under("J100000010000001"), (std::vector<std::string>{
                                           "        J100000010000001 Ключи (5)",
                                           "          J2000000100000010000001 Ключ 1 Главный",
                                           "          J2000000100000010000012 Ключ 12 #808080",
                                           "          J2000000100000010000013 Ключ 13",
                                           "          J2000000100000010000020 Ключ 20",
                                           "          J2000000100000010000021 Ключ 21",
                                       }));
  EXPECT_EQ(Under("E1000000100000010000001"), (std::vector<std::string>{
                                                  "            E1000000100000010000001 Ключи (4)",
                                                  "              E20000001000000100000010000001 Ключ 1 Главный",
                                                  "              E20000001000000100000010000012 Ключ 12 #808080",
                                                  "              E20000001000000100000010000020 Ключ 20",
                                                  "              E20000001000000100000010000021 Ключ 21",
                                              }));
  // The whole panel is what a full build makes of the same rows (the key
  // moved to panel 2 is not under panel 2 until that one is refreshed).
  EXPECT_FALSE(tree().Contains("J2000000100000020000011"));
  const std::vector<std::string> refreshed = Under("B200000010000001");
  FullBuild();
  EXPECT_EQ(refreshed, Under("B200000010000001"));
}

// What a panel's refresh asks of the database does not grow with the keys
// it shows: whether a level's nodes still belong there is one read for the
// level, not one for each node.
TEST_F(RefreshTest, APanelsRefreshRunsAsManyStatementsForFortyKeysAsForFour) {
  AddKeys(10, 4);
  FullBuild();
  const int few = StatementsOfRefresh();
  AddKeys(100, 36);
  RefreshPanel(1);  // brings the new keys' nodes
  ASSERT_EQ(Under("J100000010000001").size(), 43u);
  ASSERT_EQ(Under("E1000000100000010000001").size(), 42u);
  EXPECT_EQ(StatementsOfRefresh(), few);
}

// A refresh asked again with nothing changed is not made; whatever could
// change its result has it made again: a row written through the
// program's connection or committed by another connection to the data
// file, a node changed, another selection, a different depth.
TEST_F(RefreshTest, ARefreshAskedAgainIsMadeOnlyWhenSomethingItReadsChanged) {
  AddKeys(10, 4);
  FullBuild();
  const auto reads = [this] {
    fixtures::StatementTrace trace(db());
    RefreshPanel(1);
    int statements = 0;
    for (const std::string& text : trace.texts)
      if (text.rfind("PRAGMA", 0) != 0) ++statements;
    return statements;
  };
  const QString key12 = "J2000000100000010000012";
  const auto colour = [&] { return tree().Node(key12)->ForeColor(); };
  RefreshPanel(1);
  EXPECT_EQ(reads(), 0);

  Exec("UPDATE КЛЮЧИ SET БЛОКИРОВКА=True WHERE КОД_КЛЮЧА=12");
  EXPECT_GT(reads(), 0);
  EXPECT_EQ(colour(), QColor(128, 128, 128));
  EXPECT_EQ(reads(), 0);

  {
    db::Database other = db::Database::Open(dataPath_, false, false, fixtures::ShippedConnect());
    other.Execute("UPDATE КЛЮЧИ SET БЛОКИРОВКА=False WHERE КОД_КЛЮЧА=12");
    other.Close();
  }
  EXPECT_GT(reads(), 0);
  EXPECT_EQ(colour(), QColor(0, 0, 0));

  tree().Node(key12)->SetForeColor(QColor(1, 2, 3));
  EXPECT_GT(reads(), 0);
  EXPECT_EQ(colour(), QColor(0, 0, 0));

  tree().Node("J100000010000001")->SetTag("x");
  EXPECT_GT(reads(), 0);

  core::Shared().CurrentSelection(model::sel::Code, model::cls::Zone) += 1;
  EXPECT_GT(reads(), 0);
  EXPECT_EQ(reads(), 0);

  RefreshTree(RefreshKind::Refresh, model::cls::Panel, 1, 1, 3, false);
  EXPECT_GT(reads(), 0) << "another depth came between";
}

// Among ten thousand nodes of a level, read at once, the stale ones go,
// the first and the last among them, and the rest stay.
TEST_F(RefreshTest, ALevelOfTenThousandNodesDropsExactlyItsStaleNodes) {
  db().BeginTrans();
  for (int k = 100; k < 10150; ++k)
    db().Execute(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (?, 1, 1, 2, ?)",
        {k, k});
  db().CommitTrans();
  FullBuild();
  ASSERT_EQ(tree().Node("J100000010000001")->Children(), 10052);
  Exec("DELETE FROM КЛЮЧИ WHERE КОД_КЛЮЧА IN (1, 5000, 10149)");
  RefreshPanel(1);
  EXPECT_EQ(tree().Node("J100000010000001")->Children(), 10049);
  for (const char* gone : {"J2000000100000010000001", "J2000000100000010005000", "J2000000100000010010149"})
    EXPECT_FALSE(tree().Contains(gone)) << gone;
  for (const char* kept : {"J2000000100000010000002", "J2000000100000010004999", "J2000000100000010010148"})
    EXPECT_TRUE(tree().Contains(kept)) << kept;
}

}  // namespace
}  // namespace vx::tree
