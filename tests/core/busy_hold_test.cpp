// The main window while work on the database files runs: a request of the
// window manager to close it during the backup and the compaction from the
// menu waits for the work and its report, the user is told once that the
// program closes then, and then it closes; the user's clicks, keys and
// shortcuts do not reach it meanwhile (a dialog's do); a close that comes
// due while a modal window is up waits for that window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/busy_windows.h"
#include "core/compaction.h"
#include "core/progress_window.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "rollback_fixture.h"
#include "support/failing_vfs.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::MainStandIn;

// Runs the event loop until `done` holds, at most a minute.
bool RunUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

class HeldMainWindow : public testing::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    ui::RegisterForm("FMain", [] { return new MainStandIn; });
    MainStandIn::unloads = 0;
  }
  QWidget* Main() const { return ui::FindForm("FMain"); }
};

TEST_F(HeldMainWindow, ACloseAskedDuringTheBackupOrTheCompactionComesWhenTheWorkIsDone) {
  const std::string chosen = folder_ + "/copies";
  struct Case {
    const char* what;
    std::function<void(ui::MessageBoxScript&)> run;
    QString told;
    std::function<void()> done;  // what the work made
  };
  const Case cases[] = {
      {"the backup",
       [&](ui::MessageBoxScript&) {
         ui::FolderDialogScript folders;
         folders.Choose(QString::fromStdString(chosen));
         BackupCommand();
       },
       QStringLiteral("Программа будет закрыта по окончании копирования базы данных."),
       [&] { EXPECT_EQ(testing::IntegrityCheck(chosen + "/Integrity.qdx"), "ok|\n"); }},
      {"the compaction", [](ui::MessageBoxScript&) { CompressCommand(); },
       QStringLiteral("Программа будет закрыта по окончании сжатия базы данных."),
       [&] { EXPECT_FALSE(fs::exists(Dl() + "/CopyIntegrity.qdx")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(chosen);
    Connected();
    Shared().LocalBase.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('Склад')");
    MainStandIn::unloads = 0;
    // How many writes the work makes, for its middle one.
    {
      ui::MessageBoxScript boxes;
      vx::testing::StopFailingWrites();
      c.run(boxes);
      fs::remove_all(chosen);
    }
    const long writes = vx::testing::WritesCounted();
    ASSERT_GT(writes, 4);

    // Halfway through its writes, the work waits until the window's thread
    // has taken the user's close request.
    std::atomic<bool> asked{false};
    bool openWhenAsked = false;
    vx::testing::VisitWrites([&](long n) {
      if (n != writes / 2) return;
      QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        testing::AskToClose(Main());
        openWhenAsked = Main() != nullptr;
        asked = true;
      });
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!asked && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ui::MessageBoxScript boxes;
    c.run(boxes);
    vx::testing::VisitWrites({});
    ASSERT_TRUE(asked);
    EXPECT_TRUE(openWhenAsked);

    // The work went on to its end with the main window and both files.
    EXPECT_EQ(MainStandIn::unloads, 0) << "the main window closed in the middle of the work";
    EXPECT_TRUE(BothOpen());
    c.done();
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.told});
    // Then the close is carried out.
    EXPECT_TRUE(RunUntil([] { return MainStandIn::unloads > 0; })) << "the close asked was never carried out";
    EXPECT_EQ(MainStandIn::unloads, 1);
    EXPECT_FALSE(ui::IsFormLoaded("FMain"));
    EXPECT_FALSE(BothOpen());
    EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
    EXPECT_EQ(testing::RawFile(DataPath()).Lines("SELECT Count(*) FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = 'Склад'"), "1|\n");
    ui::UnloadAllForms();
  }
}

// A window with what the user can press and type into.
struct Controls {
  QPushButton* button;
  QLineEdit* edit;
  QAction* shortcut;
  int pressed = 0, triggered = 0;

  Qt::Key key;

  Controls(QWidget* window, Qt::Key shortcutKey) : key(shortcutKey) {
    auto* panel = new QWidget(window);
    panel->setGeometry(0, 0, 300, 100);
    button = new QPushButton(QStringLiteral("Кнопка"), panel);
    button->setGeometry(0, 0, 100, 30);
    edit = new QLineEdit(panel);
    edit->setGeometry(0, 40, 200, 30);
    shortcut = new QAction(window);
    shortcut->setShortcut(QKeySequence(Qt::CTRL | key));
    window->addAction(shortcut);
    panel->show();
    QObject::connect(button, &QPushButton::clicked, [this] { ++pressed; });
    QObject::connect(shortcut, &QAction::triggered, [this] { ++triggered; });
  }
  // The user presses the button, types into the field and the shortcut.
  void Use() {
    QTest::mouseClick(button, Qt::LeftButton);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, key, Qt::ControlModifier);
  }
};

TEST_F(HeldMainWindow, TheUserReachesNoPartOfTheMainWindowDuringTheWorkButADialogAsEver) {
  Connected();
  QWidget* main = Main();
  main->activateWindow();
  Controls atMain(main, Qt::Key_B);
  QDialog dialog;
  dialog.resize(300, 100);
  Controls atDialog(&dialog, Qt::Key_D);
  dialog.show();
  {
    const BusyHold hold("копирования базы данных");
    main->activateWindow();
    QCoreApplication::processEvents();
    atMain.Use();
    dialog.activateWindow();
    QCoreApplication::processEvents();
    atDialog.Use();
  }
  EXPECT_EQ(atMain.pressed, 0);
  EXPECT_EQ(atMain.edit->text(), QString());
  EXPECT_EQ(atMain.triggered, 0);
  EXPECT_EQ(atDialog.pressed, 1);
  EXPECT_EQ(atDialog.edit->text(), QStringLiteral("ab"));
  EXPECT_EQ(atDialog.triggered, 1);
  // Once the work is done, the main window takes the user's input again.
  main->activateWindow();
  QCoreApplication::processEvents();
  atMain.Use();
  EXPECT_EQ(atMain.pressed, 1);
  EXPECT_EQ(atMain.edit->text(), QStringLiteral("ab"));
  EXPECT_EQ(atMain.triggered, 1);
  EXPECT_EQ(MainStandIn::unloads, 0);
}

TEST_F(HeldMainWindow, AHeldCloseWaitsForTheModalWindowUpAtTheEndOfTheWork) {
  Connected();
  QDialog question(Main());
  {
    ui::MessageBoxScript boxes;
    const BusyHold hold("сжатия базы данных");
    testing::AskToClose(Main());
    testing::AskToClose(Main());  // told once
    EXPECT_EQ(boxes.Texts(),
              std::vector<QString>{QStringLiteral("Программа будет закрыта по окончании сжатия базы данных.")});
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
  }
  // The report of the work is up: the close waits for it.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(MainStandIn::unloads, 0);
  EXPECT_TRUE(ui::IsFormLoaded("FMain"));
  question.accept();
  EXPECT_TRUE(RunUntil([] { return MainStandIn::unloads > 0; })) << "the close asked was never carried out";
  EXPECT_FALSE(ui::IsFormLoaded("FMain"));
  EXPECT_FALSE(BothOpen());
}

// The notice shown (no test script): there while the work runs, gone when
// the progress window goes for the work's message or the windows come back,
// before the report; the close still waits for the command's end.
TEST_F(HeldMainWindow, TheNoticeShowsWhileTheWorkRunsAndGoesBeforeItsReport) {
  const QString told = QStringLiteral("Программа будет закрыта по окончании отката изменений.");
  const auto notice = [&]() -> QDialog* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible() && box->objectName() == "MsgBox")
        if (auto* text = box->findChild<QLabel*>("Text"); text && text->text() == told) return box;
    return nullptr;
  };
  struct Case {
    const char* what;
    std::function<void(BusyWindows&)> end;
  };
  const Case cases[] = {
      {"the progress window closed for a message", [](BusyWindows& busy) { busy.CloseSplash(); }},
      {"the windows back", [](BusyWindows& busy) { busy.Restore(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connected();
    MainStandIn::unloads = 0;
    {
      const BusyHold command("отката изменений");
      {
        ProgressWindow progress;
        BusyWindows busy(progress, "Пожалуйста подождите. Откат изменений...", 1, "копирования базы данных");
        testing::AskToClose(Main());
        EXPECT_NE(notice(), nullptr) << "the user was not told";
        c.end(busy);
        EXPECT_EQ(notice(), nullptr) << "the notice stays over the report";
      }
      QCoreApplication::processEvents();
      EXPECT_EQ(MainStandIn::unloads, 0);
    }
    EXPECT_TRUE(RunUntil([] { return MainStandIn::unloads > 0; })) << "the close asked was never carried out";
    ui::UnloadAllForms();
  }
}

}  // namespace
}  // namespace vx::core
