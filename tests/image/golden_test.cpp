// The image of every panel type of the fixture site, byte for byte. Each
// layout lists every byte that is not 0: its offset, what it means and its
// value; the signatures, check bytes, key records and the fixed image's
// offsets are the ones the panels expect, the rest follows data/README.md.
#include <gtest/gtest.h>

#include "image/site_fixture.h"

namespace vx::image {
namespace {

using testing::Expected;
using testing::ExpectLayout;
using testing::SiteTest;

// Adds only Built, which records a failed build as a test failure so each test can hand the bytes
// straight to ExpectLayout.
class Golden : public SiteTest {
 protected:
  // Builds command `command` for panel `panel` and key `key`, where 0 means no key. A failed build
  // is recorded with its error text, but its bytes are still returned, so the size check in
  // ExpectLayout then runs on them.
  std::vector<std::uint8_t> Built(int command, int panel, int key = 0) {
    const auto r = Build(command, panel, key);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.bytes;
  }
};

// Command 3 on panel 8 gives the 2193-byte image. Zone n's bytes A and B sit at 14 + 2n, so zone 5
// A is at 24. Key number n owns the 16-byte record at 144 + 16 * (n - 1), so key 5 starts at 208
// and blocked key 3 leaves a gap. Two-byte values go low byte first, for example 300 = 0x012C
// becomes 0x2C, 0x01.
TEST_F(Golden, Type8) {
  // Check byte over 16..223 (key 5 is the highest written): the bytes below
  // add up to 2154, 2154 mod 256 = 106, 255 - 106 = 149.
  ExpectLayout(Built(3, 8), 2193,
               {
                   {1, "signature '1'", 0x31},
                   {2, "signature '6'", 0x36},
                   {3, "entry delay 30 s", 30},
                   {4, "exit delay 45 s", 45},
                   {5, "siren 3 min", 3},
                   {9, "siren sound 1", 1},
                   {10, "alarm time 300 s, low", 0x2C},
                   {11, "alarm time, high", 0x01},
                   {12, "installer code 1234, low", 0xD2},
                   {13, "installer code, high", 0x04},
                   {16, "zone 1 A: 401=2 + 406 (4) + 16*400=3 (48) + 64*410=1", 118},
                   {17, "zone 1 B: partition 1", 1},
                   {18, "zone 2 A: fire, 400=2 + 64*410=2", 130},
                   {19, "zone 2 B: partition 2 + round the clock", 130},
                   {24, "zone 5 A: disabled zone, bits 4-5 = 1", 16},
                   {64, "output modes 1, 2, 3, 0", 1 + (2 << 2) + (3 << 4)},
                   {65, "options: 9 (1), 12 (4), 14 (64)", 69},
                   {66, "output 1 delay 10 s", 10},
                   {67, "output 1: inversion (1), on alarm (4)", 5},
                   {68, "output 1 duration 600 s, low", 0x58},
                   {69, "output 1 duration, high", 0x02},
                   {82, "zone 1 restore time 5 s", 5},
                   {106, "zone 1 options: auto arm", 1},
                   {107, "zone 2 options: break control", 2},
                   {143, "check byte", 149},
                   {144, "key 1 id byte 0 (family)", 0x01},
                   {145, "key 1 id byte 1", 0xAB},
                   {146, "key 1 id byte 2", 0x45},
                   {147, "key 1 id byte 3", 0x23},
                   {148, "key 1 id byte 4", 0x01},
                   {151, "key 1 partition 1", 1},
                   {152, "key 1 zone mask 1-8: zone 1", 1},
                   {155, "key 1 access level 7", 7},
                   {156, "key 1 may arm and disarm", 1},
                   {160, "key 2 (password 1234) id byte 0", 0x02},
                   {161, "key 2 id byte 1", 0x01},
                   {162, "key 2 id byte 2", 0xFF},
                   {163, "key 2 id byte 3", 0xFF},
                   {164, "key 2 id byte 4", 0xFF},
                   {165, "key 2 id byte 5", 0x43},
                   {166, "key 2 id byte 6", 0x21},
                   {167, "key 2: general key", 126},
                   // key 3 is blocked: its record 176..191 stays empty
                   {208, "key 5 id byte 0", 0x01},
                   {209, "key 5 id byte 1", 0xDE},
                   {210, "key 5 id byte 2", 0x0C},
                   {215, "key 5 partition 1 (the lower of 1 and 2)", 1},
                   {216, "key 5 zone mask 1-8: zones 1 and 2", 3},
                   // key 300 is virtual: never written
               });
}

// Panel 9 has no keys, so the checked range ends at 142, just below the check byte. The only
// nonzero data byte is zone 24 A at 14 + 2 * 24 = 62.
TEST_F(Golden, Type9) {
  ExpectLayout(Built(3, 9), 2193,
               {
                   {1, "signature '2'", 0x32},
                   {2, "signature '4'", 0x34},
                   {62, "zone 24 A: security, 400=2 in bits 4-5", 32},
                   {143, "check byte over 16..142 (no keys): 255 - 32", 223},
               });
}

// Command 6 builds the 1169-byte image of panel 14. It uses the same line offsets, check byte at
// 143 and 16-byte key records at 144 as panel 8, but its outputs start at 32. Only key 1 is
// written, so the checked range ends at 144 + 16 - 1 = 159.
TEST_F(Golden, Type14) {
  // Check byte over 16..159 (key 1): 49 + 1 + 193 + 2 + 16 + 20 + 279 = 560,
  // 560 mod 256 = 48, 255 - 48 = 207.
  ExpectLayout(Built(6, 14), 1169,
               {
                   {1, "signature 'C'", 0x43},
                   {2, "signature '5'", 0x35},
                   {16, "zone 1 A: 401=1 + 16*3", 49},
                   {17, "zone 1 B: partition 1", 1},
                   {24, "zone 5 A: fire, 400=1 + 64*410=3", 193},
                   {32, "output 1 mode 2", 2},
                   {33, "options: 10 (16)", 16},
                   {34, "output 1 delay 20 s", 20},
                   {143, "check byte", 207},
                   {144, "key 1 id byte 0", 0x01},
                   {145, "key 1 id byte 1", 0xAB},
                   {146, "key 1 id byte 2", 0x45},
                   {147, "key 1 id byte 3", 0x23},
                   {148, "key 1 id byte 4", 0x01},
                   {151, "key 1 partition 1", 1},
                   {152, "key 1 zone mask: zone 1", 1},
               });
}

// Nothing is configured for these panels. The signature bytes lie below 16, outside the checked
// range, so the sum is 0 and the check byte is 255 - 0 = 255.
TEST_F(Golden, Types13_15_16) {
  struct Case {
    int type;
    char second;
  };
  for (const Case& c : {Case{13, '3'}, Case{15, '6'}, Case{16, '8'}}) {
    // Tags any failure with the panel type, since the loop runs one layout check per type.
    SCOPED_TRACE(c.type);
    ExpectLayout(Built(6, c.type), 1169,
                 {{1, "signature 'C'", 'C'},
                  {2, "signature digit", static_cast<std::uint8_t>(c.second)},
                  {143, "check byte of an empty image", 255}});
  }
}

// Command 4 builds panel 10's 2529-byte fixed image. Its check byte sits at 527, and the 8-byte
// key entries start right after it at 528. Unlike panel 8, entries follow one another instead of
// being placed by key number: keys 1, 7 and 30 take the first three slots and blocked key 40 takes
// none.
TEST_F(Golden, Type10FixedImage) {
  // Check byte over 16..2528 without 527: lines 577, modes and options 88,
  // keys 994 + 279 + 251 = 2189 in all; 2189 mod 256 = 141, 255 - 141 = 114.
  ExpectLayout(Built(4, 10), 2529,
               {
                   {1, "'M'", 0x4D},
                   {2, "'D' for type 10", 0x44},
                   {16, "line 1 A: 401=1 + 405 (8) + 16*3", 57},
                   {17, "line 1 B: partition 1", 1},
                   {18, "line 2 A: fire 400=2 + 64*410=1", 66},
                   {19, "line 2 B: partition 2 + round the clock", 130},
                   // line 3 is an access line: both bytes 0
                   {64, "line 25 A: 406 (4) + 16*400=2; 401 ignored", 36},
                   {72, "line 29 A: relay 525=5 + 8*524=3 + 128 (523=3)", 157},
                   {73, "line 29 B: partition 2 + 128 (523>1)", 130},
                   {516, "modes: output 1 = 3, output 2 mode 1 (4), output 3 mode 2 (32)", 39},
                   {517, "options: 9 (1), 10 (16), 13 (32)", 49},
                   {527, "check byte", 114},
                   {528, "key 1 (password) byte 0", 0x02},
                   {529, "key 1 byte 1", 0x01},
                   {530, "key 1 byte 2", 0xFF},
                   {531, "key 1 byte 3", 0xFF},
                   {532, "key 1 byte 4", 0xFF},
                   {533, "key 1 byte 5", 0x43},
                   {534, "key 1 byte 6", 0x21},
                   {535, "key 1: general key", 126},
                   {536, "key 7 byte 0", 0x01},
                   {537, "key 7 byte 1", 0xAB},
                   {538, "key 7 byte 2", 0x45},
                   {539, "key 7 byte 3", 0x23},
                   {540, "key 7 byte 4", 0x01},
                   {543, "key 7: partition 2", 2},
                   {544, "key 30 byte 0", 0x0A},
                   {550, "key 30 byte 6", 0xF1},
                   // key 30 has no partition: entry byte 7 is 0; key 40 is blocked
               });
}

// Same 2529-byte offsets as panel 10, with 'G' as the second signature byte. Its only data bytes,
// 1 and 128, sum to 129.
TEST_F(Golden, Type22FixedImage) {
  ExpectLayout(Built(4, 22), 2529,
               {{1, "'M'", 0x4D},
                {2, "'G' for type 22", 0x47},
                {16, "line 1 A: fire 400=1", 1},
                {17, "line 1 B: round the clock", 128},
                {527, "check byte: 255 - 129", 126}});
}

// Panel 11 builds command bodies instead of whole images. Each body starts with its command code:
// for the 5000-range ids the code is the id minus 5000 (5044 gives 44), while id 46 keeps 46.
TEST_F(Golden, Type11Bodies) {
  // The identifier has to be in the panel row before the build. Command 44's body then carries its
  // three low bytes, low first, and the last byte 21 stays 0.
  Exec("UPDATE ПРИБОР SET ИДЕНТИФИКАТОР=1234567 WHERE КОД_ПРИБОРА=11");
  ExpectLayout(Built(5044, 11), 22,
               {{0, "command 44", 44},
                {1, "mode 2", 2},
                {2, "entry delay", 10},
                {3, "exit delay", 20},
                {4, "siren", 1},
                {8, "siren sound 1", 1},
                {9, "options: 9 (1), 12 (4)", 5},
                {10, "alarm time 60 s", 60},
                {16, "notification delay 30 s", 30},
                {18, "identifier 1234567 = 0x0012D687, low byte", 0x87},
                {19, "identifier", 0xD6},
                {20, "identifier", 0x12}});
  // Command 119 packs the two line bytes of zone n at 2n - 1 and 2n, so zone 3 A is at 5. Restore
  // times start at 9 and zone options at 13.
  ExpectLayout(Built(5119, 11), 17,
               {{0, "command 119", 119},
                {1, "zone 1 A: 401=3 + 16*3 + 64*410=2", 179},
                {2, "zone 1 B: partition 1", 1},
                {4, "zone 2 B: partition 1 + round the clock", 129},
                {5, "zone 3 A: access line, bits 4-5 = 1", 16},
                {9, "zone 1 restore time 10 s", 10},
                {13, "zone 1 options: siren", 4}});
  // Command 54: output 1's duration is a low/high pair, 300 = 0x012C; relay 1's scenario and time
  // follow, then output 2's mode at 7.
  ExpectLayout(Built(5054, 11), 13,
               {{0, "command 54", 54},
                {2, "output 1 delay 5 s", 5},
                {3, "output 1 duration 300 s, low", 0x2C},
                {4, "output 1 duration, high", 0x01},
                {5, "relay 1 scenario 2", 2},
                {6, "relay 1 time 7", 7},
                {7, "output 2 mode 1", 1}});
  // Key 1 of a panel of version 4: identifier bytes 1-3 only.
  ExpectLayout(Built(46, 11, 11201), 15,
               {{0, "command 46", 46},
                {1, "access byte: may arm and disarm (bit 2)", 4},
                {3, "id byte 1", 0xAB},
                {4, "id byte 2", 0x45},
                {5, "id byte 3", 0x23},
                {9, "key number 1", 1},
                {11, "key type 2", 2},
                {12, "partition 1", 1},
                {13, "access level number 3", 3},
                {14, "access level 4", 4}});
  // The access key: exit reader 2 allowed (bit 1), card collector on reader 2 (bit 7).
  ExpectLayout(Built(46, 11, 11202), 15,
               {{0, "command 46", 46},
                {1, "access byte: bits 1 and 7", 130},
                {2, "password id byte 0", 0x02},
                {3, "id byte 1", 0x01},
                {4, "id byte 2", 0xFF},
                {5, "id byte 3", 0xFF},
                {6, "id byte 4", 0xFF},
                {7, "id byte 5", 0x43},
                {8, "id byte 6", 0x21},
                {9, "key number 2000, low", 0xD0},
                {10, "key number, high", 0x07},
                {11, "key type 3", 3},
                {12, "access point 5", 5}});
  // Commands whose bodies for this panel hold nothing but their code, with each body's size and
  // code byte. 5021 is three bytes long; its two bytes after the code are 0 in this fixture.
  struct Short {
    int command;
    std::size_t size;
    std::uint8_t code;
  };
  for (const Short& s :
       {Short{5200, 1, 200}, Short{5120, 1, 120}, Short{5129, 1, 129}, Short{5049, 1, 49}, Short{5067, 1, 67},
        Short{5070, 1, 70}, Short{5022, 1, 22}, Short{5021, 3, 21}, Short{5038, 1, 38}}) {
    SCOPED_TRACE(s.command);
    ExpectLayout(Built(s.command, 11), s.size, {{0, "command code", s.code}});
  }
}

// Panel 17 uses the 7000 range, where the code byte is the id minus 7000. Commands 2 and 9 share
// the same leading layout (mode, entry delay, options, logic, zone 1) and differ in length, 26
// against 32 bytes.
TEST_F(Golden, Type17Bodies) {
  for (int command : {7002, 7009}) {
    SCOPED_TRACE(command);
    ExpectLayout(Built(command, 17), command == 7002 ? 26 : 32,
                 {{0, "command code", static_cast<std::uint8_t>(command - 7000)},
                  {1, "mode 1", 1},
                  {2, "entry delay 15 s", 15},
                  {7, "options: 13 (32)", 32},
                  {8, "ППУ logic 1", 1},
                  {10, "zone 1 A: 16*3", 48},
                  {11, "zone 1 B: partition 1", 1}});
  }
  ExpectLayout(Built(7008, 17), 20, {{0, "command 8", 8}, {4, "output 1 mode 2", 2}, {5, "output 1 delay 4 s", 4}});
  struct Short {
    int command;
    std::size_t size;
  };
  // In these bodies the code is the only nonzero byte, at lengths 4, 4, 8 and 10.
  for (const Short& s : {Short{7001, 4}, Short{7003, 4}, Short{7004, 8}, Short{7006, 10}}) {
    SCOPED_TRACE(s.command);
    ExpectLayout(Built(s.command, 17), s.size, {{0, "command code", static_cast<std::uint8_t>(s.command - 7000)}});
  }
}

// Checks the export command table family by family (ArrayID): every listed number must have a row.
// For families 5 and 7, the body built directly must also start with its number and fit its frame.
// Last, command 46 must build for a key of panels 8, 10 and 14.
TEST_F(Golden, EveryCommandTheExchangesSendHasItsRow) {
  struct Family {
    int arrayId;
    std::vector<int> numbers;
  };
  // Family 5 holds the panel 11 numbers from Type11Bodies and family 7 those of panel 17. Families
  // 3, 4 and 6 each hold one whole-image command.
  for (const Family& f : {Family{5, {200, 120, 129, 44, 119, 54, 46, 49, 67, 70, 22, 21, 38}},
                          Family{7, {1, 2, 3, 4, 6, 8, 9}}, Family{3, {3}}, Family{4, {4}}, Family{6, {6}}}) {
    for (int n : f.numbers) {
      const db::Value id = One("SELECT CommandID FROM ExportCommand WHERE ArrayID=" + std::to_string(f.arrayId) +
                               " AND CommandNum=" + std::to_string(n));
      // A missing row stops the test here, with the family and number in the message.
      ASSERT_FALSE(id.IsNull()) << "family " << f.arrayId << " command " << n;
      // These numbers must have CommandID equal to the number itself, matching the ids 3, 4, 6 and
      // 46 passed to Build above. Family 7 is left out because its numbers 3, 4 and 6 are built
      // with ids 7003, 7004 and 7006.
      if (f.arrayId != 7 && (n == 3 || n == 4 || n == 6 || n == 46)) {
        EXPECT_EQ(id.ToLong(), n);
      }
      // Each COM body starts with its code and fits a frame (230 bytes for type 11, 252 for 17).
      if (f.arrayId == 5 || f.arrayId == 7) {
        // Builds without the fixture's Build, with panel 11 for family 5 or panel 17 for family 7,
        // and no key.
        const auto body = library::BuildCommandBody(f.arrayId, n, {f.arrayId == 5 ? 11 : 17, 0});
        ASSERT_TRUE(body.ok()) << body.error;
        EXPECT_EQ(body.bytes.at(0), n);
        EXPECT_LE(body.bytes.size(), f.arrayId == 5 ? 230u : 252u);
      }
    }
  }
  // Command 46 builds for a key of any panel type.
  for (int panel : {8, 10, 14}) {
    // Takes the panel's lowest key code as the key to build for.
    const int key = One("SELECT Min(КОД_КЛЮЧА) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=" + std::to_string(panel)).ToLong();
    const auto r = Build(46, panel, key);
    ASSERT_TRUE(r.ok()) << panel << ": " << r.error;
    EXPECT_EQ(r.bytes.at(0), 46);
  }
}

}  // namespace
}  // namespace vx::image
