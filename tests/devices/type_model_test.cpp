// The rules of the executive-device type model over the shipped factory
// rows and a small user type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/type_model.h"
#include "devices_fixture.h"
#include "platform/db/error.h"

namespace vx::devices {
namespace {

using testing::DevicesDbTest;

class TypeModelTest : public DevicesDbTest {};

// AddUserType fills each table with its own run of user keys, so NextUserId has to look only at
// the table it is given. Each expected value is one past that table's largest user key. For
// example, the three user states 1000 to 1002 give 1003. ТИП_РАЗДЕЛА holds no user row, so it
// gives the bound 1000 even though every other table already uses that key.
TEST_F(TypeModelTest, FirstUserKeyOfEveryTableIs1000WhateverTheOtherTablesHold) {
  AddUserType();  // keys 1000.. in every device-type table but ТИП_РАЗДЕЛА
  struct Case {
    UserTable table;
    std::int32_t next;
  };
  // The streamed table name labels a failing case, because all six cases share one EXPECT.
  for (const Case& c : std::vector<Case>{{UserTable::DeviceType, 1001},
                                         {UserTable::FunctionType, 1002},
                                         {UserTable::StateType, 1003},
                                         {UserTable::LineAction, 1002},
                                         {UserTable::Dependency, 1002},
                                         {UserTable::PartitionType, 1000}})
    EXPECT_EQ(NextUserId(db(), c.table), c.next) << Names(c.table).table;
}

// NextUserId gives one past the largest key, not the first free one. With 1000, 1001 and 1002
// stored and 1001 deleted, the largest is still 1002, so the answer is 1003. Once 1002 goes too,
// the largest is 1000 and 1001 is given again.
TEST_F(TypeModelTest, OnlyFactoryRowsGiveKey1000AndAGapBelowTheLargestKeyIsNotFilled) {
  // Factory keys all lie below 1000, so they never raise the answer above the bound.
  EXPECT_EQ(NextUserId(db(), UserTable::DeviceType), 1000) << "only the ten factory types";
  for (int k : {1000, 1001, 1002})
    Exec("INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ) VALUES (" + std::to_string(k) + ", 't')");
  Exec("DELETE * FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1001");
  EXPECT_EQ(NextUserId(db(), UserTable::DeviceType), 1003) << "a gap below the largest key stays";
  Exec("DELETE * FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1002");
  EXPECT_EQ(NextUserId(db(), UserTable::DeviceType), 1001) << "the largest key is given again once gone";
}

// IsTypeEditable is true only for a key of 1000 or more that no device row names. 999 being
// refused shows the bound is 1000 itself. 5000, a key with no row, counts as editable.
TEST_F(TypeModelTest, EditableTestTable) {
  AddUserType();
  // A second user type, 1001, gets a device below, while 1000 stays without one. Device 2 sits on
  // factory type 3, so that case shows a device does not change a factory type's answer.
  Exec("INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ) VALUES (1001, 'Сирена')");
  AddDevice(1, 1001);
  AddDevice(2, 3);
  struct Case {
    std::int32_t type;
    bool editable;
    const char* why;
  };
  for (const Case& c : std::vector<Case>{{1, false, "factory type"},
                                         {3, false, "factory type with a device"},
                                         {999, false, "the bound itself"},
                                         {1000, true, "user type without devices"},
                                         {1001, false, "user type with a device"},
                                         {5000, true, "no such type: nothing to protect"}})
    EXPECT_EQ(IsTypeEditable(db(), c.type), c.editable) << c.type << ": " << c.why;
  // Removing device 1 leaves type 1001 named by no device, which is the only thing that held it.
  Exec("DELETE * FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1");
  EXPECT_TRUE(IsTypeEditable(db(), 1001)) << "editable again once its last device is gone";
}

// After SetCompletionMark, exactly one action of the state carries ЗАВЕРШЕНИЕ, the one with the
// largest key, and any other mark is cleared. Traced: the stale mark on 1000 plus new action 1002
// give {1002}. Deleting 1002 gives {1001}, not the old 1000. Adding 1003 gives {1003}.
TEST_F(TypeModelTest, CompletionMarkFollowsTheLargestActionOfTheState) {
  AddUserType();
  // This query lists the marked actions of state 1000 in key order, so a stray second mark would
  // show up as an extra element.
  const std::string marked =
      "SELECT КОД_ТИПА_ДЕЙСТВИЯ FROM ТИП_ДЕЙСТВИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=1000 AND ЗАВЕРШЕНИЕ<>0 "
      "ORDER BY КОД_ТИПА_ДЕЙСТВИЯ";
  // Without this stale mark, the first step could not show that the call also clears marks on
  // actions other than the largest.
  Exec("UPDATE ТИП_ДЕЙСТВИЯ SET ЗАВЕРШЕНИЕ=True WHERE КОД_ТИПА_ДЕЙСТВИЯ=1000");  // a stale mark
  // This adds a third action to state 1000 with a key above the two that AddUserType wrote, so the
  // mark must move.
  Exec(
      "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
      "ЛИНИЯ, СОСТОЯНИЕ, ТИП) VALUES (1002, 1000, 1000, 1000, 3, 1, 4)");
  struct Step {
    const char* change;
    std::vector<long> marked;
  };
  for (const Step& s : std::vector<Step>{
           {"", {1002}},
           {"DELETE * FROM ТИП_ДЕЙСТВИЯ WHERE КОД_ТИПА_ДЕЙСТВИЯ=1002", {1001}},
           {"INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
            "ЛИНИЯ, СОСТОЯНИЕ, ТИП) VALUES (1003, 1000, 1000, 1000, 1, 0, 5)",
            {1003}},
       }) {
    // An empty change means the first step marks the data as it stands.
    if (*s.change) Exec(s.change);
    SetCompletionMark(db(), 1000);
    EXPECT_EQ(Keys(marked), s.marked) << (*s.change ? s.change : "first mark");
  }
  // This confirms the precondition that state 1001 owns no actions before the call.
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=1001"), 0);
  SetCompletionMark(db(), 1001);  // a state without actions: nothing is written
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=1001"), 0);
}

// This checks that the shipped rows already obey the one-mark-on-the-largest-action rule.
TEST_F(TypeModelTest, FactoryStatesCarryTheMarkOnTheirLastActionAlready) {
  // The rule holds for the shipped rows: setting it again changes nothing.
  const std::string all = "SELECT КОД_ТИПА_ДЕЙСТВИЯ FROM ТИП_ДЕЙСТВИЯ WHERE ЗАВЕРШЕНИЕ<>0 ORDER BY КОД_ТИПА_ДЕЙСТВИЯ";
  const std::vector<long> before = Keys(all);
  // Asserting that the snapshot is non-empty keeps the equality below from passing with nothing to
  // compare.
  ASSERT_FALSE(before.empty());
  // Every state that owns at least one action is re-marked. The set of marked keys across all
  // tables must stay the same.
  for (long s : Keys("SELECT DISTINCT КОД_ТИПА_СОСТОЯНИЯ FROM ТИП_ДЕЙСТВИЯ")) SetCompletionMark(db(), s);
  EXPECT_EQ(Keys(all), before);
}

// Rows of every device-type table that still name the type, function or
// state, counted per table.
struct Remaining {
  // The fields follow the order in which the test's count calls fill them: ТИП_ФУНКЦИИ,
  // ТИП_СОСТОЯНИЯ, ТИП_ДЕЙСТВИЯ, ТИП_ЗАВИСИМОСТИ, ПРИМЕНЯЕМОСТЬ, ТИП_УСТРОЙСТВА.
  long functions, states, actions, dependencies, ties, types;
  // The defaulted comparison compares the six counts member by member, so EXPECT_EQ can check a
  // whole case at once.
  bool operator==(const Remaining&) const = default;
};

// Each cascade may remove only rows that repeat the deleted owner's key. Deleting function 1000
// also takes its two states 1000 and 1001 and every action and dependency. It leaves function 1001
// with state 1002, the tie and the type. Deleting state 1001, the default, resets the function's
// default to 0. Deleting state 1000 leaves the default at 1001 and removes both actions.
TEST_F(TypeModelTest, CascadesDeleteEveryRowThatRepeatsTheOwnersKey) {
  struct Case {
    const char* what;
    void (*run)(vx::db::Database&);
    Remaining left;  // rows of type 1000 left per table
    long defaultOfFunction1000;
  };
  // -1 is expected in the two cases that delete function 1000 itself, where no
  // НОРМАЛЬНОЕ_СОСТОЯНИЕ row remains to read.
  const std::vector<Case> cases{
      {"type", [](vx::db::Database& d) { DeleteTypeCascade(d, 1000); }, {0, 0, 0, 0, 0, 0}, -1},
      {"function 1000", [](vx::db::Database& d) { DeleteFunctionCascade(d, 1000); }, {1, 1, 0, 0, 1, 1}, -1},
      {"state 1001 (the default)", [](vx::db::Database& d) { DeleteStateCascade(d, 1001); }, {2, 2, 2, 1, 1, 1}, 0},
      {"state 1000", [](vx::db::Database& d) { DeleteStateCascade(d, 1000); }, {2, 2, 0, 1, 1, 1}, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases may have left some rows of type 1000. Clearing all six tables lets AddUserType
    // write the same keys from 1000 again, so every case starts from identical data.
    Exec("DELETE * FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000");
    for (const char* t : {"ТИП_ФУНКЦИИ", "ТИП_СОСТОЯНИЯ", "ТИП_ДЕЙСТВИЯ", "ТИП_ЗАВИСИМОСТИ", "ПРИМЕНЯЕМОСТЬ"})
      Exec(std::string("DELETE * FROM ") + t + " WHERE КОД_ТИПА_УСТРОЙСТВА=1000");
    AddUserType();
    // This snapshot of the factory states lets the test show that no cascade reaches below the
    // bound.
    const long factoryRows = Long("SELECT Count(*) FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_УСТРОЙСТВА<1000");
    c.run(db());
    auto count = [&](const char* table) {
      return Long(std::string("SELECT Count(*) FROM ") + table + " WHERE КОД_ТИПА_УСТРОЙСТВА=1000");
    };
    EXPECT_EQ((Remaining{count("ТИП_ФУНКЦИИ"), count("ТИП_СОСТОЯНИЯ"), count("ТИП_ДЕЙСТВИЯ"), count("ТИП_ЗАВИСИМОСТИ"),
                         count("ПРИМЕНЯЕМОСТЬ"), count("ТИП_УСТРОЙСТВА")}),
              c.left);
    EXPECT_EQ(Long("SELECT НОРМАЛЬНОЕ_СОСТОЯНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"),
              c.defaultOfFunction1000);
    EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_УСТРОЙСТВА<1000"), factoryRows);
    // The cascade removes the type's tie to task 3, but it must not remove the task row itself.
    EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_РАЗДЕЛА WHERE КОД_ТИПА_РАЗДЕЛА=3"), 1) << "tasks stay";
  }
}

// The cascade runs its statements in one transaction. A failure after some deletes must undo them
// all.
TEST_F(TypeModelTest, ACascadeThatFailsPartWayLeavesEveryRow) {
  AddUserType();
  // The link to ПРИМЕНЯЕМОСТЬ is gone: the fifth statement of the type's
  // cascade fails after four have run.
  db().DeleteTableDef("ПРИМЕНЯЕМОСТЬ");
  // The DbError from the failing statement reaches the caller and is not swallowed.
  EXPECT_THROW(DeleteTypeCascade(db(), 1000), vx::db::DbError);
  // These counts, 2, 2, 3 and 2, are exactly what AddUserType wrote, so the four deletes that
  // already ran were rolled back.
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ЗАВИСИМОСТИ WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 2);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 2);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 3);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 2);
  // Even after the throw, no transaction may stay open for the next caller.
  EXPECT_FALSE(db().InTransaction());
}

// Conditions and automatic reactions of other states that name a deleted
// state, or a deleted function or one of its states, go with it: the next
// state or function made takes the key again and would be named by them.
TEST_F(TypeModelTest, DependenciesNamingADeletedStateOrFunctionGoWithIt) {
  // Case pairs a cascade with the sorted dependency keys of type 1000 that must survive it.
  struct Case {
    const char* what;
    void (*run)(vx::db::Database&);
    std::vector<long> left;  // the dependencies of type 1000 left
  };
  // Function deletion also covers dependencies that name only its states. For function 1000, row
  // 1004 names state 1000 under function 0, so it is caught through the state and not through the
  // function.
  const std::vector<Case> cases{
      {"state 1002, named by 1000 and 1001, owner of 1003 and 1004",
       [](vx::db::Database& d) { DeleteStateCascade(d, 1002); },
       {1002}},
      {"state 1001, owner of 1001, named by 1003",
       [](vx::db::Database& d) { DeleteStateCascade(d, 1001); },
       {1000, 1002, 1004}},
      {"state 1000, owner of 1000 and 1002, named by 1004",
       [](vx::db::Database& d) { DeleteStateCascade(d, 1000); },
       {1001, 1003}},
      {"function 1001, named by 1000, 1001 and 1002, its state owner of 1003 and 1004",
       [](vx::db::Database& d) { DeleteFunctionCascade(d, 1001); },
       {}},
      {"function 1000, named by 1003, its states by 1004 and owners of 1000 to 1002",
       [](vx::db::Database& d) { DeleteFunctionCascade(d, 1000); },
       {}},
  };
  // The user type afresh. Besides condition 1000 of state 1000 and reaction
  // 1001 of state 1001, both on state 1002 of function 1001: reaction 1002
  // of state 1000 on function 1001 with no fixed state ("Переопределить!");
  // condition 1003 of state 1002 on state 1001 of function 1000; condition
  // 1004 of state 1002 on state 1000 under no function (a damaged row).
  const auto fresh = [this] {
    // All six tables are cleared for type 1000 so that AddUserType can write its keys from 1000
    // again.
    for (const char* t :
         {"ТИП_ФУНКЦИИ", "ТИП_СОСТОЯНИЯ", "ТИП_ДЕЙСТВИЯ", "ТИП_ЗАВИСИМОСТИ", "ПРИМЕНЯЕМОСТЬ", "ТИП_УСТРОЙСТВА"})
      Exec(std::string("DELETE * FROM ") + t + " WHERE КОД_ТИПА_УСТРОЙСТВА=1000");
    AddUserType();
    // The values follow the column order: key, type, owning function, owning state, ФУНКЦИЯ,
    // СОСТОЯНИЕ, ТИП. Row 1002 therefore names function 1001 with СОСТОЯНИЕ 0.
    for (const char* row : {"1002, 1000, 1000, 1000, 1001, 0, 1", "1003, 1000, 1001, 1002, 1000, 1001, 0",
                            "1004, 1000, 1001, 1002, 0, 1000, 0"})
      Exec(std::string("INSERT INTO ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, "
                       "КОД_ТИПА_СОСТОЯНИЯ, ФУНКЦИЯ, СОСТОЯНИЕ, ТИП) VALUES (") +
           row + ")");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // This counts the factory dependencies, to show below that no cascade touches a row of a type
    // below 1000.
    const long factory = Long("SELECT Count(*) FROM ТИП_ЗАВИСИМОСТИ WHERE КОД_ТИПА_УСТРОЙСТВА<1000");
    c.run(db());
    EXPECT_EQ(Keys("SELECT КОД_ТИПА_ЗАВИСИМОСТИ FROM ТИП_ЗАВИСИМОСТИ WHERE КОД_ТИПА_УСТРОЙСТВА=1000 ORDER BY 1"),
              c.left);
    // No dependency of any type may name a state or function key that no longer exists. Zero
    // stands for "none named" in both columns.
    EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ЗАВИСИМОСТИ WHERE (СОСТОЯНИЕ<>0 AND СОСТОЯНИЕ NOT IN (SELECT "
                   "КОД_ТИПА_СОСТОЯНИЯ FROM ТИП_СОСТОЯНИЯ)) OR (ФУНКЦИЯ<>0 AND ФУНКЦИЯ NOT IN (SELECT "
                   "КОД_ТИПА_ФУНКЦИИ FROM ТИП_ФУНКЦИИ))"),
              0)
        << "no dependency names what went";
    EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ЗАВИСИМОСТИ WHERE КОД_ТИПА_УСТРОЙСТВА<1000"), factory);
  }
  // The key of a deleted state is given again, in another function: no
  // condition or reaction names the new state.
  fresh();
  // State 1002 was the largest state key, so after this delete NextUserId hands 1002 out again.
  DeleteStateCascade(db(), 1002);
  // The new state lands in function 1000, not 1001, and still gets key 1002.
  ASSERT_EQ(InsertState(db(), StateRecord{1000, 1000, "Авария", "", 2, 0}, false), 1002);
  // Had the reaction or conditions on the old state 1002 survived, they would now wrongly name
  // this new state.
  EXPECT_EQ(Keys("SELECT КОД_ТИПА_ЗАВИСИМОСТИ FROM ТИП_ЗАВИСИМОСТИ WHERE СОСТОЯНИЕ=1002"), std::vector<long>{});
}

// Typed text is stored as bound data, so quotes and SQL-like input are kept literally. It is cut
// by characters to the column width: 25 for НАИМЕНОВАНИЕ and 50 for КОМАНДА. The third case cut at
// 25 characters ends at "ТИП_УСТ", and sixty Cyrillic letters become twenty-five.
TEST_F(TypeModelTest, TypedTextsAreBoundAndCutToTheirColumns) {
  const QString sixty = QString(60, QChar(u'Ж'));
  struct Case {
    QString typed;
    std::string stored;
  };
  for (const Case& c : std::vector<Case>{
           {"Клапан", "Клапан"},
           {"O'Brien; DROP TABLE X", "O'Brien; DROP TABLE X"},
           {"'); DELETE * FROM ТИП_УСТРОЙСТВА; --", "'); DELETE * FROM ТИП_УСТ"},
           {sixty, QString(25, QChar(u'Ж')).toStdString()},
       }) {
    // Each case inserts a new type and reads it back by the key that InsertType returned, not by a
    // fixed number.
    const std::int32_t type = InsertType(db(), {c.typed, 0, 1});
    EXPECT_EQ(Text("SELECT НАИМЕНОВАНИЕ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=" + std::to_string(type)),
              c.stored);
    const std::int32_t function = InsertFunction(db(), {type, c.typed, 0, 0, 0});
    EXPECT_EQ(Text("SELECT НАИМЕНОВАНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=" + std::to_string(function)),
              c.stored);
    // The command given is always the sixty-letter string, to check the 50-character cut of
    // КОМАНДА.
    const std::int32_t state = InsertState(db(), {type, function, c.typed, sixty, 0, 0}, false);
    EXPECT_EQ(Text("SELECT НАИМЕНОВАНИЕ FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=" + std::to_string(state)),
              c.stored);
    EXPECT_EQ(Text("SELECT КОМАНДА FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=" + std::to_string(state)),
              QString(50, QChar(u'Ж')).toStdString())
        << "the command column is 50 wide";
  }
  // Exactly ten factory types remain after all the cases, so the typed DELETE never ran as SQL.
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА<1000"), 10);
}

// The inserts copy the owner keys from the record into each child row. The updates rewrite the
// fields of an existing key without adding a row. In InsertFunction the third field is the default
// state and the fourth lands in АВТОМАТИКА, as the update of НОРМАЛЬНОЕ_СОСТОЯНИЕ to the state's
// key shows.
TEST_F(TypeModelTest, InsertsRepeatTheOwnersKeysAndUpdatesKeepTheKey) {
  const std::int32_t type = InsertType(db(), {"Клапан", 20, 3});
  // With only factory types present, the first user type gets the bound 1000.
  EXPECT_EQ(type, 1000);
  const std::int32_t function = InsertFunction(db(), {type, "Привод", 0, 1, ControlValue(true, false)});
  const std::int32_t state = InsertState(db(), {type, function, "Открыт", "", 1, 0}, false);
  EXPECT_EQ(Long("SELECT КОД_ТИПА_УСТРОЙСТВА FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=1000"), 1000);
  EXPECT_EQ(Long("SELECT КОД_ТИПА_ФУНКЦИИ FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=1000"), 1000);
  EXPECT_EQ(Long("SELECT АВТОМАТИКА FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 1);
  EXPECT_EQ(Long("SELECT УПРАВЛЕНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 1);
  // This update sets the third field to 4, which ЛИМИТ must hold afterwards.
  UpdateType(db(), type, {"Клапан-2", 30, 4});
  UpdateFunction(db(), function, {type, "Привод", state, 0, ControlValue(false, true)});
  // A single type above 999 after the update shows that UpdateType wrote to key 1000 and inserted
  // nothing.
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА>999"), 1);
  EXPECT_EQ(Text("SELECT НАИМЕНОВАНИЕ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), "Клапан-2");
  EXPECT_EQ(Long("SELECT ЛИМИТ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 4);
  EXPECT_EQ(Long("SELECT УПРАВЛЕНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 2);
  EXPECT_EQ(Long("SELECT НОРМАЛЬНОЕ_СОСТОЯНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 1000);
}

// The first flag is bit 0 (value 1) and the second is bit 1 (value 2). Both together give 3.
TEST_F(TypeModelTest, ControlValueKeepsTheTwoBitsApart) {
  EXPECT_EQ(ControlValue(false, false), 0);
  EXPECT_EQ(ControlValue(true, false), 1);
  EXPECT_EQ(ControlValue(false, true), 2);
  EXPECT_EQ(ControlValue(true, true), 3);
}

// Ticking a state makes it the function's default. Clearing a state writes 0 only when it is the
// current default, and otherwise leaves the column alone. The cases run in order on the same row,
// so each one starts from the previous one's result.
TEST_F(TypeModelTest, DefaultTickTable) {
  AddUserType();  // function 1000 has states 1000 and 1001; 1001 is its default
  struct Case {
    std::int32_t state;
    bool ticked;
    long defaultAfter;
  };
  for (const Case& c : std::vector<Case>{{1000, false, 1001},  // another state cleared: nothing written
                                         {1000, true, 1000},   // ticked: it becomes the default
                                         {1001, false, 1000},  // the former default cleared: nothing
                                         {1000, false, 0}}) {  // the default cleared: none
    ApplyDefaultTick(db(), 1000, c.state, c.ticked);
    EXPECT_EQ(Long("SELECT НОРМАЛЬНОЕ_СОСТОЯНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), c.defaultAfter)
        << c.state << (c.ticked ? " ticked" : " cleared");
  }
}

// Going by the outcomes, each entry is a task, its wanted tie and its stored tie. A row is written
// only where the two differ. Task 4 is added, task 3 stays, and task 5 is not touched. In the
// second call task 3 is removed and task 4 is left as it is.
TEST_F(TypeModelTest, TaskTiesWriteOnlyWhatChanged) {
  AddUserType();  // tied to task 3
  SaveTaskTies(db(), 1000, {{3, true, true}, {4, true, false}, {5, false, false}});
  EXPECT_EQ(Keys("SELECT КОД_ТИПА_РАЗДЕЛА FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_УСТРОЙСТВА=1000 ORDER BY 1"),
            (std::vector<long>{3, 4}));
  SaveTaskTies(db(), 1000, {{3, false, true}, {4, true, true}});
  EXPECT_EQ(Keys("SELECT КОД_ТИПА_РАЗДЕЛА FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_УСТРОЙСТВА=1000 ORDER BY 1"),
            (std::vector<long>{4}));
}

// A task may go only while nothing was made from it: no reaction zone, no
// operator command (a scenario of no partition with the task's type), no
// other device type tied to it.
TEST_F(TypeModelTest, TaskDeleteRefusalsSayWhatStillUsesTheTask) {
  const QString zones = "В базе данных имеются разделы данного типа! Удаление невозможно!";
  const QString commands = "В базе данных имеются команды оператора данного типа! Удаление невозможно!";
  const QString ties = "Данный тип раздела уже ассоциирован с другими устройствами! Удаление невозможно!";
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    QString refusal;
  };
  const std::vector<Case> cases{
      {"tied to the edited type only", {}, ""},
      {"a reaction zone of the task", {"INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА) VALUES (900, 1000)"}, zones},
      {"an operator command made from the task",
       {"INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА) VALUES (900, 0, 1, 1000)"},
       commands},
      {"an operator command of another task",
       {"INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА) VALUES (900, 0, 1, 3)"},
       ""},
      {"another device type tied to it",
       {"INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (3, 1000)"},
       ties},
      {"a zone and a command: the zones are said first",
       {"INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА) VALUES (900, 1000)",
        "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА) VALUES (900, 0, 1, 1000)"},
       zones},
      {"a command and another type: the command is said first",
       {"INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА) VALUES (900, 0, 1, 1000)",
        "INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (3, 1000)"},
       commands},
  };
  AddUserType();
  // User task 1000 is tied to the edited type 1000 and to nothing else, which makes the first
  // case's empty refusal possible.
  Exec(
      "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) VALUES (1000, 'Зона "
      "вентиляции', 'Вентиляция')");
  Exec("INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (1000, 1000)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first removes the rows an earlier case may have added, so only its own rows are
    // present.
    Exec("DELETE FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=900");
    Exec("DELETE FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=900");
    Exec("DELETE FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_УСТРОЙСТВА=3 AND КОД_ТИПА_РАЗДЕЛА=1000");
    for (const std::string& row : c.rows) Exec(row);
    EXPECT_EQ(TaskDeleteRefusal(db(), 1000, 1000), c.refusal);
  }
}

// A node key is a letter, a one-digit node kind and the id padded to seven digits, nine characters
// in all. For example, ('C', 2, 1000) gives "C20001000". An id that is negative or needs eight
// digits gives an empty string. Parsing accepts only that exact shape with a known letter and
// kind. The group texts lowercase the name inside angle brackets. State colours 0 to 2 differ, and
// any other value is black. A width of 0 means no cut.
TEST(TypeNodeKeys, KeysTextsAndColours) {
  EXPECT_EQ(TypeNodeKey('D', 1, 0), "D10000000");
  EXPECT_EQ(TypeNodeKey('C', 2, 1000), "C20001000");
  EXPECT_EQ(TypeNodeKey('F', 2, 10'000'000), "") << "eight digits would name another record";
  EXPECT_EQ(TypeNodeKey('F', 2, -1), "");
  ParsedTypeNodeKey k;
  ASSERT_TRUE(ParseTypeNodeKey("F10000007", k));
  EXPECT_EQ(k.letter, 'F');
  EXPECT_EQ(k.nodeKind, 1);
  EXPECT_EQ(k.id, 7);
  for (const char* bad : {"", "X10000000", "D30000000", "D1-000001", "D1000000", "D100000000"})
    EXPECT_FALSE(ParseTypeNodeKey(bad, k)) << bad;
  EXPECT_EQ(FunctionsGroupText("Клапан"), "Функции устройства <клапан>");
  EXPECT_EQ(StatesGroupText("Привод ЛК"), "Состояния функции <привод лк>");
  EXPECT_EQ(StateNodeText(2, "Открыт"), "2. Открыт");
  EXPECT_EQ(StateNodeColor(0), QColor(100, 100, 100));
  EXPECT_EQ(StateNodeColor(1), QColor(50, 120, 50));
  EXPECT_EQ(StateNodeColor(2), QColor(150, 50, 50));
  EXPECT_EQ(StateNodeColor(7), QColor(0, 0, 0));
  EXPECT_EQ(CutToWidth("абв", 2), "аб");
  EXPECT_EQ(CutToWidth("абв", 0), "абв");
}

}  // namespace
}  // namespace vx::devices
