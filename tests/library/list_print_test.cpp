// The list of a window as the printers and the save take it, and the
// entries that stay quiet until the printers are registered.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "library/list_export.h"
#include "library/list_print.h"
#include "platform/text/cp1251.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"

namespace vx::library {
namespace {

// Tests how a window's list becomes a ListTable for printing, how printing goes only to the
// callbacks registered with SetListPrinting, and how SaveListDocument writes the list through the
// save dialog. SetUp fills a list with two named columns, a hidden column of width 0 and two rows.
// TearDown clears the printers and the journal condition source, so a test's registrations never
// reach the next one.
class ListPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.AddColumn(QStringLiteral("Время"), 30);
    list_.AddColumn(QStringLiteral("Событие"), 50);
    list_.AddColumn(QString(), 0);
    list_.AddItems({{"15.03.2015 9:00:00", "Тревога", "17"}, {"", "Пожар", ""}});
  }
  void TearDown() override {
    SetListPrinting({});
    SetJournalConditionSource(nullptr);
  }
  ui::ListView list_;
};

TEST_F(ListPrintTest, TableHoldsCaptionsWidthsAndEveryCell) {
  const ListTable t = ListTableOf(list_);
  // The total width is the sum of the column widths: 30 + 50 + 0 = 100.
  EXPECT_EQ(t.width, 100);
  ASSERT_EQ(t.columns.size(), 3u);
  EXPECT_EQ(t.columns[1].caption, QStringLiteral("Событие"));
  EXPECT_EQ(t.columns[1].width, 50);
  EXPECT_EQ(t.columns[2].width, 0) << "a hidden column keeps its zero width";
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0], (std::vector<QString>{"15.03.2015 9:00:00", "Тревога", "17"}));
  EXPECT_EQ(t.rows[1], (std::vector<QString>{"", "Пожар", ""}));
}

TEST_F(ListPrintTest, PrintingGoesToTheRegisteredPrintersOnly) {
  // With no printers registered, both calls must return without effect, and no condition source
  // yields no rows.
  PrintListDocument(list_, QStringLiteral("T"));  // nothing registered: nothing happens
  PrintJournalList(list_);
  EXPECT_TRUE(JournalConditionRows().empty());
  std::vector<QString> calls;
  SetListPrinting(
      {.printDocument =
           [&](const ListTable& t, const QString& title) {
             calls.push_back(QStringLiteral("list %1 %2").arg(title).arg(t.rows.size()));
           },
       .printJournal = [&](const ListTable& t) { calls.push_back(QStringLiteral("journal %1").arg(t.rows.size())); }});
  PrintListDocument(list_, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"));
  PrintJournalList(list_);
  // The document printer gets both the title and the table, here of 2 rows; the journal printer
  // gets only the table.
  EXPECT_EQ(calls, (std::vector<QString>{"list ЖУРНАЛ СОБЫТИЙ ПРИБОРА 2", "journal 2"}));
}

TEST_F(ListPrintTest, SaveWritesTheListWithoutConditions) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  ui::FileDialogScript files;
  files.Choose(path, 1);
  ui::MessageBoxScript boxes;
  // With no conditions the file holds exactly the CSV text of the list converted to CP1251 bytes,
  // and no box is shown.
  EXPECT_TRUE(SaveListDocument(list_, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"), nullptr));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(),
            text::Utf8ToCp1251(ListExportCsv(list_, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"), nullptr)));
  EXPECT_TRUE(boxes.Shown().empty());
  files.Cancel();
  // A cancelled dialog makes the save return false.
  EXPECT_FALSE(SaveListDocument(list_, QStringLiteral("T"), nullptr));
}

}  // namespace
}  // namespace vx::library
