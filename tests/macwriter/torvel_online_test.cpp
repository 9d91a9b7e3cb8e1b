// Torvel against its central pool on the test server: the permission
// check, writes into each emulated device kind with the TMAC row, the
// device and the write log agreeing, devices already programmed, a marking
// that keeps failing, and the pool's end.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "torvel_online_fixture.h"

namespace vx::macwriter {
namespace {

using test::DeviceEmulator;
using test::EmulatedKind;
using test::Misbehaviour;

TEST_F(TorvelOnline, APermittedUserGetsTheNarrowWindowAndAWriteLog) {
  // The device kind and its initial address do not matter to this test; it only checks the window
  // and log that an online start produces.
  DeviceEmulator device(EmulatedKind::Olmin, {0, 0, 0, 0, 0, 0});
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(w->Online());
  // The online layout is narrower than the offline one (6700 twips wide, CmdSet at 4800), and
  // CmdNew and CmdRead are hidden.
  EXPECT_EQ(w->width(), ui::TwipsToPixels(6700));
  EXPECT_FALSE(Control<QPushButton>(*w, "CmdNew")->isVisibleTo(w.get()));
  EXPECT_FALSE(Control<QPushButton>(*w, "CmdRead")->isVisibleTo(w.get()));
  EXPECT_EQ(Control<QPushButton>(*w, "CmdSet")->x(), ui::TwipsToPixels(4800));
  // An online start by a permitted user creates one write log file at once, before any write.
  EXPECT_EQ(LogFiles().size(), 1);
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(TorvelOnline, ARefusedUserIsToldAndTheProgramEnds) {
  pool->Exec("DELETE FROM Users");
  // The only permission row names workstation ws-08 instead of the workstation the program
  // reports, so the user is refused.
  pool->Exec("INSERT INTO Users VALUES ('ivanov', 'ws-08')");
  DeviceEmulator device(EmulatedKind::Olmin, {0, 0, 0, 0, 0, 0});
  auto w = StartOnline(device, EmulatedKind::Olmin);
  // The refusal unloads the window during start-up, so `loaded` is never set and no write log is
  // created.
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(w->IsUnloaded());
  ASSERT_EQ(Messages(), QStringList{QStringLiteral("Вам не разрешено программирование")});
  EXPECT_EQ(boxes.Shown()[0].title, QStringLiteral("Программа записи MAC-адресов"));
  EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
  EXPECT_TRUE(LogFiles().isEmpty());
}

class OnlineWrite : public TorvelOnline, public ::testing::WithParamInterface<EmulatedKind> {};

TEST_P(OnlineWrite, TheRowTheDeviceAndTheLogAgree) {
  const EmulatedKind kind = GetParam();
  pool->Exec("SELECT setval(pg_get_serial_sequence('tmac', 'id'), 302)");  // the next is 303 = 00 01 2F
  DeviceEmulator device(kind, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  auto w = StartOnline(device, kind);
  ASSERT_TRUE(w->Online());
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись параметров выполнена успешно !")});
  EXPECT_EQ(w->AllocatedId(), 303);
  // The pool ID 303 supplies the last three octets, 00 01 2F, after the prefix 02 A7 C3.
  EXPECT_EQ(device.Address(), (test::DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x01, 0x2F}));
  // TypeDevice is the combo index plus one, and Status 2 marks the address as written. The user
  // and workstation are stored in mixed case, Ivanov and WS-07.
  EXPECT_EQ(
      pool->Text("SELECT TypeDevice || ';' || UserID || ';' || WorkStation || ';' || Status FROM TMAC WHERE ID=303"),
      std::to_string(static_cast<int>(kind) + 1) + ";Ivanov;WS-07;2");
  const QString log = LogText();
  ASSERT_TRUE(log.endsWith("\r\n")) << log.toStdString();
  // The log line ends with CR LF, which chopped(2) removes before splitting into fields.
  const QStringList fields = log.chopped(2).split(';');
  ASSERT_EQ(fields.size(), 5) << log.toStdString();
  // "Ольмин-100" logs the address from its first octet, the others with
  // the shown address's leading blank.
  EXPECT_EQ(fields[0],
            kind == EmulatedKind::Olmin ? QStringLiteral("02 A7 C3 00 01 2F") : QStringLiteral(" 02 A7 C3 00 01 2F"));
  EXPECT_EQ(fields[1], QString::fromUtf8(kKindNames[static_cast<int>(kind)]));
  EXPECT_TRUE(QDateTime::fromString(fields[2], "dd.MM.yyyy H:mm:ss").isValid()) << fields[2].toStdString();
  EXPECT_EQ(fields[3], QStringLiteral("Ivanov"));
  EXPECT_EQ(fields[4], QStringLiteral("WS-07"));
  if (kind == EmulatedKind::Limvar) {
    // After the marking the device is told the write is over.
    ASSERT_TRUE(WaitUntil([&] { return device.Requests().back()[8] == 2; }));
  }
  EXPECT_EQ(device.BadRequests(), 0);
}

TEST_P(OnlineWrite, ADeviceAlreadyProgrammedIsNotWrittenAgain) {
  const EmulatedKind kind = GetParam();
  // Row 291 is marked written, and the sequence moves on to 400 so that the next allocation is
  // 401.
  pool->Exec(
      "INSERT INTO TMAC (ID, TypeDevice, UserID, WorkStation, Status) OVERRIDING SYSTEM VALUE "
      "VALUES (291, 1, 'x', 'y', 2); SELECT setval(pg_get_serial_sequence('tmac', 'id'), 400)");
  // The device already holds prefix 02 A7 C3 with suffix 00 01 23, which is 291, the marked ID.
  DeviceEmulator device(kind, {0x02, 0xA7, 0xC3, 0x00, 0x01, 0x23});
  auto w = StartOnline(device, kind);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Данное устройство уже запрограммировано!")});
  EXPECT_EQ(boxes.Shown()[0].icon, ui::vbInformation);
  EXPECT_EQ(device.Writes(), 0);
  // The press still reserved 401 (Status 0), but nothing was written with it.
  EXPECT_EQ(pool->Text("SELECT Status FROM TMAC WHERE ID=401"), "0");  // the reservation stays, reusable later
  EXPECT_EQ(LogText(), "");
}

TEST_P(OnlineWrite, ADeviceOfAnotherPrefixIsWrittenWhateverItsSuffix) {
  const EmulatedKind kind = GetParam();
  pool->Exec(
      "INSERT INTO TMAC (ID, TypeDevice, UserID, WorkStation, Status) OVERRIDING SYSTEM VALUE "
      "VALUES (291, 1, 'x', 'y', 2); SELECT setval(pg_get_serial_sequence('tmac', 'id'), 400)");
  // Only the suffix matches ID 291; the prefix differs, so the device is written with the next ID,
  // 401, which is 00 01 91.
  DeviceEmulator device(kind, {0x00, 0x11, 0x22, 0x00, 0x01, 0x23});
  auto w = StartOnline(device, kind);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись параметров выполнена успешно !")});
  EXPECT_EQ(device.Address(), (test::DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x01, 0x91}));
}

// The address sent is not handed out again: the device may hold it after
// all. The write log names it.
TEST_P(OnlineWrite, AnEchoThatDiffersKeepsTheAddressSentOutOfThePoolAndLogsIt) {
  const EmulatedKind kind = GetParam();
  DeviceEmulator device(kind, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  auto w = StartOnline(device, kind);
  device.SetMisbehaviour(Misbehaviour::Refuse);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись параметров не выполнена !")});
  // In the fresh pool the first allocation is ID 1. Its Status 1 keeps it out of the pool, because
  // the device may hold it after all.
  EXPECT_EQ(pool->Text("SELECT Status FROM TMAC WHERE ID=1"), "1");
  const QStringList fields = LogText().chopped(2).split(';');
  // A sixth field holds the reason the address was not marked.
  ASSERT_EQ(fields.size(), 6) << LogText().toStdString();
  EXPECT_EQ(fields[0].trimmed(), QStringLiteral("02 A7 C3 00 00 01"));
  EXPECT_TRUE(fields[5].startsWith(QStringLiteral("устройство не приняло адрес"))) << fields[5].toStdString();
}

// A press writes at most one address more than its first: the write and one
// rewrite, each with a fresh address.
TEST_P(OnlineWrite, AMarkingThatKeepsFailingEndsAfterOneRewrite) {
  const EmulatedKind kind = GetParam();
  // The trigger rejects any update that sets Status to 2, so every marking attempt fails.
  pool->Exec(R"(CREATE FUNCTION refuse_mark() RETURNS trigger AS $$
                BEGIN IF NEW.Status = 2 THEN RAISE EXCEPTION 'marking refused'; END IF; RETURN NEW; END $$
                LANGUAGE plpgsql;
                CREATE TRIGGER refuse_mark BEFORE UPDATE ON TMAC FOR EACH ROW EXECUTE FUNCTION refuse_mark())");
  DeviceEmulator device(kind, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  auto w = StartOnline(device, kind);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Адрес, записанный в устройство, не удалось отметить")));
  // The message names the last address written, ID 2 or 00 00 02, which the device still holds.
  EXPECT_TRUE(Messages()[0].contains(QStringLiteral("(02 A7 C3 00 00 02)"))) << Messages()[0].toStdString();
  EXPECT_EQ(device.Writes(), 2);  // the first write and one rewrite, each with a fresh address
  // Each address sent stays out of the pool.
  EXPECT_EQ(pool->Number("SELECT Count(*) FROM TMAC WHERE Status=1"), 2);
  EXPECT_EQ(device.Address(), (test::DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x00, 0x02}));
  // The log names each address written and not marked, the last the one
  // the device was left with.
  const QStringList lines = LogText().split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << LogText().toStdString();
  for (int i = 0; i < 2; ++i) {
    // For i equal to 0 and 1, this builds the expected starts "02 A7 C3 00 00 01;" and "02 A7 C3
    // 00 00 02;", with a leading blank for kinds other than Olmin.
    const QString octets = QStringLiteral("02 A7 C3 00 00 0") + QString::number(i + 1) + ';';
    EXPECT_TRUE(lines[i].startsWith(kind == EmulatedKind::Olmin ? octets : ' ' + octets)) << lines[i].toStdString();
    EXPECT_TRUE(
        lines[i].endsWith(QStringLiteral(";записан в устройство, не отмечен на сервере: адрес не выдаётся "
                                         "повторно")));
  }
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdSet")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Kinds, OnlineWrite,
                         ::testing::Values(EmulatedKind::Olmin, EmulatedKind::Limvar, EmulatedKind::IpModem),
                         [](const auto& info) { return KindTestName(info.param); });

TEST_F(TorvelOnline, ThePoolsEndStopsTheWriteBeforeTheDeviceIsTouched) {
  // 16777215 is FF FF FF, the largest three-octet suffix, so the next ID cannot form an address.
  pool->Exec("SELECT setval(pg_get_serial_sequence('tmac', 'id'), 16777215)");
  DeviceEmulator device(EmulatedKind::Olmin, {0, 0, 0, 0, 0, 0});
  auto w = StartOnline(device, EmulatedKind::Olmin);
  w->CmdSet_Click();
  // No wait is needed, because the message is shown within CmdSet_Click itself.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(Messages()[0],
            QStringLiteral("Адреса выделенного диапазона закончились. Запись невозможна. Сообщите об этом в ОИТ."));
  Settle();
  EXPECT_TRUE(device.Requests().empty());
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdSet")->isEnabled());
  // The failed allocation inserts no TMAC row.
  EXPECT_EQ(pool->Number("SELECT Count(*) FROM TMAC"), 0);
}

TEST_F(TorvelOnline, ALostServerStopsTheWriteWithAMessage) {
  DeviceEmulator device(EmulatedKind::Olmin, {0, 0, 0, 0, 0, 0});
  auto w = StartOnline(device, EmulatedKind::Olmin);
  // Dropping the table after the start makes the allocation query fail on the next press.
  pool->Exec("DROP TABLE TMAC");
  w->CmdSet_Click();
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(boxes.Shown()[0].title, QStringLiteral("Ошибка связи"));
  Settle();
  EXPECT_TRUE(device.Requests().empty());
}

TEST_F(TorvelOnline, NearThePoolsEndTheWindowTurnsRed) {
  // The next ID, 15938355 (F3 33 33), is the first above 95% of 16777215, since 0.95 × 16777215 =
  // 15938354.25.
  pool->Exec("SELECT setval(pg_get_serial_sequence('tmac', 'id'), 15938354)");
  DeviceEmulator device(EmulatedKind::Olmin, {0, 0, 0, 0, 0, 0});
  auto w = StartOnline(device, EmulatedKind::Olmin);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(w->AllocatedId(), 15938355);
  auto* warning = Control<QLabel>(*w, "LblWarning");
  EXPECT_EQ(warning->text(),
            QStringLiteral("Выделенный диапазон адресов израсходован на 95%. Сообщите об этом в ОИТ."));
  EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // Both the warning text and the window background turn red.
  EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(device.Address(), (test::DeviceAddress{0x02, 0xA7, 0xC3, 0xF3, 0x33, 0x33}));
}

}  // namespace
}  // namespace vx::macwriter
