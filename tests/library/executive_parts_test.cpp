// Executive devices and reaction zones: their creation (numbering, lines,
// the device's own reaction zone, refusals that write nothing) and their
// cascade deletes (journal rows first, what goes and what stays, one
// transaction each).
#include <gtest/gtest.h>

#include <QWidget>

#include "core/shared_state.h"
#include "library/executive_create.h"
#include "library/executive_deletes.h"
#include "platform/db/error.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"

namespace vx::library {
namespace {

// Each test starts from the tree fixture's database with the context services installed and panel
// 2 of site 1 preselected; the helpers count rows, seed relay outputs on block 4 and set the
// version of block 3, the unit these tests call the display unit.
class ExecutiveParts : public tree::testing::TreeDbTest {
 protected:
  // The base SetUp runs first so that the database exists before the services and the shared state
  // are set on top of it.
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    auto& s = core::Shared();
    s.ReminderSetting = true;  // no reminder window
    // The selection of panel 2 of site 1, as the tree leaves it.
    s.CurrentSelection(0, 1) = 1;
    s.CurrentSelection(0, 2) = 2;
    s.CurrentSelection(1, 2) = 10;
  }
  // The argument is spliced after FROM, so callers pass a table with an optional WHERE clause,
  // e.g. Count("ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА=1") counts the functions of device 1.
  long Count(const std::string& tableAndWhere) { return One("SELECT Count(*) FROM " + tableAndWhere).ToLong(); }
  // Outputs 25 to 28 of the relay block 4, a relay (type 9) and a control
  // line (type 10) each.
  void AddRelayOutputs() {
    // Adds eight rows, two per output number, which is why a device's lines show up twice in the
    // expectations below.
    for (int n = 25; n <= 28; ++n)
      for (int type : {9, 10})
        Exec(
            "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (1, 2, 4, " +
            std::to_string(type) + ", " + std::to_string(n) + ")");
  }
  // The value is spliced unquoted, so passing "Null" sets the column to SQL Null, as the delete
  // test does.
  void SetUnitVersion(const std::string& v) { Exec("UPDATE БЛОК SET ВЕРСИЯ=" + v + " WHERE КОД_БЛОКА=3"); }
};

// Device type 1 on relay block 4, with a unit version that gives it no reaction zone of its own.
TEST_F(ExecutiveParts, ADeviceTakesTheNextNumberItsFunctionsAndAWholeRunOfFreeLines) {
  AddRelayOutputs();
  SetUnitVersion("3");
  // The doubled quote is SQL escaping; the stored name holds one quote, and the line texts below
  // must carry it the same way.
  Exec("UPDATE ТИП_УСТРОЙСТВА SET НАИМЕНОВАНИЕ='Дентар ''М''' WHERE КОД_ТИПА_УСТРОЙСТВА=1");
  // Output 1 is free but 2 and 3 do not exist: the run of three starts at 25.
  const std::int32_t key = CreateAppliance(1, 4);
  // A key of 0 is the refusal value, so the lookups below would read nothing without this guard.
  ASSERT_GT(key, 0);
  EXPECT_EQ(One("SELECT НОМЕР_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=" + std::to_string(key)).ToLong(), 2);
  EXPECT_EQ(One("SELECT КОД_ПРИБОРА FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=" + std::to_string(key)).ToLong(), 2);
  EXPECT_EQ(One("SELECT ТАЙМАУТ FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=" + std::to_string(key)).ToLong(), 20);
  // A new device gets three function rows; the one of function type 2 must carry state type 4.
  EXPECT_EQ(Count("ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА=" + std::to_string(key)), 3);
  EXPECT_EQ(
      One("SELECT КОД_ТИПА_СОСТОЯНИЯ FROM ФУНКЦИЯ WHERE КОД_ТИПА_ФУНКЦИИ=2 AND КОД_УСТРОЙСТВА=" + std::to_string(key))
          .ToLong(),
      4);
  // Ordering by number and then by output type keeps the two rows of each line in a fixed order
  // for the comparison.
  db::Recordset lines = db().OpenRecordset(
      "SELECT НОМЕР_ВЫХОДА, ЛОКАЛЬНЫЙ_НОМЕР, ХАРАКТЕРИСТИКА FROM ВЫХОД WHERE КОД_УСТРОЙСТВА=" + std::to_string(key) +
      " ORDER BY НОМЕР_ВЫХОДА, КОД_ТИПА_ВЫХОДА");
  std::vector<std::string> got;
  for (; !lines.Eof(); lines.MoveNext())
    got.push_back(lines[0].ToText() + "/" + lines[1].ToText() + " " + lines[2].ToText());
  // Local numbers count 1, 2, 3 along the run, and each text is the device number padded to three
  // digits followed by the type name.
  EXPECT_EQ(got, (std::vector<std::string>{"25/1 Устройство 002 Дентар 'М'", "25/1 Устройство 002 Дентар 'М'",
                                           "26/2 Устройство 002 Дентар 'М'", "26/2 Устройство 002 Дентар 'М'",
                                           "27/3 Устройство 002 Дентар 'М'", "27/3 Устройство 002 Дентар 'М'"}));
  auto& s = core::Shared();
  // Creation moves the shared selection to the new device in column 24, with rows 1 and 2 holding
  // 1 and 2.
  EXPECT_EQ(s.CurrentSelection(0, 24), key);
  EXPECT_EQ(s.CurrentSelection(1, 24), 1);
  EXPECT_EQ(s.CurrentSelection(2, 24), 2);
  // The panel row gets ЗАПИСЬ set to 1, the mark that later tests look for.
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2").ToLong(), 1);
  // Display unit version 3: no reaction zone of its own.
  EXPECT_EQ(Count("РАЗДЕЛ WHERE КОД_ПРИБОРА=2 AND КОД_ТИПА_РАЗДЕЛА=3"), 1);
}

TEST_F(ExecutiveParts, ASecondDeviceStartsAfterTheLinesTheFirstHolds) {
  AddRelayOutputs();
  // Distinct line numbers, because each line has two output rows.
  auto lines = [this](std::int32_t device) {
    std::vector<long> out;
    for (db::Recordset rs = db().OpenRecordset("SELECT DISTINCT НОМЕР_ВЫХОДА FROM ВЫХОД WHERE КОД_УСТРОЙСТВА=" +
                                               std::to_string(device) + " ORDER BY НОМЕР_ВЫХОДА");
         !rs.Eof(); rs.MoveNext())
      out.push_back(rs[0].ToLong());
    return out;
  };
  // Type 3 uses lines 1 and 2. Output 1 has no output 2 after it.
  const std::int32_t first = CreateAppliance(3, 4);
  const std::int32_t second = CreateAppliance(3, 4);
  // The second run starts at 27 because 25 and 26 are held by the first device.
  EXPECT_EQ(lines(first), (std::vector<long>{25, 26}));
  EXPECT_EQ(lines(second), (std::vector<long>{27, 28}));
  // Type 5 uses one line: the lowest free output, 1.
  EXPECT_EQ(lines(CreateAppliance(5, 4)), (std::vector<long>{1}));
}

TEST_F(ExecutiveParts, RefusedDevicesWriteNothing) {
  AddRelayOutputs();
  // Block 20 sits on panel 1 and has a single relay output, number 1.
  Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (20, 1, 1, 12, 4)");
  Exec(
      "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (1, 1, 20, 9, 1)");
  // The prepare steps run in order and are never undone, so each case starts from the state the
  // earlier cases left.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int type, block;
  };
  const std::vector<Case> cases{
      {"a loop block is not a relay block", [] {}, 1, 2},
      {"a panel without a display unit", [] {}, 5, 20},
      {"a device type that does not exist", [] {}, 999, 4},
      {"a run of lines that meets a held line",
       [this] { Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=1 WHERE КОД_БЛОКА=4 AND НОМЕР_ВЫХОДА IN (1, 26)"); }, 1, 4},
      {"a run of lines past the block's last output",
       [this] { Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=1 WHERE КОД_БЛОКА=4 AND НОМЕР_ВЫХОДА IN (1, 25)"); }, 10, 4},
      {"a type without line actions on a block whose every output is held",
       [this] {
         Exec(
             "INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ, ЛИМИТ, ТАЙМАУТ) VALUES (11, 'Без линий', "
             "27, 0)");
         // Every output of block 4 is held, so only a type that needs no lines could still pass
         // the line check.
         Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=1 WHERE КОД_БЛОКА=4");
       },
       11, 4},
      {"no free device number",
       [this] {
         Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=0");  // every line free again: the number alone refuses
         // Fills device numbers 2 to 255 on block 4, so the only refusal left is the number.
         for (int n = 2; n <= 255; ++n)
           Exec("INSERT INTO УСТРОЙСТВО (КОД_БЛОКА, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА) VALUES (4, " +
                std::to_string(n) + ", 5, 2)");
       },
       5, 4},
  };
  // Counts are taken after prepare, so only what CreateAppliance itself writes is compared.
  for (const Case& c : cases) {
    c.prepare();
    const long devices = Count("УСТРОЙСТВО");
    const long functions = Count("ФУНКЦИЯ");
    const long held = Count("ВЫХОД WHERE КОД_УСТРОЙСТВА<>0");
    EXPECT_EQ(CreateAppliance(c.type, c.block), 0) << c.what;
    EXPECT_EQ(Count("УСТРОЙСТВО"), devices) << c.what;
    EXPECT_EQ(Count("ФУНКЦИЯ"), functions) << c.what;
    EXPECT_EQ(Count("ВЫХОД WHERE КОД_УСТРОЙСТВА<>0"), held) << c.what;
  }
}

TEST_F(ExecutiveParts, AWarningDeviceOnAVersion2UnitGetsItsReactionZone) {
  AddRelayOutputs();
  // Each tuple is a unit version, a device type and the number of zones expected; only version 2
  // with type 1 adds one.
  for (const auto& [version, type, zones] : std::vector<std::tuple<int, int, long>>{{2, 1, 1}, {2, 5, 0}, {1, 1, 0}}) {
    SetUnitVersion(std::to_string(version));
    const long before = Count("РАЗДЕЛ WHERE КОД_ПРИБОРА=2 AND КОД_ТИПА_РАЗДЕЛА=3");
    const std::int32_t key = CreateAppliance(type, 4);
    ASSERT_GT(key, 0);
    const long number =
        One("SELECT НОМЕР_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=" + std::to_string(key)).ToLong();
    // A difference is taken because zones from the earlier iterations stay.
    EXPECT_EQ(Count("РАЗДЕЛ WHERE КОД_ПРИБОРА=2 AND КОД_ТИПА_РАЗДЕЛА=3") - before, zones) << version << "/" << type;
    if (zones) {
      EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE "
                    "КОД_ТИПА_РАЗДЕЛА=3 AND НОМЕР_РАЗДЕЛА=" +
                    std::to_string(number) + ")")
                    .ToText(),
                "ПОЖАР, зона реакции №" + std::to_string(number));
    }
    // Frees every line so that the next device finds the same run; the earlier devices themselves
    // stay.
    Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=0");
  }
}

// Every creation that marks the panel reminds of the reprogramming once: a
// device reminds once, and a warning device on a display unit of version 2
// once more for the reaction zone it gets with it. Over the factory device
// types and the display-unit versions.
TEST_F(ExecutiveParts, EachMarkOfTheCreationRemindsOnce) {
  // The factory lets ModalScript record each showing of the reminder form by its object name.
  ui::RegisterForm("FReminding", [] {
    auto* w = new QWidget;
    w->setObjectName("FReminding");
    return w;
  });
  // Turns reminders on, where SetUp had suppressed them.
  core::Shared().ReminderSetting = false;
  // Sixteen output numbers, so that every factory type finds a free run.
  for (int n = 25; n <= 40; ++n)
    for (int type : {9, 10})
      Exec("INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (1, 2, 4, " +
           std::to_string(type) + ", " + std::to_string(n) + ")");
  std::vector<int> types;
  for (db::Recordset rs = db().OpenRecordset(
           "SELECT КОД_ТИПА_УСТРОЙСТВА FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА<1000 ORDER BY 1");
       !rs.Eof(); rs.MoveNext())
    types.push_back(rs[0].ToLong());
  // The fixture is expected to ship ten device types below 1000.
  ASSERT_EQ(types.size(), 10u);
  for (int version : {0, 1, 2, 3})
    for (int type : types) {
      SCOPED_TRACE("version " + std::to_string(version) + ", device type " + std::to_string(type));
      // Each version and type pair runs inside a transaction that is rolled back, so every pair
      // starts from the same data.
      db().BeginTrans();
      SetUnitVersion(std::to_string(version));
      const long zones = Count("РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=3");
      // Matches the earlier test: only a type 1 device on a version 2 unit gets a zone.
      const bool withZone = version == 2 && type == 1;
      {
        // The scope closes the script before the zone count and the panel mark are checked.
        ui::ModalScript modal;
        ASSERT_GT(CreateAppliance(type, 4), 0);
        EXPECT_EQ(modal.Shown().count("FReminding"), withZone ? 2 : 1);
      }
      EXPECT_EQ(Count("РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=3") - zones, withZone ? 1 : 0);
      EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2").ToLong(), 1);
      db().Rollback();
    }
}

TEST_F(ExecutiveParts, ReactionZonesAreNumberedPerTypeUpToTheLimit) {
  auto& s = core::Shared();
  // Version 0: the scenario has the zone's number.
  std::int32_t key = CreateReactionZone(3, 2, 0);
  ASSERT_GT(key, 0);
  const std::string k = std::to_string(key);
  // Number 2 on block 2, the block whose removal in the next test leaves the panel without a main
  // block.
  EXPECT_EQ(One("SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + k).ToLong(), 2);
  EXPECT_EQ(One("SELECT КОД_БЛОКА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + k).ToLong(), 2);
  EXPECT_EQ(One("SELECT НОМЕР_СИТУАЦИИ FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА=" + k).ToLong(), 2);
  EXPECT_EQ(One("SELECT КОД_СОБЫТИЯ FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА=" + k).ToLong(), 33);
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА=" + k).ToText(), "ПОЖАР, зона реакции №2");
  // The selection moves to the new zone in column 23.
  EXPECT_EQ(s.CurrentSelection(0, 23), key);
  EXPECT_EQ(s.CurrentSelection(1, 23), 3);
  EXPECT_EQ(s.CurrentSelection(2, 23), 2);
  // Version 3: the lowest scenario number free on the panel (2 is the
  // operator command's, 2 the new zone's; 1 is free).
  SetUnitVersion("3");
  // The second call on the same panel now follows the version 3 numbering of scenarios.
  key = CreateReactionZone(3, 2, 0);
  EXPECT_EQ(One("SELECT НОМЕР_СИТУАЦИИ FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА=" + std::to_string(key)).ToLong(), 1);
  // A given number: taken in this type gives 0, taken in another type does not.
  EXPECT_EQ(CreateReactionZone(3, 2, 1), 0);
  // The same number 1 passes under type 4, so numbers are checked per type.
  EXPECT_GT(CreateReactionZone(4, 2, 1), 0);
  // A type no device type serves.
  EXPECT_EQ(CreateReactionZone(2, 2, 0), 0);
  // The limit of 27.
  for (int n = 4; n <= 27; ++n) ASSERT_GT(CreateReactionZone(3, 2, 0), 0) << n;
  const long partitions = Count("РАЗДЕЛ");
  EXPECT_EQ(CreateReactionZone(3, 2, 0), 0);
  EXPECT_EQ(Count("РАЗДЕЛ"), partitions);
}

TEST_F(ExecutiveParts, APanelWithoutAMainBlockReachesTheCallerWithNothingWritten) {
  // Block 2 is the panel's main block; without it CreateReactionZone throws.
  Exec("DELETE FROM БЛОК WHERE КОД_БЛОКА=2");
  const long partitions = Count("РАЗДЕЛ");
  try {
    CreateReactionZone(3, 2, 0);
    // Reached only when CreateReactionZone returns normally.
    ADD_FAILURE() << "no error";
  } catch (const db::DbError& e) {
    EXPECT_EQ(std::string(e.what()), "У прибора нет центрального блока для зоны реакции.");
  }
  EXPECT_EQ(Count("РАЗДЕЛ"), partitions);
}

TEST_F(ExecutiveParts, DeletingADeviceFreesItsLinesAndTakesItsReactionZoneOnOldUnits) {
  // Setup: a function of device 1, scenario 5 in partition 4, reactions of that function to
  // scenarios 5 and 1, and a link from partition 4 to zone 1.
  Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ) VALUES (1, 1, 1)");
  Exec("INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_СИТУАЦИИ) VALUES (5, 4, 2, 1)");
  Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ) VALUES (5, 1)");
  Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ) VALUES (1, 1)");
  Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (1, 4)");
  // Output 1 is held by device 1 with filled fields, so that the reset can be seen.
  Exec(
      "UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=1, ЛОКАЛЬНЫЙ_НОМЕР=1, ХАРАКТЕРИСТИКА='Устройство 001', "
      "ХАРАКТЕРИСТИКА_ЛК='У1', КОД_РЕЖИМА=4 WHERE КОД_ВЫХОДА=1");
  struct Case {
    const char* version;
    bool zoneGoes;
  };
  // Each version runs in its own rolled-back transaction, so device 1 is back for the next case.
  for (const Case& c : {Case{"3", false}, Case{"Null", false}, Case{"2", true}}) {
    db().BeginTrans();
    SetUnitVersion(c.version);
    TreeChanges changes;
    ASSERT_TRUE(DeleteAppliance(1, "", changes)) << c.version;
    EXPECT_EQ(Count("УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1"), 0);
    EXPECT_EQ(Count("ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА=1"), 0);
    EXPECT_EQ(Count("РЕАКЦИЯ WHERE КОД_ФУНКЦИИ=1"), 0);
    // & joins the fields; "1/0/0///4" means the device key and the local number are 0, both texts
    // blank, and the mode of 4 kept.
    EXPECT_EQ(One("SELECT НОМЕР_ВЫХОДА & '/' & КОД_УСТРОЙСТВА & '/' & ЛОКАЛЬНЫЙ_НОМЕР & '/' & ХАРАКТЕРИСТИКА & '/' & "
                  "ХАРАКТЕРИСТИКА_ЛК & '/' & КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ВЫХОДА=1")
                  .ToText(),
              "1/0/0///4");
    EXPECT_EQ(Count("РАЗДЕЛ WHERE КОД_РАЗДЕЛА=4"), c.zoneGoes ? 0 : 1) << c.version;
    EXPECT_EQ(Count("[Р-З] WHERE КОД_РАЗДЕЛА=4"), c.zoneGoes ? 0 : 1) << c.version;
    // The zone itself stays even when its link to partition 4 is removed.
    EXPECT_EQ(Count("ЗОНА WHERE КОД_ЗОНЫ=1"), 1);
    // One journal row for the device, plus one for the partition with the reason text only when it
    // goes.
    EXPECT_EQ(Count("Journal WHERE B=14 AND D=24 AND C=1"), 1);
    EXPECT_EQ(Count("Journal WHERE B=14 AND D=23 AND C=4 AND J='Удаление вместе с устройством'"), c.zoneGoes ? 1 : 0);
    std::vector<std::string> nodes{
        "N2000000100000020000004"
        "0000001"};
    // The partition's node follows the device's node in the list.
    if (c.zoneGoes)
      nodes.push_back(
          "Y2000000100000020000003"
          "0000004");
    EXPECT_EQ(changes.removedNodes, nodes) << c.version;
    EXPECT_EQ(changes.refreshedPanel, 2);
    db().Rollback();
  }
}

TEST_F(ExecutiveParts, DeletesOfMissingRecordsChangeNothing) {
  TreeChanges changes;
  // Keys that do not exist return false and add neither nodes nor journal rows.
  EXPECT_FALSE(DeleteAppliance(77, "", changes));
  EXPECT_FALSE(DeleteReactionZone(77, "", changes));
  EXPECT_FALSE(DeleteSituation(77, "", changes));
  EXPECT_TRUE(changes.removedNodes.empty());
  EXPECT_EQ(Count("Journal"), 0);
}

TEST_F(ExecutiveParts, ADeviceOnAPanelWithoutADisplayUnitLeavesThePanelUnmarked) {
  Exec("DELETE FROM БЛОК WHERE КОД_БЛОКА=3");
  TreeChanges changes;
  ASSERT_TRUE(DeleteAppliance(1, "", changes));
  // With block 3 gone, the panel is neither refreshed nor marked, yet the device is still deleted.
  EXPECT_EQ(changes.refreshedPanel, 0);
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2").ToLong(), 0);
  EXPECT_EQ(Count("УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1"), 0);
}

TEST_F(ExecutiveParts, ReactionZonesAndScenariosGoWithTheirReactionsAndLinksOnly) {
  Exec("INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_СИТУАЦИИ) VALUES (5, 4, 2, 1)");
  // The two reactions differ only by delay, which the checks use to tell them apart.
  Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, ЗАДЕРЖКА) VALUES (5, 1)");
  Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, ЗАДЕРЖКА) VALUES (1, 2)");
  Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (1, 4)");
  // This link belongs to partition 1 and has to survive the delete of partition 4.
  Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (1, 1)");
  core::Shared().CurrentSelection(0, 26) = 3;
  TreeChanges changes;
  ASSERT_TRUE(DeleteReactionZone(4, "", changes));
  EXPECT_EQ(Count("РАЗДЕЛ WHERE КОД_РАЗДЕЛА=4"), 0);
  EXPECT_EQ(Count("СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=5"), 0);
  EXPECT_EQ(Count("РЕАКЦИЯ WHERE ЗАДЕРЖКА=1"), 0);
  // Only partition 1's link remains, and both zones stay.
  EXPECT_EQ(Count("[Р-З]"), 1);
  EXPECT_EQ(Count("ЗОНА"), 2);
  // Deleting scenario 1 takes its remaining reaction, which leaves both tables empty.
  ASSERT_TRUE(DeleteSituation(1, "", changes));
  EXPECT_EQ(Count("РЕАКЦИЯ"), 0);
  EXPECT_EQ(Count("СИТУАЦИЯ"), 0);
  // One node per delete, in call order.
  EXPECT_EQ(changes.removedNodes, (std::vector<std::string>{"Y2000000100000020000003"
                                                            "0000004",
                                                            "K2000000100000020000003"
                                                            "0000001"}));
  // One journal row per delete.
  EXPECT_EQ(Count("Journal WHERE B=14"), 2);
}

TEST_F(ExecutiveParts, AFailingStepRollsTheWholeDeleteBack) {
  Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ) VALUES (1, 1, 1)");
  Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=1 WHERE КОД_ВЫХОДА=1");
  db().DeleteTableDef("ФУНКЦИЯ");  // the statements on functions now fail
  TreeChanges changes;
  // The throw reaches the caller, and the checks below show that every earlier step was undone,
  // the journal rows included.
  EXPECT_THROW(DeleteAppliance(1, "", changes), db::DbError);
  EXPECT_EQ(Count("Journal"), 0);
  EXPECT_EQ(One("SELECT КОД_УСТРОЙСТВА FROM ВЫХОД WHERE КОД_ВЫХОДА=1").ToLong(), 1);
  EXPECT_EQ(Count("УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1"), 1);
  EXPECT_TRUE(changes.removedNodes.empty());
  // The transaction is closed, not left open after the failure.
  EXPECT_FALSE(db().InTransaction());
}

}  // namespace
}  // namespace vx::library
