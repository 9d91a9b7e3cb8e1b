// The choice window: the zone settings copy with paired fire loops, and the
// key search's choice tree and its walk into the main tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "core/shared_state.h"
#include "model/parameter_image.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/fsubtree.h"
#include "tree/tree_fixture.h"

namespace vx::tree {
namespace {

// Only runs when VX_SCREENSHOT_DIR is set; otherwise the window is never shown. The window is
// sized, shown and given one pass of events before the grab. The picture goes to
// "<dir>/<name>.png".
void SavePicture(QWidget* window, const char* name) {
  const char* dir = std::getenv("VX_SCREENSHOT_DIR");
  if (!dir) return;
  window->resize(700, 500);
  window->show();
  QApplication::processEvents();
  window->grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png"));
}

// Builds on the tree fixture by giving panel 1 a second partition and five more zones. Zone 2 then
// becomes the source whose settings the choice window copies.
class SubTree : public testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    InstallContextServices();
    core::Shared().ReminderSetting = true;
    // Panel 1: zones 3 to 6 besides 1 and 2, in partition 1 or a second
    // partition 5; zone 7 a temperature sensor.
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (5, 1, 1, 1, 1, 2)");
    // Zone codes equal zone numbers. Odd zones go to partition 1 and even ones to partition 5.
    // Zone 7 gets type 5 and all others type 1. For example, n=4 gives partition 5 and type 1, and
    // n=7 gives partition 1 and type 5.
    for (int n = 3; n <= 7; ++n)
      Exec(
          "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (" +
          std::to_string(n) + ", 1, 1, 1, " + (n % 2 ? "1" : "5") + ", " + (n == 7 ? "5" : "1") + ", " +
          std::to_string(n) + ")");
    SetSource(2, 2, 2);
  }
  void TearDown() override {
    ui::UnloadAllForms();
    TreeDbTest::TearDown();
  }
  // Zone `zone` becomes the source: its type, its tactic (parameter 400)
  // and a recognisable image.
  void SetSource(std::int32_t zone, int type, int tactic) {
    // The image must not be empty, because its last byte is overwritten below.
    model::Image image = model::NewClassImage(db(), 4);
    ASSERT_GT(image.size(), 0u);
    model::WriteParametrValue(image, model::GetParametrOffset(db(), 400), model::kind::Byte, 1, tactic);
    // This marker byte lets Zones() tell a copied image ("same") from a zone's own one.
    image.back() = 0x5A;
    db().Execute("UPDATE ЗОНА SET КОД_ТЗ=?, КРУГЛОСУТОЧНАЯ=True, ДАННЫЕ=? WHERE КОД_ЗОНЫ=?",
                 {type, db::Value(db::Bytes(image)), zone});
    // Zones() reads the source back from selection (0, 4).
    auto& s = core::Shared();
    s.CurrentSelection(0, 1) = 1;
    s.CurrentSelection(0, 2) = 1;
    s.CurrentSelection(0, 4) = zone;
    s.CurrentSelection(2, 4) = zone;
  }
  // "number:type/24h/partition/image-matches" of every zone of panel 1.
  std::vector<std::string> Zones() {
    // Each zone's image is compared with the source's current image, so a copy shows as "same".
    // КРУГЛОСУТОЧНАЯ prints as -1 when true and 0 when false.
    const db::Value source =
        One("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(core::Shared().CurrentSelection(0, 4)));
    std::vector<std::string> out;
    for (db::Recordset rs =
             db().OpenRecordset("SELECT НОМЕР_ЗОНЫ, КОД_ТЗ, КРУГЛОСУТОЧНАЯ, КОД_РАЗДЕЛА, ДАННЫЕ FROM ЗОНА "
                                "WHERE КОД_ПРИБОРА=1 ORDER BY НОМЕР_ЗОНЫ");
         !rs.Eof(); rs.MoveNext())
      out.push_back(rs[0].ToText() + ":" + rs[1].ToText() + "/" + rs[2].ToText() + "/" + rs[3].ToText() + "/" +
                    (rs[4] == source ? "same" : "own"));
    return out;
  }
};

TEST_F(SubTree, PairedFireLoopsTakeTheSettingsInPairsAndOthersAlone) {
  struct Case {
    const char* what;
    int sourceType, tactic;
    std::vector<std::int32_t> targets;
    std::vector<std::string> zones;  // zones 1 to 7 after
    int changed;
  };
  // A type-2 source with tactic 2 pairs zones 1–2, 3–4, 5–6 and 7–8. The ticked zone's partner is
  // overwritten too and is moved into the ticked zone's partition. For example, ticking zone 6
  // (partition 5) also changes zone 5 and moves it to partition 5, so 2 zones change. With tactic
  // 0 or a type-1 source, only the ticked zones change.
  const std::vector<Case> cases{
      {"paired source onto zone 5: 5 and 6 change, 6 takes 5's partition",
       2,
       2,
       {5},
       {"1:1/0/1/own", "2:2/-1/1/same", "3:1/0/1/own", "4:1/0/5/own", "5:2/-1/1/same", "6:2/-1/1/same", "7:5/0/1/own"},
       2},
      {"paired source onto zone 6: 6 and 5 change, 5 takes 6's partition",
       2,
       2,
       {6},
       {"1:1/0/1/own", "2:2/-1/1/same", "3:1/0/1/own", "4:1/0/5/own", "5:2/-1/5/same", "6:2/-1/5/same", "7:5/0/1/own"},
       2},
      {"the partner of zone 1 is the source itself: it takes zone 1's partition",
       2,
       2,
       {1},
       {"1:2/-1/1/same", "2:2/-1/1/same", "3:1/0/1/own", "4:1/0/5/own", "5:1/0/1/own", "6:1/0/5/own", "7:5/0/1/own"},
       2},
      {"a source that is not paired changes only the ticked zones",
       2,
       0,
       {4, 6},
       {"1:1/0/1/own", "2:2/-1/1/same", "3:1/0/1/own", "4:2/-1/5/same", "5:1/0/1/own", "6:2/-1/5/same", "7:5/0/1/own"},
       2},
      {"an intrusion source is never paired",
       1,
       2,
       {3},
       {"1:1/0/1/own", "2:1/-1/1/same", "3:1/-1/1/same", "4:1/0/5/own", "5:1/0/1/own", "6:1/0/5/own", "7:5/0/1/own"},
       1},
      {"a partner of another type is overwritten",
       2,
       2,
       {8},
       {"1:1/0/1/own", "2:2/-1/1/same", "3:1/0/1/own", "4:1/0/5/own", "5:1/0/1/own", "6:1/0/5/own", "7:2/-1/5/same",
        "8:2/-1/5/same"},
       2},
      {"a ticked zone that is gone is passed over",
       2,
       2,
       {99},
       {"1:1/0/1/own", "2:2/-1/1/same", "3:1/0/1/own", "4:1/0/5/own", "5:1/0/1/own", "6:1/0/5/own", "7:5/0/1/own"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs inside a transaction that is rolled back. The source's settings and the extra
    // zone 8 therefore never leak into the next case.
    db().BeginTrans();
    // Zone 8 exists only for the case that ticks it, making it the partner of the
    // temperature-sensor zone 7.
    if (c.targets == std::vector<std::int32_t>{8})
      Exec(
          "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
          "(8, 1, 1, 1, 5, 1, 8)");
    SetSource(2, c.sourceType, c.tactic);
    EXPECT_EQ(CopyZoneSettings(2, 1, c.targets), c.changed);
    EXPECT_EQ(Zones(), c.zones);
    db().Rollback();
  }
  // This runs outside any transaction, with a source code that matches no zone.
  EXPECT_EQ(CopyZoneSettings(99, 1, {1}), 0) << "a missing source changes nothing";
}

TEST_F(SubTree, TheWindowListsTheOtherZonesAndAppliesToTheTickedOnes) {
  // The mode is set before loading, which makes the form the zone-copy window.
  FSubTree::RegimeSubTree = RegimeZoneCopy;
  FSubTree* w = ui::LoadForm<FSubTree>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Копирование настроек ШС");
  EXPECT_EQ(w->TInfo->text(), "Укажите зоны, которым будут применены те же настройки, что и зоне №2.");
  std::vector<QString> rows;
  for (ui::ListItem* item : w->LV->Items())
    rows.push_back(item->Text() + "|" + item->SubItem(2) + "|" + item->SubItem(5));
  // The source (zone 2) and the type-5 zone 7 are left out. Sub-item 2 follows the partition's
  // number: partition 5 is number 2.
  EXPECT_EQ(rows, (std::vector<QString>{"1|1|1", "3|1|3", "4|2|4", "5|1|5", "6|2|6"}));
  EXPECT_FALSE(w->bApply->isEnabled());
  const QColor before = w->TInfo->palette().color(QPalette::Text);
  // The blink timer's handler is called directly, with no wait.
  w->TimerInfo_Timer();
  EXPECT_NE(w->TInfo->palette().color(QPalette::Text), before) << "the hint blinks";
  // Row 3 is zone 5. Because the source is paired, applying it must also change its partner, zone
  // 6, which the next checks read.
  w->LV->Item(3)->SetChecked(true);
  // Apply is enabled by the ItemCheck signal, emitted here after the tick.
  emit w->LV->ItemCheck(w->LV->Item(3));
  EXPECT_TRUE(w->bApply->isEnabled());
  SavePicture(w, "fsubtree_zones");
  w->bApply->click();
  // Apply closes the window.
  EXPECT_EQ(ui::FindForm<FSubTree>(), nullptr);
  EXPECT_EQ(One("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=6").ToLong(), 2);
  // ЗАПИСЬ of panel 1 set to 1 is the panel's changed mark after a copy.
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), 1);
}

// Unticking does not disable Apply again. Applying with nothing ticked leaves the panel's mark at
// 0.
TEST_F(SubTree, ApplyingWithNothingTickedChangesAndMarksNothing) {
  FSubTree::RegimeSubTree = RegimeZoneCopy;
  FSubTree* w = ui::LoadForm<FSubTree>();
  w->LV->Item(0)->SetChecked(true);
  emit w->LV->ItemCheck(w->LV->Item(0));
  w->LV->Item(0)->SetChecked(false);
  emit w->LV->ItemCheck(w->LV->Item(0));
  EXPECT_TRUE(w->bApply->isEnabled());
  w->bApply->click();
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), 0);
  EXPECT_EQ(ui::FindForm<FSubTree>(), nullptr);
}

TEST_F(SubTree, KeySearchShowsOnlyThePlacesOfTheKeyAndAClickSelectsItInTheMainTree) {
  // Keys 2 and 3 differ from each other and from the searched identifier only in their first byte.
  // Every search below finds both keys.
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='7F00000A1B2C3D01' WHERE КОД_КЛЮЧА=2");
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='0100000A1B2C3D01' WHERE КОД_КЛЮЧА=3");
  // The main tree with its sites loaded.
  State().CurrentTree = &tree();
  // The main tree is built first, so that a click in the choice tree has nodes to select there.
  BuildTreeNodes("A", 0, false, kTree1Name, kMaxLevel);
  ASSERT_NE(tree().Find("A20000001"), nullptr);

  OpenKeySearch("AA00000A1B2C3D01");  // another CRC byte: both keys match
  FSubTree* w = ui::FindForm<FSubTree>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Поиск ключа");
  std::vector<std::string> keys = testing::Keys(*w->TreeViewKey);
  // Only the root, site, panels and the two key nodes, with the places between them, appear in the
  // choice tree.
  EXPECT_EQ(keys, (std::vector<std::string>{"A1", "A20000001", "B10000001", "B200000010000001", "J100000010000001",
                                            "J2000000100000010000002", "B200000010000002", "J100000010000002",
                                            "J2000000100000020000003"}));
  // After the search's build, tree 1's query and the current tree point back to the main tree.
  EXPECT_EQ(State().TreeQueries[1], kTree1Name);
  EXPECT_EQ(State().CurrentTree, &tree());
  SavePicture(w, "fsubtree_keys");
  // A second search replaces the window (its tree built anew).
  OpenKeySearch("7F00000A1B2C3D01");
  w = ui::FindForm<FSubTree>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(testing::Keys(*w->TreeViewKey).size(), 9u);
  // A site or panel node opens the way but selects nothing.
  tree().SetSelectedNode(nullptr);
  w->TreeViewKey->SetSelectedNode(w->TreeViewKey->Find("B200000010000001"));
  w->TreeViewKey_Click();
  EXPECT_EQ(tree().SelectedNode(), nullptr);
  EXPECT_TRUE(tree().Find("J100000010000001")->Expanded() || tree().Find("B200000010000001")->Expanded());
  // A key node's click selects the node with the same key in the main tree.
  w->TreeViewKey->SetSelectedNode(w->TreeViewKey->Find("J2000000100000010000002"));
  w->TreeViewKey_Click();
  ASSERT_NE(tree().SelectedNode(), nullptr);
  EXPECT_EQ(tree().SelectedNode()->Key(), "J2000000100000010000002");
  ui::UnloadForm(w);

  // Nothing matches, and an identifier that is not hex text finds nothing.
  for (const QString& id : {QStringLiteral("0000000000000099"), QStringLiteral("1\")',1,'1')--")}) {
    OpenKeySearch(id);
    w = ui::FindForm<FSubTree>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(testing::Keys(*w->TreeViewKey), std::vector<std::string>{"A1"}) << id.toStdString();
    ui::UnloadForm(w);
  }
  // The quote-laden identifier left the site table unchanged.
  EXPECT_TRUE(db().OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong() == 2);
}

}  // namespace
}  // namespace vx::tree
