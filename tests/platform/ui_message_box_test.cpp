// The message box: button sets, icons, default answers and titles, the
// scripted answers tests use, and a long text that scrolls instead of
// growing off the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "platform/ui/message_box.h"

namespace vx::ui {
namespace {

TEST(MessageBox, ButtonSetsIconsAndDefaults) {
  struct Case {
    int style;
    std::vector<int> answers;
    int icon;
    int defaultAnswer;
  };
  const Case cases[] = {
      {vbOKOnly, {vbOK}, 0, vbOK},
      {vbOKCancel + vbQuestion, {vbOK, vbCancel}, vbQuestion, vbOK},
      {vbYesNo + vbInformation, {vbYes, vbNo}, vbInformation, vbYes},
      {vbYesNo + vbCritical + vbDefaultButton2, {vbYes, vbNo}, vbCritical, vbNo},
      {vbYesNoCancel + vbExclamation + vbDefaultButton3, {vbYes, vbNo, vbCancel}, vbExclamation, vbCancel},
      {vbAbortRetryIgnore, {vbAbort, vbRetry, vbIgnore}, 0, vbAbort},
      {vbRetryCancel + vbDefaultButton3, {vbRetry, vbCancel}, 0, vbCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(MsgBoxAnswers(MsgBoxButtons(c.style)), c.answers);
    EXPECT_EQ(MsgBoxIcon(c.style), c.icon);
    EXPECT_EQ(MsgBoxDefault(c.style), c.defaultAnswer);
  }
}

TEST(MessageBox, ButtonsCarryRussianCaptions) {
  auto box = MakeMsgBoxDialog("Продолжить?", vbYesNoCancel, "Заголовок");
  QStringList captions;
  for (auto* b : box->findChildren<QPushButton*>()) captions << b->text();
  EXPECT_EQ(captions, (QStringList{"Да", "Нет", "Отмена"}));
  EXPECT_EQ(box->windowTitle(), "Заголовок");
}

TEST(MessageBox, ScriptRecordsEveryBoxAndGivesTheQueuedAnswers) {
  MessageBoxScript script;
  script.Answer(vbNo);
  EXPECT_EQ(MsgBox("Удалить?", vbYesNo + vbQuestion, "Удаление"), vbNo);
  // Nothing queued: the default button answers.
  EXPECT_EQ(MsgBox("Готово", vbOKOnly + vbInformation), vbOK);
  EXPECT_EQ(MsgBox("Выйти?", vbYesNo + vbDefaultButton2), vbNo);
  ASSERT_EQ(script.Shown().size(), 3u);
  const ShownMessage& first = script.Shown()[0];
  EXPECT_EQ(first.text, "Удалить?");
  EXPECT_EQ(first.title, "Удаление");
  EXPECT_EQ(first.buttons, vbYesNo);
  EXPECT_EQ(first.icon, vbQuestion);
  EXPECT_TRUE(first.scripted);
  EXPECT_EQ(script.Shown()[1].title, "АРМ Администратора") << "an empty title shows the application's";
  EXPECT_FALSE(script.Shown()[1].scripted);
  EXPECT_EQ(script.Texts(), (std::vector<QString>{"Удалить?", "Готово", "Выйти?"}));
  EXPECT_EQ(script.Pending(), 0u);
}

TEST(MessageBox, ScriptsNestAndTheInnerOneEnds) {
  MessageBoxScript outer;
  {
    MessageBoxScript inner;
    inner.Answer(vbCancel);
    EXPECT_EQ(MsgBox("inner", vbOKCancel), vbCancel);
  }
  MsgBox("outer");
  ASSERT_EQ(outer.Shown().size(), 1u);
  EXPECT_EQ(outer.Shown()[0].text, "outer");
}

TEST(MessageBox, AnUnscriptedBoxRefusesToWaitOnTheOffscreenScreen) {
  // Should a box open after all, it is answered from inside its loop, so
  // that the test fails instead of hanging.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible()) box->done(vbOK);
  });
  EXPECT_THROW(MsgBox("никто не ответит", vbOKCancel), std::logic_error);
  QCoreApplication::processEvents();
}

TEST(MessageBox, AVeryLongTextScrollsInsideABoxThatFitsTheScreen) {
  QString text;
  for (int i = 1; i <= 400; ++i) text += QString("Строка %1 длинного сообщения\n").arg(i);
  auto box = MakeMsgBoxDialog(text, vbOKOnly + vbExclamation, "");
  box->adjustSize();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(box->height(), screen.height());
  EXPECT_LE(box->width(), screen.width());
  auto* scroll = box->findChild<QScrollArea*>("TextScroll");
  ASSERT_NE(scroll, nullptr);
  box->show();
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the rest of the text is reached by scrolling";
  EXPECT_EQ(box->findChild<QLabel*>("Text")->text(), text) << "nothing of the text is cut";
  EXPECT_EQ(box->windowTitle(), "АРМ Администратора");
  box->hide();
}

// A short text must not make the box too narrow for its title: the title
// bar shows the title whole beside the frame's icon and close button.
TEST(MessageBox, AShortTextLeavesRoomForTheWholeTitle) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  for (const QString& title : {QString(), QStringLiteral("Ошибка сжатия базы данных")}) {
    auto box = MakeMsgBoxDialog("Ошибка!\r\nP  1", vbOKOnly, title);
    box->adjustSize();
    EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 96)
        << box->windowTitle().toStdString();
  }
}

// No box shows an empty title bar: an empty or blank title gives the
// application's title, in a scripted box as in a shown one.
TEST(MessageBox, AnEmptyOrBlankTitleShowsTheApplicationsTitle) {
  for (const QString& title : {QString(), QStringLiteral(""), QStringLiteral(" "), QStringLiteral("  \t")}) {
    SCOPED_TRACE(title.toStdString());
    EXPECT_EQ(MakeMsgBoxDialog("Ошибка!", vbCritical, title)->windowTitle(), "АРМ Администратора");
    MessageBoxScript boxes;
    MsgBox("Ошибка!", vbCritical, title);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title, "АРМ Администратора");
  }
  EXPECT_EQ(MakeMsgBoxDialog("Ошибка!", vbCritical, "Ошибка системы")->windowTitle(), "Ошибка системы");
}

TEST(MessageBox, AShortTextDoesNotScroll) {
  auto box = MakeMsgBoxDialog("Короткое сообщение", vbOKOnly, "t");
  box->show();
  EXPECT_EQ(box->findChild<QScrollArea*>("TextScroll")->verticalScrollBar()->maximum(), 0);
  box->hide();
}

}  // namespace
}  // namespace vx::ui
