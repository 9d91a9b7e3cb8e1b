// Programming with the program's own image builder: what the emulated panel
// stores is, body for body, what the builder makes for that panel (and each
// of its keys), in every panel mode; and an open panel card hears of a
// finished programming run, and of one that failed after the panel took
// part of its configuration.
#include <gtest/gtest.h>

#include "image/panel_image.h"
#include "library/block_creation.h"
#include "library/copy_panel.h"
#include "library/panel_regime.h"
#include "library/panel_status.h"
#include "links/link_fixture.h"
#include "model/progress.h"
#include "model/schedule_layout.h"
#include "platform/ui/message_box.h"
#include "tree/tree_engine.h"

namespace vx::links::testing {
namespace {

class BuilderBodies : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (HasFatalFailure()) return;
    image::InstallPanelImageBuilder();
  }
  void TearDown() override {
    library::SetPanelStatusRefresh({});
    LinkTest::TearDown();
  }
  static Bytes Built(int family, int command, std::int32_t panel, std::int32_t key = 0) {
    const library::PanelImageResult r = library::BuildCommandBody(family, command, {panel, key});
    EXPECT_TRUE(r.ok()) << "command " << command << ": " << r.error;
    return r.bytes;
  }
  bool Program(std::int32_t panel, int type) {
    auto& s = core::Shared();
    s.CurrentSelection(model::sel::Code, model::cls::Panel) = panel;
    s.CurrentSelection(model::sel::Type, model::cls::Panel) = type;
    s.CurrentClassId = model::cls::Panel;
    ended = false;
    result.reset();
    link.ProgramSelectedPanel();
    return RunExchange();
  }
};

TEST_F(BuilderBodies, AnOlminPanelStoresWhatTheBuilderMakesInEachMode) {
  // Keys by number 1, 2, 5: codes 102, 103, 101.
  const std::int32_t keysInOrder[] = {102, 103, 101};
  for (int mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    db().Execute("UPDATE ПРИБОР SET РЕЖИМ=?, ДАТА_ВВОДА=NULL WHERE КОД_ПРИБОРА=3", {db::Value(mode)});
    OlminEmulator panel(3, kOlminIdentity);
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    ASSERT_TRUE(Program(kOlminPanel, 11));
    ASSERT_EQ(result, ExchangeResult::Programmed) << (boxes.Texts().empty() ? "" : boxes.Texts()[0].toStdString());

    for (int command : {120, 44, 119, 54, 22}) {
      SCOPED_TRACE(command);
      ASSERT_EQ(panel.Count(command), 1);
      EXPECT_EQ(panel.Bodies(command)[0], Built(kOlminFamily, command, kOlminPanel));
    }
    // The mode reaches the panel in the settings record.
    ASSERT_GE(panel.Bodies(44)[0].size(), 2u);
    EXPECT_EQ(panel.Bodies(44)[0][1], mode);

    std::vector<Bytes> keys;
    for (std::int32_t code : keysInOrder) keys.push_back(Built(kOlminFamily, 46, kOlminPanel, code));
    EXPECT_EQ(panel.Bodies(46), keys);
    EXPECT_NE(keys[0], keys[1]) << "each key record is the key's own";

    // The 39 schedule records: 7 weekly, 31 dated, the holidays.
    std::vector<Bytes> records;
    for (int n = 1; n <= 7; ++n) {
      Bytes b = {49, static_cast<std::uint8_t>(n)};
      b.insert(b.end(), schedule.begin() + 564 + (n - 1) * 84, schedule.begin() + 564 + n * 84);
      b.push_back(0);
      records.push_back(b);
    }
    for (int n = 1; n <= 31; ++n) {
      Bytes b = {67, static_cast<std::uint8_t>(n)};
      b.insert(b.end(), schedule.begin() + (n - 1) * 15, schedule.begin() + n * 15);
      b.push_back(0);
      records.push_back(b);
    }
    Bytes holiday = {70};
    holiday.insert(holiday.end(), schedule.begin() + 465, schedule.begin() + 564);
    records.push_back(holiday);
    std::vector<Bytes> stored;
    for (auto& [command, body] : panel.Requests())
      if (command == 49 || command == 67 || command == 70) stored.push_back(body);
    ASSERT_EQ(stored.size(), 39u);
    EXPECT_EQ(stored, records);
  }
}

// A copy of a type-11 panel has never been programmed and holds no keys:
// it goes to a new panel with the source's bodies (but for the identifier,
// which it has none of) and the empty schedule a new panel gets.
TEST_F(BuilderBodies, ACopiedOlminPanelIsProgrammedWithItsSourcesBodiesAndTheEmptySchedule) {
  // Panel 3 in mode 2 as its card lays it out: zones 1 to 4 on its central
  // block, zone 4 a line zone in no partition, two access points.
  db().Execute("UPDATE ПРИБОР SET РЕЖИМ=2 WHERE КОД_ПРИБОРА=3");
  tree::SetCurrentContext(model::cls::Panel, kOlminPanel);
  ASSERT_TRUE(library::CreateBlock(11, 1, 0));
  library::ApplyPanelRegime(kOlminPanel, One("SELECT Max(КОД_БЛОКА) FROM БЛОК").ToLong(),
                            One("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=1 AND КОД_ПРИБОРА=3").ToLong(), 0);
  const std::int32_t copy = library::CopyPanel(kOlminPanel, model::NoProgress());
  ASSERT_GT(copy, 0);
  const std::string c = std::to_string(copy);
  const Bytes empty(model::kScheduleImageSize, 0);
  ASSERT_EQ(One("SELECT РАСПИСАНИЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + c), db::Value(empty));

  OlminEmulator panel(3, 4242);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  ASSERT_TRUE(Program(copy, 11));
  ASSERT_EQ(result, ExchangeResult::Programmed) << (boxes.Texts().empty() ? "" : boxes.Texts()[0].toStdString());
  for (int command : {120, 44, 119, 54}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(panel.Count(command), 1);
    Bytes expected = Built(kOlminFamily, command, kOlminPanel);
    // The copy has no identifier of its own: its settings carry none.
    if (command == 44) std::fill(expected.begin() + 18, expected.begin() + 22, 0);
    EXPECT_EQ(panel.Bodies(command)[0], expected);
  }
  EXPECT_EQ(panel.Identity(), 0u);
  EXPECT_EQ(panel.Count(46), 0);
  std::vector<Bytes> records;
  for (int n = 1; n <= 7; ++n) {
    Bytes b = {49, static_cast<std::uint8_t>(n)};
    b.insert(b.end(), 84, 0);
    b.push_back(0);
    records.push_back(b);
  }
  for (int n = 1; n <= 31; ++n) {
    Bytes b = {67, static_cast<std::uint8_t>(n)};
    b.insert(b.end(), 15, 0);
    b.push_back(0);
    records.push_back(b);
  }
  records.push_back(Bytes(100, 0));
  records.back()[0] = 70;
  std::vector<Bytes> stored;
  for (auto& [command, body] : panel.Requests())
    if (command == 49 || command == 67 || command == 70) stored.push_back(body);
  EXPECT_EQ(stored, records);
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + c).ToLong(), 0);
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").ToLong(), 1) << "the source is left as it was";
}

TEST_F(BuilderBodies, APeltanPanelStoresWhatTheBuilderMakesInEachMode) {
  for (int mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    db().Execute("UPDATE ПРИБОР SET РЕЖИМ=? WHERE КОД_ПРИБОРА=10", {db::Value(mode)});
    PeltanEmulator panel;
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    ASSERT_TRUE(Program(kPeltanPanel, 17));
    ASSERT_EQ(result, ExchangeResult::Programmed) << (boxes.Texts().empty() ? "" : boxes.Texts()[0].toStdString());
    for (int command : {2, 8}) {
      SCOPED_TRACE(command);
      ASSERT_EQ(panel.Count(command), 1);
      EXPECT_EQ(panel.Bodies(command)[0], Built(kPeltanFamily, command, kPeltanPanel));
    }
    // The clock record: the builder's body with the computer's clock in it.
    Bytes clock = Built(kPeltanFamily, 6, kPeltanPanel);
    ASSERT_EQ(clock.size(), 10u);
    const std::uint8_t bcd[] = {0x45, 0x30, 0x02, 0x13, 0x12, 0x26};
    std::copy(std::begin(bcd), std::end(bcd), clock.begin() + 4);
    ASSERT_EQ(panel.Count(6), 1);
    EXPECT_EQ(panel.Bodies(6)[0], clock);
  }
}

TEST_F(BuilderBodies, AFailingBuildSendsNothingAndEndsTheRun) {
  // A key whose record cannot be built stops the run: nothing after it
  // reaches the panel and the panel is not marked written; it has taken
  // part of its configuration, so it is marked changed and an open card
  // shows it.
  db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=3");
  library::SetPanelImageBuilder([](std::int32_t id, const library::PanelImageRequest& request) {
    if (id == 46 && request.keyCode == 103) {
      library::PanelImageResult r;
      r.error = "key 103 cannot be built";
      return r;
    }
    return image::BuildImage(id, request);
  });
  OlminEmulator panel(3, kOlminIdentity);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  int refreshed = 0;
  library::SetPanelStatusRefresh([&] { ++refreshed; });
  ASSERT_TRUE(Program(kOlminPanel, 11));
  EXPECT_NE(result, ExchangeResult::Programmed);
  EXPECT_EQ(panel.Count(49), 0);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").ToLong(), 1);
}

TEST_F(BuilderBodies, TheOpenPanelCardHearsOfARunThatChangedThePanel) {
  struct Case {
    const char* name;
    std::optional<Misbehaviour> fault;
    int refreshes;
    std::int32_t mark;  // what the card reads when refreshed
  };
  const Case cases[] = {
      {"programmed", std::nullopt, 1, 0},
      {"the last command unanswered", Misbehaviour{Fault::Silence, 8}, 1, 1},
      {"the first command refused five times", Misbehaviour{Fault::Refusal, 2, 5}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeltanEmulator panel;
    if (c.fault) panel.Misbehave(*c.fault);
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    int refreshed = 0;
    std::int32_t written = -1;
    library::SetPanelStatusRefresh([&] {
      ++refreshed;
      written = One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=10").ToLong();
    });
    db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=10");
    ASSERT_TRUE(Program(kPeltanPanel, 17));
    EXPECT_EQ(refreshed, c.refreshes);
    // The card reads the marks after they are written.
    EXPECT_EQ(written, c.mark);
  }
}

}  // namespace
}  // namespace vx::links::testing
