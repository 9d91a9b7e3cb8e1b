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
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "leading_names.h"
#include "macwriter/write_log.h"
#include "platform/app/save_file.h"
#include "program_disk.h"
#include "read_override.h"
#include "support/pg_relay.h"
#include "support/sanitizers.h"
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

// A marking left owed whose transaction's number a committed transaction
// holds (after a server crash the server gives a lost transaction's number
// to a new one), its address still taken out of the pool and not marked:
// the start logs the address as not marked and says so; a press on the
// device then marks it, and it is logged as marked once.
TEST_F(ProgramEnd, AMarkingWhoseNumberAnotherTransactionHoldsIsNotLoggedAsMarked) {
  DeviceEmulator device(EmulatedKind::Olmin, kFirst);
  {
    // What a press that lost its marking left in the pool.
    CentralConnection other;
    std::string error;
    ASSERT_TRUE(other.Open(pool->ConnectString(), "", "", &error)) << error;
    const Allocation a = other.Allocate(1, kTestUser, kTestComputer);
    ASSERT_TRUE(a.ok && a.id == 1) << a.error;
    ASSERT_TRUE(other.MarkSent(a.id, kTestUser, kTestComputer, &error)) << error;
  }
  const std::string number = pool->Text("SELECT txid_current()");
  ASSERT_EQ(pool->Text("SELECT txid_status(" + number + ")"), "committed");
  QFile owed(dir.filePath(QString::fromLatin1(kOwedLinesFile)));
  ASSERT_TRUE(owed.open(QIODevice::WriteOnly));
  owed.write(QByteArray::fromStdString(
      FormatOwedLines({{1, 0, kFirst, OwedLine::State::Marking, number, "20261215235959123456", {}, 0, {}}})));
  owed.close();
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); })) << "the start said nothing";
  Settle();
  ASSERT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
  EXPECT_TRUE(Messages()[0].startsWith(kSettledNotMarked)) << Messages()[0].toStdString();
  EXPECT_EQ(Rows(), "1:1");
  const QStringList lines = WriteLogLines(dir.path());
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0].section(';', 0, 0), QStringLiteral("02 A7 C3 00 00 01"));
  EXPECT_EQ(lines[0].split(';').size(), 6) << lines[0].toStdString();
  EXPECT_FALSE(OwedFileIn(dir.path()));
  w->Unload();
  w.reset();
  ExpectTheNextRunToSettleAndMark(device);
  EXPECT_EQ(MarkedLineCounts(WriteLogLines(dir.path()))[1], 1) << WriteLogLines(dir.path()).join('\n').toStdString();
}

// ---- What an earlier run left owed, as the pool holds it -------------------

// An address a run sent and never logged (the program killed as the device
// took it), settled by a start as the pool holds its row.
struct SentRow {
  const char* name;
  const char* row;      // its Status, or nullptr: the pool has no row of it
  int fields;           // of the line the start logs; 0: none
  const QString* said;  // the start of what the start says; nullptr: nothing
  const char* note;     // what the line's sixth field says, when it has one
};

void PrintTo(const SentRow& c, std::ostream* os) { *os << c.name; }

const QString kSettledNotInPool = QStringLiteral(
    "Запись адреса 02 A7 C3 00 00 01 не была завершена: адрес отправлен в устройство, но на сервере адресов его больше "
    "нет");

class SentAddressLeftOwed : public ProgramEnd, public ::testing::WithParamInterface<SentRow> {};

// Still reserved, it never left (it is sent only once taken out of the
// pool): nothing is logged nor said. Taken out of the pool: logged as not
// confirmed, kept from other devices. Marked: logged as marked. No row: logged
// as not confirmed, and neither the line nor the message says it is kept
// from other devices.
TEST_P(SentAddressLeftOwed, IsLoggedAsThePoolHoldsItsRow) {
  const SentRow& c = GetParam();
  DeviceEmulator device(EmulatedKind::Olmin, c.row && std::string(c.row) == "0" ? kFresh : kFirst);
  if (c.row) {
    pool->Exec("INSERT INTO TMAC (ID, TypeDevice, UserID, DateTime, WorkStation, Status) VALUES (1, 1, '" +
               std::string(kTestUser) + "', now(), '" + kTestComputer + "', " + c.row + ")");
  }
  QFile owed(dir.filePath(QString::fromLatin1(kOwedLinesFile)));
  ASSERT_TRUE(owed.open(QIODevice::WriteOnly));
  owed.write(QByteArray::fromStdString(FormatOwedLines({{1, 0, kFirst, OwedLine::State::Sent, {}, {}, {}, 0, {}}})));
  owed.close();
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(WaitUntil([&] { return w->Owed().Lines().empty(); }));
  Settle();
  if (c.said) {
    ASSERT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
    EXPECT_TRUE(Messages()[0].startsWith(*c.said)) << Messages()[0].toStdString();
    // Kept from other devices only while the pool holds it out.
    EXPECT_EQ(Messages()[0].contains(QStringLiteral("выдан не будет")), c.said == &kSettledNotConfirmed)
        << Messages()[0].toStdString();
  } else {
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
  }
  const QStringList lines = WriteLogLines(dir.path());
  ASSERT_EQ(lines.size(), c.fields ? 1 : 0) << lines.join('\n').toStdString();
  if (c.fields) {
    EXPECT_EQ(lines[0].split(';').size(), c.fields) << lines[0].toStdString();
    EXPECT_EQ(lines[0].section(';', 5), QString::fromUtf8(c.note)) << lines[0].toStdString();
  }
  EXPECT_FALSE(OwedFileIn(dir.path()));
}

const QString kLoggedNowPlain = kLoggedNow;

INSTANTIATE_TEST_SUITE_P(Rows, SentAddressLeftOwed,
                         ::testing::Values(SentRow{"Reserved", "0", 0, nullptr, ""},
                                           SentRow{"TakenOut", "1", 6, &kSettledNotConfirmed,
                                                   "запись не подтверждена (программа завершилась до конца записи): "
                                                   "адрес не выдаётся повторно"},
                                           SentRow{"Marked", "2", 5, &kLoggedNowPlain, ""},
                                           SentRow{"NoRow", nullptr, 6, &kSettledNotInPool,
                                                   "запись не подтверждена (программа завершилась до конца записи): "
                                                   "адреса нет на сервере адресов"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A start that cannot settle what is owed says so once -------------------

enum class Unsettled {
  Unreachable,   // the server does not answer the start: the program runs offline
  Refused,       // the user is not permitted: the program ends
  Silent,        // the server falls silent as the start asks about the marking
  LogUnreadable  // the log the line was being appended to cannot be read
};

struct UnsettledCase {
  const char* name;
  Unsettled how;
  QString said;  // what the start's one box about the lines begins with
};

void PrintTo(const UnsettledCase& c, std::ostream* os) { *os << c.name; }

class StartUnsettled : public ProgramEnd, public ::testing::WithParamInterface<UnsettledCase> {};

// What an earlier run left owed (a marking whose answer was lost) is kept
// as it is, and the start says once that it is still owed and why; the
// next start that can settle it logs it once.
TEST_P(StartUnsettled, SaysOnceThatTheLinesAreStillOwed) {
  const UnsettledCase& c = GetParam();
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  ASSERT_NO_FATAL_FAILURE(CloseAfterLosingTheMarkingsCommit(*w));
  w.reset();
  const QString owedPath = dir.filePath(QString::fromLatin1(kOwedLinesFile));
  QFile owedFile(owedPath);
  ASSERT_TRUE(owedFile.open(QIODevice::ReadOnly));
  QByteArray owed = owedFile.readAll();
  owedFile.close();
  std::unique_ptr<WithoutReadOverride> unreadable;
  switch (c.how) {
    case Unsettled::Unreachable: pool->RefuseConnections(true); break;
    case Unsettled::Refused: pool->Exec("DELETE FROM Users"); break;
    case Unsettled::Silent: relay->Add(Withhold::Answer, "txid_status"); break;
    case Unsettled::LogUnreadable: {
      // The line was being appended to a log whose name a socket holds now.
      const MacAddress first{0x02, 0xA7, 0xC3, 0, 0, 1};
      const std::string line =
          WriteLogLine(QStringLiteral("02 A7 C3 00 00 01"), QString::fromUtf8(kKindNames[0]),
                       QDateTime::currentDateTime(), QString::fromLatin1(kTestUser), QString::fromLatin1(kTestComputer))
              .toStdString();
      owed = QByteArray::fromStdString(
          FormatOwedLines({{1, 0, first, OwedLine::State::Logging, {}, {}, "0101202000000.csv", 0, line}}));
      ASSERT_TRUE(owedFile.open(QIODevice::WriteOnly));
      owedFile.write(owed);
      owedFile.close();
      QFile log(dir.filePath(QStringLiteral("0101202000000.csv")));
      ASSERT_TRUE(log.open(QIODevice::WriteOnly));
      log.write("x;y\r\n");
      log.close();
      ASSERT_TRUE(log.setPermissions({}));
      unreadable = std::make_unique<WithoutReadOverride>();
      break;
    }
  }
  const auto before = boxes.Shown().size();
  auto again = Restart(device);
  if (c.how != Unsettled::Refused) ASSERT_TRUE(loaded);
  ASSERT_TRUE(WaitUntil([&] {
    for (auto i = before; i < boxes.Shown().size(); ++i)
      if (boxes.Shown()[i].text.contains(c.said)) return true;
    return false;
  })) << Messages().join('|').toStdString();
  Settle(300);
  int told = 0;
  for (auto i = before; i < boxes.Shown().size(); ++i) {
    const QString& text = boxes.Shown()[i].text;
    told += static_cast<int>(text.count(QStringLiteral("02 A7 C3 00 00 01")) + text.count(owedPath));
    EXPECT_FALSE(text.contains(QStringLiteral("Журнал записи дополнен"))) << text.toStdString();
  }
  EXPECT_EQ(told, 1) << Messages().join('|').toStdString();
  EXPECT_EQ(MarkedLineCounts(WriteLogLines(dir.path()))[1], 0);
  if (again) again->Unload();
  again.reset();
  ASSERT_TRUE(owedFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(owedFile.readAll(), owed);
  owedFile.close();

  pool->RefuseConnections(false);
  pool->Exec("INSERT INTO Users VALUES ('ivanov', 'ws-07') ON CONFLICT DO NOTHING");
  relay->PassAll();
  unreadable.reset();
  QFile(dir.filePath(QStringLiteral("0101202000000.csv"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  ExpectTheNextRunToSettleAndMark(device);
  EXPECT_EQ(MarkedLineCounts(WriteLogLines(dir.path()))[1], 1) << WriteLogLines(dir.path()).join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StartUnsettled,
    ::testing::Values(
        UnsettledCase{"ServerUnreachable", Unsettled::Unreachable,
                      QStringLiteral("остались строки журнала записи, которые ещё не дописаны. Программа работает без "
                                     "сервера адресов")},
        UnsettledCase{"UserRefused", Unsettled::Refused,
                      QStringLiteral("остались строки журнала записи, которые ещё не дописаны. Их допишет запуск "
                                     "программы пользователем, которому разрешено программирование.")},
        UnsettledCase{"ServerSilent", Unsettled::Silent,
                      QStringLiteral("Строки журнала записи об адресе 02 A7 C3 00 00 01 не дописаны: сервер адресов "
                                     "недоступен")},
        UnsettledCase{"LogUnreadable", Unsettled::LogUnreadable,
                      QStringLiteral("Строки журнала записи об адресе 02 A7 C3 00 00 01 не дописаны: не удалось "
                                     "прочитать журнал записи ")}),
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

// ---- Every file step of a press and of the settling, every way it fails --

// What a press and a start write, in turn.
enum class Step {
  PressRecord,   // a press keeps the address it is about to send
  SettleRecord,  // the start keeps the line it is about to append
  LogMade,       // the start makes the write log
  PressAppend,   // a press appends the line of the address it marked
  SettleAppend,  // the start appends the line of a marking an earlier run left owed
  PutAside,      // the start puts a damaged file of owed lines aside
};

// How the step fails.
enum class Way {
  Full,        // the disk takes no byte more (the file door's seam)
  SmallDisk,   // a small file system, filled (what a page holds still fits)
  NoInode,     // no file can be made on it (else the door's seam, once)
  Unwritable,  // the folder takes no new file, rename or removal
  Link,        // a link to a user's file at the step's name
  SecondName,  // a second name at it (of a user's file; of the log itself)
  Kill,        // the program is killed there: its folder as the kill leaves it, started again
};

struct FileStep {
  Step step;
  Way way;
  EmulatedKind kind;
};

std::string FileStepName(const FileStep& c) {
  static const char* const steps[] = {"PressRecord", "SettleRecord", "LogMade",
                                      "PressAppend", "SettleAppend", "PutAside"};
  static const char* const ways[] = {"Full", "SmallDisk", "NoInode", "Unwritable", "Link", "SecondName", "Kill"};
  return std::string(steps[static_cast<int>(c.step)]) + "_" + ways[static_cast<int>(c.way)] + "_" +
         KindTestName(c.kind);
}

void PrintTo(const FileStep& c, std::ostream* os) { *os << FileStepName(c); }

// Every step, every way, every kind of device; under the sanitizers, which
// run a press some ten times slower, each step and way with one kind in
// turn (the kinds differ in what the device is asked, which the plain build
// sweeps whole), unless VX_FULL_SWEEP=1.
std::vector<FileStep> AllFileSteps() {
  bool everyKind = !VX_ADDRESS_SANITIZER;
  if (const char* full = std::getenv("VX_FULL_SWEEP")) everyKind = everyKind || std::string(full) == "1";
  const EmulatedKind kinds[] = {EmulatedKind::Olmin, EmulatedKind::Limvar, EmulatedKind::IpModem};
  std::vector<FileStep> all;
  std::size_t n = 0;
  for (Step step :
       {Step::PressRecord, Step::SettleRecord, Step::LogMade, Step::PressAppend, Step::SettleAppend, Step::PutAside})
    for (Way way : {Way::Full, Way::SmallDisk, Way::NoInode, Way::Unwritable, Way::Link, Way::SecondName, Way::Kill}) {
      if (!everyKind) {
        all.push_back({step, way, kinds[n++ % std::size(kinds)]});
        continue;
      }
      for (EmulatedKind kind : kinds) all.push_back({step, way, kind});
    }
  return all;
}

const QByteArray kUsersBytes = "a user's own lines\r\n";
const QRegularExpression kAddressText(QStringLiteral("02 A7 C3 [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2}"));
// A box that says an address is marked.
const QRegularExpression kSaidMarked(
    QStringLiteral("(?<!не )отмечен на сервере как записанный|записан в устройство и отмечен на сервере"));

class FileSteps : public ProgramEnd, public ::testing::WithParamInterface<FileStep> {
 protected:
  void SetUp() override {
    ProgramEnd::SetUp();
    if (IsSkipped()) return;
    const Way way = GetParam().way;
    if (way == Way::SmallDisk || way == Way::NoInode) {
      disk = std::make_unique<ProgramDisk>();
      if (!disk->Mounted()) disk.reset();
      if (!disk && way == Way::SmallDisk) GTEST_SKIP() << "no small file system can be mounted here";
    }
    folder = disk ? QString::fromStdString(disk->Folder()) : dir.path();
    // Every run of the test names its write log alike: the step's failure
    // can be put at its name before the start.
    adjust = [this](TorvelOptions& o) {
      o.serverTimeout = kServerTimeOut;
      o.replyTimeout = kReplyTimeOut;
      o.startTime = logTime;
      if (o.programFolder == Folder() && disk) {
        o.programFolder = disk->Folder();
        QFile::copy(dir.filePath("local.mdb"), folder + QStringLiteral("/local.mdb"));
      }
      if (beforeStart) std::exchange(beforeStart, {})();
    };
    ASSERT_TRUE(users.isValid());
    user = users.filePath(QStringLiteral("notes.txt"));
    QFile u(user);
    ASSERT_TRUE(u.open(QIODevice::WriteOnly));
    u.write(kUsersBytes);
  }
  void TearDown() override {
    app::BeforeFlushes({});
    app::SetDiskRoom(std::nullopt);
    app::SetWriteFault(std::nullopt);
    boxes.WhileShown({});
    unwritable.reset();
    ProgramEnd::TearDown();
  }

  QString Path(const char* name) const { return folder + QLatin1Char('/') + QString::fromLatin1(name); }
  QString OwedPath() const { return Path(kOwedLinesFile); }
  QString LogPath() const { return folder + QLatin1Char('/') + WriteLogFileName(logTime); }
  static QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The step's failure, at the file named `name` (for the ways that put
  // something at a name; `itself`: a second name of that file, the open
  // log's): from now on, until Room.
  void Fail(const QString& name, bool itself = false) {
    switch (GetParam().way) {
      case Way::Full: app::SetDiskRoom(0); return;
      case Way::SmallDisk: disk->FillBytes(); return;
      case Way::NoInode:
        if (disk)
          disk->FillFiles();
        else
          app::SetWriteFault(app::WriteFault{app::WriteStep::Open, 1, ENOSPC});
        return;
      case Way::Unwritable:
        unwritable = std::make_unique<vx::testing::UnwritableFolder>(folder.toStdString());
        made = unwritable->Made();
        return;
      case Way::Link:
      case Way::SecondName:
        leading = name;
        if (GetParam().way == Way::SecondName && itself) {
          // The open log gets a second name of its own.
          secondName = Path("second_name.keep");
          ASSERT_TRUE(test_names::Lead(Way2(), name, secondName));
          return;
        }
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink()) {
          displaced = name + QStringLiteral(".displaced");
          ASSERT_TRUE(QFile::rename(name, displaced));
        }
        ASSERT_TRUE(test_names::Lead(Way2(), user, name));
        return;
      case Way::Kill: return;
    }
  }
  test_names::Way Way2() const {
    return GetParam().way == Way::Link ? test_names::Way::Link : test_names::Way::SecondName;
  }
  // The folder takes files again, and the names are as they were.
  void Room() {
    app::SetDiskRoom(std::nullopt);
    app::SetWriteFault(std::nullopt);
    if (disk) disk->Free();
    unwritable.reset();
    if (!secondName.isEmpty()) QFile::remove(std::exchange(secondName, {}));
    if (!leading.isEmpty()) {
      QFile::remove(leading);
      if (!displaced.isEmpty()) QFile::rename(std::exchange(displaced, {}), leading);
      leading.clear();
    }
  }

  // A kill at the first flush at which `at` holds: the folder kept as it is
  // then, and from then on the killed program reaches neither the server
  // nor the device.
  void KillWhen(std::function<bool()> at) {
    app::BeforeFlushes([this, at = std::move(at)] {
      if (!killedAt.isEmpty() || !at()) return;
      KillNow();
    });
  }
  void KillNow() {
    KeepAsAKillLeavesIt(killed.path());
    killedAt = killed.path();
    relay->Add(Withhold::Request);
    relay->Add(Withhold::Startup);
    for (DeviceEmulator* d : devices) d->SetMisbehaviour(Misbehaviour::Silent);
  }
  bool PartHolds(const char* text) const { return Contents(OwedPath() + QStringLiteral(".part")).contains(text); }
  bool LogHoldsTheMarkedLine() const { return MarkedLineCounts(WriteLogLines(folder))[1] == 1; }

  // What a box says is checked as it is shown, against what is on the disk
  // and in TMAC then.
  void CheckEveryBox() {
    boxes.WhileShown([this](const ui::ShownMessage& m) {
      const QString text = m.text;
      EXPECT_FALSE(text.contains(QStringLiteral("не появятся"))) << text.toStdString();
      // Each cause once: the owed file is named once at most.
      EXPECT_LE(text.count(QRegularExpression(QRegularExpression::escape(OwedPath()) + QStringLiteral("(?!\\.bad)"))),
                1)
          << text.toStdString();
      const QStringList lines = WriteLogLines(folder);
      for (const QString& paragraph : text.split(QStringLiteral("\n\n"))) {
        QStringList named;
        for (auto it = kAddressText.globalMatch(paragraph); it.hasNext();) named << it.next().captured();
        if (paragraph.contains(kSuccess) || paragraph.contains(kSaidMarked)) {
          for (const QString& a : named)
            EXPECT_EQ(Status(a), "2") << a.toStdString() << " said marked: " << text.toStdString();
          // Online, a success is said of an address marked and logged
          // once (offline nothing is logged, and the pool has no row).
          const int id = current ? PoolIdOf(current->Address()) : 0;
          if (paragraph.contains(kSuccess) && id != 0 && !Status(Octets(current->Address())).empty()) {
            EXPECT_EQ(Status(Octets(current->Address())), "2") << text.toStdString();
            EXPECT_EQ(MarkedLineCounts(lines)[id], 1)
                << "success said, the line not logged once: " << text.toStdString() << "\n"
                << lines.join('\n').toStdString();
          }
        }
        if (paragraph.contains(QStringLiteral("Журнал записи дополнен")) ||
            paragraph.contains(QStringLiteral(", дописана.")))
          for (const QString& a : named)
            EXPECT_TRUE(IdsInLog(lines).named.count(LoggedId(a)))
                << a.toStdString() << " said logged: " << text.toStdString();
        if (paragraph.contains(QStringLiteral("допишет при следующей записи или следующем запуске")) ||
            paragraph.contains(QStringLiteral("допишет, когда журнал удастся создать")))
          EXPECT_TRUE(OwedFileIn(folder)) << "said owed, nothing kept: " << text.toStdString();
        if (paragraph.contains(QStringLiteral("не отправлен в устройство")) && current)
          EXPECT_EQ(current->Address(), before) << text.toStdString();
      }
    });
  }
  std::string Status(const QString& address) const {
    return pool->Text("SELECT Status FROM TMAC WHERE ID=" + std::to_string(LoggedId(address)));
  }

  // The run where the step fails: started on `device` (a new program folder
  // unless `again`), the step failed as the test says, its boxes said, one
  // press made unless the program was killed, and the window closed.
  void FailingRun(DeviceEmulator& device, bool again) {
    current = &device;
    before = device.Address();
    const Step step = GetParam().step;
    const Way way = GetParam().way;
    const auto shownAtStart = boxes.Shown().size();
    auto w = again ? Restart(device) : StartOnline(device, device.Kind());
    ASSERT_TRUE(loaded);
    if ((step == Step::LogMade || step == Step::PutAside) && way == Way::Kill) KillNow();
    // Failed once the start has read what is owed, before it settles it.
    if (step == Step::SettleRecord && way != Way::Kill) ASSERT_NO_FATAL_FAILURE(Fail(OwedPath()));
    // The start says what it settled, or could not.
    if (step == Step::SettleRecord || step == Step::LogMade || step == Step::SettleAppend || step == Step::PutAside) {
      ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() > shownAtStart; })) << "the start said nothing";
      Settle();
    }
    if (step == Step::PressRecord && way != Way::Kill) ASSERT_NO_FATAL_FAILURE(Fail(OwedPath()));
    if (!made) return;
    if (killedAt.isEmpty()) {
      const auto shown = boxes.Shown().size();
      w->CmdSet_Click();
      // Offline (local.mdb cannot be opened on such a disk) a write of
      // another kind than the first is not answered, and says nothing.
      ASSERT_TRUE(WaitUntil([&] { return (boxes.Shown().size() > shown || !w->Online()) && Ended(*w); }));
      Settle();
      const QString said = boxes.Shown().size() > shown ? boxes.Shown().back().text : QString();
      if (step == Step::PressRecord && way != Way::Kill) {
        // Stopped before the device was asked to take anything.
        EXPECT_TRUE(said.contains(QStringLiteral("не отправлен в устройство"))) << said.toStdString();
        EXPECT_TRUE(said.contains(OwedPath())) << said.toStdString();
        for (const DeviceBytes& r : device.Requests()) EXPECT_NE(device.AskedBy(r), Asked::Write);
      }
      if (step == Step::PressAppend && (way == Way::Full || way == Way::Link || way == Way::SecondName)) {
        EXPECT_FALSE(said.contains(kSuccess)) << said.toStdString();
        EXPECT_TRUE(said.contains(LogPath())) << said.toStdString();
      }
    }
    w->close();
    ASSERT_TRUE(WaitUntil([&] { return w->IsUnloaded(); }));
    w.reset();
    current = nullptr;
  }

  // Started again with room (on the folder a kill left), once on each
  // device: what is owed is settled, a press marks the address the device
  // holds, nothing stays owed, and the logs hold what TMAC marks.
  void RestartWithRoom() {
    Room();
    app::BeforeFlushes({});
    relay->PassAll();
    for (DeviceEmulator* d : devices) d->SetMisbehaviour(Misbehaviour::None);
    if (!killedAt.isEmpty()) folder = killedAt;
    ASSERT_TRUE(WaitUntil([&] { return IdleInTransaction() == 0; }, 20000));
    for (DeviceEmulator* d : devices) {
      current = d;
      before = d->Address();
      const bool owed = OwedFileIn(folder);
      auto w = Restart(*d, folder);
      ASSERT_TRUE(loaded);
      if (owed) ASSERT_TRUE(WaitUntil([&] { return w->Owed().Lines().empty(); })) << Messages().join('|').toStdString();
      Settle();
      const auto shown = boxes.Shown().size();
      w->CmdSet_Click();
      ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() > shown && Ended(*w); }));
      Settle();
      const QString result = boxes.Shown().back().text.section(QStringLiteral("\n\n"), -1);
      EXPECT_TRUE(result == kSuccess || result.startsWith(kProgrammed)) << Messages().join('|').toStdString();
      w->Unload();
      current = nullptr;
    }
    EXPECT_FALSE(OwedFileIn(folder)) << Contents(OwedPath()).toStdString();
  }

  // Every address a device holds and TMAC marks is logged as marked once;
  // no line says marked what TMAC does not mark, and no line names an
  // address TMAC has not taken out of the pool (unless it says the pool
  // has no row of it); no address reached a device before it was taken out
  // of the pool; the user's file keeps every byte.
  void ExpectTheLogsAsTmacHoldThem() {
    const QStringList lines = WriteLogLines(folder);
    const std::string shown = lines.join('\n').toStdString() + "\nTMAC: " + Rows();
    const std::map<int, int> counts = MarkedLineCounts(lines);
    const std::set<int> written = WrittenInTmac(*pool);
    for (const auto& [id, n] : counts) {
      EXPECT_EQ(n, 1) << id << "\n" << shown;
      EXPECT_TRUE(written.count(id)) << "logged as marked, not marked: " << id << "\n" << shown;
    }
    std::set<int> held;
    for (const DeviceEmulator* d : devices) {
      const int id = PoolIdOf(d->Address());
      held.insert(id);
      EXPECT_TRUE(written.count(id)) << "the device's address is not marked: " << id << "\n" << shown;
      EXPECT_EQ(counts.count(id) ? counts.at(id) : 0, 1) << id << "\n" << shown;
      for (const DeviceBytes& r : d->Requests())
        if (d->AskedBy(r) == Asked::Write)
          EXPECT_NE(pool->Text("SELECT Status FROM TMAC WHERE ID=" + std::to_string(PoolIdOf(d->AddressWrittenBy(r)))),
                    "0")
              << "sent while reserved: " << PoolIdOf(d->AddressWrittenBy(r)) << "\n"
              << shown;
    }
    for (int id : written) EXPECT_TRUE(held.count(id)) << "marked, held by no device: " << id << "\n" << shown;
    for (const QString& line : lines) {
      const std::string status =
          pool->Text("SELECT Status FROM TMAC WHERE ID=" + std::to_string(LoggedId(line.section(';', 0, 0))));
      EXPECT_TRUE(status == "1" || status == "2" ||
                  (status.empty() && line.contains(QStringLiteral("адреса нет на сервере адресов"))))
          << line.toStdString() << "\n"
          << shown;
    }
    EXPECT_EQ(Contents(user), kUsersBytes);
    EXPECT_FALSE(QFileInfo(user).isSymLink());
  }

  std::unique_ptr<ProgramDisk> disk;
  std::unique_ptr<vx::testing::UnwritableFolder> unwritable;
  bool made = true;  // the folder could be made unwritable
  bool failedAtTheAppend = false;
  QString folder;  // the program folder of the run under way
  // The start's time, which names the write log: the run where the step
  // fails, and every later one, make a log of a name of their own.
  QDateTime logTime = QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58));
  std::function<void()> beforeStart;  // runs once, just before the next start
  QTemporaryDir users;                // the user's own files
  QString user;                       // a user's file that a link or a second name leads to
  QString leading, displaced, secondName;
  QTemporaryDir killed;  // the program folder as a kill left it
  QString killedAt;
  std::vector<DeviceEmulator*> devices;
  DeviceEmulator* current = nullptr;  // the device of the run under way
  DeviceAddress before{};             // what it held as the run began
};

// Each file step of a press and of the start's settling fails each way for
// each kind of device: whatever box the program shows then is true (an
// address said marked is marked, a line said appended is in the log, a line
// said to be appended later is kept in the owed file, an address said not
// sent was not), a press whose address cannot be kept is stopped before the
// device is asked to take it, and no success is said of a line the log did
// not take. Started again with room (on the folder a kill left), the
// program settles what is owed and a press marks the address each device
// holds: every address a device holds and TMAC marks is logged as marked
// once, and no line names an address TMAC has not taken out of the pool.
TEST_P(FileSteps, AfterARestartWithRoomTheLogsHoldWhatTmacMarksOnce) {
  const FileStep& c = GetParam();
  DeviceEmulator first(c.kind, kFresh);
  DeviceEmulator second(c.kind, kFresh);
  CheckEveryBox();
  const bool settles = c.step == Step::SettleRecord || c.step == Step::LogMade || c.step == Step::SettleAppend;
  devices = {&first};
  if (settles) {
    // An earlier run lost its marking's answer: the start owes its line.
    auto w = StartOnline(first, c.kind);
    ASSERT_TRUE(loaded);
    ASSERT_NO_FATAL_FAILURE(CloseAfterLosingTheMarkingsCommit(*w));
    w.reset();
    ASSERT_TRUE(OwedFileIn(folder));
    devices.push_back(&second);
    logTime = logTime.addSecs(1);
  }
  if (c.step == Step::PutAside) {
    QFile damaged(OwedPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("Torvel: строки журнала записи, которые ещё не дописаны\n1;0;zz\n");
  }
  // Where the step fails.
  switch (c.step) {
    case Step::LogMade:
      if (c.way != Way::Kill) beforeStart = [this] { Fail(LogPath()); };
      break;
    case Step::PutAside:
      if (c.way != Way::Kill) beforeStart = [this] { Fail(OwedPath() + QStringLiteral(".bad")); };
      break;
    case Step::SettleRecord:
    case Step::PressRecord:
      if (c.way == Way::Kill) {
        const char* part = c.step == Step::PressRecord ? ";sent\n" : ";logging;";
        KillWhen([this, part] { return PartHolds(part); });
      }
      break;
    case Step::PressAppend:
    case Step::SettleAppend:
      if (c.way == Way::Kill) {
        KillWhen([this] { return LogHoldsTheMarkedLine(); });
      } else {
        app::BeforeFlushes([this] {
          if (failedAtTheAppend || !PartHolds(";logging;")) return;
          failedAtTheAppend = true;
          Fail(LogPath(), true);
        });
      }
      break;
  }
  ASSERT_NO_FATAL_FAILURE(FailingRun(*devices.back(), settles));
  if (!made) GTEST_SKIP() << "no folder can be made unwritable here";
  if (c.way == Way::Kill) ASSERT_FALSE(killedAt.isEmpty()) << "the step was never reached";
  ASSERT_NO_FATAL_FAILURE(RestartWithRoom());
  ExpectTheLogsAsTmacHoldThem();
}

INSTANTIATE_TEST_SUITE_P(Sweep, FileSteps, ::testing::ValuesIn(AllFileSteps()),
                         [](const auto& info) { return FileStepName(info.param); });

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
