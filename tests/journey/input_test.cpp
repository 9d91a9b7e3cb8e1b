// The journeys' input reaches a program that takes it late, as on a machine
// too busy to run it: text typed while Ventrix is held (SIGSTOP) arrives
// whole once it goes on, Cyrillic letters included; a key meant for a
// dialog waits until the dialog takes the keys, however long the window
// manager takes to show it.
#include <gtest/gtest.h>

#include <future>
#include <optional>

#include "journey/journey.h"

namespace vx::journey {
namespace {

// The site's card of a new site, its name field taking the keys.
void OpenANewSitesCard(Program& ventrix) {
  ventrix.StartToMainWindow();
  ventrix.ContextMenu("FTree", "MainTree", QStringLiteral("Объекты"), {QStringLiteral("Добавить объект")});
  ventrix.ClickControl("FMain", "TBName");
  ventrix.WaitFor("the name field taking the keys", [&](const Screen& s) {
    const std::optional<Seen> main = s.Window("FMain");
    const std::optional<Seen> name = main ? main->Control("TBName") : std::nullopt;
    return name && name->Json().value("focus").toBool() && ventrix.TakesKeys(s, "FMain");
  });
}

std::optional<Seen> NameField(const Screen& s) {
  const std::optional<Seen> main = s.Window("FMain");
  return main ? main->Control("TBName") : std::nullopt;
}

TEST(JourneyInput, TextTypedWhileTheProgramIsHeldArrivesWhole) {
  Display display;
  Program ventrix(display);
  OpenANewSitesCard(ventrix);
  // Letters no key of the keyboard gives, one of them twice, a letter with
  // Shift and keys of their own.
  const QString text = QStringLiteral("Склад B-2 после сбоя");
  ventrix.Hold(true);
  display.Type(text);
  ventrix.Hold(false);
  ventrix.WaitFor("the name typed, whole", [&](const Screen& s) {
    const std::optional<Seen> name = NameField(s);
    return name && name->Text() == text;
  });
  // Typed again over what the field holds: it reads the new text alone.
  ventrix.TypeInto("FMain", "TBName", QStringLiteral("Ёлка"));
  EXPECT_EQ(NameField(*ventrix.Look())->Text(), QStringLiteral("Ёлка"));
}

TEST(JourneyInput, AKeyForADialogWaitsUntilTheDialogTakesIt) {
  Display display;
  Program ventrix(display);
  ventrix.StartToMainWindow();
  // The window manager held once the menu is open (the menu takes the
  // pointer itself; a click on a window the manager frames waits for the
  // manager): the dialog is the program's, shown in its answers, but not on
  // the screen, and the keys go elsewhere.
  ventrix.ChooseMenu({QStringLiteral("Помощь")});
  ventrix.WaitFor("the menu Помощь open",
                  [&](const Screen& s) { return s.Popup() && display.Viewable(s.Popup()->XWindow()); });
  display.HoldWindowManager(true);
  ventrix.ChoosePopup({QStringLiteral("О программе")});
  const Screen shown = ventrix.WaitFor("О программе shown by the program",
                                       [](const Screen& s) { return s.Window("FAbout").has_value(); });
  EXPECT_FALSE(ventrix.TakesKeys(shown, "FAbout"));
  std::future<void> pressed =
      std::async(std::launch::async, [&] { ventrix.KeyTo(QStringLiteral("FAbout"), "Escape"); });
  // However long the window manager is held, the key waits for it.
  EXPECT_EQ(pressed.wait_for(2s), std::future_status::timeout) << "the key was given to a dialog not on the screen";
  display.HoldWindowManager(false);
  pressed.get();
  ventrix.WaitFor("О программе closed by its Escape", [](const Screen& s) { return Program::MainWindowUsable(s); });
}

}  // namespace
}  // namespace vx::journey
