// The forms engine over a fixture card with every kind of bound control:
// the lookup and its cached positions, loading, saving with the exact
// statements it runs, and the standard buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "engine_fixture.h"
#include "forms/buttons.h"
#include "forms/controls.h"
#include "forms/current_form.h"
#include "forms/load.h"
#include "forms/save.h"
#include "platform/ui/window_registry.h"

namespace vx::forms {
namespace {

using model::EditStateKind;
using testing::EngineTest;
using testing::FixtureCard;

// Builds a card outside any fixture and expects the window first, then every named child in
// creation order, depth first. FrameMain's five children come right after it and before LBL, which
// belongs to the card itself. The inner widgets of the combo boxes, spin box and list views are
// not listed, since the 18 names match exactly.
TEST(ControlCollection, IsTheWindowThenItsNamedWidgetsDepthFirstWithoutQtsInnerWidgets) {
  FixtureCard card;
  std::vector<std::string> names;
  for (QWidget* w : ControlCollection(&card)) names.push_back(w->objectName().toStdString());
  const std::vector<std::string> expected = {"CFZone",
                                             "FrameMain",
                                             "TBText",
                                             "TBNumber",
                                             "CBType",
                                             "CBPart",
                                             "CHK",
                                             "LBL",
                                             "UD",
                                             "LV",
                                             "LVLink",
                                             "lvProperty",
                                             "Odd",
                                             "StandartButton",
                                             "StandartButton",
                                             "StandartButton",
                                             "StandartButton",
                                             "StandartButton"};
  EXPECT_EQ(names, expected);
  // A second, separate card must give the same 18 entries, so the count comes from that window's
  // own children.
  FixtureCard again;
  EXPECT_EQ(ControlCollection(&again).size(), expected.size());
}

// FindFormControl takes a position by reference, a control name and a kind. It returns the
// control's position in ControlCollection (0 when nothing is bound), writes that position back to
// the argument, and sets the matching Bound() pointer.
TEST_F(EngineTest, TheLookupCachesThePositionRepairsAStaleOneAndEndsOnAnUnknownKind) {
  Select(2, EditStateKind::StateView);
  FixtureCard* card = Open();
  ASSERT_NE(card, nullptr);
  forms::SetCurrentFormId(4);
  int index = -1;
  // With kind 0 the kind comes from CBType's row. Both the result and the index are 4 (CFZone 0,
  // FrameMain 1, TBText 2, TBNumber 3, CBType 4), and the position is also stored in the row's
  // [Index] column.
  EXPECT_EQ(FindFormControl(index, "CBType", 0), 4);  // kind from the row
  EXPECT_EQ(index, 4);
  EXPECT_EQ(One("SELECT [Index] FROM FormControls WHERE FormID=4 AND Name='CBType'").ToLong(), 4);
  EXPECT_EQ(Bound().ComboBox, card->CBType);
  // A position that names another control, or lies past the last one.
  for (int stale : {2, 99}) {
    // Position 2 is TBText's, and 99 lies past the 18 entries. Both are repaired to UD's position
    // 8 (… LBL 7, UD 8), and UD is bound as the up-down control.
    index = stale;
    EXPECT_EQ(FindFormControl(index, "UD", 8), 8) << stale;
    EXPECT_EQ(index, 8);
    EXPECT_EQ(Bound().UpDown, card->UD);
  }
  // The row's kind 11 is none the engine binds: 0, nothing bound.
  Bound().TextBox = nullptr;
  // TextBox was cleared just above, so a null TextBox here shows that the lookup of Odd bound
  // nothing.
  index = -1;
  EXPECT_EQ(FindFormControl(index, "Odd", 0), 0);
  EXPECT_EQ(Bound().TextBox, nullptr);
  // An unknown name returns 0 even when a position is supplied.
  index = 5;
  EXPECT_EQ(FindFormControl(index, "Missing", 1), 0);
  // Kinds and colours by state.
  struct Case {
    // Each case gives the control name, the kind passed, the edit state to set and the background
    // the control must get.
    const char* name;
    int type;
    EditStateKind state;
    QColor color;
  };
  const auto& s = core::Shared();
  // StateView gives ReadOnlyColor to every kind listed. In StateEdit, TBText and CBType get
  // RequiredColor and the list view LV gets OptionalColor. A new record gives TBNumber
  // OptionalColor. The label keeps the palette's button colour even while editing.
  const Case cases[] = {{"TBText", 1, EditStateKind::StateEdit, s.RequiredColor},
                        {"TBText", 1, EditStateKind::StateView, s.ReadOnlyColor},
                        {"TBNumber", 10, EditStateKind::StateNew, s.OptionalColor},
                        {"TBNumber", 10, EditStateKind::StateView, s.ReadOnlyColor},
                        {"CBType", 2, EditStateKind::StateEdit, s.RequiredColor},
                        {"LV", 3, EditStateKind::StateEdit, s.OptionalColor},
                        {"lvProperty", 5, EditStateKind::StateView, s.ReadOnlyColor},
                        {"LBL", 7, EditStateKind::StateEdit, QApplication::palette().color(QPalette::Button)}};
  // Each case sets the state first, so the colour comes from the lookup made under that state. The
  // returned position indexes a fresh ControlCollection of the same card.
  for (const Case& c : cases) {
    core::Shared().EditState = c.state;
    index = -1;
    ASSERT_NE(FindFormControl(index, c.name, c.type), 0) << c.name;
    EXPECT_EQ(BackColor(ControlCollection(card)[static_cast<size_t>(index)]), c.color) << c.name;
  }
}

// Adds row 11, a known widget with unknown kind 11, and row 12, whose widget the card lacks. Zone
// 2 is given block 4 and a [Р-З] link to partition 1, so UD and the "#" combo have values to show.
TEST_F(EngineTest, LoadingFillsEveryKindAndReportsRowsItCannotLoad) {
  Row(11, "Odd", 11, 100, "ХАРАКТЕРИСТИКА", "", 0);
  Row(12, "TBGone", 1, 100, "ХАРАКТЕРИСТИКА", "", 10);
  Exec("UPDATE ЗОНА SET КОД_БЛОКА=4 WHERE КОД_ЗОНЫ=2");
  Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (2, 1)");
  Select(2, EditStateKind::StateView);
  FixtureCard* card = Open();
  ASSERT_NE(card, nullptr);
  // After a full load FormLoading is back to false; the early-return test below shows it stays
  // true when the load stops.
  LoadClassForm(4);
  EXPECT_FALSE(core::Shared().FormLoading);
  EXPECT_EQ(card->TBText->text(), "Склад ГСМ");
  EXPECT_EQ(card->TBNumber->text(), "2");
  EXPECT_EQ(card->CBType->currentText(), "Пожарная");
  EXPECT_EQ(card->CBPart->currentText(), "Периметр");
  EXPECT_EQ(card->CHK->checkState(), Qt::Checked);
  EXPECT_EQ(card->LBL->text(), "1");
  EXPECT_EQ(card->UD->value(), 4);
  // LV's query is written in braces followed by a suffix. The list gets two columns, the first
  // titled by the AS alias "Тип", and one row per zone type (5).
  ASSERT_EQ(card->LV->ColumnCount(), 2);
  EXPECT_EQ(card->LV->ColumnText(0), "Тип");
  EXPECT_EQ(card->LV->Count(), 5);
  // View mode of a link list: only the record's rows, no check boxes.
  EXPECT_FALSE(card->LVLink->CheckBoxes());
  ASSERT_EQ(card->LVLink->Count(), 1);
  EXPECT_EQ(card->LVLink->Item(0)->Text(), "2");
  // Buttons of a viewed record.
  EXPECT_FALSE(StandartButton(card, 1)->isVisibleTo(card));
  EXPECT_TRUE(StandartButton(card, 3)->isVisibleTo(card));
  // The row of kind 11 is reported and passed over.
  ASSERT_EQ(boxes_.Texts().size(), 2u);
  EXPECT_EQ(boxes_.Texts()[0], "Не загружен: Odd (тип элемента 11)");
  EXPECT_EQ(boxes_.Texts()[1], "Не загружен: TBGone");
}

// Table-driven: each case runs inside a transaction that is rolled back, and the card is unloaded,
// so no update or window carries over to the next case.
TEST_F(EngineTest, LoadingFollowsTheRulesOfEachKind) {
  struct Case {
    const char* what;
    int zone;
    EditStateKind state;
    const char* update;  // applied to zone 2 first, or ""
    QString text;        // TBText
    QString type;        // CBType's text shown
    int upDown;
    Qt::CheckState check;
  };
  const Case cases[] = {
      {"a new zone shows the default", 0, EditStateKind::StateNew, "", "по умолчанию", "Охранная", 0, Qt::Unchecked},
      {"a record's value replaces the default", 2, EditStateKind::StateNew, "", "Склад ГСМ", "Пожарная", 1,
       Qt::Checked},
      {"an empty value keeps the default", 2, EditStateKind::StateNew, "UPDATE ЗОНА SET ХАРАКТЕРИСТИКА=Null",
       "по умолчанию", "Пожарная", 1, Qt::Checked},
      {"a stored code not among the items selects nothing", 2, EditStateKind::StateView, "UPDATE ЗОНА SET КОД_ТЗ=99",
       "Склад ГСМ", "", 1, Qt::Checked},
      {"a Null code selects the first item", 2, EditStateKind::StateView, "UPDATE ЗОНА SET КОД_ТЗ=Null", "Склад ГСМ",
       "Охранная", 1, Qt::Checked},
      {"a value above Max gives Max", 2, EditStateKind::StateView, "UPDATE ЗОНА SET КОД_БЛОКА=12", "Склад ГСМ",
       "Пожарная", 10, Qt::Checked},
      {"a value below Min gives Min", 2, EditStateKind::StateView, "UPDATE ЗОНА SET КОД_БЛОКА=-3", "Склад ГСМ",
       "Пожарная", 0, Qt::Checked},
      {"Max itself stays", 2, EditStateKind::StateView, "UPDATE ЗОНА SET КОД_БЛОКА=10", "Склад ГСМ", "Пожарная", 10,
       Qt::Checked},
      {"a non-zero flag shows 1", 1, EditStateKind::StateView, "UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=5 WHERE КОД_ЗОНЫ=1", "",
       "Охранная", 1, Qt::Checked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().BeginTrans();
    // An update without its own WHERE is aimed at zone 2 by appending one. The last case names
    // zone 1 itself and runs as written.
    if (*c.update)
      Exec(std::string(c.update) +
           (std::string(c.update).find("WHERE") == std::string::npos ? " WHERE КОД_ЗОНЫ=2" : ""));
    Select(c.zone, c.state);
    FixtureCard* card = Open();
    ASSERT_NE(card, nullptr);
    // UD's range 0..10 from the fixture explains the clamping cases: 12 shows 10, -3 shows 0, and
    // 10 stays 10.
    LoadClassForm(4);
    EXPECT_EQ(card->TBText->text(), c.text);
    EXPECT_EQ(card->CBType->currentText(), c.type);
    EXPECT_EQ(card->UD->value(), c.upDown);
    EXPECT_EQ(card->CHK->checkState(), c.check);
    ui::UnloadAllForms();
    db().Rollback();
  }
}

// Zone 0 outside StateNew makes LoadClassForm return false. It fills nothing, shows no message and
// leaves FormLoading true.
TEST_F(EngineTest, EarlyReturnsLeaveTheCardUnfilledAndFormLoadingSet) {
  // No record outside StateNew.
  Select(0, EditStateKind::StateView);
  FixtureCard* card = Open();
  EXPECT_FALSE(LoadClassForm(4));
  EXPECT_TRUE(core::Shared().FormLoading);
  EXPECT_TRUE(card->TBText->text().isEmpty());
  EXPECT_TRUE(boxes_.Texts().empty());
  // No Form row: nothing filled, and the card is told it cannot show its
  // record.
  Exec("DELETE FROM Form WHERE FormID=4");
  Select(2, EditStateKind::StateView);
  // With the Form row deleted, the load fails with one message naming the card's object name and
  // its FormID.
  EXPECT_FALSE(LoadClassForm(4));
  EXPECT_TRUE(core::Shared().FormLoading);
  EXPECT_TRUE(card->TBText->text().isEmpty());
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0], "Карточка CFZone не описана в метаданных (Form 4)");
}

// PlaceCard gets the stored left, top, width and height, then the client width 15000, client
// height 9000 and tree width 6000. The room A is 15000 - 6000 = 9000.
TEST(CardPlacement, FollowsTheTenPerCentRuleAndNeverDividesByZero) {
  using db::Value;
  // Client 15000 x 9000 twips, tree 6000 wide: room A = 9000.
  struct Case {
    Value l, t, w, h;
    CardPlacement expected;
  };
  // -1, Null and 0 each give the default: left at the tree's edge (6000), top 0, width A, client
  // height 9000. A stored 9900 (1.1 A) is kept whole. 8500 lies within 10 % below A, so it is
  // widened to 9000 while its height 9500 is kept. 8100 (0.9 A) is kept.
  const Case cases[] = {
      {-1, -1, -1, -1, {6000, 0, 9000, 9000}},        {Value(), Value(), Value(), Value(), {6000, 0, 9000, 9000}},
      {100, 200, 9900, 9000, {100, 200, 9900, 9000}},  // 1.1 A: never narrowed to the room
      {-1, -1, 8500, 9500, {6000, 0, 9000, 9500}},     // within 10 % below the room: widened to it
      {-1, -1, 8100, 8100, {6000, 0, 8100, 8100}},     // 0.9 A: 11 % away, kept
      {-1, -1, 0, 0, {6000, 0, 9000, 9000}},           // 0: the default
  };
  for (const Case& c : cases) {
    const CardPlacement p = PlaceCard(c.l, c.t, c.w, c.h, 15000, 9000, 6000);
    EXPECT_DOUBLE_EQ(p.left, c.expected.left);
    EXPECT_DOUBLE_EQ(p.top, c.expected.top);
    EXPECT_DOUBLE_EQ(p.width, c.expected.width);
    EXPECT_DOUBLE_EQ(p.height, c.expected.height);
  }
}

// A new zone in panel 1, partition 1. The save returns the new code 3 and makes it the current
// zone selection.
TEST_F(EngineTest, ANewRecordIsInsertedWithParentKeysAndTheHashComboAddressesTheNewRecord) {
  Select(0, EditStateKind::StateNew);
  FixtureCard* card = Open();
  LoadClassForm(4);
  card->TBText->setText("  Абвгдежзий");
  card->TBNumber->setText("7");
  card->CBType->setCurrentIndex(card->CBType->findText("Пожарная"));
  card->CBPart->setCurrentIndex(card->CBPart->findText("Периметр"));
  card->CHK->setCheckState(Qt::PartiallyChecked);
  card->LBL->setText("1");
  card->UD->setValue(3);
  // Text columns go as parameters ("?"), while numbers and codes are written inline. The partially
  // checked box is written as 2. КОД_РАЗДЕЛА and КОД_ПРИБОРА are added from the selection.
  // CBPart's "#[Р-З]" source becomes a second statement that addresses the new record's code 3.
  const std::int32_t code = SaveClassForm(4);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(core::Shared().CurrentSelection(0, model::cls::Zone), 3);
  const auto& ran = LastSaveStatements();
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0].sql,
            "INSERT INTO ЗОНА (ХАРАКТЕРИСТИКА,НОМЕР_ЗОНЫ,КОД_ТЗ,КРУГЛОСУТОЧНАЯ,КОД_ОБЪЕКТА,КОД_БЛОКА,КОД_РАЗДЕЛА,"
            "КОД_ПРИБОРА) VALUES(?,7,2,2,?,3,1,1)");
  // The leading spaces are trimmed and the text is cut by TBText's restriction 8, as in
  // TextColumnValue below.
  EXPECT_EQ(ran[0].params, (std::vector<db::Value>{db::Value("Абвгде"), db::Value("1")}));
  EXPECT_EQ(ran[1].sql, "UPDATE [Р-З] SET КОД_РАЗДЕЛА=1 WHERE КОД_ЗОНЫ=3");
  EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=3").ToText(), "Абвгде");
  EXPECT_EQ(One("SELECT КОД_ПРИБОРА FROM ЗОНА WHERE КОД_ЗОНЫ=3").ToLong(), 1);
}

// In edit mode, the typed text holds a placeholder-like "?0102" and quote characters. It stays a
// parameter and reaches the record cut by restriction 8 but otherwise unchanged.
TEST_F(EngineTest, AnEditUpdatesTheRecordAndKeepsTypedTextOutOfTheStatement) {
  Select(2, EditStateKind::StateEdit);
  FixtureCard* card = Open();
  LoadClassForm(4);
  card->TBText->setText("x?0102';--");
  card->CBType->setVisible(false);  // a hidden combo box writes nothing
  card->CBPart->setCurrentIndex(-1);
  // With FormLoading set, the required-field check does not replace the quote and semicolon first.
  core::Shared().FormLoading = true;  // as inside ExecuteStandartButton: no cleaning
  const std::int32_t code = SaveClassForm(4);
  core::Shared().FormLoading = false;
  EXPECT_EQ(code, 2);
  const auto& ran = LastSaveStatements();
  ASSERT_EQ(ran.size(), 2u);
  // The hidden CBType contributes no КОД_ТЗ, so its stored 2 survives. CBPart with no selection
  // writes Null into [Р-З].
  EXPECT_EQ(ran[0].sql,
            "UPDATE ЗОНА SET ХАРАКТЕРИСТИКА=?,НОМЕР_ЗОНЫ=2,КРУГЛОСУТОЧНАЯ=1,КОД_ОБЪЕКТА=?,КОД_БЛОКА=1,КОД_РАЗДЕЛА=1,"
            "КОД_ПРИБОРА=1 WHERE КОД_ЗОНЫ=2");
  EXPECT_EQ(ran[1].sql, "UPDATE [Р-З] SET КОД_РАЗДЕЛА=Null WHERE КОД_ЗОНЫ=2");
  EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=2").ToText(), "x?0102';");
  EXPECT_EQ(One("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=2").ToLong(), 2);
}

// "пять" in a numeric column raises DbError before the record changes.
TEST_F(EngineTest, AFailedSaveLeavesTheRecordAsItWas) {
  Select(2, EditStateKind::StateEdit);
  FixtureCard* card = Open();
  LoadClassForm(4);
  card->TBText->setText("Новое");
  card->TBNumber->setText("пять");  // a number column given words
  EXPECT_THROW(SaveClassForm(4), db::DbError);
  EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=2").ToText(), "Склад ГСМ");
  // The "#" statement fails after the update: both are undone.
  card->TBNumber->setText("2");
  // With [Р-З] dropped, the second statement fails after the ЗОНА update has run. The text is
  // still the old one and the zone selection stays 2, so both are undone.
  Exec("DROP TABLE [Р-З]");
  EXPECT_THROW(SaveClassForm(4), db::DbError);
  EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=2").ToText(), "Склад ГСМ");
  EXPECT_EQ(core::Shared().CurrentSelection(0, model::cls::Zone), 2);
}

// In StateView the save returns 0 silently. In StateEdit with TBText empty it returns 0, shows the
// required-field message under the system error title and leaves the record untouched.
TEST_F(EngineTest, SavingOutsideNewAndEditOrWithARequiredFieldEmptyWritesNothing) {
  Select(2, EditStateKind::StateView);
  FixtureCard* card = Open();
  LoadClassForm(4);
  EXPECT_EQ(SaveClassForm(4), 0);
  EXPECT_TRUE(boxes_.Texts().empty());
  core::Shared().EditState = EditStateKind::StateEdit;
  card->TBText->clear();
  EXPECT_EQ(SaveClassForm(4), 0);
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0], "Поля зеленого цвета обязательны для заполнения!");
  EXPECT_EQ(boxes_.Shown()[0].title, "Ошибка системы");
  EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=2").ToText(), "Склад ГСМ");
}

// TextColumnValue trims the text. Restriction 8 cuts it, while Null or 0 keeps it whole. Data type
// 4 gives an integer and 7 a double, and empty text gives Null.
TEST(SaveStatement, TextByDataTypeAndRestrictions) {
  using db::Value;
  EXPECT_EQ(TextColumnValue("  Абвгдежзий", 100, Value(8)), Value("Абвгде"));
  EXPECT_EQ(TextColumnValue("  слово  ", 100, Value()), Value("слово"));
  EXPECT_EQ(TextColumnValue("abc", 100, Value(0)), Value("abc"));
  EXPECT_EQ(TextColumnValue(" 42 ", 4, Value()), Value(42));
  EXPECT_EQ(TextColumnValue("", 4, Value()), Value());
  EXPECT_EQ(TextColumnValue("2.5", 7, Value()), Value(2.5));
  // A non-numeric text for a numeric column raises DbError instead of reaching the statement.
  EXPECT_THROW(TextColumnValue("1; DROP TABLE ЗОНА", 4, Value()), db::DbError);
  // With no columns to write, no statement is built.
  EXPECT_TRUE(BuildSaveStatement(true, "T", "K", 0, {}).empty());
}

// The buttons over the edit states and a required field filled or not.
TEST_F(EngineTest, StandardButtonsFollowTheStateAndTheRequiredFields) {
  // For each state and an empty or filled TBText: the expected check result, whether OK is
  // visible, whether OK and Apply are enabled, whether Edit shows, and the close button's caption.
  struct Case {
    EditStateKind state;
    bool filled;
    bool okVisible, okEnabled, editVisible;
    const char* close;
    bool checkResult;
  };
  const Case cases[] = {
      {EditStateKind::StateView, true, false, false, true, "Закрыть", true},
      {EditStateKind::StateNew, false, true, false, false, "Закрыть", false},
      {EditStateKind::StateNew, true, true, true, false, "Отменить", true},
      {EditStateKind::StateEdit, false, true, false, false, "Закрыть", false},
      {EditStateKind::StateEdit, true, true, true, false, "Отменить", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state) * 10 + c.filled);
    Select(2, c.state);
    FixtureCard* card = Open();
    LoadClassForm(4);
    // Two spaces count as empty for the required field.
    card->TBText->setText(c.filled ? "есть" : "  ");
    // The check is not run in view mode; its expected result there is simply true.
    const bool result = c.state == EditStateKind::StateView ? true : CheckRequiredFields();
    EXPECT_EQ(result, c.checkResult);
    EXPECT_EQ(StandartButton(card, 1)->isVisibleTo(card), c.okVisible);
    // Enabled is compared only while OK is visible, so a hidden button's state does not matter.
    EXPECT_EQ(StandartButton(card, 1)->isEnabled() && c.okVisible, c.okEnabled);
    EXPECT_EQ(StandartButton(card, 2)->isEnabled() && c.okVisible, c.okEnabled);
    EXPECT_EQ(StandartButton(card, 3)->isVisibleTo(card), c.editVisible);
    // Button 0 reads "Отменить" only when a filled record can be saved; otherwise it reads
    // "Закрыть".
    EXPECT_EQ(StandartButton(card, 0)->text().toStdString(), c.close);
    ui::UnloadAllForms();
  }
}

// The check replaces quotes and semicolons with spaces and keeps the cursor position.
TEST_F(EngineTest, TheCheckCleansTypedTextAndIsSilentWhileLoading) {
  Select(2, EditStateKind::StateEdit);
  FixtureCard* card = Open();
  LoadClassForm(4);
  card->TBText->setText("a'b;c");
  card->TBText->setCursorPosition(2);
  EXPECT_TRUE(CheckRequiredFields());
  EXPECT_EQ(card->TBText->text(), "a b c");
  EXPECT_EQ(card->TBText->cursorPosition(), 2);
  // An optional box may stay empty; a read-only one is not examined.
  card->TBNumber->clear();
  EXPECT_TRUE(CheckRequiredFields());
  card->TBText->clear();
  card->TBText->setReadOnly(true);
  EXPECT_TRUE(CheckRequiredFields());
  card->TBText->setReadOnly(false);
  // While FormLoading is set, the check returns true and leaves OK's enabled state as it is.
  core::Shared().FormLoading = true;
  StandartButton(card, 1)->setEnabled(true);
  EXPECT_TRUE(CheckRequiredFields());
  EXPECT_TRUE(StandartButton(card, 1)->isEnabled());
  core::Shared().FormLoading = false;
}

// Edit switches to StateEdit and the Edit command, recolours the fields and calls
// SetAppearanceForm once.
TEST_F(EngineTest, ExecuteStandartButtonAppliesEditsClosesAndSurvivesAFailingSave) {
  Select(2, EditStateKind::StateView);
  FixtureCard* card = Open();
  LoadClassForm(4);
  ExecuteStandartButton(ButtonEdit);
  EXPECT_EQ(core::Shared().EditState, EditStateKind::StateEdit);
  EXPECT_EQ(core::Shared().CurrentCommand, model::cmd::Edit);
  EXPECT_EQ(BackColor(card->TBText), core::Shared().RequiredColor);
  EXPECT_EQ(card->appearances, 1);
  card->TBText->setText("новое");
  CheckRequiredFields();
  ASSERT_TRUE(StandartButton(card, 2)->isEnabled());
  // A save that fails: the card stays as it was.
  card->applyResult = false;
  ExecuteStandartButton(ButtonApply);
  EXPECT_EQ(card->applies, 1);
  EXPECT_TRUE(StandartButton(card, 2)->isEnabled());
  EXPECT_TRUE(StandartButton(card, 1)->isEnabled());
  // A save that raises: its error is shown, nothing more.
  card->applyThrows = true;
  ExecuteStandartButton(ButtonOK);
  EXPECT_EQ(ui::FindForm("CFZone"), card);
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0], "Отказ сохранения");
  card->applyThrows = false;
  card->applyResult = true;
  // A successful Apply disables Apply, keeps OK enabled and calls SetAppearanceForm a second time.
  ExecuteStandartButton(ButtonApply);
  EXPECT_FALSE(StandartButton(card, 2)->isEnabled());
  EXPECT_TRUE(StandartButton(card, 1)->isEnabled());
  EXPECT_EQ(card->appearances, 2);
  // OK while Apply is disabled closes without saving.
  const int applies = card->applies;
  // OK with Apply disabled closes the card without calling ToApply. It also clears the current
  // form and leaves FormLoading false.
  ExecuteStandartButton(ButtonOK);
  EXPECT_EQ(ui::FindForm("CFZone"), nullptr);
  EXPECT_EQ(card->applies, applies);
  EXPECT_EQ(forms::CurrentForm(), nullptr);
  EXPECT_FALSE(core::Shared().FormLoading);
}

// While a card saves, the main window is disabled; its menu items come out
// of the save as they went in: the lock of a main menu stays, and items the
// tree's menu has hidden keep their own enabled state for when they show.
TEST_F(EngineTest, ASaveLeavesEveryMenuItemOfTheMainWindowAsItWas) {
  // A main window is registered under FMain. The edit menu, its export submenu and some items are
  // hidden or greyed, and the File menu is disabled as a lock.
  ui::RegisterForm("FMain", [] {
    auto* w = new QMainWindow;
    w->setObjectName("FMain");
    return static_cast<QWidget*>(w);
  });
  auto* main = dynamic_cast<QMainWindow*>(ui::LoadForm("FMain"));
  ASSERT_NE(main, nullptr);
  main->show();
  QMenu* file = main->menuBar()->addMenu("Файл");
  file->addAction("Выход");
  QMenu* edit = main->menuBar()->addMenu("Редактирование");
  edit->menuAction()->setVisible(false);
  QAction* shown = edit->addAction("Редактировать");
  QAction* greyed = edit->addAction("Блокировать");
  QAction* hidden = edit->addAction("Удалить");
  QAction* hiddenGreyed = edit->addAction("Разблокировать");
  QMenu* exportMenu = edit->addMenu("Экспорт");
  QAction* port = exportMenu->addAction("через СОМ-порт");
  exportMenu->menuAction()->setVisible(false);
  port->setVisible(false);
  greyed->setEnabled(false);
  hidden->setVisible(false);
  hiddenGreyed->setEnabled(false);
  hiddenGreyed->setVisible(false);
  file->menuAction()->setEnabled(false);  // the lock of the main window's menus

  Select(2, EditStateKind::StateEdit);
  FixtureCard* card = Open();
  LoadClassForm(4);
  card->TBText->setText("новое");
  CheckRequiredFields();
  ASSERT_TRUE(StandartButton(card, 2)->isEnabled());
  ExecuteStandartButton(ButtonApply);
  EXPECT_EQ(card->applies, 1);
  // After the save the main window is enabled again.
  EXPECT_TRUE(main->isEnabled());

  EXPECT_FALSE(file->menuAction()->isEnabled());
  EXPECT_TRUE(shown->isVisible() && shown->isEnabled());
  EXPECT_FALSE(greyed->isEnabled());
  // Each hidden item must still be hidden. It is then shown, so the checks below can read the
  // enabled state it kept while hidden.
  for (QAction* a : {edit->menuAction(), hidden, hiddenGreyed, exportMenu->menuAction(), port}) {
    EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    a->setVisible(true);
  }
  EXPECT_TRUE(edit->menuAction()->isEnabled());
  EXPECT_TRUE(hidden->isEnabled());
  EXPECT_FALSE(hiddenGreyed->isEnabled());
  EXPECT_TRUE(exportMenu->menuAction()->isEnabled());
  EXPECT_TRUE(port->isEnabled());
}

// CBType's query now yields a Null code for type 2, which drops one of the five rows. CBPart's
// query returns nothing at all.
TEST_F(EngineTest, ComboItemsWithoutACodeAreLeftOutAndAnEmptyComboSelectsNothing) {
  Exec(
      "UPDATE FormControls SET Query='SELECT НАИМЕНОВАНИЕ, IIf(КОД_ТЗ=2,Null,КОД_ТЗ) FROM ТИП_ЗОНЫ ORDER BY КОД_ТЗ' "
      "WHERE FormID=4 AND Name='CBType'");
  Exec(
      "UPDATE FormControls SET Query='SELECT НАИМЕНОВАНИЕ, КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE 1=0' WHERE FormID=4 AND "
      "Name='CBPart'");
  Select(2, EditStateKind::StateView);
  FixtureCard* card = Open();
  LoadClassForm(4);
  EXPECT_EQ(card->CBType->count(), 4);
  // Zone 2 stores code 2, which no item carries now, so nothing is selected.
  EXPECT_EQ(card->CBType->currentIndex(), -1);  // its code 2 is no item now
  EXPECT_EQ(card->CBPart->count(), 0);
  EXPECT_EQ(card->CBPart->currentIndex(), -1);
}

// With no current form and FormID 0, colouring takes the current class (Zone) as the FormID.
TEST_F(EngineTest, ColoringTakesTheClassAsTheFormAndNeedsAWindow) {
  Select(2, EditStateKind::StateEdit);
  forms::SetCurrentForm(nullptr);
  forms::SetCurrentFormId(0);
  ColorFormControls();
  EXPECT_EQ(forms::CurrentFormId(), model::cls::Zone);
  FixtureCard* card = Open();
  // Once a card is open, TBText gets RequiredColor and TBNumber OptionalColor in StateEdit.
  ColorFormControls();
  EXPECT_EQ(BackColor(card->TBText), core::Shared().RequiredColor);
  EXPECT_EQ(BackColor(card->TBNumber), core::Shared().OptionalColor);
  // Afterwards every row of form 4 has an [Index] stored.
  EXPECT_EQ(One("SELECT Count(*) FROM FormControls WHERE FormID=4 AND [Index] Is Null").ToLong(), 0);
}

}  // namespace
}  // namespace vx::forms
