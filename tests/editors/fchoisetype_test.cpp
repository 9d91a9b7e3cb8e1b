// The choose-type dialog in its four modes: what it offers, how it lays
// itself out, when its confirm button can be pressed and what a
// confirmation hands on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/shared_state.h"
#include "editors/cfdevice.h"
#include "editors/cfobject.h"
#include "editors/choise_lists.h"
#include "editors/fchoisetype.h"
#include "forms/card_registry.h"
#include "forms/current_form.h"
#include "platform/ui/list_view.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_engine.h"
#include "tree/tree_fixture.h"

namespace vx::editors {
namespace {

namespace sel = model::sel;
namespace cls = model::cls;

class ChoiseType : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    RegisterEditorCards();
  }
  void TearDown() override {
    ui::UnloadAllForms();
    forms::ClearCardForms();
    TreeDbTest::TearDown();
  }
  // Reads the first column of the first row as a long. An empty result or a Null value gives 0, so
  // Max over no matching rows also reads as 0, and the check further down relies on that.
  std::int32_t Long(const std::string& sql) {
    db::Recordset rs = db().OpenRecordset(sql);
    return rs.Eof() || rs[0].IsNull() ? 0 : rs[0].ToLong();
  }
  // The dialog's mode comes from the class id put into shared state before loading, so each test
  // picks Panel, Block, Division or ExecutiveDevice mode here and gets back the newly loaded form.
  FChoiseType* Open(int classId) {
    core::Shared().CurrentClassId = classId;
    return ui::LoadForm<FChoiseType>();
  }
  // Item codes are stored as qlonglong, so the lookup wraps the code the same way. A code that is
  // not offered fails the test with the code printed and returns before any index is set.
  static void Choose(QComboBox* list, std::int32_t data) {
    const int at = list->findData(QVariant::fromValue<qlonglong>(data));
    ASSERT_GE(at, 0) << data;
    list->setCurrentIndex(at);
  }
  // Gives the item codes in list order, narrowed back to 32 bits, so tests can compare whole lists
  // with one EXPECT.
  static std::vector<std::int32_t> Data(const QComboBox* list) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(static_cast<std::int32_t>(list->itemData(i).toLongLong()));
    return out;
  }
  // Names of the frames visible relative to the dialog, in this fixed order, so expected vectors
  // must follow it too. isVisibleTo judges each frame against the dialog, so the answer holds
  // whether or not the dialog window itself is on screen.
  static std::vector<QString> Shown(FChoiseType* d) {
    std::vector<QString> out;
    for (QGroupBox* f :
         {d->FrameType, d->FrameRegime, d->FrameNumber, d->FrameName, d->FrBlock1, d->FrBlock2, d->FrVersion})
      if (f->isVisibleTo(d)) out.push_back(f->objectName());
    return out;
  }
};

// The variant list puts a type's later versions right after it, as the type plus 1000, 2000 or
// 3000. The list order is 8, 9, 10, 1010, 2010, ..., so items[4] is 2010 and items[7] is 2011.
TEST_F(ChoiseType, PanelTypesAreOfferedAsVariantsWithTheirVersions) {
  const std::vector<ChoiceItem> items = PanelTypeItems();
  std::vector<std::int32_t> codes;
  for (const ChoiceItem& i : items) codes.push_back(i.data);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{8, 9, 10, 1010, 2010, 11, 1011, 2011, 3011, 13, 14, 15, 16, 17, 22}));
  EXPECT_EQ(items[4].text, "Меркан-Л (v 3.2 и выше)");
  EXPECT_EQ(items[7].text, "Ольмин-100 (v 3.0)");
  EXPECT_EQ(items[0].text, "Велорит-16");
  struct Case {
    std::int32_t code, type, version;
  };
  // Each thousand adds one to the version: 10, 1010 and 2010 give versions 2, 3 and 4 of type 10,
  // while 11 starts at 1, so 3011 gives 4. Types 17 and 22 have no variants and report version 0.
  for (const Case& c : {Case{10, 10, 2}, Case{1010, 10, 3}, Case{2010, 10, 4}, Case{11, 11, 1}, Case{3011, 11, 4},
                        Case{17, 17, 0}, Case{22, 22, 0}}) {
    EXPECT_EQ(PanelTypeOfVariant(c.code), c.type);
    EXPECT_EQ(PanelVersionOfVariant(c.code), c.version) << c.code;
  }
}

// The two sizes grow by 900 for each frame shown: one frame gives 1000 and 1900, two give 1900 and
// 2800, four give 3700 and 4600. Division and Device mode use 1000 and 2000 instead. No choice
// (-1) lays out like type 8, and block mode has an empty title.
TEST_F(ChoiseType, TheLayoutFollowsTheModeAndTheChosenType) {
  struct Case {
    ChoiceMode mode;
    std::int32_t data;
    bool equipment;
    ChoiceLayout layout;
  };
  const QString add = "Добавление прибора";
  const std::vector<Case> cases = {
      {ChoiceMode::Panel, 8, false, {add, {"FrameType"}, 1000, 1900}},
      {ChoiceMode::Panel, 10, false, {add, {"FrameType", "FrBlock1", "FrVersion"}, 2800, 3700}},
      {ChoiceMode::Panel, 2010, false, {add, {"FrameType", "FrBlock1", "FrBlock2", "FrVersion"}, 3700, 4600}},
      {ChoiceMode::Panel, 3011, false, {add, {"FrameType", "FrameRegime"}, 1900, 2800}},
      {ChoiceMode::Panel, 17, false, {add, {"FrameType", "FrBlock1"}, 1900, 2800}},
      {ChoiceMode::Panel, -1, false, {add, {"FrameType"}, 1000, 1900}},
      {ChoiceMode::Division, -1, false, {"Подразделение", {"FrameName"}, 1000, 2000}},
      {ChoiceMode::Block, 12, true, {"", {"FrameType", "FrameRegime"}, 1900, 2800}},
      {ChoiceMode::Block, 12, false, {"", {"FrameType"}, 1000, 1900}},
      {ChoiceMode::Block, 10, true, {"", {"FrameType"}, 1000, 1900}},
      {ChoiceMode::Device, 3, false, {"Устройство", {"FrameType"}, 1000, 2000}},
  };
  for (const Case& c : cases) EXPECT_EQ(ArrangeChoice(c.mode, c.data, c.equipment), c.layout) << c.data;
}

// The offered number skips numbers taken on any site. With 1, 2, 3, 4 and 6 in use, 5 is offered,
// as the only entry.
TEST_F(ChoiseType, TheProposedPanelNumberIsTheFirstFreeOneOverTheWholeDatabase) {
  // Panels 1 and 2 of site 1 and 6 of site 2; 3 and 4 on site 2 as well.
  Exec("UPDATE ПРИБОР SET НОМЕР_ПРИБОРА=6 WHERE КОД_ПРИБОРА=3");
  for (int n : {3, 4})
    Exec("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (2, 9, " + std::to_string(n) + ")");
  FChoiseType* d = Open(cls::Panel);
  ASSERT_EQ(d->CBNumber->count(), 1);
  EXPECT_EQ(d->CBNumber->currentText(), "5");
  EXPECT_TRUE(d->BOk->isEnabled());
  // In panel mode the number is proposed but its frame stays hidden, so the user confirms it
  // without seeing it.
  EXPECT_FALSE(d->FrameNumber->isVisibleTo(d));
  EXPECT_EQ(d->windowTitle(), "Добавление прибора");
  ui::UnloadAllForms();

  Exec("DELETE * FROM ПРИБОР");
  // The thousand inserts run in one transaction committed before the dialog opens, so the dialog
  // counts every row. With numbers 1 to 1000 taken, the list is empty and confirm is off.
  db().BeginTrans();
  for (int n = 1; n <= 1000; ++n)
    Exec("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (1, 8, " + std::to_string(n) + ")");
  db().CommitTrans();
  d = Open(cls::Panel);
  EXPECT_EQ(d->CBNumber->count(), 0);
  EXPECT_FALSE(d->BOk->isEnabled());
}

// UDBlock1 and UDBlock2 share a total of 57. With block 2 at 20, block 1 may reach only 37 (57 −
// 20), and setting 50 clamps to 37. Block 2's maximum then drops to 20 (57 − 37).
TEST_F(ChoiseType, TheBlockCountersAreCoupledAndResetWithTheType) {
  FChoiseType* d = Open(cls::Panel);
  Choose(d->CBType, 1010);
  EXPECT_EQ(Shown(d), (std::vector<QString>{"FrameType", "FrBlock1", "FrBlock2", "FrVersion"}));
  d->UDBlock2->setValue(20);
  EXPECT_EQ(d->TBBlock2->text(), "20");
  EXPECT_EQ(d->UDBlock1->maximum(), 37);
  d->UDBlock1->setValue(50);
  EXPECT_EQ(d->UDBlock1->value(), 37);
  EXPECT_EQ(d->UDBlock2->maximum(), 20);
  // A type change resets both counters to 0, and the text boxes follow the counters. The version
  // list for 2010 has five entries, with version 3 preselected.
  Choose(d->CBType, 2010);
  EXPECT_EQ(d->UDBlock1->value(), 0);
  EXPECT_EQ(d->UDBlock2->value(), 0);
  EXPECT_EQ(d->TBBlock1->text(), "0");
  EXPECT_EQ(d->CBVersion->count(), 5);
  EXPECT_EQ(FChoiseType::SelectedData(d->CBVersion), 3);

  // Type 17 reuses the first block frame with its own title and a range of 1 to 2, starting at 1.
  // The second block frame and the version frame are hidden.
  Choose(d->CBType, 17);
  EXPECT_EQ(d->FrBlock1->title(), "Количество блоков ППУ");
  EXPECT_EQ(d->UDBlock1->value(), 1);
  EXPECT_EQ(d->UDBlock1->minimum(), 1);
  EXPECT_EQ(d->UDBlock1->maximum(), 2);
  EXPECT_EQ(Shown(d), (std::vector<QString>{"FrameType", "FrBlock1"}));
  Choose(d->CBType, 10);
  EXPECT_EQ(d->FrBlock1->title(), "Количество блоков ГНЗ4");
  EXPECT_EQ(d->UDBlock1->value(), 0);
  EXPECT_EQ(d->UDBlock1->minimum(), 0);
  EXPECT_EQ(d->UDBlock1->maximum(), 57);
  EXPECT_EQ(FChoiseType::SelectedData(d->CBVersion), -1);  // "v4.0 LCD …" preselected
}

// Expected values are written in the order DevVer, BIUVersion, CountBlock, CountBlockRelay,
// RegimeDevice. For example, 1010 with version 1 and blocks 3 and 2 gives DevVer 3, BIUVersion 1,
// 3 blocks and 2 relay blocks. For 2011, only DevVer 3 and regime 3 are set. Type 22 leaves every
// field empty.
TEST_F(ChoiseType, APanelConfirmationHandsTheChoiceToTheCardItOpens) {
  struct Case {
    std::int32_t code;
    int block1, block2, mode, version;
    PanelChoice expected;
  };
  const std::vector<Case> cases = {
      {10, 3, 0, 0, -1, {2, -1, 3, std::nullopt, std::nullopt}},
      {1010, 3, 2, 0, 1, {3, 1, 3, 2, std::nullopt}},
      {2011, 0, 0, 3, 0, {3, std::nullopt, std::nullopt, std::nullopt, 3}},
      {17, 2, 0, 0, 0, {std::nullopt, std::nullopt, 2, std::nullopt, std::nullopt}},
      {22, 2, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    const PanelChoice got = PanelChoiceOf(c.code, c.version, c.block1, c.block2, c.mode);
    EXPECT_EQ(got.DevVer, c.expected.DevVer) << c.code;
    EXPECT_EQ(got.BIUVersion, c.expected.BIUVersion) << c.code;
    EXPECT_EQ(got.CountBlock, c.expected.CountBlock) << c.code;
    EXPECT_EQ(got.CountBlockRelay, c.expected.CountBlockRelay) << c.code;
    EXPECT_EQ(got.RegimeDevice, c.expected.RegimeDevice) << c.code;
  }

  // Through the window: type 11 "(v 3.0)" in "1ШС+2ТД (Шлюз)".
  auto& s = core::Shared();
  tree::SetCurrentContext(cls::Site, 1);
  s.EditState = model::EditStateKind::StateNew;
  // The current context is a site and the edit state is StateNew before the dialog opens, so the
  // confirmation opens a new-panel card.
  FChoiseType* d = Open(cls::Panel);
  Choose(d->CBType, 2011);
  EXPECT_EQ(Shown(d), (std::vector<QString>{"FrameType", "FrameRegime"}));
  Choose(d->CBRegime, 3);
  // Confirming stores the base type 11 of variant 2011 and the number in the current selection. It
  // unloads the dialog and opens a CFDevice card carrying the version and mode of the choice, with
  // form id 2 current.
  d->BOk->click();
  EXPECT_EQ(s.CurrentSelection(sel::Type, cls::Panel), 11);
  EXPECT_EQ(s.CurrentSelection(sel::Number, cls::Panel), 3);
  EXPECT_FALSE(ui::IsFormLoaded("FChoiseType"));
  auto* card = ui::FindForm<CFDevice>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->DevVer, 3);
  EXPECT_EQ(card->RegimeDevice, 3);
  EXPECT_EQ(forms::CurrentFormId(), 2);
  // The new panel's parameter 1 started at the chosen mode.
  bool mode = false;
  // Column 3 holds the parameter number and column 1 its value. The flag keeps the result of the
  // last row for parameter 1.
  for (ui::ListItem* row : card->lvProperty->Items())
    if (row->SubItem(3) == "1") mode = row->SubItem(1) == "1ШС+2ТД (Шлюз)";
  EXPECT_TRUE(mode);
}

// The version list is left as it opens, so its preselected -1 reaches the card as BIUVersion -1,
// next to DevVer 2 from type 10.
TEST_F(ChoiseType, ATypeTenPanelConfirmedAsItOpensHandsOnTheLastDisplayUnitVersion) {
  tree::SetCurrentContext(cls::Site, 1);
  core::Shared().EditState = model::EditStateKind::StateNew;
  FChoiseType* d = Open(cls::Panel);
  Choose(d->CBType, 10);
  d->BOk->click();
  auto* card = ui::FindForm<CFDevice>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->BIUVersion, -1);
  EXPECT_EQ(card->DevVer, 2);
}

// The equipment list fills only for some panel and display-unit versions. With panel 3 and unit 3,
// or panel 4 and unit 1, it stays empty. With panel 4 and unit 2, it offers codes 0 and 1.
TEST_F(ChoiseType, BlockModeOffersEquipmentOnlyWithANewEnoughPanelAndDisplayUnit) {
  auto& s = core::Shared();
  // Panel 2 (type 10) with its display unit, block 3.
  tree::SetCurrentContext(cls::Panel, 2);
  struct Case {
    int panelVersion, unitVersion;
    std::vector<std::int32_t> equipment;
  };
  const std::vector<Case> cases = {
      {3, 3, {}},
      {4, 1, {}},
      {4, 2, {0, 1}},
  };
  for (const Case& c : cases) {
    Exec("UPDATE ПРИБОР SET ВЕРСИЯ=" + std::to_string(c.panelVersion) + " WHERE КОД_ПРИБОРА=2");
    Exec("UPDATE БЛОК SET ВЕРСИЯ=" + std::to_string(c.unitVersion) + " WHERE КОД_БЛОКА=3");
    FChoiseType* d = Open(cls::Block);
    EXPECT_EQ(Data(d->CBRegime), c.equipment);
    Choose(d->CBType, 12);
    // For type 12, the equipment frame shows only when the list has entries. Confirm stays on
    // either way, and the executive-device selection stays 0.
    EXPECT_EQ(d->FrameRegime->isVisibleTo(d), !c.equipment.empty());
    EXPECT_TRUE(d->BOk->isEnabled());
    d->BOk->click();
    EXPECT_EQ(s.CurrentSelection(sel::Type, cls::Block), 12);
    EXPECT_EQ(s.CurrentSelection(sel::Type, cls::ExecutiveDevice), 0);
    ui::UnloadAllForms();
  }
  // With more types: the loop block hides the equipment and hands on none.
  Exec("UPDATE БЛОК SET ВЕРСИЯ=3 WHERE КОД_БЛОКА=3");
  // Display-unit version 3 gives more than two entries. Picking index 2 under type 12 and then
  // switching to type 10 hides the frame, and the confirmation hands on executive type 0, not that
  // pick.
  FChoiseType* d = Open(cls::Block);
  ASSERT_GT(d->CBRegime->count(), 2);
  Choose(d->CBType, 12);
  d->CBRegime->setCurrentIndex(2);
  Choose(d->CBType, 10);
  EXPECT_FALSE(d->FrameRegime->isVisibleTo(d));
  d->BOk->click();
  EXPECT_EQ(s.CurrentSelection(sel::Type, cls::Block), 10);
  EXPECT_EQ(s.CurrentSelection(sel::Type, cls::ExecutiveDevice), 0);
  ui::UnloadAllForms();

  // 57 blocks of kinds 10 and 12: nothing can be confirmed.
  for (int n = 1; n <= 57; ++n)
    Exec("INSERT INTO БЛОК (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1, 2, 10, " + std::to_string(n) +
         ")");
  // The 57 added blocks leave no free block number on panel 2, so the number list is empty and
  // confirm is off.
  d = Open(cls::Block);
  EXPECT_EQ(d->CBNumber->count(), 0);
  EXPECT_FALSE(d->BOk->isEnabled());
}

TEST_F(ChoiseType, DeviceModeOffersTheTypesThatFitTheBlockAndTheirLimit) {
  // Type 1 already on panel 2 once (device 1 on block 4).
  const std::int32_t limit1 = Long("SELECT ЛИМИТ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1");
  tree::SetCurrentContext(cls::Block, 4);
  // Opens device mode, checks that confirm is on exactly when something is offered and that the
  // title is right, then unloads. This lets each call see the latest database edits.
  auto offered = [&] {
    FChoiseType* d = Open(cls::ExecutiveDevice);
    std::vector<std::int32_t> out = Data(d->CBType);
    EXPECT_EQ(d->BOk->isEnabled(), !out.empty());
    EXPECT_EQ(d->windowTitle(), "Устройство");
    ui::UnloadAllForms();
    return out;
  };
  // No free output on block 4: nothing fits.
  Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=1 WHERE КОД_БЛОКА=4");
  EXPECT_TRUE(offered().empty());
  // Three free outputs: a type whose actions use line 4 is left out.
  for (int n = 2; n <= 4; ++n)
    Exec(
        "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_УСТРОЙСТВА) "
        "VALUES (1, 2, 4, 9, " +
        std::to_string(n) + ", 0)");
  const std::vector<std::int32_t> three = offered();
  for (std::int32_t type : three)
    EXPECT_LE(Long("SELECT Max(ЛИНИЯ) FROM ТИП_ДЕЙСТВИЯ WHERE КОД_ТИПА_УСТРОЙСТВА=" + std::to_string(type)), 3);
  // Finds a type whose widest action line is 4. Long gives 0 when there is none, and the exclusion
  // check is then skipped.
  const std::int32_t wide = Long(
      "SELECT TOP 1 КОД_ТИПА_УСТРОЙСТВА FROM ТИП_ДЕЙСТВИЯ GROUP BY КОД_ТИПА_УСТРОЙСТВА "
      "HAVING Max(ЛИНИЯ)=4");
  if (wide != 0) {
    EXPECT_EQ(std::count(three.begin(), three.end(), wide), 0);
  }
  // A type already on the panel ЛИМИТ times is not offered.
  Exec("UPDATE ТИП_УСТРОЙСТВА SET ЛИМИТ=1 WHERE КОД_ТИПА_УСТРОЙСТВА=1");
  const std::vector<std::int32_t> limited = offered();
  EXPECT_EQ(std::count(limited.begin(), limited.end(), 1), 0);
  // Restoring the stored limit lets the later calls be compared with the same three-type list.
  Exec("UPDATE ТИП_УСТРОЙСТВА SET ЛИМИТ=" + std::to_string(limit1) + " WHERE КОД_ТИПА_УСТРОЙСТВА=1");
  // Outputs written before the device column existed hold Null there (an
  // upgraded older file): they are free as much as those holding 0.
  Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=Null WHERE КОД_БЛОКА=4 AND КОД_УСТРОЙСТВА=0");
  EXPECT_EQ(offered(), three);
  Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=0 WHERE КОД_БЛОКА=4 AND КОД_УСТРОЙСТВА Is Null");
  // Without a display unit the list is not narrowed by it and nothing fails.
  Exec("DELETE * FROM БЛОК WHERE КОД_ТБ=9");
  EXPECT_EQ(offered(), three);
  // The standalone use hands on the chosen type, or 0 when cancelled.
  {
    // The script acts on the modal window as it opens. Pressing confirm at once returns the first
    // offered type, and stores it as the executive-device selection.
    ui::ModalScript modal;
    modal.Then([](QWidget* w) { static_cast<FChoiseType*>(w)->BOk->click(); });
    EXPECT_EQ(ChooseExecutiveDeviceType(), three.front());
    EXPECT_EQ(core::Shared().CurrentSelection(sel::Type, cls::ExecutiveDevice), three.front());
  }
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* w) { static_cast<FChoiseType*>(w)->BCancel->click(); });
    // Cancelling returns 0 and leaves the dialog unloaded.
    EXPECT_EQ(ChooseExecutiveDeviceType(), 0);
    EXPECT_FALSE(ui::IsFormLoaded("FChoiseType"));
  }
}

TEST_F(ChoiseType, ADivisionNameOfOneSpaceCanBeConfirmedAndCancelIsReported) {
  FChoiseType* d = Open(cls::Division);
  EXPECT_EQ(Shown(d), std::vector<QString>{"FrameName"});
  EXPECT_EQ(d->windowTitle(), "Подразделение");
  // Confirm is off for an empty name. A single space turns it on, so the check looks at emptiness,
  // not at blank text.
  EXPECT_FALSE(d->BOk->isEnabled());
  d->TBName->setText(" ");
  EXPECT_TRUE(d->BOk->isEnabled());
  d->BCancel->click();
  // Cancel is reported through the dialog's Cancel flag and hides the dialog.
  EXPECT_TRUE(d->Cancel);
  EXPECT_FALSE(d->isVisible());
}

TEST_F(ChoiseType, WithoutReferenceRowsTheDialogOpensWithNothingToConfirm) {
  // With no panel types, the dialog opens on an empty type list with only the type frame. With no
  // block types, block mode is empty as well.
  Exec("DELETE * FROM ТИП_ПРИБОРА");
  FChoiseType* d = Open(cls::Panel);
  EXPECT_EQ(d->CBType->count(), 0);
  EXPECT_FALSE(d->BOk->isEnabled());
  EXPECT_EQ(Shown(d), std::vector<QString>{"FrameType"});
  ui::UnloadAllForms();
  Exec("DELETE * FROM ТИП_БЛОКА");
  tree::SetCurrentContext(cls::Panel, 2);
  d = Open(cls::Block);
  EXPECT_EQ(d->CBType->count(), 0);
  EXPECT_FALSE(d->BOk->isEnabled());
}

}  // namespace
}  // namespace vx::editors
