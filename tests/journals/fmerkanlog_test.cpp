// The event-log file viewer over the tree fixture's configuration (panel 2
// is a Меркан panel of site 1 "Склад" no. 10), with more parts of panel 2:
// partition 20 (no. 5, a name with quotes and braces) on the relay block 4
// (no. 3), zones 7 (in it) and 8 (in a partition that is gone), ГНЗ4 blocks
// 6 (no. 4, site 2) and 7 (no. 5, a site that is gone).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>

#include "core/command_registry.h"
#include "journals/event_parameters.h"
#include "journals/fmerkanlog.h"
#include "journals/report_request.h"
#include "library/list_print.h"
#include "model/commands.h"
#include "platform/db/recordset.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text_view.h"
#include "platform/ui/window_registry.h"
#include "support/failing_vfs.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"

namespace vx::journals {
namespace {

const QString kQuotedName = QStringLiteral("Склад \"Восток\" O'Brien {1}");

class EventLogTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    if (HasFatalFailure()) return;
    tree::InstallContextServices();
    RegisterJournalForm();
    Exec("UPDATE ПРИБОР SET ХАРАКТЕРИСТИКА='Главный' WHERE КОД_ПРИБОРА=2");
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (6, 2, 2, 10, 4)");
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (7, 99, 2, 10, 5)");
    db().Execute(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
        "НАИМЕНОВАНИЕ) VALUES (20, 1, 2, 4, 1, 5, ?)",
        {db::Value(kQuotedName.toStdString())});
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) "
        "VALUES (20, 1, 2, 4, 20, 2, 7)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) "
        "VALUES (21, 1, 2, 4, 99, 1, 8)");
    library::SetListPrinting({.printDocument = {}, .printJournal = [this](const library::ListTable& list) {
                                printed_.push_back(list);
                                if (FMerkanLog* log = ui::FindForm<FMerkanLog>())
                                  printEnabled_ = log->bPrint->isEnabled();
                              }});
  }
  void TearDown() override {
    library::SetListPrinting({});
    ui::UnloadAllForms();
    TreeDbTest::TearDown();
  }

  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // Opens the log file through the main window's command with `path`
  // chosen in the file dialog; the boxes it showed.
  std::vector<ui::ShownMessage> Open(const QString& path) {
    ui::FileDialogScript files;
    files.Choose(path);
    ui::MessageBoxScript boxes;
    OpenDeviceLogFile();
    return boxes.Shown();
  }

  // A file with every event group, a bad time, a blank line and events
  // without a row.
  QByteArray EveryGroup() {
    return "7 1 5 8 0 0 21 3 21 16 0 0 \n"    // armed: partition 5 of block no. 3, 15.03.2015 10:00
           "7 3 7 8 0 0 21 3 21 9 0 0 \n"     // alarm: zone 7, 09:00
           "7 26 0 0 4 0 21 3 22 8 0 0 \n"    // key accepted on the main block, 16.03.2015 08:00
           "7 72 9 0 0 0 26 3 21 8 0 0 \n"    // relay on, on ГНЗ4 no. 4; the year 0x1A is no BCD
           "\n"                               // a blank line: event 0, no event
           "7 99 1 1 0 0 21 3 21 8 0 0 \n"    // no event 99
           "7 33 8 8 0 0 21 3 21 17 0 0 \n";  // fire: zone 8, 11:00
  }

  std::vector<std::vector<std::string>> Rows(const ui::ListView& list, int columns = 8) {
    std::vector<std::vector<std::string>> out;
    for (const ui::ListItem* i : list.Items()) {
      std::vector<std::string> row;
      for (int j = 0; j < columns; ++j) row.push_back(i->SubItem(j).toStdString());
      out.push_back(row);
    }
    return out;
  }

  static void Choose(QComboBox* combo, const QString& text) {
    const int at = combo->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    combo->setCurrentIndex(at);
    emit combo->activated(at);
  }

  QTemporaryDir dir_;
  std::vector<library::ListTable> printed_;
  bool printEnabled_ = true;
};

TEST_F(EventLogTest, ParametersResolveOnTheIdentifiedPanelAndByNumberAlone) {
  struct Case {
    const char* name;
    std::int32_t panel;
    int classId;
    std::int32_t number;
    EventPlace expected;  // panelId unused
  } cases[] = {
      {"block 0: block no. 1 of the panel, the main block", 2, kPlaceBlock, 0, {0, " ЦБ", "", "", "0010 Склад"}},
      {"block 1: no block no. -4", 2, kPlaceBlock, 1, {0, "БИУ", "", "", ""}},
      {"block 8: the relay block no. 3", 2, kPlaceBlock, 8, {0, "003 БР", "", "", "0010 Склад"}},
      {"block 9: ГНЗ4 no. 4 of site 2", 2, kPlaceBlock, 9, {0, "004 ГНЗ4", "", "", "0020 Администрация"}},
      {"block 10: ГНЗ4 no. 5 of a site that is gone", 2, kPlaceBlock, 10, {0, "005 ГНЗ4", "", "", "Нет данных"}},
      {"block 11: no ГНЗ4 no. 6", 2, kPlaceBlock, 11, {0, "006 ГНЗ4", "", "", ""}},
      {"partition 5 with its block and site",
       2,
       kPlacePartition,
       5,
       {0, "003 БР", "005 " + kQuotedName, "", "0010 Склад"}},
      {"partition 0", 2, kPlacePartition, 0, {0, "", "Нет данных", "", ""}},
      {"partition 42, none", 2, kPlacePartition, 42, {0, "", "042", "", ""}},
      {"zone 7 with block, partition and site",
       2,
       kPlaceZone,
       7,
       {0, "003 БР", "005 " + kQuotedName, "007 Пожарная", "0010 Склад"}},
      {"zone 8 whose partition is gone", 2, kPlaceZone, 8, {0, "003 БР", "Нет данных", "008 Охранная", "0010 Склад"}},
      {"zone 0, none", 2, kPlaceZone, 0, {0, "", "", "000", ""}},
      {"unidentified: block 6", 0, kPlaceBlock, 6, {0, "001 ГНЗ4", "", "", ""}},
      {"unidentified: block 0", 0, kPlaceBlock, 0, {0, "ЦБ", "", "", ""}},
      {"unidentified: partition 0", 0, kPlacePartition, 0, {0, "", "Нет данных", "", ""}},
      {"unidentified: zone 0", 0, kPlaceZone, 0, {0, "", "", "000", ""}},
      {"a panel of another type is looked up as given",
       1,
       kPlaceZone,
       2,
       {0, " ЦБ", "001 Периметр", "002 Пожарная", "0010 Склад"}},
  };
  for (const Case& c : cases) {
    EventPlace place;
    place.panelId = c.panel;
    ResolveEventParameter(db(), place, c.classId, c.number);
    EXPECT_EQ(place.block, c.expected.block) << c.name;
    EXPECT_EQ(place.partition, c.expected.partition) << c.name;
    EXPECT_EQ(place.zone, c.expected.zone) << c.name;
    EXPECT_EQ(place.site, c.expected.site) << c.name;
  }
  for (std::int32_t number : {2, 3, 4, 5}) {
    EventPlace place;
    place.panelId = 2;
    EXPECT_THROW(ResolveEventParameter(db(), place, kPlaceBlock, number), std::invalid_argument) << number;
  }
}

TEST_F(EventLogTest, AFileWithEveryGroupIsListedFilteredDescribedAndPrinted) {
  const QString path = Write(QStringLiteral("ID2_15.03.2015.txt"), EveryGroup());
  ui::FileDialogScript files;
  files.Choose(path);
  ui::MessageBoxScript boxes;
  OpenDeviceLogFile();
  EXPECT_TRUE(boxes.Shown().empty());
  FMerkanLog* log = ui::FindForm<FMerkanLog>();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(ui::WindowFrame(log)->isVisible());
  EXPECT_EQ(log->windowTitle(), QStringLiteral("Журнал событий прибора Меркан №2 'Главный' от15.03.2015"));
  EXPECT_EQ(log->LogPanelId, 2);
  ASSERT_EQ(files.Shown().size(), 1u);
  EXPECT_EQ(files.Shown()[0].filter, kDeviceLogFilter);

  // By time; the zero date first.
  ASSERT_EQ(log->LV->ColumnCount(), 10);
  const auto rows = Rows(*log->LV);
  ASSERT_EQ(rows.size(), 5u);
  const std::string part = "005 " + kQuotedName.toStdString();
  // The zero date (the file's invalid time) in the general date form: the time alone.
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"0:00:00", "Включение реле", "004 ГНЗ4", "", "", "", "", "0020 Администрация"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"15.03.2015 9:00:00", "Тревога", "003 БР", part, "007 Пожарная", "", "",
                                               "0010 Склад"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"15.03.2015 10:00:00", "Постановка на охрану", "003 БР", part, "", "",
                                               "", "0010 Склад"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"15.03.2015 11:00:00", "Пожар", "003 БР", "Нет данных", "008 Охранная",
                                               "", "", "0010 Склад"}));
  EXPECT_EQ(rows[4],
            (std::vector<std::string>{"16.03.2015 8:00:00", "Ключ принят", " ЦБ", "", "", "", "", "0010 Склад"}));
  EXPECT_EQ(log->LV->SelectedItem(), log->LV->Item(0));

  // The combos: the days once each, in the order the day query returns
  // them (here the file's order, not the list's), a column of one value
  // offers only "Все".
  std::vector<QString> days;
  for (int i = 0; i < log->CBF[0]->count(); ++i) days.push_back(log->CBF[0]->itemText(i));
  std::vector<QString> returned{"Все"};
  for (db::Recordset rs = db().OpenRecordset(kDayListQuery); !rs.Eof(); rs.MoveNext())
    returned.push_back(QString::fromStdString(rs[0].ToText()));
  EXPECT_EQ(days, returned);
  EXPECT_EQ(days, (std::vector<QString>{"Все", "15.03.2015", "16.03.2015", "30.12.1899"}));
  EXPECT_EQ(log->CBF[5]->count(), 1) << "no key in any row";
  EXPECT_EQ(log->LF[2]->text(), QStringLiteral("Блок"));
  EXPECT_EQ(log->LF[7]->text(), QStringLiteral("Объект"));

  Choose(log->CBF[0], QStringLiteral("15.03.2015"));
  EXPECT_EQ(log->LV->Count(), 3);
  Choose(log->CBF[4], QStringLiteral("007 Пожарная"));
  ASSERT_EQ(log->LV->Count(), 1);
  EXPECT_EQ(log->LV->Item(0)->SubItem(1), QStringLiteral("Тревога"));
  Choose(log->CBF[3], QString::fromStdString(part));  // a value with quotes is bound, not spliced
  EXPECT_EQ(log->LV->Count(), 1);
  Choose(log->CBF[2], QStringLiteral(" ЦБ"));
  EXPECT_EQ(log->LV->Count(), 0);
  EXPECT_EQ(log->LV->ColumnCount(), 0) << "an empty result leaves the list without columns";
  for (int i : {0, 2, 3, 4}) Choose(log->CBF[static_cast<std::size_t>(i)], QStringLiteral("Все"));
  EXPECT_EQ(log->LV->Count(), 5);
  EXPECT_EQ(log->LV->ColumnCount(), 10);

  // The description of the alarm, with the partition's braces escaped.
  emit log->LV->ItemClick(log->LV->Item(1));
  const QString rtf = log->RTB->TextRTF();
  EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b Событие:}\\tab 15.03.2015 9:00:00 - Тревога \\par")));
  EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b Раздел:}\\tab\\tab 005 Склад \"Восток\" O'Brien \\{1\\} \\par")));
  EXPECT_TRUE(rtf.endsWith(QStringLiteral("{\\b Объект:}\\tab 0010 Склад \\cf0 .}")));
  EXPECT_TRUE(log->RTB->Text().contains(kQuotedName));

  // Печать hands the list to the journal printer with the button disabled.
  log->bPrint->click();
  ASSERT_EQ(printed_.size(), 1u);
  EXPECT_EQ(printed_[0].rows.size(), 5u);
  EXPECT_EQ(printed_[0].columns.size(), 10u);
  EXPECT_EQ(printed_[0].rows[0][0], QStringLiteral("0:00:00"));
  EXPECT_FALSE(printEnabled_);
  EXPECT_TRUE(log->bPrint->isEnabled());

  if (const char* shots = std::getenv("VX_SCREENSHOT_DIR"); shots && *shots) {
    QWidget* frame = ui::WindowFrame(log);
    frame->resize(1000, 650);
    QCoreApplication::processEvents();
    frame->grab().save(QDir(QString::fromUtf8(shots)).filePath(QStringLiteral("fmerkanlog.png")));
  }
}

TEST_F(EventLogTest, AnUnidentifiedPanelShowsNumberTextsCentred) {
  Open(Write(QStringLiteral("log_15.03.2015.txt"), "7 3 0 6 0 0 21 3 21 9 0 0 \n"));
  FMerkanLog* log = ui::FindForm<FMerkanLog>();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->windowTitle(), QStringLiteral("Журнал событий прибора Меркан (не идентифицирован)"));
  ASSERT_EQ(log->LV->Count(), 1);
  EXPECT_EQ(Rows(*log->LV)[0],
            (std::vector<std::string>{"15.03.2015 9:00:00", "Тревога", "001 ГНЗ4", "", "000", "", "", ""}));
  EXPECT_EQ(log->LV->Item(0)->textAlignment(4) & Qt::AlignHCenter, Qt::AlignHCenter);
}

// The file's own name says which panel and day the log is of; the folders a
// user keeps it in, whatever "ID" and "_" their names hold, say nothing.
TEST_F(EventLogTest, FoldersNamedWithIdAndUnderscoresLeaveThePanelToTheFileName) {
  struct Case {
    const char* folder;
    const char* file;
    QString title;
  } cases[] = {
      {"DAVID_K", "ID2_15.03.2015.txt", QStringLiteral("Журнал событий прибора Меркан №2 'Главный' от15.03.2015")},
      {"IDEAS_2020/ID9_01.01.2020", "ID2_15.03.2015.txt",
       QStringLiteral("Журнал событий прибора Меркан №2 'Главный' от15.03.2015")},
      {"DAVID_K", "log_15.03.2015.txt", QStringLiteral("Журнал событий прибора Меркан (не идентифицирован)")},
      {"ID_x", "log.txt", QStringLiteral("Журнал событий прибора Меркан (не идентифицирован)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.file);
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QString::fromUtf8(c.folder)));
    EXPECT_TRUE(Open(Write(QString::fromUtf8(c.folder) + "/" + QString::fromUtf8(c.file), EveryGroup())).empty());
    FMerkanLog* log = ui::FindForm<FMerkanLog>();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->windowTitle(), c.title);
    EXPECT_EQ(log->LV->Count(), 5);
    ui::UnloadAllForms();
  }
}

TEST_F(EventLogTest, FilesThatAreNoEventLogEndInTheirMessagesAndUnloadTheWindow) {
  QByteArray big(10 * 1024 * 1024, '1');
  struct Case {
    const char* name;
    QString file;
    QByteArray bytes;
    QString message;
  } cases[] = {
      {"CR LF line ends", "ID2_15.03.2015.txt", "7 1 5 8 0 0 21 3 21 16 0 0 \r\n7 1 5 8 0 0 21 3 21 16 0 0 \r\n",
       kNotAnEventLogText},
      {"a binary file", "ID2_15.03.2015.txt", QByteArray("\x01 \xff\xfe\x00 \x02\n", 9), kFileReadFailedText},
      {"an empty file", "ID2_15.03.2015.txt", "", kFileReadFailedText},
      {"10 MB without a line end", "ID2_15.03.2015.txt", big, kFileReadFailedText},
      {"the extension in capitals", "ID2_15.03.2015.TXT", "7 1 5 8 0 0 21 3 21 16 0 0 \n", kWrongFileTypeText},
      {"letters between ID and the underscore", "IDx_15.03.2015.txt", "7 1 5 8 0 0 21 3 21 16 0 0 \n",
       kFileReadFailedText},
      {"a block byte that names no block", "ID2_15.03.2015.txt", "7 26 3 0 0 0 21 3 21 16 0 0 \n", kFileReadFailedText},
      {"a file of events without rows", "ID2_15.03.2015.txt", "7 99 1 1 0 0 21 3 21 8 0 0 \n", kNotAnEventLogText},
  };
  for (const Case& c : cases) {
    const QString path = Write(c.file, c.bytes);
    const std::vector<ui::ShownMessage> shown = Open(path);
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_EQ(shown[0].text, c.message) << c.name;
    EXPECT_EQ(shown[0].icon, ui::vbCritical) << c.name;
    EXPECT_EQ(shown[0].title, ui::ApplicationTitle()) << c.name;  // never an empty title bar
    EXPECT_EQ(ui::FindForm<FMerkanLog>(), nullptr) << c.name;
    QFile::remove(path);
  }
  // A cancelled dialog: no message, no window, and the table is emptied.
  ui::FileDialogScript files;
  files.Cancel();
  ui::MessageBoxScript boxes;
  OpenDeviceLogFile();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(ui::FindForm<FMerkanLog>(), nullptr);
  EXPECT_TRUE(db().OpenRecordset("SELECT * FROM TMPJK").Eof());
}

// A disk that fills at any write of the reading (the scratch table's drop
// and creation, any of its rows) ends in a message and no window: never in
// a log that lacks rows, nor in "not an event log" for a file that is one.
// The message names the disk's failure: a write without room says the disk
// is full, a flush that fails is a disk error; never a scratch table that
// exists already, nor a file that could not be read.
TEST_F(EventLogTest, AFullDiskAtAnyWriteOfTheReadingIsReportedAndShowsNoLog) {
  const QString path = Write(QStringLiteral("ID2_15.03.2015.txt"), EveryGroup());
  {
    // The first reading finds no scratch table to drop: nothing to tell.
    Exec("DROP TABLE TMPJK");
    EXPECT_TRUE(Open(path).empty());
    ASSERT_NE(ui::FindForm<FMerkanLog>(), nullptr);
  }
  long points = 0, diskFull = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 500) << "the reading never got past the failing writes";
    ui::UnloadAllForms();
    ui::FileDialogScript files;
    files.Choose(path);
    ui::MessageBoxScript boxes;
    bool failed = false;
    {
      vx::testing::FailingWrites full(n);
      OpenDeviceLogFile();
      failed = vx::testing::WriteFailed();
    }
    FMerkanLog* log = ui::FindForm<FMerkanLog>();
    if (!failed) {
      EXPECT_TRUE(boxes.Shown().empty());
      ASSERT_NE(log, nullptr);
      EXPECT_EQ(log->LV->Count(), 5);
      break;
    }
    EXPECT_EQ(log, nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
    EXPECT_EQ(boxes.Shown()[0].title, ui::ApplicationTitle());
    const QString text = boxes.Shown()[0].text;
    EXPECT_TRUE(text == QStringLiteral("Недостаточно места на диске.") ||
                text == QStringLiteral("Ошибка диска или сети."))
        << text.toStdString();
    ++points;
    if (text == QStringLiteral("Недостаточно места на диске.")) ++diskFull;
  }
  EXPECT_GT(diskFull, points / 2) << "most refused writes are writes without room";
}

TEST_F(EventLogTest, TheMenuCommandIsRegistered) {
  core::CommandRegistry commands;
  RegisterJournalCommands(commands);
  EXPECT_TRUE(commands.HasOwner(model::command::PanelLogFile));
}

}  // namespace
}  // namespace vx::journals
