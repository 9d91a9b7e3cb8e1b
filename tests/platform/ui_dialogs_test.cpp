/*
 * Checks the input box, file dialog and folder dialog through two paths. Script objects queue
 * answers that the showing calls take in order, and they record each box shown with what it was
 * given and whether an answer was queued. While a script lives and its queue is empty, a call acts
 * as a cancel; with no script at all it throws std::logic_error instead of waiting. The dialog
 * builders are inspected directly without being run, and the one test that installs the Qt
 * translation removes it and restores the default locale.
 */
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <stdexcept>

#include "platform/app/translation.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/input_box.h"
#include "platform/ui/message_box.h"
#include "platform/ui/title_room.h"
#include "support/print_qstring.h"

// Readable QStrings in failure messages.

namespace vx::ui {
namespace {

// While the widget is hidden, every push button counts, because isVisibleTo would also drop
// buttons that are merely not shown yet; once it is shown, only buttons visible in it count.
QStringList ButtonTexts(const QWidget& w) {
  QStringList out;
  for (const QPushButton* b : w.findChildren<QPushButton*>())
    if (b->isVisibleTo(&w) || !w.isVisible()) out << b->text();
  return out;
}

// ---- Input box

TEST(InputBoxTest, ScriptedAnswersAreTakenInOrderAndTheBoxesRecorded) {
  InputBoxScript script;
  script.Answer("Москва");
  script.Cancel();
  script.Answer("");
  EXPECT_EQ(script.Pending(), 3u);

  // Three answers are queued; each call takes the next one, whatever its prompt, title or default.
  EXPECT_EQ(InputBox("Введите наименование", "Редактирование справочника", ""), "Москва");
  // A cancel returns "" even when a default is given, the same result as OK on an empty field.
  EXPECT_EQ(InputBox("Введите наименование", "Редактирование справочника", "Тула"), "");
  EXPECT_EQ(InputBox("Введите наименование"), "") << "OK on an empty field";
  EXPECT_EQ(InputBox("ещё один"), "") << "nothing queued: cancelled";

  // The fourth box, shown with nothing queued, is still recorded, marked as unscripted.
  ASSERT_EQ(script.Shown().size(), 4u);
  EXPECT_EQ(script.Shown()[0].prompt, "Введите наименование");
  EXPECT_EQ(script.Shown()[0].title, "Редактирование справочника");
  EXPECT_EQ(script.Shown()[1].defaultText, "Тула");
  EXPECT_EQ(script.Shown()[2].title, ApplicationTitle()) << "no title of its own";
  EXPECT_TRUE(script.Shown()[2].scripted);
  EXPECT_FALSE(script.Shown()[3].scripted);
  EXPECT_EQ(script.Pending(), 0u);
}

// The newest live script answers first; the outer script's answer stays queued and is used once
// the inner one is destroyed.
TEST(InputBoxTest, ScriptsNestAndTheInnerOneAnswersWhileItLives) {
  InputBoxScript outer;
  outer.Answer("снаружи");
  {
    InputBoxScript inner;
    inner.Answer("внутри");
    EXPECT_EQ(InputBox("?"), "внутри");
  }
  EXPECT_EQ(InputBox("?"), "снаружи");
}

TEST(InputBoxTest, TheBoxShowsPromptDefaultTitleAndRussianButtons) {
  // An empty title is replaced by the application title, and the OK button's text comes from the
  // message box's own button text.
  const auto box = MakeInputBoxDialog("Введите наименование", "", "Тула");
  EXPECT_EQ(box->windowTitle(), ApplicationTitle());
  EXPECT_EQ(box->labelText(), "Введите наименование");
  EXPECT_EQ(box->textValue(), "Тула");
  EXPECT_EQ(box->inputMode(), QInputDialog::TextInput);
  const QStringList buttons = ButtonTexts(*box);
  EXPECT_TRUE(buttons.contains(MsgBoxButtonText(vbOK))) << buttons.join(',').toStdString();
  EXPECT_TRUE(buttons.contains("Отмена")) << buttons.join(',').toStdString();
}

TEST(InputBoxTest, TheBoxIsWideEnoughForItsWholeTitle) {
  // The empty title, which becomes the application title, is checked along with a medium and a
  // long one.
  for (const char* title : {"", "Редактирование справочника", "Редактирование справочника типов устройств"}) {
    const auto box = MakeInputBoxDialog("Введите наименование", title, "");
    EXPECT_GE(box->minimumWidth(), TitleRoom(box->windowTitle())) << title;
  }
}

TEST(InputBoxTest, AnUnscriptedBoxRefusesToWaitOnTheOffscreenScreen) {
  EXPECT_THROW(InputBox("никто не ответит"), std::logic_error);
}

// ---- File dialog

TEST(FileDialogTest, FiltersBecomeOneNameFilterPerEntry) {
  // Each "description|patterns" pair becomes "description (patterns)", with ';' between patterns
  // turned into spaces; a description is kept as written even when it already holds patterns, and
  // an empty filter or a description without a pattern gives no entries.
  struct Case {
    QString filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"Текст (*.txt)|*.txt|Все файлы (*.*)|*.*", {"Текст (*.txt) (*.txt)", "Все файлы (*.*) (*.*)"}},
      {"Текстовый файл с разделителями|*.csv|HTML (*.htm,*.html)|*.htm;*.html",
       {"Текстовый файл с разделителями (*.csv)", "HTML (*.htm,*.html) (*.htm *.html)"}},
      {"Файлы баз данных ЦФ|Local.qdx", {"Файлы баз данных ЦФ (Local.qdx)"}},
      {"", {}},
      {"описание без шаблона", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter.toStdString());
    EXPECT_EQ(FilterToNameFilters(c.filter), c.expected);
  }
}

TEST(FileDialogTest, AChosenFileAndFilterEntryComeBackAndACancelKeepsTheName) {
  FileDialog dialog;
  dialog.SetDialogTitle("Путь к базе данных Ventrix версии 1.0.2");
  dialog.SetFilter("Текстовый файл с разделителями|*.csv|HTML (*.htm,*.html)|*.htm;*.html");
  dialog.SetFileName("");
  FileDialogScript script;
  // The second argument is the filter entry, counted from 1; the third Choose gives none, so the
  // index keeps 2.
  script.Choose("/tmp/журнал.htm", 2);
  script.Cancel();
  script.Choose("/tmp/список.csv");

  EXPECT_TRUE(dialog.ShowSave());
  EXPECT_EQ(dialog.FileName(), "/tmp/журнал.htm");
  EXPECT_EQ(dialog.FileTitle(), "журнал.htm");
  EXPECT_EQ(dialog.FilterIndex(), 2);

  EXPECT_FALSE(dialog.ShowOpen());
  // A cancel changes neither the name nor the filter entry.
  EXPECT_EQ(dialog.FileName(), "/tmp/журнал.htm") << "a cancel leaves the name as it was";
  EXPECT_EQ(dialog.FilterIndex(), 2);

  EXPECT_TRUE(dialog.ShowSave());
  EXPECT_EQ(dialog.FileName(), "/tmp/список.csv");
  EXPECT_EQ(dialog.FilterIndex(), 2) << "no entry named: the index stays";

  EXPECT_FALSE(dialog.ShowSave()) << "nothing queued: cancelled";

  // The records hold what each dialog was opened with: the first had index 1, and the third had
  // the name the first chose.
  ASSERT_EQ(script.Shown().size(), 4u);
  const ShownFileDialog& first = script.Shown()[0];
  EXPECT_EQ(first.kind, FileDialog::Kind::Save);
  EXPECT_EQ(first.title, "Путь к базе данных Ventrix версии 1.0.2");
  EXPECT_EQ(first.filter, "Текстовый файл с разделителями|*.csv|HTML (*.htm,*.html)|*.htm;*.html");
  EXPECT_EQ(first.fileName, "");
  EXPECT_EQ(first.filterIndex, 1);
  EXPECT_TRUE(first.chosen);
  EXPECT_EQ(script.Shown()[1].kind, FileDialog::Kind::Open);
  EXPECT_FALSE(script.Shown()[1].chosen);
  EXPECT_EQ(script.Shown()[2].fileName, "/tmp/журнал.htm") << "the name it had before";
}

TEST(FileDialogTest, TheDialogShowsTheDescriptionsAndFiltersByThePatterns) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FileDialog cdialog;
  cdialog.SetFilter("Текстовый файл с разделителями|*.csv|HTML (*.htm,*.html)|*.htm;*.html");
  // FilterIndex counts from 1 and the type list from 0, so entry 2 is list row 1.
  cdialog.SetFilterIndex(2);
  cdialog.SetInitDir(dir.path());
  cdialog.SetFileName("отчёт.htm");
  const auto dialog = cdialog.MakeDialog(FileDialog::Kind::Save);
  EXPECT_EQ(dialog->windowTitle(), "Сохранить как");
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());

  const auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  ASSERT_EQ(types->count(), 2);
  // The type list shows only the descriptions, while the file model filters by the chosen entry's
  // patterns.
  EXPECT_EQ(types->itemText(0), "Текстовый файл с разделителями");
  EXPECT_EQ(types->itemText(1), "HTML (*.htm,*.html)");
  EXPECT_EQ(types->currentIndex(), 1) << "FilterIndex 2";
  const auto* files = dialog->findChild<QFileSystemModel*>();
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->nameFilters(), (QStringList{"*.htm", "*.html"}));

  cdialog.SetDialogTitle("Сохранить журнал");
  EXPECT_EQ(cdialog.MakeDialog(FileDialog::Kind::Open)->windowTitle(), "Сохранить журнал");
  // Without a title of its own, the title follows the kind: Save opens as "Сохранить как", Open as
  // "Открыть".
  EXPECT_EQ(FileDialog().MakeDialog(FileDialog::Kind::Open)->windowTitle(), "Открыть");
}

// The entry the user picks in the type list is the one the dialog reports,
// whichever was selected when it opened.
TEST(FileDialogTest, TheFilterEntryPickedInTheTypeListIsTheOneReported) {
  FileDialog cdialog;
  cdialog.SetFilter("Текстовый файл с разделителями|*.csv|HTML (*.htm,*.html)|*.htm;*.html");
  for (int opened : {1, 2}) {
    for (int picked : {1, 2}) {
      SCOPED_TRACE(std::to_string(opened) + " → " + std::to_string(picked));
      cdialog.SetFilterIndex(opened);
      const auto dialog = cdialog.MakeDialog(FileDialog::Kind::Save);
      // Before the pick, the reported entry is the one the dialog opened with.
      EXPECT_EQ(ChosenFilterIndex(*dialog), opened);
      auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
      ASSERT_NE(types, nullptr);
      types->setCurrentIndex(picked - 1);
      // activated is emitted by hand because setCurrentIndex alone does not emit it, and a user's
      // pick in the list emits both.
      emit types->activated(picked - 1);
      EXPECT_EQ(ChosenFilterIndex(*dialog), picked);
    }
  }
}

TEST(FileDialogTest, SizesDatesAndTypesSpeakTheProgramsLanguageWhateverTheMachines) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("журнал.csv");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234567, 'x'));
    file.flush();
    file.setFileTime(QDateTime(QDate(2016, 3, 8), QTime(9, 5)), QFileDevice::FileModificationTime);
  }
  // Kept so the default locale can be restored at the end, as the translation changes Qt's
  // formats.
  const QLocale before;
  // What every program does at its start: Qt's texts and formats in Russian.
  QTranslator* translator = app::InstallQtTranslation(*QCoreApplication::instance());
  FileDialog cdialog;
  cdialog.SetInitDir(dir.path());
  const auto dialog = cdialog.MakeDialog(FileDialog::Kind::Open);
  auto* files = dialog->findChild<QFileSystemModel*>();
  ASSERT_NE(files, nullptr);
  QModelIndex row = files->index(path);
  // Waits up to 200 rounds of at most 10 ms for the model to list the file with its size.
  for (int i = 0; i < 200 && (!row.isValid() || files->size(row) == 0); ++i) {  // the model reads in the background
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    row = files->index(path);
  }
  ASSERT_TRUE(row.isValid());
  ASSERT_NE(dialog->proxyModel(), nullptr);
  // Cells are read through the dialog's proxy model, since that is what the dialog shows.
  auto cell = [&](int column) {
    return dialog->proxyModel()->mapFromSource(files->index(path, column)).data().toString();
  };
  EXPECT_EQ(cell(3).toStdString(), "08.03.2016 09:05");
  // 1234567 bytes / 1024 = 1205.6, rounded to 1206, shown with a no-break space between the
  // thousands.
  EXPECT_EQ(cell(1).toStdString(), "1\u00A0206 КБ");
  EXPECT_EQ(cell(2).toStdString(), "Документ CSV");
  EXPECT_EQ(dialog->proxyModel()->mapFromSource(files->index(dir.path())).siblingAtColumn(2).data().toString(),
            "Папка");
  EXPECT_EQ(files->headerData(2, Qt::Horizontal).toString(), "Тип");
  EXPECT_EQ(files->headerData(3, Qt::Horizontal).toString(), "Дата изменения");
  // The Russian default changes no number the program shows elsewhere:
  // its numbers are written without Qt's locale, and an up-down shows no
  // group separator.
  QSpinBox upDown;
  upDown.setRange(0, 3600);
  upDown.setValue(3600);
  EXPECT_EQ(upDown.text(), "3600");
  EXPECT_EQ(QString::number(1234.5), "1234.5");
  // The translator may be null when the catalogue is missing; deleting a null pointer does
  // nothing.
  if (translator) QCoreApplication::removeTranslator(translator);
  delete translator;
  QLocale::setDefault(before);
}

TEST(FileDialogTest, AnUnscriptedDialogRefusesToWaitOnTheOffscreenScreen) {
  FileDialog dialog;
  EXPECT_THROW(dialog.ShowOpen(), std::logic_error);
}

// ---- Folder dialog

TEST(FolderDialogTest, ScriptedFoldersAndCancels) {
  FolderDialogScript script;
  script.Choose("/srv/backup");
  script.Cancel();
  // Like the input box script: one queued folder, then a cancel, then an unqueued call recorded as
  // unscripted.
  EXPECT_EQ(BrowseForFolder("Укажите каталог, в который будет скопирован файл базы данных Ventrix"), "/srv/backup");
  EXPECT_EQ(BrowseForFolder("ещё раз", "/home"), "");
  EXPECT_EQ(BrowseForFolder("и ещё"), "") << "nothing queued: cancelled";
  ASSERT_EQ(script.Shown().size(), 3u);
  EXPECT_EQ(script.Shown()[0].prompt, "Укажите каталог, в который будет скопирован файл базы данных Ventrix");
  EXPECT_EQ(script.Shown()[1].startFolder, "/home");
  EXPECT_EQ(script.Shown()[1].answer, "");
  EXPECT_TRUE(script.Shown()[1].scripted);
  EXPECT_FALSE(script.Shown()[2].scripted);
}

TEST(FolderDialogTest, TheDialogSelectsAndMakesFolders) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FolderDialog dialog("Укажите каталог", dir.path());
  // The dialog starts with the given folder selected, as an absolute path.
  EXPECT_EQ(dialog.windowTitle(), "Обзор папок");
  const auto* prompt = dialog.findChild<QLabel*>("Prompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->text(), "Укажите каталог");
  EXPECT_EQ(ButtonTexts(dialog), (QStringList{"Создать папку", MsgBoxButtonText(vbOK), "Отмена"}));
  EXPECT_EQ(dialog.SelectedFolder(), QDir(dir.path()).absolutePath());

  InputBoxScript names;
  names.Answer("Архив");
  // The new folder's name is asked through InputBox, so the live InputBoxScript answers it; the
  // folder is made inside the selected one and then becomes selected.
  dialog.findChild<QPushButton*>("bNewFolder")->click();
  EXPECT_TRUE(QDir(dir.filePath("Архив")).exists());
  EXPECT_EQ(dialog.SelectedFolder(), QDir(dir.filePath("Архив")).absolutePath());
  ASSERT_EQ(names.Shown().size(), 1u);
  EXPECT_EQ(names.Shown()[0].defaultText, "Новая папка");

  names.Cancel();
  dialog.findChild<QPushButton*>("bNewFolder")->click();
  // The second folder would be made inside "Архив", now selected, so "Архив" must stay empty after
  // the cancel.
  EXPECT_EQ(QDir(dir.filePath("Архив")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0)
      << "a cancelled name makes nothing";
}

TEST(FolderDialogTest, AnUnscriptedDialogRefusesToWaitOnTheOffscreenScreen) {
  // With no folder script alive, the call throws instead of waiting for an answer.
  EXPECT_THROW(BrowseForFolder("никто не ответит"), std::logic_error);
}

}  // namespace
}  // namespace vx::ui
