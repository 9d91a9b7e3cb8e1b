// The programs as a user starts them: the built executable in a program
// folder of its own, on a display of its own, its windows read through its
// probe and its menus opened with the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/configuration.h"
#include "fixtures/data_files.h"
#include "journey/journey.h"
#include "platform/db/database.h"
#include "support/folder_entries.h"

namespace vx::journey {
namespace {

// Ventrix on a fresh database comes up with its main window usable, every
// menu of its bar opens and closes again from the keyboard, and it ends
// cleanly when asked to stop.
TEST(VentrixJourney, StartsUsableAndEveryMenuOpens) {
  Display display;
  Program ventrix(display);
  const Screen s = ventrix.StartToMainWindow();
  std::vector<QString> menus;
  for (const Seen& w : s.Windows())
    for (const Seen& c : w.Controls())
      if (c.Class() == QLatin1String("QMenuBar"))
        for (const Seen& a : c.Actions()) menus.push_back(a.Text().remove('&').trimmed());
  EXPECT_EQ(menus, (std::vector<QString>{"Файл", "Сервис", "Журналы", "Поиск", "Помощь"}));
  for (const QString& menu : menus) EXPECT_FALSE(ventrix.MenuItems(menu).empty()) << menu.toStdString();
  QString why;
  EXPECT_TRUE(Program::MainWindowUsable(*ventrix.Look(), &why)) << why.toStdString();
  EXPECT_EQ(ventrix.Stop(), 0);
}

// The question of the close: the panels whose changed parameters wait for
// their programming, then whether to leave all the same.
const QString kExitQuestion = QStringLiteral("Следующие приборы нуждаются в программировании:");
const QString kExitLeave =
    QStringLiteral("Вы действительно хотите выйти из программы, отложив экспорт обновленных параметров приборов?");

// The window of the close's question.
std::optional<Seen> ExitQuestion(const Screen& s) { return s.Window(QStringLiteral("FMessage")); }

// Starts the program, up to its main window, and waits for the start's copy
// in DL/Reserv to be whole (a close waits for it).
Screen StartToItsCopy(Program& ventrix) {
  const Screen s = ventrix.StartToMainWindow();
  ventrix.WaitFor("the start's copy kept",
                  [&](const Screen&) { return !std::filesystem::exists(ventrix.Dl() + "/Reserv/Integrity.qdx.part"); });
  return s;
}

// What a close leaves in the program's folder: the two files closed (no
// lock, no log beside them) and the start's copy.
const std::vector<std::string> kClosedFolder = {"Integrity.qdx", "LocalBase.qdx", "Reserv", "Reserv/Integrity.qdx"};

// The close button of the main window's frame ends Ventrix at once when
// nothing waits (no question, no box of any kind), its files closed.
TEST(VentrixJourney, TheWindowsCloseRequestEndsIt) {
  Display display;
  Program ventrix(display);
  const std::optional<Seen> main = StartToItsCopy(ventrix).Window("FMain");
  ASSERT_TRUE(main);
  display.RequestClose(main->XWindow());
  for (int i = 0; i < 600 && ventrix.Running(); ++i) {
    if (std::optional<Screen> now = ventrix.Look(200ms)) {
      EXPECT_TRUE(now->Boxes().empty()) << ventrix.KeepEvidence("a box at the close");
      EXPECT_FALSE(ExitQuestion(*now)) << ventrix.KeepEvidence("a question at the close");
      if (HasFailure()) break;
    }
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(ventrix.Running()) << ventrix.KeepEvidence("close request");
  EXPECT_EQ(ventrix.Ended().value_or(-1), 0) << ventrix.Errors();
  EXPECT_EQ(vx::testing::Entries(ventrix.Dl()), kClosedFolder);
}

// With a panel whose parameters wait for their programming the close asks
// first, naming the panel: its "НЕТ" keeps the program as it was, its "ДА"
// ends it.
TEST(VentrixJourney, TheWindowsCloseRequestAsksAboutPanelsAwaitingProgramming) {
  Display display;
  Program ventrix(display);
  {
    db::Database data = db::Database::Open(ventrix.Dl() + "/Integrity.qdx", true, false, fixtures::ShippedConnect());
    fixtures::FillConfiguration(data, 210);
    data.Execute("UPDATE ПРИБОР SET ЗАПИСЬ=0");
    data.Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE НОМЕР_ПРИБОРА=4");
    data.Close();
  }
  const std::optional<Seen> main = StartToItsCopy(ventrix).Window("FMain");
  ASSERT_TRUE(main);
  for (const QString& answer : {QStringLiteral("bCancel"), QStringLiteral("bOK")}) {
    SCOPED_TRACE(answer.toStdString());
    display.RequestClose(main->XWindow());
    const Screen asked = ventrix.WaitFor("the close's question", [](const Screen& s) {
      const std::optional<Seen> q = ExitQuestion(s);
      return q && q->Control(QStringLiteral("bOK")) &&
             q->Control(QStringLiteral("bOK"))->Text() == QStringLiteral("ДА");
    });
    const Seen question = *ExitQuestion(asked);
    const QString text = question.Control(QStringLiteral("TBMessage"))->Text();
    EXPECT_TRUE(text.startsWith(kExitQuestion)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0004"))) << text.toStdString();
    EXPECT_TRUE(text.trimmed().endsWith(kExitLeave)) << text.toStdString();
    EXPECT_TRUE(asked.Boxes().empty());
    ventrix.ClickControl(QStringLiteral("FMessage"), answer);
    if (answer == QLatin1String("bCancel")) {
      ventrix.WaitFor("the main window back",
                      [](const Screen& s) { return !ExitQuestion(s) && Program::MainWindowUsable(s); });
      EXPECT_TRUE(ventrix.Running());
    }
  }
  for (int i = 0; i < 600 && ventrix.Running(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(ventrix.Running()) << ventrix.KeepEvidence("close after the question");
  EXPECT_EQ(ventrix.Ended().value_or(-1), 0) << ventrix.Errors();
  EXPECT_EQ(vx::testing::Entries(ventrix.Dl()), kClosedFolder);
}

}  // namespace
}  // namespace vx::journey
