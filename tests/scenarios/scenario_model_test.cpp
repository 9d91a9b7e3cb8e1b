// The scenario rules: numbers, names, delay texts, what is offered, the
// listing and the copy, on the small configuration.
#include <gtest/gtest.h>

#include "scenario_fixture.h"
#include "scenarios/scenario_model.h"

namespace vx::scenarios {
namespace {

using testing::ScenarioDbTest;

TEST(ScenarioTexts, DelaysEventWordsAndPermissions) {
  const std::pair<int, const char*> delays[] = {{0, "Нет"},    {-5, "Нет"},    {1, "00:01"},   {75, "01:15"},
                                                {90, "01:30"}, {125, "02:05"}, {3599, "59:59"}};
  for (const auto& [seconds, text] : delays) EXPECT_EQ(DelayText(seconds), text) << seconds;

  const std::tuple<int, const char*, const char*> names[] = {{3, "Зона 2", "ТРЕВ., Зона 2"},
                                                             {4, "Склад", "НС ШП, Склад"},
                                                             {24, "Зона 2", "ВНИМ., Зона 2"},
                                                             {33, "Склад", "ПОЖАР, Склад"},
                                                             {0, "Склад", ", Склад"}};
  for (const auto& [event, zone, name] : names) EXPECT_EQ(EventScenarioName(event, zone), name) << event;

  const std::pair<int, const char*> permissions[] = {{0, "Нет"}, {1, "БИУ"}, {2, "ПЦН"}, {3, "БИУ+ПЦН"}, {4, ""}};
  for (const auto& [value, text] : permissions) EXPECT_EQ(ControlPermissionText(value), text) << value;
}

TEST_F(ScenarioDbTest, NumbersAreSharedByBothKindsPerPanelAndNeverReusedWhenAllAreTaken) {
  // Panel 2 holds command 1 with number 2: the first free is 1.
  EXPECT_EQ(FreeScenarioNumber(db(), 2), 1);
  AddScenario(2, 1, 3, 33);  // an event scenario takes 1
  EXPECT_EQ(FreeScenarioNumber(db(), 2), 3);
  // The gaps are filled from below; other panels do not count.
  for (long n : {3, 5}) AddScenario(2, n);
  AddScenario(1, 4);
  EXPECT_EQ(FreeScenarioNumber(db(), 2), 4);
  EXPECT_EQ(FreeScenarioNumber(db(), 1), 1);
  // A panel whose 1000 numbers are taken has none (number 0 or above 1000
  // counts for nothing).
  db().BeginTrans();
  for (long n = 1; n <= kMaxScenarioNumber; ++n) AddScenario(3, n);
  AddScenario(3, 0);
  db().CommitTrans();
  EXPECT_EQ(FreeScenarioNumber(db(), 3), std::nullopt);
  Exec("DELETE * FROM СИТУАЦИЯ WHERE КОД_ПРИБОРА=3 AND НОМЕР_СИТУАЦИИ=777");
  EXPECT_EQ(FreeScenarioNumber(db(), 3), 777);
}

TEST_F(ScenarioDbTest, TheDisplayUnitVersionIsReadFromItsBlock) {
  EXPECT_EQ(BiuVersion(db(), 2), 3);
  EXPECT_EQ(BiuVersion(db(), 1), std::nullopt);
  Exec("UPDATE БЛОК SET ВЕРСИЯ=Null WHERE КОД_БЛОКА=3");
  EXPECT_EQ(BiuVersion(db(), 2), 0);
}

TEST_F(ScenarioDbTest, FunctionsOnOfferLeaveOutExhaustedAndManualOnes) {
  const long s = 1;
  EXPECT_EQ(Keys(OfferedFunctionsSql(2, 3, s, true, false)), std::vector<long>{1}) << "Трансляция is manual only";
  // Made automatic here: three states of which two are commanded.
  Exec("UPDATE ТИП_ФУНКЦИИ SET АВТОМАТИКА=1 WHERE КОД_ТИПА_ФУНКЦИИ=2");
  auto offered = [&](bool isNew) { return Keys(OfferedFunctionsSql(2, 3, s, isNew, false)); };
  auto count = [&] { return CountOf(db(), OfferedFunctionsSql(2, 3, s, true, true)); };
  // "Состояние" (АВТОМАТИКА 0) is never offered.
  EXPECT_EQ(offered(true), (std::vector<long>{1, 2}));
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(Texts(OfferedFunctionsSql(2, 3, s, true, false), 1),
            (std::vector<std::string>{"(Устр.001) Оповещение", "(Устр.001) Трансляция"}));
  // Three reactions on "Оповещение" (three states) exhaust it for a new
  // reaction; an edited reaction still sees it.
  for (long state : {1, 2, 3}) AddReaction(s, 1, state, 0);
  EXPECT_EQ(offered(true), (std::vector<long>{2}));
  EXPECT_EQ(offered(false), (std::vector<long>{1, 2}));
  // "Трансляция" has three states, two of them commanded: after both, no
  // state is left, yet the function stays on offer (every state counts).
  AddReaction(s, 2, 4, 0);
  AddReaction(s, 2, 6, 0);
  EXPECT_EQ(Keys(OfferedStatesSql(2, s, 0, 3)), std::vector<long>{});
  EXPECT_EQ(offered(true), (std::vector<long>{2}));
  EXPECT_EQ(count(), 1);
  // Other scenario types, panels and scenarios see nothing of this.
  EXPECT_EQ(Keys(OfferedFunctionsSql(2, 4, s, true, false)), std::vector<long>{});
  EXPECT_EQ(Keys(OfferedFunctionsSql(1, 3, s, true, false)), std::vector<long>{});
  EXPECT_EQ(Keys(OfferedFunctionsSql(2, 3, 99, true, false)), (std::vector<long>{1, 2}));
}

TEST_F(ScenarioDbTest, StatesOnOfferFollowTheRelayActionsTheScenarioAndTheDisplayUnit) {
  const long s = 1;
  struct Case {
    long function, edited, version;
    std::vector<long> states;
  };
  const Case before[] = {
      {1, 0, 3, {2, 3, 1}},  // by СТАТУС descending; the priority state with version 3
      {1, 0, 2, {3, 1}},     // never state 2 with version 2
      {2, 0, 3, {6, 4}},     // 5 has no relay action
      {3, 0, 3, {}},         // control lines only
  };
  for (const Case& c : before)
    EXPECT_EQ(Keys(OfferedStatesSql(c.function, s, c.edited, c.version)), c.states) << c.function << "/" << c.version;
  AddReaction(s, 1, 3, 0);
  // The used state goes, unless it is the edited reaction's own.
  EXPECT_EQ(Keys(OfferedStatesSql(1, s, 0, 3)), (std::vector<long>{2, 1}));
  EXPECT_EQ(Keys(OfferedStatesSql(1, s, 3, 3)), (std::vector<long>{2, 3, 1}));
  EXPECT_EQ(Keys(OfferedStatesSql(1, 99, 0, 3)), (std::vector<long>{2, 3, 1}));
  EXPECT_EQ(Texts(OfferedStatesSql(2, s, 0, 3), 1),
            (std::vector<std::string>{"Включить режим трансляции", "Отключить режим трансляции"}));
}

TEST_F(ScenarioDbTest, EventsOnOfferAreTheFourNotUsedInTheZone) {
  const long zone = 4;
  auto events = [&](long edited) { return Keys(OfferedEventsSql(zone, edited) + " ORDER BY КОД_СОБЫТИЯ"); };
  EXPECT_EQ(events(0), (std::vector<long>{3, 4, 24, 33}));
  for (long e : {3, 33})
    Exec("INSERT INTO СИТУАЦИЯ (КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА) VALUES (4, " +
         std::to_string(e) + ", " + std::to_string(e) + ", 2, 3)");
  EXPECT_EQ(events(0), (std::vector<long>{4, 24}));
  EXPECT_EQ(events(33), (std::vector<long>{4, 24, 33}));
}

TEST_F(ScenarioDbTest, ReactionsAreListedByDelayThenDeviceNumber) {
  Exec(
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
      "КОД_ПРИБОРА) VALUES (2, 4, '', 7, 1, 2)");
  Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ) VALUES (4, 2, 1)");
  const long late = AddReaction(1, 1, 1, 90);
  const long second = AddReaction(1, 4, 3, 0);
  const long first = AddReaction(1, 1, 3, 0);
  EXPECT_EQ(Keys("SELECT КОД_РЕАКЦИИ FROM (" + ReactionListSql(1) + ")"), (std::vector<long>{first, second, late}));
  EXPECT_EQ(Texts(ReactionListSql(1), 0),
            (std::vector<std::string>{"(Устр.001) Оповещение", "(Устр.007) Оповещение", "(Устр.001) Оповещение"}));
  EXPECT_EQ(Texts(ReactionListSql(1), 1),
            (std::vector<std::string>{"Включить оповещение", "Включить оповещение", "Отключить оповещение"}));
}

TEST_F(ScenarioDbTest, CopySourcesAndTheCopyReplaceTheTargetsReactionsInOrder) {
  const long target = 1;
  const long source = AddScenario(2, 3, 3, 0, "Б-команда");
  const long event = AddScenario(2, 4, 3, 24, "А-событие");
  const long empty = AddScenario(2, 5, 3, 0, "Пустая");
  const long otherType = AddScenario(2, 6, 4, 0, "Другая");
  const long otherPanel = AddScenario(1, 1, 3, 0, "Чужая");
  for (long s : {event, otherType, otherPanel}) AddReaction(s, 1, 1, 0);
  const long r1 = AddReaction(source, 2, 6, 30);
  const long r2 = AddReaction(source, 1, 3, 0);
  (void)empty;
  EXPECT_EQ(Keys(CopySourcesSql(target, 3, 2, false)), (std::vector<long>{event, source}));
  EXPECT_EQ(Texts(CopySourcesSql(target, 3, 2, false), 1),
            (std::vector<std::string>{"Реакция:   А-событие", "Команда:  Б-команда"}));
  EXPECT_EQ(CountOf(db(), CopySourcesSql(target, 3, 2, true)), 2);
  // The target itself is never a source.
  AddReaction(target, 1, 1, 5);
  EXPECT_EQ(Keys(CopySourcesSql(source, 3, 2, false)), (std::vector<long>{event, target}));

  ReplaceReactions(db(), source, target);
  const std::string copies =
      "SELECT КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(target) +
      " ORDER BY КОД_РЕАКЦИИ";
  EXPECT_EQ(Keys(copies), (std::vector<long>{2, 1}));
  EXPECT_EQ(Texts(copies, 2), (std::vector<std::string>{"30", "0"}));
  EXPECT_EQ(Keys("SELECT КОД_РЕАКЦИИ FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(source)),
            (std::vector<long>{r1, r2}));
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 0) << "a copy marks nothing";
}

}  // namespace
}  // namespace vx::scenarios
