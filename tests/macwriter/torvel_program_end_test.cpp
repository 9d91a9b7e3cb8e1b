// Torvel's end in the middle of its work, and what the write log holds
// after it against TMAC: a restart between a marking whose answer was lost
// and the next press; the window closed at each point of a press, for each
// kind of device (while the device or the server is silent, as the device's
// answer comes, while the press says its result); the program killed at the
// points where something is owed to the write log
// (the program folder as the kill leaves it, started again); a line the log
// cannot take (a full disk, a small file system, an unwritable folder) at a
// press and at the start's settling, and a kill once it is appended: it is
// logged once, by the next start if not before. And the window
// while the server is silent: served, saying that it waits, the press's
// commands disabled.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <optional>
#include <set>
#include <utility>

#include "macwriter/write_log.h"
#include "platform/app/save_file.h"
#include "support/pg_relay.h"
#include "support/small_disk.h"
#include "support/unwritable_folder.h"
#include "torvel_online_fixture.h"

namespace vx::macwriter {
namespace {

using Withhold = test::PgRelay::Withhold;

constexpr auto kServerTimeOut = test::kLeastServerTimeOut;
constexpr auto kReplyTimeOut = std::chrono::milliseconds(1500);

// An address of the pool's prefix that the pool has no row of: the device
// is checked against the pool, and written.
const DeviceAddress kUnrecorded = Pooled(0xABCDEF);
const QString kClosed = QStringLiteral("кно программы закрыто");
const QString kNotDone = QStringLiteral("Запись не выполнена: окно программы закрыто.");
const QString kUnmarked = QStringLiteral("Адрес, записанный в устройство, не удалось отметить на сервере.");
const QString kSettledNotMarked =
    QStringLiteral("Адрес 02 A7 C3 00 00 01, записанный в устройство ранее, на сервере не отмечен");

class ProgramEnd : public TorvelOnline {
 protected:
  void SetUp() override {
    TorvelOnline::SetUp();
    if (IsSkipped()) return;
    LinkThroughARelay();
    adjust = [](TorvelOptions& o) {
      o.serverTimeout = kServerTimeOut;
      o.replyTimeout = kReplyTimeOut;
    };
  }
  void TearDown() override { when.reset(); }

  // The program started again on `folder` (this test's program folder
  // unless given), everything answering.
  std::unique_ptr<FrmConf> Restart(DeviceEmulator& device, const QString& folder = {}) {
    auto o = Options(Ports({{1, device.DevicePath()}}));
    if (!folder.isEmpty()) o.programFolder = folder.toStdString();
    return StartWith(std::move(o), device.Kind());
  }

  // Runs `act` once `condition` holds, from whatever event loop runs then:
  // the test's, or the program's own while it waits for the server.
  void When(std::function<bool()> condition, std::function<void()> act) {
    when = std::make_unique<QTimer>();
    when->setInterval(5);
    QObject::connect(when.get(), &QTimer::timeout, [this, condition = std::move(condition), act = std::move(act)] {
      if (!condition()) return;
      when->stop();
      act();
    });
    when->start();
  }

  // The write logs of `folder` against TMAC: nothing logged as marked (a
  // line of five fields) that TMAC does not hold as written, nor logged so
  // twice, and every address sent to `device` named; `settled`: every
  // address TMAC holds as written is logged as marked.
  void ExpectTheLogAgainstTmac(const QString& folder, const DeviceEmulator& device, bool settled) const {
    const LoggedIds logged = IdsInLog(WriteLogLines(folder));
    for (const auto& [id, n] : MarkedLineCounts(WriteLogLines(folder)))
      EXPECT_EQ(n, 1) << "logged as marked " << n << " times: " << id << "\n"
                      << WriteLogLines(folder).join('\n').toStdString();
    const std::set<int> written = WrittenInTmac(*pool);
    for (int id : logged.marked) EXPECT_TRUE(written.count(id)) << "logged as marked, not written: " << id;
    for (const DeviceBytes& r : device.Requests()) {
      if (device.AskedBy(r) != Asked::Write) continue;
      const int id = PoolIdOf(device.AddressWrittenBy(r));
      EXPECT_TRUE(logged.named.count(id)) << "sent to the device, not in the log: " << id;
    }
    if (settled) {
      EXPECT_EQ(logged.marked, written) << WriteLogLines(folder).join('\n').toStdString() << "\nTMAC: " << Rows();
    }
  }

  // The program folder copied into `into` as it is now: what a kill at this
  // moment leaves for the next start.
  void KeepAsAKillLeavesIt(const QString& into) const {
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
      QFile::copy(dir.filePath(name), into + QLatin1Char('/') + name);
  }

  bool OwedFileIn(const QString& folder) const {
    return QFile::exists(folder + QLatin1Char('/') + QString::fromLatin1(kOwedLinesFile));
  }

  // Once the program is started again: what an earlier run left owed is
  // settled (said in one box), and a press on the same device ends with the
  // address it holds marked.
  void ExpectTheNextRunToSettleAndMark(DeviceEmulator& device, const QString& folder = {}) {
    const QString where = folder.isEmpty() ? dir.path() : folder;
    const bool owed = OwedFileIn(where);
    // A COMMIT that never came leaves its session to the server's time-out.
    ASSERT_TRUE(WaitUntil([&] { return IdleInTransaction() == 0; }, 20000));
    const auto before = boxes.Shown().size();
    auto w = Restart(device, folder);
    ASSERT_TRUE(loaded);
    if (owed) {
      ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() > before || w->Owed().Lines().empty(); }));
      Settle();
    }
    ExpectTheLogAgainstTmac(where, device, false);
    const auto shown = boxes.Shown().size();
    w->CmdSet_Click();
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() > shown && Ended(*w); }));
    Settle();
    ExpectTheDevicesAddressMarked(device);
    EXPECT_FALSE(OwedFileIn(where));
    w->Unload();
    ExpectTheLogAgainstTmac(where, device, true);
    ExpectNothingMarkedThatNoDeviceHolds({&device});
    ExpectNoAddressInTwoDevices({&device});
  }

  // A press whose marking's COMMIT, or its answer (`what`), the relay
  // withholds, and every link opened anew with it: the press says that the
  // marking's outcome is not known.
  void PressLosingTheMarkingsCommit(FrmConf& w, Withhold what) {
    relay->Add(what, kMarking);
    relay->Add(Withhold::Startup);
    w.CmdSet_Click();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty() && Ended(w); }));
    Settle();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(kUnknown)) << Messages()[0].toStdString();
  }

  // Such a press (its COMMIT's answer withheld), then the window closed and
  // the server let go of the session the COMMIT never ended.
  void CloseAfterLosingTheMarkingsCommit(FrmConf& w) {
    ASSERT_NO_FATAL_FAILURE(PressLosingTheMarkingsCommit(w, Withhold::CommitAnswer));
    w.close();
    ASSERT_TRUE(w.IsUnloaded());
    relay->PassAll();
    ASSERT_TRUE(WaitUntil([&] { return IdleInTransaction() == 0; }, 20000));
  }

  std::unique_ptr<QTimer> when;
};

// ---- A restart between a lost COMMIT answer and the next press ------------

struct LostCommit {
  const char* name;
  Withhold what;           // what the relay withholds of the marking
  const QString* settled;  // what the start says of it
  int fields;              // of the line the start adds to the log
};

void PrintTo(const LostCommit& c, std::ostream* os) { *os << c.name; }

class RestartAfterALostCommit : public ProgramEnd, public ::testing::WithParamInterface<LostCommit> {};

// The press says the marking's outcome is not known and that the program
// will find it out; the program ends before the next press. Started again,
// it asks the server, logs the address as marked or not, as TMAC holds it,
// and says so; the next press on the device marks it, if it is not.
TEST_P(RestartAfterALostCommit, TheStartAsksTheServerAndLogsTheAddressAsTmacHoldsIt) {
  const LostCommit& c = GetParam();
  DeviceEmulator device(EmulatedKind::Limvar, kFresh);
  auto w = StartOnline(device, EmulatedKind::Limvar);
  ASSERT_TRUE(loaded);
  ASSERT_NO_FATAL_FAILURE(PressLosingTheMarkingsCommit(*w, c.what));
  EXPECT_TRUE(OwedFileIn(dir.path()));
  w->close();
  ASSERT_TRUE(w->IsUnloaded());
  EXPECT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
  relay->PassAll();
  // A COMMIT that never came leaves its session to the server's time-out.
  ASSERT_TRUE(WaitUntil([&] { return IdleInTransaction() == 0; }, 20000));

  auto again = Restart(device);
  ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 2; })) << "the start said nothing";
  EXPECT_TRUE(Messages()[1].startsWith(*c.settled)) << Messages()[1].toStdString();
  const QStringList lines = WriteLogLines(dir.path());
  ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[1].section(';', 0, 0), QStringLiteral(" 02 A7 C3 00 00 01"));
  EXPECT_EQ(lines[1].split(';').size(), c.fields) << lines[1].toStdString();
  EXPECT_FALSE(OwedFileIn(dir.path()));
  ExpectTheLogAgainstTmac(dir.path(), device, true);
  again->Unload();
  again.reset();
  ExpectTheNextRunToSettleAndMark(device);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RestartAfterALostCommit,
                         ::testing::Values(LostCommit{"Committed", Withhold::CommitAnswer, &kSettledMarked, 5},
                                           LostCommit{"NotCommitted", Withhold::Commit, &kSettledNotMarked, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The window closed, or the program killed, at each point of a press ----

enum class End { Close, Kill };

// How the point is reached.
enum class At {
  Server,    // the relay withholds what `server` names
  Silent,    // the device leaves request `nth` of kind `device` unanswered
  OnItsWay,  // the device answers it, and the close comes ahead of the answer
  Message,   // the press says its result (the device leaving `device`
             // unanswered, if given): the close comes while the box is up
};

struct EndPoint {
  const char* name;
  EmulatedKind kind;
  At at;
  std::vector<std::pair<Withhold, const char*>> server;  // what the relay withholds
  std::optional<Asked> device;                           // the request of the device at the point
  int nth = 1;                                           // which of the press's requests of that kind
  const QString* said = nullptr;                         // the start of the press's one message (closed)
  bool closedSaid = true;                                // the message says the window was closed
  End end = End::Close;
  const QString* settled = nullptr;  // killed: what the next start says
};

void PrintTo(const EndPoint& c, std::ostream* os) { *os << c.name; }

using K = EmulatedKind;

// Before the first request to the device (the pool asked for an address),
// at each request of each kind of device (silent, or its answer on the way
// when the close comes), while each statement of the server is awaited, and
// while the press says its result.
const EndPoint kEndPoints[] = {
    {"CloseDuringTheAllocation", K::Olmin, At::Server, {{Withhold::Answer, "torvel_allocate"}}, {}, 1, &kNotDone},
    {"CloseDuringTheRead", K::Olmin, At::Silent, {}, Asked::Read, 1, &kNotDone},
    {"CloseAsTheReadIsAnswered", K::Olmin, At::OnItsWay, {}, Asked::Read, 1, &kNotDone},
    {"CloseDuringTheCheck", K::Olmin, At::Server, {{Withhold::Answer, "SELECT Status, TypeDevice"}}, {}, 1, &kNotDone},
    {"CloseWhileTakingOutOfThePool", K::Olmin, At::Server, {{Withhold::Answer, "Status=1"}}, {}, 1, &kNotDone},
    {"CloseDuringTheWrite", K::Olmin, At::Silent, {}, Asked::Write, 1, &kUnconfirmed},
    {"CloseAsTheWriteIsAnswered", K::Olmin, At::OnItsWay, {}, Asked::Write, 1, &kUnconfirmed},
    {"CloseDuringTheReadBack", K::Olmin, At::Silent, {}, Asked::Read, 2, &kUnconfirmed},
    {"CloseAsTheReadBackIsAnswered", K::Olmin, At::OnItsWay, {}, Asked::Read, 2, &kUnconfirmed},
    {"CloseDuringTheMarking", K::Olmin, At::Server, {{Withhold::Answer, kMarking}}, {}, 1, &kUnmarked},
    {"CloseDuringTheMarkingsCommit", K::Olmin, At::Server, {{Withhold::Commit, kMarking}}, {}, 1, &kUnknown},
    {"CloseDuringTheMarkingsCommitAnswer",
     K::Olmin,
     At::Server,
     {{Withhold::CommitAnswer, kMarking}},
     {},
     1,
     &kUnknown},
    {"CloseWhileTheSuccessIsSaid", K::Olmin, At::Message, {}, {}, 1, &kSuccess, false},
    {"CloseWhileTheFailureIsSaid", K::Olmin, At::Message, {}, Asked::Write, 1, &kNoAnswer, false},
    {"LimvarCloseDuringTheRead", K::Limvar, At::Silent, {}, Asked::Read, 1, &kNotDone},
    {"LimvarCloseAsTheReadIsAnswered", K::Limvar, At::OnItsWay, {}, Asked::Read, 1, &kNotDone},
    {"LimvarCloseDuringTheWrite", K::Limvar, At::Silent, {}, Asked::Write, 1, &kUnconfirmed},
    {"LimvarCloseAsTheWriteIsAnswered", K::Limvar, At::OnItsWay, {}, Asked::Write, 1, &kUnconfirmed},
    {"LimvarCloseDuringTheReadBack", K::Limvar, At::Silent, {}, Asked::Read, 2, &kUnconfirmed},
    {"LimvarCloseAsTheReadBackIsAnswered", K::Limvar, At::OnItsWay, {}, Asked::Read, 2, &kUnconfirmed},
    {"LimvarCloseWhileTheWriteIsClosed", K::Limvar, At::Silent, {}, Asked::End, 1, &kSuccess, false},
    {"IpModemCloseDuringTheRead", K::IpModem, At::Silent, {}, Asked::Read, 1, &kNotDone},
    {"IpModemCloseAsTheReadIsAnswered", K::IpModem, At::OnItsWay, {}, Asked::Read, 1, &kNotDone},
    {"IpModemCloseDuringTheWrite", K::IpModem, At::Silent, {}, Asked::Write, 1, &kUnconfirmed},
    {"IpModemCloseAsTheWriteIsAnswered", K::IpModem, At::OnItsWay, {}, Asked::Write, 1, &kUnconfirmed},
    {"IpModemCloseDuringTheReadBack", K::IpModem, At::Silent, {}, Asked::Read, 2, &kUnconfirmed},
    {"IpModemCloseAsTheReadBackIsAnswered", K::IpModem, At::OnItsWay, {}, Asked::Read, 2, &kUnconfirmed},
    {"KillDuringTheWrite", K::Olmin, At::Silent, {}, Asked::Write, 1, nullptr, true, End::Kill, &kSettledNotConfirmed},
    {"KillDuringTheMarkingsCommitAnswer",
     K::Olmin,
     At::Server,
     {{Withhold::CommitAnswer, kMarking}},
     {},
     1,
     nullptr,
     true,
     End::Kill,
     &kSettledMarked},
};

class EndAtEachPoint : public ProgramEnd, public ::testing::WithParamInterface<EndPoint> {};

TEST_P(EndAtEachPoint, LeavesTheWriteLogOwingNothingThatTheNextRunDoesNotSettle) {
  const EndPoint& c = GetParam();
  const EmulatedKind kind = c.kind;
  DeviceEmulator device(kind, kUnrecorded);
  auto w = StartOnline(device, kind);
  ASSERT_TRUE(loaded);
  for (const auto& [what, text] : c.server) relay->Add(what, text);
  FrmConf* window = w.get();
  std::atomic<bool> atThePoint{c.at == At::Server};
  if (c.device) {
    device.SetBeforeAnswer([&, window, seen = 0](const DeviceBytes& r) mutable {
      if (device.AskedBy(r) != *c.device || ++seen != c.nth) return;
      if (c.at == At::OnItsWay) {
        // The close comes to the window before the answer does.
        QMetaObject::invokeMethod(
            window, [window] { window->close(); }, Qt::QueuedConnection);
        return;
      }
      if (*c.device == Asked::Write) device.SetAddress(device.AddressWrittenBy(r));
      device.SetMisbehaviour(Misbehaviour::Silent);
      atThePoint = c.at == At::Silent;
    });
  }
  if (c.at == At::Message)
    boxes.WhileShown([window, once = true](const ui::ShownMessage&) mutable {
      if (std::exchange(once, false)) window->close();
    });
  const auto reached = [&] { return c.at == At::Server ? relay->Withheld() > 0 : atThePoint.load(); };
  // A kill leaves the program folder as it is at that moment: its copy is
  // where the program starts again.
  QTemporaryDir killed;
  if (c.end == End::Close) {
    if (c.at == At::Server || c.at == At::Silent) When(reached, [&] { w->close(); });
  } else {
    When(reached, [&] { KeepAsAKillLeavesIt(killed.path()); });
  }
  w->CmdSet_Click();
  if (c.end == End::Close) {
    ASSERT_TRUE(WaitUntil([&] { return w->IsUnloaded(); })) << "the window did not close";
    Settle();
    boxes.WhileShown({});
    ASSERT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
    EXPECT_TRUE(Messages()[0].startsWith(*c.said)) << Messages()[0].toStdString();
    EXPECT_EQ(Messages()[0].contains(kClosed), c.closedSaid) << Messages()[0].toStdString();
    // Owed past the end only what the server alone can tell.
    EXPECT_EQ(OwedFileIn(dir.path()), c.said == &kUnknown);
    ExpectTheLogAgainstTmac(dir.path(), device, false);
    w.reset();
    relay->PassAll();
    device.SetBeforeAnswer({});
    device.SetMisbehaviour(Misbehaviour::None);
    ExpectTheNextRunToSettleAndMark(device);
  } else {
    ASSERT_TRUE(WaitUntil([&] { return !when->isActive(); }));
    // The killed program is gone; the one started again takes its place.
    w->close();
    ASSERT_TRUE(WaitUntil([&] { return w->IsUnloaded(); }));
    w.reset();
    relay->PassAll();
    device.SetBeforeAnswer({});
    device.SetMisbehaviour(Misbehaviour::None);
    const auto before = boxes.Shown().size();
    ExpectTheNextRunToSettleAndMark(device, killed.path());
    ASSERT_GT(boxes.Shown().size(), before + 1);
    EXPECT_TRUE(boxes.Shown()[before].text.startsWith(*c.settled)) << boxes.Shown()[before].text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Points, EndAtEachPoint, ::testing::ValuesIn(kEndPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A line the write log cannot take, or a kill after it is appended ------

// How the program folder stops taking what is written.
enum class Stop {
  FullInTheLine,  // the disk fills in the log's line: the owed file fits (injected)
  Full,           // the disk is full (injected)
  SmallDisk,      // a small file system, filled
  Unwritable,     // the folder takes no new file, rename or removal
};

// When: as the device takes the write of a press, or as the start settles
// the marking a run before left owed (its COMMIT's answer lost).
enum class Moment { Press, Settle };

struct Unappended {
  const char* name;
  Stop stop;
  Moment at;
  const char* reason;       // the cause the message names
  const QString* nextSaid;  // what the start after it says once the folder takes files again
};

void PrintTo(const Unappended& c, std::ostream* os) { *os << c.name; }

class UnappendedLine : public ProgramEnd, public ::testing::WithParamInterface<Unappended> {
 protected:
  void SetUp() override {
    ProgramEnd::SetUp();
    if (IsSkipped()) return;
    if (GetParam().stop != Stop::SmallDisk) return;
    disk = std::make_unique<vx::testing::SmallDisk>(4096);
    if (!disk->Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    // The program folder is on the small disk, local.mdb with it.
    adjust = [this](TorvelOptions& o) {
      o.serverTimeout = kServerTimeOut;
      o.replyTimeout = kReplyTimeOut;
      o.programFolder = disk->Folder();
      QFile::copy(dir.filePath("local.mdb"), QString::fromStdString(disk->Path("local.mdb")));
    };
  }
  void TearDown() override {
    app::SetDiskRoom(std::nullopt);
    unwritable.reset();
    ProgramEnd::TearDown();
  }

  QString Where() const { return disk ? QString::fromStdString(disk->Folder()) : dir.path(); }

  // The folder stops taking what is written (from the device's thread, or
  // the test's).
  void StopTakingFiles() {
    switch (GetParam().stop) {
      case Stop::FullInTheLine: {
        // Room for the owed file that says the line is being appended, not
        // for the line itself.
        const QString line = WriteLogLine(QStringLiteral("02 A7 C3 00 00 01"), QString::fromUtf8(kKindNames[0]),
                                          QDateTime::currentDateTime(), QString::fromLatin1(kTestUser),
                                          QString::fromLatin1(kTestComputer));
        const MacAddress first{0x02, 0xA7, 0xC3, 0, 0, 1};
        std::size_t room =
            25 +
            FormatOwedLines(
                {{1, 0, first, OwedLine::State::Logging, {}, LogFiles().constLast().toStdString(), line.toStdString()}})
                .size();
        // At a press, the marking is owed first.
        if (GetParam().at == Moment::Press)
          room += FormatOwedLines({{1, 0, first, OwedLine::State::Marking, nextTxid, {}, {}}}).size();
        app::SetDiskRoom(room);
        return;
      }
      case Stop::Full: app::SetDiskRoom(0); return;
      case Stop::SmallDisk: disk->FillLeaving(0); return;
      case Stop::Unwritable:
        unwritable = std::make_unique<vx::testing::UnwritableFolder>(Where().toStdString());
        stopped = unwritable->Made();
        return;
    }
  }
  void TakeFilesAgain() {
    app::SetDiskRoom(std::nullopt);
    if (disk) disk->Free();
    unwritable.reset();
  }

  std::unique_ptr<vx::testing::SmallDisk> disk;
  std::unique_ptr<vx::testing::UnwritableFolder> unwritable;
  std::atomic<bool> stopped{true};
  std::string nextTxid;  // about the transaction a press's marking takes
};

// The press, or the start's settling, cannot append the address's line: it
// says so once, naming the cause, and not that all went well; the line
// stays owed. Once the folder takes files again, the next start logs it,
// once: every address TMAC holds as written is logged as marked once.
TEST_P(UnappendedLine, StaysOwedAndIsLoggedOnceByTheNextStart) {
  const Unappended& c = GetParam();
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  QString said;
  if (c.at == Moment::Press) {
    nextTxid = std::to_string(pool->Number("SELECT txid_current()") + 5);
    device.SetBeforeAnswer([&](const DeviceBytes& r) {
      if (device.AskedBy(r) == Asked::Write) StopTakingFiles();
    });
    said = PressAndWaitForMessage(*w);
    device.SetBeforeAnswer({});
    if (!stopped) GTEST_SKIP() << "no folder can be made unwritable here";
    ASSERT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
    EXPECT_TRUE(said.startsWith(kMarkedUnlogged)) << said.toStdString();
  } else {
    ASSERT_NO_FATAL_FAILURE(CloseAfterLosingTheMarkingsCommit(*w));
    w = Restart(device, Where());
    StopTakingFiles();
    if (!stopped) GTEST_SKIP() << "no folder can be made unwritable here";
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 2; })) << "the start said nothing";
    Settle();
    ASSERT_EQ(Messages().size(), 2) << Messages().join('|').toStdString();
    said = Messages()[1];
    EXPECT_FALSE(said.contains(QStringLiteral("Журнал записи дополнен"))) << said.toStdString();
  }
  EXPECT_TRUE(said.contains(kCannotAppend)) << said.toStdString();
  EXPECT_TRUE(said.contains(QString::fromUtf8(c.reason))) << said.toStdString();
  EXPECT_FALSE(said.contains(kSuccess)) << said.toStdString();
  // Filled in the line: the owed file was written, the log's line was not.
  if (c.stop == Stop::FullInTheLine)
    EXPECT_FALSE(said.contains(QStringLiteral("Не удалось записать файл"))) << said.toStdString();
  w->close();
  ASSERT_TRUE(w->IsUnloaded());
  w.reset();
  TakeFilesAgain();
  EXPECT_TRUE(OwedFileIn(Where()));
  EXPECT_EQ(MarkedLineCounts(WriteLogLines(Where()))[1], 0);

  const auto before = boxes.Shown().size();
  ExpectTheNextRunToSettleAndMark(device, Where());
  ASSERT_GT(boxes.Shown().size(), before + 1);
  EXPECT_TRUE(boxes.Shown()[before].text.startsWith(*c.nextSaid)) << boxes.Shown()[before].text.toStdString();
  EXPECT_EQ(MarkedLineCounts(WriteLogLines(Where()))[1], 1) << WriteLogLines(Where()).join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UnappendedLine,
    ::testing::Values(
        Unappended{"PressOnADiskFullInTheLine", Stop::FullInTheLine, Moment::Press, "Недостаточно места на диске.",
                   &kLoggedNow},
        Unappended{"PressOnAFullDisk", Stop::Full, Moment::Press, "Недостаточно места на диске.", &kLoggedNow},
        Unappended{"PressOnASmallDisk", Stop::SmallDisk, Moment::Press, "Недостаточно места на диске.", &kLoggedNow},
        Unappended{"PressInAnUnwritableFolder", Stop::Unwritable, Moment::Press, "Нет прав доступа.", &kLoggedNow},
        Unappended{"SettleOnADiskFullInTheLine", Stop::FullInTheLine, Moment::Settle, "Недостаточно места на диске.",
                   &kLoggedNow},
        Unappended{"SettleOnAFullDisk", Stop::Full, Moment::Settle, "Недостаточно места на диске.", &kSettledMarked},
        Unappended{"SettleOnASmallDisk", Stop::SmallDisk, Moment::Settle, "Недостаточно места на диске.",
                   &kSettledMarked},
        Unappended{"SettleInAnUnwritableFolder", Stop::Unwritable, Moment::Settle, "Нет прав доступа.",
                   &kSettledMarked}),
    [](const auto& info) { return std::string(info.param.name); });

class KilledAfterTheAppend : public ProgramEnd, public ::testing::WithParamInterface<Moment> {
 protected:
  void TearDown() override {
    app::BeforeFlushes({});
    ProgramEnd::TearDown();
  }
};

// The program killed once the marked line is in the log and before the
// owed file says so (at the line's own flush), at a press's end and at the
// start's settling: the next start logs the line no more, and says nothing
// of a lost answer.
TEST_P(KilledAfterTheAppend, TheNextStartDoesNotLogTheLineAgain) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  QTemporaryDir killed;
  bool kept = false;
  const auto killAtTheMarkedLine = [&] {
    app::BeforeFlushes([&] {
      if (!kept && MarkedLineCounts(WriteLogLines(dir.path()))[1] == 1) {
        KeepAsAKillLeavesIt(killed.path());
        kept = true;
      }
    });
  };
  if (GetParam() == Moment::Press) {
    killAtTheMarkedLine();
    EXPECT_EQ(PressAndWaitForMessage(*w), kSuccess);
  } else {
    ASSERT_NO_FATAL_FAILURE(CloseAfterLosingTheMarkingsCommit(*w));
    killAtTheMarkedLine();
    w = Restart(device);
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 2; })) << "the start said nothing";
    EXPECT_TRUE(Messages()[1].startsWith(kSettledMarked)) << Messages()[1].toStdString();
  }
  app::BeforeFlushes({});
  ASSERT_TRUE(kept) << "the marked line was never flushed";
  // The killed program is gone; the one started again takes its place.
  w->close();
  ASSERT_TRUE(WaitUntil([&] { return w->IsUnloaded(); }));
  w.reset();
  const auto before = boxes.Shown().size();
  ExpectTheNextRunToSettleAndMark(device, killed.path());
  for (auto i = before; i < boxes.Shown().size(); ++i)
    EXPECT_FALSE(boxes.Shown()[i].text.contains(QStringLiteral("потерян"))) << boxes.Shown()[i].text.toStdString();
  EXPECT_EQ(MarkedLineCounts(WriteLogLines(killed.path()))[1], 1)
      << WriteLogLines(killed.path()).join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledAfterTheAppend, ::testing::Values(Moment::Press, Moment::Settle),
                         [](const auto& info) {
                           return std::string(info.param == Moment::Press ? "Press" : "Settle");
                         });

// An earlier press lost its marking's answer; the next press begins by
// asking the server about it, and the window is closed while the server is
// silent: the press ends before the device is asked anything, the marking
// stays owed, and the next start settles it.
TEST_F(ProgramEnd, ACloseWhileThePressAsksAboutAnEarlierMarkingLeavesItOwed) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  ASSERT_NO_FATAL_FAILURE(PressLosingTheMarkingsCommit(*w, Withhold::CommitAnswer));
  relay->PassAll();
  relay->Add(Withhold::Answer, "txid_status");
  const auto asked = device.Requests().size();
  const int withheld = relay->Withheld();
  When([&] { return relay->Withheld() > withheld; }, [&] { w->close(); });
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return w->IsUnloaded(); })) << "the window did not close";
  Settle();
  ASSERT_EQ(Messages().size(), 2) << Messages().join('|').toStdString();
  EXPECT_TRUE(Messages()[1].startsWith(kNotDone)) << Messages()[1].toStdString();
  EXPECT_EQ(device.Requests().size(), asked);
  EXPECT_TRUE(OwedFileIn(dir.path()));
  ExpectTheLogAgainstTmac(dir.path(), device, false);
  w.reset();
  relay->PassAll();
  ExpectTheNextRunToSettleAndMark(device);
}

// ---- The window while the server is silent ----------------------------------

// Counts the paintings of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The marking's answer withheld until the program gives up waiting: all
// the while the window is painted and says that it waits, its commands
// disabled; then everything is as it was, and the press says its result.
TEST_F(ProgramEnd, WhileTheServerIsSilentTheWindowIsServedAndSaysThatItWaits) {
  // One marking, its time cut short by the press's budget.
  adjust = [](TorvelOptions& o) {
    o.serverTimeout = kServerTimeOut;
    o.replyTimeout = kReplyTimeOut;
    o.pressBudget = std::chrono::milliseconds(4000);
  };
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin, false);
  ASSERT_TRUE(loaded);
  w->show();
  auto* warning = Control<QLabel>(*w, "LblWarning");
  auto* set = Control<QPushButton>(*w, "CmdSet");
  auto* kinds = Control<QComboBox>(*w, "CmbTypeDevice");
  QMenu* ports = w->findChild<QMenu*>(QStringLiteral("comNum"));
  ASSERT_TRUE(warning && set && kinds && ports);
  const QString before = warning->text();
  PaintCounter counter;
  warning->installEventFilter(&counter);
  relay->Add(Withhold::Answer, kMarking);
  struct Seen {
    bool waiting = false, setEnabled = true, kindsEnabled = true, portsEnabled = true;
    QString warning;
    int paints = 0;
    Qt::CursorShape cursor = Qt::ArrowCursor;
  } seen;
  int turns = 0;
  When(
      [&] {
        // Once the program has waited a good many turns of its loop.
        return w->WaitingForServer() && ++turns > 20;
      },
      [&] {
        seen = {
            true,           set->isEnabled(),   kinds->isEnabled(), ports->menuAction()->isEnabled(), warning->text(),
            counter.paints, w->cursor().shape()};
      });
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return w->LastPress()->Ended(); }));
  ASSERT_TRUE(seen.waiting) << "the window was not served while the server was silent";
  EXPECT_FALSE(seen.setEnabled);
  EXPECT_FALSE(seen.kindsEnabled);
  EXPECT_FALSE(seen.portsEnabled);
  EXPECT_EQ(seen.warning, QStringLiteral("Ожидание ответа сервера адресов…"));
  EXPECT_GT(seen.paints, 0) << "not painted while it waited";
  EXPECT_EQ(seen.cursor, Qt::WaitCursor);
  Settle();
  // The wait over: the press said its result, everything is as before.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(kUnmarked)) << Messages()[0].toStdString();
  EXPECT_EQ(warning->text(), before);
  EXPECT_TRUE(set->isEnabled());
  EXPECT_TRUE(kinds->isEnabled());
  EXPECT_TRUE(ports->menuAction()->isEnabled());
  EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
  warning->removeEventFilter(&counter);
}

// After a marking whose COMMIT was lost and which the server then rolled
// back, the next press on the same device learns that, finds the address
// in the device and marks it: one message says so, not two that contradict.
TEST_F(ProgramEnd, AnAbortedLostCommitAndTheNextPressSayOneThing) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  ASSERT_NO_FATAL_FAILURE(PressLosingTheMarkingsCommit(*w, Withhold::Commit));
  relay->PassAll();
  ASSERT_TRUE(WaitUntil([&] { return IdleInTransaction() == 0; }, 20000));
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() > 1 && Ended(*w); }));
  Settle();
  ASSERT_EQ(Messages().size(), 2) << Messages().join('|').toStdString();
  EXPECT_TRUE(Messages()[1].startsWith(kProgrammed)) << Messages()[1].toStdString();
  EXPECT_FALSE(Messages()[1].contains(QStringLiteral("не отмечен"))) << Messages()[1].toStdString();
  EXPECT_EQ(Rows(), "1:2,2:0");
  w->Unload();
  ExpectTheLogAgainstTmac(dir.path(), device, true);
}

}  // namespace
}  // namespace vx::macwriter
