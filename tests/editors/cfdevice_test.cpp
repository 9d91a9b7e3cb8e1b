// The panel card on an existing panel: its programming status, the tabs'
// lists, the parameter list's clicks, the programming menu, help and print.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "editors/cfdevice.h"
#include "editors/cfobject.h"
#include "editors/panel_card_rules.h"
#include "forms/buttons.h"
#include "forms/card_registry.h"
#include "forms/finput.h"
#include "forms/parameters.h"
#include "library/panel_status.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_engine.h"
#include "tree/tree_fixture.h"

namespace vx::editors {
namespace {

namespace sel = model::sel;
namespace cls = model::cls;

// Drives the panel card, CFDevice, over the tree fixture's database. Open selects a panel in the
// tree context, sets the shared edit state and loads whatever card the card registry picks for it.
// Each test then clicks tabs, list rows or buttons, or calls ToApply, and reads back the labels,
// the lists and the rows written. Rule functions such as ExportMenuFor and PanelHelpPage are
// checked beside the card. Commands the card runs go through a CommandRegistry installed with
// SetActiveCommands, while MessageBoxScript, ModalScript and HelpScript collect what a step shows.
class PanelCard : public tree::testing::TreeDbTest {
 protected:
  // The database comes up first; the context services and the editor cards are installed
  // afterwards, before any test opens a card.
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    RegisterEditorCards();
  }
  void TearDown() override {
    // Tests install CommandRegistry objects that live on their own stack, so the active pointer,
    // which would otherwise outlive them, is cleared first.
    core::SetActiveCommands(nullptr);
    ui::UnloadAllForms();
    forms::ClearCardForms();
    TreeDbTest::TearDown();
  }
  std::int32_t Long(const std::string& sql) {
    // A missing row and a Null field both read as 0, so Long cannot tell them from a stored 0.
    db::Recordset rs = db().OpenRecordset(sql);
    return rs.Eof() || rs[0].IsNull() ? 0 : rs[0].ToLong();
  }
  CFDevice* Open(int panel, model::EditStateKind state = model::EditStateKind::StateView) {
    // Unloading first makes each call load a new card; a card pointer from an earlier call is
    // replaced, as the status test does when it reopens panel 1 in edit.
    ui::UnloadAllForms();
    auto& s = core::Shared();
    tree::SetCurrentContext(cls::Panel, panel);
    s.EditState = state;
    forms::SelectCardForm();
    // A card of another class gives nullptr, which the tests assert against.
    auto* card = dynamic_cast<CFDevice*>(forms::LoadSelectedCard());
    // SetAppearanceForm is called again only in edit state; after it the main frame is enabled, as
    // the status test checks.
    if (card && state == model::EditStateKind::StateEdit) card->SetAppearanceForm();
    return card;
  }
  static std::vector<std::string> Column(const ui::ListView* list, int column) {
    std::vector<std::string> out;
    // One entry per row, in the list's own order.
    for (ui::ListItem* row : list->Items()) out.push_back(row->SubItem(column).toStdString());
    return out;
  }
  ui::ListItem* ParameterRow(CFDevice* card, int id) {
    // Column 3 of the parameter list holds the parameter's id; a row whose text there is not a
    // number reads as 0.
    for (ui::ListItem* row : card->lvProperty->Items())
      if (row->SubItem(3).toInt() == id) return row;
    // The result is nullptr when the list has no such parameter; some callers pass it straight to
    // SetSelectedItem.
    return nullptr;
  }
};

TEST_F(PanelCard, TheStatusSaysWhetherThePanelMustBeProgrammed) {
  struct Case {
    const char* what;
    const char* changed;  // SQL values
    const char* written;
    int mark;  // ЗАПИСЬ
    bool needs;
    bool exportInView, exportInEdit;
  };
  // A panel needs programming when it was never written, when its change is later than its write,
  // or whenever ЗАПИСЬ is 1; otherwise it counts as programmed. The export button shows in view in
  // every case, but in edit only when programming is needed.
  const Case cases[] = {
      {"never written", "NULL", "NULL", 0, true, true, true},
      {"changed after its write", "#12/2/2026 10:00:00#", "#12/1/2026 10:00:00#", 1, true, true, true},
      {"written after its change", "#12/1/2026 10:00:00#", "#12/2/2026 10:00:00#", 0, false, true, false},
      {"written, never changed", "NULL", "#12/2/2026 10:00:00#", 0, false, true, false},
      // The panel card's save writes the mark alone (a save while a run
      // programs the panel leaves it so): marked is never programmed.
      {"written after its change, marked changed since", "#12/1/2026 10:00:00#", "#12/2/2026 10:00:00#", 1, true, true,
       true},
      {"written, never changed, marked changed since", "NULL", "#12/2/2026 10:00:00#", 1, true, true, true},
  };
  // Each case rewrites panel 1 in place, so no case depends on the one before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec(std::string("UPDATE ПРИБОР SET ВРЕМЯ_ИЗМЕНЕНИЯ=") + c.changed + ", ВРЕМЯ_ВЫГРУЗКИ=" + c.written +
         ", ЗАПИСЬ=" + std::to_string(c.mark) + " WHERE КОД_ПРИБОРА=1");
    CFDevice* card = Open(1);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->LMessage->text(), c.needs ? kNotWrittenText : kProgrammedText);
    // The status text is dark red when programming is needed and dark green when not; the time
    // label's caption turns grey in the first case.
    EXPECT_EQ(card->LMessage->palette().color(QPalette::WindowText), c.needs ? QColor(150, 0, 0) : QColor(0, 150, 0));
    EXPECT_EQ(card->L3->palette().color(QPalette::WindowText), c.needs ? QColor(100, 100, 100) : QColor(Qt::black));
    // A missing time is shown as "...".
    EXPECT_EQ(card->LNow2->text() == "...", std::string(c.written) == "NULL");
    EXPECT_EQ(card->LNow1->text() == "...", std::string(c.changed) == "NULL");
    EXPECT_EQ(card->L3->text(), "Время экспорта параметров прибора в ключ/программатор");
    EXPECT_EQ(card->bExport->isVisibleTo(card), c.exportInView);
    EXPECT_FALSE(card->FrameMain->isEnabled());
    // The same panel is reopened in edit, replacing the view card.
    card = Open(1, model::EditStateKind::StateEdit);
    EXPECT_EQ(card->bExport->isVisibleTo(card), c.exportInEdit);
    EXPECT_TRUE(card->FrameMain->isEnabled());
  }
  // Panel 3 labels its time as the programming time, while panel 1 labels it as the export to a
  // key or programmer.
  CFDevice* card = Open(3);
  EXPECT_EQ(card->L3->text(), "Время программирования прибора");
  EXPECT_EQ(card->LC1->text(), "ПРИБОР №5");
  EXPECT_EQ(card->LC2->text(), "ОЛЬМИН-100");
  // A new panel shows neither the status nor the export button.
  core::Shared().EditState = model::EditStateKind::StateNew;
  // StateNew is applied to the card already open, by setting the shared state and calling
  // SetAppearanceForm again, without reloading the card.
  card->SetAppearanceForm();
  EXPECT_FALSE(card->bExport->isVisibleTo(card));
  EXPECT_FALSE(card->LMessage->isVisibleTo(card));
}

TEST_F(PanelCard, AProgrammingRunOutsideTheCardRefreshesItsStatus) {
  // Panel 3 starts marked and never written, so the card opens on kNotWrittenText.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=#12/2/2026 10:00:00#, ВРЕМЯ_ВЫГРУЗКИ=NULL WHERE КОД_ПРИБОРА=3");
  CFDevice* card = Open(3);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LMessage->text(), kNotWrittenText);
  // The link writes the marks, then asks for the refresh.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ВЫГРУЗКИ=#12/3/2026 10:00:00# WHERE КОД_ПРИБОРА=3");
  // RefreshPanelStatus re-reads the marks into the open card: ЗАПИСЬ 0 with a write time turns the
  // status to kProgrammedText and fills in the write time.
  library::RefreshPanelStatus();
  EXPECT_EQ(card->LMessage->text(), kProgrammedText);
  EXPECT_NE(card->LNow2->text(), "...");
  // With no card open the refresh does nothing.
  ui::UnloadAllForms();
  // With no card open there is nothing to update, and the call must return without error.
  library::RefreshPanelStatus();
}

TEST_F(PanelCard, TheTabsListWhatThePanelHolds) {
  CFDevice* card = Open(1);
  ASSERT_NE(card, nullptr);
  // SSTab1_Click fills the list of the tab it is given; tab 1 lists panel 1's zones.
  card->SSTab1_Click(1);
  EXPECT_EQ(Column(card->ListView1, 0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(card->ListView1, 1), (std::vector<std::string>{"Охранная", "Пожарная"}));
  EXPECT_EQ(Column(card->ListView1, 2), (std::vector<std::string>{"1", "1"}));
  // Only the second zone has the " + " and a description.
  EXPECT_EQ(Column(card->ListView1, 3), (std::vector<std::string>{"", " + "}));
  EXPECT_EQ(Column(card->ListView1, 4), (std::vector<std::string>{"", "Склад ГСМ"}));
  card->SSTab1_Click(2);
  EXPECT_EQ(Column(card->ListView2, 0), (std::vector<std::string>{"1", "2"}));
  // On the keys tab, column 2 lists the partitions a key opens and column 3 its blocking state;
  // column 5 is kept at width 0.
  EXPECT_EQ(Column(card->ListView2, 2), (std::vector<std::string>{"1", ""}));  // key 1 in partition 1
  EXPECT_EQ(Column(card->ListView2, 3), (std::vector<std::string>{"Нет", "Блокирован"}));
  EXPECT_EQ(card->ListView2->ColumnWidth(5), 0);
  // A key of partitions 3 and 1 lists them in order.
  Exec(
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES (9, 1, 1, 1, "
      "3)");
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (9, 1)");
  // A second click re-reads the database: the new link shows as partition number 3, not as the
  // partition's code 9, after number 1.
  card->SSTab1_Click(2);
  EXPECT_EQ(Column(card->ListView2, 2), (std::vector<std::string>{"1, 3", ""}));

  card = Open(2);
  card->SSTab1_Click(3);
  // Panel 2 has one output, listed on tab 3.
  EXPECT_EQ(Column(card->ListView3, 0), std::vector<std::string>{"Реле 1"});
  EXPECT_TRUE(card->SSTab1->isTabVisible(2));

  // Type 11: no partition column; in mode 5 the outputs tab is not filled.
  Exec("INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (2, 3, 5, 5)");
  Exec("INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (2, 3, 9, 1)");
  Exec("UPDATE ПРИБОР SET РЕЖИМ=5 WHERE КОД_ПРИБОРА=3");
  card = Open(3);
  card->SSTab1_Click(1);
  // Panel 3, of type 11, lists four columns where panel 1 lists five; its only zone is the
  // temperature sensor just added.
  EXPECT_EQ(card->ListView1->ColumnCount(), 4);
  EXPECT_EQ(Column(card->ListView1, 1), std::vector<std::string>{"Температурный датчик"});
  card->SSTab1_Click(3);
  // The output inserted above is not listed, because the panel is in mode 5.
  EXPECT_EQ(card->ListView3->Count(), 0);

  // Switching panel 1 to type 17 hides the tab at index 2.
  Exec("UPDATE ПРИБОР SET КОД_ТП=17 WHERE КОД_ПРИБОРА=1");
  card = Open(1);
  EXPECT_FALSE(card->SSTab1->isTabVisible(2));
}

TEST_F(PanelCard, APanelWithoutABlockLoads) {
  // The panel's block rows are removed and the block selection is reset to 0 beforehand.
  Exec("DELETE * FROM БЛОК WHERE КОД_ПРИБОРА=1");
  core::Shared().CurrentSelection(sel::Code, cls::Block) = 0;
  CFDevice* card = Open(1);
  ASSERT_NE(card, nullptr);
  // Loading a panel with no block leaves the block selection at 0 and still fills the parameter
  // list.
  EXPECT_EQ(core::Shared().CurrentSelection(sel::Code, cls::Block), 0);
  EXPECT_GT(card->lvProperty->Count(), 0);
}

TEST_F(PanelCard, AClickOnAParameterOpensItsEditorTheScheduleOrNothing) {
  struct Case {
    int type, version, parameter;
    bool editor;
  };
  // Parameter 45 opens its editor on type 10 version 3 and type 11 version 2, but not on type 10
  // version 4 or type 11 version 3; parameter 1 opens nothing and parameter 2 opens the editor.
  const Case cases[] = {
      {10, 3, 45, true}, {10, 4, 45, false}, {11, 3, 45, false}, {11, 2, 45, true}, {10, 3, 1, false}, {10, 3, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.version) + "/" + std::to_string(c.parameter));
    Exec("UPDATE ПРИБОР SET КОД_ТП=" + std::to_string(c.type) + ", ВЕРСИЯ=" + std::to_string(c.version) +
         " WHERE КОД_ПРИБОРА=2");
    CFDevice* card = Open(2, model::EditStateKind::StateEdit);
    ui::ListItem* row = ParameterRow(card, c.parameter);
    ASSERT_NE(row, nullptr);
    card->lvProperty->SetSelectedItem(row);
    card->lvProperty_Click();
    // The editor is the FInput form; whether that form is loaded is the whole result.
    EXPECT_EQ(ui::IsFormLoaded("FInput"), c.editor);
    if (c.editor) {
      EXPECT_FALSE(card->bExport->isVisibleTo(card));
    }
  }
  // In view nothing opens.
  CFDevice* card = Open(2);
  card->lvProperty->SetSelectedItem(ParameterRow(card, 2));
  card->lvProperty_Click();
  EXPECT_FALSE(ui::IsFormLoaded("FInput"));

  // The schedules run their commands; without them the user is told.
  core::CommandRegistry commands;
  int weekly = 0;
  // Only the weekly schedule command is registered; the counter shows how often it ran.
  commands.Register(model::command::WeekSchedule, [&] { ++weekly; });
  core::SetActiveCommands(&commands);
  // Only a type-11 panel keeps schedules, and only its card lists them.
  Exec("UPDATE ПРИБОР SET КОД_ТП=11 WHERE КОД_ПРИБОРА=2");
  card = Open(2, model::EditStateKind::StateEdit);
  card->lvProperty->SetSelectedItem(ParameterRow(card, 29));
  // Parameter 29 runs the weekly schedule command once.
  card->lvProperty_Click();
  EXPECT_EQ(weekly, 1);
  ui::MessageBoxScript boxes;
  card->lvProperty->SetSelectedItem(ParameterRow(card, 30));
  // Parameter 30 finds no registered command, so the user gets one message and no editor opens.
  card->lvProperty_Click();
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_FALSE(ui::IsFormLoaded("FInput"));
}

TEST_F(PanelCard, TheProgrammingMenuFollowsTheFamilyTheKeysAndTheDevices) {
  struct Case {
    const char* what;
    int type, version;
    const char* extra;  // a statement run first
    ExportMenuState expected;
  };
  // For type 10 the version decides the file item, which these cases show from version 3 on; key
  // 256 or a device on the panel disables delivery. Type 8 keeps delivery even with key 256. Types
  // 11 and 17 use other menus, and type 12 gets no menu name.
  const Case cases[] = {
      {"type 10 v2", 10, 2, nullptr, {"MExportMerkan", true, false}},
      {"type 10 v3", 10, 3, nullptr, {"MExportMerkan", true, true}},
      {"type 10 v4 with key 256",
       10,
       4,
       "UPDATE КЛЮЧИ SET НОМЕР_КЛЮЧА=256 WHERE КОД_КЛЮЧА=3",
       {"MExportMerkan", false, true}},
      {"type 10 with a device",
       10,
       3,
       "UPDATE УСТРОЙСТВО SET КОД_ПРИБОРА=2 WHERE КОД_УСТРОЙСТВА=1",
       {"MExportMerkan", false, true}},
      {"type 8 with key 256 and a device",
       8,
       4,
       "UPDATE КЛЮЧИ SET НОМЕР_КЛЮЧА=256 WHERE КОД_КЛЮЧА=3",
       {"MExportMerkan", true, false}},
      {"type 22", 22, 0, nullptr, {"MExportMerkan", true, true}},
      {"type 14", 14, 0, nullptr, {"MExportMerkan", true, false}},
      {"type 11", 11, 0, nullptr, {"MExportOlmin", true, false}},
      {"type 17", 17, 0, nullptr, {"MExportPeltan", true, false}},
      {"type 12", 12, 0, nullptr, {"", true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Key 3 goes back to number 1 and device 1 goes back to panel 1 before each case, so one
    // case's extra statement does not carry into the next.
    Exec("UPDATE КЛЮЧИ SET НОМЕР_КЛЮЧА=1 WHERE КОД_КЛЮЧА=3");
    Exec("UPDATE УСТРОЙСТВО SET КОД_ПРИБОРА=1 WHERE КОД_УСТРОЙСТВА=1");
    Exec("UPDATE ПРИБОР SET ВЕРСИЯ=" + std::to_string(c.version) + " WHERE КОД_ПРИБОРА=2");
    if (c.extra) Exec(c.extra);
    // The type is passed in, while the version, the keys and the devices are read from panel 2's
    // rows.
    const ExportMenuState got = ExportMenuFor(2, c.type);
    EXPECT_EQ(got.menu, c.expected.menu);
    EXPECT_EQ(got.deliveryEnabled, c.expected.deliveryEnabled);
    EXPECT_EQ(got.fileVisible, c.expected.fileVisible);
  }
}

TEST_F(PanelCard, TheExportButtonPopsUpTheMainWindowsMenuWithOnlyWiredItemsEnabled) {
  // A main window with the programming menu of the Меркан family.
  ui::RegisterForm("FMain", [] {
    auto* w = new QWidget;
    auto* menu = new QMenu(w);
    menu->setObjectName("MExportMerkan");
    for (const char* name : {"MExportMerkanTm", "MExportMerkanUsb", "MExportF"})
      menu->addAction(name)->setObjectName(name);
    return w;
  });
  core::CommandRegistry commands;
  // Handlers exist for the key command and the file command only.
  commands.Register(model::command::ProgramMerkanToKey, [] {});
  commands.Register(model::command::ProgramMerkanToFile, [] {});
  core::SetActiveCommands(&commands);
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=3 WHERE КОД_ПРИБОРА=2");
  // Version 3 with no devices gives both delivery and the file item, as in the menu table.
  Exec("DELETE * FROM УСТРОЙСТВО");
  CFDevice* card = Open(2);
  QWidget* main = ui::LoadForm("FMain");
  // bExport_Click pops up the main window's own menu, which LastExportMenu returns.
  card->bExport_Click();
  QMenu* menu = card->LastExportMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu, main->findChild<QMenu*>("MExportMerkan"));
  auto item = [&](const char* name) { return menu->findChild<QAction*>(name); };
  EXPECT_TRUE(item("MExportMerkanTm")->isEnabled());
  EXPECT_FALSE(item("MExportMerkanUsb")->isEnabled());  // no handler yet
  EXPECT_TRUE(item("MExportF")->isVisible());
  EXPECT_TRUE(item("MExportF")->isEnabled());
  // Each popup is hidden before the next click.
  menu->hide();
  // A key numbered 300 disables the key item, as key 256 disabled delivery in the menu table.
  Exec("UPDATE КЛЮЧИ SET НОМЕР_КЛЮЧА=300 WHERE КОД_КЛЮЧА=3");
  card->bExport_Click();
  EXPECT_FALSE(item("MExportMerkanTm")->isEnabled());
  menu->hide();
}

TEST_F(PanelCard, HelpOpensThePageOfTheTypeAndPrintRunsTheReportsCommand) {
  struct Case {
    int type;
    const char* page;
  };
  // Types 12 and 16 share one page, and a type without a page, such as 99, gives an empty name.
  for (const Case& c :
       {Case{8, "outline_37.htm"}, Case{22, "outline_38.htm"}, Case{11, "outline_42.htm"}, Case{12, "outline_40.htm"},
        Case{16, "outline_40.htm"}, Case{17, "outline_41.htm"}, Case{99, ""}})
    EXPECT_EQ(PanelHelpPage(c.type), c.page) << c.type;
  CFDevice* card = Open(3);
  {
    ui::HelpScript help;
    // LHelp opens the page for panel 3's type 11.
    card->LHelp_Click();
    ASSERT_EQ(help.Shown().size(), 1u);
    EXPECT_EQ(help.Shown()[0].topic, "outline_42.htm");
    // The card reports F1 as handled; F1 opens a different topic from LHelp as the second help
    // call.
    EXPECT_TRUE(card->Form_KeyDown(Qt::Key_F1));
    EXPECT_EQ(help.Shown()[1].topic, "outline_13.htm");
  }
  core::CommandRegistry commands;
  std::int32_t printed = 0;
  // The handler records the selected panel only when the current class is the panel class, and -1
  // otherwise.
  commands.Register(model::command::Context(model::cmd::Print), [&] {
    printed = core::Shared().CurrentClassId == cls::Panel ? core::Shared().CurrentSelection(sel::Code, cls::Panel) : -1;
  });
  core::SetActiveCommands(&commands);
  ASSERT_TRUE(card->StandartButton(forms::ButtonExtra)->isVisibleTo(card));
  // The extra standard button prints through the context print command while panel 3 is selected.
  card->StandartButton(forms::ButtonExtra)->click();
  EXPECT_EQ(printed, 3);
}

TEST_F(PanelCard, EverySaveMarksThePanelForProgrammingAndOnlyAParameterStampsTheChange) {
  auto& s = core::Shared();
  // ReminderSetting is on for both saves.
  s.ReminderSetting = true;
  struct Case {
    bool parameterChanged;
  };
  for (const Case& c : {Case{false}, Case{true}}) {
    // Each case starts with ЗАПИСЬ 0 and no change time, so whatever the save sets can be seen.
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=NULL WHERE КОД_ПРИБОРА=1");
    CFDevice* card = Open(1, model::EditStateKind::StateEdit);
    ASSERT_NE(card, nullptr);
    card->TBDescript->setPlainText(c.parameterChanged ? "другое" : "описание");
    // PanelChanged alone tells the save whether a parameter changed.
    s.PanelChanged = c.parameterChanged;
    ui::MessageBoxScript boxes;
    ASSERT_TRUE(card->ToApply());
    EXPECT_TRUE(boxes.Texts().empty());
    // Every save sets ЗАПИСЬ to 1.
    EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 1);
    db::Recordset rs =
        db().OpenRecordset("SELECT ВРЕМЯ_ИЗМЕНЕНИЯ, ХАРАКТЕРИСТИКА, ВЕРСИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=1");
    // The change time is stamped only when PanelChanged was set.
    EXPECT_EQ(rs[0].IsNull(), !c.parameterChanged);
    EXPECT_EQ(rs[1].ToText(), c.parameterChanged ? "другое" : "описание");
    EXPECT_EQ(Long("SELECT Count(*) FROM БЛОК WHERE КОД_ПРИБОРА=1"), 1);  // nothing added to an existing panel
  }
  // Each of the two saves writes one journal row with these values.
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=3 AND D=2 AND C=1"), 2);
}

TEST_F(PanelCard, AnOlminsModeIsTheValueShownNotItsPositionAndItsScheduleIsLeftAlone) {
  core::Shared().ReminderSetting = true;
  // The schedule bytes are set beforehand, so the saves can be seen to keep them.
  Exec("UPDATE ПРИБОР SET РАСПИСАНИЕ=X'0102' WHERE КОД_ПРИБОРА=3");
  CFDevice* card = Open(3, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  forms::ParameterSet& set = forms::LoadedParameters();
  // The test treats index 0 as not found.
  const std::int16_t at = forms::FindParametrIndex(set, 1);
  ASSERT_NE(at, 0);
  forms::ParameterInfo& mode = set.Parameters[static_cast<std::size_t>(at)];
  ASSERT_EQ(mode.ValueCount, 6);
  // Each position is chosen as a user would choose it: CurrentIndex moves and that value's code is
  // written into the parameter data.
  for (int position = 1; position <= 6; ++position) {
    mode.CurrentIndex = static_cast<std::int16_t>(position);
    model::WriteParametrValue(set.ParameterData, mode.Offset, mode.TypeValue, mode.SizeValue,
                              mode.Codes[static_cast<std::size_t>(position)]);
    ASSERT_TRUE(card->ToApply());
    // For every one of the six positions the saved mode is one below the position, both on the
    // card and in РЕЖИМ: position 1 gives 0 and position 6 gives 5.
    EXPECT_EQ(card->RegimeDevice, position - 1);
    EXPECT_EQ(Long("SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=3"), position - 1);
  }
  db::Recordset rs = db().OpenRecordset("SELECT РАСПИСАНИЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=3");
  // Six saves leave the schedule bytes as they were.
  EXPECT_EQ(rs[0].AsBytes(), (db::Bytes{1, 2}));
}

TEST_F(PanelCard, APanelOfATypeMissingFromTheReferenceStillOpens) {
  // With type 12 the card shows an empty type name, the export button has no menu to pop up, and
  // the zones tab still lists panel 1's two zones.
  Exec("UPDATE ПРИБОР SET КОД_ТП=12 WHERE КОД_ПРИБОРА=1");
  CFDevice* card = Open(1);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC2->text(), "");
  card->bExport_Click();
  EXPECT_EQ(card->LastExportMenu(), nullptr);
  card->SSTab1_Click(1);
  EXPECT_EQ(card->ListView1->Count(), 2);
}

}  // namespace
}  // namespace vx::editors
