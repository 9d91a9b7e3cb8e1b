// The key-copy window's two trees on a file that holds other panels: the
// nodes they show are the nodes the window's reads of before showed (panel
// by panel, through the link table and the partitions of the whole file),
// and the source panel's levels cost as much beside many other panels as
// beside a few.
#include <gtest/gtest.h>

#include <QPushButton>
#include <map>
#include <string>
#include <vector>

#include "editors/fcopykey.h"
#include "editors/panel_parts_fixture.h"
#include "fixtures/other_panels.h"
#include "platform/ui/tree_view.h"

namespace vx::editors {
namespace {

namespace cls = model::cls;

// The window's saved queries as they were before its reads were led by the
// source panel's and the listed panels' own rows: the partitions and access
// points of the source panel by their code among every link of the file,
// the other panels by their code among every partition of the file, and
// each listed panel's partitions read by the tree engine below its node.
std::string KeyTreeOfBefore(std::int32_t source) {
  return "SELECT  Class.*, 1 as TreeID, NodeID, ID, Number,"
         " Switch(ID='B',1,ID='C',2,ID='E',3,ID='F',2,ID='G',3)as CLevel, Kin, Name, '0' as InitialCondition, "
         " Switch(ID='B','КОД_ПРИБОРА=" +
         std::to_string(source) +
         "',"
         "ID='C','КОД_ТИПА_РАЗДЕЛА=1 AND КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM [Р-К])',"
         "ID='E','#КОД_ТИПА_КЛЮЧА=2 AND (КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К]  WHERE КОД_РАЗДЕЛА=?0300)) AND "
         "((?0201=10 AND НОМЕР_КЛЮЧА<256) OR ?0201<>10)',"
         "ID='F','КОД_ТИПА_РАЗДЕЛА=2 AND КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM [Р-К])',"
         "ID='G','#КОД_ТИПА_КЛЮЧА=3 AND (КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К]  WHERE КОД_РАЗДЕЛА=?2000))') "
         "as Condition, Sorted, Description,"
         " Switch(ID='B',True,ID='C',False,ID='E',False,ID='F',False,ID='G',False) as Grouping,"
         " ChoiseHeader, ChoiseColor, IIF(Class.ClassId=7,True,False) as Selected, Suspended "
         " FROM Class INNER JOIN ClassesTree ON Class.ClassID = ClassesTree.ClassID "
         " WHERE ClassesTree.TreeID IN(1) AND Class.ClassID IN (0,2,3,7,20) and  ClassesTree.ID NOT IN('J')"
         " ORDER BY Number";
}

std::string PartTreeOfBefore(std::int32_t source) {
  return "SELECT  Class.*, 1 as TreeID, NodeID, ID, Number, Switch(ID='B',1,ID='C',2) as CLevel,"
         " Switch(ID='B','Z',ID='C','B') as Kin, Name, '0' as InitialCondition, "
         " Switch(ID='B','КОД_ПРИБОРА<>" +
         std::to_string(source) +
         " AND КОД_ПРИБОРА IN (SELECT КОД_ПРИБОРА FROM РАЗДЕЛ)',"
         "ID='C',' КОД_ТИПА_РАЗДЕЛА<3 ') as Condition, Sorted, Description,"
         " Switch(ID='B',True,ID='C',False) as Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended "
         " FROM Class INNER JOIN ClassesTree ON Class.ClassID = ClassesTree.ClassID "
         " WHERE ClassesTree.TreeID=1 AND Class.ClassID IN (0,2,3) ORDER BY Number";
}

class KeyCopyReads : public testing::PanelPartsTest {
 protected:
  void SetUp() override {
    PanelPartsTest::SetUp();
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
  }

  FCopyKey* OpenOn(std::int32_t panel) {
    tree::SetCurrentContext(cls::Panel, panel);
    core::Shared().CurrentClassId = cls::Key;
    CopyKeysCommand();
    return ui::FindForm<FCopyKey>();
  }

  // A tree drawn by the engine from a saved query of `sql`, from its panel
  // nodes down to `depth`, as the window drew its trees before.
  std::vector<std::string> DrawnBefore(const std::string& sql, std::uint8_t depth) {
    const model::SelectionArray selection = core::Shared().CurrentSelection;
    try {
      db().DeleteQueryDef("TreeOfBefore");
    } catch (const db::DbError&) {
    }
    db().CreateQueryDef("TreeOfBefore", sql);
    ui::KeyedTreeView view;
    tree::RegisterTreeControl(1, &view);
    tree::State().TreeQueries[1] = "TreeOfBefore";
    tree::RefreshTree(tree::RefreshKind::Insert, cls::Panel, 0, 1, depth, false);
    tree::RegisterTreeControl(1, &tree());
    tree::State().TreeQueries[1] = tree::kTree1Name;
    tree::State().CurrentTree = &tree();
    core::Shared().CurrentSelection = selection;
    return tree::testing::Dump(view);
  }
};

// Besides the configuration and five other panels: partitions of equal
// numbers, without a number, of a type the window does not list, without a
// type, of no panel and of a panel that is gone; a panel whose partitions
// are all unlisted, one without partitions; links naming a partition or a
// key that is gone; a source partition without links and one linked to a
// key of another type; a panel marked for programming (its colour).
TEST_F(KeyCopyReads, TheTreesShowWhatThePanelByPanelReadsShowed) {
  fixtures::FillOtherPanels(db(), 0, 5);
  Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (6, 2, 9, 3)");
  Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (7, 2, 9, 4)");
  Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (8, 2, 9, 6)");
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=2");
  const char* const partitions[] = {
      "(20, 2, 6, 1, 2, 'Б')",          "(21, 2, 6, 1, 2, 'А')",           "(22, 2, 6, 2, Null, 'Без номера')",
      "(23, 2, 6, 3, 1, Null)",         "(24, 2, 6, Null, 4, 'Без типа')", "(25, 2, 6, 1, 1, Null)",
      "(26, 2, 7, 3, 1, Null)",         "(27, 2, Null, 1, 1, 'Ничей')",    "(28, 2, 77, 1, 1, 'Прибора нет')",
      "(29, 1, 1, 1, 3, 'Без ключей')", "(30, 1, 1, 2, 2, 'Чужой ключ')",  "(31, 1, 1, 1, 2, 'Склад')"};
  for (const char* p : partitions)
    Exec(std::string("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
                     "НАИМЕНОВАНИЕ) VALUES ") +
         p);
  Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (40, 1, 1, 2, 7)");
  for (const char* link : {"(30, 2)", "(31, 40)", "(31, 1)", "(31, 99)", "(99, 40)", "(26, 3)"})
    Exec(std::string("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES ") + link);

  for (std::int32_t source : {1, 2, 6}) {
    SCOPED_TRACE("source panel " + std::to_string(source));
    FCopyKey* w = OpenOn(source);
    ASSERT_NE(w, nullptr);
    const std::vector<std::string> keys = tree::testing::Dump(*w->TVKey);
    const std::vector<std::string> parts = tree::testing::Dump(*w->TVPart);
    if (source == 1) {
      // As the user works it: the panel ticked, a partition of panel 6 picked.
      Shot("copy_keys_beside_other_panels");
      tree::testing::UserTick(*w->TVKey, QStringLiteral("B20000001"), true);
      EXPECT_EQ(w->ChosenKeys, (std::vector<std::int32_t>{1, 1, 40}));
      ui::TreeNode* target = w->TVPart->Find(QStringLiteral("C200000060000020"));
      ASSERT_NE(target, nullptr);
      w->TVPart->SetSelectedNode(target);
      w->TVPart_Click(target);
      EXPECT_EQ(w->PickedRecordId, 20);
      EXPECT_TRUE(w->bApply->isEnabled());
      Shot("copy_keys_beside_other_panels_picked");
    }
    w->bCancel->click();
    tree::SetCurrentContext(cls::Panel, source);
    EXPECT_EQ(keys, DrawnBefore(KeyTreeOfBefore(source), 3));
    EXPECT_EQ(parts, DrawnBefore(PartTreeOfBefore(source), 2));
    EXPECT_GT(parts.size(), 40u);  // so that no case passes on two short trees
  }
}

// The trees the window opens with read the source panel's partitions and
// keys at the same cost beside 400 other panels as beside five, and the
// partitions of every listed panel in one statement; the list of the other
// panels reads each of them once, however many partitions it holds.
TEST_F(KeyCopyReads, TheTreesCostWhatTheSourcePanelAndTheListedPanelsHold) {
  struct Opening {
    int statements = 0;
    std::map<std::string, long long> steps;
  };
  const auto open = [&] {
    Opening o;
    tree::SetCurrentContext(cls::Panel, 1);
    core::Shared().CurrentClassId = cls::Key;
    {
      fixtures::StatementTrace trace(db());
      CopyKeysCommand();
      o.statements = trace.statements;
      o.steps = trace.stepsOf;
    }
    if (FCopyKey* w = ui::FindForm<FCopyKey>()) w->bCancel->click();
    return o;
  };
  // The two statements that list the other panels and their partitions.
  const auto listing = [](const std::string& text) {
    return text.find("FROM ПРИБОР WHERE  КОД_ПРИБОРА<>1") != std::string::npos ||
           text.find("FROM РАЗДЕЛ WHERE КОД_ПРИБОРА<>1") != std::string::npos;
  };
  const auto withoutListing = [&](std::map<std::string, long long> steps) {
    std::erase_if(steps, [&](const auto& s) { return listing(s.first); });
    return steps;
  };
  fixtures::FillOtherPanels(db(), 0, 5);
  open();  // the statements prepared, the tables' descriptions read
  const Opening few = open();
  fixtures::FillOtherPanels(db(), 5, 395);
  const Opening many = open();
  EXPECT_EQ(many.statements, few.statements);
  const std::vector<std::string> changes = fixtures::StepChanges(withoutListing(few.steps), withoutListing(many.steps));
  EXPECT_TRUE(changes.empty()) << changes.size() << " changed, as " << changes.front();

  // Eight more partitions on each of the other panels: the list of the
  // panels reads as many steps as before.
  const auto panelList = [](const Opening& o) {
    for (const auto& [text, steps] : o.steps)
      if (text.find("FROM ПРИБОР WHERE  КОД_ПРИБОРА<>1") != std::string::npos) return steps;
    return -1LL;
  };
  db().Execute(
      "INSERT INTO РАЗДЕЛ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) SELECT КОД_ОБЪЕКТА, "
      "КОД_ПРИБОРА, 3, НОМЕР_РАЗДЕЛА + 8 FROM РАЗДЕЛ WHERE КОД_ПРИБОРА>=?",
      {fixtures::kOtherPanelCode});
  const Opening fuller = open();
  EXPECT_GT(panelList(many), 0);
  EXPECT_EQ(panelList(fuller), panelList(many));
}

}  // namespace
}  // namespace vx::editors
