// The panel marks: the changed mark with its reminder, the written mark
// with its journal row, and the panel identifier.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <vector>

#include "core/shared_state.h"
#include "core/write_sweep.h"
#include "library/panel_marks.h"
#include "platform/db/transaction.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"

namespace vx::library {
namespace {

class PanelMarks : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    ui::RegisterForm("FReminding", [] {
      auto* w = new QWidget;
      w->setObjectName("FReminding");
      return w;
    });
  }
  void TearDown() override {
    SetIdentifierRandomSource({});
    ui::UnloadAllForms();
    TreeDbTest::TearDown();
  }
};

TEST_F(PanelMarks, TheChangedMarkFollowsTheFlagAndTheReminderTheSetting) {
  auto& s = core::Shared();
  struct Case {
    bool changed, reminderOff;
    int mark;
    bool shown;
  };
  for (const Case& c : {Case{false, false, 0, true}, Case{true, false, 1, true}, Case{true, true, 1, false}}) {
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=NULL WHERE КОД_ПРИБОРА=1");
    s.PanelChanged = c.changed;
    s.ReminderSetting = c.reminderOff;
    ui::ModalScript modal;
    MarkPanelChanged(1);
    EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), c.mark);
    EXPECT_EQ(One("SELECT ВРЕМЯ_ИЗМЕНЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").IsNull(), !c.changed);
    EXPECT_FALSE(s.PanelChanged);
    EXPECT_EQ(modal.Shown().contains("FReminding"), c.shown);
  }
}

TEST_F(PanelMarks, TheWrittenMarkClearsAndJournalsOperation10) {
  EXPECT_TRUE(MarkPanelWritten(ReadPanelChangeStamp(3)));
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").ToLong(), 0);
  EXPECT_FALSE(One("SELECT ВРЕМЯ_ВЫГРУЗКИ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").IsNull());
  EXPECT_EQ(One("SELECT Count(*) FROM Journal WHERE B=10 AND C=3 AND D=2").ToLong(), 1);
}

// A transfer marks the panel written only with what it delivered: the
// panel as it was when the image was built. Any change written since, by
// any of the ways a change marks a panel, keeps it marked changed, also
// when its mark was already set and within the same second; nothing of
// the written mark (flag, time, journal row) is then written.
TEST_F(PanelMarks, TheWrittenMarkHoldsOnlyForThePanelAsItsImageWasBuilt) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    bool written;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, true},
      {"a card's save marks it (its mark already set, the same second)",
       [] {
         vx::db::Transaction t(core::Shared().LocalBase);
         core::Shared().LocalBase.Execute("UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ='Вход' WHERE КОД_ОБЪЕКТА=2");
         WritePanelChangedMark(3);
         t.Commit();
       },
       false},
      {"an edit's mark (MarkPanelChanged)",
       [] {
         core::Shared().PanelChanged = true;
         MarkPanelChanged(3);
       },
       false},
      {"the panel card's save (the flag alone)", [] { WritePanelChangedFlag(3); }, false},
      {"a failed transfer's mark", [] { MarkPanelPartlyWritten(3); }, false},
      {"another program's change (a new time)",
       [this] { Exec("UPDATE ПРИБОР SET ВРЕМЯ_ИЗМЕНЕНИЯ=#1/2/2030# WHERE КОД_ПРИБОРА=3"); }, false},
      {"the panel deleted", [this] { Exec("DELETE FROM ПРИБОР WHERE КОД_ПРИБОРА=3"); }, false},
  };
  auto& s = core::Shared();
  s.ReminderSetting = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM ПРИБОР WHERE КОД_ПРИБОРА=3");
    Exec(
        "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ЗАПИСЬ, ВРЕМЯ_ИЗМЕНЕНИЯ) VALUES (3, 2, "
        "11, "
        "5, 1, Now)");
    Exec("DELETE FROM Journal");
    std::vector<std::int32_t> told;
    SetPanelMarksListener([&](std::int32_t panel) { told.push_back(panel); });
    WritePanelChangedMark(3);  // a change just before the build, in this very second
    const PanelChangeStamp built = ReadPanelChangeStamp(3);
    c.meanwhile();
    told.clear();
    EXPECT_EQ(MarkPanelWritten(built), c.written);
    SetPanelMarksListener({});
    const long rows = One("SELECT Count(*) FROM ПРИБОР WHERE КОД_ПРИБОРА=3").ToLong();
    if (rows == 1) {
      EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").ToLong(), c.written ? 0 : 1);
      EXPECT_EQ(One("SELECT ВРЕМЯ_ВЫГРУЗКИ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").IsNull(), !c.written);
    }
    EXPECT_EQ(One("SELECT Count(*) FROM Journal WHERE B=10").ToLong(), c.written ? 1 : 0);
    EXPECT_EQ(told, c.written ? std::vector<std::int32_t>{3} : std::vector<std::int32_t>{});
  }
  EXPECT_FALSE(MarkPanelWritten(PanelChangeStamp{})) << "a stamp of no panel marks nothing";
}

// The written mark and its journal row are one write: with the disk
// refusing any of the mark's writes the file holds both or neither.
TEST_F(PanelMarks, TheWrittenMarkAndItsJournalRowAreWholeOrNotAtAll) {
  const core::testing::Operation mark{"the written mark",
                                      [this] {
                                        TreeDbTest::TearDown();
                                        TreeDbTest::SetUp();
                                        tree::InstallContextServices();
                                        Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=3");
                                      },
                                      [] { return MarkPanelWritten(ReadPanelChangeStamp(3)); },
                                      {dataPath_},
                                      [] { return &core::Shared().LocalBase; }};
  core::testing::Report(mark, core::testing::RunSweep(mark));
  vx::testing::StopFailingWrites();
}

// Whoever shows the marks (the panel's node) hears of every mark set, and
// of no mark left as it was.
TEST_F(PanelMarks, EveryMarkSetIsToldToTheListener) {
  std::vector<std::int32_t> told;
  SetPanelMarksListener([&](std::int32_t panel) { told.push_back(panel); });
  auto& s = core::Shared();
  s.ReminderSetting = true;
  s.PanelChanged = false;
  MarkPanelChanged(1);
  EXPECT_TRUE(told.empty()) << "no changed mark set, nothing told";
  s.PanelChanged = true;
  MarkPanelChanged(1);
  MarkPanelWritten(ReadPanelChangeStamp(3));
  PanelMarksChanged(2);
  EXPECT_EQ(told, (std::vector<std::int32_t>{1, 3, 2}));
  SetPanelMarksListener({});
  MarkPanelWritten(ReadPanelChangeStamp(3));
  EXPECT_EQ(told.size(), 3u);
}

// A transfer that failed part-way marks the panel changed whatever the
// edit flag says, without the reminder, and keeps the written time.
TEST_F(PanelMarks, APartlyWrittenPanelIsMarkedChangedWithoutAReminder) {
  auto& s = core::Shared();
  s.PanelChanged = false;
  s.ReminderSetting = false;
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=NULL, ВРЕМЯ_ВЫГРУЗКИ=#1/2/2020# WHERE КОД_ПРИБОРА=1");
  std::vector<std::int32_t> told;
  SetPanelMarksListener([&](std::int32_t panel) { told.push_back(panel); });
  ui::ModalScript modal;
  MarkPanelPartlyWritten(1);
  SetPanelMarksListener({});
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), 1);
  EXPECT_FALSE(One("SELECT ВРЕМЯ_ИЗМЕНЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=1").IsNull());
  EXPECT_EQ(One("SELECT Format(ВРЕМЯ_ВЫГРУЗКИ, 'yyyy') FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToText(), "2020");
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2").ToLong(), 0);
  EXPECT_EQ(One("SELECT Count(*) FROM Journal").ToLong(), 0);
  EXPECT_EQ(told, std::vector<std::int32_t>{1});
  EXPECT_TRUE(modal.Shown().isEmpty());
}

TEST_F(PanelMarks, AnIdentifierIsNeverTakenTwiceAndTheSearchEnds) {
  // Panel 2 already holds the identifier the first draws give.
  Exec("UPDATE ПРИБОР SET ИДЕНТИФИКАТОР=1 WHERE КОД_ПРИБОРА=2");
  std::vector<double> draws = {0, 0, 0.5};  // candidates 1, 1 (not asked again), 1000000
  size_t next = 0;
  int drawn = 0;
  SetIdentifierRandomSource([&] {
    ++drawn;
    return next < draws.size() ? draws[next++] : 0.0;
  });
  const std::int32_t id = GeneratePanelIdentifier(1);
  EXPECT_EQ(id, 1000000);
  EXPECT_EQ(One("SELECT ИДЕНТИФИКАТОР FROM ПРИБОР WHERE КОД_ПРИБОРА=1").ToLong(), id);
  EXPECT_EQ(drawn, 3);

  // Draws that only ever meet a taken identifier: the search still ends,
  // with the smallest free one.
  drawn = 0;
  next = draws.size();
  Exec("UPDATE ПРИБОР SET ИДЕНТИФИКАТОР=2 WHERE КОД_ПРИБОРА=3");
  const std::int32_t fallback = GeneratePanelIdentifier(1);
  EXPECT_EQ(drawn, kIdentifierDraws);
  EXPECT_EQ(One("SELECT Count(*) FROM ПРИБОР WHERE ИДЕНТИФИКАТОР=" + std::to_string(fallback)).ToLong(), 1);
  EXPECT_EQ(fallback, 3);
}

}  // namespace
}  // namespace vx::library
