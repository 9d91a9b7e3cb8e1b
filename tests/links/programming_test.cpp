// Programming both panel types into their emulators over pseudo-terminals:
// what the panel stores, the marks in the database, and every misbehaviour
// of the panel ending the exchange with its message.
#include <gtest/gtest.h>

#include "library/panel_status.h"
#include "links/link_fixture.h"
#include "platform/ui/message_box.h"

namespace vx::links::testing {
namespace {

// The four messages the runs show: on a silent panel, on success, on a refusal, and on a body that
// cannot be built. The tests compare them whole, or wrapped in ProgramAgain once configuration may
// have gone out.
const QString kNoAnswer = QStringLiteral("Прибор не отвечает!");
const QString kDone = QStringLiteral("Прибор успешно запрограммирован!");
const QString kJumper = QStringLiteral("Ошибка! Возможно, не снята перемычка программирования прибора.");
const QString kImageError = QStringLiteral("Ошибка! Не удалось построить данные для прибора.");

class Programming : public LinkTest {
 protected:
  // Both starters select the panel with its type (11 or 17) and set the shared command to export
  // before starting. Each returns at once; the exchange itself runs only inside RunExchange.
  void ProgramOlmin() {
    SelectPanel(kOlminPanel, 11);
    core::Shared().CurrentCommand = model::cmd::Export;
    link.ProgramOlminPanel();
  }
  void ProgramPeltan() {
    SelectPanel(kPeltanPanel, 17);
    core::Shared().CurrentCommand = model::cmd::Export;
    link.ProgramPeltanPanel();
  }
  // The exchange has ended and given everything back.
  void ExpectEndedCleanly() {
    // A finished run must leave nothing behind. There is no pending command or sequence, the port
    // is closed, and both timers are stopped. The progress has also been finished exactly once, so
    // a second finish would fail here as well.
    EXPECT_EQ(link.PendingCommand, 0);
    EXPECT_EQ(link.Running(), Sequence::None);
    EXPECT_FALSE(link.Port().IsOpen());
    EXPECT_FALSE(pump.isActive());
    EXPECT_FALSE(timeOut.isActive());
    EXPECT_EQ(progress.finishes, 1);
  }
};

TEST_F(Programming, AnOlminPanelReceivesEveryBodyInOrderInEachMode) {
  // Every mode 0..5 is programmed from the same starting marks. The row is reset to changed, with
  // no written time and no entry date, so the log clear (22) is expected at the end.
  for (int mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    db().Execute("UPDATE ПРИБОР SET РЕЖИМ=?, ЗАПИСЬ=1, ВРЕМЯ_ВЫГРУЗКИ=NULL, ДАТА_ВВОДА=NULL WHERE КОД_ПРИБОРА=3",
                 {db::Value(mode)});
    // The journal is emptied so that exactly one row can be counted after the run.
    db().Execute("DELETE FROM Journal");
    OlminEmulator panel(3, kOlminIdentity);
    // The panel sits on the second port, so the run must pass over an empty first port to find it.
    MapPorts({"", panel.DevicePath()});
    ui::MessageBoxScript boxes;
    ended = false;
    progress = {};
    ProgramOlmin();
    ASSERT_TRUE(RunExchange());
    EXPECT_EQ(result, ExchangeResult::Programmed);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{kDone});
    ExpectEndedCleanly();

    std::vector<int> commands;
    for (auto& [c, b] : panel.Requests()) commands.push_back(c);
    // The expected order is: probe and identity, two table halves, settings, zones and outputs,
    // three keys, then 7 weekly, 31 dated, one holiday record and the log clear. That makes 10 + 7
    // + 31 + 2 = 50 requests.
    std::vector<int> expected = {200, 120, 129, 129, 44, 119, 54, 46, 46, 46};
    expected.insert(expected.end(), 7, 49);
    expected.insert(expected.end(), 31, 67);
    expected.push_back(70);
    expected.push_back(22);
    EXPECT_EQ(commands, expected);

    // Bodies: the metadata commands as the builder makes them, the table
    // halves, the keys by number (1, 2, 5: codes 102, 103, 101), the
    // schedule records cut from the column.
    auto requests = panel.Requests();
    // Each metadata body is exactly what the builder returns for row 5000 + command, with the
    // panel and 0 as arguments. For example, command 44 uses row 5044.
    EXPECT_EQ(panel.Bodies(44)[0], StandInBody(5044, {kOlminPanel, 0}));
    EXPECT_EQ(panel.Bodies(119)[0], StandInBody(5119, {kOlminPanel, 0}));
    EXPECT_EQ(panel.Bodies(54)[0], StandInBody(5054, {kOlminPanel, 0}));
    EXPECT_EQ(panel.Bodies(22)[0], StandInBody(5022, {kOlminPanel, 0}));
    EXPECT_EQ(panel.Bodies(46), (std::vector<Bytes>{KeyBody(102), KeyBody(103), KeyBody(101)}));
    const auto& table = model::ScrambleTableValues();
    // The table goes out in two requests, each prefixed 129, 1, then its half number. The first
    // carries bytes 0..63 and the second the rest. The emulator must end up holding the whole
    // table.
    Bytes half1 = {129, 1, 1}, half2 = {129, 1, 2};
    half1.insert(half1.end(), table.begin(), table.begin() + 64);
    half2.insert(half2.end(), table.begin() + 64, table.end());
    EXPECT_EQ(panel.Bodies(129), (std::vector<Bytes>{half1, half2}));
    EXPECT_EQ(panel.Table(), std::vector<std::uint8_t>(table.begin(), table.end()));
    const auto weekly = panel.Bodies(49);
    const auto dated = panel.Bodies(67);
    ASSERT_EQ(weekly.size(), 7u);
    ASSERT_EQ(dated.size(), 31u);
    for (int n = 1; n <= 7; ++n) {
      Bytes b = {49, static_cast<std::uint8_t>(n)};
      // Weekly record n is 84 bytes of the schedule starting at 564 + (n-1)*84, with n and a
      // trailing 0 around it. For example, n=1 takes bytes 564..647 and n=7 takes bytes
      // 1068..1151, the schedule's end.
      b.insert(b.end(), schedule.begin() + 564 + (n - 1) * 84, schedule.begin() + 564 + n * 84);
      b.push_back(0);
      EXPECT_EQ(weekly[static_cast<std::size_t>(n - 1)], b) << "weekly " << n;
    }
    for (int n = 1; n <= 31; ++n) {
      Bytes b = {67, static_cast<std::uint8_t>(n)};
      // Dated record n is 15 bytes starting at (n-1)*15, so n=31 takes bytes 450..464. Together
      // the dated records cover 0..464, ahead of the holiday block.
      b.insert(b.end(), schedule.begin() + (n - 1) * 15, schedule.begin() + n * 15);
      b.push_back(0);
      EXPECT_EQ(dated[static_cast<std::size_t>(n - 1)], b) << "dated " << n;
    }
    Bytes holiday = {70};
    // The holiday record is the 99 bytes 465..563, between the dated and weekly blocks. It has no
    // index and no trailing 0. With the other blocks that makes 1152 bytes in all.
    holiday.insert(holiday.end(), schedule.begin() + 465, schedule.begin() + 564);
    EXPECT_EQ(panel.Bodies(70), std::vector<Bytes>{holiday});

    // A successful run clears the changed mark and stamps both the written time and the entry
    // date. It also adds one journal row with B=10, C=3, D=2.
    EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").ToLong(), 0);
    EXPECT_FALSE(One("SELECT ВРЕМЯ_ВЫГРУЗКИ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").IsNull());
    EXPECT_FALSE(One("SELECT ДАТА_ВВОДА FROM ПРИБОР WHERE КОД_ПРИБОРА=3").IsNull());
    EXPECT_EQ(One("SELECT Count(*) FROM Journal WHERE B=10 AND C=3 AND D=2").ToLong(), 1);
    // The progress ends full, at a maximum of 53 steps.
    EXPECT_EQ(progress.value, progress.maximum);
    EXPECT_EQ(progress.maximum, 53);
  }
}

TEST_F(Programming, ARunKeepsToItsPanelWhateverTheUserSelectsMeanwhile) {
  OlminEmulator panel(3, kOlminIdentity);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  ProgramOlmin();
  // Right after starting, the run is already waiting on command 120. So the selection changes
  // below happen in the middle of the exchange.
  ASSERT_EQ(link.PendingCommand, 120);
  // While the identity answer is on its way the user selects another panel
  // and a key of it, and another command is under way.
  SelectPanel(1, 8);
  core::Shared().CurrentSelection(model::sel::Code, model::cls::Key) = 1;
  // Changing the shared command meanwhile must not stop or redirect the run; it still sends panel
  // 3's settings and keys.
  core::Shared().CurrentCommand = model::cmd::ReadLog;
  ASSERT_TRUE(RunExchange());
  EXPECT_EQ(result, ExchangeResult::Programmed);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{kDone});
  EXPECT_EQ(panel.Bodies(44), std::vector<Bytes>{StandInBody(5044, {kOlminPanel, 0})});
  EXPECT_EQ(panel.Bodies(46), (std::vector<Bytes>{KeyBody(102), KeyBody(103), KeyBody(101)}));
  EXPECT_EQ(panel.Count(70), 1);
  // The selection still names the last key sent, as the program always left it.
  EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, model::cls::Key), 101);
}

TEST_F(Programming, ThePanelsNodeLosesItsChangedColourWhenWritten) {
  struct Case {
    std::int32_t panel;
    int type;
    const char* node;
  };
  // Each case pairs a panel and its type with the key of that panel's node in the tree.
  for (const Case& c : {Case{kOlminPanel, 11, "B200000020000003"}, Case{kPeltanPanel, 17, "B200000010000010"}}) {
    SCOPED_TRACE(c.node);
    // Marking the row changed and refreshing the tree gives the node its changed colour. This is
    // the colour that must be gone after the run.
    db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=?", {db::Value(c.panel)});
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
    ASSERT_NE(tree().Node(QString::fromUtf8(c.node)), nullptr);
    const QColor changed = tree().Node(QString::fromUtf8(c.node))->ForeColor();
    ASSERT_TRUE(changed.isValid()) << "a changed panel shows in its colour";
    OlminEmulator olmin(3, kOlminIdentity);
    PeltanEmulator peltan;
    // Both emulators are built, but only the one for the case's type is mapped to a port.
    MapPorts({c.type == 11 ? olmin.DevicePath() : peltan.DevicePath()});
    ui::MessageBoxScript boxes;
    ended = false;
    SelectPanel(c.panel, c.type);
    core::Shared().CurrentCommand = model::cmd::Export;
    if (c.type == 11)
      link.ProgramOlminPanel();
    else
      link.ProgramPeltanPanel();
    ASSERT_TRUE(RunExchange());
    EXPECT_EQ(result, ExchangeResult::Programmed);
    ASSERT_NE(tree().Node(QString::fromUtf8(c.node)), nullptr);
    // After a successful write, the node shows a colour other than the changed one.
    EXPECT_NE(tree().Node(QString::fromUtf8(c.node))->ForeColor(), changed);
  }
}

// The re-send of a refused command whose body can no longer be built ends
// the run at once with what failed (not by the time-out as if the panel
// were silent); the panel, which took the first command, must be
// programmed again.
TEST_F(Programming, AFailedResendAfterARefusalSaysWhatFailed) {
  int builds = 0;
  // The builder serves row 7006 once and refuses every later build. The first clock command goes
  // out; the panel refuses it once; the re-send needs a new build and fails. That ends the run
  // with the builder's words, so the panel sees command 6 only once.
  library::SetPanelImageBuilder([&](std::int32_t id, const library::PanelImageRequest& request) {
    if (id == 7006 && ++builds > 1) {
      library::PanelImageResult failed;
      failed.error = "no rule";
      return failed;
    }
    return StandInBuilder(id, request);
  });
  PeltanEmulator panel;
  panel.Misbehave({Fault::Refusal, 6});
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  ProgramPeltan();
  ASSERT_TRUE(RunExchange());
  EXPECT_EQ(result, ExchangeResult::ImageError);
  EXPECT_EQ(
      boxes.Texts(),
      std::vector<QString>{ProgramAgain(kImageError + QStringLiteral("\nКоманда «Установка часов прибора»: no rule"))});
  EXPECT_EQ(panel.Count(6), 1);
  ExpectEndedCleanly();
}

TEST_F(Programming, ASecondProgrammingClearsNoLog) {
  // The panel already has an entry date. The log clear (22) is then left out, while the holiday
  // record (70) still goes out.
  db().Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=Now WHERE КОД_ПРИБОРА=3");
  OlminEmulator panel(3, kOlminIdentity);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  ProgramOlmin();
  ASSERT_TRUE(RunExchange());
  EXPECT_EQ(result, ExchangeResult::Programmed);
  EXPECT_EQ(panel.Count(22), 0);
  EXPECT_EQ(panel.Count(70), 1);
}

TEST_F(Programming, KeysEndAtTheMarkOfTheVersion) {
  struct Case {
    int version;
    std::vector<int> numbers;
    int sent;  // -1: refused before anything is sent
    const char* leftOut;
  };
  // Each case stores the listed key numbers for panel 3 under the given version. It then expects
  // either that many key writes (46) or a refusal naming the numbers left out. With no keys at
  // all, there are zero writes and the run still succeeds.
  const Case cases[] = {
      {3, {1, 2, 5}, 3, ""},
      {3, {1, 2, 5, 1500}, 4, ""},  // ascending, gaps skipped: the loop ends at 1001 exactly
      {3, {1, 1001, 1002}, -1, "1001, 1002"},
      {3, {1, 1500, 2001}, -1, "2001"},
      {4, {1, 1001}, 2, ""},
      {4, {1, 1001, 2500}, 3, ""},
      {4, {2001, 2002}, -1, "2001, 2002"},
      {3, {0, 1}, -1, "0"},
      {3, {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SCOPED_TRACE(c.numbers.size());
    db().Execute("DELETE FROM КЛЮЧИ WHERE КОД_ПРИБОРА=3");
    // Key codes are numbered from 200 in the order the numbers are listed.
    int code = 200;
    for (int n : c.numbers)
      db().Execute(
          "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES "
          "(?, 2, 3, 1, ?)",
          {db::Value(code++), db::Value(n)});
    db().Execute("UPDATE ПРИБОР SET ВЕРСИЯ=?, ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=3", {db::Value(c.version)});
    OlminEmulator panel(c.version, kOlminIdentity);
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    ended = false;
    ProgramOlmin();
    // A refused set of keys is reported synchronously, under the type-11 programming title. No
    // request is sent, not even the probe. The port stays closed and the panel stays marked
    // changed.
    if (c.sent < 0) {
      EXPECT_FALSE(ended);
      EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Ключи № ") + QString::fromUtf8(c.leftOut) +
                                                    QStringLiteral(" не могут быть записаны в прибор версии ") +
                                                    QString::number(c.version) +
                                                    QStringLiteral("! Измените номера ключей и повторите попытку.")});
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].title, QStringLiteral("Программирование прибора Ольмин-100"));
      EXPECT_EQ(link.PendingCommand, 0);
      EXPECT_FALSE(link.Port().IsOpen());
      EXPECT_TRUE(panel.Requests().empty()) << "not even the probe";
      EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").ToLong(), 1);
      continue;
    }
    ASSERT_TRUE(RunExchange());
    EXPECT_EQ(result, ExchangeResult::Programmed);
    EXPECT_EQ(panel.Count(46), c.sent);
    // After the last key, the run moves straight on to the seven weekly records.
    EXPECT_EQ(panel.Count(49), 7) << "the weekly records follow the keys";
  }
}

TEST_F(Programming, EachOlminMisbehaviourEndsTheExchangeWithItsMessage) {
  struct Case {
    Fault fault;
    int command;
    QString message;
  };
  // Once a configuration request has gone out, the message says that the
  // panel must be programmed again.
  const Case cases[] = {
      {Fault::Silence, 44, ProgramAgain(kNoAnswer)},
      {Fault::BadCheck, 119, ProgramAgain(kNoAnswer)},
      {Fault::CutFrame, 54, ProgramAgain(kNoAnswer)},
      {Fault::Refusal, 46, ProgramAgain(kJumper)},
      {Fault::BadStatus, 49,
       ProgramAgain(PanelFault("Прибор сообщил об ошибке в ответ на команду", "Запись недельного расписания"))},
      {Fault::UnknownCode, 67,
       ProgramAgain(PanelFault("Ответ прибора не соответствует команде", "Запись расписания по датам"))},
      {Fault::ShortIdentity, 120, kNoAnswer},
      {Fault::Refusal, 129, kJumper},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    SCOPED_TRACE(c.command);
    // Each case starts marked changed with no written time. The run must keep both as they are,
    // and must not reach the holiday record.
    db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ВЫГРУЗКИ=NULL WHERE КОД_ПРИБОРА=3");
    OlminEmulator panel(3, kOlminIdentity);
    panel.Misbehave({c.fault, c.command});
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    ended = false;
    progress = {};
    ProgramOlmin();
    ASSERT_TRUE(RunExchange());
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.message});
    ExpectEndedCleanly();
    EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").ToLong(), 1);
    EXPECT_TRUE(One("SELECT ВРЕМЯ_ВЫГРУЗКИ FROM ПРИБОР WHERE КОД_ПРИБОРА=3").IsNull());
    EXPECT_EQ(panel.Count(70), 0);
  }
}

// A programming step that fails says what failed: the panel's silence, its
// refusal (the jumper text where a type-11 panel refuses, and for a type-17
// panel's fifth garbled answer), a request whose body cannot be built (with
// the builder's own words) or that has no rule; and once the panel may hold
// part of its new configuration, that it must be programmed again.
TEST_F(Programming, AFailingStepSaysWhatFailed) {
  // The builder's own error text, which the message must repeat after the command's name.
  const QString refused = QStringLiteral("Выход 3 блока 1: тип выхода 0 не может быть записан в прибор.");
  // For example, unbuilt("Запись ключа") is kImageError, a newline, «Запись ключа», a colon, then
  // the refused text.
  const auto unbuilt = [&](const char* command) {
    return kImageError + QStringLiteral("\nКоманда «") + QString::fromUtf8(command) + QStringLiteral("»: ") + refused;
  };
  struct Case {
    const char* name;
    int type;
    std::optional<Misbehaviour> fault;
    std::int32_t unbuiltRow;  // the command row whose body the builder refuses (0: none)
    QString message;
  };
  const Case cases[] = {
      {"type 11: silent at its settings", 11, Misbehaviour{Fault::Silence, 44}, 0, ProgramAgain(kNoAnswer)},
      {"type 11: the table refused", 11, Misbehaviour{Fault::Refusal, 129}, 0, kJumper},
      {"type 11: the outputs refused", 11, Misbehaviour{Fault::Refusal, 54}, 0, ProgramAgain(kJumper)},
      {"type 11: the settings not built", 11, std::nullopt, 5044, unbuilt("Запись параметров прибора")},
      {"type 11: the outputs not built", 11, std::nullopt, 5054, ProgramAgain(unbuilt("Запись параметров выходов"))},
      {"type 11: a key not built", 11, std::nullopt, 46, ProgramAgain(unbuilt("Запись ключа"))},
      {"type 17: silent at its settings", 17, Misbehaviour{Fault::Silence, 2}, 0, ProgramAgain(kNoAnswer)},
      {"type 17: the settings refused five times", 17, Misbehaviour{Fault::Refusal, 2, 5}, 0,
       PanelFault("Прибор пять раз подряд отклонил команду", "Запись параметров прибора")},
      {"type 17: the clock refused five times", 17, Misbehaviour{Fault::Refusal, 6, 5}, 0,
       ProgramAgain(PanelFault("Прибор пять раз подряд отклонил команду", "Установка часов прибора"))},
      {"type 17: five garbled answers to the outputs", 17, Misbehaviour{Fault::BadCheck, 8, 5}, 0,
       ProgramAgain(kJumper)},
      {"type 17: the settings not built", 17, std::nullopt, 7002, unbuilt("Запись параметров прибора")},
      {"type 17: the clock not built", 17, std::nullopt, 7006, ProgramAgain(unbuilt("Установка часов прибора"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t panel = c.type == 11 ? kOlminPanel : kPeltanPanel;
    // The row starts written, with a written time, so that a run that fails after writing can be
    // seen setting the mark back to 1.
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ВЫГРУЗКИ=#1/2/2020# WHERE КОД_ПРИБОРА=" + std::to_string(panel));
    // Only the case's row fails to build; every other row is built by StandInBuilder. An
    // unbuiltRow of 0 matches no row.
    library::SetPanelImageBuilder([&](std::int32_t id, const library::PanelImageRequest& request) {
      if (id != c.unbuiltRow) return StandInBuilder(id, request);
      library::PanelImageResult failed;
      failed.error = refused.toStdString();
      failed.context = "Error exportdata create!";
      return failed;
    });
    OlminEmulator olmin(3, kOlminIdentity);
    PeltanEmulator peltan;
    // Both emulators exist, but only the one for the case's type gets the fault and the port.
    PanelEmulator& device = c.type == 11 ? static_cast<PanelEmulator&>(olmin) : peltan;
    if (c.fault) device.Misbehave(*c.fault);
    MapPorts({device.DevicePath()});
    ui::MessageBoxScript boxes;
    ended = false;
    progress = {};
    c.type == 11 ? ProgramOlmin() : ProgramPeltan();
    ASSERT_TRUE(RunExchange());
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.message});
    ExpectEndedCleanly();
    // The changed mark must be set exactly when the message says the panel must be programmed
    // again. Otherwise it stays 0.
    const bool again = c.message.endsWith(QString::fromUtf8(kProgramAgainText));
    EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(panel)).ToLong(), again ? 1 : 0);
  }
}

// A command that has no rule among the image rules is named as such.
TEST_F(Programming, ARequestWithoutItsRuleIsNamed) {
  // With the rule for row 5054 gone, command 54 cannot be built. The message names the missing
  // command and nothing of it is sent. Since 44 and 119 already went out, the panel must be
  // programmed again.
  Exec("DELETE FROM ExportCommand WHERE CommandID=5054");
  OlminEmulator panel(3, kOlminIdentity);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  ProgramOlmin();
  ASSERT_TRUE(RunExchange());
  EXPECT_EQ(boxes.Texts(),
            std::vector<QString>{
                ProgramAgain(kImageError + QStringLiteral("\nСреди правил образов (ExportCommand) нет команды 54."))});
  EXPECT_EQ(panel.Count(54), 0);
}

TEST_F(Programming, APanelRegisteredElsewhereIsProgrammedOnlyWhenTheUserSaysSo) {
  // Panel 3 has an entry date and identifier 0, and panel 1 carries 555. A panel that reports 555
  // is therefore recognised as panel 1.
  db().Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=Now WHERE КОД_ПРИБОРА=3");
  db().Execute("UPDATE ПРИБОР SET ИДЕНТИФИКАТОР=555 WHERE КОД_ПРИБОРА=1");
  db().Execute("UPDATE ПРИБОР SET ИДЕНТИФИКАТОР=0 WHERE КОД_ПРИБОРА=3");
  struct Case {
    std::uint32_t reported;
    int answer;  // 0: no question expected
    bool programmed;
    int clears;
  };
  // If 555 is reported, the user is asked. No ends the run silently with nothing configured; Yes
  // programs and also clears the log (22), despite the entry date. Reports of 0 or 4242 match no
  // panel, so there is no question and no clear.
  const Case cases[] = {{555, ui::vbNo, false, 0}, {555, ui::vbYes, true, 1}, {0, 0, true, 0}, {4242, 0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    OlminEmulator panel(3, c.reported);
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    if (c.answer) boxes.Answer(c.answer);
    ended = false;
    ProgramOlmin();
    ASSERT_TRUE(RunExchange());
    const auto texts = boxes.Texts();
    if (c.answer) {
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts[0], QStringLiteral("Вы пытаетесь запрограммировать прибор, который ранее был зарегистрирован в "
                                         "базе данных как '0001 Ольмин-100 (Объект '0010 Склад')'! Если Вы уверены, "
                                         "что это не ошибка, нажмите ДА и процесс программирования будет продолжен "
                                         "(журнал событий прибора при этом будет очищен)."));
    }
    EXPECT_EQ(result,
              c.programmed ? std::optional(ExchangeResult::Programmed) : std::optional(ExchangeResult::SilentEnd));
    // One text for the question when it is asked, plus one for the success message when the panel
    // is programmed.
    EXPECT_EQ(texts.size(), (c.answer ? 1u : 0u) + (c.programmed ? 1u : 0u));
    EXPECT_EQ(panel.Count(44), c.programmed ? 1 : 0);
    EXPECT_EQ(panel.Count(22), c.clears);
  }
}

TEST_F(Programming, AShortScheduleIsRefusedBeforeAnythingIsSent) {
  // The schedule is one byte short of the 1152 the records take. It is refused with both sizes in
  // the message, before the port opens.
  db().Execute("UPDATE ПРИБОР SET РАСПИСАНИЕ=? WHERE КОД_ПРИБОРА=3", {db::Value(Bytes(1151, 0))});
  OlminEmulator panel(3, kOlminIdentity);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  ProgramOlmin();
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("1151 байт из 1152")));
  EXPECT_TRUE(panel.Requests().empty());
  EXPECT_FALSE(link.Port().IsOpen());
}

// The panel's row and its keys are read before the port opens: a table that
// cannot be read is told in a system error, and nothing is sent.
TEST_F(Programming, ATableThatCannotBeReadIsToldBeforeAnythingIsSent) {
  OlminEmulator panel(3, kOlminIdentity);
  MapPorts({panel.DevicePath()});
  // The tables are dropped in turn and never restored. So the second pass runs with both КЛЮЧИ and
  // ПРИБОР missing, and must still fail before anything is sent.
  for (const char* broken : {"КЛЮЧИ", "ПРИБОР"}) {
    SCOPED_TRACE(broken);
    db().Execute(std::string("DROP TABLE ") + broken);
    ui::MessageBoxScript boxes;
    ProgramOlmin();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title, QStringLiteral("Ошибка системы"));
    EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
    EXPECT_TRUE(panel.Requests().empty());
    EXPECT_FALSE(link.Port().IsOpen());
    EXPECT_EQ(link.Running(), Sequence::None);
  }
}

TEST_F(Programming, AnAcknowledgementOutsideProgrammingDrivesNoStep) {
  OlminEmulator panel(3, kOlminIdentity);
  panel.Misbehave({Fault::Acknowledge, 120});
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  core::Shared().CurrentCommand = model::cmd::ReadBackOrIdentify;
  SelectPanel(0, 11);
  // A programming step left from an earlier run must not be driven by the acknowledgement that
  // answers the identity request here.
  link.ProgramStep = 4;  // left over from an earlier run
  link.IdentifyPanel();
  ASSERT_TRUE(RunExchange());
  // The acknowledgement is taken as an answer that does not match identification. Only the probe
  // and the identity request go out, and no 119.
  EXPECT_EQ(boxes.Texts(),
            std::vector<QString>{PanelFault("Ответ прибора не соответствует команде", "Идентификация прибора")});
  EXPECT_EQ(panel.Count(119), 0);
  EXPECT_EQ(panel.Requests().size(), 2u);  // the probe and the identity request
}

TEST_F(Programming, APeltanPanelGetsItsCommandsAndTheClock) {
  struct Case {
    bool enteredBefore;
  };
  for (const Case& c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.enteredBefore);
    // The entry date is either already set or empty. A set date must survive the run, while an
    // empty one is filled in.
    db().Execute(c.enteredBefore ? "UPDATE ПРИБОР SET ДАТА_ВВОДА=#1/2/2020 3:04:05#, ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=10"
                                 : "UPDATE ПРИБОР SET ДАТА_ВВОДА=NULL, ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=10");
    db().Execute("DELETE FROM Journal");
    PeltanEmulator panel;
    // The type-17 panel sits on the third port, behind two empty ones.
    MapPorts({"", "", panel.DevicePath()});
    ui::MessageBoxScript boxes;
    ended = false;
    progress = {};
    ProgramPeltan();
    ASSERT_TRUE(RunExchange());
    EXPECT_EQ(result, ExchangeResult::Programmed);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{kDone});
    ExpectEndedCleanly();
    std::vector<int> commands;
    for (auto& [cmd, b] : panel.Requests()) commands.push_back(cmd);
    // A type-17 run sends commands 1, 2, 6 and 8. Unlike type 11, it writes no journal row and
    // ends its progress at 5.
    EXPECT_EQ(commands, (std::vector<int>{1, 2, 6, 8}));
    EXPECT_EQ(panel.Bodies(2)[0], StandInBody(7002, {kPeltanPanel, 0}));
    EXPECT_EQ(panel.Bodies(8)[0], StandInBody(7008, {kPeltanPanel, 0}));
    EXPECT_EQ(panel.Clock(), (std::vector<int>{45, 30, 2, 13, 12, 26}));
    EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=10").ToLong(), 0);
    EXPECT_FALSE(One("SELECT ВРЕМЯ_ВЫГРУЗКИ FROM ПРИБОР WHERE КОД_ПРИБОРА=10").IsNull());
    EXPECT_EQ(One("SELECT Format(ДАТА_ВВОДА, 'yyyy') FROM ПРИБОР WHERE КОД_ПРИБОРА=10").ToText(),
              c.enteredBefore ? "2020" : "2026");
    EXPECT_EQ(One("SELECT Count(*) FROM Journal").ToLong(), 0);
    EXPECT_EQ(progress.value, 5);
  }
}

TEST_F(Programming, PeltanRejectionsRepeatUntilTheFifth) {
  struct Case {
    Fault fault;
    int command, times;
    std::optional<QString> message;  // nullopt: programmed
    int sent;                        // requests of that command
  };
  // Refusals and garbled answers are re-sent up to five times in all. Four refusals of 6 make five
  // sends and then success; a fifth refusal ends the run. Two wrong echoes make three sends. A cut
  // frame or silence ends the run at the first send.
  const Case cases[] = {
      {Fault::Refusal, 6, 4, std::nullopt, 5},
      {Fault::Refusal, 6, 5,
       ProgramAgain(PanelFault("Прибор пять раз подряд отклонил команду", "Установка часов прибора")), 5},
      {Fault::BadCheck, 2, 5, ProgramAgain(kJumper), 5},
      {Fault::WrongEcho, 8, 2, std::nullopt, 3},
      {Fault::CutFrame, 2, 1, ProgramAgain(kNoAnswer), 1},
      {Fault::Silence, 8, 1, ProgramAgain(kNoAnswer), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=10");
    PeltanEmulator panel;
    panel.Misbehave({c.fault, c.command, c.times});
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    ended = false;
    progress = {};
    ProgramPeltan();
    ASSERT_TRUE(RunExchange());
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.message.value_or(kDone)});
    ExpectEndedCleanly();
    EXPECT_EQ(panel.Count(c.command), c.sent);
    EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=10").ToLong(), c.message ? 1 : 0);
    if (!c.message) {
      // A run that recovered from retries leaves no retry count behind.
      EXPECT_EQ(link.RetryCount, 0);
    }
  }
}

// A run that fails once the panel may have taken part of its configuration
// leaves the panel marked changed (the tree's colour, an open card and the
// exit check say it must be programmed again); one that fails before any
// configuration went out, or whose only configuration request the panel
// refused, leaves the marks as they were. The written time and the journal
// are never touched by a failed run.
TEST_F(Programming, ARunThatFailsOnceItHasWrittenMarksThePanelChanged) {
  struct Case {
    const char* name;
    int type;
    std::optional<Misbehaviour> fault;  // nullopt: no panel on any port
    bool changed;
  };
  const Case cases[] = {
      {"type 11: no panel", 11, std::nullopt, false},
      {"type 11: the identity unanswered", 11, Misbehaviour{Fault::Silence, 120}, false},
      {"type 11: the table refused", 11, Misbehaviour{Fault::Refusal, 129}, false},
      {"type 11: the first configuration refused", 11, Misbehaviour{Fault::Refusal, 44}, false},
      {"type 11: the first configuration unanswered", 11, Misbehaviour{Fault::Silence, 44}, true},
      {"type 11: a garbled answer to the zones", 11, Misbehaviour{Fault::BadCheck, 119}, true},
      {"type 11: the second key refused", 11, Misbehaviour{Fault::Refusal, 46, 1, 1}, true},
      {"type 11: a bad status to a weekly record", 11, Misbehaviour{Fault::BadStatus, 49}, true},
      {"type 11: an unknown answer to a dated record", 11, Misbehaviour{Fault::UnknownCode, 67, 1, 30}, true},
      {"type 11: the log clear unanswered", 11, Misbehaviour{Fault::Silence, 22}, true},
      {"type 17: no panel", 17, std::nullopt, false},
      {"type 17: the first command refused five times", 17, Misbehaviour{Fault::Refusal, 2, 5}, false},
      {"type 17: the first command's answer cut", 17, Misbehaviour{Fault::CutFrame, 2}, true},
      {"type 17: five garbled answers to the first command", 17, Misbehaviour{Fault::BadCheck, 2, 5}, true},
      {"type 17: the clock refused five times", 17, Misbehaviour{Fault::Refusal, 6, 5}, true},
      {"type 17: the last command unanswered", 17, Misbehaviour{Fault::Silence, 8}, true},
  };
  // Counts the calls that refresh an open card's status. A call is expected exactly when the run
  // leaves the panel changed.
  int refreshes = 0;
  library::SetPanelStatusRefresh([&] { ++refreshes; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t panel = c.type == 11 ? kOlminPanel : kPeltanPanel;
    const QString node = QString::fromUtf8(c.type == 11 ? "B200000020000003" : "B200000010000010");
    const std::string row = " WHERE КОД_ПРИБОРА=" + std::to_string(panel);
    // The colours of the panel's node, changed and written.
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1" + row);
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
    ASSERT_NE(tree().Node(node), nullptr);
    const QColor changedColour = tree().Node(node)->ForeColor();
    // The colour of a written node is taken after resetting the row to written. Its times are set
    // so that a failed run can be checked for leaving them untouched.
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=NULL, ВРЕМЯ_ВЫГРУЗКИ=#1/2/2020 3:04:05#, ДАТА_ВВОДА=NULL" + row);
    Exec("DELETE FROM Journal");
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
    const QColor writtenColour = tree().Node(node)->ForeColor();
    ASSERT_NE(changedColour, writtenColour);

    OlminEmulator olmin(3, kOlminIdentity);
    PeltanEmulator peltan;
    if (c.fault) {
      (c.type == 11 ? static_cast<PanelEmulator&>(olmin) : peltan).Misbehave(*c.fault);
      MapPorts({c.type == 11 ? olmin.DevicePath() : peltan.DevicePath()});
    } else {
      MapPorts({});
    }
    ui::MessageBoxScript boxes;
    ended = false;
    refreshes = 0;
    c.type == 11 ? ProgramOlmin() : ProgramPeltan();
    // Without a panel, the run ends during the call itself, so there is no exchange to wait for.
    // In both paths exactly one message must be shown.
    if (c.fault) {
      ASSERT_TRUE(RunExchange());
      EXPECT_NE(result, ExchangeResult::Programmed);
    }
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_FALSE(link.Port().IsOpen());
    EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР" + row).ToLong(), c.changed ? 1 : 0);
    EXPECT_EQ(One("SELECT ВРЕМЯ_ИЗМЕНЕНИЯ FROM ПРИБОР" + row).IsNull(), !c.changed);
    EXPECT_EQ(One("SELECT Format(ВРЕМЯ_ВЫГРУЗКИ, 'yyyy') FROM ПРИБОР" + row).ToText(), "2020");
    EXPECT_EQ(One("SELECT Count(*) FROM Journal").ToLong(), 0);
    ASSERT_NE(tree().Node(node), nullptr);
    EXPECT_EQ(tree().Node(node)->ForeColor(), c.changed ? changedColour : writtenColour);
    EXPECT_EQ(refreshes > 0, c.changed) << "an open card shows the mark";
  }
  // The refresh hook is removed again so that it does not outlive the test.
  library::SetPanelStatusRefresh({});
}

// A cancel ends the run with no message of its own, but a panel that may
// hold part of its new configuration is said to need programming again.
TEST_F(Programming, ACancelEndsAWaitingExchangeAndSaysThePanelMustBeProgrammedAgain) {
  PeltanEmulator panel;
  // The panel stays silent at the clock command, so the run is waiting when the cancel comes. By
  // then command 2 has been written, so the panel may hold part of its configuration.
  panel.Misbehave({Fault::Silence, 6});
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  bool closed = false;
  link.Hooks().closeChildForms = [&] { closed = true; };
  // Records the result and quits the loop when the run ends.
  link.Hooks().ended = [&](std::optional<ExchangeResult> r) {
    ended = true;
    result = r;
    loop.quit();
  };
  // The user presses the cancel button once command 6 is out.
  link.Hooks().handleLogReply = {};
  ProgramPeltan();
  QTimer cancel;
  // Polls every millisecond and sets the shared cancel answer only once command 6 has reached the
  // panel.
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    if (panel.Count(6) > 0) core::Shared().UserAnswer = 1;
  });
  cancel.start(1);
  ASSERT_TRUE(RunExchange());
  // A cancel ends silently. Its only message is the cut text wrapped in ProgramAgain, the child
  // forms are closed, and the answer is reset to 0. Command 8 never goes out.
  EXPECT_EQ(result, ExchangeResult::SilentEnd);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{ProgramAgain(QString::fromUtf8(kRunCutText))});
  EXPECT_TRUE(closed);
  EXPECT_EQ(core::Shared().UserAnswer, 0);
  EXPECT_EQ(panel.Count(8), 0);
}

}  // namespace
}  // namespace vx::links::testing
