// The images of families 3, 4 and 6 read back at the offsets the import of a
// panel image read from the programmer uses: a reader of the tests' own,
// written from that layout alone, gives the fixture's zones, output modes,
// options and keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/site_fixture.h"

namespace vx::image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the programmer reads back: the signature at bytes 0 and 1.
Bytes AsReadBack(Bytes written) {
  // The built image carries its two-character signature at bytes 1 and 2; the programmer's copy
  // has it at bytes 0 and 1, so both move down one place and byte 2 is cleared.
  written[0] = written[1];
  written[1] = written[2];
  written[2] = 0;
  return written;
}

// One zone decoded from its two-byte entry; zoneType stays 0 when bits 4-5 of the first byte are
// 1.
struct ReadZone {
  int number = 0;
  int zoneType = 0;               // 1 security, 2 fire, 0 neither
  std::map<int, int> parameters;  // 400, 401, 405, 406, 410 as read
  bool roundTheClock = false;
  int partition = 0;  // type 10 only
};

// One key entry; identifier, keyType, partition and zoneMask all come from the entry's own bytes.
struct ReadKey {
  int number = 0;
  std::string identifier;
  int keyType = 0;
  int partition = 0;  // type 10: entry byte 7
  int zoneMask = 0;   // 16-byte entries: bytes 8..10
};

struct ReadPanel {
  int panelType = 0;
  std::vector<ReadZone> zones;
  std::vector<int> outputModes;
  std::map<int, int> options;  // panel parameter -> bit
  std::vector<ReadKey> keys;
};

// Takes `count` bits starting at bit `first`: Bits(0x35, 4, 2) shifts 0x35 right to 0x3 and masks
// with 3, giving 3.
int Bits(std::uint8_t v, int first, int count) { return (v >> first) & ((1 << count) - 1); }

ReadPanel Read(const Bytes& image) {
  ReadPanel p;
  const std::string sig{static_cast<char>(image.at(0)), static_cast<char>(image.at(1))};
  // Both "MD" and "M3" read as type 10; any other signature makes at() throw.
  const std::map<std::string, int> types = {{"16", 8},  {"24", 9},  {"MD", 10}, {"M3", 10}, {"C3", 13},
                                            {"C5", 14}, {"C6", 15}, {"C8", 16}, {"MG", 22}};
  p.panelType = types.at(sig);
  // `modes` is the offset of the output-mode byte; the option byte follows it. Keys occupy
  // keySize-byte entries from keyStart, and an entry is read only if it ends by keyLast.
  int zones = 0, modes = 0, outputs = 0, keyStart = 0, keySize = 0, keyLast = 0;
  switch (p.panelType) {
    case 8:
      zones = 16;
      modes = 64;
      outputs = 4;
      keyStart = 144;
      keySize = 16;
      keyLast = 2191;
      break;
    case 9:
      zones = 24;
      modes = 64;
      outputs = 4;
      keyStart = 144;
      keySize = 16;
      keyLast = 2191;
      break;
    case 10:
    case 22:
      zones = 24;
      modes = 516;
      outputs = 4;
      keyStart = 528;
      keySize = 8;
      keyLast = 2527;
      break;
    default:
      // Types 13 to 16 differ only in zone count.
      zones = std::map<int, int>{{13, 3}, {14, 5}, {15, 6}, {16, 8}}.at(p.panelType);
      modes = 32;
      outputs = 2;
      keyStart = 144;
      keySize = 16;
      keyLast = 1167;
  }
  // Decodes the two bytes at `offset`: the first holds type, loop parameters and 410; the second
  // holds the 24-hour bit and, for type 10, the partition.
  const auto zone = [&](int offset) {
    const std::uint8_t a = image.at(offset), b = image.at(offset + 1);
    ReadZone z;
    // Offset 16 is zone 1 and 18 is zone 2; in the type-10 groups, offset 64 gives zone 25.
    z.number = (offset - 14) / 2;
    // Bits 4-5 choose the kind: 0 fire with its tactic in bits 0-1, 2 or 3 security with that
    // value as loop type, 1 neither.
    const int t = Bits(a, 4, 2);
    if (t == 0) {
      z.zoneType = 2;
      z.parameters[400] = Bits(a, 0, 2);
    } else if (t >= 2) {
      z.zoneType = 1;
      z.parameters = {{400, t}, {401, Bits(a, 0, 2)}, {405, Bits(a, 3, 1)}, {406, Bits(a, 2, 1)}};
    }
    // Read for every kind, including a zone of neither kind.
    z.parameters[410] = Bits(a, 6, 2);
    z.roundTheClock = Bits(b, 7, 1) == 1;
    if (p.panelType == 10) z.partition = Bits(b, 0, 7);
    p.zones.push_back(z);
  };
  // Zones 1..N at offsets 16..14+2N.
  for (int offset = 16; offset <= 14 + 2 * zones; offset += 2) zone(offset);
  if (p.panelType == 10)
    for (int g = 0; g <= 56; ++g) {
      // Each group at 64+8g holds four entries; the last (g = 56, offset 512) holds two, so the
      // zones run from 25 to 250 and end right before the mode byte at 516.
      const int s = 64 + 8 * g, entries = g == 56 ? 2 : 4;
      bool any = false;
      for (int i = 0; i < 2 * entries; ++i) any = any || image.at(s + i) != 0;
      // An all-zero group is skipped, so zones absent from the panel never appear in `zones`.
      if (any)
        for (int i = 0; i < entries; ++i) zone(s + 2 * i);
    }
  // Two bits per output: output 3 sits at bits 4-5 of the mode byte.
  for (int i = 1; i <= outputs; ++i) p.outputModes.push_back(Bits(image.at(modes), 2 * (i - 1), 2));
  const int parametrOfBit[] = {9, 8, 12, 17, 10, 13, 14};
  // Bit i of the byte after the modes maps to the panel parameter at position i.
  for (int bit = 0; bit < 7; ++bit) p.options[parametrOfBit[bit]] = Bits(image.at(modes + 1), bit, 1);
  // Type 8 gives entries at 144, 160 … 2176, 128 in all; type 10 gives 250 eight-byte entries from
  // 528.
  for (int e = keyStart; e <= keyLast - 7; e += keySize) {
    if (image.at(e + 7) == 0) continue;
    ReadKey k;
    // Numbered by place, not by any stored number, so gaps between filled entries keep their
    // numbers.
    k.number = (e - keyStart) / keySize + 1;
    k.identifier = "YY";
    // Bytes 6 down to 0 in upper-case hex after "YY".
    for (int j = 6; j >= 0; --j) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", image.at(e + j));
      k.identifier += hex;
    }
    // Byte 7 is both the filled flag and the key type; on type 10 it is also the partition.
    k.keyType = image.at(e + 7) == 126 ? 1 : 2;
    if (p.panelType == 10) k.partition = image.at(e + 7);
    // Bytes 8, 9 and 10 form a little-endian 24-bit mask.
    if (keySize == 16) k.zoneMask = image.at(e + 8) | image.at(e + 9) << 8 | image.at(e + 10) << 16;
    p.keys.push_back(k);
  }
  return p;
}

const ReadZone* Find(const ReadPanel& p, int number) {
  for (const ReadZone& z : p.zones)
    if (z.number == number) return &z;
  return nullptr;
}

class RoundTrip : public testing::SiteTest {
 protected:
  // A failed build is recorded but not stopped here.
  ReadPanel ReadImage(int command, int panel) {
    const auto r = Build(command, panel);
    EXPECT_TRUE(r.ok()) << r.error;
    return Read(AsReadBack(r.bytes));
  }
  // Every security and fire zone of the panel comes back with its type,
  // loop parameters and 24-hour flag (and, for type 10, its partition).
  void ExpectZones(const ReadPanel& read, int panel) {
    // The right join keeps zones with no partition; Nz turns their missing partition number into
    // 0.
    db::Recordset z = db().OpenRecordset(
        "SELECT ЗОНА.КОД_ЗОНЫ, НОМЕР_ЗОНЫ, КОД_ТЗ, КРУГЛОСУТОЧНАЯ, Nz(НОМЕР_РАЗДЕЛА, 0) FROM РАЗДЕЛ RIGHT JOIN ЗОНА "
        "ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=" +
        std::to_string(panel));
    for (; !z.Eof(); z.MoveNext()) {
      const int number = z[1].ToLong(), type = z[2].ToLong();
      SCOPED_TRACE("zone " + std::to_string(number));
      const ReadZone* r = Find(read, number);
      ASSERT_NE(r, nullptr);
      // Zones of other types are expected to read as neither kind, except on type 10, where
      // nothing is checked for them.
      if (type != 1 && type != 2) {
        if (read.panelType != 10) {
          EXPECT_EQ(r->zoneType, 0);
        }
        continue;
      }
      EXPECT_EQ(r->zoneType, type);
      EXPECT_EQ(r->roundTheClock, z[3].ToBool());
      if (read.panelType == 10) {
        EXPECT_EQ(r->partition, z[4].ToLong());
      }
      const int code = z[0].ToLong();
      const auto p = [&](int n) { return ParamOf("ЗОНА", "КОД_ЗОНЫ", code, n); };
      EXPECT_EQ(r->parameters.at(400), p(400));
      EXPECT_EQ(r->parameters.at(410), p(410));
      if (type == 1) {
        // Parameter 401 is expected to come back only when the loop type is 3, and as 0 otherwise.
        EXPECT_EQ(r->parameters.at(401), p(400) == 3 ? p(401) : 0);
        EXPECT_EQ(r->parameters.at(405), p(405));
        EXPECT_EQ(r->parameters.at(406), p(406));
      }
    }
  }
  // Decodes the parameter from the row's stored ДАННЫЕ bytes, using the offset from
  // GetParametrOffset and the type and size listed in Parametr.
  int ParamOf(const std::string& table, const std::string& id, int code, int parametr) {
    const db::Value image = One("SELECT ДАННЫЕ FROM " + table + " WHERE " + id + "=" + std::to_string(code));
    db::Recordset p =
        db().OpenRecordset("SELECT TypeValue, SizeValue FROM Parametr WHERE ParametrID=" + std::to_string(parametr));
    return model::ReadParametrValue(image.AsBytes(), model::GetParametrOffset(db(), parametr), p[0].ToLong(),
                                    p[1].ToLong())
        ->ToLong();
  }
  // Output modes by output number 1..count; a null mode counts as 0, as an empty pair of bits
  // would.
  std::vector<int> Modes(int panel, int count) {
    std::vector<int> out;
    for (int k = 1; k <= count; ++k) {
      const db::Value m = One("SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ПРИБОРА=" + std::to_string(panel) +
                              " AND НОМЕР_ВЫХОДА=" + std::to_string(k));
      out.push_back(m.IsNull() ? 0 : m.ToLong());
    }
    return out;
  }
};

TEST_F(RoundTrip, Type8) {
  const ReadPanel read = ReadImage(3, 8);
  EXPECT_EQ(read.panelType, 8);
  ExpectZones(read, 8);
  EXPECT_EQ(Find(read, 5)->zoneType, 0);  // the disabled zone is no fire zone
  EXPECT_EQ(read.outputModes, Modes(8, 4));
  EXPECT_EQ(read.options, (std::map<int, int>{{9, 1}, {8, 0}, {12, 1}, {17, 0}, {10, 0}, {13, 0}, {14, 1}}));
  ASSERT_EQ(read.keys.size(), 3u);  // 1, 2 and 5; 3 is blocked, 300 is virtual
  EXPECT_EQ(read.keys[0].number, 1);
  EXPECT_EQ(read.keys[0].identifier, "YY0000012345AB01");
  EXPECT_EQ(read.keys[0].keyType, 2);
  EXPECT_EQ(read.keys[0].zoneMask, 0b1);  // partition 1: zone 1
  EXPECT_EQ(read.keys[1].number, 2);
  EXPECT_EQ(read.keys[1].identifier, "YY2143FFFFFF0102");  // the password's pseudo key after its CRC pair
  EXPECT_EQ(read.keys[1].keyType, 1);
  EXPECT_EQ(read.keys[2].number, 5);
  EXPECT_EQ(read.keys[2].identifier, "YY000000000CDE01");
  EXPECT_EQ(read.keys[2].zoneMask, 0b11);  // partitions 1 and 2: zones 1 and 2
}

TEST_F(RoundTrip, Type9And14) {
  const ReadPanel nine = ReadImage(3, 9);
  EXPECT_EQ(nine.panelType, 9);
  EXPECT_EQ(nine.zones.size(), 24u);
  ExpectZones(nine, 9);
  EXPECT_TRUE(nine.keys.empty());

  const ReadPanel c5 = ReadImage(6, 14);
  EXPECT_EQ(c5.panelType, 14);
  EXPECT_EQ(c5.zones.size(), 5u);
  ExpectZones(c5, 14);
  EXPECT_EQ(c5.outputModes, Modes(14, 2));
  EXPECT_EQ(c5.options.at(10), 1);
  ASSERT_EQ(c5.keys.size(), 1u);
  EXPECT_EQ(c5.keys[0].identifier, "YY0000012345AB01");
  EXPECT_EQ(c5.keys[0].zoneMask, 0b1);
}

TEST_F(RoundTrip, Type10) {
  Bytes image = Build(4, 10).bytes;
  // After AsReadBack this byte becomes the signature's second character, so the image is read as
  // an "M3" signature.
  image[2] = '3';  // a version-3 display unit's signature reads the same way
  const ReadPanel read = Read(AsReadBack(image));
  EXPECT_EQ(read.panelType, 10);
  ExpectZones(read, 10);
  // Four outputs, each decoded from its two bits of the mode byte at 516.
  EXPECT_EQ(read.outputModes, (std::vector<int>{3, 1, 2, 0}));
  EXPECT_EQ(read.options, (std::map<int, int>{{9, 1}, {8, 0}, {12, 0}, {17, 0}, {10, 1}, {13, 1}, {14, 0}}));
  // Keys come back numbered by their place: 1 and 7 as 1 and 2; key 30 has
  // no partition and reads as an empty entry.
  ASSERT_EQ(read.keys.size(), 2u);
  EXPECT_EQ(read.keys[0].identifier, "YY2143FFFFFF0102");
  EXPECT_EQ(read.keys[0].keyType, 1);
  EXPECT_EQ(read.keys[1].number, 2);
  EXPECT_EQ(read.keys[1].identifier, "YY0000012345AB01");
  EXPECT_EQ(read.keys[1].partition, 2);
}

}  // namespace
}  // namespace vx::image
