// The firmware update window: its layout, what it shows from the program
// folder and the choice of the firmware file.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "fwupdate_fixture.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/twips.h"

namespace vx::fwupdate {
namespace {

using Window = testing::ProgramFolder;

// The size is fixed, with minimum and maximum both at 11160 × 9600 twips, which is 744 × 640
// pixels at 15 twips a pixel. The window has no minimize or maximize button, only close.
TEST_F(Window, OpensWithItsDesignedCaptionControlsAndFocusOrder) {
  const auto w = Open();
  EXPECT_EQ(w->objectName(), "MerkanUpd");
  EXPECT_EQ(w->windowTitle(), "Обновление прошивки ЦБ МЕРКАН");
  EXPECT_EQ(w->minimumSize(), ui::TwipsToSize(11160, 9600));
  EXPECT_EQ(w->maximumSize(), ui::TwipsToSize(11160, 9600));
  EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);

  // Each control's designed geometry, in twips, is converted with TwipsToRect before it is
  // compared.
  const struct {
    QWidget* control;
    const char* name;
    QRect twips;
  } controls[] = {
      {w->Text1, "Text1", {120, 90, 9465, 315}},          {w->Command1, "Command1", {9660, 90, 1425, 315}},
      {w->Text2, "Text2", {2940, 480, 8145, 8685}},       {w->Picture1, "Picture1", {120, 960, 2805, 8205}},
      {w->Command2, "Command2", {9660, 9240, 1425, 315}}, {w->Combo1, "Combo1", {120, 480, 2775, 315}},
  };
  for (const auto& c : controls) {
    EXPECT_EQ(c.control->objectName(), c.name);
    EXPECT_EQ(c.control->geometry(), ui::TwipsToRect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()))
        << c.name;
  }
  // The tab order, from Text1 round to it again.
  QStringList order;
  // The walk follows the focus chain from Text1 and keeps only the window's direct children, which
  // skips inner widgets such as the combo's line edit. It stops on coming back to Text1, or after
  // ten names.
  QWidget* next = w->Text1;
  do {
    if (next->parentWidget() == w.get()) order << next->objectName();
    next = next->nextInFocusChain();
  } while (next != w->Text1 && order.size() < 10);
  EXPECT_EQ(order, QStringList({"Text1", "Command1", "Text2", "Picture1", "Command2", "Combo1"}));

  EXPECT_EQ(w->Command1->text(), "Обзор");
  EXPECT_TRUE(w->Command1->font().bold());
  EXPECT_EQ(w->Command2->text(), "Прошить");
  EXPECT_TRUE(w->Command2->font().bold());
  EXPECT_FALSE(w->Command2->isEnabled());
  EXPECT_TRUE(w->Text1->isReadOnly());
  EXPECT_TRUE(w->Text1->text().isEmpty());
  EXPECT_TRUE(w->Text2->isReadOnly());
  EXPECT_TRUE(w->Combo1->isEditable());
  // There are sixteen items, Com1 to Com16, with item data 1 to 16, and the first is selected.
  ASSERT_EQ(w->Combo1->count(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(w->Combo1->itemText(i), QString("Com%1").arg(i + 1));
    EXPECT_EQ(w->Combo1->itemData(i).toInt(), i + 1);
  }
  EXPECT_EQ(w->Combo1->currentIndex(), 0);
}

TEST_F(Window, ShowsTheSchemeAtItsOwnSizeAndTheNotesOfTheProgramFolder) {
  // The 600×50 picture must keep its size, with no scaling, aligned top-left in Picture1.
  QImage scheme(600, 50, QImage::Format_RGB32);  // wider than the box: clipped, not scaled
  scheme.fill(Qt::blue);
  ASSERT_TRUE(scheme.save(Path("shema.bmp"), "BMP"));
  WriteFile("!readmeu.txt",
            "\xcf\xee\xe4\xea\xeb\xfe\xf7\xe8\xf2\xe5 \xef\xf0\xe8\xe1\xee\xf0\r\n\xca\xee\xed\xe5\xf6");
  const auto w = Open();
  EXPECT_EQ(w->Picture1->pixmap().size(), QSize(600, 50));
  EXPECT_FALSE(w->Picture1->hasScaledContents());
  EXPECT_EQ(w->Picture1->alignment(), Qt::AlignLeft | Qt::AlignTop);
  // The notes file is CP1251 with CRLF line ends, so it comes out as "\n"-ended lines with the
  // last one completed.
  EXPECT_EQ(w->Text2->toPlainText(), "Подключите прибор\nКонец\n");
}

// A picture that cannot be read and a folder named like the notes file still let the window open,
// with no picture, empty notes and Com1.
TEST_F(Window, OpensAllTheSameWithoutAReadableSchemeOrNotes) {
  WriteFile("shema.jpg", "not a picture");
  ASSERT_TRUE(QDir(folder_).mkdir("!readmeu.txt"));
  const auto w = Open();
  EXPECT_TRUE(w->Picture1->pixmap().isNull());
  EXPECT_TRUE(w->Text2->toPlainText().isEmpty());
  EXPECT_EQ(w->Combo1->currentText(), "Com1");
}

// Four answers are queued: cancel, choose, choose, cancel. A cancel leaves Text1 and Command2 as
// they were. A name that does not exist is still taken, because the choice does not check that the
// file is there.
TEST_F(Window, TakesTheChosenFileAndEnablesFlashing) {
  const auto w = Open();
  ui::FileDialogScript dialogs;
  dialogs.Cancel();
  dialogs.Choose("/home/оператор/fw files/новая.qfw");
  dialogs.Choose("/home/оператор/fw/нет такого.qfw");  // a name that does not exist is taken too
  dialogs.Cancel();

  w->Command1_Click();  // cancelled: nothing changes
  EXPECT_TRUE(w->Text1->text().isEmpty());
  EXPECT_FALSE(w->Command2->isEnabled());
  w->Command1_Click();
  EXPECT_EQ(w->Text1->text(), "/home/оператор/fw files/новая.qfw");
  EXPECT_TRUE(w->Command2->isEnabled());
  w->Command1_Click();
  EXPECT_EQ(w->Text1->text(), "/home/оператор/fw/нет такого.qfw");
  w->Command1_Click();  // cancelled: the last choice stays
  EXPECT_EQ(w->Text1->text(), "/home/оператор/fw/нет такого.qfw");
  EXPECT_TRUE(w->Command2->isEnabled());

  // One dialog is recorded for each of the four clicks. The filter is written as
  // "description|pattern".
  ASSERT_EQ(dialogs.Shown().size(), 4u);
  for (const ui::ShownFileDialog& shown : dialogs.Shown()) {
    // Every choice starts in the program folder with no name.
    EXPECT_EQ(shown.kind, ui::FileDialog::Kind::Open);
    EXPECT_EQ(shown.title, "Открыть файл");
    EXPECT_EQ(shown.filter, "Файл пользовательской прошивки|*.qfw");
    EXPECT_EQ(shown.initDir, folder_);
    EXPECT_TRUE(shown.fileName.isEmpty());
  }
}

}  // namespace
}  // namespace vx::fwupdate
