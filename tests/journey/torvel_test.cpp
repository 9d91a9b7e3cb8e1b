// Torvel as a user runs it: the built program in a program folder of its
// own, started as the README starts it (local.mdb made by vx_mkdb with the
// connection string of a fresh pool on the test's PostgreSQL server, the
// "Ольмин-100" of the emulator on a pseudo-terminal named in torvel.ini),
// "Записать" pressed with the mouse, the window closed in the middle of a
// press (also while the press's message is up) or the program killed
// there, or its folder made unwritable as the device takes the write, then
// started again; after each, the write log against TMAC.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>

#include "journey/journey.h"
#include "macwriter/torvel_test_support.h"
#include "support/pg_relay.h"
#include "support/unwritable_folder.h"

namespace vx::journey {
namespace {

// The emulator's names, the program's texts, the pool's addresses, the
// write log: as Torvel's own tests read them.
using namespace macwriter;
using Withhold = test::PgRelay::Withhold;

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

  // Whether a write request of the device so far carried `address`.
  bool Written(const DeviceAddress& address) const {
    for (const DeviceBytes& r : device.Requests())
      if (device.AskedBy(r) == Asked::Write && device.AddressWrittenBy(r) == address) return true;
    return false;
  }

  std::string Rows() const { return TmacRows(*pool); }

  // The lines of the write logs of the program folder.
  QStringList LogLines() const { return WriteLogLines(QString::fromStdString(torvel->Folder())); }

  // The write log against TMAC: exactly the addresses TMAC holds as written
  // are logged as marked (five fields), and the address the device was
  // sent is named.
  void ExpectTheLogAsTmacHoldsIt() const {
    const LoggedIds logged = IdsInLog(LogLines());
    EXPECT_EQ(logged.marked, WrittenInTmac(*pool)) << LogLines().join('\n').toStdString() << "\nTMAC: " << Rows();
    if (Written(kFirst)) EXPECT_TRUE(logged.named.count(PoolIdOf(kFirst))) << LogLines().join('\n').toStdString();
  }

  bool Owed() const { return QFile::exists(QString::fromStdString(torvel->Folder() + "/owed_lines.txt")); }

  // The device takes the address of the first write and falls silent.
  void SilentOnTheWrite() {
    device.SetBeforeAnswer([this](const DeviceBytes& r) {
      if (device.AskedBy(r) != Asked::Write) return;
      device.SetAddress(kFirst);
      device.SetMisbehaviour(Misbehaviour::Silent);
    });
  }
  // The device answers every request again.
  void AnsweringAgain() {
    device.SetBeforeAnswer({});
    device.SetMisbehaviour(Misbehaviour::None);
  }

  // `window` closed by its frame's button: the message that follows begins
  // with `said`, and once it is answered the program ends by itself, with
  // exit code 0.
  void CloseToTheEnd(const Seen& window, const QString& said, const std::string& evidence) {
    display.RequestClose(window.XWindow());
    const QString shown = torvel->AnswerBox(QStringLiteral("ОК"));
    EXPECT_TRUE(shown.startsWith(said)) << shown.toStdString();
    ASSERT_TRUE(Eventually([&] { return !torvel->Running(); })) << torvel->KeepEvidence(evidence);
    EXPECT_EQ(torvel->Ended().value_or(-1), 0);
  }

  // Started again: its first box, answered, begins with `settled` (what
  // the start settled of the run before); nothing is owed after it, and the
  // log is as TMAC holds it.
  void StartAgainSettling(const QString& settled) {
    torvel->Start();
    const QString said = torvel->AnswerBox(QStringLiteral("ОК"));
    EXPECT_TRUE(said.startsWith(settled)) << said.toStdString();
    EXPECT_FALSE(Owed());
    ExpectTheLogAsTmacHoldsIt();
  }

  // Once the window is up, a press finds the device programmed and marks
  // the address it holds; the program, asked to stop, ends with exit code
  // 0, the log as TMAC holds it. What the press said.
  QString PressOnTheProgrammedDevice() {
    WaitForWindow();
    const QString said = PressAndAnswer();
    EXPECT_TRUE(said.startsWith(kProgrammed)) << said.toStdString();
    EXPECT_EQ(Rows(), "1:2,2:0");
    EXPECT_EQ(torvel->Stop(), 0);
    ExpectTheLogAsTmacHoldsIt();
    return said;
  }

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
  SilentOnTheWrite();
  const Seen window = StartToWindow();
  torvel->ClickControl("frmConf", "CmdSet");
  ASSERT_TRUE(Eventually([&] { return device.Address() == kFirst; }));
  ASSERT_NO_FATAL_FAILURE(CloseToTheEnd(window, kUnconfirmed, "closed mid-press"));
  EXPECT_EQ(Rows(), "1:1");
  ExpectTheLogAsTmacHoldsIt();
  EXPECT_FALSE(Owed());

  AnsweringAgain();
  torvel->Start();
  PressOnTheProgrammedDevice();
}

// The device takes the address and does not answer; the press says so once
// its time-out has run. The window is closed by its frame's button while
// that message is up (its box holds the window): once the message is read,
// the program ends, the log as TMAC holds it.
TEST_F(TorvelJourney, TheWindowClosedWhileThePressSaysItsResultEndsTheProgramOnceItIsRead) {
  SilentOnTheWrite();
  const Seen window = StartToWindow();
  torvel->ClickControl("frmConf", "CmdSet");
  torvel->WaitFor("the press's message", [](const Screen& s) { return !s.Boxes().empty(); });
  // The request comes to the program before the click on the box's button.
  ASSERT_NO_FATAL_FAILURE(CloseToTheEnd(window, kNoAnswer, "closed under the message"));
  EXPECT_EQ(Rows(), "1:1");
  ExpectTheLogAsTmacHoldsIt();
  EXPECT_FALSE(Owed());
}

// The marking's COMMIT reaches the server and its answer does not come
// back (the relay says when it has withheld it, and no link opened later is
// answered; the window's own sign of a wait shows earlier too, as the
// address is taken out of the pool): while the program waits, its window
// answers, says that it waits and keeps "Записать" disabled. Closed then, it says the outcome is
// unknown and ends; started again, it asks the server, logs the address as
// marked and says so, and the next press finds the device programmed.
TEST_F(TorvelJourney, TheWindowClosedWhileTheServerIsSilentLeavesTheMarkingToTheNextStart) {
  // Taking the address out of the pool is slow: the window says that it
  // waits for the server before the marking, too.
  pool->Exec(
      "CREATE FUNCTION slow_take_out() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(0.5); RETURN NEW; END $$ "
      "LANGUAGE plpgsql; CREATE TRIGGER slow_take_out BEFORE UPDATE ON TMAC FOR EACH ROW WHEN (NEW.Status = 1) "
      "EXECUTE FUNCTION slow_take_out()");
  relay->Add(Withhold::CommitAnswer, kMarking);
  const Seen window = StartToWindow();
  // The link the start opened carries the press; one opened later is not
  // answered, so the marking's outcome stays unknown to this run however
  // long the close takes to come.
  relay->Add(Withhold::Startup);
  torvel->ClickControl("frmConf", "CmdSet");
  ASSERT_TRUE(relay->WaitForWithheld(1, 60s)) << torvel->KeepEvidence("the marking's COMMIT withheld");
  ASSERT_EQ(Rows(), "1:2");  // committed; its answer is what the program waits for
  const Screen waiting = torvel->WaitFor("the window waiting for the server", [](const Screen& s) {
    const auto w = s.Window("frmConf");
    return w && w->Control("LblWarning") &&
           w->Control("LblWarning")->Text() == QStringLiteral("Ожидание ответа сервера адресов…");
  });
  EXPECT_FALSE(waiting.Window("frmConf")->Control("CmdSet")->Enabled());
  EXPECT_FALSE(waiting.Window("frmConf")->Control("CmbTypeDevice")->Enabled());
  ASSERT_NO_FATAL_FAILURE(CloseToTheEnd(window, kUnknown, "closed while the server is silent"));
  EXPECT_TRUE(Owed());
  EXPECT_EQ(Rows(), "1:2");  // committed; the program does not know it yet

  relay->PassAll();
  StartAgainSettling(kSettledMarked);
  EXPECT_EQ(PressOnTheProgrammedDevice(), kProgrammed);
}

// Killed while the device holds the address sent and has not answered: the
// program folder keeps what the write log is owed, and the next start logs
// the address as not confirmed and says so; a press on the device then
// marks it.
TEST_F(TorvelJourney, KilledWhileTheDeviceIsSilentTheNextStartLogsTheAddressSent) {
  SilentOnTheWrite();
  StartToWindow();
  torvel->ClickControl("frmConf", "CmdSet");
  ASSERT_TRUE(Eventually([&] { return device.Address() == kFirst; }));
  torvel->Kill();
  EXPECT_TRUE(Owed());
  EXPECT_TRUE(LogLines().isEmpty());

  AnsweringAgain();
  StartAgainSettling(kSettledNotConfirmed);
  PressOnTheProgrammedDevice();
}

// The program folder stops taking files (made unwritable) as the device
// takes the write: the marking, whose record cannot be kept beside the
// write log, is not committed, and the press's one message says so and why,
// naming the file, and no success; the address sent stays owed. Started
// again on the folder as it was, the program logs the address as not
// confirmed and says so; a press on the device then marks it, and the
// address TMAC holds as written is logged as marked once.
TEST_F(TorvelJourney, AFolderUnwritableAtTheWriteLeavesTheAddressUnmarkedAndOwedToTheNextStart) {
  std::unique_ptr<vx::testing::UnwritableFolder> unwritable;
  std::atomic<bool> made{true};
  device.SetBeforeAnswer([&](const DeviceBytes& r) {
    if (device.AskedBy(r) != Asked::Write || unwritable) return;
    unwritable = std::make_unique<vx::testing::UnwritableFolder>(torvel->Folder());
    made = unwritable->Made();
  });
  StartToWindow();
  const QString said = PressAndAnswer();
  AnsweringAgain();
  if (!made) GTEST_SKIP() << "no folder can be made unwritable here";
  EXPECT_TRUE(said.startsWith(kUnmarkedHeld)) << said.toStdString();
  EXPECT_TRUE(said.contains(QString::fromStdString(torvel->Folder() + "/owed_lines.txt")) &&
              said.contains(QStringLiteral("Нет прав доступа.")))
      << said.toStdString();
  EXPECT_FALSE(said.contains(kSuccess)) << said.toStdString();
  unwritable.reset();
  EXPECT_EQ(torvel->Stop(), 0);
  EXPECT_TRUE(Owed());
  EXPECT_EQ(Rows(), "1:1");
  EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();

  StartAgainSettling(kSettledNotConfirmed);
  PressOnTheProgrammedDevice();
  EXPECT_EQ(MarkedLineCounts(LogLines())[1], 1) << LogLines().join('\n').toStdString();
}

}  // namespace
}  // namespace vx::journey
