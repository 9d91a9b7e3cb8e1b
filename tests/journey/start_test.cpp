// The programs as a user starts them: the built executable in a program
// folder of its own, on a display of its own, its windows read through its
// probe and its menus opened with the mouse.
#include <gtest/gtest.h>

#include <thread>

#include "journey/journey.h"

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

// The close button of the main window's frame ends Ventrix (it asks first
// only when there is something to ask about).
TEST(VentrixJourney, TheWindowsCloseRequestEndsIt) {
  Display display;
  Program ventrix(display);
  const Screen s = ventrix.StartToMainWindow();
  const std::optional<Seen> main = s.Window("FMain");
  ASSERT_TRUE(main);
  display.RequestClose(main->XWindow());
  for (int i = 0; i < 600 && ventrix.Running(); ++i) {
    if (auto now = ventrix.Look(); now && !now->Boxes().empty()) {
      ventrix.AnswerBox(QStringLiteral("Да"));
    }
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(ventrix.Running()) << ventrix.KeepEvidence("close request");
  EXPECT_EQ(ventrix.Ended().value_or(-1), 0);
}

}  // namespace
}  // namespace vx::journey
