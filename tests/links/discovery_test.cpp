// Finding the panel's port, the port errors, and identifying the connected
// panel.
#include <gtest/gtest.h>

#include <QWidget>

#include "forms/card_registry.h"
#include "links/link_commands.h"
#include "links/link_fixture.h"
#include "platform/serial/comm_port.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::links::testing {
namespace {

const QString kNotFound = QStringLiteral("Устройство не обнаружено!");

class Discovery : public LinkTest {};

// Each case maps its devices onto COM1, COM2… in order, and found is the 1-based port number. For
// example, {-1, 0, 11, 11} has COM1 missing, COM2 silent and the panel on COM3, so 3 is found and
// the panel on COM4 is never asked. A COM15 that fails to open lets the search reach COM16, but a
// silent COM15 ends it with nothing found.
TEST_F(Discovery, TheFirstPortWithAnAnswerOfExactlyTheLengthIsTaken) {
  // Each line: what stands on COM1.., and the port found (0: none).
  struct Case {
    const char* name;
    std::vector<int> devices;  // -1 no port, 0 silent, 37/39 bytes, 11 the panel
    int found;
  };
  const Case cases[] = {
      {"after a missing and a silent port", {-1, 0, 11, 11}, 3},
      {"37 and 39 bytes are not the panel", {37, 39, 11}, 3},
      {"COM16 after COM15 fails to open", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 11}, 16},
      {"not COM16 after a silent COM15", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 11}, 0},
      {"no panel anywhere", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<PanelEmulator>> devices;
    std::vector<std::string> paths;
    for (int d : c.devices) {
      // A negative entry still takes a path slot, an empty one, so every later device keeps its
      // port number.
      if (d < 0) {
        paths.emplace_back();
        continue;
      }
      // 11 puts a type-11 panel emulator on the port; any other count puts a device that answers
      // with that many bytes, and 0 answers nothing.
      if (d == 11)
        devices.push_back(std::make_unique<OlminEmulator>(3, kOlminIdentity));
      else
        devices.push_back(std::make_unique<FixedAnswerDevice>(d));
      paths.push_back(devices.back()->DevicePath());
    }
    MapPorts(paths);
    SelectPanel(kOlminPanel, 11);
    ui::MessageBoxScript boxes;
    const bool open = link.OpenPanelPort(11, false);
    EXPECT_EQ(open, c.found != 0);
    EXPECT_EQ(core::Ports().PanelPort, c.found);
    EXPECT_EQ(link.Port().IsOpen(), open);
    if (open) {
      EXPECT_EQ(link.Port().PortNumber(), c.found);
    }
    // The not-found message appears only when no port is taken, and it appears once.
    EXPECT_EQ(boxes.Texts(), c.found ? std::vector<QString>{} : std::vector<QString>{kNotFound});
    // Nothing past the panel found is touched.
    int panelsAsked = 0;
    // Counts the panel emulators that received any request. At most one may have, so the search
    // stops at the first panel that answers.
    for (auto& d : devices)
      if (dynamic_cast<OlminEmulator*>(d.get()) && !d->Requests().empty()) ++panelsAsked;
    EXPECT_LE(panelsAsked, 1);
    // Closes the port so the next case starts with it closed.
    if (link.Port().IsOpen()) link.Port().Close();
  }
}

TEST_F(Discovery, TheAnswerIsCountedWhenTheWaitIsOver) {
  struct Case {
    const char* name;
    int late;  // bytes after the first 38, 120 ms later
    int found;
  };
  // The device sends 38 bytes at once and then `late` more bytes 120 ms later. With one late byte
  // the answer totals 39, so COM1 is rejected and the panel on COM2 is found. The length is
  // therefore judged only after the wait ends.
  const Case cases[] = {{"38 bytes at once are taken", 0, 1}, {"a 39th byte 120 ms later is not the panel", 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedAnswerDevice device(38, c.late, 120ms);
    OlminEmulator panel(3, kOlminIdentity);
    MapPorts({device.DevicePath(), panel.DevicePath()});
    SelectPanel(kOlminPanel, 11);
    ui::MessageBoxScript boxes;
    EXPECT_TRUE(link.OpenPanelPort(11, false));
    EXPECT_EQ(core::Ports().PanelPort, c.found);
    if (link.Port().IsOpen()) link.Port().Close();
  }
}

TEST_F(Discovery, AProbeThatCannotBeBuiltEndsWithoutAMessage) {
  // A builder that refuses every request means the probe cannot be built. The open then fails
  // quietly, with no message and no port left open.
  library::SetPanelImageBuilder([](std::int32_t, const library::PanelImageRequest&) {
    library::PanelImageResult failed;
    failed.error = "no rule";
    return failed;
  });
  OlminEmulator panel(3, kOlminIdentity);
  MapPorts({panel.DevicePath()});
  SelectPanel(kOlminPanel, 11);
  ui::MessageBoxScript boxes;
  EXPECT_FALSE(link.OpenPanelPort(11, false));
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_FALSE(link.Port().IsOpen());
}

TEST_F(Discovery, TheVersionCheckNamesBothVersionsAndThePort) {
  struct Case {
    int reported, stored;
    std::int32_t panel;
    bool found;
  };
  // Only a stored version of panel 3 is set here. With panel 999 selected, a reported 5 against a
  // stored 4 is still taken, so the check compares against the selected panel's own record. The
  // second argument of OpenPanelPort turns the check on.
  for (const Case& c : {Case{3, 3, kOlminPanel, true}, Case{3, 4, kOlminPanel, false}, Case{5, 4, 999, true}}) {
    db().Execute("UPDATE ПРИБОР SET ВЕРСИЯ=? WHERE КОД_ПРИБОРА=3", {db::Value(c.stored)});
    OlminEmulator panel(c.reported, kOlminIdentity);
    // The empty first path puts the panel on COM2, which is the port number the mismatch message
    // names.
    MapPorts({"", panel.DevicePath()});
    SelectPanel(c.panel, 11);
    link.BeginExchange(Intent::Program, kOlminFamily, c.panel);
    ui::MessageBoxScript boxes;
    EXPECT_EQ(link.OpenPanelPort(11, true), c.found);
    if (c.found) {
      EXPECT_TRUE(boxes.Texts().empty());
      link.Port().Close();
      continue;
    }
    EXPECT_EQ(boxes.Texts(),
              (std::vector<QString>{
                  QStringLiteral("Несоответствие версии прибора! К СОМ-порту №2 подключен прибор версии 3, тогда как в "
                                 "настройках указано, что это прибор версии 4. Укажите в настройках прибора правильную "
                                 "версию и повторите попытку."),
                  kNotFound}));
    EXPECT_FALSE(link.Port().IsOpen());
  }
}

// For type 17, a device that answers 38 bytes on COM1 is passed over. The panel on COM2 is taken,
// and it received command 1 exactly once.
TEST_F(Discovery, APeltanPanelIsKnownByTheLengthAlone) {
  PeltanEmulator panel;
  FixedAnswerDevice olminSized(38);
  MapPorts({olminSized.DevicePath(), panel.DevicePath()});
  SelectPanel(kPeltanPanel, 17);
  ui::MessageBoxScript boxes;
  EXPECT_TRUE(link.OpenPanelPort(17, true));
  EXPECT_EQ(core::Ports().PanelPort, 2);
  EXPECT_EQ(panel.Count(1), 1);
  link.Port().Close();
}

TEST_F(Discovery, PortErrorsOfOtherPanelTypesHaveTheirMessages) {
  // The holder keeps COM1 open on a pseudo terminal, so a second open of that port finds it busy.
  serial::PseudoTerminal line;
  serial::CommPort holder;
  holder.SetPortMap({{1, line.DevicePath()}});
  holder.SetPortNumber(1);
  holder.Open();
  MapPorts({line.DevicePath()});
  struct Case {
    int port;
    QString message;
  };
  const Case cases[] = {
      {2, QStringLiteral("Неверно указан порт!")},
      {1, QStringLiteral("Порт занят! Закройте все программы, использующие СОМ-порт №1 и повторите попытку!")},
  };
  // The stored port is tried for type 8. Port 2 has no mapping and gives the wrong-port message,
  // and port 1 is held and gives the busy message naming it. Each message box carries the
  // communication-error title.
  for (const Case& c : cases) {
    core::Ports().PanelPort = static_cast<std::uint8_t>(c.port);
    SelectPanel(1, 8);
    ui::MessageBoxScript boxes;
    EXPECT_FALSE(link.OpenPanelPort(8, false));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.message);
    EXPECT_EQ(boxes.Shown()[0].title, QStringLiteral("Ошибка связи"));
  }
}

class Identification : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // The card factory records the panel selected at the moment the card is built. This lets a
    // test tell whose card the identification opened.
    forms::RegisterCardForm(QStringLiteral("CFDevice"), [this] {
      auto* card = new QWidget;
      card->setObjectName(QStringLiteral("CFDevice"));
      cardPanel = core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel);
      return card;
    });
  }
  void TearDown() override {
    forms::ClearCardForms();
    LinkTest::TearDown();
  }
  // Stays -1 until a card is built.
  std::int32_t cardPanel = -1;
};

TEST_F(Identification, TheCardOfTheNamedPanelOpens) {
  OlminEmulator panel(3, kOlminIdentity);
  MapPorts({panel.DevicePath()});
  // The selection is cleared, so the panel in the card can come only from the identification.
  SelectPanel(0, 0);
  ui::MessageBoxScript boxes;
  link.IdentifyPanel();
  ASSERT_TRUE(RunExchange());
  EXPECT_FALSE(result.has_value()) << "an identification ends quietly";
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(ui::IsFormLoaded(QStringLiteral("CFDevice")));
  EXPECT_EQ(cardPanel, kOlminPanel);
  EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel), kOlminPanel);
  EXPECT_FALSE(link.Port().IsOpen());
}

TEST_F(Identification, AnUnknownPanelIsSaidSoAndNoCardOpens) {
  // The identity is one the database does not hold. The run ends silently with the unregistered
  // message, and no card opens.
  OlminEmulator panel(3, 31337);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  link.IdentifyPanel();
  ASSERT_TRUE(RunExchange());
  EXPECT_EQ(result, ExchangeResult::SilentEnd);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Прибор в базе данных не зарегистрирован!")});
  EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("CFDevice")));
}

// With no ports at all, only the not-found message appears. No command is left pending and the
// timeout timer never starts.
TEST_F(Identification, NoPanelOnAnyPortSendsNothing) {
  MapPorts({});
  ui::MessageBoxScript boxes;
  link.IdentifyPanel();
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{kNotFound});
  EXPECT_EQ(link.PendingCommand, 0);
  EXPECT_FALSE(timeOut.isActive());
}

// Registering adds exactly seven commands, and every one of the listed identifiers has an owner.
TEST(PanelLinkCommands, TheItemsHaveTheirOwner) {
  core::CommandRegistry commands;
  RegisterPanelLinkCommands(commands);
  for (model::CommandId id :
       {model::command::IdentifyPanel, model::command::ExportThroughPort, model::command::ProgramOlminThroughPort,
        model::command::ProgramPeltanThroughPort, model::command::ReadPanelLog,
        model::command::Context(model::cmd::ReadLog), model::command::Context(model::cmd::ClearLog)})
    EXPECT_TRUE(commands.HasOwner(id)) << id.name;
  EXPECT_EQ(commands.Commands().size(), 7u);
}

}  // namespace
}  // namespace vx::links::testing
