// The fixed image of panel types 10 and 22: the relay line, what is refused,
// and what does not change it.
#include <gtest/gtest.h>

#include "image/image_fixture.h"

namespace vx::image {
namespace {

// Partition code 1 is number 3, and outputs 1..4 exist. Without them every build would be refused
// for a missing output.
class FixedImage : public testing::ImageDbTest {
 public:
  void SetUp() override {
    ImageDbTest::SetUp();
    Panel(10, 10, 2);
    Partition(1, 10, 3);
    for (int k = 1; k <= 4; ++k) Output(100 + k, 10, k, 1, 0);
  }
};

TEST_F(FixedImage, ARelayLineCarriesItsLogicInBothBytes) {
  struct Case {
    int logic;
    int partitionCode;  // parameter 522
    std::uint8_t a, b;
  };
  for (const Case& c : {Case{0, 1, 0, 3}, Case{1, 1, 128, 3}, Case{2, 1, 0, 131}, Case{3, 1, 128, 131},
                        Case{3, 99, 128, 128}}) {  // 99 names no partition: no number
    // Output 200 is removed before each case, so only one relay sits on the line.
    Exec("DELETE FROM ВЫХОД WHERE КОД_ВЫХОДА=200");
    Output(200, 10, 25, 9, 0, {{523, c.logic}, {522, c.partitionCode}});
    const auto r = BuildFixedPanelImage(10);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(+r.bytes[64], +c.a) << "logic " << c.logic;
    EXPECT_EQ(+r.bytes[65], +c.b) << "logic " << c.logic;
  }
}

TEST_F(FixedImage, ARelayTakesTheZonesPartitionByteOnlyWhenItHasAPartitionOfItsOwn) {
  // Zone 36 in partition 7, round the clock (B = 135), and relay 36 on the
  // same line: the relay's byte A replaces the zone's, its partition number
  // replaces B only when the partition exists.
  Partition(2, 10, 7);
  Zone(300, 10, 36, 1, 2, true);
  struct Case {
    const char* what;
    int partitionCode;  // parameter 522
    std::uint8_t b;
  };
  for (const Case& c : {Case{"a relay without a partition", 99, 135}, Case{"a relay of partition 3", 1, 3}}) {
    Exec("DELETE FROM ВЫХОД WHERE КОД_ВЫХОДА=200");
    Output(200, 10, 36, 9, 0, {{523, 0}, {522, c.partitionCode}, {524, 0}, {525, 0}});
    const auto r = BuildFixedPanelImage(10);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(+r.bytes[86], 0) << c.what;
    EXPECT_EQ(+r.bytes[87], +c.b) << c.what;
  }
}

// Each line's byte A counts its zones. Byte B holds the number of the zone's partition plus 128
// for round the clock. A missing partition or a Null number adds nothing.
TEST_F(FixedImage, ALinesPartitionByteIsTheNumberOfThePartitionItsZoneNames) {
  // Fire zones with parameter 400 = 1 (byte A 1); partition 1 is number 3.
  Partition(2, 10, 0);
  Exec("UPDATE РАЗДЕЛ SET НОМЕР_РАЗДЕЛА=Null WHERE КОД_РАЗДЕЛА=2");
  Partition(4, 10, 5);  // a partition without zones
  Panel(11, 9);
  Partition(3, 11, 9);  // another panel's partition
  const testing::Params fire{{400, 1}};
  Zone(1, 10, 1, 2, 1, false, fire);
  Zone(2, 10, 2, 2, 0, false, fire);
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (3, 1, 10, 0, 2, "
      "3)");
  SetParams("ЗОНА", "КОД_ЗОНЫ", 3, 4, fire);
  Exec("UPDATE ЗОНА SET КОД_РАЗДЕЛА=Null WHERE КОД_ЗОНЫ=3");
  Zone(4, 10, 4, 2, 99, true, fire);
  Zone(5, 10, 5, 2, 2, false, fire);
  Zone(6, 10, 6, 2, 3, false, fire);
  Zone(7, 10, 7, 2, 1, false, fire);
  Zone(8, 10, 7, 2, 0, true, fire);   // a second zone on line 7
  Zone(9, 11, 8, 2, 1, false, fire);  // another panel's zone
  const auto r = BuildFixedPanelImage(10);
  ASSERT_TRUE(r.ok()) << r.error;
  // The check byte covers the line bytes without the signature: 1+3+1+1+1+128+1+1+9+2+131 = 279,
  // 279 mod 256 = 23, and 255-23 = 232.
  testing::ExpectLayout(r.bytes, 2529,
                        {{1, "'M'", 'M'},
                         {2, "'D'", 'D'},
                         {16, "line 1 A", 1},
                         {17, "line 1 B: partition 3", 3},
                         {18, "line 2 A", 1},
                         {20, "line 3 A", 1},
                         {22, "line 4 A", 1},
                         {23, "line 4 B: no such partition, round the clock", 128},
                         {24, "line 5 A", 1},
                         {26, "line 6 A", 1},
                         {27, "line 6 B: another panel's partition 9", 9},
                         {28, "line 7 A: two zones", 2},
                         {29, "line 7 B: partition 3 + round the clock", 131},
                         {527, "check byte: 255 - (279 mod 256)", 232}});
}

TEST_F(FixedImage, AnEmptyPanelHasOnlyItsSignatureAndCheckByte) {
  const auto r = BuildFixedPanelImage(10);
  ASSERT_TRUE(r.ok()) << r.error;
  // With no lines the sum is 0, so the check byte is 255.
  std::vector<std::uint8_t> expected(2529, 0);
  expected[1] = 'M';
  expected[2] = 'D';
  expected[527] = 255;
  EXPECT_EQ(r.bytes, expected);
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=4");  // neither the version
  Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА, ВЕРСИЯ) VALUES (1, 10, 9, 1, 3)");  // nor the
                                                                                                           // display
                                                                                                           // unit's
  EXPECT_EQ(BuildFixedPanelImage(10).bytes, expected);
}

// Each refusal gives no bytes, a message holding the given phrase and the same context line.
TEST_F(FixedImage, WhatCannotBeLaidOutIsRefusedWithNoImage) {
  struct Case {
    const char* name;
    std::function<void(FixedImage&)> make;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"no such panel", [](FixedImage& t) { t.Exec("DELETE FROM ПРИБОР"); }, "прибора нет в базе данных"},
      {"a zone beyond line 250", [](FixedImage& t) { t.Zone(1, 10, 251, 1, 0, false); }, "линия 251"},
      {"a relay on line 0", [](FixedImage& t) { t.Output(200, 10, 0, 9, 0); }, "Выход 0 (код 200, тип «Реле»)"},
      {"a missing output 3", [](FixedImage& t) { t.Exec("DELETE FROM ВЫХОД WHERE КОД_ВЫХОДА=103"); }, "нет выхода 3"},
      {"an output 1 mode beyond two bits",
       [](FixedImage& t) { t.Exec("UPDATE ВЫХОД SET КОД_РЕЖИМА=4 WHERE КОД_ВЫХОДА=101"); }, "выход 1: режим 4"},
      {"a byte past 255",
       [](FixedImage& t) {
         t.Zone(1, 10, 1, 2, 0, false, {{410, 4}});
       },
       "зона 1"},
      {"a zone without a number",
       [](FixedImage& t) { t.Exec("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_ТЗ) VALUES (7, 10, 1)"); },
       "номер зоны"},
      {"more than 250 keys",
       [](FixedImage& t) {
         // One key more than the table's 250 entries.
         for (int n = 1; n <= 251; ++n)
           t.Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) VALUES (" +
                  std::to_string(n) + ", 10, 1, " + std::to_string(n) + ", '1234')");
       },
       "больше 250 ключей"},
  };
  for (const Case& c : cases) {
    SetUp();
    c.make(*this);
    const auto r = BuildFixedPanelImage(10);
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_TRUE(r.bytes.empty()) << c.name;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
    EXPECT_EQ(r.context, "Error exportdata create!");
    TearDown();
  }
  SetUp();
}

TEST_F(FixedImage, TwoHundredAndFiftyKeysFillTheTable) {
  for (int n = 1; n <= 250; ++n)
    Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) VALUES (" +
         std::to_string(n) + ", 10, 1, " + std::to_string(n) + ", '1234')");
  const auto r = BuildFixedPanelImage(10);
  ASSERT_TRUE(r.ok()) << r.error;
  // Key entries are 8 bytes from byte 528, so entry 250 ends at 528 + 8*249 + 7 = 2527. The test
  // expects 126 there, and byte 2528 is left at 0.
  EXPECT_EQ(r.bytes[528 + 8 * 249 + 7], 126);  // the last entry, ending at 2527
  EXPECT_EQ(r.bytes[2528], 0);
}

}  // namespace
}  // namespace vx::image
