// The main window's frame: its menus as the user sees them, the command
// each item runs and which items wait for their commands, the lock, the two
// halves, the timers, help and the about box.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/command_registry.h"
#include "core/progress_window.h"
#include "forms/current_form.h"
#include "library/window_lock.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/help.h"
#include "platform/ui/twips.h"
#include "shell/fabout.h"
#include "shell/fsplash.h"
#include "shell/fsubstrate.h"
#include "shell/program_picture.h"
#include "shell_fixture.h"

namespace vx::shell {
namespace {

using testing::ShellTest;

// The menu as the user sees it opened: one line per item, indented two
// spaces a level, the caption in quotes (trailing spaces kept), "-" for a
// separator, and " hidden" after an item the menu does not show. With
// hiddenToo false, hidden items and everything under them are left out.
void Outline(const QList<QAction*>& actions, int level, bool hiddenToo, QString& out) {
  for (QAction* a : actions) {
    if (!a->isVisible() && !hiddenToo) continue;
    out += QString(level * 2, ' ');
    out += a->isSeparator() ? QStringLiteral("-") : "\"" + a->text() + "\"";
    if (!a->isVisible()) out += QStringLiteral(" hidden");
    out += '\n';
    if (a->menu()) Outline(a->menu()->actions(), level + 1, hiddenToo, out);
  }
}

// The menu bar as it shows: its menus and what each opens.
QString MenuBarOutline(FMain* main) {
  QString out;
  Outline(main->menuBar()->actions(), 0, false, out);
  return out;
}

// A menu the program pops up, found as the program finds it: its title,
// then every item it can show.
QString PopupOutline(QMenu* menu) {
  if (!menu) return QStringLiteral("(no such menu)");
  QString out = "\"" + menu->title() + "\"\n";
  Outline(menu->actions(), 1, true, out);
  return out;
}

// The item reached by its captions: from the menu bar's shown menu of the
// first caption, or from `popup` (the program's name of a menu it pops up)
// when one is given. A caption must name one item of its menu.
QAction* ItemByCaptions(FMain* main, const QString& popup, const QStringList& captions) {
  QList<QAction*> actions;
  if (popup.isEmpty()) {
    for (QAction* a : main->menuBar()->actions())
      if (a->isVisible()) actions << a;
  } else if (auto* menu = main->findChild<QMenu*>(popup)) {
    actions = menu->actions();
  }
  QAction* found = nullptr;
  for (const QString& caption : captions) {
    found = nullptr;
    for (QAction* a : actions)
      if (!a->isSeparator() && a->text() == caption) {
        if (found) return nullptr;  // two items of one caption: the path names neither
        found = a;
      }
    if (!found) return nullptr;
    actions = found->menu() ? found->menu()->actions() : QList<QAction*>{};
  }
  return found;
}

// A command as a failure shows it: its item's name and index.
std::string Show(model::CommandId id) { return std::string(id.name) + "(" + std::to_string(id.index) + ")"; }

class MainWindowTest : public ShellTest {};

TEST_F(MainWindowTest, TheMenuBarShowsTheSystemsMenusInOrder) {
  FMain* main = LoadMain();
  EXPECT_EQ(MenuBarOutline(main).toStdString(), R"("Файл     "
  "Импорт данных"
  "Файл журнала событий прибора"
  "Выход"
"Сервис    "
  "Настройки    "
  -
  "База  данных     "
    "Резервное копирование"
    "Сжать базу"
    "Откат изменений"
  "Справочники"
    "Справочник должностей"
    "Справочник типов объектов"
    "Справочник устройств"
  -
  "COM-порт"
    "Идентифицировать прибор"
    "Считать журнал событий"
"Журналы    "
  "Журнал администратора"
"Поиск    "
  "объект"
  "прибор"
  "раздел"
  "ключ"
  "сотрудника"
  "подразделение"
  "устройство"
"Помощь"
  "Справка"
  "О программе"
)");
  // The COM-port submenu says COM in Latin letters, the programming items
  // СОМ in Cyrillic ones.
  QAction* com = main->MenuItem("MCom");
  QAction* olminCom = main->MenuItem("MExportOlminCom");
  ASSERT_TRUE(com && olminCom);
  EXPECT_EQ(com->text().at(0), QChar('C'));
  EXPECT_EQ(olminCom->text().mid(6, 1), QString::fromUtf8("С"));
  for (const char* name : {"M", "M1"}) {
    QAction* separator = main->MenuItem(name);
    EXPECT_TRUE(separator && separator->isSeparator()) << name;
  }
  EXPECT_EQ(main->windowTitle(), "Ventrix (вер. 2.1.0)");
}

// The tree's context menu and the three programming menus of the panel card
// are not on the menu bar; each pops up with its items. Before the tree
// first builds its menu, only its empty last item shows.
TEST_F(MainWindowTest, ThePoppedUpMenusCarryTheirItems) {
  FMain* main = LoadMain();
  QAction* edit = main->MenuItem(QString::fromUtf8(model::menu::Edit));
  ASSERT_TRUE(edit && edit->menu());
  EXPECT_EQ(PopupOutline(edit->menu()).toStdString(), R"("Редактирование"
  "Добавить" hidden
  "Добавить сотрудника" hidden
  "Редактировать" hidden
  "Копировать" hidden
  "Блокировать" hidden
  "Разблокировать" hidden
  "Экспорт" hidden
    "в ключ"
    "в программатор"
    "через СОМ-порт"
    "в файл"
  "Удалить" hidden
  "Печать" hidden
  "Журнал администратора" hidden
  "Расписание доступа" hidden
    "на дату"
    "праздничное"
    "недельное"
  "Журнал событий" hidden
  "Очистить журнал событий" hidden
  "" hidden
  "" hidden
  "" hidden
  "" hidden
  "" hidden
  ""
)");
  EXPECT_EQ(PopupOutline(main->findChild<QMenu*>("MExportOlmin")).toStdString(), R"("Программировать"
  "через СОМ-порт"
)");
  EXPECT_EQ(PopupOutline(main->findChild<QMenu*>("MExportMerkan")).toStdString(), R"("Программировать"
  "в ключ"
  "в программатор"
  "в файл"
)");
  EXPECT_EQ(PopupOutline(main->findChild<QMenu*>("MExportPeltan")).toStdString(), R"("Программировать"
  "через СОМ-порт"
  "в программатор"
)");
}

// With every command wired, each item reached by its captions runs its own
// command and no other, and no item is left without one.
TEST_F(MainWindowTest, EachItemRunsTheCommandItsCaptionNames) {
  namespace command = model::command;
  using model::CommandId;
  struct Case {
    QString popup;  // empty: from the menu bar
    QStringList captions;
    CommandId command;
  };
  auto context = [](int code) { return command::Context(static_cast<model::CommandCode>(code)); };
  const std::vector<Case> cases = {
      {"", {"Файл     ", "Импорт данных"}, command::ImportData},
      {"", {"Файл     ", "Файл журнала событий прибора"}, command::PanelLogFile},
      {"", {"Файл     ", "Выход"}, command::Exit},
      {"", {"Сервис    ", "Настройки    "}, command::Settings},
      {"", {"Сервис    ", "База  данных     ", "Резервное копирование"}, command::BackupDatabase},
      {"", {"Сервис    ", "База  данных     ", "Сжать базу"}, command::CompactDatabase},
      {"", {"Сервис    ", "База  данных     ", "Откат изменений"}, command::RollBack},
      {"", {"Сервис    ", "Справочники", "Справочник должностей"}, command::PostList},
      {"", {"Сервис    ", "Справочники", "Справочник типов объектов"}, command::ObjectTypeList},
      {"", {"Сервис    ", "Справочники", "Справочник устройств"}, command::DeviceList},
      {"", {"Сервис    ", "COM-порт", "Идентифицировать прибор"}, command::IdentifyPanel},
      {"", {"Сервис    ", "COM-порт", "Считать журнал событий"}, command::ReadPanelLog},
      {"", {"Журналы    ", "Журнал администратора"}, command::AdminJournal},
      // The search of a component class.
      {"", {"Поиск    ", "объект"}, command::Find(model::cls::Site)},
      {"", {"Поиск    ", "прибор"}, command::Find(model::cls::Panel)},
      {"", {"Поиск    ", "раздел"}, command::Find(model::cls::Partition)},
      {"", {"Поиск    ", "ключ"}, command::Find(model::cls::Key)},
      {"", {"Поиск    ", "сотрудника"}, command::Find(model::cls::Employee)},
      {"", {"Поиск    ", "подразделение"}, command::Find(model::cls::Division)},
      {"", {"Поиск    ", "устройство"}, command::Find(model::cls::ExecutiveDevice)},
      {"", {"Помощь", "Справка"}, command::Help},
      {"", {"Помощь", "О программе"}, command::About},
      // The context menu: each item runs the command of its code.
      {"MEdit", {"Добавить"}, context(1)},
      {"MEdit", {"Добавить сотрудника"}, context(2)},
      {"MEdit", {"Редактировать"}, context(3)},
      {"MEdit", {"Копировать"}, context(5)},
      {"MEdit", {"Блокировать"}, context(8)},
      {"MEdit", {"Разблокировать"}, context(9)},
      {"MEdit", {"Экспорт", "в ключ"}, command::ExportToKey},
      {"MEdit", {"Экспорт", "в программатор"}, command::ExportToProgrammer},
      {"MEdit", {"Экспорт", "через СОМ-порт"}, command::ExportThroughPort},
      {"MEdit", {"Экспорт", "в файл"}, command::ExportToFile},
      {"MEdit", {"Удалить"}, context(14)},
      {"MEdit", {"Печать"}, context(15)},
      {"MEdit", {"Журнал администратора"}, context(16)},
      {"MEdit", {"Расписание доступа", "на дату"}, command::ScheduleForDate},
      {"MEdit", {"Расписание доступа", "праздничное"}, command::HolidaySchedule},
      {"MEdit", {"Расписание доступа", "недельное"}, command::WeekSchedule},
      {"MEdit", {"Журнал событий"}, context(23)},
      {"MEdit", {"Очистить журнал событий"}, context(24)},
      // The programming menus of the panel card.
      {"MExportOlmin", {"через СОМ-порт"}, command::ProgramOlminThroughPort},
      {"MExportMerkan", {"в ключ"}, command::ProgramMerkanToKey},
      {"MExportMerkan", {"в программатор"}, command::ProgramMerkanToProgrammer},
      {"MExportMerkan", {"в файл"}, command::ProgramMerkanToFile},
      {"MExportPeltan", {"через СОМ-порт"}, command::ProgramPeltanThroughPort},
      {"MExportPeltan", {"в программатор"}, command::ProgramPeltanToProgrammer},
  };
  FMain* main = LoadMain();
  core::CommandRegistry commands;
  std::vector<std::string> ran;
  for (const Case& c : cases) commands.Register(c.command, [&ran, id = c.command] { ran.push_back(Show(id)); });
  // The captionless items of the context menu take the caption the tree
  // gives them; they run the commands of their codes too.
  for (int code : {25, 26, 27, 28, 29}) {
    const CommandId id = context(code);
    commands.Register(id, [&ran, id] { ran.push_back(Show(id)); });
  }
  std::vector<std::string> unresolved;
  for (CommandId id : main->ResolveCommands(commands)) unresolved.push_back(Show(id));
  EXPECT_EQ(unresolved, std::vector<std::string>{}) << "every command names an item";

  for (const Case& c : cases) {
    const std::string where =
        (c.popup.isEmpty() ? QString() : c.popup + ": ").toStdString() + c.captions.join(" > ").toStdString();
    QAction* item = ItemByCaptions(main, c.popup, c.captions);
    if (!item) {
      ADD_FAILURE() << "no item " << where;
      continue;
    }
    EXPECT_EQ(item->menu(), nullptr) << where;
    ran.clear();
    item->trigger();
    EXPECT_EQ(ran, std::vector<std::string>{Show(c.command)}) << where;
  }
  for (int code : {25, 26, 27, 28, 29}) {
    ran.clear();
    QAction* item = main->MenuItem("MContext", code);
    if (!item) {
      ADD_FAILURE() << "no context item " << code;
      continue;
    }
    item->trigger();
    EXPECT_EQ(ran, std::vector<std::string>{Show(context(code))}) << code;
  }
  // Every item of the menus runs a command, but the context menu's empty
  // last item.
  for (QAction* a : main->menuBar()->findChildren<QAction*>()) {
    if (a->menu() || a->isSeparator() || a == main->MenuItem("MContext", 30)) continue;
    ran.clear();
    a->trigger();
    EXPECT_EQ(ran.size(), 1u) << a->objectName().toStdString() << "(" << ui::ControlIndex(a) << ") \""
                              << a->text().toStdString() << "\" runs nothing";
  }
}

TEST_F(MainWindowTest, OnlyExitHelpAndAboutRunUntilTheirCommandsAreWired) {
  FMain* main = LoadMain();
  std::set<QString> enabled;
  for (QAction* a : main->menuBar()->findChildren<QAction*>())
    if (!a->menu() && !a->isSeparator() && a->isEnabled() && !a->objectName().isEmpty())
      enabled.insert(a->objectName());
  EXPECT_EQ(enabled, (std::set<QString>{"MFileExit", "MHelpHelp", "MHelpAbout"}));

  int runs = 0;
  EXPECT_TRUE(main->SetMenuCommand("MFind", 9, [&] { ++runs; }));
  QAction* find9 = main->MenuItem("MFind", 9);
  EXPECT_TRUE(find9->isEnabled());
  find9->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(main->MenuItem("MFind", 7)->isEnabled()) << "its neighbours still wait";
  EXPECT_FALSE(main->SetMenuCommand("MFind", 4, [] {})) << "there is no MFind(4)";
}

TEST_F(MainWindowTest, TheRegistryWiresTheItemsOfItsCommandsAndNoOthers) {
  namespace command = model::command;
  FMain* main = LoadMain();
  core::CommandRegistry commands;
  int runs = 0;
  commands.Register(command::Find(model::cls::Key), [&] { ++runs; });
  commands.RegisterFallback(command::Context(model::cmd::Delete), [&] { runs += 10; });
  commands.Register(command::Find(4), [] {});  // names no item
  EXPECT_EQ(main->ResolveCommands(commands), std::vector<model::CommandId>{command::Find(4)});
  main->MenuItem("MFind", 7)->trigger();
  main->MenuItem("MContext", 14)->trigger();
  EXPECT_EQ(runs, 11);
  EXPECT_FALSE(main->MenuItem("MFind", 9)->isEnabled()) << "an item without a handler stays disabled";
}

TEST_F(MainWindowTest, AShareOfTheLockSwitchesExactlySixMenusAndTwoWindows) {
  FMain* main = LoadMain();
  ui::LoadForm("CFCard");
  // The background starts disabled; the first share of the lock gives it
  // back with the tree when it goes.
  library::HoldMainWindow().Release();
  auto snapshot = [&] {
    std::map<QString, bool> state;
    for (QAction* a : main->menuBar()->findChildren<QAction*>())
      state[a->objectName() + QString::number(ui::ControlIndex(a))] = a->isEnabled();
    for (QWidget* w : ui::LoadedForms()) state["window " + ui::FormName(w)] = ui::WindowEnabled(w);
    return state;
  };
  const auto before = snapshot();
  library::MainWindowHold lock = library::HoldMainWindow();
  const auto locked = snapshot();
  std::set<QString> switched;
  for (const auto& [key, on] : before)
    if (locked.at(key) != on) switched.insert(key);
  EXPECT_EQ(switched, (std::set<QString>{"MFile-1", "MService-1", "MFindComponent-1", "MHelp-1", "MReference-1",
                                         "MJournalGroup-1", "window FTree", "window FSubstrate"}));
  for (const QString& key : switched) EXPECT_TRUE(before.at(key)) << key.toStdString();
  lock.Release();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(MainWindowTest, TheTreeFillsTheLeftHalfAndTheBackgroundTheRight) {
  FMain* main = LoadMain();
  QWidget* tree = ui::FindForm("FTree");
  QWidget* substrate = ui::FindForm("FSubstrate");
  ASSERT_TRUE(tree && substrate);
  EXPECT_TRUE(tree->isVisible());
  EXPECT_TRUE(substrate->isVisible());
  EXPECT_TRUE(main->isMaximized()) << "the main window is always maximized";
  const QSize client = main->mdiArea()->viewport()->size();
  const int half = ui::TwipsToPixels(ui::PixelsToTwips(client.width()) * 0.5);
  EXPECT_EQ(ui::WindowGeometry(tree), QRect(0, 0, half, client.height()));
  EXPECT_EQ(ui::WindowGeometry(substrate), QRect(half, 0, half, client.height()));
  EXPECT_EQ(main->ScaleWidth(), ui::PixelsToTwips(client.width()));
  // After the load the background is disabled: clicks do not reach it.
  EXPECT_FALSE(ui::WindowEnabled(substrate));
  // Its picture shows as it is drawn, not greyed as a disabled label is,
  // at the window's size.
  auto* picture = static_cast<FSubstrate*>(substrate)->Image1;
  const QImage shown = picture->grab().toImage();
  QImage drawn(picture->size(), QImage::Format_RGB32);
  {
    QPainter painter(&drawn);
    PaintBackground(painter, drawn.size(), BackgroundEmblem(drawn.size()));
  }
  ASSERT_EQ(shown.size(), drawn.size());
  for (const QPoint p :
       {QPoint(2, 2), QPoint(drawn.width() / 2, drawn.height() / 2), QPoint(drawn.width() - 3, drawn.height() - 3)})
    EXPECT_EQ(shown.pixelColor(p).name().toStdString(), drawn.pixelColor(p).name().toStdString())
        << p.x() << "," << p.y();
}

// The background's emblem is drawn a band of lines at a time, so that its
// painting stays on the painting thread; the picture is the one the emblem
// drawn whole gives, pixel for pixel, also where the window is partly
// covered (a clip that is not a rectangle) and at sizes where the emblem's
// height is not a whole number of bands.
TEST_F(MainWindowTest, TheBackgroundIsThePictureTheEmblemDrawnWholeGives) {
  for (const QSize size : {QSize(400, 560), QSize(333, 401), QSize(700, 210)}) {
    SCOPED_TRACE(size.width());
    const QPixmap emblem = BackgroundEmblem(size);
    ASSERT_FALSE(emblem.isNull());
    const QRegion covered = QRegion(0, 0, size.width(), size.height()) - QRect(size.width() / 3, 20, 120, 300);
    const auto paint = [&](const std::function<void(QPainter&)>& draw) {
      QImage image(size, QImage::Format_RGB32);
      image.fill(Qt::black);
      QPainter painter(&image);
      painter.setClipRegion(covered);
      draw(painter);
      return image;
    };
    const QImage banded = paint([&](QPainter& p) { PaintBackground(p, size, emblem); });
    const QImage whole = paint([&](QPainter& p) {
      const QColor base = QApplication::palette().color(QPalette::Light);
      QLinearGradient g(0, 0, 0, size.height());
      g.setColorAt(0, base);
      g.setColorAt(1, base.darker(112));
      p.setRenderHint(QPainter::Antialiasing);
      p.fillRect(QRect(QPoint(0, 0), size), g);
      p.setOpacity(0.10);
      p.drawPixmap((size.width() - emblem.width()) / 2, (size.height() - emblem.height()) / 2, emblem);
    });
    EXPECT_TRUE(banded == whole);
  }
}

TEST_F(MainWindowTest, ARestoredWindowGoesBackToMaximized) {
  FMain* main = LoadMain();
  main->showNormal();
  QCoreApplication::processEvents();
  EXPECT_TRUE(main->isMaximized());
}

// A card taller or wider than the client area (a small screen, a window
// the system keeps from being maximized) is reached by scrolling: the MDI
// area shows a scroll bar while a window lies beyond it, and none while the
// tree and the background alone fill it, at any size of the window.
TEST_F(MainWindowTest, ACardBeyondTheClientAreaIsReachedByScrolling) {
  FMain* main = LoadMain();
  QMdiArea* area = main->mdiArea();
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  // Pending events run, and windows closed are deleted, as the event loop
  // does.
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  };
  // The halves alone, at sizes whose halves round either way (a minimized
  // window keeps the size it is given).
  main->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  main->setMinimumSize(0, 0);
  main->setWindowState(Qt::WindowMinimized);
  for (const QSize size : {QSize(1000, 700), QSize(801, 501), QSize(777, 433), QSize(640, 480)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    main->resize(size);
    settle();
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "nothing lies beyond the client area";
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    const QRect substrate = ui::WindowGeometry(ui::FindForm("FSubstrate"));
    EXPECT_EQ(substrate.right(), area->viewport()->width() - 1) << "the background reaches the right edge";
  }
  settle();
  const QSize client = area->viewport()->size();
  QWidget* card = ui::LoadForm("CFCard");
  QWidget* frame = ui::WindowFrame(card);
  frame->show();
  ui::MoveWindow(card, QRect(client.width() / 2, 0, client.width() / 2 + 300, client.height() + 400));
  settle();
  ASSERT_TRUE(area->verticalScrollBar()->isVisible());
  ASSERT_TRUE(area->horizontalScrollBar()->isVisible());
  // Scrolled to the end, the card's bottom right corner is in sight.
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
  settle();
  const QRect shown = frame->geometry();
  const QRect viewport(QPoint(0, 0), area->viewport()->size());
  EXPECT_TRUE(viewport.contains(shown.bottomRight()))
      << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  // Scrolled back and closed, it leaves the halves in place and no scroll
  // bar behind.
  area->verticalScrollBar()->setValue(0);
  area->horizontalScrollBar()->setValue(0);
  settle();
  EXPECT_EQ(ui::WindowGeometry(ui::FindForm("FTree")).topLeft(), QPoint(0, 0));
  ui::UnloadForm(card);
  settle();
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
}

TEST_F(MainWindowTest, ATinyWindowLeavesTheHalvesWhereTheyWere) {
  FMain* main = LoadMain();
  QWidget* tree = ui::FindForm("FTree");
  const QRect before = ui::WindowGeometry(tree);
  // Let the window be smaller than its menu bar, as a minimised window is.
  main->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  main->setMinimumSize(0, 0);
  main->setWindowState(Qt::WindowMinimized);
  main->resize(12, 400);  // 180 twips wide
  QCoreApplication::processEvents();
  ASSERT_LE(main->width(), 13);
  EXPECT_EQ(ui::WindowGeometry(tree), before);
}

TEST_F(MainWindowTest, TheTimersWaitSwitchedOffAndStopWithoutAHandler) {
  FMain* main = LoadMain();
  EXPECT_FALSE(main->TimerInPocket->isActive());
  EXPECT_EQ(main->TimerInPocket->interval(), 50);
  EXPECT_FALSE(main->TControlTimeOut->isActive());
  EXPECT_EQ(main->TControlTimeOut->interval(), 10000);
  main->TimerInPocket->start();
  QMetaObject::invokeMethod(main->TimerInPocket, "timeout", Qt::DirectConnection);
  EXPECT_FALSE(main->TimerInPocket->isActive()) << "a tick nobody handles ends the timer";

  int ticks = 0, timeouts = 0;
  main->SetTimerHandlers([&] { ++ticks; }, [&] { ++timeouts; });
  main->TimerInPocket->start();
  QMetaObject::invokeMethod(main->TimerInPocket, "timeout", Qt::DirectConnection);
  QMetaObject::invokeMethod(main->TControlTimeOut, "timeout", Qt::DirectConnection);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(timeouts, 1);
  EXPECT_TRUE(main->TimerInPocket->isActive());
  main->TimerInPocket->stop();

  EXPECT_EQ(main->MSComm1(), nullptr);
  auto* port = new QObject;
  main->SetMSComm1(port);
  EXPECT_EQ(main->MSComm1(), port);
  EXPECT_EQ(port->parent(), main);
}

TEST_F(MainWindowTest, HelpOpensTheFirstPageOfTheHelpFile) {
  FMain* main = LoadMain();
  ui::HelpScript help;
  core::Shared().HelpTopic = "outline_26.htm";
  main->MenuItem("MHelpHelp")->trigger();
  ASSERT_EQ(help.Shown().size(), 1u);
  EXPECT_EQ(help.Shown()[0].file, "Help/Help.chm");
  EXPECT_EQ(help.Shown()[0].topic, "outline_0.htm");
  EXPECT_EQ(core::Shared().HelpTopic, "outline_0.htm");
}

TEST_F(MainWindowTest, AboutClosesTheChildWindowsAndShowsTheAboutBoxModally) {
  FMain* main = LoadMain();
  ui::LoadForm("CFCard");
  ui::ModalScript modal;
  QStringList texts;
  modal.Then([&](QWidget* w) {
    auto* about = static_cast<FAbout*>(w);
    texts << about->windowTitle() << about->lblTitle->text() << about->Label1->text() << about->lblVersion->text()
          << about->cmdOK->text();
    about->cmdOK->click();
  });
  main->MenuItem("MHelpAbout")->trigger();
  EXPECT_EQ(modal.Shown(), QStringList{"FAbout"});
  EXPECT_EQ(texts, (QStringList{"О программе", "Ventrix", "Конфигуратор приборов", "Версия 2.1.0", "OK"}));
  EXPECT_FALSE(ui::IsFormLoaded("FAbout")) << "its button unloads it";
  EXPECT_FALSE(ui::IsFormLoaded("CFCard"));
}

TEST_F(MainWindowTest, TheFileDialogKeepsItsFileNameFromOneUseToTheNext) {
  FMain* main = LoadMain();
  ASSERT_NE(main->CDialog, nullptr);
  ui::FileDialogScript files;
  files.Choose("/tmp/Local.qdx");
  files.Cancel();
  EXPECT_TRUE(main->CDialog->ShowOpen());
  EXPECT_FALSE(main->CDialog->ShowOpen());
  EXPECT_EQ(main->CDialog->FileName(), "/tmp/Local.qdx");
}

// The windows of the main window's area as a user has used them, and what
// the background does when it is activated (a click on it, a window gone):
// it goes beneath every other window, and the window used last before it,
// other than the tree window, is the active one again.
TEST_F(MainWindowTest, TheBackgroundNeverCoversAWindow) {
  struct Case {
    const char* name;
    std::vector<const char*> used;  // shown and activated in this order ("card" is the open card)
    const char* back;               // the window active after the background's ("" the background)
  } cases[] = {
      {"no window but the tree", {"FTree"}, ""},
      {"the open card", {"card"}, "card"},
      {"a window that is not a card", {"window"}, "window"},
      {"a card, then a window", {"card", "window"}, "window"},
      {"a window, then the card", {"window", "card"}, "card"},
      {"a card, then the tree", {"card", "FTree"}, "card"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::UnloadAllForms();
    forms::SetCurrentForm(nullptr);
    FMain* main = LoadMain();
    QMdiArea* area = main->mdiArea();
    std::map<std::string, QMdiSubWindow*> frames;
    QWidget* card = ui::LoadForm("CFCard");
    forms::SetCurrentForm(card);
    frames["card"] = qobject_cast<QMdiSubWindow*>(ui::WindowFrame(card));
    frames["window"] = qobject_cast<QMdiSubWindow*>(ui::WindowFrame(testing::MakeChildWindow()));
    frames["FTree"] = qobject_cast<QMdiSubWindow*>(ui::WindowFrame(ui::FindForm("FTree")));
    QWidget* substrate = ui::FindForm("FSubstrate");
    ui::SetWindowEnabled(substrate, true);
    auto* background = qobject_cast<QMdiSubWindow*>(ui::WindowFrame(substrate));
    for (const char* name : {"card", "window"}) frames[name]->hide();
    for (const char* name : c.used) {
      frames[name]->show();
      area->setActiveSubWindow(frames[name]);
    }
    area->setActiveSubWindow(background);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), *c.back ? frames[c.back] : background);
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    ASSERT_FALSE(stack.isEmpty());
    EXPECT_EQ(stack.front(), background) << "the background lies beneath every window";
    if (*c.back) EXPECT_EQ(stack.back(), frames[c.back]) << "the window given back is in front";
    forms::SetCurrentForm(nullptr);
  }
}

// The progress window goes (unloaded when its operation ends): the window
// used before it is active again, and the background never was meanwhile
// (it would have been drawn over the window in between).
TEST_F(MainWindowTest, AProgressWindowThatGoesGivesTheActivationBack) {
  ui::RegisterForm(QString::fromUtf8(FSplash::kFormName), [] { return static_cast<QWidget*>(new FSplash); });
  FMain* main = LoadMain();
  QMdiArea* area = main->mdiArea();
  QWidget* substrate = ui::FindForm("FSubstrate");
  auto* background = qobject_cast<QMdiSubWindow*>(ui::WindowFrame(substrate));
  auto* window = qobject_cast<QMdiSubWindow*>(ui::WindowFrame(testing::MakeChildWindow()));
  window->show();
  area->setActiveSubWindow(window);
  QCoreApplication::processEvents();
  ASSERT_EQ(area->activeSubWindow(), window);
  std::vector<QMdiSubWindow*> activated;
  const QMetaObject::Connection watch = QObject::connect(area, &QMdiArea::subWindowActivated, main,
                                                         [&activated](QMdiSubWindow* w) { activated.push_back(w); });
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    core::ProgressWindow progress;
    progress.Start(1, "Пожалуйста, подождите!");
    ASSERT_TRUE(ui::IsFormLoaded(QString::fromUtf8(FSplash::kFormName)));
    progress.Finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), window);
    EXPECT_EQ(std::count(activated.begin(), activated.end(), background), 0);
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).back(), window);
  }
  QObject::disconnect(watch);
}

}  // namespace
}  // namespace vx::shell
