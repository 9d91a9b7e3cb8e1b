// Torvel as a user runs it: the built program in a program folder of its
// own, started as the README starts it (local.mdb made by vx_mkdb with the
// connection string of a fresh pool on the test's PostgreSQL server, the
// "Ольмин-100" of the emulator on a pseudo-terminal named in torvel.ini),
// "Записать" pressed with the mouse, the window closed in the middle of a
// press (also while the press's message is up) or the program killed
// there, then started again; after each, the write log against TMAC.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>

#include "journey/journey.h"
#include "macwriter/central_server.h"
#include "macwriter/device_emulator.h"
#include "platform/text/cp1251.h"
#include "support/pg_relay.h"

namespace vx::journey {
namespace {

using test::Asked;
using test::DeviceAddress;
using test::DeviceBytes;
using test::DeviceEmulator;
using test::EmulatedKind;
using test::Misbehaviour;
using Withhold = test::PgRelay::Withhold;

constexpr DeviceAddress kFresh = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr DeviceAddress kFirst = {0x02, 0xA7, 0xC3, 0x00, 0x00, 0x01};
const QString kProgrammed = QStringLiteral("Данное устройство уже запрограммировано!");

// Whether `done` comes to hold within the deadline the harness gives a
// window to come (the programs of a loaded machine are slow, and one built
// with the sanitizers ends slowly as well).
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(10000);
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class TorvelJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    VX_REQUIRE_TEST_SERVER();
    pool = std::make_unique<test::PoolDatabase>();
    // The user and the computer the program reads, permitted in lower case.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_TRUE(pw);
    pool->Exec("INSERT INTO Users VALUES ('" + Lower(pw->pw_name) + "', '" + Lower(host) + "')");
    relay = std::make_unique<test::PgRelay>(pool->ConnectString());
    torvel = std::make_unique<Program>(display, Program::Options{"torvel", false, {}});
    MakeProgramFolder();
  }

  // torvel.ini leads COM 1 to the device; local.mdb is made by vx_mkdb from
  // the shipped script and a row of the site's values, as the README says.
  void MakeProgramFolder() {
    const std::string folder = torvel->Folder();
    std::ofstream(folder + "/torvel.ini") << "[Ports]\nCOM1=" << device.DevicePath() << "\n";
    std::ofstream(folder + "/row.sql") << "INSERT INTO COM VALUES ('" << relay->ConnectString()
                                       << "', '', '', '1', 'Ольмин-100');\n";
    QProcess mkdb;
    mkdb.start(QString::fromStdString(DataDir() + "/../tools/vx_mkdb"),
               {"--password", "Wxtorplanexdivuk", QString::fromStdString(folder + "/local.mdb"),
                QString::fromStdString(std::string(VX_SOURCE_DIR) + "/data/torvel/local.sql"),
                QString::fromStdString(folder + "/row.sql")});
    ASSERT_TRUE(mkdb.waitForFinished(60000));
    ASSERT_EQ(mkdb.exitCode(), 0) << mkdb.readAllStandardError().toStdString();
  }

  // The program's window, once it is up with nothing else open.
  Seen StartToWindow() {
    torvel->Start();
    return WaitForWindow();
  }
  Seen WaitForWindow() {
    const Screen s = torvel->WaitFor("the window of Torvel, usable", [](const Screen& s) {
      const auto w = s.Window("frmConf");
      return w && s.Boxes().empty() && w->Control("CmdSet") && w->Control("CmdSet")->Enabled();
    });
    return *s.Window("frmConf");
  }

  // "Записать", clicked; the press's one message answered and given back.
  QString PressAndAnswer() {
    torvel->ClickControl("frmConf", "CmdSet");
    return torvel->AnswerBox(QStringLiteral("ОК"));
  }

  // The requests of the device so far that wrote `address`.
  bool Written(const DeviceAddress& address) const {
    for (const DeviceBytes& r : device.Requests())
      if (device.AskedBy(r) == Asked::Write && std::equal(address.begin(), address.end(), r.begin() + 23)) return true;
    return false;
  }

  std::string Rows() const { return pool->Text("SELECT string_agg(ID || ':' || Status, ',' ORDER BY ID) FROM TMAC"); }

  // The lines of the write logs of the program folder.
  QStringList LogLines() const {
    QStringList lines;
    const QDir d(QString::fromStdString(torvel->Folder()));
    for (const QString& name : d.entryList({"*.csv"}, QDir::Files, QDir::Name)) {
      QFile f(d.filePath(name));
      if (f.open(QIODevice::ReadOnly))
        lines << QString::fromStdString(text::Cp1251ToUtf8(f.readAll().toStdString()))
                     .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return lines;
  }

  // The write log against TMAC: exactly the addresses TMAC holds as written
  // are logged as marked (five fields), and every address the device was
  // sent is named.
  void ExpectTheLogAsTmacHoldsIt() const {
    std::set<std::string> marked, named, written;
    for (const QString& line : LogLines()) {
      const QStringList fields = line.split(';');
      const std::string address = fields[0].trimmed().toStdString();
      named.insert(address);
      if (fields.size() == 5) marked.insert(address);
    }
    const QString ids = QString::fromStdString(pool->Text("SELECT string_agg(ID::text, ',') FROM TMAC WHERE Status=2"));
    for (const QString& id : ids.split(',', Qt::SkipEmptyParts))
      written.insert(
          QStringLiteral("02 A7 C3 00 00 %1").arg(id.toInt(), 2, 16, QLatin1Char('0')).toUpper().toStdString());
    EXPECT_EQ(marked, written) << LogLines().join('\n').toStdString() << "\nTMAC: " << Rows();
    if (Written(kFirst)) EXPECT_TRUE(named.count("02 A7 C3 00 00 01")) << LogLines().join('\n').toStdString();
  }

  bool Owed() const { return QFile::exists(QString::fromStdString(torvel->Folder() + "/owed_lines.txt")); }

  Display display;
  DeviceEmulator device{EmulatedKind::Olmin, kFresh};
  std::unique_ptr<test::PoolDatabase> pool;
  std::unique_ptr<test::PgRelay> relay;
  std::unique_ptr<Program> torvel;
};

// The device takes the address and does not answer; the window is closed
// by its frame's button: the press says the write is not confirmed, the
// log names the address, the program ends. Started again, a press on the
// same device marks the address it holds.
TEST_F(TorvelJourney, TheWindowClosedWhileTheDeviceIsSilentLeavesTheLogAsTmacHoldsIt) {
  device.SetBeforeAnswer([this](const DeviceBytes& r) {
    if (device.AskedBy(r) != Asked::Write) return;
    device.SetAddress(kFirst);
    device.SetMisbehaviour(Misbehaviour::Silent);
  });
  const Seen window = StartToWindow();
  torvel->ClickControl("frmConf", "CmdSet");
  ASSERT_TRUE(Eventually([&] { return device.Address() == kFirst; }));
  display.RequestClose(window.XWindow());
  const QString said = torvel->AnswerBox(QStringLiteral("ОК"));
  EXPECT_TRUE(
      said.startsWith(QStringLiteral("Запись адреса 02 A7 C3 00 00 01 не подтверждена. Окно программы закрыто.")))
      << said.toStdString();
  ASSERT_TRUE(Eventually([&] { return !torvel->Running(); })) << torvel->KeepEvidence("closed mid-press");
  EXPECT_EQ(torvel->Ended().value_or(-1), 0);
  EXPECT_EQ(Rows(), "1:1");
  ExpectTheLogAsTmacHoldsIt();
  EXPECT_FALSE(Owed());

  device.SetBeforeAnswer({});
  device.SetMisbehaviour(Misbehaviour::None);
  StartToWindow();
  EXPECT_TRUE(PressAndAnswer().startsWith(kProgrammed));
  EXPECT_EQ(Rows(), "1:2,2:0");
  EXPECT_EQ(torvel->Stop(), 0);
  ExpectTheLogAsTmacHoldsIt();
}

// The device takes the address and does not answer; the press says so once
// its time-out has run. The window is closed by its frame's button while
// that message is up (its box holds the window): once the message is read,
// the program ends, the log as TMAC holds it.
TEST_F(TorvelJourney, TheWindowClosedWhileThePressSaysItsResultEndsTheProgramOnceItIsRead) {
  device.SetBeforeAnswer([this](const DeviceBytes& r) {
    if (device.AskedBy(r) != Asked::Write) return;
    device.SetAddress(kFirst);
    device.SetMisbehaviour(Misbehaviour::Silent);
  });
  const Seen window = StartToWindow();
  torvel->ClickControl("frmConf", "CmdSet");
  torvel->WaitFor("the press's message", [](const Screen& s) { return !s.Boxes().empty(); });
  // The request comes to the program before the click on the box's button.
  display.RequestClose(window.XWindow());
  const QString said = torvel->AnswerBox(QStringLiteral("ОК"));
  EXPECT_TRUE(
      said.startsWith(QStringLiteral("Запись адреса 02 A7 C3 00 00 01 не подтверждена. Устройство не ответило.")))
      << said.toStdString();
  ASSERT_TRUE(Eventually([&] { return !torvel->Running(); })) << torvel->KeepEvidence("closed under the message");
  EXPECT_EQ(torvel->Ended().value_or(-1), 0);
  EXPECT_EQ(Rows(), "1:1");
  ExpectTheLogAsTmacHoldsIt();
  EXPECT_FALSE(Owed());
}

// The marking's COMMIT reaches the server and its answer does not come
// back: while the program waits, its window answers, says that it waits and
// keeps "Записать" disabled. Closed then, it says the outcome is unknown
// and ends; started again, it asks the server, logs the address as marked
// and says so, and the next press finds the device programmed.
TEST_F(TorvelJourney, TheWindowClosedWhileTheServerIsSilentLeavesTheMarkingToTheNextStart) {
  relay->Add(Withhold::CommitAnswer, "SET DateTime=now(), Status=2");
  const Seen window = StartToWindow();
  torvel->ClickControl("frmConf", "CmdSet");
  const Screen waiting = torvel->WaitFor("the window waiting for the server", [](const Screen& s) {
    const auto w = s.Window("frmConf");
    return w && w->Control("LblWarning") &&
           w->Control("LblWarning")->Text() == QStringLiteral("Ожидание ответа сервера адресов…");
  });
  EXPECT_FALSE(waiting.Window("frmConf")->Control("CmdSet")->Enabled());
  EXPECT_FALSE(waiting.Window("frmConf")->Control("CmbTypeDevice")->Enabled());
  display.RequestClose(window.XWindow());
  const QString said = torvel->AnswerBox(QStringLiteral("ОК"));
  EXPECT_TRUE(said.startsWith(
      QStringLiteral("Адрес 02 A7 C3 00 00 01 записан в устройство, но ответ сервера на его отметку потерян.")))
      << said.toStdString();
  ASSERT_TRUE(Eventually([&] { return !torvel->Running(); }))
      << torvel->KeepEvidence("closed while the server is silent");
  EXPECT_TRUE(Owed());
  EXPECT_EQ(Rows(), "1:2");  // committed; the program does not know it yet

  relay->PassAll();
  torvel->Start();
  const QString settled = torvel->AnswerBox(QStringLiteral("ОК"));
  EXPECT_TRUE(settled.startsWith(
      QStringLiteral("Адрес 02 A7 C3 00 00 01, записанный в устройство ранее, отмечен на сервере как записанный")))
      << settled.toStdString();
  EXPECT_FALSE(Owed());
  ExpectTheLogAsTmacHoldsIt();
  WaitForWindow();
  EXPECT_EQ(PressAndAnswer(), kProgrammed);
  EXPECT_EQ(Rows(), "1:2,2:0");
  EXPECT_EQ(torvel->Stop(), 0);
  ExpectTheLogAsTmacHoldsIt();
}

// Killed while the device holds the address sent and has not answered: the
// program folder keeps what the write log is owed, and the next start logs
// the address as not confirmed and says so; a press on the device then
// marks it.
TEST_F(TorvelJourney, KilledWhileTheDeviceIsSilentTheNextStartLogsTheAddressSent) {
  device.SetBeforeAnswer([this](const DeviceBytes& r) {
    if (device.AskedBy(r) != Asked::Write) return;
    device.SetAddress(kFirst);
    device.SetMisbehaviour(Misbehaviour::Silent);
  });
  StartToWindow();
  torvel->ClickControl("frmConf", "CmdSet");
  ASSERT_TRUE(Eventually([&] { return device.Address() == kFirst; }));
  torvel->Kill();
  EXPECT_TRUE(Owed());
  EXPECT_TRUE(LogLines().isEmpty());

  device.SetBeforeAnswer({});
  device.SetMisbehaviour(Misbehaviour::None);
  torvel->Start();
  const QString settled = torvel->AnswerBox(QStringLiteral("ОК"));
  EXPECT_TRUE(settled.startsWith(
      QStringLiteral("Запись адреса 02 A7 C3 00 00 01 не была завершена: программа завершилась раньше.")))
      << settled.toStdString();
  EXPECT_FALSE(Owed());
  ExpectTheLogAsTmacHoldsIt();
  WaitForWindow();
  EXPECT_TRUE(PressAndAnswer().startsWith(kProgrammed));
  EXPECT_EQ(Rows(), "1:2,2:0");
  EXPECT_EQ(torvel->Stop(), 0);
  ExpectTheLogAsTmacHoldsIt();
}

}  // namespace
}  // namespace vx::journey
