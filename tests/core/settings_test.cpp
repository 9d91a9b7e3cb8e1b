// LoadSettings and the two constant tables of the panel links.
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

// The CRC-8 of one byte, bit by bit: x^8 + x^5 + x^4 + 1, reflected.
std::uint8_t Crc8OfByte(std::uint8_t b) {
  std::uint8_t crc = b;
  for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : crc >> 1;
  return crc;
}

TEST(Crc8Table, IsTheDallasMaximTable) {
  SharedState s;
  FillCrc8Table(s);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(s.Crc8Table[i], Crc8OfByte(static_cast<std::uint8_t>(i))) << i;
  EXPECT_EQ(s.Crc8Table[1], 94);
  EXPECT_EQ(s.Crc8Table[2], 188);
  EXPECT_EQ(s.Crc8Table[255], 53);
  // A ROM code whose last byte is the CRC of the first seven checks to 0.
  const std::uint8_t rom[8] = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2};
  std::uint8_t crc = 0;
  for (std::uint8_t b : rom) crc = s.Crc8Table[crc ^ b];
  EXPECT_EQ(crc, 0);
}

TEST(ScrambleTable, IsAConstantWithNoNeutralEntry) {
  SharedState a, b;
  FillScrambleTable(a);
  FillScrambleTable(b);
  EXPECT_EQ(a.ScrambleTable, b.ScrambleTable);
  for (int i = 0; i < 128; ++i) EXPECT_NE(a.ScrambleTable[i], 0) << "entry " << i << " would leave a byte in clear";
}

class LoadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const std::string path = dir_.filePath("LocalBase.qdx").toStdString();
    vx::fixtures::CopyShipped("LocalBase.qdx", path);
    state_.LocalBase = Database::Open(path, false, false, vx::fixtures::ShippedConnect());
  }
  QTemporaryDir dir_;
  SharedState state_;
};

TEST_F(LoadSettingsTest, ReadsThePortsAndSetsEveryStartValue) {
  struct Case {
    const char* name;
    const char* prepare;  // nullptr: the shipped row
    std::optional<std::int16_t> tm;
    std::optional<std::uint8_t> ip, pr;  // nullopt: unchanged (kept from before)
  };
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
    state_.LocalBase.BeginTrans();
    if (c.prepare) state_.LocalBase.Execute(c.prepare);
    state_.TouchMemoryPort = 7;
    state_.TouchMemoryPortType = 0;
    state_.PanelPort = 8;
    state_.ProximityPort = 9;
    state_.HelpTopic = "outline_5.htm";
    state_.TreeForm.clear();
    state_.RequiredColor = QColor(0, 0, 0);
    state_.CurrentSelection.Redim(40);
    state_.CurrentSelection(0, 40) = 1;
    state_.SelectionNames.assign(3, "x");
    state_.Crc8Table = {};
    state_.ScrambleTable = {};
    LoadSettings(state_);
    state_.LocalBase.Rollback();
    EXPECT_EQ(state_.TouchMemoryPort, c.tm.value_or(7));
    EXPECT_EQ(state_.PanelPort, c.ip.value_or(8));
    EXPECT_EQ(state_.ProximityPort, c.pr.value_or(9));
    // Set all the same, whatever the row held.
    EXPECT_EQ(state_.TouchMemoryPortType, 1);
    EXPECT_EQ(state_.HelpTopic, "outline_0.htm");
    EXPECT_EQ(state_.TreeForm, QStringLiteral("FTree"));
    EXPECT_EQ(state_.RequiredColor, QColor(245, 255, 245));
    EXPECT_EQ(state_.ReadOnlyColor, QColor(245, 244, 238));
    EXPECT_EQ(state_.OptionalColor, QColor(253, 254, 255));
    EXPECT_EQ(state_.CurrentSelection, SelectionArray(27));
    EXPECT_EQ(state_.SelectionNames, std::vector<std::string>(28));
    EXPECT_EQ(state_.Crc8Table[1], 94);
    EXPECT_NE(state_.ScrambleTable, (std::array<std::uint8_t, 128>{}));
  }
}

TEST(LoadSettings, WithoutAFrontEndSetsTheRestAndKeepsThePorts) {
  SharedState s;
  s.TouchMemoryPort = 2;
  s.CurrentSelection.Redim(3);
  LoadSettings(s);
  EXPECT_EQ(s.TouchMemoryPort, 2);
  EXPECT_EQ(s.TouchMemoryPortType, 1);
  EXPECT_EQ(s.CurrentSelection.UBound(), 27);
}

}  // namespace
}  // namespace vx::core
