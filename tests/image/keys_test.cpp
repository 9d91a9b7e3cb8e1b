// Key identifiers, the key records of commands 3 and 6 and the single-key
// record of command 46.
#include <gtest/gtest.h>

#include "image/export_value.h"
#include "image/image_fixture.h"

namespace vx::image {
namespace {

using Id = std::array<std::uint8_t, 7>;

// Each expected array is the identifier's hex pairs read from the right, with the leftmost pair
// dropped. For example, 5E 00 00 01 23 45 AB 01 gives 01 AB 45 23 01 00 00, and 5E is left out.
// Shorter digit strings are expected in the password form noted beside them.
TEST(Identifiers, GiveSevenBytesFromTheirHexPairs) {
  struct Case {
    const char* text;
    Id bytes;
  };
  for (const Case& c : {
           Case{"5E0000012345AB01", {0x01, 0xAB, 0x45, 0x23, 0x01, 0x00, 0x00}},  // family first, CRC left out
           Case{"1234", {0x02, 0x01, 0xFF, 0xFF, 0xFF, 0x43, 0x21}},              // a password: PW2143FFFFFF0102
           Case{"123456789", {0x02, 0x01, 0xF9, 0x87, 0x65, 0x43, 0x21}},         // PW21436587F90102
           Case{"1234567890123456", {0x56, 0x34, 0x12, 0x90, 0x78, 0x56, 0x34}},  // 16 digits: a ROM code
           Case{"00F100000000000A", {0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF1}},
           Case{"5e0000012345ab01", {0x01, 0xAB, 0x45, 0x23, 0x01, 0x00, 0x00}},              // either case
           Case{"AB", {0, 0, 0, 0, 0, 0, 0}},                                                 // missing pairs: 0
           Case{"", {0, 0, 0, 0, 0, 0, 0}}, Case{"ZZZZZZZZZZZZZZZZ", {0, 0, 0, 0, 0, 0, 0}},  // not hex: 0
       })
    EXPECT_EQ(IdentifierBytes(c.text), c.bytes) << c.text;
}

class KeyRecords : public testing::ImageDbTest {
 protected:
  void SetUp() override {
    ImageDbTest::SetUp();
    // Panel 8 is the one that every Build(3, 8) below images.
    Panel(8, 8);
  }
};

// Key records are 16 bytes each, starting at byte 144, so key n starts at 144 + 16 * (n - 1). Key
// 5 would sit at bytes 208..223.
TEST_F(KeyRecords, TheCheckByteCoversTheRecordsUpToTheHighestKeyWritten) {
  Key(1, 8, 1, 1, "5E0000012345AB01");
  Key(2, 8, 2, 1, "1234");
  Key(5, 8, 5, 1, "A1000000000CDE01", true);  // blocked
  // Number 255 is never written, so the highest key written is 2.
  Key(6, 8, 255, 1, "A1000000000CDE01");      // virtual
  const auto r = Build(3, 8);
  ASSERT_TRUE(r.ok()) << r.error;
  const Image& image = r.bytes;
  EXPECT_EQ(image[144], 0x01);
  EXPECT_EQ(image[160], 0x02);
  for (std::size_t i = 208; i < 224; ++i) EXPECT_EQ(image[i], 0) << "the blocked key's record, byte " << i;
  // Because key 5 is blocked and key 255 is skipped, M is 2. The check byte at 143 then covers
  // bytes 16 up to 143 + 32 = 175.
  EXPECT_EQ(image[143], CheckByte(image, 16, 143 + 16 * 2, 143));  // M = 2: bytes 16..175
}

TEST_F(KeyRecords, AUsableKeyBeyondTheImageIsRefused) {
  // Number 129 lies past the last record, so the build must fail. It must return no bytes and name
  // the key in its error.
  Key(1, 8, 129, 2, "5E0000012345AB01");  // 128 records fit a type-8 image
  const auto r = Build(3, 8);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_NE(r.error.find("Ключ 129"), std::string::npos) << r.error;
  // Blocking every key removes key 129 from the written set, which lets the same panel build
  // again.
  Exec("UPDATE КЛЮЧИ SET БЛОКИРОВКА=True");
  EXPECT_TRUE(Build(3, 8).ok());  // a blocked one is not written, so not refused
}

class SingleKey : public testing::ImageDbTest {
 protected:
  void SetUp() override {
    ImageDbTest::SetUp();
    // Panel 11 gets partition 1, which carries CardCollector, and key 1 linked to that partition.
    // The access-byte cases change only these rows and the readers.
    Panel(11, 11, 3);
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, CardCollector) VALUES "
        "(1, 11, 2, 1, 0)");
    Key(1, 11, 1, 3, "5E0000012345AB01", false, {1});
  }
  // Inserts a reader of panel 11 on partition 1 with the given number and НАПРАВЛЕНИЕ.
  void Reader(int code, int number, int direction) {
    Exec("INSERT INTO СЧИТЫВАТЕЛЬ (КОД_СЧИТЫВАТЕЛЯ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) VALUES (" +
         std::to_string(code) + ", 11, 1, " + std::to_string(number) + ", " + std::to_string(direction) + ")");
  }
};

TEST_F(SingleKey, TheAccessByteFollowsTheReadersDirectionAndCollector) {
  struct Case {
    const char* name;
    bool exitReader;
    const char* direction;  // AllowedDirection, NULL for empty
    int collector, run, mayArm;
    std::uint8_t access;
  };
  // Bit 0 means entry and bit 1 means exit. Bit 7 is set only when exit is allowed and both
  // CardCollector and RunCollector are 1. Parameter 702 adds bit 2, so 0b1 becomes 0b101.
  for (const Case& c : {
           Case{"entry allowed", true, "1", 0, 0, 0, 0b1},
           Case{"exit allowed with the collector", true, "2", 1, 1, 0, 0b10000010},
           Case{"exit allowed, collector not to run", true, "2", 1, 0, 0, 0b10},
           Case{"entry only: the collector stays off", true, "1", 1, 1, 0, 0b1},
           Case{"both ways", true, "0", 0, 0, 0, 0b11},
           Case{"an unknown direction: no reader", true, "5", 0, 0, 0, 0},
           Case{"an empty direction: no reader", true, nullptr, 0, 0, 0, 0},
           Case{"no exit reader: both, whatever the direction", false, "2", 1, 1, 0, 0b11},
           Case{"bits 2 to 5 are the rules'", true, "1", 0, 0, 1, 0b101},
       }) {
    // Readers are rebuilt per case. Reader 1 (direction 1) always exists. Reader 2 (direction 2)
    // exists only when the case asks for an exit reader, and without it both bits are expected.
    Exec("DELETE FROM СЧИТЫВАТЕЛЬ");
    Reader(1, 1, 1);
    if (c.exitReader) Reader(2, 2, 2);
    Exec(std::string("UPDATE КЛЮЧИ SET AllowedDirection=") + (c.direction ? c.direction : "NULL") +
         ", RunCollector=" + std::to_string(c.run));
    Exec("UPDATE РАЗДЕЛ SET CardCollector=" + std::to_string(c.collector));
    SetParams("КЛЮЧИ", "КОД_КЛЮЧА", 1, 7, {{702, c.mayArm}});
    const auto r = Build(46, 11, 1);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error;
    // The unary plus prints both bytes as numbers rather than characters.
    EXPECT_EQ(+r.bytes.at(1), +c.access) << c.name;
  }
}

TEST_F(SingleKey, TheIdentifierByPanelVersionAndNoKeyNoRecord) {
  // The identifier occupies bytes 2..8 of the command-46 record.
  auto r = Build(46, 11, 1);  // version 3: the identifier as it is
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(Image(r.bytes.begin() + 2, r.bytes.begin() + 9), (Image{0x01, 0xAB, 0x45, 0x23, 0x01, 0, 0}));
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=4");
  // On version 4 only the three middle ROM bytes survive. For example, 01 AB 45 23 01 00 00
  // becomes 00 AB 45 23 00 00 00.
  r = Build(46, 11, 1);  // version 4: ROM bytes 1 to 3 only
  EXPECT_EQ(Image(r.bytes.begin() + 2, r.bytes.begin() + 9), (Image{0, 0xAB, 0x45, 0x23, 0, 0, 0}));
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='1234'");
  r = Build(46, 11, 1);  // a password stays a pseudo key on any version
  EXPECT_EQ(Image(r.bytes.begin() + 2, r.bytes.begin() + 9), (Image{0x02, 0x01, 0xFF, 0xFF, 0xFF, 0x43, 0x21}));
  // Key number 99 does not exist, yet the build still succeeds, leaving the seven identifier bytes
  // zero.
  r = Build(46, 11, 99);  // no such key: no identifier written, still an image
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(Image(r.bytes.begin() + 2, r.bytes.begin() + 9), Image(7, 0));
}

}  // namespace
}  // namespace vx::image
