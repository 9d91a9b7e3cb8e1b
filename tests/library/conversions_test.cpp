// The conversions of the configuration library, as tables of cases.
#include <gtest/gtest.h>

#include "library/conversions.h"
#include "platform/db/ole_date.h"

namespace vx::library {
namespace {

TEST(MakePinPseudoKey, SwapsPairsAndFillsToTenCharacters) {
  const std::pair<std::string, std::string> table[] = {
      {"", "PWFFFFFFFFFF0102"},          {"1234", "PW2143FFFFFF0102"},        {"12345", "PW2143F5FFFF0102"},
      {"123456789", "PW21436587F90102"}, {"1234567890", "PW2143658709F0102"},  // 17 characters: a long PIN is not cut
      {"abc", "PWbaFcFFFFFF0102"},                                             // the text is taken as it is
      {"ёж1", "PWжёF1FFFFFF0102"},                                             // by characters, not bytes
  };
  for (const auto& [pin, key] : table) EXPECT_EQ(MakePinPseudoKey(pin), key) << '"' << pin << '"';
  // A nine-digit PIN: 16 characters whose only F is the one of the last pair.
  const std::string nine = MakePinPseudoKey("123456789");
  EXPECT_EQ(nine.size(), 16u);
  EXPECT_EQ(nine.find('F'), nine.rfind('F'));
}

TEST(ParseHexByte, OneOrTwoHexDigitsElseZero) {
  const std::pair<std::string, int> table[] = {
      {"ff", 255}, {"FF", 255}, {"0A", 10}, {"a", 10}, {"7", 7},  {"10", 16},
      {"G1", 0},   {"1G", 0},   {"100", 0}, {"", 0},   {" 1", 0}, {"-1", 0},
  };
  for (const auto& [text, value] : table) EXPECT_EQ(ParseHexByte(text), value) << '"' << text << '"';
}

TEST(SetByteBit, SetsOnlyForTrueAndIgnoresBitsAboveSeven) {
  struct Case {
    std::uint8_t value, bit;
    std::int16_t state;
    std::uint8_t result;
  };
  const Case cases[] = {
      {0x00, 0, -1, 0x01}, {0x00, 7, -1, 0x80}, {0xFF, 3, 0, 0xF7},   {0xFF, 3, 1, 0xF7},
      {0x10, 4, -1, 0x10}, {0x5A, 8, -1, 0x5A}, {0x5A, 200, 0, 0x5A},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SetByteBit(c.value, c.bit, c.state), c.result) << int(c.value) << " bit " << int(c.bit);
  EXPECT_EQ(SetByteBit(std::uint8_t{0}, std::uint8_t{2}, true), 0x04);
  EXPECT_EQ(SetByteBit(std::uint8_t{0xFF}, std::uint8_t{2}, false), 0xFB);
}

TEST(BoolConversions, OnlyMinusOneIsTrueForBytesAndAnyNonZeroForLongs) {
  EXPECT_EQ(BoolToByte(std::int16_t{-1}), 1);
  EXPECT_EQ(BoolToByte(std::int16_t{1}), 0);
  EXPECT_EQ(BoolToByte(std::int16_t{0}), 0);
  EXPECT_EQ(BoolToByte(true), 1);
  EXPECT_EQ(BoolToByte(false), 0);
  for (std::int32_t v : {1, -1, 255, -70000}) EXPECT_TRUE(LongToBool(v)) << v;
  EXPECT_FALSE(LongToBool(0));
}

TEST(SecondsToText, MinutesWithThreeDigitsAndSecondsWithTwo) {
  const std::pair<std::int32_t, const char*> table[] = {
      {75, "001:15"}, {3600, "060:00"}, {60000, "1000:00"}, {0, "000:00"}, {59, "000:59"}, {-75, "-001:-15"},
  };
  for (const auto& [seconds, text] : table) EXPECT_EQ(SecondsToText(seconds), text) << seconds;
}

TEST(DateToText, NoLeadingZerosInEitherOrder) {
  const double march5 = vx::db::ToOleDate({2011, 3, 5, 9, 7, 5});
  EXPECT_EQ(DateToText(march5, true), "3/5/2011 9:7:5");
  EXPECT_EQ(DateToText(march5, false), "5.3.2011 9:7:5");
  const double newYear = vx::db::ToOleDate({2024, 12, 31, 23, 59, 59});
  EXPECT_EQ(DateToText(newYear, true), "12/31/2024 23:59:59");
  EXPECT_EQ(DateToText(vx::db::ToOleDate({2020, 1, 2, 0, 0, 0}), false), "2.1.2020 0:0:0");
}

}  // namespace
}  // namespace vx::library
