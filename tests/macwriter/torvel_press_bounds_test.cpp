// Every press of "Записать" ends within its time budget and writes at most
// one address more than its first, whatever stays silent, and the write log
// names as marked exactly the addresses TMAC holds as written. Each point of
// a press is made silent on every try: a statement of the pool, its COMMIT
// or the COMMIT's answer, the check of a marking's outcome, a link opened
// anew (through a relay that withholds the server's answers, the link lost
// as a broken network loses it), or a request to the device (an emulator
// that stops answering). The time from the press to its end is counted by
// a clock that moves only by the waits that ran out, with the program's
// time-outs scaled down alike. A second press on the same device, everything
// answering, marks the address the device holds.
#include <QPushButton>
#include <optional>
#include <set>
#include <vector>

#include "counted_clock.h"
#include "support/pg_relay.h"
#include "torvel_online_fixture.h"

namespace vx::macwriter {
namespace {

using Withhold = test::PgRelay::Withhold;

// The program's 8 s statements (waited 9 s), 4 s replies and 30 s presses,
// scaled down alike, no further than a server that answers is still heard.
constexpr auto kServerTimeOut = test::kLeastServerTimeOut;  // each answer waited 2.5 s
constexpr auto kReplyTimeOut = kServerTimeOut / 2;
constexpr auto kBudget = kServerTimeOut * 30 / 8;

// An address of the pool's prefix that the pool has no row of: the device
// is checked against the pool, and written.
const DeviceAddress kUnrecorded = Pooled(0xABCDEF);

class PressBounds : public TorvelOnline {
 protected:
  void SetUp() override {
    TorvelOnline::SetUp();
    if (IsSkipped()) return;
    LinkThroughARelay();
    adjust = [this](TorvelOptions& o) {
      o.serverTimeout = kServerTimeOut;
      o.replyTimeout = kReplyTimeOut;
      o.pressBudget = kBudget;
      o.clock = &clock;
    };
  }

  // "Записать" pressed; true once the press has ended. `took` is the time
  // it counted from the press to its end.
  bool Press(FrmConf& w, std::chrono::milliseconds& took) {
    const auto start = clock.Now();
    w.CmdSet_Click();
    const bool ended = WaitUntil([&] { return w.LastPress() && w.LastPress()->Ended(); }, 60000);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start);
    Settle();
    return ended;
  }

  // Nothing is logged as marked that TMAC does not hold as written, and
  // every address TMAC holds as written is named (a marking whose answer
  // was lost is named as such until its outcome is known).
  void ExpectTheLogKeptByTheServer() const {
    const LoggedIds logged = IdsInLog(LogLines());
    const std::set<int> written = WrittenInTmac(*pool);
    for (int id : logged.marked) EXPECT_TRUE(written.count(id)) << "logged as marked, not written: " << id;
    for (int id : written) EXPECT_TRUE(logged.named.count(id)) << "written, not in the log: " << id;
  }
  // Once the outcomes are known, the log names as marked exactly the rows
  // written.
  void ExpectTheLogToMatchTheServer() const {
    EXPECT_EQ(IdsInLog(LogLines()).marked, WrittenInTmac(*pool)) << LogText().toStdString() << "\nTMAC: " << Rows();
  }

  // The distinct addresses the device was sent in write requests from the
  // `from`th request on.
  static std::set<DeviceAddress> AddressesSent(const DeviceEmulator& device, std::size_t from) {
    std::set<DeviceAddress> sent;
    const auto requests = device.Requests();
    for (std::size_t i = from; i < requests.size(); ++i)
      if (device.AskedBy(requests[i]) == Asked::Write) sent.insert(device.AddressWrittenBy(requests[i]));
    return sent;
  }

  CountedClock clock;
};

// A point of a press made silent on every try.
struct SilentPoint {
  const char* name;
  std::vector<std::pair<Withhold, const char*>> server;  // what the relay withholds
  std::optional<Asked> device;                           // the request the device leaves unanswered
  int nth = 1;                                           // which of the press's requests of that kind
  bool takes = true;                                     // a silent write: the device took the address
  const char* said = "";                                 // the start of the press's message; "" none
  bool kinds = false;                                    // run for every device kind, not only "Ольмин-100"
};

struct SilentCase {
  SilentPoint point;
  EmulatedKind kind;
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.point.name << KindTestName(c.kind); }

const SilentPoint kPoints[] = {
    {"Allocation", {{Withhold::Answer, "torvel_allocate"}}, {}, 1, true, "Нет связи с сервером адресов."},
    {"AllocationsCommitAnswer",
     {{Withhold::CommitAnswer, "torvel_allocate"}},
     {},
     1,
     true,
     "Нет связи с сервером адресов."},
    {"AllocationsCommit", {{Withhold::Commit, "torvel_allocate"}}, {}, 1, true, "Нет связи с сервером адресов."},
    {"Begin", {{Withhold::Answer, "BEGIN"}}, {}, 1, true, "Нет связи с сервером адресов."},
    {"Check", {{Withhold::Answer, "SELECT Status, TypeDevice"}}, {}, 1, true, "Нет связи с сервером адресов."},
    {"TakingOutOfThePool", {{Withhold::Answer, "Status=1"}}, {}, 1, true, "Нет связи с сервером адресов."},
    {"Marking", {{Withhold::Answer, kMarking}}, {}, 1, true, "Адрес, записанный в устройство", true},
    // The server commits; the program asks on a new link and learns it.
    {"MarkingsCommitAnswer", {{Withhold::CommitAnswer, kMarking}}, {}, 1, true, "Запись параметров выполнена", true},
    {"MarkingsCommit", {{Withhold::Commit, kMarking}}, {}, 1, true, "Адрес 02 A7 C3 00 00 01 записан", true},
    {"MarkingsOutcome",
     {{Withhold::CommitAnswer, kMarking}, {Withhold::Answer, "txid_status"}},
     {},
     1,
     true,
     "Адрес 02 A7 C3 00 00 01 записан"},
    {"MarkingAndNewLinks",
     {{Withhold::Answer, kMarking}, {Withhold::Startup, ""}},
     {},
     1,
     true,
     "Адрес, записанный в устройство"},
    {"MarkingsCommitAnswerAndNewLinks",
     {{Withhold::CommitAnswer, kMarking}, {Withhold::Startup, ""}},
     {},
     1,
     true,
     "Адрес 02 A7 C3 00 00 01 записан",
     true},
    {"MarkingsCommitAndNewLinks",
     {{Withhold::Commit, kMarking}, {Withhold::Startup, ""}},
     {},
     1,
     true,
     "Адрес 02 A7 C3 00 00 01 записан"},
    // The device: its read before the write ends the press without a word.
    {"DevicesRead", {}, Asked::Read, 1, true, "", true},
    {"DevicesWrite", {}, Asked::Write, 1, true, "Запись адреса 02 A7 C3 00 00 01 не подтверждена.", true},
    {"DevicesWriteNotTaken", {}, Asked::Write, 1, false, "Запись адреса 02 A7 C3 00 00 01 не подтверждена.", true},
    {"DevicesReadBack", {}, Asked::Read, 2, true, "Запись адреса 02 A7 C3 00 00 01 не подтверждена.", true},
};

std::vector<SilentCase> Cases() {
  std::vector<SilentCase> cases;
  for (const SilentPoint& p : kPoints)
    for (EmulatedKind kind : {EmulatedKind::Olmin, EmulatedKind::Limvar, EmulatedKind::IpModem})
      if (kind == EmulatedKind::Olmin || p.kinds) cases.push_back({p, kind});
  return cases;
}

class SilentOnEveryTry : public PressBounds, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentOnEveryTry, ThePressEndsWithinItsBudgetWithTwoAddressesAtMostAndTheLogKeptByTheServer) {
  const SilentPoint& c = GetParam().point;
  const EmulatedKind kind = GetParam().kind;
  DeviceEmulator device(kind, kUnrecorded);
  auto w = StartOnline(device, kind);
  ASSERT_TRUE(loaded);
  for (const auto& [what, text] : c.server) relay->Add(what, text);
  std::atomic<bool> armed{true};
  if (c.device) {
    device.SetBeforeAnswer([&, seen = 0](const DeviceBytes& r) mutable {
      if (!armed || device.AskedBy(r) != *c.device || ++seen != c.nth) return;
      if (*c.device == Asked::Write && c.takes) device.SetAddress(device.AddressWrittenBy(r));
      device.SetMisbehaviour(Misbehaviour::Silent);
    });
  }
  const std::size_t requests = device.Requests().size();
  std::chrono::milliseconds took{};
  ASSERT_TRUE(Press(*w, took));
  EXPECT_LE(took.count(), kBudget.count()) << "the press waited past its budget";
  RecordProperty("counted_ms", static_cast<int>(took.count()));
  if (*c.said) {
    ASSERT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
    EXPECT_TRUE(Messages()[0].startsWith(QString::fromUtf8(c.said))) << Messages()[0].toStdString();
  } else {
    EXPECT_EQ(Messages().join('|').toStdString(), "");
  }
  EXPECT_LE(AddressesSent(device, requests).size(), 2u);
  EXPECT_LE(pool->Number("SELECT Count(*) FROM TMAC WHERE Status > 0"), 2);
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdSet")->isEnabled());
  ExpectTheLogKeptByTheServer();
  ExpectNothingMarkedThatNoDeviceHolds({&device});

  // The network and the device are back: the next press on the same device
  // ends with the address it holds marked.
  armed = false;
  device.SetMisbehaviour(Misbehaviour::None);
  relay->PassAll();
  const auto shown = Messages().size();
  ASSERT_TRUE(Press(*w, took));
  EXPECT_LE(took.count(), kBudget.count());
  ASSERT_EQ(Messages().size(), shown + 1) << Messages().join('|').toStdString();
  ExpectTheDevicesAddressMarked(device);
  ExpectTheLogToMatchTheServer();
  w->Unload();
  ExpectNothingMarkedThatNoDeviceHolds({&device});
  ExpectNoAddressInTwoDevices({&device});
}

INSTANTIATE_TEST_SUITE_P(Points, SilentOnEveryTry, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(info.param.point.name) + KindTestName(info.param.kind);
});

// A COMMIT lost on its way leaves the marking's session inside its
// transaction, holding the row, while the server hears nothing of the
// program: the server ends that session by itself, so the next press on
// the same device finds the row free, marks the address the device holds
// and logs it.
TEST_F(PressBounds, ALostCommitEndsItsSessionByItselfAndTheNextPressOnTheDeviceMarksTheAddress) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  relay->Add(Withhold::Commit, kMarking);
  std::chrono::milliseconds took{};
  ASSERT_TRUE(Press(*w, took));
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(kUnknown)) << Messages()[0].toStdString();
  EXPECT_EQ(device.Address(), Pooled(1));
  EXPECT_EQ(Rows(), "1:1");
  // Within the statement time-out of its last statement; a server that
  // keeps the session waits for TCP to give up, hours later.
  EXPECT_TRUE(WaitUntil([&] { return IdleInTransaction() == 0; }, 20000))
      << IdleInTransaction() << " sessions still idle in their transaction";
  relay->PassAll();
  ASSERT_TRUE(Press(*w, took));
  // One message: the marking did not commit, and the address found in the
  // device is marked now.
  ASSERT_EQ(Messages().size(), 2) << Messages().join('|').toStdString();
  EXPECT_TRUE(Messages().back().startsWith(kProgrammed)) << Messages().join('|').toStdString();
  EXPECT_TRUE(Messages().back().contains(Octets(Pooled(1)))) << Messages().back().toStdString();
  EXPECT_EQ(Rows(), "1:2,2:0");
  ExpectTheLogToMatchTheServer();
  ExpectNothingMarkedThatNoDeviceHolds({&device});
}

// The marking committed and every answer about it was lost: the press says
// the outcome is not known, and the next press learns it from the server,
// logs the address as marked and says so, then that it finds the device
// programmed, in one message.
TEST_F(PressBounds, AMarkingWhoseAnswerWasLostIsLoggedAsMarkedOnceTheServerSaysSo) {
  DeviceEmulator device(EmulatedKind::Limvar, kFresh);
  auto w = StartOnline(device, EmulatedKind::Limvar);
  ASSERT_TRUE(loaded);
  relay->Add(Withhold::CommitAnswer, kMarking);
  relay->Add(Withhold::Startup);
  std::chrono::milliseconds took{};
  ASSERT_TRUE(Press(*w, took));
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(kUnknown)) << Messages()[0].toStdString();
  EXPECT_TRUE(Messages()[0].contains(kNoServer)) << Messages()[0].toStdString();
  EXPECT_EQ(Rows(), "1:2");  // committed, unknown to the program
  QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 1) << LogText().toStdString();
  EXPECT_EQ(lines[0].split(';').value(5),
            QStringLiteral("записан в устройство, ответ сервера на отметку потерян: адрес не выдаётся повторно"));

  relay->PassAll();
  ASSERT_TRUE(Press(*w, took));
  ASSERT_EQ(Messages().size(), 2) << Messages().join('|').toStdString();
  EXPECT_TRUE(Messages()[1].startsWith(kSettledMarked)) << Messages()[1].toStdString();
  EXPECT_EQ(Messages()[1].section(QStringLiteral("\n\n"), -1), kProgrammed);
  lines = LogLines();
  ASSERT_EQ(lines.size(), 2) << LogText().toStdString();
  EXPECT_EQ(lines[1].split(';').size(), 5) << lines[1].toStdString();
  EXPECT_EQ(lines[1].section(';', 0, 0), QStringLiteral(" 02 A7 C3 00 00 01"));
  ExpectTheLogToMatchTheServer();
  ExpectNothingMarkedThatNoDeviceHolds({&device});
}

// A server that answers, but so slowly that what is left of the press's time
// is shorter than a device's time to answer: the device is not asked, and
// the press ends with its own message, no address taken out of the pool.
// Without the 2 s of the trigger the budget would leave the device its
// 4 s; with it, anything up to 3 s more that a loaded machine adds still
// ends the same way.
TEST_F(TorvelOnline, AServerTooSlowForThePressEndsItBeforeTheDeviceIsAsked) {
  pool->Exec(R"(CREATE FUNCTION slow() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(2); RETURN NEW; END $$
                LANGUAGE plpgsql;
                CREATE TRIGGER slow BEFORE INSERT ON TMAC FOR EACH ROW EXECUTE FUNCTION slow())");
  adjust = [](TorvelOptions& o) {
    o.replyTimeout = std::chrono::milliseconds(4000);
    o.pressBudget = std::chrono::milliseconds(5000);
  };
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  const QString said = PressAndWaitForMessage(*w);
  EXPECT_TRUE(said.startsWith(QStringLiteral("Время, отведённое на запись, истекло"))) << said.toStdString();
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_TRUE(device.Requests().empty());
  EXPECT_EQ(Rows(), "1:0");
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdSet")->isEnabled());
}

}  // namespace
}  // namespace vx::macwriter
