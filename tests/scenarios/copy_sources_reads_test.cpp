// The scenarios an operator command may copy its reactions from, on the
// command's card: found by the panel's own scenarios, each asking for a
// reaction of its own, they are the rows the read through every reaction of
// the file gave, and cost as much beside 400 other panels (each with its
// commands and reactions) as beside five.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fixtures/other_panels.h"
#include "scenario_fixture.h"
#include "scenarios/scenario_model.h"

namespace vx::scenarios {
namespace {

using testing::ScenarioDbTest;

// The read as it was, through the scenario codes of every reaction.
std::string CopySourcesSqlOfBefore(std::int32_t scenario, std::int32_t type, std::int32_t panel, bool count) {
  std::string sql =
      count ? " Select Count(*) "
            : " Select КОД_СИТУАЦИИ, iif(КОД_СОБЫТИЯ=0,'Команда:  ','Реакция:   ')  & НАИМЕНОВАНИЕ as Script ";
  sql += " from СИТУАЦИЯ  where КОД_СИТУАЦИИ<>" + std::to_string(scenario) +
         " and КОД_ТИПА_РАЗДЕЛА=" + std::to_string(type) + " and КОД_ПРИБОРА=" + std::to_string(panel) +
         " and КОД_СИТУАЦИИ In (Select КОД_СИТУАЦИИ from РЕАКЦИЯ)";
  if (!count) sql += " order by СИТУАЦИЯ.НАИМЕНОВАНИЕ";
  return sql;
}

// Besides the configuration's command 1 (panel 2, type 3): sources of the
// same name, without a name, with one reaction and with three; one whose
// only reaction is gone, a reaction of no scenario.
TEST_F(ScenarioDbTest, CopySourcesAreTheRowsTheReadThroughEveryReactionGave) {
  const long same1 = AddScenario(2, 3, 3, 0, "Б");
  const long same2 = AddScenario(2, 4, 3, 24, "Б");
  const long unnamed = AddScenario(2, 5, 3, 0, "");
  Exec("UPDATE СИТУАЦИЯ SET НАИМЕНОВАНИЕ=Null WHERE КОД_СИТУАЦИИ=" + std::to_string(unnamed));
  const long gone = AddScenario(2, 6, 3, 0, "А");
  const long other = AddScenario(2, 7, 4, 0, "В");
  for (long s : {same2, unnamed, same1, same2, other, same2}) AddReaction(s, 1, 1, 0);
  Exec("DELETE * FROM РЕАКЦИЯ WHERE КОД_РЕАКЦИИ=" + std::to_string(AddReaction(gone, 1, 1, 0)));
  Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (Null, 1, 1, 0)");
  fixtures::FillOtherPanels(db(), 0, 5);
  fixtures::FillOtherPanelsExtras(db(), 0, 5);
  struct Case {
    std::int32_t scenario, type, panel;
    std::size_t rows;  // so that no case passes on two empty lists
  } const cases[] = {{1, 3, 2, 3},
                     {static_cast<std::int32_t>(same1), 3, 2, 2},
                     {1, 4, 2, 1},
                     {1, 3, 1, 0},
                     {0, 1, fixtures::kOtherPanelCode + 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scenario) + " of type " + std::to_string(c.type) + " on " + std::to_string(c.panel));
    const std::string now = CopySourcesSql(c.scenario, c.type, c.panel, false);
    const std::string before = CopySourcesSqlOfBefore(c.scenario, c.type, c.panel, false);
    EXPECT_EQ(Keys(now), Keys(before));
    EXPECT_EQ(Texts(now, 1), Texts(before, 1));
    EXPECT_EQ(Keys(now).size(), c.rows);
    EXPECT_EQ(CountOf(db(), CopySourcesSql(c.scenario, c.type, c.panel, true)),
              CountOf(db(), CopySourcesSqlOfBefore(c.scenario, c.type, c.panel, true)));
  }
}

TEST_F(ScenarioDbTest, CopySourcesCostWhatThePanelsScenariosHold) {
  const long source = AddScenario(2, 3, 3, 0, "Б-команда");
  AddReaction(source, 1, 1, 0);
  const auto steps = [&](bool count) {
    return fixtures::StepsOf(db(), [&] {
      if (count)
        CountOf(db(), CopySourcesSql(1, 3, 2, true));
      else
        Keys(CopySourcesSql(1, 3, 2, false));
    });
  };
  fixtures::FillOtherPanels(db(), 0, 5);
  fixtures::FillOtherPanelsExtras(db(), 0, 5);
  for (bool count : {false, true}) steps(count);  // the statements prepared, the tables' descriptions read
  std::map<bool, std::map<std::string, long long>> few;
  for (bool count : {false, true}) few[count] = steps(count);
  fixtures::FillOtherPanels(db(), 5, 395);
  fixtures::FillOtherPanelsExtras(db(), 5, 395);
  ASSERT_GT(Long("SELECT Count(*) FROM РЕАКЦИЯ"), 800);
  for (bool count : {false, true}) {
    SCOPED_TRACE(count ? "the count" : "the list");
    const std::vector<std::string> changes = fixtures::StepChanges(few[count], steps(count));
    EXPECT_TRUE(changes.empty()) << changes.front();
  }
  EXPECT_EQ(Keys(CopySourcesSql(1, 3, 2, false)), std::vector<long>{source});
}

}  // namespace
}  // namespace vx::scenarios
