// Decoding one event of a panel's log into the row of the log window: event
// texts, zones with their partitions, readers by the panel's mode, keys
// named from the administrator journal, temperatures, and what a failing
// lookup or a short reply leaves.
#include <gtest/gtest.h>

#include "library/journal.h"
#include "links/link_fixture.h"
#include "links/log_events.h"
#include "links/log_record.h"
#include "platform/db/ole_date.h"

namespace vx::links::testing {
namespace {

// 1 March 2026, 12:00 (made on use: no static order to depend on).
double EventDate() { return db::ToOleDate({2026, 3, 1, 12, 0, 0}); }

// A type-11 event record: answer 20, code, the parameter word, the second
// word, the date.
Bytes Olmin(int code, int param = 0, int word = 0) {
  // These are the 39 bytes of the record: 20 at byte 22, the code at 23, param and word
  // little-endian at 24 to 27, and the date from 28. DecodeLogEvent gets its date as a separate
  // argument.
  Bytes b(39, 0);
  b[22] = 20;
  b[23] = static_cast<std::uint8_t>(code);
  b[24] = static_cast<std::uint8_t>(param);
  b[25] = static_cast<std::uint8_t>(param >> 8);
  b[26] = static_cast<std::uint8_t>(word);
  b[27] = static_cast<std::uint8_t>(word >> 8);
  const std::uint8_t date[] = {26, 3, 1, 12, 0, 0};
  std::copy(std::begin(date), std::end(date), b.begin() + 28);
  return b;
}

// The 14-byte type-17 record: length 14, answer 132, the event code at byte 2, the zone at byte 3,
// and a zeroed date.
Bytes Peltan(int code, int zone) {
  Bytes b(14, 0);
  b[0] = 14;
  b[1] = 132;
  b[2] = static_cast<std::uint8_t>(code);
  b[3] = static_cast<std::uint8_t>(zone);
  return b;
}

class LogEvents : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (HasFatalFailure()) return;
    // Panel 31 (mode 5): zone 1 in partition 3 "Склад", zone 2 a fire zone
    // without a partition, zone 5 in partition 4; access point 7 "Вход1"
    // with reader 2 (entry); key 12. Panel 32 has a key 12 of its own, panel
    // 311 a key 78.
    for (int panel : {31, 32, 311})
      db().Execute(
          "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, РЕЖИМ) VALUES (?, 2, 11, ?, 5)",
          {db::Value(panel), db::Value(panel)});
    // Partition 302 (number 4) has an empty name, and 307 is of type 2, the access point. Zone 4
    // also sits in 302, zone 2 has partition 0, and zone 5 is of zone type 5.
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
        "VALUES (301, 2, 31, 1, 3, 'Склад')");
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
        "VALUES (302, 2, 31, 1, 4, '')");
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
        "VALUES (307, 2, 31, 2, 7, 'Вход1')");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (311, 2, 31, "
        "301, 1, 1)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (312, 2, 31, 0, "
        "2, 2)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (314, 2, 31, "
        "302, 1, 4)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (315, 2, 31, "
        "302, 5, 5)");
    Exec(
        "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_СЧИТЫВАТЕЛЯ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) VALUES (321, 31, 307, "
        "2, 1)");
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (331, 2, 31, 2, "
        "12)");
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (332, 2, 32, 2, "
        "12)");
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (338, 2, 31, 2, "
        "78)");
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (339, 2, 311, "
        "2, 78)");
    // The journal, written by its writer: panel 31's key 12 before the event
    // and, with another code, after it; panel 32's key 12 before it; panel
    // 31's key 78 made and deleted before it; panel 311's key 78 after that.
    auto journal = [this](model::JournalOperation op, std::int32_t key, const char* identifier, double date) {
      // The identifier is put on the key row before the writer runs. E is then moved to the given
      // date, so each record is dated where the test wants it against the 1 March event.
      db().Execute("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР=? WHERE КОД_КЛЮЧА=?", {db::Value(identifier), db::Value(key)});
      library::AddJournalRecord(op, key, model::cls::Key, "");
      db().Execute("UPDATE Journal SET E=? WHERE A=(SELECT Max(A) FROM Journal)", {db::Value::Date(date)});
    };
    using Op = model::JournalOperation;
    journal(Op::Created, 331, "0000000000C0FFEE", db::ToOleDate({2026, 1, 1, 0, 0, 0}));
    journal(Op::Changed, 331, "0000000000BEEF12", db::ToOleDate({2026, 4, 1, 0, 0, 0}));
    journal(Op::Created, 332, "00000000000AB332", db::ToOleDate({2026, 2, 1, 0, 0, 0}));
    journal(Op::Created, 338, "0000000000007878", db::ToOleDate({2026, 1, 15, 0, 0, 0}));
    journal(Op::Deleted, 338, "0000000000007878", db::ToOleDate({2026, 2, 1, 0, 0, 0}));
    // Row 338 is gone from КЛЮЧИ, so key 78 of panel 31 can be named only from its journal
    // records.
    Exec("DELETE FROM КЛЮЧИ WHERE КОД_КЛЮЧА=338");
    journal(Op::Created, 339, "0000000000003390", db::ToOleDate({2026, 2, 2, 0, 0, 0}));
    // A text in another form (no number stated): never a key's name.
    Exec(
        "INSERT INTO Journal (B, C, D, E, F, G) VALUES (1, 331, 7, #2/3/2026#, 'C022C0231C07331', 'Ключ 0012 Иванов')");
  }
  void Exec(const std::string& sql) { db().Execute(sql); }
};

// Key 12 of panel 31 is named by the record before 1 March, not by the April change. A key with no
// record shows its number as 0077. In the four-zone case zone 3 has no row but still shows, and
// the partition cell holds the last zone's partition, 004, without quotes because its name is
// empty. The temperature is the word minus 273: 263 gives -10 and 300 gives 27. Param 0x0100 gives
// a fall and 0 gives a rise.
TEST_F(LogEvents, Type11RowsByEventKind) {
  struct Case {
    const char* what;
    Bytes reply;
    std::int32_t panel;
    LogRow row;  // without number and date
  };
  const Case cases[] = {
      {"zone 1 of a named partition, a journalled key",
       Olmin(1, 0x0001, 12),
       31,
       {{}, {}, "Постановка на охрану", "003 'Склад'", "001 Охр", "12, 0000000000C0FFEE"}},
      {"a fire zone alarm", Olmin(3, 0x0202), 31, {{}, {}, "Пожар", {}, "002 Пож", {}}},
      {"four zones, only the last with a partition",
       Olmin(2, 0x000F, 0),
       31,
       {{}, {}, "Снятие с охраны", "004", "001 Охр002 Охр003 Охр004 Охр", {}}},
      {"a fall of temperature",
       Olmin(23, 0x0100, 263),
       31,
       {{}, {}, "Понижение температуры (-10*C) ниже порогового значения", "004", "005 Температурный датчик", {}}},
      {"a rise of temperature",
       Olmin(23, 0, 300),
       31,
       {{}, {}, "Превышение температуры (27*C) выше порогового значения", "004", "005 Температурный датчик", {}}},
      {"an entry through a turnstile", Olmin(14, 2), 31, {{}, {}, "Вход", " Турникет  'Вход1'", {}, {}}},
      {"a reader the database does not know", Olmin(14, 3), 31, {{}, {}, "Проход", "003", {}, {}}},
      {"the second lock", Olmin(49), 31, {{}, {}, "Выключение реле", {}, "ЗАМ2", {}}},
      {"a code without a row", Olmin(200, 0x0001), 31, {{}, {}, {}, {}, {}, {}}},
      {"the other panel's key of the same number",
       Olmin(1, 0, 12),
       32,
       {{}, {}, "Постановка на охрану", {}, {}, "12, 00000000000AB332"}},
      {"a key with no record", Olmin(2, 0, 77), 31, {{}, {}, "Снятие с охраны", {}, {}, "0077"}},
      {"a key deleted since, named by this very panel's row",
       Olmin(2, 0, 78),
       31,
       {{}, {}, "Снятие с охраны", {}, {}, "78, 0000000000007878"}},
      {"key 0 names nobody", Olmin(1, 0, 0), 31, {{}, {}, "Постановка на охрану", {}, {}, {}}},
      {"no panel record", Olmin(14, 2), 0, {{}, {}, "Проход", "002", {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogRow expected = c.row;
    expected.number = QStringLiteral("5");
    expected.date = QStringLiteral("01.03.2026 12:00:00");
    // A new LogKeyNames for each case, so nothing found in one case can name a key in the next.
    LogKeyNames keys;
    // The row number 5 and the date come from these arguments, and the code is the record's byte
    // 23.
    const LogRow row = DecodeLogEvent(c.reply, 11, c.panel, 5, c.reply[23], EventDate(), keys);
    EXPECT_EQ(row, expected) << "event '" << row.event.toStdString() << "' partition '" << row.partition.toStdString()
                             << "' zone '" << row.zone.toStdString() << "' key '" << row.key.toStdString() << "' "
                             << row.date.toStdString();
  }
}

// Mode 0 and a Null access-point name both leave the partition empty. Modes 3 to 5 show no number,
// and modes 1 and 2 place the quotes and spaces differently. The record's word is 0, so no key
// lookup comes in while keys is shared across cases.
TEST_F(LogEvents, AReaderIsNamedByThePanelsMode) {
  struct Case {
    int mode;
    const char* name;  // the access point's name; nullptr: Null, which ends the decoding
    QString partition;
  };
  const Case cases[] = {
      {1, "Вход1", QStringLiteral("001 ТД 'Вход1 '")},
      {1, "", QStringLiteral("001 ТД ")},
      {2, "Вход1", QStringLiteral("007 ТД  'Вход1'")},
      {3, "Вход1", QStringLiteral(" Шлюз 'Вход1'")},
      {4, "Вход1", QStringLiteral(" Пункт прохода  'Вход1'")},
      {5, "", QStringLiteral(" Турникет ")},
      {0, "Вход1", QString()},
      {5, nullptr, QString()},
  };
  LogKeyNames keys;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    db().Execute("UPDATE ПРИБОР SET РЕЖИМ=? WHERE КОД_ПРИБОРА=31", {db::Value(c.mode)});
    db().Execute("UPDATE РАЗДЕЛ SET НАИМЕНОВАНИЕ=? WHERE КОД_РАЗДЕЛА=307", {c.name ? db::Value(c.name) : db::Value()});
    EXPECT_EQ(DecodeLogEvent(Olmin(33, 2), 11, 31, 1, 33, EventDate(), keys).partition, c.partition);
  }
}

// In the zone case, zone 1 still gives 003 'Склад' and zone 4 its zone text. The decoding then
// stops before zone 4's partition and before key 12 is named. An unnamed access point leaves only
// Проход, with no entry direction.
TEST_F(LogEvents, ANullNameEndsTheDecodingWithWhatWasBuilt) {
  Exec("UPDATE РАЗДЕЛ SET НАИМЕНОВАНИЕ=NULL WHERE КОД_РАЗДЕЛА IN (302, 307)");
  struct Case {
    const char* what;
    Bytes reply;
    LogRow row;
  };
  const Case cases[] = {
      {"zones 1 and 4, zone 4's partition unnamed",
       Olmin(2, 0x0009, 12),
       {{}, {}, "Снятие с охраны", "003 'Склад'", "001 Охр004 Охр", {}}},
      {"a reader whose access point is unnamed", Olmin(14, 2, 12), {{}, {}, "Проход", {}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogRow expected = c.row;
    expected.number = QStringLiteral("5");
    expected.date = QStringLiteral("01.03.2026 12:00:00");
    LogKeyNames keys;
    EXPECT_EQ(DecodeLogEvent(c.reply, 11, 31, 5, c.reply[23], EventDate(), keys), expected);
  }
}

// Type 17 zone byte 0 shows as partition 1 and zone 1 for the extinguishing start. Event 14 shows
// no zone. With date 0 the row gets only its number and 00:00:00.
TEST_F(LogEvents, Type17RowsUndatedRowsAndShortReplies) {
  LogKeyNames keys;
  const LogRow fire = DecodeLogEvent(Peltan(5, 0), 17, 10, 7, 5, EventDate(), keys);
  EXPECT_EQ(fire, (LogRow{"7", "01.03.2026 12:00:00", "Пуск пожаротушения", "1", "1", {}}));
  const LogRow other = DecodeLogEvent(Peltan(14, 3), 17, 10, 8, 14, EventDate(), keys);
  EXPECT_EQ(other.zone, QString());
  // No date: the number and the zero time, nothing looked up.
  EXPECT_EQ(DecodeLogEvent(Olmin(1, 1, 12), 11, 31, 3, 1, 0, keys), (LogRow{"3", "00:00:00", {}, {}, {}, {}}));
  // A reply that ends before its zone mask keeps the event text.
  Bytes cut = Olmin(1, 1, 12);
  // Cut to 24 bytes, the record keeps its code at byte 23 but loses the zone mask at 24 and 25.
  cut.resize(24);
  EXPECT_EQ(DecodeLogEvent(cut, 11, 31, 4, 1, EventDate(), keys),
            (LogRow{"4", "01.03.2026 12:00:00", "Постановка на охрану", {}, {}, {}}));
}

// The offset is added to the current number, and a sum past the top (29999 for type 17, 9999 for
// type 11) has the top taken off. 29999 + 7 gives 7 and 9500 + 500 gives 1, while 9499 + 500 stays
// 9999.
TEST(LogEventNumbers, TheRingTopWrapsTheNumber) {
  struct Case {
    int current, offset, type, number;
  };
  for (const Case& c : {Case{29999, 7, 17, 7}, Case{9999, 1, 11, 1}, Case{5, 0, 11, 5}, Case{9999, 0, 11, 9999},
                        Case{1, 500, 11, 501}, Case{9499, 500, 11, 9999}, Case{9500, 500, 11, 1}}) {
    EXPECT_EQ(LogEventNumber(c.current, c.offset, c.type), c.number) << c.current << "+" << c.offset;
  }
}

}  // namespace
}  // namespace vx::links::testing

namespace vx::links::testing {
namespace {

// Type 11 reads binary fields from byte 28, with a two-digit year from 2000. Type 17 reads BCD
// from byte 7. Any field out of range gives 0 and is not carried into the next field, as 30
// February shows.
TEST(LogReplyDates, EachFamilyReadsItsOwnBytesDayFirst) {
  auto olmin = [](std::vector<int> ymdhms) {
    Bytes b(39, 0);
    for (int i = 0; i < 6; ++i)
      b[static_cast<std::size_t>(28 + i)] = static_cast<std::uint8_t>(ymdhms[static_cast<std::size_t>(i)]);
    return b;
  };
  auto peltan = [](std::vector<int> ymdhms) {
    Bytes b(14, 0);
    for (int i = 0; i < 6; ++i)
      b[static_cast<std::size_t>(7 + i)] = static_cast<std::uint8_t>(ymdhms[static_cast<std::size_t>(i)]);
    return b;
  };
  struct Case {
    const char* what;
    Bytes reply;
    int type;
    double date;  // 0: no date
  };
  const Case cases[] = {
      {"type 11, binary", olmin({21, 3, 5, 14, 7, 9}), 11, db::ToOleDate({2021, 3, 5, 14, 7, 9})},
      {"type 17, BCD", peltan({0x21, 0x03, 0x05, 0x14, 0x07, 0x09}), 17, db::ToOleDate({2021, 3, 5, 14, 7, 9})},
      {"day 0: an empty record", olmin({21, 3, 0, 14, 7, 9}), 11, 0},
      {"day 32", olmin({21, 3, 32, 14, 7, 9}), 11, 0},
      {"30 February is not carried into March", olmin({21, 2, 30, 0, 0, 0}), 11, 0},
      {"hour 24", olmin({21, 3, 5, 24, 0, 0}), 11, 0},
      {"a year of three digits", olmin({121, 3, 5, 0, 0, 0}), 11, 0},
      {"BCD with a letter", peltan({0x2A, 0x03, 0x05, 0, 0, 0}), 17, 0},
      {"all zero", Bytes(39, 0), 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LogReplyDate(c.reply, c.type), c.date);
  }
  // A reply too short to reach the last date byte (33 for type 11, 12 for type 17) throws rather
  // than reading past its end.
  EXPECT_THROW(LogReplyDate(Bytes(33, 0), 11), FrameError);
  EXPECT_THROW(LogReplyDate(Bytes(12, 0), 17), FrameError);
}

}  // namespace
}  // namespace vx::links::testing
