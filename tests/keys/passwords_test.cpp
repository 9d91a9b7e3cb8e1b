// Passwords and the identifier checks against the keys table.
#include <gtest/gtest.h>

#include <deque>

#include "keys/passwords.h"
#include "keys_fixture.h"
#include "platform/db/recordset.h"

namespace vx::keys {
namespace {

using testing::KeysDbTest;

TEST(CleanPasswordText, KeepsTheDigitsOfTheFirstSevenCharacters) {
  struct Case {
    const char* typed;
    const char* clean;
  };
  // Separators such as -, +, comma, dot and space are removed before the cut to seven characters,
  // and letters after it. So 12-34-56-78-9 becomes 123456789 and then 1234567.
  const Case cases[] = {
      {"1234", "1234"},
      {"12-34", "1234"},
      {"1+2,3.4-5", "12345"},
      {" 123 ", "123"},
      {"123456789", "1234567"},
      {"12-34-56-78-9", "1234567"},
      {"a1b2c3", "123"},
      {"12ab345678", "12345"},  // cut to "12ab345" before the letters go
      {"абв12", "12"},
      {"12 34", "1234"},
      {"abc", ""},
      {"", ""},
      {"---", ""},
      {"0012", "0012"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanPasswordText(c.typed), c.clean) << c.typed;
  struct Value {
    const char* typed;
    std::int32_t value;
  };
  // A typed value below 1000 gives 0, leading zeros included, so 0000999 is 0 and 0001000 is 1000.
  for (const Value v : {Value{"999", 0}, Value{"1000", 1000}, Value{"0001000", 1000}, Value{"0000999", 0},
                        Value{"9999999", 9999999}, Value{"x", 0}})
    EXPECT_EQ(TypedPasswordValue(v.typed), v.value) << v.typed;
}

TEST_F(KeysDbTest, IdentifierChecksCompareTheRightFourteenCharacters) {
  struct Case {
    int panel;
    const char* id;
    bool onPanel;
    bool anywhere;
  };
  // Matching compares the last fourteen characters, so 5F00000000AB010C and 0000000000AB010C match
  // while a changed last digit does not. 43210 does not match 4321.
  const Case cases[] = {
      {1, "5F00000000AB010C", true, true},
      {1, "0000000000AB010C", true, true},   // differs only in the CRC digits
      {2, "5F00000000AB010C", false, true},  // a match on another panel
      {1, "XX00123456789A01", true, true},
      {3, "XX00123456789A01", false, true},
      {1, "5F00000000AB010D", false, false},
      {1, "4321", true, true},
      {1, "43210", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PanelHasKey(db(), c.panel, c.id), c.onPanel) << c.panel << " " << c.id;
    EXPECT_EQ(KeyRegistered(db(), c.id), c.anywhere) << c.id;
  }
  EXPECT_FALSE(PanelHasKey(db(), 1, "x' OR '1'='1")) << "an identifier is a value, never SQL";
}

TEST_F(KeysDbTest, VirtualKeysAreNumberedAbove255AndRefusedWhenInUse) {
  // Panel 1's keys are numbered 1, 2, 5 and 6, so its numbering starts at 256. Panel 2 holds key
  // 300, so its next number is 301.
  EXPECT_EQ(VirtualKeyNumber(db(), 1, "1100000000AA0101"), 256) << "a panel without keys above 255";
  EXPECT_EQ(VirtualKeyNumber(db(), 2, "1100000000AA0101"), 301);
  EXPECT_EQ(VirtualKeyNumber(db(), 3, "5F00000000AB010C"), std::nullopt) << "stored on another panel";
  EXPECT_EQ(VirtualKeyNumber(db(), 1, "0000000000AB010C"), 256) << "the whole identifier is compared here";
}

TEST_F(KeysDbTest, PasswordsOfAPanelAreListedWithTheirOwners) {
  const auto entries = PanelPasswords(db(), 1);
  ASSERT_EQ(entries.size(), 2u);
  // Each entry is the identifier in angle brackets, a dash, then the surname and two initials with
  // dots. Keys 10 and 11 on panel 1 are not listed.
  EXPECT_EQ(entries[0].text, "<4321> - Иванов И. И.");
  EXPECT_EQ(entries[0].keyCode, 12);
  EXPECT_EQ(entries[1].text, "<77777> -  . .") << "an owner missing leaves the name parts empty";
  EXPECT_TRUE(PanelPasswords(db(), 0).empty());
  // The password value 4321 finds key number 5 on panel 1 and nothing on panel 2.
  EXPECT_EQ(PanelPasswordNumber(db(), 1, 4321), 5);
  EXPECT_EQ(PanelPasswordNumber(db(), 2, 4321), std::nullopt);
  const auto key = ReadPasswordKey(db(), 12, 1);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->number, 5);
  EXPECT_EQ(key->identifier, "4321");
}

TEST_F(KeysDbTest, GeneratedPasswordsAreNewInRange) {
  AddKey(20, 1, 3, 7, "127", 0);
  AddKey(21, 1, 3, 8, "10000009", 0);
  // The first two draws give taken values (127 on another panel, the top
  // of the range), the third a free one.
  std::deque<float> draws = {0.0f, 1.0f - 1e-8f, 0.5f};
  // The value is r × 9999882 + 127, rounded. A draw of 0.0 gives 127, and the top draw rounds to
  // 1.0f in float and gives 10000009. A draw of 0.5 gives 4999941 + 127 = 5000068.
  const std::int32_t v = GeneratePassword(db(), [&] {
    const float r = draws.front();
    draws.pop_front();
    return r;
  });
  // Every draw was used, so a taken value leads to a fresh draw rather than ending the search.
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(v, static_cast<std::int32_t>(std::nearbyint(0.5 * 9999882 + 127)));
}

TEST_F(KeysDbTest, TheIdentifierReadIsBoundIntoEveryMatchingKey) {
  // Keys 15 and 16 share the identifier's last fourteen characters, across both sites, so both
  // take the full identifier and the count is 2. Key 11 stays as it was.
  EXPECT_EQ(BindKeyIdentifier(db(), "99000000EE0F0101"), 2);
  EXPECT_EQ(Identifier(15), "99000000EE0F0101");
  EXPECT_EQ(Identifier(16), "99000000EE0F0101");
  EXPECT_EQ(Identifier(11), "XX00123456789A01");
}

}  // namespace
}  // namespace vx::keys
