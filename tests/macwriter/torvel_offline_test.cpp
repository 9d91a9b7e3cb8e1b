// Torvel without its central pool: the start (port probe, settings file,
// layout), reading and writing each emulated device kind, and the devices
// that refuse, stay silent or answer with a wrong check byte.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "program_disk.h"
#include "torvel_fixture.h"

namespace vx::macwriter {
namespace {

using test::DeviceEmulator;
using test::EmulatedKind;
using test::Misbehaviour;

QString Octets(FrmConf& w) {
  QString s;
  for (int i = 0; i < 6; ++i) s += ui::FindControl<QLineEdit>(&w, "TBMACwr", i)->text();
  return s;
}

TEST_F(TorvelTest, WithoutSettingsFileItStartsOfflineOnTheFirstPresentPort) {
  serial::PseudoTerminal port3, port5;
  auto w = Start(Options(Ports({{3, port3.DevicePath()}, {5, port5.DevicePath()}})));
  ASSERT_TRUE(loaded);
  // The window starts, so `loaded` is set and the start produced no messages; the port chosen is
  // the lowest-numbered present one, 3, ahead of 5.
  EXPECT_FALSE(w->Online());
  EXPECT_EQ(w->PortNumber(), 3);
  // Only ports with a device behind them get a visible menu item, and only the chosen port's item
  // is checked.
  for (int n = 1; n <= kPortCount; ++n) {
    auto* item = ui::FindControl<QAction>(w.get(), "Num", n);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->isVisible(), n == 3 || n == 5) << n;
    EXPECT_EQ(item->isChecked(), n == 3) << n;
  }
  EXPECT_EQ(Control<QComboBox>(*w, "CmbTypeDevice")->currentIndex(), 0);
  EXPECT_EQ(Control<QLabel>(*w, "Label1")->text(), QStringLiteral("Ольмин-100"));
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdNew")->isVisibleTo(w.get()));
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdRead")->isVisibleTo(w.get()));
  // The offline suffix FFF001 lies at the bottom of the FFF000 to FFFFFF range that CmdNew draws
  // from when no office marker exists.
  EXPECT_EQ(Octets(*w), "02A7C3FFF001");  // the workshop's default
  EXPECT_TRUE(Messages().isEmpty());
  w->Unload();
  // Unload runs first, because any write log would only be complete once the window has closed.
  EXPECT_TRUE(LogFiles().isEmpty());  // an offline run keeps no write log
}

TEST_F(TorvelTest, APortHeldByAnotherProgramIsHiddenByTheProbe) {
  serial::PseudoTerminal free, held;
  serial::CommPort other;
  // The other program holds the same device under its own port 1, so the probe of Torvel's port 2
  // finds it busy.
  other.SetPortMap({{1, held.DevicePath()}});
  other.Open();
  auto w = Start(Options(Ports({{2, held.DevicePath()}, {4, free.DevicePath()}})));
  EXPECT_FALSE(ui::FindControl<QAction>(w.get(), "Num", 2)->isVisible());
  EXPECT_TRUE(ui::FindControl<QAction>(w.get(), "Num", 4)->isVisible());
  // Port 2 is present but held, so it is skipped; 4 is the first port the probe can open.
  EXPECT_EQ(w->PortNumber(), 4);
}

TEST_F(TorvelTest, OctetBoxesTakeOnlyHexDigitsAndAnEmptyBoxStopsTheWrite) {
  auto w = Start(Options(Ports({})));
  auto* box = Control<QLineEdit>(*w, "TBMACwr", 4);
  auto* set = Control<QPushButton>(*w, "CmdSet");
  // Each pair is the typed text and the text the box keeps. Non-hex characters are dropped and
  // lower case becomes upper; for example, "x1" loses the x and is shown as "01".
  const std::pair<const char*, const char*> cases[] = {{"g", "0"}, {"ab", "AB"}, {"x1", "01"}, {"fF", "FF"}};
  for (auto [typed, kept] : cases) {
    box->setText(QString::fromUtf8(typed));
    EXPECT_EQ(box->text(), QString::fromUtf8(kept)) << typed;
  }
  box->setText("");
  // A single empty box is enough to disable CmdSet.
  EXPECT_FALSE(set->isEnabled());  // even though the other five hold text
  box->setText("7");
  EXPECT_TRUE(set->isEnabled());
  // BoxAddress reads the hex boxes as numbers, so a box holding "7" gives octet 4 the value 7.
  EXPECT_EQ(w->BoxAddress()[4], 7);
}

TEST_F(TorvelTest, OfflineValuesFollowTheOfficeMarker) {
  auto w = Start(Options(Ports({})));
  EXPECT_EQ(w->PortNumber(), 0);  // no port present: none chosen
  // Fifty draws check that each random suffix, the last three octets read as one hex number, stays
  // in FFF000 to FFFFFF under the fixed prefix 02A7C3.
  for (int i = 0; i < 50; ++i) {
    w->CmdNew_Click();
    const int suffix = Octets(*w).mid(6).toInt(nullptr, 16);
    EXPECT_TRUE(suffix >= 0xFFF000 && suffix <= 0xFFFFFF) << suffix;
    EXPECT_TRUE(Octets(*w).startsWith("02A7C3"));
  }
  // An empty file named office in the test folder acts as the marker; only its existence is
  // checked.
  QFile office(dir.filePath("office"));
  ASSERT_TRUE(office.open(QIODevice::WriteOnly));
  office.close();
  // Choosing a kind resets the view, which reads the marker again and puts in the office default
  // 000001.
  ChooseKind(*w, 2);  // the default of the office range replaces the random address
  EXPECT_EQ(Octets(*w), "02A7C3000001");
  for (int i = 0; i < 50; ++i) {
    w->CmdNew_Click();
    const int suffix = Octets(*w).mid(6).toInt(nullptr, 16);
    // With the marker present, random suffixes fall in 000000 to 000FFF instead.
    EXPECT_TRUE(suffix >= 0 && suffix <= 0x000FFF) << suffix;
  }
}

TEST_F(TorvelTest, APortThatIsAbsentIsSaidAndNothingIsSent) {
  auto w = Start(Options(Ports({})));
  w->CmdSet_Click();
  ASSERT_EQ(Messages().size(), 1);
  // The two blanks between the word and the number are part of the expected text. The port is
  // named 1 although PortNumber is 0, as the next test explains.
  EXPECT_EQ(Messages()[0].toStdString(), "Порт  1 отсутствует! Измените настройки.");
  EXPECT_EQ(boxes.Shown()[0].title, QStringLiteral("Torvel Инициализация"));
  EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
  EXPECT_FALSE(w->PortReady());
  // CmdSet stays disabled after the failed open, and choosing a kind again, which resets the view,
  // enables it.
  EXPECT_FALSE(Control<QPushButton>(*w, "CmdSet")->isEnabled());  // until the view is reset
  ChooseKind(*w, 0);
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdSet")->isEnabled());
}

// No port could be opened at the start, so none is chosen: the message
// names the port the user set up, not a port 0.
TEST_F(TorvelTest, AnAbsentPortIsNamedAsTheUserSetItUp) {
  struct Case {
    const char* what;
    bool settingsFile;
    db::Value com;
    const char* said;
  };
  // Without a settings file, or when its COM value is not a number, the message falls back to port
  // 1. A number, or numeric text such as "12", is named as it stands.
  const Case cases[] = {
      {"COM 1 led to a device that is gone, no settings file", false, db::Value(), "Порт  1"},
      {"the settings file's port 3", true, db::Value(3), "Порт  3"},
      {"the settings file's port 12, as text", true, db::Value("12"), "Порт  12"},
      {"a port the settings file does not name", true, db::Value("x"), "Порт  1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a settings file of its own, or from none.
    RemoveLocalMdb();
    if (c.settingsFile) MakeLocalMdb(db::Value(), db::Value(), db::Value(), c.com, db::Value("Ольмин-100"));
    // Port 1 leads to a path that does not exist, so no port opens and PortNumber stays 0 in every
    // case.
    auto w = Start(Options(Ports({{1, "/nonexistent/ttyUSB0"}})));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(w->PortNumber(), 0);
    // Counting from before the click isolates the one box that the read attempt adds.
    const std::size_t before = boxes.Shown().size();
    w->CmdRead_Click();
    ASSERT_EQ(boxes.Shown().size(), before + 1);
    EXPECT_EQ(boxes.Shown().back().text.toStdString(), std::string(c.said) + " отсутствует! Измените настройки.");
    EXPECT_FALSE(w->PortReady());
    w->Unload();
  }
}

struct KindCase {
  EmulatedKind kind;
  const char* name;
};

class OfflineDevice : public TorvelTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  void StartWith(DeviceEmulator& device) {
    auto o = Options(Ports({{1, device.DevicePath()}}));
    // A short grey delay lets ReadsAndWritesTheAddress see the shown address turn grey without a
    // long wait.
    o.greyDelay = std::chrono::milliseconds(20);
    window = Start(o);
    ASSERT_TRUE(loaded);
    // The kind's enum value is used as the combo index: Olmin 0, Limvar 1, IpModem 2.
    ChooseKind(*window, static_cast<int>(GetParam().kind));
    if (GetParam().kind == EmulatedKind::Limvar) {
      // Choosing the kind sends command 1; its answer changes nothing.
      ASSERT_TRUE(WaitUntil([&] { return window->InFrame().size() == 32 && window->InFrame()[8] == 129; }));
    }
  }
  std::unique_ptr<FrmConf> window;
};

TEST_P(OfflineDevice, ReadsAndWritesTheAddress) {
  DeviceEmulator device(GetParam().kind, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  StartWith(device);
  // Requests sent during the start, such as Limvar's command 1, are left out, so exactly one
  // request per read is counted.
  const std::size_t before = device.Requests().size();
  window->CmdRead_Click();
  auto* shown = Control<QLabel>(*window, "LblMAC");
  ASSERT_TRUE(WaitUntil([&] { return !shown->text().isEmpty(); }));
  // Each octet of the read address is shown after a leading blank.
  EXPECT_EQ(shown->text(), QStringLiteral(" 00 11 22 33 44 55"));
  EXPECT_EQ(device.Requests().size(), before + 1);
  // The shown address turns grey a while after it is shown.
  ASSERT_TRUE(WaitUntil([&] { return shown->palette().color(QPalette::WindowText) == QColor(100, 100, 100); }));
  EXPECT_EQ(device.Writes(), 0);

  window->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись параметров выполнена успешно !")});
  EXPECT_EQ(boxes.Shown()[0].title, QStringLiteral("Запись параметров"));
  // The offline write sends the default address the boxes hold at start, 02A7C3FFF001, and the
  // label then shows what was written.
  EXPECT_EQ(device.Address(), (test::DeviceAddress{0x02, 0xA7, 0xC3, 0xFF, 0xF0, 0x01}));
  EXPECT_EQ(shown->text(), QStringLiteral(" 02 A7 C3 FF F0 01"));
  EXPECT_EQ(device.BadRequests(), 0);
  // A completed exchange leaves no write pending, so a later read stays a read.
  EXPECT_FALSE(window->WritePending());
  window->Unload();
  EXPECT_TRUE(LogFiles().isEmpty());
}

TEST_P(OfflineDevice, ARefusedWriteIsSaid) {
  DeviceEmulator device(GetParam().kind, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  StartWith(device);
  // The misbehaviour is set after StartWith, so Limvar's start-up exchange still gets its normal
  // answer.
  device.SetMisbehaviour(Misbehaviour::Refuse);
  window->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись параметров не выполнена !")});
  EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
  // A refused write leaves the device's original address in place.
  EXPECT_EQ(device.Address(), (test::DeviceAddress{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
}

TEST_P(OfflineDevice, ASilentDeviceEndsTheExchangeAtTheTimeOutWithoutAWord) {
  DeviceEmulator device(GetParam().kind, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  device.SetMisbehaviour(Misbehaviour::Silent);
  auto o = Options(Ports({{1, device.DevicePath()}}));
  // With a 50 ms reply time-out, the silent exchange ends quickly. CmdSet is disabled while it
  // runs and is enabled again when the time-out fires.
  o.replyTimeout = std::chrono::milliseconds(50);
  window = Start(o);
  ChooseKind(*window, static_cast<int>(GetParam().kind));
  auto* set = Control<QPushButton>(*window, "CmdSet");
  window->CmdSet_Click();
  EXPECT_FALSE(set->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return set->isEnabled(); }));
  // A time-out ends the exchange without showing any message box.
  EXPECT_TRUE(boxes.Shown().empty());
  // A kind-1 or kind-2 write stays pending, as the device may still answer.
  EXPECT_EQ(window->WritePending(), GetParam().kind != EmulatedKind::Olmin);
}

TEST_P(OfflineDevice, RepliesWithAWrongCheckByteAreActedOn) {
  DeviceEmulator device(GetParam().kind, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  StartWith(device);
  // Replies are accepted despite a wrong check byte, so the write is still reported as a success.
  device.SetMisbehaviour(Misbehaviour::BadCheck);
  window->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись параметров выполнена успешно !")});
}

// The last argument names each instance after KindCase::name, so test names read
// Kinds/OfflineDevice.X/Olmin.
INSTANTIATE_TEST_SUITE_P(Kinds, OfflineDevice,
                         ::testing::Values(KindCase{EmulatedKind::Olmin, "Olmin"},
                                           KindCase{EmulatedKind::Limvar, "Limvar"},
                                           KindCase{EmulatedKind::IpModem, "IpModem"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TorvelTest, AKindTwoWriteWhoseReadTimedOutTurnsTheNextReadIntoAWrite) {
  DeviceEmulator device(EmulatedKind::IpModem, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  device.SetMisbehaviour(Misbehaviour::Silent);
  auto o = Options(Ports({{1, device.DevicePath()}}));
  o.replyTimeout = std::chrono::milliseconds(50);
  auto w = Start(o);
  // Index 2 is IP-модем. The silent device lets the write time out, which leaves it pending.
  ChooseKind(*w, 2);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return Control<QPushButton>(*w, "CmdSet")->isEnabled(); }));
  device.SetMisbehaviour(Misbehaviour::None);
  // Once the device answers again, the pending write turns this read into a write, so the success
  // message appears and the device counts one write in all.
  w->CmdRead_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись параметров выполнена успешно !")});
  EXPECT_EQ(device.Writes(), 1);
}

TEST_F(TorvelTest, TheSettingsRowChoosesPortAndKindAndTakesThePortBack) {
  serial::PseudoTerminal port5;
  DeviceEmulator device(EmulatedKind::Limvar, {1, 2, 3, 4, 5, 6});
  // The settings file asks for port 3, which is absent, and for "  Лимвар " with blanks around it,
  // which still selects combo index 1.
  MakeLocalMdb(nullptr, "u", "p", 3, "  Лимвар ");
  auto w = Start(Options(Ports({{2, device.DevicePath()}, {5, port5.DevicePath()}})));
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(w->Online());
  EXPECT_EQ(w->PortNumber(), 2);  // port 3 is absent
  EXPECT_EQ(Control<QComboBox>(*w, "CmbTypeDevice")->currentIndex(), 1);
  // Choosing "Лимвар" at the start sends command 1 at once.
  ASSERT_TRUE(WaitUntil([&] { return device.Requests().size() == 1; }));
  // Byte 8 of a request carries the command number; the first request after the start is command
  // 1.
  EXPECT_EQ(device.Requests()[0][8], 1);
  w->Num_Click(5);
  // A second click on the chosen port leaves it checked instead of toggling it off.
  w->Num_Click(5);
  EXPECT_TRUE(ui::FindControl<QAction>(w.get(), "Num", 5)->isChecked());
  EXPECT_FALSE(ui::FindControl<QAction>(w.get(), "Num", 2)->isChecked());
  w->Unload();
  // The settings file is opened with its password after Unload to confirm that the last chosen
  // port, 5, was stored.
  db::Database d = db::Database::Open(Folder() + "/local.mdb", false, false, ";pwd=Wxtorplanexdivuk");
  EXPECT_EQ(StartPortOf(d.OpenRecordset("SELECT COM FROM COM")[0]), 5);
}

// The port chosen while local.mdb cannot take the number (the disk full):
// the port is chosen for the run, and one box says that the number is not
// kept.
TEST_F(TorvelTest, APortNumberTheSettingsFileCannotTakeIsSaidAndThePortChosen) {
  ProgramDisk disk;
  // The test needs a small file system that can be filled, and it is skipped where none can be
  // mounted.
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  serial::PseudoTerminal p1, p5;
  MakeLocalMdb(nullptr, "u", "p", 1, "Ольмин-100");
  ASSERT_TRUE(QFile::copy(dir.filePath("local.mdb"), QString::fromStdString(disk.Folder() + "/local.mdb")));
  auto o = Options(Ports({{1, p1.DevicePath()}, {5, p5.DevicePath()}}));
  o.programFolder = disk.Folder();
  auto w = Start(o);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
  // The disk is filled only after the start, so loading succeeds and only saving the new port
  // number fails.
  disk.FillBytes();
  w->Num_Click(5);
  EXPECT_EQ(w->PortNumber(), 5);
  EXPECT_TRUE(ui::FindControl<QAction>(w.get(), "Num", 5)->isChecked());
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Номер порта не сохранён в local.mdb.")))
      << Messages()[0].toStdString();
  w->Unload();
}

TEST_F(TorvelTest, StartPortAndKindOfOddSettingsValues) {
  struct Case {
    db::Value com, kind;
    int port, index;
  };
  // Each case is the stored COM and kind, followed by the expected port and combo index. A
  // missing, empty, non-numeric or absent port such as 99 falls back to port 1. Numeric text "4"
  // is used as given. An unknown kind gives index 0, and " IP-модем" with a leading blank still
  // gives 2.
  const Case cases[] = {
      {nullptr, nullptr, 1, 0}, {"", "Такого нет", 1, 0}, {"4", "IP-модем", 4, 2},
      {99, "Ольмин-100", 1, 0}, {"x", " IP-модем", 1, 2},
  };
  // Only ports 1 and 4 exist, so port 1 is the fallback in every case.
  serial::PseudoTerminal p1, p4;
  for (const Case& c : cases) {
    RemoveLocalMdb();
    MakeLocalMdb(nullptr, nullptr, nullptr, c.com, c.kind);
    auto w = Start(Options(Ports({{1, p1.DevicePath()}, {4, p4.DevicePath()}})));
    EXPECT_EQ(w->PortNumber(), c.port) << c.com.ToText();
    EXPECT_EQ(Control<QComboBox>(*w, "CmbTypeDevice")->currentIndex(), c.index) << c.kind.ToText();
    EXPECT_FALSE(w->Online());
  }
  // None of these odd values raises a message.
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(TorvelTest, AnEmptyComTableOrAnUnreachableServerRunsOfflineSilently) {
  serial::PseudoTerminal p2;
  MakeLocalMdb(nullptr, nullptr, nullptr, nullptr, nullptr, false);
  auto w = Start(Options(Ports({{2, p2.DevicePath()}})));
  EXPECT_FALSE(w->Online());
  EXPECT_EQ(w->PortNumber(), 2);
  w->Unload();
  RemoveLocalMdb();

  // The connection string names a socket directory that does not exist, so the server cannot be
  // reached. The run stays offline without a message and keeps the wide offline layout, with
  // CmdSet at 6720 twips and a width of 9720.
  MakeLocalMdb("host=/nonexistent/vx-socket-dir dbname=macpool", "u", "p", 2, "Лимвар");
  w = Start(Options(Ports({{2, p2.DevicePath()}})));
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(w->Online());
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdNew")->isVisibleTo(w.get()));
  EXPECT_EQ(Control<QPushButton>(*w, "CmdSet")->x(), ui::TwipsToPixels(6720));
  EXPECT_EQ(w->width(), ui::TwipsToPixels(9720));
  EXPECT_TRUE(Messages().isEmpty());
  w->Unload();
  EXPECT_TRUE(LogFiles().isEmpty());
}

TEST_F(TorvelTest, ASettingsFileWithAnotherPasswordIsSaidAndTheRunIsOffline) {
  // The settings file is created with the password "another", so opening it with the program's
  // built-in password fails with one error box.
  MakeLocalMdb(nullptr, nullptr, nullptr, 1, nullptr, true, "another");
  auto w = Start(Options(Ports({})));
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(w->Online());
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(boxes.Shown()[0].title, QStringLiteral("Ошибка открытия базы данных"));
  // The installation's own password opens it.
  QFile ini(dir.filePath("torvel.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Database]\nPassword=another\n");
  ini.close();
  w->Unload();
  auto o = Options(Ports({}));
  w = Start(o);
  // The count stays at 1, meaning the second start added no message.
  EXPECT_EQ(Messages().size(), 1);
  ASSERT_TRUE(w->Settings());
  EXPECT_TRUE(w->Settings()->Row().has_value());
}

}  // namespace
}  // namespace vx::macwriter
