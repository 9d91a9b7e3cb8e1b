// The decoding of a read-back image into the records of a new panel, on
// images made byte by byte here: signatures, line entries, loop blocks,
// key entries and the partitions they make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/import_records.h"

namespace vx::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An empty read-back image of a type: its signature and zeros up to the end
// of its key table.
Bytes Blank(const char* signature, std::size_t size) {
  Bytes b(size, 0);
  b[0] = static_cast<std::uint8_t>(signature[0]);
  b[1] = static_cast<std::uint8_t>(signature[1]);
  return b;
}
Bytes Type8() { return Blank("16", 2193); }
Bytes Type10() { return Blank("MD", 2529); }
Bytes Type13() { return Blank("C3", 1169); }

// A key entry of a 16-byte table (types 8, 9, 13..16).
void Key16(Bytes& b, int number, std::uint8_t mark, std::uint8_t mask0, std::uint8_t id0 = 1) {
  const std::size_t e = 144 + 16 * static_cast<std::size_t>(number - 1);
  b[e] = id0;
  b[e + 7] = mark;
  b[e + 8] = mask0;
}
// A key entry of the 8-byte table (types 10, 22).
void Key8(Bytes& b, int position, std::uint8_t mark) {
  const std::size_t e = 528 + 8 * static_cast<std::size_t>(position - 1);
  b[e] = 0x55;
  b[e + 7] = mark;
}
// Line n's bytes A and B.
void Line(Bytes& b, int line, std::uint8_t a, std::uint8_t bb) {
  b[static_cast<std::size_t>(14 + 2 * line)] = a;
  b[static_cast<std::size_t>(15 + 2 * line)] = bb;
}

const ImportedZone& ZoneNumbered(const ImportedPanel& p, int number) {
  for (const ImportedZone& z : p.zones)
    if (z.number == number) return z;
  throw std::runtime_error("no zone " + std::to_string(number));
}
int PartitionNumberOf(const ImportedPanel& p, std::size_t index) {
  return index == 0 ? 0 : p.partitions.at(index - 1).number;
}
int Parameter(const ImportedZone& z, int id) {
  for (const auto& [n, v] : z.parameters)
    if (n == id) return v;
  return -1;
}

TEST(ImportDecode, EverySignatureGivesItsTypeVersionAndBlocks) {
  struct Case {
    const char* signature;
    std::size_t size;
    int type, version;
    std::vector<std::vector<int>> blocks;  // type, number, version
    std::size_t zones, outputs;
  };
  const Case cases[] = {
      {"16", 2193, 8, 0, {{6, 1, 0}}, 16, 4},
      {"24", 2193, 9, 0, {{7, 1, 0}}, 24, 4},
      {"MD", 2529, 10, 2, {{8, 1, 0}, {9, 1, 0}}, 24, 4},
      {"M3", 2683, 10, 3, {{8, 1, 0}, {9, 1, 1}}, 24, 4},
      {"MG", 2529, 22, 2, {{8, 1, 0}, {9, 1, 0}}, 24, 4},
      {"C3", 1169, 13, 0, {{13, 1, 0}}, 3, 2},
      {"C5", 1169, 14, 0, {{14, 1, 0}}, 5, 2},
      {"C6", 1169, 15, 0, {{15, 1, 0}}, 6, 2},
      {"C8", 1169, 16, 0, {{16, 1, 0}}, 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    const ImportedPanel p = DecodeReadBackImage(Blank(c.signature, c.size));
    EXPECT_EQ(p.panelType, c.type);
    EXPECT_EQ(p.version, c.version);
    std::vector<std::vector<int>> blocks;
    for (const ImportedBlock& b : p.blocks) blocks.push_back({b.blockType, b.number, b.version});
    EXPECT_EQ(blocks, c.blocks);
    EXPECT_EQ(p.zones.size(), c.zones);
    ASSERT_EQ(p.outputs.size(), c.outputs);
    EXPECT_EQ(p.outputs.back().number, static_cast<int>(c.outputs));
    EXPECT_TRUE(p.keys.empty());
  }
}

TEST(ImportDecode, RefusesForeignSignaturesAndImagesShorterThanTheirKeyTable) {
  for (const char* sig : {"00", "MX", "61", "c3"}) {
    SCOPED_TRACE(sig);
    EXPECT_THROW(DecodeReadBackImage(Blank(sig, 2683)), ImportRefused);
  }
  EXPECT_THROW(DecodeReadBackImage(Bytes{'1'}), ImportRefused);
  EXPECT_THROW(DecodeReadBackImage(Bytes{}), ImportRefused);
  // The last byte of the key table (2191, 2527, 1167) must be in the image.
  for (const auto& [sig, last] : {std::pair{"24", 2191}, {"MD", 2527}, {"MG", 2527}, {"C8", 1167}}) {
    SCOPED_TRACE(sig);
    EXPECT_THROW(DecodeReadBackImage(Blank(sig, static_cast<std::size_t>(last))), ImportRefused);
    EXPECT_NO_THROW(DecodeReadBackImage(Blank(sig, static_cast<std::size_t>(last) + 1)));
  }
}

TEST(ImportDecode, LineEntriesGiveZoneTypeParametersAndTheRoundTheClockFlag) {
  Bytes b = Type8();
  Line(b, 1, 0x00, 0x00);            // fire, 400 = 0, not round the clock
  Line(b, 2, 0b10'11'1'1'10, 0x80);  // security kind 3: 401 = 2, 406 = 1, 405 = 1, 410 = 2; round the clock
  Line(b, 3, 0b01'01'0'0'01, 0x7F);  // kind 1: no zone type; bits 0-6 of B unread for type 8
  Line(b, 4, 0b00'00'0'0'11, 0x00);  // fire, 400 = 3
  b[64] = 0b00'11'10'01;             // output modes 1, 2, 3, 0
  b[65] = 0b1010101;                 // option bits 0, 2, 4, 6
  const ImportedPanel p = DecodeReadBackImage(b);
  const ImportedZone& fire = ZoneNumbered(p, 1);
  EXPECT_EQ(fire.zoneType, 2);
  EXPECT_EQ(fire.parameters, (DecodedParameters{{400, 0}, {410, 0}}));
  EXPECT_FALSE(fire.roundTheClock);
  const ImportedZone& security = ZoneNumbered(p, 2);
  EXPECT_EQ(security.zoneType, 1);
  EXPECT_EQ(security.parameters, (DecodedParameters{{400, 3}, {401, 2}, {405, 1}, {406, 1}, {410, 2}}));
  EXPECT_TRUE(security.roundTheClock);
  const ImportedZone& none = ZoneNumbered(p, 3);
  EXPECT_EQ(none.zoneType, 0);
  EXPECT_EQ(none.parameters, (DecodedParameters{{410, 1}}));
  EXPECT_EQ(none.partitionIndex, 0u);
  EXPECT_EQ(Parameter(ZoneNumbered(p, 4), 400), 3);
  std::vector<int> modes;
  for (const ImportedOutput& o : p.outputs) modes.push_back(o.mode);
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(p.parameters, (DecodedParameters{{9, 1}, {8, 0}, {12, 1}, {17, 0}, {10, 1}, {13, 0}, {14, 1}}));
}

TEST(ImportDecode, KeyEntriesGiveNumberTypeAndIdentifierHighestByteFirst) {
  Bytes b = Type8();
  const std::uint8_t id[] = {0x0A, 0, 0, 0, 0, 0, 0xF1};
  for (int j = 0; j < 7; ++j) b[144 + 16 * 2 + j] = id[j];
  b[144 + 16 * 2 + 7] = 126;  // key 3: KeyType 1
  b[144 + 16 * 5] = 0x77;     // key 6: identifier bytes but byte 7 = 0: no key
  const ImportedPanel p = DecodeReadBackImage(b);
  ASSERT_EQ(p.keys.size(), 1u);
  EXPECT_EQ(p.keys[0].number, 3);
  EXPECT_EQ(p.keys[0].identifier, "YYF100000000000A");
  EXPECT_EQ(p.keys[0].keyType, 1);
  EXPECT_EQ(p.keys[0].partitionIndex, 0u);
  EXPECT_TRUE(p.partitions.empty());
}

TEST(ImportDecode, KeyMasksMakeOnePartitionPerMaskAndTheLastKeyNamingAZoneWins) {
  Bytes b = Type8();
  Key16(b, 1, 2, 0x0F);
  Key16(b, 2, 2, 0x3C);
  Key16(b, 3, 2, 0x0F);
  Key16(b, 4, 2, 0x00);  // a partition no zone belongs to
  ImportedPanel p = DecodeReadBackImage(b);
  ASSERT_EQ(p.partitions.size(), 3u);
  EXPECT_EQ(p.partitions[0].number, 1);
  EXPECT_EQ(p.partitions[1].number, 2);
  EXPECT_EQ(p.partitions[2].number, 3);
  EXPECT_EQ(p.keys[2].partitionIndex, 1u);
  SettleRemainingZones(p);
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    const ImportedZone& z = ZoneNumbered(p, n);
    EXPECT_EQ(PartitionNumberOf(p, z.partitionIndex), n <= 4 || n > 6 ? 1 : 2);
    // Zones that no mask names are disabled, since the panel has keys.
    EXPECT_EQ(z.zoneType, n <= 6 ? 2 : 4);
  }
}

TEST(ImportDecode, WithoutKeysEveryZoneJoinsPartitionOneAndKeepsItsType) {
  ImportedPanel p = DecodeReadBackImage(Blank("24", 2193));
  SettleRemainingZones(p);
  ASSERT_EQ(p.partitions.size(), 1u);
  EXPECT_EQ(p.partitions[0].number, 1);
  for (const ImportedZone& z : p.zones) {
    EXPECT_EQ(z.partitionIndex, 1u);
    EXPECT_EQ(z.zoneType, 2);
  }
}

TEST(ImportDecode, AMaskNamingAZoneThePanelHasNotIsRefused) {
  Bytes b = Type13();
  Key16(b, 1, 2, 0x08);  // zone 4 of a three-zone panel
  EXPECT_THROW(DecodeReadBackImage(b), ImportRefused);
  b[144 + 8] = 0x04;  // zone 3 is there
  EXPECT_NO_THROW(DecodeReadBackImage(b));
}

TEST(ImportDecode, Type10LoopBlocksAreNumberedByTheLinesTheyOwn) {
  Bytes b = Type10();
  b[64 + 1] = 0x05;       // group 0 (lines 25..28): line 25, partition 5
  b[64 + 16 + 6] = 0x31;  // group 2 (lines 33..36): line 36, a security zone, no partition
  b[512 + 3] = 0x80;      // group 56 (lines 249, 250): line 250 round the clock
  ImportedPanel p = DecodeReadBackImage(b);
  std::vector<std::vector<int>> blocks;
  for (const ImportedBlock& k : p.blocks) blocks.push_back({k.blockType, k.number});
  EXPECT_EQ(blocks, (std::vector<std::vector<int>>{{8, 1}, {9, 1}, {10, 1}, {10, 3}, {10, 57}}));
  std::vector<int> numbers;
  for (const ImportedZone& z : p.zones)
    if (z.number > 24) numbers.push_back(z.number);
  EXPECT_EQ(numbers, (std::vector<int>{25, 26, 27, 28, 33, 34, 35, 36, 249, 250}));
  EXPECT_EQ(ZoneNumbered(p, 33).blockIndex, 4u);
  EXPECT_EQ(ZoneNumbered(p, 250).blockIndex, 5u);
  EXPECT_TRUE(ZoneNumbered(p, 250).roundTheClock);
}

TEST(ImportDecode, Type10PartitionsComeFromZonesThenBlocksThenKeys) {
  Bytes b = Type10();
  Line(b, 1, 0x20, 0x00);  // main zone without partition: disabled, joins partition 1 of block 1
  Line(b, 2, 0x20, 0x03);  // partition 3
  b[64 + 1] = 0x03;        // line 25 in partition 3 (already on block 1)
  b[64 + 16] = 0x20;       // group 2 (loop block 3), no partitions
  Key8(b, 1, 5);           // partition 5, not met: appended on block 1
  Key8(b, 2, 126);         // KeyType 1
  Key8(b, 4, 103);         // joins the partition the per-block pass made
  ImportedPanel p = DecodeReadBackImage(b);
  std::vector<std::vector<int>> partitions;
  for (const ImportedPartition& r : p.partitions) partitions.push_back({r.number, static_cast<int>(r.blockIndex)});
  // Line 25 takes partition 3 by its number although that one lies on block
  // 1; zones 26..28 of loop block 1 (block index 3) find no partition of
  // their block and get one numbered its position + 100, as do zones 33..36
  // of loop block 3.
  EXPECT_EQ(partitions, (std::vector<std::vector<int>>{{1, 1}, {3, 1}, {103, 3}, {104, 4}, {5, 1}}));
  EXPECT_EQ(ZoneNumbered(p, 1).zoneType, 4);
  EXPECT_EQ(PartitionNumberOf(p, ZoneNumbered(p, 1).partitionIndex), 1);
  EXPECT_EQ(PartitionNumberOf(p, ZoneNumbered(p, 2).partitionIndex), 3);
  EXPECT_EQ(ZoneNumbered(p, 2).zoneType, 1);
  EXPECT_EQ(PartitionNumberOf(p, ZoneNumbered(p, 24).partitionIndex), 1);
  EXPECT_EQ(PartitionNumberOf(p, ZoneNumbered(p, 25).partitionIndex), 3);
  EXPECT_EQ(ZoneNumbered(p, 26).zoneType, 4);
  EXPECT_EQ(PartitionNumberOf(p, ZoneNumbered(p, 26).partitionIndex), 103);
  EXPECT_EQ(PartitionNumberOf(p, ZoneNumbered(p, 33).partitionIndex), 104);
  ASSERT_EQ(p.keys.size(), 3u);
  EXPECT_EQ(p.keys[0].number, 1);
  EXPECT_EQ(PartitionNumberOf(p, p.keys[0].partitionIndex), 5);
  EXPECT_EQ(p.keys[1].keyType, 1);
  EXPECT_EQ(p.keys[1].partitionIndex, 0u);
  EXPECT_EQ(p.keys[2].number, 4);
  EXPECT_EQ(PartitionNumberOf(p, p.keys[2].partitionIndex), 103);
}

TEST(ImportDecode, Type22ZonesAndKeysKeepTheirPartitionNumbers) {
  Bytes b = Blank("MG", 2529);
  Line(b, 1, 0x20, 0x02);
  Line(b, 2, 0x00, 0x80);  // no partition: settled before writing
  Key8(b, 1, 2);
  Key8(b, 2, 7);
  ImportedPanel p = DecodeReadBackImage(b);
  EXPECT_EQ(PartitionNumberOf(p, ZoneNumbered(p, 1).partitionIndex), 2);
  EXPECT_EQ(ZoneNumbered(p, 1).zoneType, 1);
  EXPECT_EQ(ZoneNumbered(p, 2).partitionIndex, 0u);
  EXPECT_EQ(PartitionNumberOf(p, p.keys[0].partitionIndex), 2);
  EXPECT_EQ(PartitionNumberOf(p, p.keys[1].partitionIndex), 7);
  SettleRemainingZones(p);
  EXPECT_EQ(PartitionNumberOf(p, ZoneNumbered(p, 2).partitionIndex), 2);
  EXPECT_EQ(ZoneNumbered(p, 2).zoneType, 4);
}

TEST(ImportDecode, MoreThan255PartitionsAreRefused) {
  ImportedPanel p;
  p.panelType = 10;
  for (int n = 1; n <= 256; ++n) FindPartitionByNumber(p, n, 1);
  EXPECT_THROW(FindPartitionByNumber(p, 300, 1), ImportRefused);
  EXPECT_THROW(FindPartitionByMask(p, {0, 0, 0}), ImportRefused);
}

TEST(ImportDecode, GetBitsTakesAFieldOfTheByte) {
  EXPECT_EQ(GetBits(0b1011'0110, 4, 2), 0b11);
  EXPECT_EQ(GetBits(0b1011'0110, 0, 7), 0b011'0110);
  EXPECT_EQ(GetBits(0xFF, 7, 1), 1);
  EXPECT_EQ(GetBits(0xFF, 6, 3), 0);  // past the byte
}

}  // namespace
}  // namespace vx::image
