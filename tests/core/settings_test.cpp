// LoadSettings: the ports and the start values of the shared state.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"
#include "core/shared_state.h"
#include "fixtures/data_files.h"

namespace vx::core {
namespace {

using vx::db::Database;

class LoadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An invalid temporary directory stops the test here, before any file is copied into it.
    ASSERT_TRUE(dir_.isValid());
    const std::string path = dir_.filePath("LocalBase.qdx").toStdString();
    vx::fixtures::CopyShipped("LocalBase.qdx", path);
    // Each test opens its own copy of the shipped front end, so what one test changes never
    // reaches another.
    state_.LocalBase = Database::Open(path, false, false, vx::fixtures::ShippedConnect());
  }
  QTemporaryDir dir_;
  SharedState state_;
  PortSettings ports_;
};

TEST_F(LoadSettingsTest, ReadsThePortsAndSetsEveryStartValue) {
  // `prepare` is the SQL run before LoadSettings; each optional is the port value expected after
  // it, and nullopt means the sentinel set before the call must survive.
  struct Case {
    const char* name;
    const char* prepare;  // nullptr: the shipped row
    std::optional<std::int16_t> tm;
    std::optional<std::uint8_t> ip, pr;  // nullopt: unchanged (kept from before)
  };
  // For example, in the third case ПОРТ_ТМ=300 fits the int16 and is read, ПОРТ_IP=256 does not
  // fit a byte so PanelPort stays 8, and 255 just fits, so ProximityPort becomes 255.
  const Case cases[] = {
      {"the shipped row", nullptr, 0, 0, 0},
      {"set ports", "UPDATE НАСТРОЙКИ SET ПОРТ_ТМ=3, ПОРТ_IP=4, ПОРТ_PR=5", 3, 4, 5},
      {"a port that does not fit a byte", "UPDATE НАСТРОЙКИ SET ПОРТ_ТМ=300, ПОРТ_IP=256, ПОРТ_PR=255", 300,
       std::nullopt, 255},
      {"Null ports", "UPDATE НАСТРОЙКИ SET ПОРТ_ТМ=Null, ПОРТ_IP=Null, ПОРТ_PR=Null", std::nullopt, std::nullopt,
       std::nullopt},
      {"no row", "DELETE * FROM НАСТРОЙКИ", std::nullopt, std::nullopt, std::nullopt},
      {"no table", "DROP TABLE НАСТРОЙКИ", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case runs inside a transaction that is rolled back after LoadSettings, so even the
    // DELETE and DROP TABLE cases leave the shipped table for the next case.
    state_.LocalBase.BeginTrans();
    if (c.prepare) state_.LocalBase.Execute(c.prepare);
    // The sentinels 7, 8 and 9 differ from every value the cases write, so `value_or` shows
    // whether a port was left untouched.
    ports_.TouchMemoryPort = 7;
    ports_.TouchMemoryPortType = 0;
    ports_.PanelPort = 8;
    ports_.ProximityPort = 9;
    // The other start values are set away from their defaults, so the checks prove LoadSettings
    // overwrites them in every case, including when there is no row or no table.
    state_.HelpTopic = "outline_5.htm";
    state_.TreeForm.clear();
    state_.RequiredColor = QColor(0, 0, 0);
    state_.CurrentSelection.Redim(40);
    state_.CurrentSelection(0, 40) = 1;
    state_.SelectionNames.assign(3, "x");
    LoadSettings(state_, ports_);
    state_.LocalBase.Rollback();
    EXPECT_EQ(ports_.TouchMemoryPort, c.tm.value_or(7));
    EXPECT_EQ(ports_.PanelPort, c.ip.value_or(8));
    EXPECT_EQ(ports_.ProximityPort, c.pr.value_or(9));
    // Set all the same, whatever the row held.
    EXPECT_EQ(ports_.TouchMemoryPortType, 1);
    EXPECT_EQ(state_.HelpTopic, "outline_0.htm");
    EXPECT_EQ(state_.TreeForm, QStringLiteral("FTree"));
    EXPECT_EQ(state_.RequiredColor, QColor(245, 255, 245));
    EXPECT_EQ(state_.ReadOnlyColor, QColor(245, 244, 238));
    EXPECT_EQ(state_.OptionalColor, QColor(253, 254, 255));
    // The selection, redimmed to 40 above, comes back as a SelectionArray(27), and there are 28
    // empty names, one for each index from 0 to 27.
    EXPECT_EQ(state_.CurrentSelection, model::SelectionArray(27));
    EXPECT_EQ(state_.SelectionNames, std::vector<std::string>(28));
  }
}

// LocalBase is never opened here; LoadSettings still sets the fixed start values, and it leaves
// the ports as they were.
TEST(LoadSettings, WithoutAFrontEndSetsTheRestAndKeepsThePorts) {
  SharedState s;
  PortSettings ports;
  ports.TouchMemoryPort = 2;
  ports.TouchMemoryPortType = 0;
  s.CurrentSelection.Redim(3);
  LoadSettings(s, ports);
  EXPECT_EQ(ports.TouchMemoryPort, 2);
  EXPECT_EQ(ports.TouchMemoryPortType, 1);
  EXPECT_EQ(s.CurrentSelection.UBound(), 27);
}

TEST_F(LoadSettingsTest, TheComMapRoundTripsAndAFrontEndWithoutItKeepsTheDefaults) {
  EXPECT_TRUE(LoadComPortMap(state_.LocalBase).empty());  // shipped: every port at its default
  // The second path holds a semicolon and spaces; the round trip checks that it comes back as the
  // exact text that was saved.
  const ComPortMap map{{3, "/dev/ttyUSB0"}, {16, "/dev/pts/7; rm -rf /"}};
  SaveComPortMap(state_.LocalBase, map);
  EXPECT_EQ(LoadComPortMap(state_.LocalBase), map);
  SaveComPortMap(state_.LocalBase, {{1, "/dev/ttyACM0"}});  // replaces, never adds to the old rows
  EXPECT_EQ(LoadComPortMap(state_.LocalBase), (ComPortMap{{1, "/dev/ttyACM0"}}));
  // Rows no port can use are skipped; a front end without the table reads
  // as empty, and a save makes the table.
  state_.LocalBase.Execute("INSERT INTO PortMap (ComNumber, DevicePath) VALUES (0, '/dev/x'), (2, '')");
  // The rows with ComNumber 0 and with an empty DevicePath are dropped on load, so only the saved
  // row remains.
  EXPECT_EQ(LoadComPortMap(state_.LocalBase), (ComPortMap{{1, "/dev/ttyACM0"}}));
  state_.LocalBase.Execute("DROP TABLE PortMap");
  EXPECT_TRUE(LoadComPortMap(state_.LocalBase).empty());
  SaveComPortMap(state_.LocalBase, map);
  // This one-argument overload fills the process-wide ComPorts() from the front end's map, which
  // the SaveComPortMap call just above recreated after the DROP TABLE.
  LoadSettings(state_);
  EXPECT_EQ(ComPorts(), map);
}

}  // namespace
}  // namespace vx::core
