// The event-log file of a Меркан panel taken apart: records, tokens, the
// text's extent and size limit, the BCD time and the file's name.
#include <gtest/gtest.h>

#include "journals/device_log_file.h"
#include "platform/db/ole_date.h"

namespace vx::journals {
namespace {

using Failure = DeviceLogText::Failure;

// A record of the bytes given, each token followed by a blank, closed by LF.
QByteArray Record(std::initializer_list<int> bytes) {
  // Token 0 is always "0" here and Bytes drops it, so a case lists only the tokens after it.
  // Record({1, 2}) gives "0 1 2 \n", whose last token keeps its blank and so is read.
  QByteArray r = "0 ";
  for (int b : bytes) r += QByteArray::number(b) + ' ';
  return r + '\n';
}

// Token 0 of each record is skipped and the eleven values after it are compared. Tokens a line
// lacks read as 0, as {1, 2} coming back with nine trailing zeros shows.
std::vector<std::vector<int>> Bytes(const DeviceLogText& log) {
  std::vector<std::vector<int>> out;
  for (const DeviceLogRecord& r : log.records) out.emplace_back(r.bytes.begin() + 1, r.bytes.end());
  return out;
}

// Each case gives the records expected to survive and the failure reported. A failing record drops
// out while the records before it stay, as the empty-token case shows.
TEST(DeviceLogFile, RecordsAndTheirTokens) {
  struct Case {
    const char* name;
    QByteArray text;
    std::vector<std::vector<int>> records;
    Failure failure;
  } cases[] = {
      {"two records",
       Record({20, 5, 3, 0, 0, 21, 3, 21, 9, 5, 48}) + Record({1, 2}),
       {{20, 5, 3, 0, 0, 21, 3, 21, 9, 5, 48}, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
       Failure::None},
      {"tokens after the eleventh are ignored",
       Record({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 300, 400}),
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
       Failure::None},
      {"a last token without its blank is lost",
       "0 1 2 3 4 5 6 7 8 9 10 11\n",
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}},
       Failure::None},
      {"a last record without LF is not read",
       Record({1}) + "0 2 ",
       {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
       Failure::None},
      {"a blank line is a record of zeros", "\n", {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, Failure::None},
      {"CR LF: only the text before the first CR, which has no LF", "0 1 2 \r\n0 3 4 \r\n", {}, Failure::None},
      {"text before a CR in the middle", Record({7}) + "0 8 \r\n", {{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, Failure::None},
      {"an empty token fails its record, earlier ones stay",
       Record({1}) + "0 1  2 \n",
       {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
       Failure::BadToken},
      {"a byte above 255", "0 256 \n", {}, Failure::BadToken},
      {"leading zeros are read as the number",
       "0 0020 000000000255 0000 007 \n",
       {{20, 255, 0, 7, 0, 0, 0, 0, 0, 0, 0}},
       Failure::None},
      {"above 255 with leading zeros", "0 0256 \n", {}, Failure::BadToken},
      {"a number far beyond a byte", "0 99999999999999999999999 \n", {}, Failure::BadToken},
      {"a token that is no number", "0 1a \n", {}, Failure::BadToken},
      {"binary bytes", QByteArray("\x01 \xff\x00 \x7f\n", 7), {}, Failure::BadToken},
      {"binary bytes in token 0 and after the last blank",
       QByteArray("\x01\xff\x00 \x7f\n", 6),
       {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
       Failure::None},
      {"an empty file", "", {}, Failure::Empty},
  };
  // Records and failure are checked separately, so a parse that keeps earlier records and still
  // reports BadToken passes only if both match.
  for (const Case& c : cases) {
    const DeviceLogText log = ParseDeviceLog(c.text);
    EXPECT_EQ(Bytes(log), c.records) << c.name;
    EXPECT_EQ(log.failure, c.failure) << c.name;
  }
}

TEST(DeviceLogFile, TextLimitRefusesLongerTextsBeforeAndTheLongestAfterItsRecords) {
  // Whole records are stacked while one more still fits, then the gap up to kDeviceLogMaxText is
  // filled with 'x'. That tail has no LF and so is no record, and the text ends exactly at the
  // limit.
  const QByteArray record = Record({1, 2, 3});
  QByteArray limit = record;
  while (limit.size() + record.size() <= kDeviceLogMaxText) limit += record;
  limit += QByteArray(kDeviceLogMaxText - limit.size(), 'x');
  ASSERT_EQ(limit.size(), kDeviceLogMaxText);
  // Every record ends in one LF and the 'x' tail has none, so counting LFs gives the number of
  // records the parse must return.
  const qsizetype records = limit.count('\n');
  EXPECT_EQ(ParseDeviceLog(limit).failure, Failure::None);
  EXPECT_EQ(static_cast<qsizetype>(ParseDeviceLog(limit).records.size()), records);

  // One byte over the limit still reads the records, and the failure is TooLongAfter.
  const DeviceLogText one = ParseDeviceLog(limit + 'x');
  EXPECT_EQ(one.failure, Failure::TooLongAfter);
  EXPECT_EQ(static_cast<qsizetype>(one.records.size()), records);

  // Two bytes over are refused before any record is read, so the list stays empty.
  const DeviceLogText two = ParseDeviceLog(limit + "xx");
  EXPECT_EQ(two.failure, Failure::TooLongBefore);
  EXPECT_TRUE(two.records.empty());
  // The limit counts the text before the first CR only.
  EXPECT_EQ(ParseDeviceLog(limit + "\r" + QByteArray(100000, 'x')).failure, Failure::None);
  // Progress climbs to 100 with the last record at the end of the text.
  const DeviceLogText small = ParseDeviceLog(Record({1}) + Record({2}));
  // Record({1}) is "0 1 \n", five bytes of a ten-byte text, so the first record ends at 50 percent
  // and the second at 100.
  EXPECT_EQ(small.progress, (std::vector<int>{50, 100}));
}

TEST(DeviceLogFile, EventTimeFromBcdBytes) {
  struct Case {
    const char* name;
    std::array<int, 6> bcd;  // year, month, day, hour, minute, second
    db::DateParts when;      // year 1899 for the zero date
  } cases[] = {
      {"15 March 2015 09:05:30", {0x15, 0x03, 0x15, 0x09, 0x05, 0x30}, {2015, 3, 15, 9, 5, 30}},
      {"year 29 is 2029", {0x29, 0x12, 0x31, 0x23, 0x59, 0x59}, {2029, 12, 31, 23, 59, 59}},
      {"year 30 is 1930", {0x30, 0x01, 0x01, 0, 0, 0}, {1930, 1, 1, 0, 0, 0}},
      {"year 00 is 2000, a leap day", {0x00, 0x02, 0x29, 0, 0, 0}, {2000, 2, 29, 0, 0, 0}},
      {"a nibble above 9", {0x1A, 0x03, 0x15, 0, 0, 0}, {}},
      {"month 13", {0x15, 0x13, 0x01, 0, 0, 0}, {}},
      {"day 0", {0x15, 0x03, 0x00, 0, 0, 0}, {}},
      {"30 February", {0x15, 0x02, 0x30, 0, 0, 0}, {}},
      {"hour 24", {0x15, 0x03, 0x15, 0x24, 0, 0}, {}},
      {"second 60", {0x15, 0x03, 0x15, 0, 0, 0x60}, {}},
      {"all zero (a blank line)", {0, 0, 0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    // The six BCD bytes go into bytes 6 to 11, year first; the other bytes stay as a default
    // DeviceLogRecord has them.
    DeviceLogRecord r;
    for (int i = 0; i < 6; ++i)
      r.bytes[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>(c.bcd[static_cast<std::size_t>(i)]);
    // A valid reading maps years 00 to 29 to 2000 to 2029 and 30 upward to the 1900s, so 0x30
    // gives 1930. Each refused case, and the all-zero blank line, expects the OLE date of empty
    // DateParts, which the next check pins to 0.
    EXPECT_EQ(DeviceLogEventTime(r), db::ToOleDate(c.when)) << c.name;
  }
  EXPECT_EQ(db::ToOleDate({}), 0);
}

TEST(DeviceLogFile, NameGivesPanelAndDate) {
  struct Case {
    const char* name;
    QString path;
    bool ok;
    std::optional<std::int32_t> panel;
    QDate date;
  } cases[] = {
      {"panel and date", "/home/u/ID2_15.03.2015.txt", true, 2, QDate(2015, 3, 15)},
      {"another panel's code", "/x/ID777_01.12.2020.txt", true, 777, QDate(2020, 12, 1)},
      {"no ID: no panel, no date", "/x/log.txt", true, std::nullopt, QDate()},
      {"ID without an underscore", "/x/ID2.txt", true, std::nullopt, QDate()},
      {"letters between ID and the underscore", "/x/IDEAS_log.txt", false, std::nullopt, QDate()},
      {"a folder's ID and underscore say nothing", "/IDEAS/my_log.txt", true, std::nullopt, QDate()},
      {"a folder's ID before the file's", "/home/DAVID_K/ID2_15.03.2015.txt", true, 2, QDate(2015, 3, 15)},
      {"a folder named like a log", "/ID9_01.01.2020/log.txt", true, std::nullopt, QDate()},
      {"a name without folders", "ID3_02.01.2021.txt", true, 3, QDate(2021, 1, 2)},
      {"an empty code", "/x/ID_15.03.2015.txt", false, std::nullopt, QDate()},
      {"a date that is none", "/x/ID2_35.03.2015.txt", false, std::nullopt, QDate()},
      {"a short date", "/x/ID2_1.3.2015.txt", false, std::nullopt, QDate()},
  };
  // ok tells whether a name comes back at all. A file name without an ID prefix still returns one,
  // with no panel and a null date, while a broken ID prefix (empty code, bad or short date,
  // letters before the underscore) returns none. Only the last path segment counts, as the folder
  // cases show.
  for (const Case& c : cases) {
    const std::optional<DeviceLogName> name = ParseDeviceLogName(c.path);
    ASSERT_EQ(name.has_value(), c.ok) << c.name;
    // A refused name has no fields to compare.
    if (!name) continue;
    EXPECT_EQ(name->panelId, c.panel) << c.name;
    EXPECT_EQ(name->date, c.date) << c.name;
  }
}

}  // namespace
}  // namespace vx::journals
