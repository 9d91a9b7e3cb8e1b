// The scenario modes of the value-entry dialog: OK keeps a stored control
// permission the list does not offer, and OK on a scenario or reaction
// deleted since the card listed it adds nothing (the update finds no row).
#include <gtest/gtest.h>

#include <QPushButton>

#include "library/faddscript.h"
#include "platform/ui/window_registry.h"
#include "scenario_fixture.h"
#include "scenarios/value_entry_modes.h"

namespace vx::scenarios {
namespace {

namespace sel = model::sel;
namespace cls = model::cls;
using library::FAddScript;

class ScenarioModes : public testing::ScenarioDbTest {
 protected:
  void SetUp() override {
    ScenarioDbTest::SetUp();
    if (HasFatalFailure()) return;
    FAddScript::ResetMembers();
    RegisterScenarioValueEntryModes();
    auto& s = core::Shared();
    s.CurrentSelection(sel::Code, cls::ReactionZone) = 4;
    s.CurrentSelection(sel::Code, cls::Panel) = 2;
    s.CurrentSelection(sel::Code, cls::ScenarioType) = 3;
    fire_ = AddScenario(2, 3, 3, 33, "ПОЖАР, зона реакции №1");
    Exec("UPDATE СИТУАЦИЯ SET КОД_РАЗДЕЛА=4 WHERE КОД_СИТУАЦИИ=" + std::to_string(fire_));
  }
  void TearDown() override {
    for (int mode : {0, 1, 6}) library::RegisterValueEntryMode(mode, {});
    ScenarioDbTest::TearDown();
  }
  FAddScript* Open(int mode) {
    FAddScript::FRegime = mode;
    FAddScript::IDSituation = fire_;
    return ui::LoadForm<FAddScript>();
  }
  long fire_ = 0;
};

TEST_F(ScenarioModes, OkKeepsTheStoredControlPermission) {
  for (int stored : {0, 1, 2, 3}) {
    SCOPED_TRACE(stored);
    Exec("UPDATE СИТУАЦИЯ SET УПРАВЛЕНИЕ=" + std::to_string(stored) + " WHERE КОД_СИТУАЦИИ=" + std::to_string(fire_));
    FAddScript* d = Open(0);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->bOK->isEnabled());
    d->bOK->click();
    EXPECT_EQ(Long("SELECT УПРАВЛЕНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(fire_)), stored);
    ui::UnloadForm(d);
  }
}

TEST_F(ScenarioModes, OkOnARecordDeletedMeanwhileAddsNothing) {
  const long reaction = AddReaction(fire_, 1, 1, 5);
  struct Case {
    int mode;
    std::string table;
    std::string key;
    long code;
  };
  const Case cases[] = {{0, "СИТУАЦИЯ", "КОД_СИТУАЦИИ", fire_}, {1, "РЕАКЦИЯ", "КОД_РЕАКЦИИ", reaction}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The card's list still shows the record another user has deleted.
    Exec("DELETE * FROM " + c.table + " WHERE " + c.key + "=" + std::to_string(c.code));
    FAddScript::IDReaction = reaction;
    FAddScript* d = Open(c.mode);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->bOK->isEnabled());
    const long before = Long("SELECT Count(*) FROM " + c.table);
    d->bOK->click();
    EXPECT_EQ(Long("SELECT Count(*) FROM " + c.table), before) << "no row is added";
    ui::UnloadForm(d);
  }
}

}  // namespace
}  // namespace vx::scenarios
