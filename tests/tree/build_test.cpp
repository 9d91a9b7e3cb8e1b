// The builder, the refresh entry and the record-node refresh on the shipped
// tree rows and a small configuration (tree_fixture.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "tree/tree_engine.h"
#include "tree_fixture.h"

namespace vx::tree {
namespace {

using testing::Dump;
using testing::Keys;
using testing::TreeDbTest;

// The whole component tree of the fixture, as a full build makes it.
// clang-format off
const std::vector<std::string> kFullTree = {
      "A1 Объекты *",
      "  A20000002 Администрация",
      "    B10000002 Приборы",
      "      B200000020000003 0005 Ольмин-100 #c00000",
      "        M100000020000003 Блоки",
      "        C100000020000003 Разделы",
      "        D100000020000003 Зоны",
      "        O100000020000003 Выходы",
      "        F100000020000003 Точки доступа",
      "        J100000020000003 Ключи (0)",
      "        H100000020000003 Модемы",
      "          H2000000200000030000001 Модем 1",
      "  A20000001 Склад",
      "    B10000001 Приборы",
      "      B200000010000001 0001 Велорит-16",
      "        M100000010000001 Блоки",
      "          M2000000100000010000001 01 ЦБ",
      "        C100000010000001 Разделы",
      "          C2000000100000010000001 Раздел 1 Периметр",
      "            E1000000100000010000001 Ключи (1)",
      "              E20000001000000100000010000001 Ключ 1",
      "        D100000010000001 Зоны",
      "          D2000000100000010000001 Зона 1",
      "          D2000000100000010000002 Зона 2 Склад ГСМ #0000a0",
      "        O100000010000001 Выходы",
      "        F100000010000001 Точки доступа",
      "        J100000010000001 Ключи (2)",
      "          J2000000100000010000001 Ключ 1",
      "          J2000000100000010000002 Ключ 2 #808080",
      "        H100000010000001 Модемы",
      "      B200000010000002 0002 Меркан-Л",
      "        M100000010000002 Блоки",
      "          M2000000100000020000002 01 ЦБ",
      "          M2000000100000020000003 02 БИУ",
      "          M2000000100000020000004 03 БР",
      "            N1000000100000020000004 Устройства",
      "              N20000001000000200000040000001 001 Дентар Сирена",
      "        C100000010000002 Разделы",
      "          C2000000100000020000002 Раздел 1",
      "            E1000000100000020000002 Ключи (0)",
      "        D100000010000002 Зоны",
      "        O100000010000002 Выходы",
      "          O2000000100000020000001 Выход 1",
      "        F100000010000002 Точки доступа",
      "          F2000000100000020000003 Точка доступа 1 Проходная",
      "            G1000000100000020000003 Ключи (1)",
      "              G20000001000000200000030000003 Ключ 1",
      "        J100000010000002 Ключи (1)",
      "          J2000000100000020000003 Ключ 1",
      "        H100000010000002 Модемы",
      "        S100000010000002 Сценарии",
      "          S2000000100000020000003 Зона оповещения",
      "            Y1000000100000020000003 Зоны реакции",
      "              Y20000001000000200000030000004 Зона реакции 1",
      "            K1000000100000020000003 Команды оператора",
      "              K20000001000000200000030000001 002 Пуск",
      "          S2000000100000020000004 Зона дымоудаления",
      "            Y1000000100000020000004 Зоны реакции",
      "            K1000000100000020000004 Команды оператора",
      "          S2000000100000020000005 Зона пожаротушения",
      "            Y1000000100000020000005 Зоны реакции",
      "            K1000000100000020000005 Команды оператора",
      "          S2000000100000020000006 Зона контроля доступа",
      "            Y1000000100000020000006 Зоны реакции",
      "            K1000000100000020000006 Команды оператора",
      "    P200000010000001 Охрана #0000a0",
      "      P200000010000002 Смена А #0000a0",
      "        Q2000000100000020000001 Иванов Иван Иванович"
};
// clang-format on

std::string KeyOf(const std::string& line) {
  // Example: for "    B10000002 Приборы", b is 4 and the key is "B10000002"; a line of only spaces
  // makes b npos, and substr throws std::out_of_range.
  const size_t b = line.find_first_not_of(' ');
  return line.substr(b, line.find(' ', b) - b);
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

class BuildTest : public TreeDbTest {
 protected:
  // Class 0 and record 0 with tree 1: the build of the whole tree that kFullTree pins.
  void FullBuild() { RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, false); }
  void Shell() {
    // The flag is cleared afterwards so that later refreshes in the same test build in full.
    State().InitialTreeLoad = true;
    RefreshTree(RefreshKind::Insert, 0, 0, 0, 0, false);
    State().InitialTreeLoad = false;
  }
  // What the tree window does when a "NoLoaded" site is opened.
  void OpenSite(int site) {
    RefreshTree(RefreshKind::Refresh, model::cls::Site, site, 1, 0, false);
    // A site's key is "A2" followed by its code as FormatNodeCode pads it, "A20000001" for site 1;
    // clearing the tag marks the site as opened, as the window does.
    tree().Node(QString::fromStdString("A2" + FormatNodeCode(site)))->SetTag(QString());
  }
  // Sets row 0 of the shared selection for `cls` to `code`, as a choice in the window would before
  // a refresh.
  void Select(int cls, int code) { core::Shared().CurrentSelection(0, cls) = code; }
};

TEST_F(BuildTest, AFullBuildGivesEveryNodeWithItsKeyTextOrderColourAndTag) {
  // Created before the build, so any message box the build shows is caught; none is expected.
  ui::MessageBoxScript boxes;
  FullBuild();
  EXPECT_EQ(Dump(tree()), kFullTree);
  EXPECT_TRUE(boxes.Texts().empty());
}

// A built tree draws its lines: the dotted line that joins the two sites
// under the root runs through the top of the second site's row, beside the
// node's own sign (which sits in the middle of the row).
TEST_F(BuildTest, ABuiltTreeDrawsItsLines) {
  FullBuild();
  // The tree must be shown and its events processed before grab yields pixels of the drawn rows.
  tree().show();
  QApplication::processEvents();
  tree().Node("A20000001")->EnsureVisible();
  QApplication::processEvents();
  const QImage image = tree().viewport()->grab().toImage();
  const QColor base = tree().palette().color(QPalette::Base);
  const QRect second = tree().NodeRect(tree().Node("A20000001"));
  // Half an indentation left of the row: with a row starting at x 40 and an indentation of 20, x
  // is 30 and columns 29 to 31 are probed.
  const int x = second.left() - tree().indentation() / 2;
  ASSERT_TRUE(second.isValid());
  ASSERT_GT(x, 0);
  int marked = 0;
  // Only the top four pixel rows are probed, above the sign in the middle of the row, so a mark
  // there comes from the line joining the sites.
  for (int dx = -1; dx <= 1; ++dx)
    for (int y = second.top(); y < second.top() + 4; ++y)
      if (image.pixelColor(x + dx, y) != base) ++marked;
  EXPECT_GT(marked, 0) << "no line at x " << x << " above the middle of the row";
}

TEST_F(BuildTest, TheStartUpShellHoldsTheSitesEachWithItsFirstGroupNode) {
  // In the shell each site has only its first group node and the NoLoaded tag.
  Shell();
  EXPECT_EQ(Dump(tree()), (std::vector<std::string>{
                              "A1 Объекты *",
                              "  A20000002 Администрация [NoLoaded]",
                              "    B10000002 Приборы",
                              "  A20000001 Склад [NoLoaded]",
                              "    B10000001 Приборы",
                          }));
}

TEST_F(BuildTest, OpeningANoLoadedSiteBuildsItsSubtreeWithSuspendedKeyGroups) {
  Shell();
  OpenSite(1);
  // Everything of the full build under site 1, except that each key group
  // (suspended) holds only its first key and carries the tag.
  auto site1 = [](const std::vector<std::string>& dump) {
    std::vector<std::string> out;
    for (const auto& line : dump) {
      const std::string key = KeyOf(line);
      // The seven characters after the class letter and level digit hold the site's code:
      // "D2000000100000010000002" gives "0000001" and is kept, while 9-character keys such as
      // "A20000001" and "B10000001" are left out.
      if (key.size() > 9 && key.substr(2, 7) == "0000001") out.push_back(line);
    }
    return out;
  };
  std::vector<std::string> want;
  for (const auto& line : site1(kFullTree)) {
    const std::string key = KeyOf(line);
    // Panel 1's second key is absent after the opening, since a suspended group holds only its
    // first key.
    if (key == "J2000000100000010000002") continue;
    // A key group node has J, E or G followed by '1', for instance "J100000010000001".
    const bool keyGroup = (key[0] == 'J' || key[0] == 'E' || key[0] == 'G') && key[1] == '1';
    want.push_back(keyGroup ? line + " [Suspended]" : line);
  }
  EXPECT_EQ(site1(Dump(tree())), want);
  EXPECT_EQ(tree().Node("A20000002")->Tag(), kTagNoLoaded);  // site 2 is still a shell
  EXPECT_EQ(tree().Node("A20000002")->Children(), 1);
}

TEST_F(BuildTest, InsertRefreshAndRemoveKeepTheRestOfTheTreeItsExpansionAndSelection) {
  FullBuild();
  // The expansion and the selection are set away from the new zone, so the checks afterwards show
  // both kept across the insert and the remove.
  tree().Node("D100000010000001")->SetExpanded(true);
  tree().SetSelectedNode(tree().Node("O2000000100000020000001"));
  const auto before = Dump(tree());

  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (3, 1, 1, 1, 1, 3)");
  Select(model::cls::Site, 1);
  Select(model::cls::Panel, 1);
  // Made with site 1 and panel 1 selected; the expected dump puts the new node right after zone
  // 2's.
  RefreshTree(RefreshKind::Insert, model::cls::Zone, 3, 1, 0, false);
  std::vector<std::string> expected = before;
  expected.insert(
      std::find(expected.begin(), expected.end(), "          D2000000100000010000002 Зона 2 Склад ГСМ #0000a0") + 1,
      "          D2000000100000010000003 Зона 3");
  EXPECT_EQ(Dump(tree()), expected);
  EXPECT_EQ(core::Shared().CurrentSelection(0, model::cls::Panel), 1);  // given back

  Exec("UPDATE ЗОНА SET ХАРАКТЕРИСТИКА='Ворота' WHERE КОД_ЗОНЫ=3");
  // The refresh re-reads the row, so the node's text takes the new characteristic.
  RefreshTree(RefreshKind::Refresh, model::cls::Zone, 3, 1, 0, false);
  EXPECT_EQ(tree().Node("D2000000100000010000003")->Text(), QStringLiteral("Зона 3 Ворота"));

  Select(model::cls::Zone, 3);
  // Removing zone 3 gives back exactly the dump from before the insert.
  RefreshTree(RefreshKind::Remove, model::cls::Zone, 3, 1, 0, false);
  EXPECT_EQ(Dump(tree()), before);
  EXPECT_TRUE(tree().Node("D100000010000001")->Expanded());
  EXPECT_EQ(tree().SelectedNode()->Key(), QStringLiteral("O2000000100000020000001"));
}

// The tree reads under a transaction of its own only when the caller has
// none: a build or refresh leaves no transaction open, even when it fails,
// and inside the caller's transaction it sees the caller's rows and leaves
// the transaction to the caller, who can still undo them.
TEST_F(BuildTest, TheTreeReadsInsideTheCallersTransactionAndLeavesNoneOfItsOwn) {
  FullBuild();
  EXPECT_FALSE(db().InTransaction());
  // A build of tree 28 throws DbError; the checks on either side show that neither a success nor a
  // failure leaves a transaction open.
  EXPECT_THROW(RefreshTree(RefreshKind::Insert, 0, 0, 28, 0, false), db::DbError);
  EXPECT_FALSE(db().InTransaction());

  db().BeginTrans();
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (3, 1, 1, 1, 1, 3)");
  Select(model::cls::Site, 1);
  Select(model::cls::Panel, 1);
  RefreshTree(RefreshKind::Insert, model::cls::Zone, 3, 1, 0, false);
  EXPECT_NE(tree().Find(QStringLiteral("D2000000100000010000003")), nullptr);
  ASSERT_TRUE(db().InTransaction());
  // The rollback still undoes the insert the tree read, so the tree left the transaction to its
  // caller.
  db().Rollback();
  EXPECT_EQ(db().OpenRecordset("SELECT Count(*) FROM ЗОНА WHERE КОД_ЗОНЫ=3")[0].ToLong(), 0);
}

TEST_F(BuildTest, RefreshingAPanelAddsNewPartsAndDropsThoseDeletedOrMoved) {
  FullBuild();
  // Three changes to panel 1: key 2 deleted, zone 2 moved to panel 2, output 2 added; a single
  // refresh of panel 1 has to show all three.
  Exec("DELETE FROM КЛЮЧИ WHERE КОД_КЛЮЧА=2");
  Exec("UPDATE ЗОНА SET КОД_ПРИБОРА=2 WHERE КОД_ЗОНЫ=2");  // moved to the other panel
  Exec(
      "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) "
      "VALUES (2, 1, 1, 1, 1, 4)");
  RefreshTree(RefreshKind::Refresh, model::cls::Panel, 1, 1, 0, false);
  auto keys = Keys(tree());
  EXPECT_FALSE(Contains(keys, "J2000000100000010000002"));
  EXPECT_FALSE(Contains(keys, "D2000000100000010000002"));
  EXPECT_TRUE(Contains(keys, "O2000000100000010000002"));
  EXPECT_TRUE(Contains(keys, "J2000000100000010000001"));
  EXPECT_EQ(tree().Node("J100000010000001")->Text(), QStringLiteral("Ключи (1)"));  // the header is read again
  // Until panel 2 is refreshed, the moved zone shows under neither panel.
  EXPECT_FALSE(Contains(keys, "D2000000100000020000002"));                          // panel 2 not refreshed yet
  RefreshTree(RefreshKind::Refresh, model::cls::Panel, 2, 1, 0, false);
  EXPECT_TRUE(Contains(Keys(tree()), "D2000000100000020000002"));
}

TEST_F(BuildTest, AClassWhoseInitialConditionNoLongerHoldsLosesItsGroup) {
  FullBuild();
  ASSERT_TRUE(tree().Contains("N1000000100000020000004"));
  // The block's type changes, so the initial condition of the devices' group no longer holds for
  // block 4.
  Exec("UPDATE БЛОК SET КОД_ТБ=10 WHERE КОД_БЛОКА=4");  // no longer a relay block
  RefreshTree(RefreshKind::Refresh, model::cls::Panel, 2, 1, 0, false);
  EXPECT_FALSE(tree().Contains("N1000000100000020000004"));
  EXPECT_FALSE(tree().Contains("N20000001000000200000040000001"));
  EXPECT_TRUE(tree().Contains("M2000000100000020000004"));
}

TEST_F(BuildTest, OneRecordRunsUnderASiteNotLoadedYetChangeNothing) {
  Shell();
  const auto before = Dump(tree());
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (3, 1, 1, 1, 1, 3)");
  Select(model::cls::Site, 1);
  Select(model::cls::Panel, 1);
  Select(model::cls::Zone, 3);
  // Each of the three kinds runs for a zone under site 1, which is still a shell, and none of them
  // changes the dump.
  for (RefreshKind execute : {RefreshKind::Insert, RefreshKind::Refresh, RefreshKind::Remove})
    RefreshTree(execute, model::cls::Zone, 3, 1, 0, false);
  EXPECT_EQ(Dump(tree()), before);
}

TEST_F(BuildTest, ANewSiteTakesItsPlaceInTheAlphabeticalOrder) {
  FullBuild();
  Exec("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (3, 1, 30, 'База')");
  RefreshTree(RefreshKind::Insert, model::cls::Site, 3, 1, 0, false);
  std::vector<QString> sites;
  // The sites' texts in child order: the new "База" lands between the two.
  for (ui::TreeNode* n : tree().Node("A1")->ChildNodes()) sites.push_back(n->Text());
  EXPECT_EQ(sites,
            (std::vector<QString>{QStringLiteral("Администрация"), QStringLiteral("База"), QStringLiteral("Склад")}));
  EXPECT_TRUE(tree().Contains("B10000003"));
}

TEST_F(BuildTest, InsertingARecordThatHasItsNodeShowsTheKeyNotUniqueMessage) {
  FullBuild();
  ui::MessageBoxScript boxes;
  Select(model::cls::Site, 1);
  Select(model::cls::Panel, 1);
  // Zone 1 already has its node, so the insert shows one message and leaves the tree as built.
  RefreshTree(RefreshKind::Insert, model::cls::Zone, 1, 1, 0, false);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], QStringLiteral("Ошибка!   Ключ не уникален в коллекции\r\nD  1"));
  EXPECT_EQ(Dump(tree()), kFullTree);
}

TEST_F(BuildTest, BadArgumentsAreRefusedWithTheFourNumbers) {
  FullBuild();
  struct Case {
    int execute, cls, record, tree;
    const char* text;
  };
  // Three combinations the refresh refuses; each message lists all four numbers exactly as they
  // were passed.
  const Case cases[] = {
      {2, 0, 5, 1, "Ошибка ввода параметров: \r\nExecute=2\r\nClass=0\r\nID=5\r\nTree=1"},
      {3, 4, 0, 1, "Ошибка ввода параметров: \r\nExecute=3\r\nClass=4\r\nID=0\r\nTree=1"},
      {7, 4, 5, 0, "Ошибка ввода параметров: \r\nExecute=7\r\nClass=4\r\nID=5\r\nTree=0"},
  };
  for (const Case& c : cases) {
    ui::MessageBoxScript boxes;
    // Set before each call, so the check below shows that a refused call leaves the selection
    // alone.
    Select(model::cls::Zone, 42);
    RefreshTree(static_cast<RefreshKind>(c.execute), c.cls, c.record, c.tree, 0, false);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], QString::fromUtf8(c.text));
    EXPECT_EQ(core::Shared().CurrentSelection(0, model::cls::Zone), 42);
  }
  EXPECT_EQ(Dump(tree()), kFullTree);
}

TEST_F(BuildTest, ARefreshThatFailsLeavesTheSelectionAsItWas) {
  FullBuild();
  Select(model::cls::Site, 1);
  Select(model::cls::Panel, 1);
  Select(model::cls::Zone, 2);
  // The whole selection is copied so that every class's rows can be compared after the failure.
  const model::SelectionArray before = core::Shared().CurrentSelection;
  const int classBefore = core::Shared().CurrentClassId;
  // The fixture's tree has no zone 999, and the refresh throws.
  EXPECT_ANY_THROW(RefreshTree(RefreshKind::Refresh, model::cls::Zone, 999, 1, 0, false));
  // Rows 0 to 2 of every class up to Zone must match the copy.
  for (int c = 1; c <= model::cls::Zone; ++c)
    for (int row = 0; row < 3; ++row) EXPECT_EQ(core::Shared().CurrentSelection(row, c), before(row, c)) << c;
  EXPECT_EQ(core::Shared().CurrentClassId, classBefore);
  EXPECT_EQ(Dump(tree()), kFullTree);
}

TEST_F(BuildTest, RemoveTreeNodeLeavesTheTopGroupAndUnknownKeysAlone) {
  FullBuild();
  // RemoveTreeNode works on State().CurrentTree, so it is pointed at the fixture's tree first.
  State().CurrentTree = &tree();
  // The root, a key with no node and a key of an unknown class each leave the tree as it was.
  RemoveTreeNode("A1");
  RemoveTreeNode("D2000000100000019999999");
  RemoveTreeNode("X2000000100000010000001");
  EXPECT_EQ(Dump(tree()), kFullTree);
  // Removing a panel's node takes its whole subtree, key groups included, and leaves the other
  // panel in place.
  RemoveTreeNode("B200000010000001");
  EXPECT_FALSE(tree().Contains("B200000010000001"));
  EXPECT_FALSE(tree().Contains("J2000000100000010000001"));
  EXPECT_TRUE(tree().Contains("B200000010000002"));
}

// Metadata rows in error: each failing class node gives the builder's
// message once, and the other class nodes still build.
TEST_F(BuildTest, AMalformedConditionOrColourIsReportedAndTheRestOfTheTreeBuilds) {
  // Four classes broken one way each: the zones' condition, the outputs' colour, the devices'
  // initial condition and the modems' header.
  Exec("UPDATE ClassesTree SET Condition='НЕТ_ТАКОГО_ПОЛЯ=1' WHERE ID='D'");
  Exec("UPDATE ClassesTree SET ChoiseColor='''12''' WHERE ID='O'");
  Exec("UPDATE ClassesTree SET InitialCondition='SELECT НЕТ_ПОЛЯ FROM БЛОК' WHERE ID='N'");
  Exec("UPDATE ClassesTree SET ChoiseHeader='#{SELECT Nothing FROM НетТаблицы}' WHERE ID='H'");
  ui::MessageBoxScript boxes;
  FullBuild();
  std::vector<QString> tails;
  for (const QString& t : boxes.Texts()) {
    EXPECT_TRUE(t.startsWith(QStringLiteral("Ошибка!   "))) << t.toStdString();
    tails.push_back(t.mid(t.indexOf(QStringLiteral("\r\n")) + 2));
  }
  // One message per class node in error, naming its letter and the parent.
  EXPECT_EQ(tails, (std::vector<QString>{QStringLiteral("N  1"), QStringLiteral("D  1"), QStringLiteral("O  2")}));
  // The outputs stand with the tree's colour; zones have their groups but
  // no records; devices are left out; the modems' header is empty and bold.
  EXPECT_FALSE(tree().Node("O2000000100000020000001")->ForeColor().isValid());
  EXPECT_EQ(tree().Node("D100000010000001")->Children(), 0);
  EXPECT_FALSE(tree().Contains("N1000000100000020000004"));
  EXPECT_EQ(tree().Node("H100000020000003")->Text(), QString());
  EXPECT_TRUE(tree().Node("H100000020000003")->Bold());
  // Nodes of the classes without an error still stand, under each kind of parent.
  for (const char* key : {"J2000000100000010000002", "K20000001000000200000030000001", "Q2000000100000020000001",
                          "H2000000200000030000001", "G20000001000000200000030000003"})
    EXPECT_TRUE(tree().Contains(key)) << key;
}

TEST_F(BuildTest, ACodeOfEightDigitsNamesNoOtherRecordsNode) {
  Exec(
      "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (10000001, 1, 99, "
      "'Большой')");
  ui::MessageBoxScript boxes;
  FullBuild();
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("10000001"))) << boxes.Texts()[0].toStdString();
  // Site 1 keeps its own text, so the eight-digit code neither got a node of its own nor took over
  // A20000001.
  EXPECT_EQ(tree().Node("A20000001")->Text(), QStringLiteral("Склад"));
  EXPECT_EQ(Dump(tree()), kFullTree);
}

// ------------------------------------------------------------------------
// Where the build and the refresh walk the metadata differently: each of
// these pins one difference that the shared level walk keeps on purpose.

// Tree 1's query with one change of its text.
std::string Tree1With(const std::string& from, const std::string& to) {
  std::string sql = kTree1Sql;
  // Only the first occurrence is replaced; a `from` that is not in the query makes find return
  // npos, and replace then throws std::out_of_range.
  sql.replace(sql.find(from), from.size(), to);
  return sql;
}

TEST_F(BuildTest, TheBuildTakesAClassFromClassesTreeAndTheRefreshFromTheTreeQuery) {
  // A tree query whose rows say tree 2: ClassesTree still knows them as
  // tree 1's.
  db().CreateQueryDef("TreeElsewhere", Tree1With("Class.*,TreeID,", "Class.*,2 AS TreeID,"));
  State().TreeQueries[1] = "TreeElsewhere";
  ui::MessageBoxScript boxes;
  FullBuild();
  EXPECT_EQ(Dump(tree()), kFullTree);
  EXPECT_TRUE(boxes.Texts().empty());

  RefreshTree(RefreshKind::Refresh, model::cls::Panel, 1, 1, 0, false);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  // The message ends with the panels' class letter and parent, "B  1", and the tree is left as it
  // was built.
  EXPECT_TRUE(boxes.Texts()[0].endsWith(QStringLiteral("\r\nB  1"))) << boxes.Texts()[0].toStdString();
  EXPECT_EQ(Dump(tree()), kFullTree);
}

TEST_F(BuildTest, TheBuildOrdersClassNodesByNumberAndTheRefreshTakesTheTreeQuerysOrder) {
  db().CreateQueryDef("TreeBackwards", Tree1With("ORDER BY Number", "ORDER BY Number DESC"));
  struct Case {
    const char* query;
    std::vector<std::string> panelGroups;  // after the refresh gives back the first three
  };
  const Case cases[] = {
      {kTree1Name, {"O1", "F1", "J1", "H1", "M1", "C1", "D1"}},
      {"TreeBackwards", {"O1", "F1", "J1", "H1", "D1", "C1", "M1"}},
  };
  for (const Case& c : cases) {
    State().TreeQueries[1] = c.query;
    // Each case starts from a fresh full build, which matches kFullTree whatever order the query
    // gives.
    FullBuild();
    EXPECT_EQ(Dump(tree()), kFullTree) << c.query;
    State().CurrentTree = &tree();
    // The three groups are removed so the refresh must add them back after the groups that are
    // left; their order then shows which order the refresh follows: M, C, D for tree 1's query and
    // D, C, M for the reversed one.
    for (const char* key : {"M100000010000001", "C100000010000001", "D100000010000001"}) RemoveTreeNode(key);
    RefreshTree(RefreshKind::Refresh, model::cls::Panel, 1, 1, 0, false);
    std::vector<std::string> groups;
    for (ui::TreeNode* n : tree().Node("B200000010000001")->ChildNodes())
      groups.push_back(n->Key().toStdString().substr(0, 2));
    EXPECT_EQ(groups, c.panelGroups) << c.query;
  }
}

TEST_F(BuildTest, ARecordWhoseTextIsNullIsLeftOutByTheBuildAndKeepsItsNodeInARefresh) {
  FullBuild();
  // The zones' description becomes the literal text Null for both the refresh and the build that
  // follow.
  Exec("UPDATE ClassesTree SET Description='Null' WHERE ID='D'");
  ui::MessageBoxScript boxes;
  RefreshTree(RefreshKind::Refresh, model::cls::Panel, 1, 1, 0, false);
  // The zones' nodes stand as they were.
  EXPECT_EQ(tree().Node("D2000000100000010000001")->Text(), QStringLiteral("Зона 1"));
  EXPECT_EQ(tree().Node("D2000000100000010000002")->Text(), QStringLiteral("Зона 2 Склад ГСМ"));
  // The full build then leaves the zones out: their group is empty, while other classes, such as
  // the keys, still build.
  FullBuild();
  EXPECT_EQ(tree().Node("D100000010000001")->Children(), 0);
  EXPECT_TRUE(tree().Contains("J2000000100000010000002"));
  // Two messages in all across the refresh and the build, each naming the zones' class and parent
  // 1.
  ASSERT_EQ(boxes.Texts().size(), 2u);
  for (const QString& text : boxes.Texts())
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nD  1"))) << text.toStdString();
}

}  // namespace
}  // namespace vx::tree
