// The tree's context menu end to end, a table of cases over the classes and
// commands: what is asked, what changes in the database, what the tree
// shows after. Each case runs inside a transaction that is rolled back, and
// the tree is loaded again for the next.
#include <QPushButton>
#include <cstdlib>
#include <functional>

#include "platform/ui/list_view.h"

#include <QComboBox>
#include <QLineEdit>

#include "editors/fchoisetype.h"
#include "fixtures/recording_progress.h"
#include "shell/dispatch_fixture.h"

namespace vx::shell {
namespace {

using testing::DispatchTest;
namespace k = testing;

// One row of a case table: the tree node to act on, the command number passed to Run, the scripted
// message box answers, what the first box must say, and a check that reads the database and tree
// afterwards.
struct Case {
  const char* what;
  QString key;
  int command;
  std::vector<int> answers;  // message box answers, in order
  // An empty question means the case expects no box at all; any box shown then fails the case.
  QString question;          // the first box's text ("" none expected)
  QString title;             // its title
  // Compared against the first box's buttons OR its icon, so it holds one button set and one icon
  // together, as kOkCancelQ and kYesNoQ do.
  int style;                 // its buttons + icon
  // Called before the rollback, while the transaction is still open, so it sees the case's own
  // inserts, deletes and journal rows.
  std::function<void(DispatchTest&)> check;
};

class ContextDispatch : public DispatchTest {
 protected:
  // Runs one case in isolation: opens a transaction, queues the scripted answers, runs the
  // command, checks the first box against the case, runs the case's check, and reports any further
  // box. It then unloads the forms, rolls back and rebuilds the window, so cases in one vector
  // never see each other's changes. Rows a test inserts with Exec before calling this lie outside
  // the transaction and survive the rollback.
  void RunCase(const Case& c) {
    SCOPED_TRACE(c.what);
    db().BeginTrans();
    {
      // The script lives only inside these braces, so it covers the command and the check but not
      // the unloading and rollback below.
      ui::MessageBoxScript boxes;
      // Answers are queued in the order the boxes are expected; an empty list queues nothing.
      for (int a : c.answers) boxes.Answer(a);
      Run(c.key, c.command);
      if (c.question.isEmpty()) {
        // gtest builds the streamed message only when the expectation fails, so front() is reached
        // only when at least one box was shown.
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text.toStdString();
      } else {
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_EQ(boxes.Shown()[0].text, c.question);
        EXPECT_EQ(boxes.Shown()[0].title, c.title);
        // The buttons and the icon are ORed so one number checks both; for example vbOKCancel |
        // vbQuestion must equal kOkCancelQ.
        EXPECT_EQ(boxes.Shown()[0].buttons | boxes.Shown()[0].icon, c.style);
      }
      // The check runs before the extra-box loop, so boxes raised by the check itself are reported
      // as well.
      c.check(*this);
      // Nothing but the question (and what the case expects) was said.
      for (size_t i = c.question.isEmpty() ? 0 : 1; i < boxes.Shown().size(); ++i)
        ADD_FAILURE() << "also shown: " << boxes.Shown()[i].text.toStdString();
    }
    // Every form the command opened is unloaded here; ResetAfterCase then loads a new main window
    // rather than reusing one left in an unknown state.
    ui::UnloadAllForms();
    // Undoes everything since BeginTrans, including journal rows and the panel marks in
    // ПРИБОР.ЗАПИСЬ.
    db().Rollback();
    ResetAfterCase();
  }
  // Rebuilds the main window and the tree from the database. Tests also call it directly after
  // Exec, so the tree shows rows they inserted before the next case runs.
  void ResetAfterCase() {
    // The shared edit state is in memory and outside the rollback, so it is put back to view mode
    // here by hand.
    core::Shared().EditState = model::EditStateKind::StateView;
    main_ = ui::LoadForm<FMain>();
    main_->resize(1400, 1000);
    main_->show();
    tree_ = ui::FindForm<tree::FTree>();
    // The previous main window was unloaded, so the command table is resolved again on the new one
    // before any menu item is used.
    main_->ResolveCommands(commands_);
    // The tree is filled from the database as it stands after the rollback, then fully expanded.
    tree_->LoadTreeArray();
    ExpandAll();
  }
};

// Button set and icon combined, in the form RunCase compares against a box's buttons | icon.
constexpr int kOkCancelQ = ui::vbOKCancel | ui::vbQuestion;
constexpr int kYesNoQ = ui::vbYesNo | ui::vbQuestion;

// Every case in this test runs command 14. The journal checks pair B=14 with the same command, and
// C with the code of the record that was removed.
TEST_F(ContextDispatch, DeletesAskTheirClassesQuestionAndTakeTheRecordWithItsDependants) {
  // The title shared by the site, panel, key and block questions.
  const QString component = "Удаление компонента";
  // clang-format off
  const std::vector<Case> cases{
      {"a site", k::kSite2, 14, {ui::vbOK}, "Вы действительно хотите удалить объект из базы данных?", component,
       kOkCancelQ,
       [](DispatchTest& t) {
         // Deleting site 2 takes its panels and every modem with it, and writes a single journal
         // row.
         EXPECT_EQ(t.Count("ОБЪЕКТ WHERE КОД_ОБЪЕКТА=2"), 0);
         EXPECT_EQ(t.Count("ПРИБОР WHERE КОД_ОБЪЕКТА=2"), 0);
         EXPECT_EQ(t.Count("МОДЕМ"), 0);
         EXPECT_EQ(t.Count("Journal WHERE B=14 AND D=1 AND C=2"), 1);
         // The tree was reloaded after the rollback of the previous case, so a missing node means
         // this delete removed it.
         EXPECT_FALSE(t.Has(k::kSite2));
       }},
      {"a site, cancelled", k::kSite2, 14, {ui::vbCancel}, "Вы действительно хотите удалить объект из базы данных?",
       component, kOkCancelQ,
       [](DispatchTest& t) {
         // Cancel leaves the site in place and writes no journal row.
         EXPECT_EQ(t.Count("ОБЪЕКТ WHERE КОД_ОБЪЕКТА=2"), 1);
         EXPECT_EQ(t.Count("Journal"), 0);
         EXPECT_TRUE(t.Has(k::kSite2));
       }},
      {"a panel", k::kPanel2, 14, {ui::vbOK}, "Вы действительно хотите удалить прибор из базы данных?", component,
       kOkCancelQ,
       [](DispatchTest& t) {
         // These tables are counted without a filter, so in the fixture data every device and
         // every operator command belongs to panel 2.
         for (const char* table : {"ПРИБОР WHERE КОД_ПРИБОРА=2", "БЛОК WHERE КОД_ПРИБОРА=2", "УСТРОЙСТВО", "СИТУАЦИЯ",
                                   "РАЗДЕЛ WHERE КОД_ПРИБОРА=2", "КЛЮЧИ WHERE КОД_ПРИБОРА=2", "[Р-К] WHERE КОД_РАЗДЕЛА=3"})
           EXPECT_EQ(t.Count(table), 0) << table;
         // Panel 1 is counted too, to show the cascade stops at the chosen panel.
         EXPECT_EQ(t.Count("ПРИБОР WHERE КОД_ПРИБОРА=1"), 1);
         EXPECT_FALSE(t.Has(k::kPanel2));
         EXPECT_TRUE(t.Has(k::kPanel1));
       }},
      {"a partition: no question, the panel marked", k::kPartition1, 14, {}, "", "", 0,
       [](DispatchTest& t) {
         // A partition is deleted without a question: its key links go, and its two zones stay
         // with КОД_РАЗДЕЛА set to 0.
         EXPECT_EQ(t.Count("РАЗДЕЛ WHERE КОД_РАЗДЕЛА=1"), 0);
         EXPECT_EQ(t.Count("[Р-К] WHERE КОД_РАЗДЕЛА=1"), 0);
         EXPECT_EQ(t.Count("ЗОНА WHERE КОД_РАЗДЕЛА=0"), 2);
         // ЗАПИСЬ=1 is the mark on the owning panel, the mark the case's name refers to.
         EXPECT_EQ(t.One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), 1);
         EXPECT_FALSE(t.Has(k::kPartition1));
       }},
      {"a key", k::kKey1, 14, {ui::vbOK}, "Вы действительно хотите удалить ключ?", component, kOkCancelQ,
       [](DispatchTest& t) {
         // Deleting a key also removes its partition links, and marks panel 1.
         EXPECT_EQ(t.Count("КЛЮЧИ WHERE КОД_КЛЮЧА=1"), 0);
         EXPECT_EQ(t.Count("[Р-К] WHERE КОД_КЛЮЧА=1"), 0);
         EXPECT_EQ(t.One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), 1);
         EXPECT_FALSE(t.Has(k::kKey1));
         // Key 2 is checked so the delete is shown to touch only the chosen key.
         EXPECT_TRUE(t.Has(k::kKey2));
       }},
      {"an employee", "Q2000000100000020000001", 14, {ui::vbOK},
       "Вы действительно хотите удалить сотрудника из базы данных?", "Удаление сотрудника", kOkCancelQ,
       [](DispatchTest& t) {
         // The count is unfiltered, so the fixture has exactly one employee, and this case removes
         // it.
         EXPECT_EQ(t.Count("ПЕРСОНАЛ"), 0);
         EXPECT_FALSE(t.Has("Q2000000100000020000001"));
       }},
      {"a division: its employee goes to the site's top division", "P200000010000002", 14, {ui::vbYes},
       "Вы действительно хотите удалить подразделение из базы данных?", "Удаление подразделения", kYesNoQ,
       [](DispatchTest& t) {
         // Division 2 is deleted after Yes; employee 1, who was in it, now has
         // КОД_ПОДРАЗДЕЛЕНИЯ=1.
         EXPECT_EQ(t.Count("ПОДРАЗДЕЛЕНИЕ WHERE КОД_ПОДРАЗДЕЛЕНИЯ=2"), 0);
         EXPECT_EQ(t.One("SELECT КОД_ПОДРАЗДЕЛЕНИЯ FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=1").ToLong(), 1);
         // The employee's node is now found under division 1.
         EXPECT_TRUE(t.Has("Q2000000100000010000001"));
       }},
      {"a division, answered No", "P200000010000002", 14, {ui::vbNo},
       "Вы действительно хотите удалить подразделение из базы данных?", "Удаление подразделения", kYesNoQ,
       [](DispatchTest& t) { EXPECT_EQ(t.Count("ПОДРАЗДЕЛЕНИЕ"), 2); }},
      {"a relay block with its device", k::kBlock4, 14, {ui::vbOK},
       "Вы действительно хотите удалить блок вместе cо всеми его линиями (реле,лк) и устройствами (1 шт.) из базы "
       "данных?",
       component, kOkCancelQ,
       [](DispatchTest& t) {
         // Block 4 goes together with its one device and its outputs.
         EXPECT_EQ(t.Count("БЛОК WHERE КОД_БЛОКА=4"), 0);
         EXPECT_EQ(t.Count("УСТРОЙСТВО"), 0);
         EXPECT_EQ(t.Count("ВЫХОД WHERE КОД_БЛОКА=4"), 0);
         // The device gets its own journal row with D=24 and the text in J; the block gets a row
         // with D=19 and C=4.
         EXPECT_EQ(t.Count("Journal WHERE B=14 AND D=24 AND J='Удаление вместе с блоком'"), 1);
         EXPECT_EQ(t.Count("Journal WHERE B=14 AND D=19 AND C=4"), 1);
         // The block's row comes after its device's, with the block's name.
         EXPECT_EQ(t.One("SELECT D FROM Journal WHERE A=(SELECT Max(A) FROM Journal)").ToLong(), 19);
         // The block's row carries a non-empty G value.
         EXPECT_NE(t.One("SELECT G FROM Journal WHERE D=19").ToText(), "");
         EXPECT_FALSE(t.Has(k::kBlock4));
       }},
      {"the central block, which its panel cannot do without", "M2000000100000010000001", 14, {ui::vbOK},
       "Блок \"ЦБ\" обязателен для прибора и удаляется только вместе с прибором.", component,
       ui::vbOKOnly | ui::vbExclamation,
       [](DispatchTest& t) {
         // The central block is refused with an OK-only exclamation box. The block, its two zones
         // and the journal all stay as they were.
         EXPECT_EQ(t.Count("БЛОК WHERE КОД_БЛОКА=1"), 1);
         EXPECT_EQ(t.Count("ЗОНА WHERE КОД_БЛОКА=1"), 2);
         EXPECT_EQ(t.Count("Journal"), 0);
         EXPECT_TRUE(t.Has("M2000000100000010000001"));
       }},
      {"a reaction zone", k::kReactionZone4, 14, {ui::vbYes},
       "Вы действительно хотите удалить зону реакции из базы данных?", "Удаление", kYesNoQ,
       [](DispatchTest& t) {
         // A reaction zone is stored as a РАЗДЕЛ row, code 4 here. Deleting it writes a D=23
         // journal row and marks panel 2.
         EXPECT_EQ(t.Count("РАЗДЕЛ WHERE КОД_РАЗДЕЛА=4"), 0);
         EXPECT_EQ(t.Count("Journal WHERE B=14 AND D=23"), 1);
         EXPECT_FALSE(t.Has(k::kReactionZone4));
         EXPECT_EQ(t.One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2").ToLong(), 1);
       }},
      {"an executive device no reaction uses", k::kDevice1, 14, {ui::vbYes},
       "Вы действительно хотите удалить устройство из базы данных?", "Удаление устройства", kYesNoQ,
       [](DispatchTest& t) {
         // A device no reaction uses gets the plain question, not the warning tested further down;
         // its block stays in the tree.
         EXPECT_EQ(t.Count("УСТРОЙСТВО"), 0);
         EXPECT_FALSE(t.Has(k::kDevice1));
         EXPECT_TRUE(t.Has(k::kBlock4));
       }},
      {"an operator command", k::kCommand1, 14, {ui::vbYes}, "Вы действительно хотите удалить команду из базы данных?",
       "Удаление", kYesNoQ,
       [](DispatchTest& t) {
         // An operator command is stored in СИТУАЦИЯ, and the fixture holds only this one.
         EXPECT_EQ(t.Count("СИТУАЦИЯ"), 0);
         EXPECT_FALSE(t.Has(k::kCommand1));
       }},
  };
  // clang-format on
  for (const Case& c : cases) RunCase(c);
}

// Sets up a panel 1 of type 17 with mode 0 and a new block 5 carrying partition 7, zone 9 and
// their links. The test then checks that deleting the block removes all of them and sets the
// panel's mode to 1.
TEST_F(ContextDispatch, ALoopBlockGoesWithItsPartitionsAndZonesAndAType17PanelLeavesItsMode) {
  // РЕЖИМ starts at 0, so the later value of 1 can only come from the delete.
  Exec("UPDATE ПРИБОР SET КОД_ТП=17, РЕЖИМ=0 WHERE КОД_ПРИБОРА=1");
  Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (5, 1, 1, 10, 2)");
  Exec("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА) VALUES (7, 1, 1, 5, 9)");
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES "
      "(9, 1, 1, 5, 7, 1, 9)");
  // The zone link points at zone 1 but at partition 7, so it must go with the partition even
  // though zone 1 stays.
  Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (1, 7)");
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (7, 2)");
  // The rows were inserted outside any transaction; reloading makes block 5 appear in the tree.
  ResetAfterCase();
  RunCase({"a loop block",
           "M2000000100000010000005",
           14,
           {ui::vbOK},
           "Вы действительно хотите удалить блок вместе cо всеми его ШС из базы данных?",
           "Удаление компонента",
           kOkCancelQ,
           [](DispatchTest& t) {
             EXPECT_EQ(t.Count("БЛОК WHERE КОД_БЛОКА=5"), 0);
             EXPECT_EQ(t.Count("РАЗДЕЛ WHERE КОД_РАЗДЕЛА=7"), 0);
             EXPECT_EQ(t.Count("ЗОНА WHERE КОД_ЗОНЫ=9"), 0);
             EXPECT_EQ(t.Count("[Р-З] WHERE КОД_РАЗДЕЛА=7"), 0);
             EXPECT_EQ(t.Count("[Р-К] WHERE КОД_РАЗДЕЛА=7"), 0);
             // Only the fixture's two zones are left once zone 9 is gone.
             EXPECT_EQ(t.Count("ЗОНА"), 2);
             EXPECT_EQ(t.One("SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), 1);
             EXPECT_FALSE(t.Has("M2000000100000010000005"));
           }});
}

// Only the device clause of the relay block question changes: it gives the device count, and it is
// dropped when there are no devices.
TEST_F(ContextDispatch, ARelayBlocksQuestionCountsItsDevices) {
  const QString head = "Вы действительно хотите удалить блок вместе cо всеми его линиями (реле,лк)";
  // A second device on block 4, so the question reads "(2 шт.)".
  Exec(
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА) VALUES "
      "(2, 4, 2, 5, 2)");
  ResetAfterCase();
  // Answered Cancel, so nothing is deleted and the second device is still counted.
  RunCase({"two devices",
           k::kBlock4,
           14,
           {ui::vbCancel},
           head + " и устройствами (2 шт.) из базы данных?",
           "Удаление компонента",
           kOkCancelQ,
           [](DispatchTest& t) { EXPECT_EQ(t.Count("УСТРОЙСТВО"), 2); }});
  // The insert above was outside RunCase's transaction and survived its rollback, so the devices
  // are removed explicitly to reach the "none" case.
  Exec("DELETE FROM УСТРОЙСТВО");
  ResetAfterCase();
  // With no devices, the question ends right after the line clause.
  RunCase({"none",
           k::kBlock4,
           14,
           {ui::vbCancel},
           head + " из базы данных?",
           "Удаление компонента",
           kOkCancelQ,
           [](DispatchTest& t) { EXPECT_EQ(t.Count("БЛОК WHERE КОД_БЛОКА=4"), 1); }});
}

// Links device 1 to operator command 1 through a function and a reaction. Deleting the device then
// shows an exclamation warning in place of the plain question.
TEST_F(ContextDispatch, ADeviceUsedByAReactionIsDeletedOnlyAfterTheWarning) {
  Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ) VALUES (1, 1, 1)");
  Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ) VALUES (1, 1)");
  const QString warning =
      "В конфигурации прибора имеются сценарии реакции на события и/или команды оператора, в которых задействовано "
      "данное устройство. Вы действительно хотите удалить устройство из базы данных?";
  // No runs first, then Yes. Each answer runs in its own rolled-back transaction, so Yes still
  // finds the device.
  for (int answer : {ui::vbNo, ui::vbYes})
    RunCase({"used device",
             k::kDevice1,
             14,
             {answer},
             warning,
             "Удаление устройства",
             ui::vbYesNo | ui::vbExclamation,
             [answer](DispatchTest& t) {
               // Yes removes the device and its reaction row; No leaves both.
               EXPECT_EQ(t.Count("УСТРОЙСТВО"), answer == ui::vbYes ? 0 : 1);
               EXPECT_EQ(t.Count("РЕАКЦИЯ"), answer == ui::vbYes ? 0 : 1);
             }});
}

TEST_F(ContextDispatch, DeleteOnAClassWithoutADeleteOnlySavesTheSelection) {
  // Command 3 only selects zone 1 as the context here; the box it raises is not scripted.
  Run(k::kZone1, 3);  // sets the context of zone 1 (its card is not built: says so)
  ui::MessageBoxScript boxes;
  // Clicks context item 14 directly on a zone, with a fresh script, so any box it raises would be
  // caught.
  MContext_Click(14);
  EXPECT_TRUE(boxes.Shown().empty());
  // The click saves the zone's class and selection, and deletes no zone.
  EXPECT_EQ(core::Shared().SavedClassId, model::cls::Zone);
  EXPECT_EQ(core::Shared().SavedSelection(0, 4), 1);
  EXPECT_EQ(Count("ЗОНА"), 2);
}

// Removing a table definition makes the panel delete fail after OK. The test checks that an error
// is shown and that nothing is removed.
TEST_F(ContextDispatch, AFailingDeleteIsSaidAndLeavesEverything) {
  // Not inside RunCase, so this change is not rolled back within the test.
  db().DeleteTableDef("СЧИТЫВАТЕЛЬ");
  ui::MessageBoxScript boxes;
  boxes.Answer(ui::vbOK);
  Run(k::kPanel2, 14);
  // Two boxes: the question first, then the failure.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].icon, ui::vbCritical);
  EXPECT_EQ(Count("ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);
  // All three of panel 2's blocks remain, so none of the cascade was kept.
  EXPECT_EQ(Count("БЛОК WHERE КОД_ПРИБОРА=2"), 3);
  EXPECT_EQ(Count("Journal"), 0);
  EXPECT_TRUE(Has(k::kPanel2));
  // The main menu is enabled again after the failure.
  EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());
}

TEST_F(ContextDispatch, ACascadeThatCannotFinishIsSaidInRussian) {
  // A dependant class without its class row: the key's cascade cannot run.
  Exec("INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (99, 7, 0)");
  ui::MessageBoxScript boxes;
  boxes.Answer(ui::vbOK);
  // The key's cascade reads ClassDependences and reaches class 99, which has no class row, so the
  // delete cannot finish.
  Run(k::kKey1, 14);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  // The second box must contain the Russian failure sentence; its full text is printed on a
  // mismatch.
  EXPECT_NE(boxes.Shown()[1].text.indexOf("Запись и зависящие от неё записи не удалось удалить."), -1)
      << boxes.Shown()[1].text.toStdString();
  // The key and the journal are unchanged.
  EXPECT_EQ(Count("КЛЮЧИ WHERE КОД_КЛЮЧА=1"), 1);
  EXPECT_EQ(Count("Journal"), 0);
}

// Command 8 blocks and 9 unblocks, on one key or on all of an employee's keys. Each action asks an
// OK/Cancel question, writes a journal row per key and marks the panels concerned.
TEST_F(ContextDispatch, KeysAreBlockedAndUnblockedOneByOneOrAllOfAnEmployee) {
  // Done outside the transaction, so in every case below all keys belong to employee 1.
  Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1");
  // clang-format off
  const std::vector<Case> cases{
      {"block a key", k::kKey1, 8, {ui::vbOK}, "Вы действительно хотите заблокировать ключ?", "Блокирование ключа",
       kOkCancelQ,
       [](DispatchTest& t) {
         // A blocked key reads back as -1, the same value the query below matches as True.
         EXPECT_EQ(t.One("SELECT БЛОКИРОВКА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=1").ToLong(), -1);
         EXPECT_EQ(t.Count("Journal WHERE B=8 AND D=7 AND C=1"), 1);
         EXPECT_EQ(t.One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), 1);
         // A blocked key is drawn gray in the tree.
         EXPECT_EQ(t.view().Node(k::kKey1)->ForeColor(), QColor(128, 128, 128));
       }},
      {"block a key, cancelled", k::kKey1, 8, {ui::vbCancel}, "Вы действительно хотите заблокировать ключ?",
       "Блокирование ключа", kOkCancelQ,
       [](DispatchTest& t) {
         // Cancel leaves the key unblocked and the journal empty.
         EXPECT_EQ(t.One("SELECT БЛОКИРОВКА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=1").ToLong(), 0);
         EXPECT_EQ(t.Count("Journal"), 0);
       }},
      {"unblock a key", k::kKey2, 9, {ui::vbOK}, "Вы действительно хотите разблокировать ключ?",
       "Разблокирование ключа", kOkCancelQ,
       [](DispatchTest& t) { EXPECT_EQ(t.One("SELECT БЛОКИРОВКА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=2").ToLong(), 0); }},
      {"block the three keys of an employee", "Q2000000100000020000001", 8, {ui::vbOK},
       "Вы действительно хотите заблокировать все ключи сотрудника?", "Блокировка ключей", kOkCancelQ,
       [](DispatchTest& t) {
         // Three keys, three journal rows with C=1 for the employee, and both panels marked, so
         // the keys span panels 1 and 2.
         EXPECT_EQ(t.Count("КЛЮЧИ WHERE БЛОКИРОВКА=True"), 3);
         EXPECT_EQ(t.Count("Journal WHERE B=8 AND D=9 AND C=1"), 3);
         EXPECT_EQ(t.Count("ПРИБОР WHERE ЗАПИСЬ=1 AND КОД_ПРИБОРА IN (1,2)"), 2);
       }},
      {"unblock the keys of an employee", "Q2000000100000020000001", 9, {ui::vbOK},
       "Вы действительно хотите разблокировать все ключи сотрудника?", "Блокировка ключей", kOkCancelQ,
       [](DispatchTest& t) {
         EXPECT_EQ(t.Count("КЛЮЧИ WHERE БЛОКИРОВКА=True"), 0);
         // Unblocking all of them also writes one D=9 row per key.
         EXPECT_EQ(t.Count("Journal WHERE B=9 AND D=9"), 3);
       }},
  };
  // clang-format on
  for (const Case& c : cases) RunCase(c);
}

// The Delete item is hidden only on the site's root division; a child of it and a second top
// division show it.
TEST_F(ContextDispatch, TheSitesRootDivisionOffersNoDelete) {
  // A second top division of site 1, made on the site's division group.
  Exec(
      "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (3, 1, 0, "
      "'Охрана')");
  // The tree is reloaded directly, since no case has run yet to need a full reset.
  tree_->LoadTreeArray();
  ExpandAll();
  struct Case {
    const char* what;
    QString key;
    bool deletable;
  };
  for (const Case& c :
       {Case{"the root division", "P200000010000001", false}, Case{"a division under it", "P200000010000002", true},
        Case{"another top division", "P200000010000003", true}}) {
    // A right click opens the context menu for that node, and the Delete item's visibility is read
    // from it.
    Click(c.key, Qt::RightButton);
    QAction* item = main_->MenuItem("MContext", model::cmd::Delete);
    // The item has to exist on every node; only its visibility differs.
    ASSERT_NE(item, nullptr) << c.what;
    EXPECT_EQ(item->isVisible(), c.deletable) << c.what;
  }
}

// Counts the reminder windows shown per case. Each command that marks a panel, and each creation
// that does, brings one; for keys it is one per panel whose keys changed.
TEST_F(ContextDispatch, TheReminderFollowsEveryMarkOfAPanel) {
  Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1");
  // The shared flag is in memory and not rolled back, so it is cleared before the first case and
  // after each one.
  core::Shared().ReminderSetting = false;
  // The chooser returns type 5 without a dialog, so the device add goes ahead.
  Dialogs().ChooseApplianceType = [](std::int32_t) { return 5; };
  struct Marks {
    Case command;
    int reminders;
  };
  const auto none = [](DispatchTest&) {};
  const std::vector<Marks> cases{
      // The creation marks the panel and so does the command.
      {{"a reaction zone", "Y1000000100000020000003", 1, {}, "", "", 0, none}, 2},
      {{"a device on a relay block", k::kBlock4, 2, {}, "", "", 0, none}, 2},
      // One reminder per panel whose keys changed, however many keys.
      {{"a key",
        k::kKey1,
        8,
        {ui::vbOK},
        "Вы действительно хотите заблокировать ключ?",
        "Блокирование ключа",
        kOkCancelQ,
        none},
       1},
      {{"the three keys of an employee",
        "Q2000000100000020000001",
        8,
        {ui::vbOK},
        "Вы действительно хотите заблокировать все ключи сотрудника?",
        "Блокировка ключей",
        kOkCancelQ,
        none},
       2},
  };
  for (const Marks& c : cases) {
    // A new modal script per case, so each count covers only that case.
    ui::ModalScript modal;
    RunCase(c.command);
    EXPECT_EQ(modal.Shown().count("FReminding"), c.reminders) << c.command.what;
    // RunCase's rollback covers only the database, so this flag is reset by hand.
    core::Shared().ReminderSetting = false;
  }
  // A warning device on a display unit of version 2 brings its reaction
  // zone, whose creation marks the panel too.
  Exec("UPDATE БЛОК SET ВЕРСИЯ=2 WHERE КОД_БЛОКА=3");
  // Two outputs of type 9 on block 4, numbered 2 and 3.
  for (int n : {2, 3})
    Exec("INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (1, 2, 4, 9, " +
         std::to_string(n) + ")");
  // The chooser now picks type 1, the warning device of this case.
  Dialogs().ChooseApplianceType = [](std::int32_t) { return 1; };
  ui::ModalScript modal;
  RunCase({"a warning device on a version-2 display unit", k::kBlock4, 2, {}, "", "", 0, [](DispatchTest& t) {
             EXPECT_EQ(t.Count("РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=3"), 2);
           }});
  // Three reminders for the one command: the device and the two reaction zones of type 3 that came
  // with it.
  EXPECT_EQ(modal.Shown().count("FReminding"), 3);
}

// Copying panel 2 shows a progress window twice and creates panel number 6. The copy's three
// blocks come with it, and the copy is selected in the tree.
TEST_F(ContextDispatch, CopyingAPanelSelectsTheCopyUnderTheNextNumber) {
  fixtures::ProgressRecord progress;
  // FSplash is built as a recording window, so the test can read the starts and text it was given.
  ui::RegisterForm("FSplash", [&progress] { return new fixtures::RecordingProgressWindow(progress); });
  RunCase({"copy", k::kPanel2, 5, {}, "", "", 0, [&progress](DispatchTest& t) {
             EXPECT_EQ(progress.starts, 2);
             EXPECT_EQ(progress.text, "Пожалуйста, подождите! Копирование структуры...");
             // The window has been unloaded by the time the check runs.
             EXPECT_EQ(ui::FindForm("FSplash"), nullptr) << "the progress window is gone";
             // The copy has the highest panel code.
             const std::int32_t copy = t.One("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР").ToLong();
             EXPECT_EQ(t.One("SELECT НОМЕР_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(copy)).ToLong(), 6);
             // The expected node key is the prefix followed by the copy's formatted code, the same
             // form the tree selects.
             const QString node = "B20000001" + QString::fromStdString(model::FormatNodeCode(copy));
             EXPECT_EQ(t.Selected(), node);
             EXPECT_EQ(t.Count("БЛОК WHERE КОД_ПРИБОРА=" + std::to_string(copy)), 3);
             // Eight journal rows carry the copy text.
             EXPECT_EQ(t.Count("Journal WHERE J='Копирование прибора №2'"), 1 + 3 + 1 + 3);
           }});
}

TEST_F(ContextDispatch, DivisionsAreAddedAndRenamedWithTheNameAsTyped) {
  std::vector<QString> asked;
  std::optional<QString> answer;
  // Records the name the command offers and returns the scripted answer; an empty optional stands
  // for a cancelled dialog.
  Dialogs().AskDivisionName = [&](const QString& current) {
    asked.push_back(current);
    return answer;
  };
  // The name holds a quote, a semicolon, statement text, a question mark, double quotes and a
  // trailing blank. The check expects it stored as typed, and ОБЪЕКТ still has its two rows.
  const QString tricky = "O'Hara; DROP TABLE ОБЪЕКТ; ?0100 \"x\" ";
  answer = tricky;
  RunCase({"add under a division", "P200000010000001", 1, {}, "", "", 0, [&](DispatchTest& t) {
             db::Recordset rs = t.db().OpenRecordset(
                 "SELECT КОД_ПОДРАЗДЕЛЕНИЯ, КОД_РОДИТЕЛЯ, КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ FROM ПОДРАЗДЕЛЕНИЕ WHERE "
                 "КОД_ПОДРАЗДЕЛЕНИЯ>2");
             ASSERT_FALSE(rs.Eof());
             EXPECT_EQ(rs["НАИМЕНОВАНИЕ"].ToText(), tricky.toStdString());
             EXPECT_EQ(rs["КОД_РОДИТЕЛЯ"].ToLong(), 1);
             EXPECT_EQ(rs["КОД_ОБЪЕКТА"].ToLong(), 1);
             EXPECT_EQ(t.Count("ОБЪЕКТ"), 2);
             EXPECT_EQ(t.Count("Journal WHERE B=1 AND D=18"), 1);
             // Adding offers an empty name.
             EXPECT_EQ(asked.back(), QString());
           }});
  // A name of blanks is refused with a critical box, and no division is added.
  answer = "   ";
  RunCase({"a name of blanks",
           "P200000010000001",
           1,
           {},
           QString::fromUtf8(kEmptyDivisionName),
           ui::ApplicationTitle(),
           ui::vbOKOnly | ui::vbCritical,
           [](DispatchTest& t) { EXPECT_EQ(t.Count("ПОДРАЗДЕЛЕНИЕ"), 2); }});
  // A cancelled dialog adds nothing and shows no box.
  answer.reset();
  RunCase({"cancelled", "P200000010000001", 1, {}, "", "", 0, [](DispatchTest& t) {
             EXPECT_EQ(t.Count("ПОДРАЗДЕЛЕНИЕ"), 2);
           }});
  answer = "Смена 'Б';";
  RunCase({"rename", "P200000010000002", 3, {}, "", "", 0, [&](DispatchTest& t) {
             // Renaming offers the current name, and the new one is stored and shown as typed.
             EXPECT_EQ(asked.back(), "Смена А");
             EXPECT_EQ(t.One("SELECT НАИМЕНОВАНИЕ FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ПОДРАЗДЕЛЕНИЯ=2").ToText(),
                       "Смена 'Б';");
             EXPECT_EQ(t.view().Node("P200000010000002")->Text(), "Смена 'Б';");
             // The rename journal row has B=3, the command used, and C=2, the division.
             EXPECT_EQ(t.Count("Journal WHERE B=3 AND D=18 AND C=2"), 1);
           }});
}

TEST_F(ContextDispatch, AReactionZoneAndADeviceAreAddedAndSelected) {
  // The new reaction zone is numbered 2 and selected. The current class becomes reaction zone, and
  // panel 2 is marked.
  RunCase({"reaction zone", "Y1000000100000020000003", 1, {}, "", "", 0, [](DispatchTest& t) {
             const std::int32_t zone = t.One("SELECT Max(КОД_РАЗДЕЛА) FROM РАЗДЕЛ").ToLong();
             EXPECT_EQ(t.One("SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + std::to_string(zone)).ToLong(), 2);
             EXPECT_EQ(t.Selected(), "Y2000000100000020000003" + QString::fromStdString(model::FormatNodeCode(zone)));
             EXPECT_EQ(core::Shared().CurrentClassId, model::cls::ReactionZone);
             EXPECT_EQ(t.One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2").ToLong(), 1);
           }});
  // Without the type chooser the command says it is not there yet.
  RunCase({"no chooser",
           k::kBlock4,
           2,
           {},
           tree::CommandNotAvailableText("Добавить устройство"),
           ui::ApplicationTitle(),
           ui::vbOKOnly | ui::vbInformation,
           [](DispatchTest& t) { EXPECT_EQ(t.Count("УСТРОЙСТВО"), 1); }});
  std::vector<std::int32_t> blocks;
  std::int32_t chosen = 0;
  // Records the block each call is made for and returns the chosen type; 0 means cancelled.
  Dialogs().ChooseApplianceType = [&](std::int32_t block) {
    blocks.push_back(block);
    return chosen;
  };
  // A type of 0 adds no device.
  RunCase({"chooser cancelled", k::kBlock4, 2, {}, "", "", 0, [](DispatchTest& t) {
             EXPECT_EQ(t.Count("УСТРОЙСТВО"), 1);
           }});
  chosen = 5;
  RunCase(
      {"a heater", k::kBlock4, 2, {}, "", "", 0, [&](DispatchTest& t) {
         // The chooser was called once for the cancelled case and once here, both times for block
         // 4.
         EXPECT_EQ(blocks, (std::vector<std::int32_t>{4, 4}));
         const std::int32_t device = t.One("SELECT Max(КОД_УСТРОЙСТВА) FROM УСТРОЙСТВО").ToLong();
         EXPECT_EQ(
             t.One("SELECT НОМЕР_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=" + std::to_string(device)).ToLong(),
             2);
         // Output 1 of the block is tied to the new device.
         EXPECT_EQ(t.One("SELECT КОД_УСТРОЙСТВА FROM ВЫХОД WHERE КОД_ВЫХОДА=1").ToLong(), device);
         EXPECT_EQ(t.Selected(), "N2000000100000020000004" + QString::fromStdString(model::FormatNodeCode(device)));
       }});
}

// Each command shows only the not-available box, with its own caption.
TEST_F(ContextDispatch, CommandsWhoseTargetsComeLaterSaySo) {
  const std::vector<std::tuple<QString, int, QString>> cases{
      {"B200000020000003", 23, "Журнал событий"},
      {"B200000020000003", 24, "Очистить журнал событий"},
      // No key-input window is installed here (keys_menu_test.cpp drives
      // the key add with one, the key copy and the employee add).
      {"J100000010000001", 1, "Добавить ключ"},
  };
  for (const auto& [key, command, caption] : cases) {
    ui::MessageBoxScript boxes;
    Run(key, command);
    // Exactly one box, so the command does nothing else.
    ASSERT_EQ(boxes.Texts().size(), 1u) << caption.toStdString();
    EXPECT_EQ(boxes.Texts()[0], tree::CommandNotAvailableText(caption));
  }
}

// The queued handlers serve the modal windows in the order they open: the name for a new division,
// the name for a rename, and the device type.
TEST_F(ContextDispatch, TheTypeChoiceWindowAsksForTheDivisionsNameAndTheDevicesType) {
  InstallChoiceDialogs();
  ui::ModalScript modal;
  modal.Then([](QWidget* w) {
    auto* dialog = dynamic_cast<editors::FChoiseType*>(w);
    ASSERT_NE(dialog, nullptr);
    // For a new division the name field starts empty.
    EXPECT_EQ(dialog->TBName->text(), "");
    dialog->TBName->setText("Смена Б");
    dialog->BOk->click();
  });
  modal.Then([](QWidget* w) {
    auto* dialog = dynamic_cast<editors::FChoiseType*>(w);
    // For a rename the field holds the current name; Cancel must change nothing.
    EXPECT_EQ(dialog->TBName->text(), "Смена А");
    dialog->BCancel->click();
  });
  modal.Then([](QWidget* w) {
    auto* dialog = dynamic_cast<editors::FChoiseType*>(w);
    ASSERT_NE(dialog, nullptr);
    // The type is chosen by its item data; findData returns -1 if type 5 is not listed, and the
    // assert stops there.
    const int heater = dialog->CBType->findData(5);
    ASSERT_GE(heater, 0);
    dialog->CBType->setCurrentIndex(heater);
    dialog->BOk->click();
  });
  RunCase({"a division named in the dialog", "P200000010000001", 1, {}, "", "", 0, [](DispatchTest& t) {
             EXPECT_EQ(t.Count("ПОДРАЗДЕЛЕНИЕ WHERE НАИМЕНОВАНИЕ='Смена Б' AND КОД_РОДИТЕЛЯ=1"), 1);
             // The choice window is unloaded once it is closed.
             EXPECT_EQ(ui::FindForm("FChoiseType"), nullptr);
           }});
  RunCase({"a rename cancelled", "P200000010000002", 3, {}, "", "", 0, [](DispatchTest& t) {
             EXPECT_EQ(t.One("SELECT НАИМЕНОВАНИЕ FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ПОДРАЗДЕЛЕНИЯ=2").ToText(), "Смена А");
             EXPECT_EQ(t.Count("Journal"), 0);
           }});
  RunCase({"a device of the chosen type", k::kBlock4, 2, {}, "", "", 0, [](DispatchTest& t) {
             EXPECT_EQ(t.Count("УСТРОЙСТВО WHERE КОД_ТИПА_УСТРОЙСТВА=5 AND КОД_БЛОКА=4"), 1);
           }});
  // Three modals in all, one per case.
  EXPECT_EQ(modal.Shown().size(), 3u);
}

TEST_F(ContextDispatch, ZoneSettingsCopyOpensTheChoiceWindowOnTheOtherZones) {
  // Command 26 on zone 1 opens the sub-tree window, which lists only the other zone, number 2.
  Run(k::kZone1, 26);
  auto* window = ui::FindForm<tree::FSubTree>();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Копирование настроек ШС");
  ASSERT_EQ(window->LV->Count(), 1);
  EXPECT_EQ(window->LV->Item(0)->Text(), "2");
  // The main menu is disabled while the window is open.
  EXPECT_FALSE(main_->MenuItem("MFile")->isEnabled());
  EXPECT_TRUE(window->rect().contains(window->bCancel->geometry())) << "the close button is inside the window";
  // A screenshot is saved only when VX_SCREENSHOT_DIR is set.
  if (const char* dir = std::getenv("VX_SCREENSHOT_DIR"))
    main_->grab().save(QString::fromUtf8(dir) + "/main_FSubTree.png");
  window->bCancel->click();
  // Events are processed so the close takes effect before the menu is checked.
  QApplication::processEvents();
  EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());
}

TEST_F(ContextDispatch, TheServiceMenuOpensTheSettingsAndTheReferenceBooksBesideTheTree) {
  // Windows are registered first and commands resolved again, so the service items open them.
  RegisterDispatchWindows(commands_);
  main_->ResolveCommands(commands_);
  struct Item {
    const char* name;
    const char* window;
    QString title;
  };
  for (const Item& item :
       {Item{"MServiceSetting", "FSetting", "Настройки"}, Item{"MPost", "FReference", "Справочник должностей"},
        Item{"MObjectType", "FReference", "Справочник типов объектов"}}) {
    QAction* action = main_->MenuItem(item.name);
    ASSERT_NE(action, nullptr) << item.name;
    ASSERT_TRUE(action->isEnabled()) << item.name;
    action->trigger();
    QApplication::processEvents();
    QWidget* w = ui::FindForm(item.window);
    ASSERT_NE(w, nullptr) << item.name;
    EXPECT_EQ(w->windowTitle(), item.title);
    // The tree is disabled while each window is open, and enabled again after the window is
    // unloaded.
    EXPECT_FALSE(tree_->isEnabled()) << "the main window is locked while it is open";
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR"))
      main_->grab().save(QString::fromUtf8(dir) + "/main_" + QString::fromUtf8(item.name) + ".png");
    ui::UnloadForm(w);
    QApplication::processEvents();
    EXPECT_TRUE(tree_->isEnabled());
  }
}

TEST_F(ContextDispatch, TheSettingsDialogOpensWithTheSearchWindowHidden) {
  RegisterDispatchWindows(commands_);
  main_->ResolveCommands(commands_);
  // FFind is registered as a bare named widget so it can be loaded and shown here.
  ui::RegisterForm("FFind", [] {
    auto* w = new QWidget;
    w->setObjectName("FFind");
    return w;
  });
  QWidget* search = ui::LoadForm(QStringLiteral("FFind"));
  ASSERT_NE(search, nullptr);
  // It is shown through its frame, the thing whose visibility is checked below.
  ui::WindowFrame(search)->show();
  QAction* settings = main_->MenuItem("MServiceSetting");
  ASSERT_NE(settings, nullptr);
  settings->trigger();
  QApplication::processEvents();
  ASSERT_NE(ui::FindForm("FSetting"), nullptr);
  // Opening the settings hides the search window but leaves it loaded.
  ASSERT_TRUE(ui::IsFormLoaded(QStringLiteral("FFind"))) << "hidden, not unloaded";
  EXPECT_FALSE(ui::WindowFrame(search)->isVisible());
}

}  // namespace
}  // namespace vx::shell
