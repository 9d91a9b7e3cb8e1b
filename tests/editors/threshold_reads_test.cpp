// A temperature sensor's thresholds are found by their zone: the sensor
// card's read and save, and the release of a zone's or a block's zones that
// the deletes of a zone, block and panel run, take as many SQLite steps
// beside 400 other panels (each zone with its two thresholds) as beside five.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "editors/panel_parts_fixture.h"
#include "editors/thresholds.h"
#include "fixtures/data_files.h"
#include "fixtures/other_panels.h"
#include "library/part_deletes.h"

namespace vx::editors {
namespace {

class ThresholdReads : public testing::PanelPartsTest {};

TEST_F(ThresholdReads, TheSensorsThresholdsCostWhatItsZoneHolds) {
  TemperatureZone sensor;
  sensor.site = 1;
  sensor.panel = 2;
  sensor.block = 2;
  sensor.partition = 2;
  sensor.description = "Серверная";
  sensor.values = {0, 263, 24, 0, 0, 0, 313, 72, 2, 0, 0};
  db().BeginTrans();
  sensor.zone = SaveTemperatureZone(sensor);
  db().CommitTrans();
  ASSERT_NE(sensor.zone, 0);
  ASSERT_EQ(LoadThresholdValues(sensor.zone), sensor.values);

  struct Work {
    const char* name;
    std::function<void()> run;
  };
  const db::Value zone(sensor.zone), block(sensor.block);
  const Work works[] = {
      {"the card's read", [&] { LoadThresholdValues(sensor.zone); }},
      {"the card's save", [&] { SaveTemperatureZone(sensor); }},
      {"the zone's release", [&] { library::ReleaseZones("?", zone); }},
      {"the block's zones' release",
       [&] { library::ReleaseZones("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КОД_БЛОКА=?", block); }},
  };
  // Each inside a transaction given back, so that every run finds the rows.
  const auto steps = [&](const Work& w) {
    db().BeginTrans();
    const auto counted = fixtures::StepsOf(db(), w.run);
    db().Rollback();
    return counted;
  };
  fixtures::FillOtherPanels(db(), 0, 5);
  fixtures::FillOtherPanelsExtras(db(), 0, 5);
  for (const Work& w : works) steps(w);  // the statements prepared, the tables' descriptions read
  std::map<std::string, std::map<std::string, long long>> few;
  for (const Work& w : works) few[w.name] = steps(w);
  fixtures::FillOtherPanels(db(), 5, 395);
  fixtures::FillOtherPanelsExtras(db(), 5, 395);
  ASSERT_EQ(Long("SELECT Count(*) FROM ПОРОГ"), 2 + 400 * 48);
  for (const Work& w : works) {
    SCOPED_TRACE(w.name);
    const std::vector<std::string> changes = fixtures::StepChanges(few[w.name], steps(w));
    EXPECT_TRUE(changes.empty()) << changes.front();
  }
  EXPECT_EQ(LoadThresholdValues(sensor.zone), sensor.values);
}

// Read through the index, a zone's rows give the card what the scan of the
// whole table gave: rows of a number given twice (the later one counts),
// without a number, of a third number, of no zone and of another zone.
TEST_F(ThresholdReads, TheCardReadsWhatTheScanOfEveryThresholdGave) {
  const char* const rows[] = {"(8, 1, 250, 1, 72, 0, 73)",  "(8, 2, 300, 2, 24, 0, 73)", "(8, 1, 260, 0, 73, 1, 24)",
                              "(8, Null, 270, 1, 1, 1, 1)", "(8, 3, 280, 1, 1, 1, 1)",   "(Null, 1, 290, 1, 1, 1, 1)",
                              "(9, 2, 310, 1, 1, 1, 1)"};
  for (const char* r : rows)
    Exec(std::string("INSERT INTO ПОРОГ (IDZone, Num, Val, RelayUp, EventUp, RelayDown, EventDown) VALUES ") + r);
  fixtures::FillOtherPanels(db(), 0, 5);
  fixtures::FillOtherPanelsExtras(db(), 0, 5);
  std::map<int, ThresholdValues> indexed;
  for (int zone : {8, 9, 10, fixtures::kOtherRecordCode + 1}) indexed[zone] = LoadThresholdValues(zone);
  EXPECT_EQ(indexed[8], (ThresholdValues{0, 260, 73, 0, 24, 1, 300, 24, 2, 73, 0}));
  {
    db::Database file = db::Database::Open(dataPath_, false, false, fixtures::ShippedConnect());
    file.Execute("DROP INDEX IDZone ON ПОРОГ");
  }
  for (const auto& [zone, values] : indexed) EXPECT_EQ(LoadThresholdValues(zone), values) << zone;
}

}  // namespace
}  // namespace vx::editors
