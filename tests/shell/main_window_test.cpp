// The main window's frame: its menus as designed, which commands run and
// which wait for their windows, the lock, the two halves, the timers, help
// and the about box.
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <set>

#include "core/command_registry.h"
#include "forms/current_form.h"
#include "library/window_lock.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/help.h"
#include "platform/ui/twips.h"
#include "shell/fabout.h"
#include "shell/fsubstrate.h"
#include "shell/program_picture.h"
#include "shell_fixture.h"

namespace vx::shell {
namespace {

using testing::ShellTest;

struct MenuRow {
  int level;
  QString name;
  int index;
  QString caption;
  bool visible;
  bool operator==(const MenuRow&) const = default;
};

std::ostream& operator<<(std::ostream& os, const MenuRow& r) {
  return os << r.level << " " << r.name.toStdString() << "(" << r.index << ") \"" << r.caption.toStdString()
            << "\"" << (r.visible ? "" : " hidden");
}

void Walk(const QList<QAction*>& actions, int level, std::vector<MenuRow>& out) {
  for (QAction* a : actions) {
    // A separator's designed caption is "-".
    out.push_back({level, a->objectName(), ui::ControlIndex(a), a->isSeparator() ? QString("-") : a->text(),
                   a->isVisible()});
    if (a->menu()) Walk(a->menu()->actions(), level + 1, out);
  }
}

// The designed menus, in order: level (0 menu bar, 1 item, 2 submenu
// item), name, index, caption with its trailing spaces, visible.
const std::vector<MenuRow>& DesignedMenus() {
  static const std::vector<MenuRow> rows = {
      {0, "MFile", -1, "Файл     ", true},
      {1, "MConvert", -1, "Импорт данных", true},
      {1, "MReadFile", -1, "Файл журнала событий прибора", true},
      {1, "MFileExit", -1, "Выход", true},
      {0, "MService", -1, "Сервис    ", true},
      {1, "MServiceSetting", -1, "Настройки    ", true},
      {1, "M", -1, "-", true},
      {1, "MServiceDB", -1, "База  данных     ", true},
      {2, "MServiceDBCopy", -1, "Резервное копирование", true},
      {2, "MServiceDBPress", -1, "Сжать базу", true},
      {2, "MServiceDBRestore", -1, "Откат изменений", true},
      {1, "MReference", -1, "Справочники", true},
      {2, "MPost", -1, "Справочник должностей", true},
      {2, "MObjectType", -1, "Справочник типов объектов", true},
      {2, "MApplianceType", -1, "Справочник устройств", true},
      {1, "M1", -1, "-", true},
      {1, "MCom", -1, "COM-порт", true},
      {2, "MSearchDevice", -1, "Идентифицировать прибор", true},
      {2, "MReadLog", -1, "Считать журнал событий", true},
      {0, "MJournalGroup", -1, "Журналы    ", true},
      {1, "MJAdmin", -1, "Журнал администратора", true},
      {0, "MFindComponent", -1, "Поиск    ", true},
      {1, "MFind", 1, "объект", true},
      {1, "MFind", 2, "прибор", true},
      {1, "MFind", 3, "раздел", true},
      {1, "MFind", 7, "ключ", true},
      {1, "MFind", 9, "сотрудника", true},
      {1, "MFind", 18, "подразделение", true},
      {1, "MFind", 24, "устройство", true},
      {0, "MHelp", -1, "Помощь", true},
      {1, "MHelpHelp", -1, "Справка", true},
      {1, "MHelpAbout", -1, "О программе", true},
      {0, "MEdit", -1, "Редактирование", false},
      {1, "MContext", 1, "Добавить", false},
      {1, "MContext", 2, "Добавить сотрудника", false},
      {1, "MContext", 3, "Редактировать", false},
      {1, "MContext", 5, "Копировать", false},
      {1, "MContext", 8, "Блокировать", false},
      {1, "MContext", 9, "Разблокировать", false},
      {1, "MContext", 10, "Экспорт", false},
      {2, "MExportKey", -1, "в ключ", true},
      {2, "MExportUSB", -1, "в программатор", true},
      {2, "MexportPort", -1, "через СОМ-порт", true},
      {2, "MExportFL", -1, "в файл", true},
      {1, "MContext", 14, "Удалить", false},
      {1, "MContext", 15, "Печать", false},
      {1, "MContext", 16, "Журнал администратора", false},
      {1, "MContext", 21, "Расписание доступа", false},
      {2, "MSheduleDate", -1, "на дату", true},
      {2, "MSheduleHolyday", -1, "праздничное", true},
      {2, "MSheduleWeek", -1, "недельное", true},
      {1, "MContext", 23, "Журнал событий", false},
      {1, "MContext", 24, "Очистить журнал событий", false},
      {1, "MContext", 25, "", false},
      {1, "MContext", 26, "", false},
      {1, "MContext", 27, "", false},
      {1, "MContext", 28, "", false},
      {1, "MContext", 29, "", false},
      {1, "MContext", 30, "", true},
      {0, "MExportOlmin", -1, "Программировать", false},
      {1, "MExportOlminCom", -1, "через СОМ-порт", true},
      {0, "MExportMerkan", -1, "Программировать", false},
      {1, "MExportMerkanTm", -1, "в ключ", true},
      {1, "MExportMerkanUsb", -1, "в программатор", true},
      {1, "MExportF", -1, "в файл", true},
      {0, "MExportPeltan", -1, "Программировать", false},
      {1, "MExportPeltanCom", -1, "через СОМ-порт", true},
      {1, "MExportPeltanUsb", -1, "в программатор", true},
  };
  return rows;
}

class MainWindowTest : public ShellTest {};

TEST_F(MainWindowTest, MenusAreTheDesignedOnesInOrder) {
  FMain* main = LoadMain();
  std::vector<MenuRow> rows;
  Walk(main->menuBar()->actions(), 0, rows);
  EXPECT_EQ(rows, DesignedMenus());
  // The COM-port submenu says COM in Latin letters, the programming items
  // СОМ in Cyrillic ones.
  EXPECT_EQ(main->MenuItem("MCom")->text().at(0), QChar('C'));
  EXPECT_EQ(main->MenuItem("MExportOlminCom")->text().mid(6, 1), QString::fromUtf8("С"));
  EXPECT_TRUE(main->MenuItem("M")->isSeparator());
  EXPECT_TRUE(main->MenuItem("M1")->isSeparator());
  EXPECT_EQ(main->windowTitle(), "Ventrix (вер. 2.1.0)");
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

// Every named command is an item of the designed menus.
TEST_F(MainWindowTest, EveryNamedCommandIsAMenuItem) {
  namespace command = model::command;
  FMain* main = LoadMain();
  std::vector<model::CommandId> ids = {
      command::ImportData, command::PanelLogFile, command::Exit, command::Settings, command::BackupDatabase,
      command::CompactDatabase, command::RollBack, command::PostList, command::ObjectTypeList,
      command::DeviceList, command::IdentifyPanel, command::ReadPanelLog, command::AdminJournal, command::Help,
      command::About, command::ExportToKey, command::ExportToProgrammer, command::ExportThroughPort,
      command::ExportToFile, command::ScheduleForDate, command::HolidaySchedule, command::WeekSchedule,
      command::ProgramOlminThroughPort, command::ProgramMerkanToKey, command::ProgramMerkanToProgrammer,
      command::ProgramMerkanToFile, command::ProgramPeltanThroughPort, command::ProgramPeltanToProgrammer};
  for (int c : {1, 2, 3, 7, 9, 18, 24}) ids.push_back(command::Find(c));
  for (int code : {1, 2, 3, 5, 8, 9, 14, 15, 16, 23, 24, 25, 26, 27, 28, 29})
    ids.push_back(command::Context(static_cast<model::CommandCode>(code)));
  for (model::CommandId id : ids) {
    QAction* item = main->MenuItem(QString::fromUtf8(id.name.data(), static_cast<qsizetype>(id.name.size())), id.index);
    ASSERT_NE(item, nullptr) << id.name << "(" << id.index << ")";
    EXPECT_TRUE(!item->menu() && !item->isSeparator()) << id.name << "(" << id.index << ") runs no command";
  }
}

TEST_F(MainWindowTest, LockAndUnlockSwitchExactlySixMenusAndTwoWindows) {
  FMain* main = LoadMain();
  ui::LoadForm("CFCard");
  library::UnlockMainWindow();  // the background starts disabled
  auto snapshot = [&] {
    std::map<QString, bool> state;
    for (QAction* a : main->menuBar()->findChildren<QAction*>())
      state[a->objectName() + QString::number(ui::ControlIndex(a))] = a->isEnabled();
    for (QWidget* w : ui::LoadedForms()) state["window " + ui::FormName(w)] = ui::WindowEnabled(w);
    return state;
  };
  const auto before = snapshot();
  library::LockMainWindow();
  const auto locked = snapshot();
  std::set<QString> switched;
  for (const auto& [key, on] : before)
    if (locked.at(key) != on) switched.insert(key);
  EXPECT_EQ(switched, (std::set<QString>{"MFile-1", "MService-1", "MFindComponent-1", "MHelp-1", "MReference-1",
                                         "MJournalGroup-1", "window FTree", "window FSubstrate"}));
  for (const QString& key : switched) EXPECT_TRUE(before.at(key)) << key.toStdString();
  library::UnlockMainWindow();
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
  for (const QPoint p : {QPoint(2, 2), QPoint(drawn.width() / 2, drawn.height() / 2),
                         QPoint(drawn.width() - 3, drawn.height() - 3)})
    EXPECT_EQ(shown.pixelColor(p).name().toStdString(), drawn.pixelColor(p).name().toStdString())
        << p.x() << "," << p.y();
}

TEST_F(MainWindowTest, ARestoredWindowGoesBackToMaximized) {
  FMain* main = LoadMain();
  main->showNormal();
  QCoreApplication::processEvents();
  EXPECT_TRUE(main->isMaximized());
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

TEST_F(MainWindowTest, ClickingTheBackgroundBringsTheOpenCardToTheFront) {
  FMain* main = LoadMain();
  QWidget* card = ui::LoadForm("CFCard");
  ui::WindowFrame(card)->show();
  QWidget* substrate = ui::FindForm("FSubstrate");
  ui::SetWindowEnabled(substrate, true);
  auto* cardFrame = qobject_cast<QMdiSubWindow*>(ui::WindowFrame(card));
  auto* substrateFrame = qobject_cast<QMdiSubWindow*>(ui::WindowFrame(substrate));

  main->mdiArea()->setActiveSubWindow(substrateFrame);
  QCoreApplication::processEvents();
  EXPECT_EQ(main->mdiArea()->activeSubWindow(), substrateFrame) << "no card open: nothing happens";

  forms::SetCurrentForm(card);
  main->mdiArea()->setActiveSubWindow(cardFrame);
  main->mdiArea()->setActiveSubWindow(substrateFrame);
  QCoreApplication::processEvents();
  EXPECT_EQ(main->mdiArea()->activeSubWindow(), cardFrame);
}

}  // namespace
}  // namespace vx::shell
