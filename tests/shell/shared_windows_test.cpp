// The shared windows: the progress window with its elapsed time and cancel
// button, the question window, the reprogramming reminder.
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "core/progress_window.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/help.h"
#include "shell/fabout.h"
#include "shell/fmessage.h"
#include "shell/freminding.h"
#include "shell/fsplash.h"
#include "shell_fixture.h"

namespace vx::shell {
namespace {

using testing::ShellTest;

void ReleaseKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QCoreApplication::sendEvent(w, &release);
}

class SplashTest : public ShellTest {};

TEST_F(SplashTest, ElapsedTimeIsReadFromTheClock) {
  FSplash* splash = ui::LoadForm<FSplash>();
  std::int64_t now = 500000;
  splash->SetClock([&] { return now; });
  const std::pair<std::int64_t, const char*> table[] = {
      {1000, "Время выполнения:   00:01"},  // the first tick, a second after the start
      {59000, "Время выполнения:   00:59"},    {61000, "Время выполнения:   01:01"},
      {61999, "Время выполнения:   01:01"},    {600000, "Время выполнения:   10:00"},
      {6000000, "Время выполнения:   100:00"},  // minutes have no upper limit
  };
  // The caller starts Timer1; its first tick comes one interval later.
  const std::int64_t start = now;
  for (const auto& [elapsed, text] : table) {
    now = start + elapsed;
    splash->Timer1_Timer();
    EXPECT_EQ(splash->LTime->text(), text) << elapsed;
  }
  EXPECT_EQ(splash->ElapsedSeconds(), 6000);
}

TEST_F(SplashTest, TicksTheBusyCallerMissedAreNotLost) {
  FSplash* splash = ui::LoadForm<FSplash>();
  std::int64_t now = 0;
  splash->SetClock([&] { return now; });
  now = 1000;
  splash->Timer1_Timer();
  now = 9000;  // eight seconds of work without a chance to tick
  splash->Timer1_Timer();
  EXPECT_EQ(splash->LTime->text(), "Время выполнения:   00:09");
}

TEST_F(SplashTest, LoadingLocksTheMainWindowAndUnloadingEnablesEveryWindow) {
  FMain* main = LoadMain();
  QWidget* card = ui::LoadForm("CFCard");
  FSplash* splash = ui::LoadForm<FSplash>();
  ui::WindowFrame(splash)->show();
  EXPECT_FALSE(ui::WindowEnabled(ui::FindForm("FTree")));
  EXPECT_FALSE(main->MenuItem("MFile")->isEnabled());
  // Placed in the middle of the main window's client area.
  const QRect client = main->mdiArea()->viewport()->rect();
  const QRect placed = ui::WindowGeometry(splash);
  EXPECT_LE(std::abs(placed.center().x() - client.center().x()), 1);
  EXPECT_LE(std::abs(placed.center().y() - client.center().y()), 1);

  // The caller disables windows during its work.
  ui::SetWindowEnabled(card, false);
  ui::SetWindowEnabled(main, false);
  ASSERT_TRUE(ui::UnloadForm(splash));
  EXPECT_TRUE(ui::WindowEnabled(card));
  EXPECT_TRUE(ui::WindowEnabled(main));
  EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FTree")));
  EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FSubstrate")));
  EXPECT_TRUE(main->MenuItem("MFile")->isEnabled());
}

// What an operation reports through the program's progress window reaches
// FSplash's controls, and its end unloads the window.
TEST_F(SplashTest, AnOperationsProgressShowsOnTheWindowAndItsFinishUnloadsIt) {
  FMain* main = LoadMain();
  ui::RegisterForm(FSplash::kFormName, [] { return new FSplash; });
  core::ProgressWindow progress;
  progress.Start(3, "Пожалуйста подождите. Копирование базы...", 0);
  FSplash* splash = ui::FindForm<FSplash>();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(ui::WindowFrame(splash)->isVisible());
  EXPECT_FALSE(main->MenuItem("MFile")->isEnabled()) << "the main window is locked while it works";
  EXPECT_EQ(splash->LInfo->text(), "Пожалуйста подождите. Копирование базы...");
  EXPECT_EQ(splash->ProgressBar1->maximum(), 3);
  EXPECT_EQ(splash->ProgressBar1->value(), 0);
  progress.Step();
  progress.Step("второй шаг");
  EXPECT_EQ(splash->ProgressBar1->value(), 2);
  EXPECT_EQ(splash->LInfo->text(), "второй шаг");
  progress.Step();
  progress.Step();
  EXPECT_EQ(splash->ProgressBar1->value(), 3) << "never past the end";
  EXPECT_FALSE(progress.Cancelled());
  splash->bCancel->show();
  splash->bCancel->click();
  EXPECT_TRUE(progress.Cancelled());
  progress.Finish();
  EXPECT_FALSE(ui::IsFormLoaded(FSplash::kFormName));
  EXPECT_TRUE(main->MenuItem("MFile")->isEnabled());
  // Without a window steps and the end do nothing.
  progress.Step();
  progress.Finish();
  EXPECT_FALSE(progress.Cancelled());
}

// A long operation (the tree of a thousand sites) moves the bar by whole
// hundredths, not at every step, and still ends with it full.
TEST_F(SplashTest, ALongRunMovesTheBarByHundredthsAndEndsFull) {
  LoadMain();
  FSplash* splash = ui::LoadForm<FSplash>();
  splash->Start(1000, "построение", 0);
  std::vector<int> shown;
  for (int i = 0; i < 1000; ++i) {
    splash->Step();
    if (shown.empty() || shown.back() != splash->ProgressBar1->value()) shown.push_back(splash->ProgressBar1->value());
  }
  ASSERT_EQ(shown.size(), 101u);
  EXPECT_EQ(shown[1], 10);
  EXPECT_EQ(shown[50], 500);
  EXPECT_EQ(splash->ProgressBar1->value(), 1000);
  splash->Step();
  EXPECT_EQ(splash->ProgressBar1->value(), 1000) << "never past the end";
  // A new start begins from its own value.
  splash->Start(7, "копирование", 2);
  splash->Step();
  EXPECT_EQ(splash->ProgressBar1->value(), 3);
}

// The tree build's step text runs to three lines in the designed face: it is
// fitted into the two lines of LInfo, whole, and a longer one is cut at a
// word with an ellipsis rather than in the middle of a line.
TEST_F(SplashTest, TheStepTextFitsIntoItsTwoLines) {
  LoadMain();
  FSplash* splash = ui::LoadForm<FSplash>();
  const QString build = QStringLiteral("Пожалуйста, подождите. Идет построение дерева компонентов... Объекты : ") +
                        QStringLiteral("Складской комплекс северной промзоны, корпус 16826");
  splash->Start(10, "Пожалуйста подождите. Копирование базы...");
  const QFont designed = splash->LInfo->font();
  auto fits = [splash] {
    const QRect room = splash->LInfo->contentsRect();
    const QRect needed = QFontMetrics(splash->LInfo->font())
                             .boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, splash->LInfo->text());
    return needed.height() <= room.height();
  };
  for (const QString& text : {build, build + build + build}) {
    splash->Step(text.toStdString());
    EXPECT_TRUE(fits()) << text.size();
    EXPECT_GE(splash->LInfo->font().pointSizeF(), 7);
  }
  splash->Step(build.toStdString());
  EXPECT_EQ(splash->LInfo->text(), build) << "the text of the build is shown whole";
  // A new operation starts in the designed face again.
  splash->Start(4, "Пожалуйста подождите. Cжатие базы...");
  EXPECT_EQ(splash->LInfo->font(), designed);
  // Its text is fitted into that face again, also when it is the text the
  // window showed last.
  splash->Step(build.toStdString());
  splash->Start(4, build.toStdString());
  EXPECT_TRUE(fits());
  EXPECT_EQ(splash->LInfo->text(), build);
}

// The window works while the main window (and so the window itself) is
// disabled: the bar is drawn as in a working window, not greyed.
TEST_F(SplashTest, TheBarLooksAliveWhileTheMainWindowIsDisabled) {
  FMain* main = LoadMain();
  FSplash* splash = ui::LoadForm<FSplash>();
  splash->Start(10, "Пожалуйста подождите.", 4);
  ui::WindowFrame(splash)->show();
  QCoreApplication::processEvents();
  const QImage working = splash->ProgressBar1->grab().toImage();
  ui::SetWindowEnabled(main, false);
  ASSERT_FALSE(splash->ProgressBar1->isEnabled());
  QCoreApplication::processEvents();
  EXPECT_EQ(splash->ProgressBar1->grab().toImage(), working);
}

// The bar's frame is drawn in columns a band wide, so that its painting
// stays on the painting thread; the bar looks as the style draws a plain
// bar of the same size, colours and progress, pixel for pixel.
TEST_F(SplashTest, TheBarLooksAsAPlainBarOfTheStyle) {
  FSplash* splash = ui::LoadForm<FSplash>();
  ui::WindowFrame(splash)->show();
  // In the same place, over the same background.
  QProgressBar plain(splash->ProgressBar1->parentWidget());
  plain.setTextVisible(false);
  plain.setPalette(splash->ProgressBar1->palette());
  plain.setGeometry(splash->ProgressBar1->geometry());
  for (const int value : {0, 1, 20, 41}) {
    SCOPED_TRACE(value);
    splash->Start(41, "Пожалуйста, подождите!", value);
    plain.setMaximum(41);
    plain.setValue(value);
    EXPECT_TRUE(splash->ProgressBar1->grab().toImage() == plain.grab().toImage());
  }
}

TEST_F(SplashTest, CancelAsksTheOperationToStopAndLeavesTheWindowOpen) {
  FSplash* splash = ui::LoadForm<FSplash>();
  EXPECT_TRUE(splash->bCancel->isHidden()) << "only callers that can stop show it";
  EXPECT_EQ(splash->bCancel->text(), "Отменить");
  EXPECT_FALSE(splash->Timer1->isActive());
  EXPECT_EQ(splash->Timer1->interval(), 1000);
  splash->bCancel->show();
  splash->bCancel->click();
  EXPECT_EQ(core::Shared().UserAnswer, 1);
  EXPECT_TRUE(ui::IsFormLoaded("FSplash"));
}

class MessageTest : public ShellTest {};

TEST_F(MessageTest, TheRegimeChoosesTheCaptionsAndTheButtonsAnswer) {
  struct Case {
    std::uint8_t regime;
    bool clickYes;
    const char* yes;
    const char* no;
    int answer;
  };
  const Case cases[] = {{0, false, "Да", "Нет", -1}, {1, false, "ДА", "НЕТ", -1}, {1, true, "ДА", "НЕТ", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.regime);
    core::Shared().UserAnswer = 0;
    ui::ModalScript modal;
    QString yes, no;
    modal.Then([&](QWidget* w) {
      auto* m = static_cast<FMessage*>(w);
      yes = m->bOK->text();
      no = m->bCancel->text();
      (c.clickYes ? m->bOK : m->bCancel)->click();
    });
    FMessage* m = ui::LoadForm<FMessage>();
    EXPECT_EQ(m->windowTitle(), "Сообщение пользователю");
    m->FormRegime = c.regime;
    m->TBMessage->setPlainText("Вопрос?");
    ui::ShowModal(m);
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(no, c.no);
    EXPECT_EQ(core::Shared().UserAnswer, c.answer);
    EXPECT_FALSE(ui::IsFormLoaded("FMessage"));
  }
}

// The windows designed without a control box show none and keep their size.
TEST_F(MessageTest, TheSmallWindowsOfferNoControlBox) {
  const Qt::WindowFlags buttons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                  Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
  for (QWidget* w :
       std::initializer_list<QWidget*>{ui::LoadForm<FMessage>(), ui::LoadForm<FAbout>(), ui::LoadForm<FReminding>()}) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(ui::HasFixedFrame(w));
    EXPECT_FALSE(w->windowFlags() & buttons);
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
  }
}

TEST_F(MessageTest, F1OpensItsPageOfTheSecondHelpFile) {
  ui::HelpScript help;
  FMessage* m = ui::LoadForm<FMessage>();
  ReleaseKey(m->TBMessage, Qt::Key_F1);
  ASSERT_EQ(help.Shown().size(), 1u);
  EXPECT_EQ(help.Shown()[0].file, "Help/HelpFile.chm");
  EXPECT_EQ(help.Shown()[0].topic, "outline_32.htm");
  EXPECT_EQ(core::Shared().HelpTopic, "outline_32.htm");
}

class RemindingTest : public ShellTest {};

TEST_F(RemindingTest, TheBoxStopsTheReminderOnlyWhileTicked) {
  FReminding* r = ui::LoadForm<FReminding>();
  EXPECT_EQ(r->windowTitle(), "Напоминание пользователю");
  EXPECT_EQ(r->Text1->toPlainText(),
            "Настройки прибора были изменены. Необходимо произвести \n"
            "его перепрограммирование.\n"
            "Сделать это сейчас?               \n");
  EXPECT_TRUE(r->Text1->isReadOnly());
  EXPECT_EQ(r->Check1->text(), "Не показывать больше это сообщение");
  EXPECT_EQ(r->bOK->text(), "ДА");
  EXPECT_EQ(r->bCancel->text(), "НЕТ");
  r->Check1->click();
  EXPECT_TRUE(core::Shared().ReminderSetting);
  r->Check1->click();
  EXPECT_FALSE(core::Shared().ReminderSetting);
  r->Check1->click();
  r->bCancel->click();
  EXPECT_FALSE(ui::IsFormLoaded("FReminding"));
  EXPECT_TRUE(core::Shared().ReminderSetting) << "the setting outlives the window";
}

// Each of the three lines stays whole on one line of the box: no word
// ("произвести") wraps alone onto a line of its own.
TEST_F(RemindingTest, EachLineOfTheTextFitsOnOneLine) {
  FReminding* r = ui::LoadForm<FReminding>();
  r->show();
  QCoreApplication::processEvents();
  int lines = 0;
  for (QTextBlock b = r->Text1->document()->begin(); b.isValid(); b = b.next()) {
    if (b.text().trimmed().isEmpty()) continue;
    ++lines;
    ASSERT_NE(b.layout(), nullptr);
    EXPECT_EQ(b.layout()->lineCount(), 1) << b.text().toStdString();
  }
  EXPECT_EQ(lines, 3);
}

TEST_F(RemindingTest, TheProgrammerIsOfferedFromPanelType8) {
  const std::pair<int, bool> table[] = {{0, false}, {7, false}, {8, true}, {17, true}};
  for (const auto& [type, enabled] : table) {
    core::Shared().CurrentSelection(1, 2) = type;
    FReminding* r = ui::LoadForm<FReminding>();
    EXPECT_EQ(r->Option2->isEnabled(), enabled) << type;
    EXPECT_TRUE(r->Option1->isChecked());
    EXPECT_TRUE(r->Option1->isHidden() && r->Option2->isHidden());
    ui::UnloadForm(r);
  }
}

// "ДА" is never greyed, whatever the panel; it closes the window.
TEST_F(RemindingTest, YesIsAlwaysOfferedAndClosesTheWindow) {
  for (int type : {0, 7, 8, 11, 17}) {
    SCOPED_TRACE(type);
    core::Shared().CurrentSelection(1, 2) = type;
    FReminding* r = ui::LoadForm<FReminding>();
    EXPECT_TRUE(r->bOK->isEnabled());
    r->bOK->click();
    EXPECT_FALSE(ui::IsFormLoaded("FReminding"));
  }
}

// What "ДА" runs: the item of the panel's programming menu, by the menu
// and the reminder's hidden choice of the programmer.
TEST_F(RemindingTest, YesRunsTheItemOfThePanelsProgrammingMenu) {
  namespace command = model::command;
  struct Case {
    const char* menu;
    bool delivery, file;  // the Merkan menu's key and programmer items enabled; its "в файл" shown
    bool programmer;
    std::optional<model::CommandId> runs;
  };
  const Case cases[] = {
      {"MExportOlmin", true, false, false, command::ProgramOlminThroughPort},
      {"MExportOlmin", true, false, true, command::ProgramOlminThroughPort},
      {"MExportPeltan", true, false, false, command::ProgramPeltanThroughPort},
      {"MExportPeltan", true, false, true, command::ProgramPeltanToProgrammer},
      {"MExportMerkan", true, false, false, command::ProgramMerkanToKey},
      {"MExportMerkan", true, true, false, command::ProgramMerkanToKey},
      {"MExportMerkan", true, false, true, command::ProgramMerkanToProgrammer},
      {"MExportMerkan", false, true, false, command::ProgramMerkanToFile},
      {"MExportMerkan", false, true, true, command::ProgramMerkanToFile},
      {"MExportMerkan", false, false, false, std::nullopt},
      {"", true, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + (c.delivery ? " delivery" : "") + (c.file ? " file" : "") +
                 (c.programmer ? " programmer" : ""));
    const editors::ExportMenuState menu{QString::fromUtf8(c.menu), c.delivery, c.file};
    EXPECT_EQ(ReminderProgramming(c.programmer, menu), c.runs);
  }
}

TEST_F(RemindingTest, F1OpensItsPageOfTheSecondHelpFile) {
  ui::HelpScript help;
  FReminding* r = ui::LoadForm<FReminding>();
  ReleaseKey(r->Check1, Qt::Key_F1);
  ASSERT_EQ(help.Shown().size(), 1u);
  EXPECT_EQ(help.Shown()[0].file, "Help/HelpFile.chm");
  EXPECT_EQ(help.Shown()[0].topic, "outline_32.htm");
}

}  // namespace
}  // namespace vx::shell
