// The images of full panels of every type, every command of their family
// and the single-key record of some of their keys, compared with digests
// recorded from a builder that read every slot's values with a query of its
// own: however the builder reads the configuration, no byte may change.
// So too the panels whose zones or keys share a number (a damaged or
// imported file), of every type whose rules read such rows: the same image
// or the same refusal. The one exception is a key's zone mask, whose bits
// that builder summed: two zones of one number among the key's partitions
// carried into the next zone's bit (and the check byte followed); the mask
// now sets each zone's bit once (kMended).
// VX_PRINT_IMAGE_DIGESTS=1 prints the table for the images as built.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/full_panels.h"
#include "image/image_fixture.h"

namespace vx::image {
namespace {

using testing::FullPanelCode;
using testing::FullPanelWriter;

struct Digest {
  int panel;
  int command;
  int key;  // 0: no key selected
  std::size_t size;
  const char* fnv;
};

// Recorded from the builder that ran one query per slot and source.
const Digest kDigests[] = {
#include "image/full_panel_digests.inc"
};

using Shared = FullPanelWriter::Shared;

// What that builder made of a damaged panel of a case and type.
struct SharedImage {
  Shared what;
  int type;
  int command;
  std::size_t size;
  const char* fnv;      // nullptr: refused
  const char* refusal;  // the description, then the context line
  const char* context;
};

const SharedImage kSharedImages[] = {
#include "image/shared_number_images.inc"
};

// The bytes of recorded images that a key's zone mask (bytes 8 to 10 of
// its record) no longer carries into a neighbouring zone's bit, and the
// check byte at 143 that covers them: as recorded, and now.
struct MendedByte {
  int panel;
  int command;
  std::size_t offset;
  std::uint8_t recorded;
  std::uint8_t now;
};

constexpr int SharedCode(Shared what, int type) { return FullPanelWriter::SharedPanelCode(what, type); }

const MendedByte kMended[] = {
    // Panel 208, key 3 (partitions 1 and 2, holding zones 3 and 6, and 1, 4
    // and the second zone 3): zones 1, 3, 4 and 6, not 1, 5 and 6.
    {208, 3, 143, 234, 238},
    {208, 3, 184, 0x31, 0x2D},
    // Partition 1 holds zones 1 to 3 (5, 6) and a second zone 3 (5, 6), as
    // keys 1 and 4 see it: zones 1 to 3 (5, 6), not 1, 2 and 4 (1 to 4 and
    // 6, 1 to 5 and 7).
    {SharedCode(Shared::kZoneRepeatedInKeysPartition, 13), 6, 143, 37, 45},
    {SharedCode(Shared::kZoneRepeatedInKeysPartition, 13), 6, 152, 0x0B, 0x07},
    {SharedCode(Shared::kZoneRepeatedInKeysPartition, 13), 6, 200, 0x0B, 0x07},
    {SharedCode(Shared::kZoneRepeatedInKeysPartition, 14), 6, 143, 130, 162},
    {SharedCode(Shared::kZoneRepeatedInKeysPartition, 14), 6, 152, 0x2F, 0x1F},
    {SharedCode(Shared::kZoneRepeatedInKeysPartition, 14), 6, 200, 0x2F, 0x1F},
    {SharedCode(Shared::kZoneRepeatedInKeysPartition, 15), 6, 143, 165, 229},
    {SharedCode(Shared::kZoneRepeatedInKeysPartition, 15), 6, 152, 0x5F, 0x3F},
    {SharedCode(Shared::kZoneRepeatedInKeysPartition, 15), 6, 200, 0x5F, 0x3F},
    // Zone 1 in partitions 1 and 2, both key 1's: zones 1 to 3 (5, 6), not
    // zone 4 (6, 7) alone.
    {SharedCode(Shared::kZoneRepeatedAcrossKeysPartitions, 13), 6, 143, 231, 232},
    {SharedCode(Shared::kZoneRepeatedAcrossKeysPartitions, 13), 6, 152, 0x08, 0x07},
    {SharedCode(Shared::kZoneRepeatedAcrossKeysPartitions, 14), 6, 143, 90, 91},
    {SharedCode(Shared::kZoneRepeatedAcrossKeysPartitions, 14), 6, 152, 0x20, 0x1F},
    {SharedCode(Shared::kZoneRepeatedAcrossKeysPartitions, 15), 6, 143, 156, 157},
    {SharedCode(Shared::kZoneRepeatedAcrossKeysPartitions, 15), 6, 152, 0x40, 0x3F},
};

// Checks the mended bytes of an image (they must hold their new values)
// and puts back the recorded ones, so that the digest covers the rest.
void PutBackMended(int panel, int command, std::vector<std::uint8_t>& bytes) {
  for (const MendedByte& m : kMended) {
    if (m.panel != panel || m.command != command) continue;
    ASSERT_LT(m.offset, bytes.size());
    EXPECT_EQ(+bytes[m.offset], +m.now) << "byte " << m.offset;
    bytes[m.offset] = m.recorded;
  }
}

std::string Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

class FullPanelDigests : public testing::ImageDbTest {
 protected:
  void SetUp() override {
    ImageDbTest::SetUp();
    FullPanelWriter writer(db());
    for (int type : {8, 9, 10, 11, 13, 14, 15, 16, 17, 22}) writer.Write(FullPanelWriter::ShapeOf(type));
    writer.WriteDuplicates(kDuplicates);
  }

  // The commands of a panel's family, in CommandID order.
  std::vector<int> Commands(int panel) {
    std::vector<int> ids;
    db::Recordset rs = db().OpenRecordset(
        "SELECT CommandID FROM ExportCommand WHERE ArrayID=(SELECT ArrayID FROM ТИП_ПРИБОРА WHERE "
        "КОД_ТП=(SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=?)) ORDER BY CommandID",
        {db::Value(panel)});
    for (; !rs.Eof(); rs.MoveNext()) ids.push_back(rs[0].ToLong());
    return ids;
  }

  // Key codes of a panel whose single-key record is built: all keys of
  // type 11, a few of every other.
  std::vector<int> Keys(int panel) {
    std::vector<int> codes;
    db::Recordset rs =
        db().OpenRecordset("SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? ORDER BY КОД_КЛЮЧА", {db::Value(panel)});
    for (int i = 0; !rs.Eof(); rs.MoveNext(), ++i)
      if (panel == FullPanelCode(11) || i % 37 == 0) codes.push_back(rs[0].ToLong());
    return codes;
  }

  static constexpr int kDuplicates = 208;
};

TEST_F(FullPanelDigests, EveryImageIsAsRecorded) {
  std::vector<Digest> built;
  std::vector<std::string> texts;
  for (int panel : {108, 109, 110, 111, 113, 114, 115, 116, 117, 122, kDuplicates}) {
    for (int command : Commands(panel)) built.push_back({panel, command, 0, 0, nullptr});
    for (int key : Keys(panel)) built.push_back({panel, 46, key, 0, nullptr});
  }
  for (Digest& d : built) {
    auto r = Build(d.command, d.panel, d.key);
    ASSERT_TRUE(r.ok()) << "panel " << d.panel << ", command " << d.command << ", key " << d.key << ": " << r.error;
    d.size = r.bytes.size();
    if (d.key == 0) PutBackMended(d.panel, d.command, r.bytes);
    texts.push_back(Fnv1a(r.bytes));
  }
  if (std::getenv("VX_PRINT_IMAGE_DIGESTS")) {
    for (std::size_t i = 0; i < built.size(); ++i)
      std::printf("    {%d, %d, %d, %zu, \"%s\"},\n", built[i].panel, built[i].command, built[i].key, built[i].size,
                  texts[i].c_str());
  }
  ASSERT_EQ(built.size(), std::size(kDigests));
  for (std::size_t i = 0; i < built.size(); ++i) {
    const Digest& want = kDigests[i];
    SCOPED_TRACE("panel " + std::to_string(want.panel) + ", command " + std::to_string(want.command) + ", key " +
                 std::to_string(want.key));
    ASSERT_EQ(built[i].panel, want.panel);
    ASSERT_EQ(built[i].command, want.command);
    ASSERT_EQ(built[i].key, want.key);
    EXPECT_EQ(built[i].size, want.size);
    EXPECT_EQ(texts[i], want.fnv);
  }
}

// Panels whose zones or keys share a number, of every type whose rules read
// such rows (the line entries of types 8, 9, 11 and 13 to 17, the key
// records of 8, 9 and 13 to 16), each command of the family: built as that
// builder built them (but for the mended masks), or refused where it
// refused, at the same rule and row.
TEST_F(FullPanelDigests, PanelsWhoseZonesOrKeysShareANumberAreBuiltOrRefusedAsRecorded) {
  FullPanelWriter writer(db());
  for (Shared what : FullPanelWriter::kSharedCases)
    for (int type : FullPanelWriter::TypesOf(what)) writer.WriteShared(what, type);
  std::size_t row = 0;
  for (Shared what : FullPanelWriter::kSharedCases)
    for (int type : FullPanelWriter::TypesOf(what)) {
      const int panel = FullPanelWriter::SharedPanelCode(what, type);
      for (int command : Commands(panel)) {
        SCOPED_TRACE("case " + std::to_string(static_cast<int>(what)) + ", type " + std::to_string(type) +
                     ", command " + std::to_string(command));
        ASSERT_LT(row, std::size(kSharedImages));
        const SharedImage& want = kSharedImages[row++];
        ASSERT_EQ(static_cast<int>(want.what), static_cast<int>(what));
        ASSERT_EQ(want.type, type);
        ASSERT_EQ(want.command, command);
        auto r = Build(command, panel);
        if (want.fnv == nullptr) {
          EXPECT_FALSE(r.ok());
          EXPECT_EQ(r.error, want.refusal);
          EXPECT_EQ(r.context, want.context);
          continue;
        }
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.bytes.size(), want.size);
        PutBackMended(panel, command, r.bytes);
        EXPECT_EQ(Fnv1a(r.bytes), want.fnv);
      }
    }
  EXPECT_EQ(row, std::size(kSharedImages));
}

// The three panels of the kind that showed the fault, byte by byte: a
// second zone 8 in partition 1 (zones 1 to 8; zones 9 to 16 in partition 2)
// gives key 1 (of partition 1) no zone 9 but the refusal of its mask; a
// temperature sensor numbered 3 before a round-the-clock security zone 3
// does not hide that zone from the line entry, whose two passes then
// refuse the byte; key 5 given to a general key and then to a security key
// (of partition 1: zones 1 to 3) keeps the security key's mask.
TEST_F(FullPanelDigests, ASharedNumberNeverGivesAKeyAZoneOfAnotherPartition) {
  FullPanelWriter writer(db());
  writer.WriteShared(Shared::kZoneRepeatedInKeysPartition, 8);
  writer.WriteShared(Shared::kSensorThenClockZone, 14);
  writer.WriteShared(Shared::kGeneralThenSecurityKey, 14);

  const auto mask = Build(3, FullPanelWriter::SharedPanelCode(Shared::kZoneRepeatedInKeysPartition, 8));
  EXPECT_FALSE(mask.ok());
  EXPECT_EQ(mask.error,
            "Правило ExportByte 31109 (правило ExportPart 311 команды 3, строка КЛЮЧИ.НОМЕР_КЛЮЧА=1): "
            "Переполнение");
  EXPECT_EQ(mask.context, "Error put data!");

  const auto line = Build(6, FullPanelWriter::SharedPanelCode(Shared::kSensorThenClockZone, 14));
  EXPECT_FALSE(line.ok());
  EXPECT_EQ(line.error,
            "Правило ExportBit 606022 байта ExportByte 60602 (правило ExportPart 606 команды 6, строка "
            "ЗОНА.НОМЕР_ЗОНЫ=3): значение байта было бы 258, больше 255");
  EXPECT_EQ(line.context, "Error exportdata create!");

  const auto key = Build(6, FullPanelWriter::SharedPanelCode(Shared::kGeneralThenSecurityKey, 14));
  ASSERT_TRUE(key.ok()) << key.error;
  const std::size_t record = 144 + 16 * 4;
  const std::vector<std::uint8_t> entry(key.bytes.begin() + record + 7, key.bytes.begin() + record + 11);
  EXPECT_EQ(entry, (std::vector<std::uint8_t>{0x7E, 0x07, 0x00, 0x00}));
}

}  // namespace
}  // namespace vx::image
