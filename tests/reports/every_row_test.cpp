// Every printout prints every row, however long its table: the journal
// (the journal window's and the event-log viewer's), the event-log list,
// the recordset table and through it the card sections, the keys of a full
// panel of every type and version above all. A table that fits the lines
// the printers always had prints as it always did, byte for byte.
// Characters are 100 twips wide and lines 200 twips high.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "fixed_pitch.h"
#include "library/list_print.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "reports/cards.h"
#include "reports/list_printers.h"
#include "reports/recordset_table.h"
#include "reports_fixture.h"

namespace vx::reports {
namespace {

using namespace testing;  // the surface's log, the fixed-pitch printout

// The surface's log as text, one operation a line with every field, and
// its SHA-256: what a printout drew, to the last bit of every position.
std::string LogDigest() {
  QByteArray text;
  const auto number = [](double x) { return QString::number(x, 'g', 17); };
  for (const Operation& op : p().Log()) {
    const QStringList fields = {QString::number(static_cast<int>(op.kind)),
                                QString::number(op.page),
                                number(op.x),
                                number(op.y),
                                number(op.x2),
                                number(op.y2),
                                op.text,
                                number(op.size),
                                op.bold ? QStringLiteral("1") : QStringLiteral("0"),
                                op.face};
    text += fields.join(QLatin1Char('|')).toUtf8() + '\n';
  }
  return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toStdString();
}

// The texts of the boxes a script saw.
std::vector<std::string> BoxTexts(const ui::MessageBoxScript& boxes) {
  std::vector<std::string> texts;
  for (const QString& text : boxes.Texts()) texts.push_back(text.toStdString());
  return texts;
}

class EveryRowTest : public FixedPitchTest {
 protected:
  // The texts the printout drew at the left edge that `isRow` takes for a
  // row's first text, in order.
  static std::vector<Operation> RowStarts(const std::function<bool(const QString&)>& isRow) {
    std::vector<Operation> starts;
    for (const Operation& op : Ops(Kind::Text))
      if (op.x == 0 && isRow(op.text)) starts.push_back(op);
    return starts;
  }
  // Every text stands inside the printable area; every page after the
  // first begins with a rule.
  static void ExpectPagesWhole() {
    for (const Operation& op : Ops(Kind::Text)) ASSERT_LE(op.y + 200, p().ScaleHeight()) << op.text.toStdString();
    std::set<int> ruled;
    for (const Operation& op : Ops(Kind::Line))
      if (op.y == 250) ruled.insert(op.page);
    for (int page = 2; page <= p().Log().back().page; ++page) EXPECT_TRUE(ruled.count(page)) << "page " << page;
  }
};

// A journal whose rows take more than 2,000 lines prints every row in
// order, each row whole on one page, its last row on the last page under
// the table's last rule; the document is ended.
TEST_F(EveryRowTest, AJournalPastTwoThousandLinesPrintsEveryRow) {
  struct Case {
    const char* name;
    int rows;
    QString description;  // in a column 20 characters wide
    int lines;            // the lines each row takes
  } cases[] = {
      {"one line a row", 2500, QStringLiteral("короткое"), 1},
      {"two lines a row", 1500, QStringLiteral("aaaaaaaaaa bbbbbbbbbb"), 2},
      {"three lines a row, a line break among them", 1000, QStringLiteral("aaaaaaaaaa bbbbbbbbbb cc\ndd"), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<std::vector<QString>> rows;
    for (int r = 1; r <= c.rows; ++r) rows.push_back({QString::number(r), c.description});
    const double W = print::PrintableArea({print::kPaperA4, print::kLandscape}).width;
    const int ended = p().EndedDocuments();
    PrintJournal(Table({{"N", 10}, {"Описание", 2000.0 / W * 100}}, rows), {});
    EXPECT_EQ(p().EndedDocuments(), ended + 1);
    EXPECT_TRUE(boxes_.Shown().empty());

    const std::vector<Operation> starts = RowStarts([](const QString& t) { return t != "|" && t.endsWith('|'); });
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(c.rows) + 1) << "the header and every row";
    EXPECT_EQ(starts[0].text, "N|");
    for (int r = 1; r <= c.rows; ++r) ASSERT_EQ(starts[static_cast<std::size_t>(r)].text, QString::number(r) + "|");
    // Each row's lines stand on its page: the next row begins c.lines
    // lines lower, or on a later page.
    for (std::size_t r = 1; r + 1 < starts.size(); ++r)
      if (starts[r + 1].page == starts[r].page) ASSERT_EQ(starts[r + 1].y, starts[r].y + 200 * c.lines) << r;
    const Operation& lastRow = starts.back();
    EXPECT_EQ(lastRow.page, p().Log().back().page) << "the last row on the last page";
    EXPECT_GT(lastRow.page, 40);
    const std::vector<Operation> rules = Ops(Kind::Line);
    EXPECT_EQ(rules.back().page, lastRow.page);
    EXPECT_EQ(rules.back().y, lastRow.y + 200 * c.lines) << "the table's last rule under its last row";
    ExpectPagesWhole();
  }
}

// The windows' own paths: the journal window's and the event-log viewer's
// Печать (the journal printer) and the event-log window's Печать (the list
// printer, which repeats its header under each page's number) print every
// row of a list of 2,500.
TEST_F(EveryRowTest, TheWindowsPrintEveryRowOfTheirLists) {
  ui::ListView list;
  list.AddColumn(QStringLiteral("№ п/п"), 10);
  list.AddColumn(QStringLiteral("Событие"), 90);
  std::vector<std::vector<QString>> rows;
  for (int r = 1; r <= 2500; ++r) rows.push_back({QString::number(r), QStringLiteral("Тревога")});
  list.AddItems(rows);
  library::SetJournalConditionSource([] { return std::vector<library::ConditionRow>{}; });
  RegisterListPrinters();
  struct Case {
    const char* name;
    std::function<void()> print;
    std::function<bool(const QString&)> isRow;
    QString last;
  } cases[] = {
      {"the journal", [&] { library::PrintJournalList(list); },
       [](const QString& t) { return t != "|" && t.endsWith('|') && t != "№ п/п|"; }, "2500|"},
      {"the event-log list", [&] { library::PrintListDocument(list, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА")); },
       [](const QString& t) { return t.startsWith("| ") && t != "| № п/п"; }, "| 2500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.print();
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_FALSE(p().DocumentOpen());
    const std::vector<Operation> starts = RowStarts(c.isRow);
    ASSERT_EQ(starts.size(), 2500u);
    EXPECT_EQ(starts.back().text, c.last);
    EXPECT_EQ(starts.back().page, p().Log().back().page) << "the last row on the last page";
  }
  library::SetJournalConditionSource(nullptr);
}

// A recordset table of more than 2,000 lines prints every record in order,
// each whole on one page, the last one on the last page under the table's
// closing rule; nothing is shown.
TEST_F(EveryRowTest, ATablePastTwoThousandLinesPrintsEveryRecord) {
  QTemporaryDir dir;
  db::Database db = db::Database::Create(dir.filePath("t.qdx").toStdString());
  db.Execute("CREATE TABLE T (ID Counter, A Text(50), B Memo)");
  struct Case {
    const char* name;
    int records;
    std::string b;  // in a column of 50 per cent
    int lines;      // the lines each record takes
  } cases[] = {
      {"one line a record", 2500, "Иванов И. И.", 1},
      {"two lines a record", 1200, "Склад\r\nГСМ", 2},
      {"three lines a record, wrapped", 700, std::string(130, 'x'), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    db.Execute("DELETE FROM T");
    db.BeginTrans();
    for (int r = 1; r <= c.records; ++r) db.Execute("INSERT INTO T (A, B) VALUES (?, ?)", {std::to_string(r), c.b});
    db.CommitTrans();
    db::Recordset rs = db.OpenRecordset("SELECT A, B FROM T ORDER BY ID");
    PrintRecordsetTable(QStringLiteral("Ключи прибора"), rs, std::vector<std::uint8_t>{50, 50});
    EXPECT_EQ(BoxTexts(boxes_), std::vector<std::string>{});
    EXPECT_TRUE(rs.Eof());
    const std::vector<Operation> starts = RowStarts([](const QString& t) { return t.size() > 1 && t != "|A"; });
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(c.records));
    for (int r = 1; r <= c.records; ++r)
      ASSERT_EQ(starts[static_cast<std::size_t>(r - 1)].text, "|" + QString::number(r));
    for (std::size_t r = 0; r + 1 < starts.size(); ++r)
      if (starts[r + 1].page == starts[r].page) ASSERT_EQ(starts[r + 1].y, starts[r].y + 200 * c.lines) << r;
    EXPECT_EQ(starts.back().page, p().Page()) << "the last record on the last page";
    EXPECT_GT(starts.back().page, 20);
    EXPECT_EQ(Ops(Kind::Line).back().y, starts.back().y + 200 * c.lines);
    EXPECT_EQ(p().CurrentY, starts.back().y + 200 * c.lines);
    EXPECT_EQ(p().FontSize(), 9);
    EXPECT_FALSE(p().FontBold());
    ExpectPagesWhole();
  }
  db.Close();
}

// Tables that fit the 2,000 lines the printers always had draw what they
// drew before every row was printed, to the last bit of every position
// (the digests of the surface's log were taken from those printers): a
// journal of 2,000 one-line rows and one whose rows of one, two and three
// lines end on line 2,000, a recordset table of 2,000 one-line records and
// one of 1,500 lines, each with their page breaks.
TEST_F(EveryRowTest, TablesWithinTwoThousandLinesPrintAsTheyAlwaysDid) {
  const double W = print::PrintableArea({print::kPaperA4, print::kLandscape}).width;
  const auto journal = [&](int count, bool mixed) {
    std::vector<std::vector<QString>> rows;
    for (int r = 1; r <= count; ++r) {
      const QString d = !mixed || r % 3 == 0 ? QStringLiteral("короткое")
                        : r % 3 == 1         ? QStringLiteral("aaaaaaaaaa bbbbbbbbbb")
                                             : QStringLiteral("aaaaaaaaaa bbbbbbbbbb cc\ndd");
      rows.push_back({QString::number(r), d, mixed ? QStringLiteral("Зона %1").arg(r) : QStringLiteral("x")});
    }
    PrintJournal(Table({{"N", 10}, {"Описание", 2000.0 / W * 100}, {"Зона", 30}}, rows),
                 {{"P", "Период", {"весь"}}, {"A001", "Операция", {}}});
  };
  QTemporaryDir dir;
  db::Database db = db::Database::Create(dir.filePath("t.qdx").toStdString());
  db.Execute("CREATE TABLE T (ID Counter, A Memo, B Text(255))");
  const auto table = [&](int records, int twoLinesEvery) {
    db.Execute("DELETE FROM T");
    db.BeginTrans();
    for (int i = 1; i <= records; ++i)
      db.Execute("INSERT INTO T (A, B) VALUES (?, ?)",
                 {std::to_string(i),
                  twoLinesEvery && i % twoLinesEvery == 0 ? std::string("aaaa bbbb cccc dddd") : std::string("b")});
    db.CommitTrans();
    p().CurrentY = 1000;
    db::Recordset rs = db.OpenRecordset("SELECT A, B FROM T ORDER BY ID");
    PrintRecordsetTable(QStringLiteral("Т"), rs, std::vector<std::uint8_t>{50, 10});
    p().EndDoc();
  };
  struct Case {
    const char* name;
    std::function<void()> print;
    std::string digest;
  } cases[] = {
      {"a journal of 2,000 one-line rows", [&] { journal(2000, false); },
       "d253b6fbea5d4d79b50b9cba8979570fd07fd9380a9df23eb63c7307e63a3d9d"},
      {"a journal whose rows end on line 2,000", [&] { journal(1000, true); },
       "e963ad21dd6290500844c1393fe0d19d4c05cd3a1bed303c82a63a39ec5a0ac9"},
      {"a table of 2,000 one-line records", [&] { table(2000, 0); },
       "99b9d2d5aa757ece783487c0f906066f8b2c28d068e18a696b9400ed4d5fd14b"},
      {"a table of 1,500 lines", [&] { table(1000, 2); },
       "e4120c8747ef64022e6abf915bc741df6e61a3af092646b6364b2e15ddafa6d6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.print();
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_GE(p().Log().back().page, 15);
    EXPECT_EQ(LogDigest(), c.digest);
  }
  db.Close();
}

// ------------------------------------------------------------ full panels

class FullPanelCardTest : public testing::ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    print::Printer().SetMetrics(print::FixedPitchMetrics(100, 200));
  }
  // The keys (the texts of the first column) of a keys section of the last
  // document, between its title and the next section's.
  static std::vector<QString> KeyRows(const QString& title, const QString& next) {
    std::vector<QString> keys;
    bool in = false;
    for (const Operation& op : Ops(Kind::Text)) {
      if (op.text == " - " + title + " - ") in = true;
      if (op.text == " - " + next + " - ") break;
      if (in && op.x == 0 && op.text.size() > 6 && op.text.at(5) == ' ' && op.text.mid(1, 4).toInt() > 0)
        keys.push_back(op.text);
    }
    return keys;
  }
  ui::MessageBoxScript boxes_;
};

// The card of a panel filled with every key it takes prints every key, for
// every panel type and version: its type's КОЛИЧЕСТВО_КЛЮЧЕЙ keys (2,000 on
// a type-11 panel of version 4) and, on a panel with a display unit (type
// 10), the virtual keys 256 to 511. Every fifth key is an access key on the
// panel's sixteen access points, whose list takes two lines: a full
// type-11 panel of version 4 needs 2,400 lines. The site's card then lists
// the keys of all those panels.
TEST_F(FullPanelCardTest, AFullPanelsCardPrintsEveryKeyForEveryTypeAndVersion) {
  struct Case {
    std::int32_t type;
    std::int32_t version;
    int ordinary;  // keys 1 to this
    bool virtualKeys;
  } cases[] = {
      {8, 0, 128, false},  {9, 0, 128, false},  {10, 2, 250, true},  {10, 3, 250, true},   {10, 4, 250, true},
      {11, 1, 250, false}, {11, 2, 250, false}, {11, 3, 250, false}, {11, 4, 2000, false}, {13, 0, 64, false},
      {14, 0, 64, false},  {15, 0, 64, false},  {16, 0, 64, false},  {17, 0, 0, false},
  };
  std::int32_t panel = 100;
  int siteKeys = static_cast<int>(One("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ОБЪЕКТА=1").ToLong());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " v" + std::to_string(c.version));
    ++panel;
    // The panel, its security partition and its sixteen access points.
    db().BeginTrans();
    db().Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ) VALUES (?, 1, ?, ?, ?)",
                 {panel, c.type, panel, c.version});
    for (int n = 0; n <= 16; ++n)
      db().Execute(
          "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
          "VALUES (?, 1, ?, ?, ?, ?)",
          {panel * 100 + n, panel, n == 0 ? 1 : 2, n == 0 ? 1 : n, "Раздел " + std::to_string(n)});
    std::vector<int> numbers;
    for (int k = 1; k <= c.ordinary; ++k) numbers.push_back(k);
    if (c.virtualKeys)
      for (int k = 256; k <= 511; ++k) numbers.push_back(k);
    std::int32_t key = panel * 10000;
    for (int k : numbers) {
      ++key;
      const bool access = k % 5 == 0;
      db().Execute(
          "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, КОД_ПЕРСОНАЛА) "
          "VALUES (?, 1, ?, ?, ?, 1)",
          {key, panel, access ? 3 : 2, k});
      for (int n = access ? 1 : 0; n <= (access ? 16 : 0); ++n)
        db().Execute("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (?, ?)", {panel * 100 + n, key});
    }
    db().CommitTrans();
    siteKeys += static_cast<int>(numbers.size());

    Select(model::cls::Panel, panel, c.type);
    print::ScopedPrintTarget target(print::LogOnlyTarget());
    ui::MessageBoxScript boxes;
    PrintPanelCard();
    EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{});
    const std::vector<QString> keys = KeyRows(QStringLiteral("Ключи прибора"), QStringLiteral("Выходы прибора"));
    EXPECT_EQ(keys.size(), numbers.size());
    for (std::size_t i = 0; i < std::min(keys.size(), numbers.size()); ++i)
      ASSERT_EQ(keys[i], QStringLiteral("|%1 %2")
                             .arg(numbers[i], 4, 10, QLatin1Char('0'))
                             .arg(numbers[i] % 5 == 0 ? QStringLiteral("Доступа") : QStringLiteral("Охранный")));
    // An access key's sixteen points take two lines.
    const std::vector<QString> texts = Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), QStringLiteral("|12, 13, 14, 15, 16")),
              std::count_if(numbers.begin(), numbers.end(), [](int k) { return k % 5 == 0; }));
    EXPECT_TRUE(Drew(QStringLiteral(" - Выходы прибора - ")));
  }
  Select(model::cls::Site, 1);
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  PrintObjectCard();
  EXPECT_EQ(BoxTexts(boxes_), std::vector<std::string>{});
  EXPECT_GT(siteKeys, 2000 + 250 * 6);
  EXPECT_EQ(KeyRows(QStringLiteral("Ключи объекта"), QStringLiteral("Персонал объекта")).size(),
            static_cast<std::size_t>(siteKeys));
}

}  // namespace
}  // namespace vx::reports
