// The list printer and the journal printer against the surface's log.
// Characters are 100 twips wide and lines 200 twips high at every size, so
// every position can be counted: A4 portrait is 11186 × 16118 twips of
// printable area on paper 16838 high; landscape about 16118 × 11186.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "every_length.h"
#include "failing_target.h"
#include "fixed_pitch.h"
#include "library/list_print.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "reports/list_printers.h"
#include "reports/print_failures.h"

namespace vx::reports {
namespace {

using namespace testing;  // the surface's log, the fixed-pitch printout

std::vector<QString> Texts(int page = 0) {
  std::vector<QString> texts;
  for (const Operation& op : Ops(Kind::Text, page)) texts.push_back(op.text);
  return texts;
}
std::vector<double> RuleHeights(int page = 0) {
  std::vector<double> ys;
  for (const Operation& op : Ops(Kind::Line, page)) ys.push_back(op.y);
  return ys;
}

struct Placed {
  QString text;
  double x, y;
  bool bold;
};
void ExpectPlaced(const std::vector<Operation>& ops, std::size_t from, const std::vector<Placed>& expected) {
  ASSERT_GE(ops.size(), from + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Operation& op = ops[from + i];
    EXPECT_EQ(op.text, expected[i].text) << i;
    EXPECT_DOUBLE_EQ(op.x, expected[i].x) << i << " " << op.text.toStdString();
    EXPECT_DOUBLE_EQ(op.y, expected[i].y) << i << " " << op.text.toStdString();
    EXPECT_EQ(op.bold, expected[i].bold) << i << " " << op.text.toStdString();
  }
}

// Where a test's sample PDFs go: the folder VX_PRINT_SAMPLES names
// (scripts/print-samples renders them), else `temp`.
QString SamplesFolder(const QTemporaryDir& temp) {
  const QString folder =
      qEnvironmentVariableIsSet("VX_PRINT_SAMPLES") ? qEnvironmentVariable("VX_PRINT_SAMPLES") : temp.path();
  QDir().mkpath(folder);
  return folder;
}

class ListPrintersTest : public FixedPitchTest {};

// ------------------------------------------------------------ PrintListView

TEST_F(ListPrintersTest, ListViewOf200RowsRepeatsItsHeaderUnderThePageNumber) {
  std::vector<std::vector<QString>> rows;
  for (int r = 1; r <= 200; ++r)
    rows.push_back({QString::number(r), QStringLiteral("Тревога"), QStringLiteral("Зона 1")});
  const library::ListTable list = Table({{"Дата", 20}, {"Событие", 30}, {"Зона", 50}}, rows);
  PrintListView(list, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"));
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_TRUE(p().DocumentOpen()) << "the caller ends the document";

  const double W = p().ScaleWidth();  // 11186
  const double c1 = std::nearbyint(W / 100 * 20), c2 = std::nearbyint(c1 + W / 100 * 30);
  ASSERT_EQ(c1, 2237);
  ASSERT_EQ(c2, 5593);
  // Page 1: blank, title centred on "-title-", blank, the header at 600,
  // the rows from 800 on, 73 of them before the room under a row top
  // (16118 - 15400) is less than the page's unprintable part (720).
  const std::vector<Operation> page1 = Ops(Kind::Text, 1);
  ExpectPlaced(page1, 0,
               {{" ", 0, 0, true},
                {" - ЖУРНАЛ СОБЫТИЙ ПРИБОРА - ", W / 2 - 2400 / 2, 200, true},
                {" ", 0, 400, true},
                {"| Дата", 0, 600, true},
                {"| Событие", c1, 600, true},
                {"| Зона", c2, 600, true},
                {" |", W - 100, 600, true},
                {"| 1", 0, 800, false},
                {"| Тревога", c1, 800, false},
                {"| Зона 1", c2, 800, false},
                {" |", W - 100, 800, false}});
  EXPECT_EQ(page1.size(), 7u + 73 * 4);
  EXPECT_EQ(page1.back().y, 800 + 72 * 200);
  std::vector<double> rules1 = RuleHeights(1);
  ASSERT_EQ(rules1.size(), 2u + 73);
  EXPECT_EQ(rules1[0], 600);
  EXPECT_EQ(rules1[1], 800);
  EXPECT_EQ(rules1.back(), 15400);

  // Page 2: "-2-" centred, a blank, a rule, the header again in bold, a
  // rule, then row 74 in regular type.
  const std::vector<Operation> page2 = Ops(Kind::Text, 2);
  ExpectPlaced(page2, 0,
               {{"-2-", W / 2 - 150, 0, false},
                {" ", 0, 200, false},
                {"| Дата", 0, 400, true},
                {"| Событие", c1, 400, true},
                {"| Зона", c2, 400, true},
                {" |", W - 100, 400, true},
                {"| 74", 0, 600, false}});
  EXPECT_EQ(RuleHeights(2)[0], 400);
  EXPECT_EQ(RuleHeights(2)[1], 600);
  EXPECT_EQ(Texts(3)[0], QStringLiteral("-3-"));
  EXPECT_EQ(Texts().back(), QStringLiteral(" |"));
  EXPECT_FALSE(p().FontBold());
  EXPECT_EQ(p().FontSize(), 11);
}

TEST_F(ListPrintersTest, ListViewPrintsItsHeaderAndRowsInTheListsFace) {
  // The title is printed in the face the surface has; from the header on,
  // every text is in the list's face, where the system has it.
  const QString before = QStringLiteral("DejaVu Serif"), own = QString::fromLatin1(print::kSurfaceFace);
  struct Case {
    QString face, drawn;
  } cases[] = {
      {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans Mono")},
      {QStringLiteral("Шрифт, которого нет"), own},
      {QString(), own},
  };
  std::vector<std::vector<QString>> rows;
  for (int r = 1; r <= 80; ++r) rows.push_back({QString::number(r), QStringLiteral("Тревога")});
  library::ListTable list = Table({{"Дата", 40}, {"Событие", 60}}, rows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face.toStdString());
    p().Discard();
    p().SetFontName(before);
    list.face = c.face;
    PrintListView(list, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"));
    EXPECT_TRUE(boxes_.Shown().empty());
    const std::vector<Operation> texts = Ops(Kind::Text);
    ASSERT_GT(texts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(texts[i].face, before) << texts[i].text.toStdString();
    for (std::size_t i = 3; i < texts.size(); ++i) EXPECT_EQ(texts[i].face, c.drawn) << texts[i].text.toStdString();
    EXPECT_EQ(Texts(2)[0], QStringLiteral("-2-"));
    EXPECT_EQ(Ops(Kind::Text, 2)[0].face, c.drawn);
    EXPECT_EQ(p().FontName(), c.face);
  }
}

TEST_F(ListPrintersTest, ListViewRowsLeftBarByTheirFirstTwoTexts) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, double>> columns;
    std::vector<QString> row;
    std::vector<QString> texts;  // the row's texts, closing bar included
  } cases[] = {
      {"a text", {{"A", 50}, {"B", 50}}, {"x", "y"}, {"| x", "| y", " |"}},
      {"an empty text before a sub-item keeps the bar", {{"A", 50}, {"B", 50}}, {"", "y"}, {"| ", "| y", " |"}},
      {"both empty: no bar at the left edge", {{"A", 50}, {"B", 50}}, {"", ""}, {"| ", " |"}},
      {"one column with an empty text prints its line", {{"A", 100}}, {""}, {" |"}},
  };
  for (const Case& c : cases) {
    SetUp();
    PrintListView(Table(c.columns, {c.row}), QStringLiteral("T"));
    std::vector<QString> texts;
    for (const Operation& op : Ops(Kind::Text))
      if (op.y >= 800) texts.push_back(op.text);
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_EQ(RuleHeights().back(), 1000) << c.name;
    EXPECT_TRUE(boxes_.Shown().empty()) << c.name;
  }
}

// A text with a line break prints a line for each of its lines, from its
// cell's start; the row reaches down to its tallest text, every line of it
// carries its column bars, and the next row starts under it.
TEST_F(ListPrintersTest, ListViewRowIsAsTallAsItsTextOfMostLines) {
  PrintListView(Table({{"A", 50}, {"B", 50}}, {{"x", "один\r\nдва\nтри"}, {"y", "z"}}), QStringLiteral("T"));
  EXPECT_TRUE(boxes_.Shown().empty());
  const double W = p().ScaleWidth(), c1 = std::nearbyint(W / 2);
  const std::vector<Operation> texts = Ops(Kind::Text);
  ExpectPlaced(texts, 6,
               {{"| x", 0, 800, false},
                {"| один", c1, 800, false},
                {" |", W - 100, 800, false},
                {"| ", 0, 1000, false},
                {"| два", c1, 1000, false},
                {" |", W - 100, 1000, false},
                {"| ", 0, 1200, false},
                {"| три", c1, 1200, false},
                {" |", W - 100, 1200, false},
                {"| y", 0, 1400, false},
                {"| z", c1, 1400, false},
                {" |", W - 100, 1400, false}});
  EXPECT_EQ(texts.size(), 6u + 12);
  EXPECT_EQ(RuleHeights(), (std::vector<double>{600, 800, 1400, 1600}));
}

// A row of several lines printed near the bottom of a page: every text of it
// lands on the page and at the height its line calls for. 70 one-line rows
// fill page 1 from 800 to 14800; the tall row follows them (three columns:
// its first text has `lines` lines, its second two, its third one), then a
// one-line row. A later page begins with "-n-" at 0, a blank line, the
// header at 400 and its rows from 600.
TEST_F(ListPrintersTest, ATallRowNearTheBottomPrintsWholeUnderAPageNumberAndHeader) {
  struct Part {
    int from, to;  // the row's lines on this page
    int page;
    double y;  // the top of the first of them
  };
  struct Case {
    const char* name;
    int lines;
    std::vector<Part> parts;
    int nextPage;
    double nextY;  // where the row after it stands
  } cases[] = {
      {"six lines fit in the room left", 6, {{0, 5, 1, 14800}}, 2, 600},
      {"eight lines go whole to page 2", 8, {{0, 7, 2, 600}}, 2, 2200},
      {"taller than a page: it begins page 2 and goes on under page 3's header",
       100,
       {{0, 76, 2, 600}, {77, 99, 3, 600}},
       3,
       5200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<std::vector<QString>> rows;
    for (int r = 1; r <= 70; ++r) rows.push_back({QString::number(r), QStringLiteral("-"), QStringLiteral("-")});
    QStringList tall;
    for (int k = 0; k < c.lines; ++k) tall << QStringLiteral("строка %1").arg(k);
    rows.push_back({tall.join(QLatin1Char('\n')), QStringLiteral("x\r\ny"), QStringLiteral("z")});
    rows.push_back({QStringLiteral("после"), QStringLiteral("-"), QStringLiteral("-")});
    PrintListView(Table({{"A", 40}, {"B", 30}, {"C", 30}}, rows), QStringLiteral("T"));
    EXPECT_TRUE(boxes_.Shown().empty());

    const double W = p().ScaleWidth();
    const double c1 = std::nearbyint(W * 0.4), c2 = std::nearbyint(c1 + W * 0.3);
    const std::vector<Operation> texts = Ops(Kind::Text);
    // Every text of the tall row, line by line, with its page.
    const auto line0 = std::find_if(texts.begin(), texts.end(),
                                    [](const Operation& op) { return op.text == QStringLiteral("| строка 0"); });
    ASSERT_NE(line0, texts.end());
    std::vector<Operation> row;  // the row's texts, without the page number and header above 600
    for (auto it = line0; it != texts.end() && it->text != QStringLiteral("| после"); ++it)
      if (it->page == 1 || it->y >= 600) row.push_back(*it);
    ASSERT_EQ(row.size(), 4u * c.lines);
    for (const Part& part : c.parts) {
      // A page the row goes on from closes with a rule under its last line.
      if (part.to + 1 < c.lines) {
        const std::vector<double> rules = RuleHeights(part.page);
        EXPECT_EQ(rules.back(), part.y + 200.0 * (part.to - part.from + 1));
      }
      for (int k = part.from; k <= part.to; ++k) {
        const double y = part.y + 200.0 * (k - part.from);
        const std::size_t i = 4 * static_cast<std::size_t>(k);
        const QString second = k == 0 ? "| x" : k == 1 ? "| y" : "| ";
        const QString third = k == 0 ? "| z" : "| ";
        const Placed expected[] = {{QStringLiteral("| строка %1").arg(k), 0, y, false},
                                   {second, c1, y, false},
                                   {third, c2, y, false},
                                   {" |", W - 100, y, false}};
        for (std::size_t j = 0; j < 4; ++j) {
          EXPECT_EQ(row[i + j].page, part.page) << k << " " << row[i + j].text.toStdString();
          EXPECT_EQ(row[i + j].text, expected[j].text) << k;
          EXPECT_DOUBLE_EQ(row[i + j].x, expected[j].x) << k << " " << row[i + j].text.toStdString();
          EXPECT_DOUBLE_EQ(row[i + j].y, expected[j].y) << k << " " << row[i + j].text.toStdString();
        }
      }
    }
    // The row after it, and a rule under the tall row's last line.
    const auto next = std::find_if(texts.begin(), texts.end(),
                                   [](const Operation& op) { return op.text == QStringLiteral("| после"); });
    ASSERT_NE(next, texts.end());
    EXPECT_EQ(next->page, c.nextPage);
    EXPECT_EQ(next->y, c.nextY);
    const std::vector<double> rules = RuleHeights(c.nextPage);
    EXPECT_NE(std::find(rules.begin(), rules.end(), c.nextY), rules.end());
    // Every page after the first begins with its number and the header; no
    // text passes the bottom of the printable area.
    const int pages = p().Page();
    EXPECT_EQ(pages, c.nextPage);
    for (int page = 2; page <= pages; ++page) {
      const std::vector<Operation> on = Ops(Kind::Text, page);
      ExpectPlaced(on, 0,
                   {{QStringLiteral("-%1-").arg(page), W / 2 - 150, 0, false},
                    {" ", 0, 200, false},
                    {"| A", 0, 400, true},
                    {"| B", c1, 400, true},
                    {"| C", c2, 400, true},
                    {" |", W - 100, 400, true}});
    }
    for (const Operation& op : texts) EXPECT_LE(op.y + 200, p().ScaleHeight()) << op.text.toStdString();
  }
}

// A column the list hides (no width: a type-17 panel's event log hides its
// partition and key columns) is not printed: neither its header nor its
// texts, and no bar of its own.
TEST_F(ListPrintersTest, ListViewLeavesOutTheColumnsTheListHides) {
  const library::ListTable list =
      Table({{"№ п/п", 7}, {"Дата   Время", 22}, {"Событие", 36}, {"Зона", 30}, {"", 0}, {"", 0}},
            {{"1", "01.02.2024 10:00:00", "Тревога", "3", "скрыто 4", "скрыто 5"}});
  PrintListView(list, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"));
  EXPECT_TRUE(boxes_.Shown().empty());
  for (const Operation& op : Ops(Kind::Text)) EXPECT_FALSE(op.text.contains("скрыто")) << op.text.toStdString();
  const std::vector<Operation> texts = Ops(Kind::Text);
  const double header = texts[3].y;
  std::vector<QString> headerTexts, rowTexts;
  for (const Operation& op : texts) {
    if (op.y == header) headerTexts.push_back(op.text);
    if (op.y == header + 200 * 2) rowTexts.push_back(op.text);  // the header takes two lines
  }
  EXPECT_EQ(headerTexts, (std::vector<QString>{"| № ", "| Дата   Время", "| Событие", "| Зона", " |"}));
  EXPECT_EQ(rowTexts.size(), 5u) << "four columns and the closing bar";
}

// Texts wrap inside their columns, at blanks (a word wider than its column
// inside it), so that none runs into the next column's bar: the header
// "№ п/п" of a column of 7 per cent as well as the rows' texts. A row is as
// tall as its text of most lines; every line carries every bar.
TEST_F(ListPrintersTest, ListViewWrapsTextsWithinTheirColumns) {
  const library::ListTable list =
      Table({{"№ п/п", 7}, {"Дата   Время", 22}, {"Событие", 17}, {"Раздел", 17}, {"Зона", 17}, {"Ключ", 20}},
            {{"1", "01.02.2024 10:00:00", "Взятие под охрану раздела пользователем", "Раздел 12 Склад ГСМ", "Зона 5",
              "Ключ 0017 Петров С. Н."},
             {"2", "01.02.2024 10:05:00", "Тревога", "12", "5", ""}});
  PrintListView(list, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"));
  EXPECT_TRUE(boxes_.Shown().empty());
  const double W = p().ScaleWidth();
  std::vector<double> starts = {0};
  for (const library::ListColumn& c : list.columns) starts.push_back(std::nearbyint(starts.back() + W / 100 * c.width));
  // Each cell's text ends before the next column's bar (the last column's
  // before the closing bar), with a blank's room between.
  const std::vector<Operation> texts = Ops(Kind::Text);
  const double header = texts[3].y;
  for (const Operation& op : texts) {
    if (op.y < header || op.text == " |") continue;
    const auto column = std::find(starts.begin(), starts.end(), op.x);
    ASSERT_NE(column, starts.end()) << op.text.toStdString();
    const std::size_t c = static_cast<std::size_t>(column - starts.begin());
    ASSERT_LT(c, list.columns.size()) << op.text.toStdString();
    const double bar = c + 1 < list.columns.size() ? starts[c + 1] - 100 : W - 100;
    EXPECT_LE(op.x + 100.0 * op.text.size(), bar) << op.text.toStdString();
    EXPECT_TRUE(op.text.startsWith("| ")) << op.text.toStdString();
  }
  // The header wraps "№ п/п" under itself: two lines, then the rows.
  std::vector<QString> first;
  for (const Operation& op : texts)
    if (op.x == 0 && op.y >= header && op.y < header + 400) first.push_back(op.text);
  EXPECT_EQ(first, (std::vector<QString>{"| № ", "| п/п"}));
  // Row 1 takes as many lines as its event text, which its lines hold
  // whole; row 2 follows it.
  const auto row2 = std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "| 2"; });
  ASSERT_NE(row2, texts.end());
  QString event;
  int eventLines = 0;
  for (const Operation& op : texts)
    if (op.x == starts[2] && op.y >= header + 400 && op.y < row2->y) {
      event += op.text.mid(2);
      ++eventLines;
    }
  EXPECT_EQ(event, list.rows[0][2]);
  EXPECT_EQ(eventLines, 3);
  EXPECT_EQ(row2->y, header + 400 + 200.0 * eventLines);
}

TEST_F(ListPrintersTest, ListViewFailureStopsTheTableAndIsPassedOn) {
  auto fault = std::make_shared<testing::PrinterFault>();
  fault->failOnText = QStringLiteral("| 2");
  print::ScopedPrintTarget failing{testing::FailingTarget(fault)};
  try {
    PrintListView(Table({{"A", 100}}, {{"1"}, {"2"}, {"3"}}), QStringLiteral("T"));
    ADD_FAILURE() << "the table went on";
  } catch (const print::PrintError& e) {
    EXPECT_EQ(e.Number(), print::kPrinterError);
  }
  EXPECT_TRUE(boxes_.Shown().empty()) << "the printout it is part of shows it";
  EXPECT_EQ(Texts().back(), QStringLiteral(" |")) << "row 1's closing bar is the last thing drawn";
  for (const QString& t : Texts()) EXPECT_NE(t, QStringLiteral("| 3"));
}

TEST_F(ListPrintersTest, ListDocumentChecksTheReadinessAndEndsTheDocument) {
  const library::ListTable list = Table({{"A", 100}}, {{"1"}});
  {
    print::ScopedPrintTarget offline{print::LogOnlyTarget(print::PrinterStatus::NoDefaultPrinter)};
    const int ended = p().EndedDocuments();
    PrintListDocument(list, QStringLiteral("T"));
    EXPECT_EQ(p().EndedDocuments(), ended);
    EXPECT_FALSE(p().DocumentOpen());
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, kPrinterNotReadyText);
  }
  const int ended = p().EndedDocuments();
  PrintListDocument(list, QStringLiteral("T"));
  EXPECT_EQ(p().EndedDocuments(), ended + 1);
  EXPECT_FALSE(p().DocumentOpen());
  EXPECT_EQ(Texts()[3], QStringLiteral("| A"));
}

// ------------------------------------------------------------ PrintJournal

TEST(WrapJournalCell, CutsAtBlanksAndClipsWhatCannotFit) {
  const auto pitch = [](const QString& s) { return 100.0 * s.size(); };
  struct Case {
    const char* name;
    QString text;
    double column;
    std::vector<QString> lines;
  } cases[] = {
      {"fits", "abcd", 400, {"abcd"}},
      {"cut at the last blank, the blank stays up", "ab cd ef", 550, {"ab ", "cd ef"}},
      {"a word wider than the column is cut inside", "abcdefg", 350, {"abc", "def", "g"}},
      {"a zero-width column clips the whole text", "abc", 0, {""}},
      {"a column narrower than one character clips the whole text", "abc", 100, {""}},
      {"an empty text in a zero-width column", "", 0, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapJournalCell(c.text, c.column, pitch), c.lines) << c.name;
  const std::vector<QString> many = WrapJournalCell(QStringLiteral("abcdefgh").repeated(600), 250, pitch);
  ASSERT_EQ(many.size(), 2400u) << "a cell keeps every line, however many";
  EXPECT_EQ(many.back(), "gh");
}

// A line break in a journal cell prints as one: each line of the text
// begins a line of the column and wraps on its own; a text without one is
// cut as before.
TEST(WrapJournalCell, ALineBreakBeginsALineOfTheColumn) {
  const auto pitch = [](const QString& s) { return 100.0 * s.size(); };
  struct Case {
    const char* name;
    QString text;
    double column;
    std::vector<QString> lines;
  } cases[] = {
      {"CR LF", "06й-ЖЁЮЯ\r\n07й-ЖЁЮЯ", 5000, {"06й-ЖЁЮЯ", "07й-ЖЁЮЯ"}},
      {"LF", "06й-ЖЁЮЯ\n07й-ЖЁЮЯ", 5000, {"06й-ЖЁЮЯ", "07й-ЖЁЮЯ"}},
      {"CR alone", "06й-ЖЁЮЯ\r07й-ЖЁЮЯ", 5000, {"06й-ЖЁЮЯ", "07й-ЖЁЮЯ"}},
      {"an empty line between", "a\r\n\r\nb", 5000, {"a", "", "b"}},
      {"a break at the end gives an empty line", "abc\n", 5000, {"abc", ""}},
      {"each line wraps on its own", "ab cd ef\nxy", 550, {"ab ", "cd ef", "xy"}},
      {"a zero-width column clips every line", "abc\r\ndef", 0, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapJournalCell(c.text, c.column, pitch), c.lines) << c.name;
}

// The pieces found by halving are those of trying every length from the
// whole text down, for texts of characters of different widths, blanks and
// characters of two UTF-16 units, in columns from none to wider than all.
TEST(WrapJournalCell, CutsWhereTryingEveryLengthCuts) {
  const auto width = [](const QString& s) {
    double w = 0;
    for (QChar c : s)
      w += c == QLatin1Char(' ') ? 40 : c.isLowSurrogate() ? 0 : c.isHighSurrogate() ? 170 : 60 + 7 * (c.unicode() % 9);
    return w;
  };
  const auto everyLength = [&](QString text, double column) {
    std::vector<QString> lines;
    while (true) {
      if (width(text) <= column) {
        lines.push_back(text);
        break;
      }
      const qsizetype piece = testing::EveryLengthPiece(text, column, width);
      if (piece == 0) break;
      lines.push_back(text.left(piece));
      text = text.mid(piece);
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
  };
  const QString texts[] = {
      QStringLiteral("Изменение параметров прибора 0001 на объекте Склад"),
      QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
      QString::fromUtf8("\xF0\x9F\x94\x91 ключ \xF0\x9F\x94\x91\xF0\x9F\x94\x91 a b  c"),
      QStringLiteral("  "),
      QString(),
  };
  for (const QString& text : texts)
    for (double column : {-5.0, 0.0, 30.0, 59.0, 61.0, 100.0, 250.0, 777.0, 5000.0})
      EXPECT_EQ(WrapJournalCell(text, column, width), everyLength(text, column))
          << text.toStdString() << " in " << column;
}

class JournalPrinterTest : public ListPrintersTest {};

TEST_F(JournalPrinterTest, EmptyListGivesTitleConditionsAndTheHeaderClosed) {
  const int ended = p().EndedDocuments();
  PrintJournal(Table({{"Дата", 30}, {"Описание", 70}}, {}), {});
  EXPECT_EQ(p().EndedDocuments(), ended + 1);
  EXPECT_EQ(p().Orientation(), print::kLandscape);
  EXPECT_EQ(p().DrawWidth(), 2);
  const double W = p().ScaleWidth();
  const double c1 = std::nearbyint(W * 0.3), c2 = std::nearbyint(c1 + W * 0.7);
  const std::vector<Operation> texts = Ops(Kind::Text);
  // The title's start is measured in the font before its own (the measures
  // do not depend on the size here, only its 21 characters count).
  ExpectPlaced(texts, 0,
               {{"Журнал администратора", W / 2 - 1050, 0, true},
                {" ", 0, 200, true},
                {" ", 0, 400, false},
                {"Дата|", 0, 600, true},
                {"Описание|", c1, 600, true},
                {"|", c2, 600, false},
                {"|", std::nearbyint(c2 + W * 0.3), 600, false},
                {"|", W - 100, 600, false}});
  EXPECT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0].size, 18);
  EXPECT_EQ(texts[3].size, 8);
  EXPECT_EQ(RuleHeights(), (std::vector<double>{400, 600, 800, 800}));
  EXPECT_EQ(p().FontSize(), 8);
  EXPECT_FALSE(p().FontBold());
}

TEST_F(JournalPrinterTest, ConditionRowsPrintByTheLengthOfTheirKey) {
  const std::vector<library::ConditionRow> conditions = {
      {"P", "Период", {"01.01.2026 - 31.01.2026"}},
      {"X", "скрыт", {"только значение"}},
      {"A001", "Операции", {"Изменение", "", "1"}},
      {"A002", "Объекты", {"не печатается", "", "0"}},
      {"B001001", "Строка", {"первая", "вторая"}},
      {"B001002", "Строка без подпунктов", {}},
      {"AB", "ключ из двух", {"нет"}},
  };
  PrintJournal(Table({{"Дата", 100}}, {}), conditions);
  const double W = p().ScaleWidth();
  const std::vector<Operation> texts = Ops(Kind::Text);
  ExpectPlaced(texts, 3,
               {{"Период :", W * 0.005, 600, true},
                {"01.01.2026 - 31.01.2026", W * 0.2, 600, false},
                {"только значение", W * 0.2, 800, false},
                {"Изменение", W * 0.2, 800, false},
                {"вторая", W * 0.2, 1000, false},
                {"Дата|", 0, 1200, false}});
}

// A row that wraps into more lines than the page has room left for goes
// whole to the next page, which repeats no header.
TEST_F(JournalPrinterTest, LongDescriptionWrapsAndGoesWholeToTheNextPage) {
  // 50 one-line rows fill lines 1 to 50 (800 to 10600); row 51's description
  // takes four lines, and its last would stand past 11186 - 250.
  std::vector<std::vector<QString>> rows;
  for (int r = 1; r <= 50; ++r) rows.push_back({QString::number(r), QStringLiteral("ok")});
  const QString description = QStringLiteral("aaaaaaaa bbbbbbbb cccccccc dddddddd");
  rows.push_back({QStringLiteral("51"), description});
  const library::ListTable list = Table({{"N", 10}, {"Описание", 6}}, rows);
  PrintJournal(list, {});
  const double W = p().ScaleWidth();
  // The description's column starts at x1 and is 967 wide: nine characters are too wide.
  const double x1 = std::nearbyint(W * 0.1);
  const std::vector<Operation> page1 = Ops(Kind::Text, 1);
  ExpectPlaced(page1, page1.size() - 3,
               {{"50|", 0, 10600, false}, {"ok|", x1, 10600, false}, {"|", W - 100, 10600, false}});
  EXPECT_EQ(RuleHeights(1).back(), 10800) << "the rule that closes the page, under row 50";
  const std::vector<Operation> page2 = Ops(Kind::Text, 2);
  ExpectPlaced(page2, 0,
               {{"51|", 0, 250, false},
                {"aaaaaaaa |", x1, 250, false},
                {"|", W - 100, 250, false},
                {"|", 0, 450, false},
                {"bbbbbbbb |", x1, 450, false},
                {"|", W - 100, 450, false},
                {"|", 0, 650, false},
                {"cccccccc |", x1, 650, false},
                {"|", W - 100, 650, false},
                {"|", 0, 850, false},
                {"dddddddd|", x1, 850, false},
                {"|", W - 100, 850, false}});
  EXPECT_EQ(page2.size(), 12u) << "no header on the new page";
  EXPECT_EQ(RuleHeights(2), (std::vector<double>{250, 1050}));
}

// A row of several lines printed near the bottom of a page: every text of it
// lands on the page and at the height its line calls for. Lines stand 200
// apart from 800 (line 1) and a page's lines from 250; a line may stand no
// lower than 11186 - 250. `before` one-line rows come first, then the tall
// row (its description of `lines` lines, its site of two), then a one-line
// row; `conditions` condition lines push the header down first.
TEST_F(JournalPrinterTest, ATallRowNearTheBottomPrintsWholeOnOnePage) {
  struct Part {
    int from, to, page;
    double y;
  };
  struct Case {
    const char* name;
    int conditions, before, lines;
    std::vector<Part> parts;
    int nextPage;
    double nextY;
  } cases[] = {
      {"two lines fit in the room left", 0, 49, 2, {{0, 1, 1, 10600}}, 2, 250},
      {"three lines go whole to page 2", 0, 49, 3, {{0, 2, 2, 250}}, 2, 850},
      {"taller than a page: it begins page 2 and goes on on page 3",
       0,
       49,
       60,
       {{0, 53, 2, 250}, {54, 59, 3, 250}},
       3,
       1450},
      // 48 conditions end at 10200, where the header stands; its first row
      // (four lines from 10400) would pass the bottom, so both go over.
      {"the first row takes its header along", 48, 0, 4, {{0, 3, 2, 450}}, 2, 1250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<std::vector<QString>> rows;
    for (int r = 1; r <= c.before; ++r) rows.push_back({QString::number(r), QStringLiteral("ok"), QStringLiteral("-")});
    QStringList tall;
    for (int k = 0; k < c.lines; ++k) tall << QStringLiteral("строка %1").arg(k);
    rows.push_back({QStringLiteral("T"), tall.join(QLatin1Char('\n')), QStringLiteral("x\r\ny")});
    rows.push_back({QStringLiteral("после"), QStringLiteral("ok"), QStringLiteral("-")});
    std::vector<library::ConditionRow> conditions;
    for (int r = 0; r < c.conditions; ++r)
      conditions.push_back(
          {QStringLiteral("B001%1").arg(r, 3, 10, QLatin1Char('0')), "Объект", {"", QString::number(r)}});
    PrintJournal(Table({{"N", 10}, {"Описание", 60}, {"Объект", 30}}, rows), conditions);

    const double W = p().ScaleWidth();
    const double c1 = std::nearbyint(W * 0.1), c2 = std::nearbyint(c1 + W * 0.6);
    const std::vector<Operation> texts = Ops(Kind::Text);
    const auto first = std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "T|"; });
    const auto next = std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "после|"; });
    ASSERT_NE(first, texts.end());
    ASSERT_NE(next, texts.end());
    const std::vector<Operation> row(first, next);
    ASSERT_EQ(row.size(), 4u * c.lines);
    for (const Part& part : c.parts) {
      // Each page holds its lines between a rule at its top (250 on a later
      // page) and a rule under the last of them.
      const std::vector<double> rules = RuleHeights(part.page);
      const double under = part.y + 200.0 * (part.to - part.from + 1);
      EXPECT_NE(std::find(rules.begin(), rules.end(), under), rules.end()) << part.page;
      for (int k = part.from; k <= part.to; ++k) {
        const double y = part.y + 200.0 * (k - part.from);
        const std::size_t i = 4 * static_cast<std::size_t>(k);
        const Placed expected[] = {{k == 0 ? "T|" : "|", 0, y, false},
                                   {QStringLiteral("строка %1|").arg(k), c1, y, false},
                                   {k == 0   ? "x|"
                                    : k == 1 ? "y|"
                                             : "|",
                                    c2, y, false},
                                   {"|", W - 100, y, false}};
        for (std::size_t j = 0; j < 4; ++j) {
          EXPECT_EQ(row[i + j].page, part.page) << k << " " << row[i + j].text.toStdString();
          EXPECT_EQ(row[i + j].text, expected[j].text) << k;
          EXPECT_DOUBLE_EQ(row[i + j].x, expected[j].x) << k << " " << row[i + j].text.toStdString();
          EXPECT_DOUBLE_EQ(row[i + j].y, expected[j].y) << k << " " << row[i + j].text.toStdString();
        }
      }
    }
    EXPECT_EQ(next->page, c.nextPage);
    EXPECT_EQ(next->y, c.nextY);
    EXPECT_EQ(p().Log().back().page, c.nextPage);
    // The header stands once, right above the first row's line 1.
    const auto header = std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "N|"; });
    ASSERT_NE(header, texts.end());
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "N|"; }), 1);
    const Operation& line1 =
        c.before > 0 ? *std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "1|"; })
                     : *first;
    EXPECT_EQ(header->page, line1.page);
    EXPECT_EQ(header->y + 200, line1.y);
    for (const Operation& op : texts) EXPECT_LE(op.y + 200, p().ScaleHeight()) << op.text.toStdString();
  }
}

// A description of several lines (CR LF or LF between them) prints each on
// a line of its own in its column; the row's rule goes under its last line,
// and a one-line row beside it prints as it always has.
TEST_F(JournalPrinterTest, AMultiLineDescriptionPrintsItsLinesOneUnderAnother) {
  PrintJournal(Table({{"N", 10}, {"Описание", 90}},
                     {{"1", "06й-ЖЁЮЯ\r\n07й-ЖЁЮЯ"}, {"2", "одна строка"}, {"3", "первая\nвторая\nтретья"}}),
               {});
  const double W = p().ScaleWidth();
  const double x1 = std::nearbyint(W * 0.1), bar = W - 100;
  const std::vector<Operation> texts = Ops(Kind::Text);
  ASSERT_EQ(texts.size(), 8u + 6 * 3);
  // Line 1 at 800, one line (200) each after it.
  ExpectPlaced(texts, 8,
               {{"1|", 0, 800, false},
                {"06й-ЖЁЮЯ|", x1, 800, false},
                {"|", bar, 800, false},
                {"|", 0, 1000, false},
                {"07й-ЖЁЮЯ|", x1, 1000, false},
                {"|", bar, 1000, false},
                {"2|", 0, 1200, false},
                {"одна строка|", x1, 1200, false},
                {"|", bar, 1200, false},
                {"3|", 0, 1400, false},
                {"первая|", x1, 1400, false},
                {"|", bar, 1400, false},
                {"|", 0, 1600, false},
                {"вторая|", x1, 1600, false},
                {"|", bar, 1600, false},
                {"|", 0, 1800, false},
                {"третья|", x1, 1800, false},
                {"|", bar, 1800, false}});
  EXPECT_EQ(RuleHeights(), (std::vector<double>{400, 600, 800, 1200, 1400, 2000}));
}

// The hourglass shows from the journal printout's first output to the end
// of its document, and the pointer comes back when it returns.
TEST_F(JournalPrinterTest, TheHourglassShowsWhileTheJournalPrints) {
  struct Seen {
    std::vector<Qt::CursorShape> texts;  // the pointer over the program as each text was drawn
    std::optional<Qt::CursorShape> atEnd;
  };
  class Sink final : public print::DocumentSink {
   public:
    explicit Sink(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}
    void Text(double, double, const QString&, double, bool, const QString&) override {
      seen_->texts.push_back(Pointer());
    }
    void Line(double, double, double, double, int) override {}
    void NewPage(const print::PageSetup&) override {}
    void End() override { seen_->atEnd = Pointer(); }
    void Discard() override {}

   private:
    static Qt::CursorShape Pointer() {
      const QCursor* cursor = QApplication::overrideCursor();
      return cursor ? cursor->shape() : Qt::ArrowCursor;
    }
    std::shared_ptr<Seen> seen_;
  };
  auto seen = std::make_shared<Seen>();
  print::ScopedPrintTarget watching{{.probe = [] { return print::PrinterStatus::Ready; },
                                     .open = [seen](const print::PageSetup&) -> std::unique_ptr<print::DocumentSink> {
                                       return std::make_unique<Sink>(seen);
                                     }}};
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  PrintJournal(Table({{"Дата", 30}, {"Описание", 70}}, {{"15.03.2015", "Тревога"}, {"16.03.2015", "Норма"}}), {});
  ASSERT_FALSE(seen->texts.empty());
  for (Qt::CursorShape shape : seen->texts) EXPECT_EQ(shape, Qt::WaitCursor);
  EXPECT_EQ(seen->atEnd, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(JournalPrinterTest, ZeroWidthColumnEndsAndPrintsItsCellEmpty) {
  PrintJournal(Table({{"Код", 0}, {"Описание", 100}}, {{"123", "текст"}}), {});
  const std::vector<QString> texts = Texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[texts.size() - 3], QStringLiteral("|"));
  EXPECT_EQ(texts[texts.size() - 2], QStringLiteral("текст|"));
  EXPECT_EQ(RuleHeights().back(), 1000);
}

TEST_F(JournalPrinterTest, RegisteredPrintersReachTheListViewOfAWindow) {
  RegisterListPrinters();
  ui::ListView list;
  list.AddColumn(QStringLiteral("Дата"), 40);
  list.AddColumn(QStringLiteral("Событие"), 60);
  list.AddItems({{"15.03.2015", "Тревога"}});
  library::SetJournalConditionSource([] { return std::vector<library::ConditionRow>{{"P", "Период", {"весь"}}}; });
  library::PrintJournalList(list);
  const std::vector<QString> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Период :")), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Тревога|")), texts.end());
  library::SetJournalConditionSource(nullptr);

  library::PrintListDocument(list, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"));
  EXPECT_FALSE(p().DocumentOpen());
  EXPECT_EQ(Texts()[1], QStringLiteral(" - ЖУРНАЛ СОБЫТИЙ ПРИБОРА - "));
  EXPECT_EQ(Texts()[6], QStringLiteral("| 15.03.2015"));
}

// A 200-row list with a row of six lines that reaches past page 1's bottom,
// and a journal whose long description wraps and goes whole to the next
// page, printed to PDF with the real font. With VX_PRINT_SAMPLES set to a
// folder, the PDFs stay there (scripts/print-samples renders them).
TEST_F(ListPrintersTest, ListAndJournalPrintToPdf) {
  p().SetMetrics({});
  QTemporaryDir temp;
  const QString folder = SamplesFolder(temp);
  std::vector<std::vector<QString>> rows;
  for (int r = 1; r <= 200; ++r)
    rows.push_back({QStringLiteral("15.03.2015 09:%1:30").arg(r % 60, 2, 10, QLatin1Char('0')),
                    QStringLiteral("Тревога зоны"), QStringLiteral("%1 Шлейф").arg(r, 3, 10, QLatin1Char('0')),
                    QStringLiteral("0001 Склад")});
  // Row 54 of six lines reaches past page 1's bottom: it prints whole on
  // page 2, under the page number and the header.
  rows[53][1] = QStringLiteral("Тревога: вход 1\r\nвход 2\r\nвход 3\r\nвход 4\r\nвход 5\r\nвход 6");
  rows[53][3] = QStringLiteral("0001 Склад\nСклад ГСМ");
  const library::ListTable list = Table({{"Время", 25}, {"Событие", 25}, {"Зона", 25}, {"Объект", 25}}, rows);
  {
    const QString path = QDir(folder).filePath(QStringLiteral("list-view.pdf"));
    QFile::remove(path);
    print::ScopedPrintTarget target(print::PdfTarget(path));
    PrintListDocument(list, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(Texts(2)[0], QStringLiteral("-2-"));
    std::vector<Operation> tall;
    for (const Operation& op : Ops(Kind::Text))
      if (op.text.contains(QStringLiteral("вход"))) tall.push_back(op);
    ASSERT_EQ(tall.size(), 6u);
    for (const Operation& op : tall) EXPECT_EQ(op.page, 2) << op.text.toStdString();
    EXPECT_EQ(Texts(2)[2], QStringLiteral("| Время"));
    EXPECT_EQ(Ops(Kind::Text, 1).back().text, QStringLiteral(" |"));
  }
  std::vector<std::vector<QString>> journal(rows.begin(), rows.begin() + 47);
  journal.push_back({QStringLiteral("15.03.2015 10:00:00"),
                     QStringLiteral("Изменение настроек прибора: номер, описание, разделы, зоны, ключи и выходы "
                                    "переписаны администратором после ремонта шлейфа на складе"),
                     QStringLiteral("012 Шлейф"), QStringLiteral("0001 Склад")});
  journal.push_back({QStringLiteral("15.03.2015 10:05:00"), QStringLiteral("Ключи:\r\n06й-ЖЁЮЯ\r\n07й-ЖЁЮЯ"),
                     QStringLiteral("012 Шлейф"), QStringLiteral("0001 Склад\nСклад ГСМ")});
  const library::ListTable journalList = Table({{"Время", 20}, {"Событие", 12}, {"Зона", 20}, {"Объект", 20}}, journal);
  const QString path = QDir(folder).filePath(QStringLiteral("journal.pdf"));
  QFile::remove(path);
  print::ScopedPrintTarget target(print::PdfTarget(path));
  PrintJournal(journalList, {{"A001", "Операция", {}}, {"B001001", "Изменение", {}}});
  EXPECT_TRUE(QFile::exists(path));
  const std::vector<QString> page2 = Texts(2);
  ASSERT_FALSE(page2.empty());
  EXPECT_EQ(page2[0], QStringLiteral("15.03.2015 10:00:00|")) << "the wrapped row begins page 2";
  EXPECT_EQ(Texts(1).back(), QStringLiteral("|"));
  EXPECT_TRUE(boxes_.Shown().empty());
}

// The event-log window's printout of a type-11 and a type-17 panel's log
// (the columns as the window sets them for the type), in the surface's own
// font, to PDF: every text stands inside its column, before the next bar,
// and the columns the window hides print nothing. With VX_PRINT_SAMPLES set
// to a folder, the PDFs stay there (scripts/print-samples renders them).
TEST_F(ListPrintersTest, EventLogPrintoutsKeepTheirTextsInsideTheirColumns) {
  p().SetMetrics({});
  QTemporaryDir temp;
  const QString folder = SamplesFolder(temp);
  struct Case {
    const char* file;
    std::vector<std::pair<QString, double>> columns;
  } cases[] = {
      {"event-log-11.pdf",
       {{"№ п/п", 7}, {"Дата   Время", 22}, {"Событие", 17}, {"Раздел", 17}, {"Зона", 17}, {"Ключ", 17}}},
      {"event-log-17.pdf", {{"№ п/п", 7}, {"Дата   Время", 22}, {"Событие", 36}, {"Зона", 30}, {"", 0}, {"", 0}}},
  };
  std::vector<std::vector<QString>> rows;
  for (int r = 1; r <= 120; ++r)
    rows.push_back({QString::number(r), QStringLiteral("15.03.2015 09:%1:30").arg(r % 60, 2, 10, QLatin1Char('0')),
                    r % 3 ? QStringLiteral("Тревога зоны") : QStringLiteral("Снятие с охраны раздела пользователем"),
                    QStringLiteral("Раздел %1 Склад горюче-смазочных материалов").arg(r % 7),
                    QStringLiteral("Зона %1 Окно второго этажа").arg(r % 24),
                    QStringLiteral("Ключ %1 Петров С. Н.").arg(r, 4, 10, QLatin1Char('0'))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const library::ListTable list = Table(c.columns, rows);
    const QString path = QDir(folder).filePath(QString::fromLatin1(c.file));
    QFile::remove(path);
    print::ScopedPrintTarget target(print::PdfTarget(path));
    PrintListDocument(list, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"));
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_TRUE(QFile::exists(path));
    const double W = p().ScaleWidth();
    std::vector<double> starts = {0};
    for (const library::ListColumn& column : list.columns)
      starts.push_back(std::nearbyint(starts.back() + W / 100 * column.width));
    const std::vector<Operation> texts = Ops(Kind::Text);
    int cells = 0;
    for (const Operation& op : texts) {
      if (!op.text.startsWith("| ")) continue;
      // The column the cell starts: the last of those starting there (a
      // hidden column starts where the next one does).
      std::size_t c = list.columns.size();
      for (std::size_t k = 0; k < list.columns.size(); ++k)
        if (starts[k] == op.x && list.columns[k].width > 0) c = k;
      ASSERT_LT(c, list.columns.size()) << op.text.toStdString();
      std::size_t next = c + 1;
      while (next < list.columns.size() && list.columns[next].width == 0) ++next;
      const double bar = next < list.columns.size() ? starts[next] : W - 100;
      p().SetFontSize(op.size);
      p().SetFontBold(op.bold);
      EXPECT_LT(op.x + p().TextWidth(op.text), bar) << op.text.toStdString() << " on page " << op.page;
      ++cells;
    }
    EXPECT_GT(cells, 120 * 4);
    for (const Operation& op : texts) EXPECT_LE(op.y + p().TextHeight(), p().ScaleHeight()) << op.text.toStdString();
  }
}

}  // namespace
}  // namespace vx::reports
