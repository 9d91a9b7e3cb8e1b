// The address texts, the pool suffix and warning, the offline values, the
// octet-box filter and the write-log texts.
#include <gtest/gtest.h>

#include <set>

#include "macwriter/mac_address.h"
#include "macwriter/write_log.h"

namespace vx::macwriter {
namespace {

TEST(MacAddressText, ShownAddressPrefixAndSuffix) {
  const MacAddress mac = {0x02, 0xA7, 0xC3, 0x00, 0x01, 0x2F};
  EXPECT_EQ(ShownAddress(mac), QStringLiteral(" 02 A7 C3 00 01 2F"));
  EXPECT_EQ(PrefixText(mac), QStringLiteral("02A7C3"));
  EXPECT_EQ(SuffixNumber(mac), 0x012F);
  EXPECT_EQ(SuffixNumber({0, 0, 0, 0xFF, 0xF0, 0x01}), 0xFFF001);
  // Lower-case hex is taken, while "G" and an empty text both give 0 and a single digit stands
  // alone, so the six texts give 02 A7 C3 00 00 07.
  EXPECT_EQ(AddressFromOctetTexts({"02", "a7", "C3", "G", "", "7"}), (MacAddress{2, 0xA7, 0xC3, 0, 0, 7}));
}

// The warning starts at 95 % of 16777215 (0xFFFFFF), about 15938354.25, so 15938354 is the last
// identifier without it and 15938355 is the first with it.
TEST(MacAddressPool, SuffixAndWarningOfAnIdentifier) {
  struct Case {
    std::int64_t id;
    std::array<QString, 3> suffix;
    const char* percent;  // nullptr: no warning
  };
  // Each suffix is the identifier's three low bytes in upper-case hex; for example, 15938355 is
  // 0xF33333, giving F3 33 33.
  const Case cases[] = {
      {1, {"00", "00", "01"}, nullptr},        {0x012F, {"00", "01", "2F"}, nullptr},
      {15938354, {"F3", "33", "32"}, nullptr}, {15938355, {"F3", "33", "33"}, "95"},
      {16777215, {"FF", "FF", "FF"}, "100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SuffixTexts(c.id), c.suffix) << c.id;
    const auto warning = PoolWarning(c.id);
    if (!c.percent) {
      EXPECT_FALSE(warning) << c.id;
    } else {
      ASSERT_TRUE(warning) << c.id;
      EXPECT_EQ(*warning, QStringLiteral("Выделенный диапазон адресов израсходован на ") + c.percent +
                              QStringLiteral("%. Сообщите об этом в ОИТ."));
    }
  }
}

TEST(MacAddressOffline, DefaultAndRandomSuffixesLieInTheirRange) {
  EXPECT_EQ(OfflineDefaultSuffix(true), (std::array<QString, 3>{"00", "00", "01"}));
  EXPECT_EQ(OfflineDefaultSuffix(false), (std::array<QString, 3>{"FF", "F0", "01"}));
  for (bool office : {true, false}) {
    UnseededRandom random;
    std::set<QString> seen;
    for (int i = 0; i < 2000; ++i) {
      const auto s = OfflineRandomSuffix(office, random);
      const int value = (s[0] + s[1] + s[2]).toInt(nullptr, 16);
      // Office suffixes lie in 0x000000..0x000FFF and the others in 0xFFF000..0xFFFFFF, 4096
      // values each.
      const int low = office ? 0x000000 : 0xFFF000, high = office ? 0x000FFF : 0xFFFFFF;
      EXPECT_TRUE(value >= low && value <= high) << value;
      for (const QString& octet : s) EXPECT_EQ(octet.size(), 2);
      // The first octet is fixed within either range (00 or FF), so only the last two octets tell
      // draws apart; over 1000 distinct of 4096 in 2000 draws shows spread.
      seen.insert(s[1] + s[2]);
    }
    EXPECT_GT(seen.size(), 1000u);  // spread over the range, not stuck
  }
}

TEST(MacAddressOffline, EveryStartRepeatsTheSameSequence) {
  UnseededRandom first, second;
  EXPECT_NEAR(first.Next(), 0.7055475, 1e-7);  // the generator's first value
  // One value is drawn and dropped so both generators stand at the same place in their sequence.
  second.Next();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(first.Next(), second.Next());
  UnseededRandom a, b;
  EXPECT_EQ(OfflineRandomSuffix(false, a), OfflineRandomSuffix(false, b));
}

TEST(OctetFilter, HexLettersUpperCaseOtherCharactersZero) {
  const std::pair<const char*, const char*> cases[] = {
      {"g", "0"},   {"ab", "AB"}, {"x1x", "010"}, {"0f", "0F"}, {"7", "7"},   {"", ""},
      {"gA", "0A"}, {"ga", "0A"}, {"б1", "01"},   {"-a", "0A"}, {"FF", "FF"},
  };
  // Every character that is not hex becomes "0", even one outside ASCII, so the length is kept and
  // "б1" gives "01".
  for (auto [in, out] : cases) EXPECT_EQ(FilterOctetText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(WriteLogText, FileNameAndLine) {
  const QDateTime t(QDate(2011, 3, 5), QTime(9, 4, 7));
  // The name runs day, month, year, hour, minutes, seconds; an hour below ten has no leading zero,
  // so 9:04:07 gives "90407".
  EXPECT_EQ(WriteLogFileName(t), QStringLiteral("0503201190407.csv"));
  EXPECT_EQ(WriteLogFileName(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0))), QStringLiteral("31122026235900.csv"));
  EXPECT_EQ(WriteLogLine("02 A7 C3 00 01 2F", QStringLiteral("Ольмин-100"), t, "ivanov", "WS-07"),
            QStringLiteral("02 A7 C3 00 01 2F;Ольмин-100;05.03.2011 9:04:07;ivanov;WS-07"));
}

}  // namespace
}  // namespace vx::macwriter
