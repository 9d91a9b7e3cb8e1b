// The key card with its owner panel, the employee card, the access-point
// card and the key copy window, on the tree's small configuration: what
// each writes when the user works it as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

#include "editors/cfgangway.h"
#include "editors/cfkey.h"
#include "editors/cfpersonal.h"
#include "editors/fcopykey.h"
#include "editors/frame_personal.h"
#include "editors/key_commands.h"
#include "editors/panel_parts_fixture.h"
#include "library/key_input.h"
#include "library/panel_image.h"
#include "platform/ui/tree_view.h"

namespace vx::editors {
namespace {

namespace cls = model::cls;
using tree::testing::Keys;

// SetUp turns the reminder setting on, refreshes the tree, points image dumps at a temporary
// folder, and swaps the panel-image builder for a recorder. The recorder logs each request as
// "command:panel/key" and returns a fixed result. TearDown removes the builder, folder and key
// reader before the base teardown.
class KeyCards : public testing::PanelPartsTest {
 protected:
  void SetUp() override {
    PanelPartsTest::SetUp();
    core::Shared().ReminderSetting = true;
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
    library::SetImageDumpFolder(dumps_.path().toStdString());
    library::SetPanelImageBuilder([this](std::int32_t command, const library::PanelImageRequest& r) {
      images_.push_back(std::to_string(command) + ":" + std::to_string(r.panelCode) + "/" + std::to_string(r.keyCode));
      return library::PanelImageResult{{1, 2, 3}, {}, {}};
    });
  }
  void TearDown() override {
    library::SetPanelImageBuilder(nullptr);
    library::SetImageDumpFolder(std::string());
    SetKeyReader(nullptr);
    PanelPartsTest::TearDown();
  }
  // The reader gives `identifier` once for a new key of the panel.
  CFKey* NewKey(int panel, const std::string& identifier) {
    tree::SetCurrentContext(cls::Panel, panel);
    core::Shared().CurrentClassId = cls::Key;
    SetKeyReader([identifier] { return KeyReading{identifier, 0, 0}; });
    EXPECT_TRUE(AddKeyCommand());
    return ui::FindForm<CFKey>();
  }
  // No check here: a code not in the box makes findData return -1, which clears the selection.
  static void Choose(QComboBox* box, int data) { box->setCurrentIndex(box->findData(data)); }
  bool Has(const std::string& key) {
    const auto keys = Keys(tree());
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
  // Partition codes linked to the key in [Р-К], ascending and comma-joined; an empty string means
  // no link.
  std::string Links(int key) {
    std::string out;
    for (db::Recordset rs = db().OpenRecordset("SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=" + std::to_string(key) +
                                               " ORDER BY КОД_РАЗДЕЛА");
         !rs.Eof(); rs.MoveNext())
      out += (out.empty() ? "" : ",") + rs[0].ToText();
    return out;
  }
  QTemporaryDir dumps_;
  std::vector<std::string> images_;  // the image builds asked for
  // Each journal row as "B/D/C", in the order of column A.
  std::vector<std::string> Journal() {
    std::vector<std::string> out;
    for (db::Recordset rs = db().OpenRecordset("SELECT B, D, C FROM Journal ORDER BY A"); !rs.Eof(); rs.MoveNext())
      out.push_back(rs[0].ToText() + "/" + rs[1].ToText() + "/" + rs[2].ToText());
    return out;
  }
};

TEST_F(KeyCards, ANewKeyReadOnAPanelIsNumberedLinkedOwnedJournaledAndShownInTheTree) {
  CFKey* card = NewKey(1, "01000012AB34CD01");
  ASSERT_NE(card, nullptr);
  // Keys 1 and 2 already exist in the configuration, so the new key takes number 3.
  EXPECT_EQ(card->LC1->text().toStdString(), "КЛЮЧ №3");
  EXPECT_EQ(card->LC2->text().toStdString(), "01000012AB34CD01");
  // Confirm stays off until a key type is picked. Type 2 shows the partition frame, and confirm
  // still waits for a ticked partition.
  EXPECT_FALSE(card->StandartButton(forms::ButtonOK)->isEnabled());
  Choose(card->CBType, 2);
  EXPECT_TRUE(card->FramePartition->isVisibleTo(card));
  EXPECT_EQ(card->FramePartition->title().toStdString(), "Раздел");
  ASSERT_EQ(card->LV->Items().size(), 1u);
  EXPECT_FALSE(card->StandartButton(forms::ButtonOK)->isEnabled());  // a security key needs a partition
  UserTick(card->LV->Items()[0], true);
  Choose(card->Personal->CBPersonal, 1);
  EXPECT_TRUE(card->Personal->bEdit->isEnabled());
  card->TBDescription->setPlainText(QStringLiteral("Вахтёр"));
  Shot("key_card_new");
  ASSERT_TRUE(card->StandartButton(forms::ButtonOK)->isEnabled());
  card->StandartButton_Click(forms::ButtonOK);
  const long key = Long("SELECT MAX(КОД_КЛЮЧА) FROM КЛЮЧИ");
  db::Recordset rs = db().OpenRecordset(
      "SELECT НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, КОД_ТИПА_КЛЮЧА, КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, "
      "КОД_ПРИБОРА, ХАРАКТЕРИСТИКА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=" +
      std::to_string(key));
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs[0].ToLong(), 3);
  EXPECT_EQ(rs[1].ToText(), "01000012AB34CD01");
  EXPECT_EQ(rs[2].ToLong(), 2);
  EXPECT_EQ(rs[3].ToLong(), 1);
  EXPECT_EQ(rs[4].ToLong(), 1);
  EXPECT_EQ(rs[5].ToLong(), 1);
  EXPECT_EQ(rs[6].ToText(), "Вахтёр");
  EXPECT_EQ(Links(key), "1");
  // One journal row with operation 1, kind 7 and the new key's code. The panel's ЗАПИСЬ flag is
  // set to 1.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"1/7/" + std::to_string(key)}));
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 1);
  char node[64];
  // The node key is "J2" followed by three zero-padded seven-digit numbers. For example, key 4 on
  // 1 and 1 gives "J2000000100000010000004".
  std::snprintf(node, sizeof node, "J2%07d%07d%07ld", 1, 1, key);
  EXPECT_TRUE(Has(node)) << node;
  EXPECT_EQ(ui::FindForm<CFKey>(), nullptr);
}

// Panel 2's display unit is set to version 1. The password then raises one question box. Yes
// presets number 256 and drops key type 1 from the list. No presets number 2, the next free after
// key 3's number 1, and keeps type 1.
TEST_F(KeyCards, APasswordOnAPanelWithADisplayUnitMayBecomeAVirtualKey) {
  // Panel 2 (type 10) has its display unit (block 3) and key 3 numbered 1.
  Exec("UPDATE БЛОК SET ВЕРСИЯ=1 WHERE КОД_БЛОКА=3");
  struct Case {
    int answer, number;
    bool commonOffered;
  } const cases[] = {{ui::vbYes, 256, false}, {ui::vbNo, 2, true}};
  for (const Case& c : cases) {
    ui::MessageBoxScript boxes;
    boxes.Answer(c.answer);
    CFKey* card = NewKey(2, "1234");
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title.toStdString(), "Укажите тип ключа");
    EXPECT_NE(boxes.Shown()[0].text.toStdString().find("виртульный ключ"), std::string::npos);
    EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Number, cls::Key), c.number);
    EXPECT_EQ(card->CBType->findData(1) >= 0, c.commonOffered);
    card->StandartButton_Click(forms::ButtonClose);
  }
  // A Touch Memory code asks nothing.
  ui::MessageBoxScript boxes;
  // The 16-character identifier raises no question box.
  CFKey* card = NewKey(2, "01000012AB34CD01");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(KeyCards, APanelWithEveryNumberTakenRefusesTheNewKey) {
  // Numbers 3 to 128 are added next to keys 1 and 2. The new key is then refused with one box, and
  // no row is added, not even one numbered 0.
  db().BeginTrans();
  for (int n = 3; n <= 128; ++n)
    Exec("INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (1, 1, 2, " +
         std::to_string(n) + ")");
  db().CommitTrans();
  const long before = Long("SELECT Count(*) FROM КЛЮЧИ");
  ui::MessageBoxScript boxes;
  EXPECT_EQ(NewKey(1, "01000012AB34CD01"), nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.toStdString().find("заняты все номера"), std::string::npos);
  EXPECT_EQ(Long("SELECT Count(*) FROM КЛЮЧИ"), before);
  EXPECT_EQ(Long("SELECT Count(*) FROM КЛЮЧИ WHERE НОМЕР_КЛЮЧА=0"), 0);
}

TEST_F(KeyCards, BlockingJournalsAfterTheChangeAndOnlyPanelDataMarksThePanel) {
  CFKey* card = Open<CFKey>(cls::Key, 1, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  // Loading the card for edit builds the key's own image once: command 46 for panel 1, key 1.
  EXPECT_EQ(images_, (std::vector<std::string>{"46:1/1"}));  // the key's own record, built on load
  // Only the description: saved, the panel not marked.
  card->TBDescription->setPlainText(QStringLiteral("Запасной"));
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=1").ToText(), "Запасной");
  // Saving a description alone leaves the panel's ЗАПИСЬ at 0.
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 0);
  // Blocking: operation 3 then 8, and the panel is marked.
  card->ChBBlok->setChecked(true);
  EXPECT_EQ(card->ChBBlok->text().toStdString(), "Блокирован!");
  card->StandartButton_Click(forms::ButtonApply);
  // Each apply journals operation 3 for key 1. The blocking apply then adds operation 8 after its
  // 3, so two applies give 3, 3, 8.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"3/7/1", "3/7/1", "8/7/1"}));
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 1);
  EXPECT_TRUE(One("SELECT БЛОКИРОВКА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=1").ToBool());
}

TEST_F(KeyCards, TheOwnerPanelAddsAnEmployeeWithATypedPostAsTyped) {
  CFKey* card = Open<CFKey>(cls::Key, 1, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  FramePersonal* p = card->Personal;
  EXPECT_EQ(p->CBDivision->itemText(0).toStdString(), "Объект Склад -  ");  // the root division "Охрана"
  EXPECT_EQ(p->CBRang->itemText(0).toStdString(), " Сотрудник");
  // Add mode turns the main frame off until the owner is applied or cancelled.
  p->bAdd->click();
  EXPECT_EQ(p->OwnerMode, OwnerModeKind::OwnerAdd);
  EXPECT_FALSE(card->FrameMain->isEnabled());
  p->TBF->setText(QStringLiteral("Петров"));
  p->TBI->setText(QStringLiteral("Пётр"));
  p->TBO->setText(QStringLiteral("Петрович"));
  p->TBTelephon->setText(QStringLiteral("   "));
  // A phone of spaces only keeps Apply off. Real text in the phone and address fields turns it on.
  EXPECT_FALSE(p->bApply->isEnabled());  // blanks only
  p->TBTelephon->setText(QStringLiteral("123"));
  p->TBAddress->setText(QStringLiteral("ул. Мира"));
  EXPECT_TRUE(p->bApply->isEnabled());
  // With index -1, the typed post is new. The stored name keeps its quotes and semicolon
  // unchanged.
  p->CBRang->setCurrentIndex(-1);
  p->CBRang->setEditText(QStringLiteral("Ст. 'дежурный'; смена"));
  Shot("key_card_owner_add");
  ASSERT_TRUE(p->bApply_Click());
  EXPECT_EQ(p->OwnerMode, OwnerModeKind::OwnerView);
  const long employee = Long("SELECT MAX(КОД_ПЕРСОНАЛА) FROM ПЕРСОНАЛ");
  // The new employee becomes the current employee selection, and one journal row with B=1, D=9 is
  // written.
  EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, cls::Employee), employee);
  EXPECT_EQ(p->CBPersonal->currentText().toStdString(), "Петров Пётр Петрович");
  EXPECT_EQ(One("SELECT ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ FROM ПЕРСОНАЛ INNER JOIN ДОЛЖНОСТЬ ON "
                "ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ=ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ WHERE КОД_ПЕРСОНАЛА=" +
                std::to_string(employee))
                .ToText(),
            "Ст. 'дежурный'; смена");
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=9"), 1);
  // Cancel after Add: no owner chosen.
  p->bAdd->click();
  p->bCancel->click();
  EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, cls::Employee), 0);
  EXPECT_FALSE(p->bEdit->isEnabled());
}

TEST_F(KeyCards, AnEmployeeAddedUnderADivisionAndMovedToAnotherMovesInTheTree) {
  // Division 2 "Смена А" of site 1.
  tree::SetCurrentContext(cls::Division, 2);
  core::Shared().CurrentClassId = cls::Division;
  AddEmployeeCommand();
  auto* card = ui::FindForm<CFPersonal>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->CBDivision->currentData().toInt(), 2);
  card->TBSurName->setText(QStringLiteral("Сидоров"));
  card->TBName->setText(QStringLiteral("Семён"));
  card->CBPost->setCurrentIndex(-1);
  card->CBPost->setEditText(QStringLiteral("  Кладовщик  "));
  Shot("employee_card_new");
  card->StandartButton_Click(forms::ButtonOK);
  const long employee = Long("SELECT MAX(КОД_ПЕРСОНАЛА) FROM ПЕРСОНАЛ");
  ASSERT_EQ(employee, 2);
  EXPECT_EQ(Long("SELECT КОД_ПОДРАЗДЕЛЕНИЯ FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=2"), 2);
  EXPECT_EQ(Long("SELECT КОД_ОБЪЕКТА FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=2"), 1);
  // The post is stored trimmed of its outer spaces.
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ДОЛЖНОСТЬ").ToText(), "Кладовщик");
  // Employee nodes are "Q2" and three seven-digit groups; here 1, 2 and 2, with the middle group
  // matching the division.
  EXPECT_TRUE(Has("Q2000000100000020000002"));

  // Employee 1 moves from division 2 to division 1.
  card = Open<CFPersonal>(cls::Employee, 1, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->CBPost->currentText().toStdString(), " Сотрудник");  // no post stored
  EXPECT_TRUE(Has("Q2000000100000020000001"));
  // Moving employee 1 to division 1 on apply replaces the node with middle group 2 by one with
  // middle group 1, and updates DivisionAtLoad to 1.
  card->CBDivision->setCurrentIndex(card->CBDivision->findData(1));
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(Long("SELECT КОД_ПОДРАЗДЕЛЕНИЯ FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=1"), 1);
  EXPECT_FALSE(Has("Q2000000100000020000001"));
  EXPECT_TRUE(Has("Q2000000100000010000001"));
  EXPECT_EQ(card->DivisionAtLoad, 1);
}

TEST_F(KeyCards, AnAccessPointsReadersAndKeysAreSavedAndItsPanelMarked) {
  // Panel 2 in gateway mode with its two readers (reader 1 stored as exit).
  Exec("UPDATE ПРИБОР SET РЕЖИМ=3 WHERE КОД_ПРИБОРА=2");
  for (int n : {1, 2})
    Exec("INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) VALUES (1, 2, 3, " +
         std::to_string(n) + ", " + (n == 1 ? "2" : "0") + ")");
  CFGangway* card = Open<CFGangway>(cls::AccessPoint, 3, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC1->text().toStdString(), "ШЛЮЗ");
  // The reader box opens on index 2, matching reader 1's stored direction. The collector frame is
  // hidden.
  EXPECT_EQ(card->CBR->currentIndex(), 2);
  EXPECT_FALSE(card->CardCollector->isVisibleTo(card));
  ASSERT_EQ(card->LVItem->Items().size(), 1u);
  card->CBR->setCurrentIndex(1);
  card->CBR_Click();
  card->TBName->setText(QStringLiteral("Шлюз 1"));
  Shot("access_point_card");
  card->StandartButton_Click(forms::ButtonApply);
  // After choosing index 1 and applying, reader 1 holds direction 1 and reader 2 direction 2. The
  // name goes to partition 3, and panel 2 is marked.
  EXPECT_EQ(Long("SELECT НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ WHERE НОМЕР=1"), 1);
  EXPECT_EQ(Long("SELECT НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ WHERE НОМЕР=2"), 2);
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=3").ToText(), "Шлюз 1");
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);
}

TEST_F(KeyCards, TheCopyWindowCopiesTheTickedKeysIntoThePickedPartition) {
  // Source panel 1: key 1 (partition 1). Panel 2 already holds key 3 with
  // the identifier of key 1 (other first two characters): it is skipped.
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='AA000012AB34CD01' WHERE КОД_КЛЮЧА=1");
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='BB000012AB34CD01' WHERE КОД_КЛЮЧА=3");
  Exec(
      "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) VALUES (5, "
      "1, 1, 2, 5, '4321')");
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, 5)");
  tree::SetCurrentContext(cls::Panel, 1);
  core::Shared().CurrentClassId = cls::Key;
  CopyKeysCommand();
  auto* w = ui::FindForm<FCopyKey>();
  ASSERT_NE(w, nullptr);
  // Key 2 opens no partition: it is not offered.
  EXPECT_EQ(Keys(*w->TVKey), (std::vector<std::string>{"B1", "B20000001", "C200000010000001", "E2000000100000010000001",
                                                       "E2000000100000010000005"}));
  // Every other panel with partitions, with its security partitions and
  // access points.
  EXPECT_EQ(Keys(*w->TVPart), (std::vector<std::string>{"B1", "B20000002", "C200000020000002", "C200000020000003"}));
  EXPECT_FALSE(w->bApply->isEnabled());
  // Ticking the panel ticks every key under it.
  tree::testing::UserTick(*w->TVKey, QStringLiteral("B20000001"), true);
  EXPECT_EQ(w->ChosenKeys, (std::vector<std::int32_t>{1, 5}));
  EXPECT_FALSE(w->bApply->isEnabled());  // no target yet
  ui::TreeNode* panel2 = w->TVPart->Find(QStringLiteral("B20000002"));
  ASSERT_NE(panel2, nullptr);
  // Clicking a panel node selects no target. Only a partition node sets PickedRecordId and turns
  // Apply on.
  w->TVPart_Click(panel2);
  EXPECT_FALSE(w->bApply->isEnabled());  // a panel is no target
  ui::TreeNode* target = w->TVPart->Find(QStringLiteral("C200000020000002"));
  ASSERT_NE(target, nullptr);
  w->TVPart_Click(target);
  EXPECT_EQ(w->PickedRecordId, 2);
  EXPECT_TRUE(w->bApply->isEnabled());
  Shot("copy_keys");
  ui::MessageBoxScript boxes;
  w->bApply->click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // Key 1 is not copied, and the box lists it as already present.
  EXPECT_EQ(boxes.Shown()[0].text.toStdString(),
            "В ПРИБОРЕ УЖЕ ИМЕЛИСЬ И НЕ БЫЛИ СКОПИРОВАНЫ КЛЮЧИ:\r\n    -  001  Доступа  ");
  // Key 5 is copied to panel 2 as number 2, the first free after key 3's number 1, with type 2 and
  // its identifier.
  EXPECT_EQ(Long("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=2 AND ИДЕНТИФИКАТОР='4321' AND НОМЕР_КЛЮЧА=2 AND "
                 "КОД_ТИПА_КЛЮЧА=2"),
            1);
  // After a copy, Cancel reads "Закрыть", Apply goes off and the ticked keys are cleared. The
  // tree's first query is "Tree1".
  EXPECT_EQ(w->bCancel->text().toStdString(), "Закрыть");
  EXPECT_FALSE(w->bApply->isEnabled());
  EXPECT_TRUE(w->ChosenKeys.empty());
  EXPECT_EQ(tree::State().TreeQueries[1], "Tree1");
  w->bCancel->click();
  EXPECT_EQ(ui::FindForm<FCopyKey>(), nullptr);
}

// A partition ticked for one type and the type then changed to one the
// panel has no partitions for: the list is empty and the card cannot be
// saved, rather than saving the tick and undoing it as a link of the other
// kind (a key without a partition, its panel marked).
TEST_F(KeyCards, ATickOfTheTypeChosenBeforeIsNeverSavedForAnother) {
  // The links are removed before the type-2 partitions themselves. Without those partitions, key
  // type 3 lists nothing on panel 2.
  Exec("DELETE FROM [Р-К] WHERE КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=2)");
  Exec("DELETE FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=2");
  CFKey* card = NewKey(2, "01000012AB34CD02");
  ASSERT_NE(card, nullptr);
  Choose(card->CBType, 2);
  ASSERT_FALSE(card->LV->Items().empty());
  UserTick(card->LV->Items()[0], true);
  EXPECT_TRUE(card->StandartButton(forms::ButtonOK)->isEnabled());
  ASSERT_GE(card->CBType->findData(3), 0);
  // Switching from type 2 to type 3 empties the list and turns confirm off, even though a
  // partition was ticked under type 2.
  Choose(card->CBType, 3);
  EXPECT_TRUE(card->LV->Items().empty());
  EXPECT_FALSE(card->StandartButton(forms::ButtonOK)->isEnabled()) << "an access key needs an access point";
  const long keys = Long("SELECT Count(*) FROM КЛЮЧИ");
  const long marked = Long("SELECT Count(*) FROM ПРИБОР WHERE ЗАПИСЬ=1");
  // Pressing the disabled button adds no key and marks no panel.
  card->StandartButton(forms::ButtonOK)->click();
  EXPECT_EQ(Long("SELECT Count(*) FROM КЛЮЧИ"), keys) << "no key saved without its partition";
  EXPECT_EQ(Long("SELECT Count(*) FROM ПРИБОР WHERE ЗАПИСЬ=1"), marked);
}

TEST_F(KeyCards, AnAccessKeyShowsItsAccessPointsAndEveryPropertyASecurityKeyOnlyItsRights) {
  // Key 3, an access key opened for viewing, shows access points, the extension frame and five
  // properties.
  CFKey* card = Open<CFKey>(cls::Key, 3, model::EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->FramePartition->title().toStdString(), "Точки доступа");
  EXPECT_TRUE(card->FrameExtention->isVisibleTo(card));
  EXPECT_EQ(card->lvProperty->Count(), 5);
  ASSERT_EQ(card->LV->Count(), 1);  // the linked access point alone, in view
  EXPECT_FALSE(card->LV->CheckBoxes());
  // One headerless column of "№", the number and the name; three hidden.
  EXPECT_TRUE(card->LV->isHeaderHidden());
  // The list has four columns: column 0 fills 95% and holds text starting with "№", and columns 1
  // to 3 have zero width.
  ASSERT_EQ(card->LV->ColumnCount(), 4);
  EXPECT_DOUBLE_EQ(card->LV->ColumnWidthPercent(0), 95);
  for (int c : {1, 2, 3}) EXPECT_EQ(card->LV->ColumnWidth(c), 0) << c;
  EXPECT_TRUE(card->LV->Item(0)->Text().startsWith("№")) << card->LV->Item(0)->Text().toStdString();
  Shot("key_card_access");
  card->StandartButton_Click(forms::ButtonClose);
  // Key 1, a security key, hides the extension frame and shows three properties.
  card = Open<CFKey>(cls::Key, 1, model::EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->FrameExtention->isVisibleTo(card));
  EXPECT_EQ(card->lvProperty->Count(), 3);  // 700 and 701 belong to access keys
}

TEST_F(KeyCards, WithTwoAccessPointsAKeyKeepsItsLastOneAndTheOtherTickIsSaved) {
  // Panel 2 in the mode with two access points: access point 3 and here 7;
  // key 3 is linked to 3 only, key 20 to both.
  Exec("UPDATE ПРИБОР SET РЕЖИМ=2 WHERE КОД_ПРИБОРА=2");
  Exec(
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES "
      "(7, 1, 2, 2, 2, 2)");
  Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (20, 1, 2, 3, 2)");
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (3, 20)");
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (7, 20)");
  CFGangway* card = Open<CFGangway>(cls::AccessPoint, 3, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC1->text().toStdString(), "ТОЧКА ДОСТУПА №1");
  EXPECT_FALSE(card->CBR->isVisibleTo(card));
  ASSERT_TRUE(card->LVItem->CheckBoxes());
  ui::ListItem* only = Row(card->LVItem, 0, "1");
  ui::ListItem* both = Row(card->LVItem, 0, "2");
  ASSERT_TRUE(only && both);
  // Column 2 lists the access-point numbers each key is linked to.
  EXPECT_EQ(both->SubItem(2).toStdString(), "1,2");
  // Unticking key 3 is undone because it is its last access point. Key 20's untick stands.
  UserTick(only, false);
  EXPECT_TRUE(only->Checked());  // its last access point
  UserTick(both, false);
  EXPECT_FALSE(both->Checked());
  card->StandartButton_Click(forms::ButtonApply);
  // After apply, key 3 keeps partition 3 and key 20 keeps only partition 7.
  EXPECT_EQ(Links(3), "3");
  EXPECT_EQ(Links(20), "7");
}

TEST_F(KeyCards, OnAType10SourceTheCopyOffersSecurityKeysBelow256AndEveryAccessKey) {
  // Panel 2 (type 10): partition 2 with keys numbered 5 and 300, access
  // point 3 with key 3 (number 1) and an access key numbered 400.
  Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (21, 1, 2, 2, 5)");
  Exec(
      "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (22, 1, 2, 2, 300)");
  Exec(
      "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (23, 1, 2, 3, 400)");
  for (const char* link : {"(2, 21)", "(2, 22)", "(3, 23)"})
    Exec(std::string("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES ") + link);
  tree::SetCurrentContext(cls::Panel, 2);
  CopyKeysCommand();
  auto* w = ui::FindForm<FCopyKey>();
  ASSERT_NE(w, nullptr);
  // Key 22, numbered 300, is missing while access key 23, numbered 400, is listed. "G" keys sit
  // under the "F" access point.
  EXPECT_EQ(Keys(*w->TVKey),
            (std::vector<std::string>{"B1", "B20000002", "C200000020000002", "E2000000200000020000021",
                                      "F200000020000003", "G2000000200000030000003", "G2000000200000030000023"}));
  // Ticking the access point ticks its keys only.
  tree::testing::UserTick(*w->TVKey, "F200000020000003", true);
  EXPECT_EQ(w->ChosenKeys, (std::vector<std::int32_t>{3, 23}));
  tree::testing::UserTick(*w->TVKey, "F200000020000003", false);
  EXPECT_TRUE(w->ChosenKeys.empty());
}

// The program's reader takes what the key window left: a new identifier
// (with the number it chose for a virtual key), an existing password opened
// for editing, or nothing; no earlier key's number or code stands in.
TEST(KeyWindowReader, TakesWhatTheKeyWindowLeft) {
  // Shared state is reset and the selection table sized to 27 before any key-class selection is
  // written.
  core::Shared().Reset();
  core::Shared().CurrentSelection.Redim(27);
  struct Case {
    const char* name;
    std::function<void()> window;  // what the window does before it closes
    KeyReading expected;
  };
  const Case cases[] = {
      {"a new key", [] { library::KeyIdentifier() = "3E0605040302010C"; }, {"3E0605040302010C", 0, 0}},
      {"a virtual key",
       [] {
         library::KeyIdentifier() = "00000000004D2";
         core::Shared().CurrentSelection(model::sel::Number, cls::Key) = 300;
       },
       {"00000000004D2", 300, 0}},
      {"an existing password",
       [] {
         library::KeyIdentifier() = "00000000001E240";
         core::Shared().EditState = model::EditStateKind::StateEdit;
         core::Shared().CurrentSelection(model::sel::Code, cls::Key) = 77;
       },
       {"00000000001E240", 0, 77}},
      {"closed without a key", [] {}, {"", 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stale number 12 and code 5 are set before each case. An expected 0 then shows the reader
    // ignores them unless the window wrote new values.
    core::Shared().CurrentSelection(model::sel::Number, cls::Key) = 12;  // an earlier key's
    core::Shared().CurrentSelection(model::sel::Code, cls::Key) = 5;
    library::SetKeyInputOpener([&c](int regime) {
      EXPECT_EQ(regime, 0);
      c.window();
    });
    const KeyReading r = ReadKeyThroughKeyWindow();
    EXPECT_EQ(r.identifier, c.expected.identifier);
    EXPECT_EQ(r.presetNumber, c.expected.presetNumber);
    EXPECT_EQ(r.existingKey, c.expected.existingKey);
  }
  // With no opener installed, the reader returns an empty identifier.
  library::SetKeyInputOpener({});
  EXPECT_EQ(ReadKeyThroughKeyWindow().identifier, "") << "no key window installed";
}

}  // namespace
}  // namespace vx::editors

namespace vx::editors {
namespace {

// A record the engine cannot read is not shown: the card says why and does
// not stay open with empty fields a save would write over the record.
TEST_F(KeyCards, ACardWhoseRecordCannotBeReadSaysSoAndDoesNotOpen) {
  // Forms 20 and 9 are the access-point and employee cards. Their Form source is pointed at a
  // table that does not exist.
  struct Case {
    int form, classId, code;
  } const cases[] = {{20, cls::AccessPoint, 3}, {9, cls::Employee, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string source = One("SELECT source FROM Form WHERE FormID=" + std::to_string(c.form)).ToText();
    Exec("UPDATE Form SET source='SELECT * FROM НЕТ_ТАКОЙ_ТАБЛИЦЫ' WHERE FormID=" + std::to_string(c.form));
    ui::MessageBoxScript boxes;
    // Each card then returns nullptr after one "Ошибка системы" box, so it cannot open with empty
    // fields.
    QWidget* card = c.form == 20
                        ? static_cast<QWidget*>(Open<CFGangway>(c.classId, c.code, model::EditStateKind::StateEdit))
                        : Open<CFPersonal>(c.classId, c.code, model::EditStateKind::StateEdit);
    EXPECT_EQ(card, nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title.toStdString(), "Ошибка системы");
    // The stored source is restored through bound parameters before the next case.
    db().Execute("UPDATE Form SET source=? WHERE FormID=?", {source, c.form});
  }
}

}  // namespace
}  // namespace vx::editors
