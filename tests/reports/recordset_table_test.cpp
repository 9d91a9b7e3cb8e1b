// The recordset table printer against the surface's log: wrapping, rules,
// page breaks and the failures it reports itself. Characters are 100 twips
// wide and lines 200 twips high, so every position can be counted.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "every_length.h"
#include "failing_target.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/message_box.h"
#include "reports/print_failures.h"
#include "reports/recordset_table.h"

namespace vx::reports {
namespace {

using Kind = print::Operation::Kind;
using print::Operation;

std::function<double(const QString&)> Pitch100() {
  return [](const QString& s) { return 100.0 * s.size(); };
}

TEST(SplitCellText, CutsAtTheLastBlankOfTheLongestNarrowerStart) {
  struct Case {
    const char* name;
    QString text;
    double column;
    std::vector<QString> lines;
  } cases[] = {
      {"a text exactly as wide as its column stays whole", "abcd", 400, {"abcd"}},
      {"an empty text is one empty line", "", 0, {""}},
      {"a piece must be strictly narrower than the column", "abcdefgh", 400, {"abc", "def", "gh"}},
      {"two words: the first keeps its blank", "ab cd", 401, {"ab ", "cd"}},
      {"a word longer than the column breaks inside the word", "abcdefghij", 350, {"abc", "def", "ghi", "j"}},
      {"the rest is not trimmed", "ab  cd", 350, {"ab ", " cd"}},
      {"a blank at the very end stays", "abc ", 350, {"abc", " "}},
      {"several words", "aaaa bbbb cccc dddd eeee", 1118.55f, {"aaaa bbbb ", "cccc dddd ", "eeee"}},
      {"Cyrillic counts in characters", "Склад ГСМ", 650, {"Склад ", "ГСМ"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCellText(c.text, c.column, Pitch100()), c.lines) << c.name;
}

// A line break in a cell text prints as one: each line of the text begins a
// line of the column, and a line too wide for it wraps on its own.
TEST(SplitCellText, ALineBreakBeginsALineOfTheColumn) {
  struct Case {
    const char* name;
    QString text;
    double column;
    std::vector<QString> lines;
  } cases[] = {
      {"CR LF", "Склад\r\nГСМ", 2000, {"Склад", "ГСМ"}},
      {"LF", "Склад\nГСМ", 2000, {"Склад", "ГСМ"}},
      {"CR alone", "Склад\rГСМ", 2000, {"Склад", "ГСМ"}},
      {"an empty line between", "a\r\n\r\nb\n\nc", 2000, {"a", "", "b", "", "c"}},
      {"a break at the end gives an empty line", "abc\r\n", 2000, {"abc", ""}},
      {"each line wraps on its own", "ab cd ef\r\naaaa bbbb", 550, {"ab ", "cd ef", "aaaa ", "bbbb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCellText(c.text, c.column, Pitch100()), c.lines) << c.name;
  const std::vector<QString> many = SplitCellText(QStringLiteral("ab\n").repeated(2500), 2000, Pitch100());
  ASSERT_EQ(many.size(), 2501u) << "a cell keeps every line, however many";
  EXPECT_EQ(many[2499], "ab");
}

// A column that holds not even one character cannot be cut into lines:
// the cut fails at once, where a column one character wide takes a line a
// character.
TEST(SplitCellText, AColumnTooNarrowForOneCharacterFails) {
  EXPECT_THROW(SplitCellText("x", 0, Pitch100()), std::out_of_range);
  EXPECT_THROW(SplitCellText("abc", 100, Pitch100()), std::out_of_range);  // 100 is not < 100
  EXPECT_THROW(SplitCellText("ab\ncd", 100, Pitch100()), std::out_of_range);
  EXPECT_EQ(SplitCellText("", 0, Pitch100()), std::vector<QString>{""});
  EXPECT_EQ(SplitCellText("abcdef", 150, Pitch100()).size(), 6u);
}

// The table's cut of a cell by trying every length from the whole text
// down, as the table printer made it before; nothing when a rest has not
// one character narrower than the column (the cut would never end).
std::optional<std::vector<QString>> CutByEveryLength(const QString& text, double column,
                                                     const std::function<double(const QString&)>& width) {
  std::vector<QString> lines;
  for (QString rest : print::TextLines(text)) {
    for (;;) {
      if (width(rest) <= column) {
        lines.push_back(rest);
        break;
      }
      const qsizetype piece = testing::EveryLengthPiece(rest, column, width);
      if (piece == 0) return std::nullopt;
      lines.push_back(rest.left(piece));
      rest = rest.mid(piece);
    }
  }
  return lines;
}

// A key's partitions as its card lists them: "1, 2, …, n".
QString PartitionList(int n) {
  QStringList numbers;
  for (int i = 1; i <= n; ++i) numbers << QString::number(i);
  return numbers.join(QStringLiteral(", "));
}

// The cut gives the lines that trying every length gave, in the printer's
// own font (the cards' 9 points, regular and bold) and in a measure of
// characters of many widths, over long words, runs of blanks, Cyrillic,
// characters of two UTF-16 units, a word longer than the column, line
// breaks, a key's list of 81 partitions and nothing at all, in columns
// from none to wider than any text (the list in columns a few numbers
// wide and wider); a column too narrow for one character fails.
TEST(SplitCellText, CutsWhereTryingEveryLengthCuts) {
  const QString texts[] = {
      QString(),
      QStringLiteral(" "),
      QStringLiteral("    "),
      QStringLiteral("Окно второго этажа, северная сторона, над входом в склад ГСМ"),
      QStringLiteral("Электромагнитныйзамокдверипожарноговыходасевернойлестницы и ещё"),
      QStringLiteral("a  b   c    d     e      f       g        h"),
      QStringLiteral("Круглосуточная Температурный датчик\r\nСклад ГСМ\nПроходная"),
      QString::fromUtf8("\xF0\x9F\x94\x91 ключ \xF0\x9F\x94\x91\xF0\x9F\x94\x91 a b  c \xF0\x9F\x94\x91"),
      QStringLiteral("Ivanov Ivan Ivanovich - Начальник смены охраны объекта"),
      QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
  };
  const auto manyWidths = [](const QString& s) {
    double w = 0;
    for (QChar c : s)
      w += c == QLatin1Char(' ') ? 40 : c.isLowSurrogate() ? 0 : c.isHighSurrogate() ? 170 : 60 + 7 * (c.unicode() % 9);
    return w;
  };
  print::PrinterSurface& p = print::Printer();
  p.SetMetrics({});
  p.SetFontSize(9);
  const auto printer = [&p](const QString& s) { return p.TextWidth(s); };
  const std::vector<double> allColumns = {-5.0,  0.0,   30.0,   59.0,   61.0,   100.0,
                                          250.0, 777.0, 1000.0, 3330.0, 5000.0, 50000.0};
  const std::vector<double> keyColumns = {777.0, 1000.0, 1777.7, 3330.0, 3331.5, 5000.0};
  std::vector<std::pair<QString, const std::vector<double>*>> cases;
  for (const QString& text : texts) cases.emplace_back(text, &allColumns);
  cases.emplace_back(PartitionList(81), &keyColumns);
  for (bool bold : {false, true}) {
    p.SetFontBold(bold);
    for (const auto& [text, columns] : cases)
      for (double column : *columns) {
        for (const auto& [name, width] :
             {std::pair<const char*, std::function<double(const QString&)>>{"many widths", manyWidths},
              {"the printer's font", printer}}) {
          const std::optional<std::vector<QString>> before = CutByEveryLength(text, column, width);
          if (!before) {  // a column too narrow for one character
            EXPECT_THROW(SplitCellText(text, column, width), std::out_of_range);
            continue;
          }
          EXPECT_EQ(SplitCellText(text, column, width), *before)
              << name << (bold ? ", bold: " : ": ") << text.left(40).toStdString() << " in " << column;
        }
      }
  }
  p.SetFontBold(false);
}

// A long cell costs a few measurements a line, not one for every length of
// it: a key's 512 partitions in the keys section's column (a third of a
// portrait A4 page) in the card's font.
TEST(SplitCellText, ALongPartitionListTakesAFewMeasurementsALine) {
  print::PrinterSurface& p = print::Printer();
  p.SetMetrics({});
  p.SetPaperSize(print::kPaperA4);
  p.SetOrientation(print::kPortrait);
  p.SetFontSize(9);
  p.SetFontBold(false);
  const double column = static_cast<float>(p.ScaleWidth() * 33 / 100.0);
  long measured = 0;
  const auto width = [&](const QString& s) {
    ++measured;
    return p.TextWidth(s);
  };
  const std::vector<QString> lines = SplitCellText(PartitionList(512), column, width);
  ASSERT_GT(lines.size(), 40u);
  QString joined;
  for (const QString& line : lines) {
    EXPECT_TRUE(line.endsWith(QStringLiteral(", ")) || &line == &lines.back()) << line.toStdString();
    EXPECT_LT(p.TextWidth(line), column) << line.toStdString();
    joined += line;
  }
  EXPECT_EQ(joined, PartitionList(512));
  EXPECT_LE(measured, 6 * static_cast<long>(lines.size())) << lines.size() << " lines";
}

class RecordsetTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = db::Database::Create(dir_.filePath("t.qdx").toStdString());
    db_.Execute("CREATE TABLE T (ID Counter, A Memo, B Text(255))");  // A holds a record of a hundred lines
    p().Discard();
    p().ClearLog();
    p().SetMetrics(print::FixedPitchMetrics(100, 200));
    p().SetPaperSize(print::kPaperA4);
    p().SetOrientation(print::kPortrait);
  }
  void TearDown() override {
    p().Discard();
    p().SetMetrics({});
    db_.Close();
  }
  static print::PrinterSurface& p() { return print::Printer(); }
  void Add(const db::Value& a, const db::Value& b) { db_.Execute("INSERT INTO T (A, B) VALUES (?, ?)", {a, b}); }
  db::Recordset Records() { return db_.OpenRecordset("SELECT A, B FROM T ORDER BY ID"); }
  void PrintTable(const QString& title, std::vector<std::uint8_t> widths, double y = 1000) {
    db::Recordset rs = Records();
    p().CurrentY = y;
    PrintRecordsetTable(title, rs, widths);
  }
  static double W() { return p().ScaleWidth(); }
  static std::vector<Operation> Ops(Kind kind) {
    std::vector<Operation> ops;
    for (const Operation& op : p().Log())
      if (op.kind == kind) ops.push_back(op);
    return ops;
  }
  static std::vector<double> RuleHeights() {
    std::vector<double> ys;
    for (const Operation& op : Ops(Kind::Line)) {
      EXPECT_EQ(op.x, 0);
      EXPECT_EQ(op.x2, W());
      EXPECT_EQ(op.y, op.y2);
      ys.push_back(op.y);
    }
    return ys;
  }
  static std::vector<QString> Texts() {
    std::vector<QString> texts;
    for (const Operation& op : Ops(Kind::Text)) texts.push_back(op.text);
    return texts;
  }

  print::ScopedPrintTarget target_{print::LogOnlyTarget()};
  ui::MessageBoxScript boxes_;
  QTemporaryDir dir_;
  db::Database db_;
};

TEST_F(RecordsetTableTest, NoRecordsGiveTitleHeaderAndItsRulesOnly) {
  PrintTable("Зоны", {40, 60});
  const double c0 = std::nearbyint(static_cast<float>(W() * 40 / 100.0));
  // Line 0 goes on from where the header ended: its empty cells, each a
  // bar, stand at and beyond the header's right end.
  const double end = std::nearbyint(c0 + static_cast<float>(W() * 60 / 100.0));
  const double beyond = std::nearbyint(end + static_cast<float>(W() * 40 / 100.0));
  const std::vector<Operation> texts = Ops(Kind::Text);
  struct Expected {
    QString text;
    double x, y, size;
    bool bold;
  } expected[] = {
      {" ", 0, 1000, 12, true},
      {" - Зоны - ", W() / 2 - 300, 1200, 12, true},  // centred on "-Зоны-", six characters
      {" ", 0, 1400, 12, true},
      {"|A", 0, 1600, 9, true},
      {"|B", c0, 1600, 9, true},
      {"|", end, 1600, 9, false},  // line 0's empty cells, regular
      {"|", beyond, 1600, 9, false},
      {"|", W() - 100, 1600, 9, false},  // the header line's closing bar
  };
  ASSERT_EQ(texts.size(), std::size(expected));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, expected[i].text) << i;
    EXPECT_DOUBLE_EQ(texts[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(texts[i].y, expected[i].y) << i;
    EXPECT_EQ(texts[i].size, expected[i].size) << i;
    EXPECT_EQ(texts[i].bold, expected[i].bold) << i;
  }
  // The top rule, the rule under the header, and the end mark's rule at
  // the same height.
  EXPECT_EQ(RuleHeights(), (std::vector<double>{1600, 1800, 1800}));
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(p().CurrentY, 1800);
  EXPECT_EQ(p().FontSize(), 9);
  EXPECT_FALSE(p().FontBold());
}

TEST_F(RecordsetTableTest, AnEmptyTitleGivesOneBlankLine) {
  PrintTable("", {50, 50});
  const std::vector<QString> texts = Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], " ");
  EXPECT_EQ(texts[1], "|A");
  EXPECT_EQ(RuleHeights().front(), 1200);
}

TEST_F(RecordsetTableTest, ARecordTakesAsManyLinesAsItsLongestCellAndOneRuleFollowsIt) {
  Add("aaaa bbbb cccc dddd eeee", "b1");  // three lines in a column of 10 per cent
  Add("x", nullptr);                      // a Null cell is its bar alone
  PrintTable("", {10, 90});
  EXPECT_TRUE(boxes_.Shown().empty());
  const std::vector<QString> texts = Texts();
  // Title blank, header, line 0's two empty cells and its closing bar.
  const std::vector<QString> body(texts.begin() + 6, texts.end());
  const std::vector<QString> expected = {"|aaaa bbbb ", "|b1", "|",  //
                                         "|cccc dddd ", "|",   "|",  //
                                         "|eeee",       "|",   "|",  //
                                         "|x",          "|",   "|"};
  EXPECT_EQ(body, expected);
  // Header at 1200, line 0 ends at 1400; lines 1-3 from 1400 to 2000, line 4
  // to 2200: rules under the header, under record 1 and under record 2.
  EXPECT_EQ(RuleHeights(), (std::vector<double>{1200, 1400, 2000, 2200}));
  // Every line carries every bar at its column's start.
  const double c0 = std::nearbyint(static_cast<float>(W() * 10 / 100.0));
  for (const Operation& op : Ops(Kind::Text)) {
    if (op.y < 1400) continue;
    EXPECT_TRUE(op.x == 0 || op.x == c0 || op.x == W() - 100) << op.text.toStdString();
  }
}

TEST_F(RecordsetTableTest, ALineBreakInACellPrintsItsLinesOneUnderAnother) {
  Add("Склад\r\nГСМ", "b1");
  Add("x", "один\nдва\nтри");
  PrintTable("", {50, 50});
  EXPECT_TRUE(boxes_.Shown().empty());
  const std::vector<QString> texts = Texts();
  const std::vector<QString> body(texts.begin() + 6, texts.end());
  const std::vector<QString> expected = {"|Склад", "|b1",   "|",  //
                                         "|ГСМ",   "|",     "|",  //
                                         "|x",     "|один", "|",  //
                                         "|",      "|два",  "|",  //
                                         "|",      "|три",  "|"};
  EXPECT_EQ(body, expected);
  EXPECT_EQ(RuleHeights(), (std::vector<double>{1200, 1400, 1800, 2400}));
}

TEST_F(RecordsetTableTest, ColumnsStartAtWholeTwipsAndTheClosingBarStandsShortOfTheWidth) {
  Add("1", "2");
  PrintTable("", {33, 66});  // 99 per cent
  const double c0 = std::nearbyint(static_cast<float>(W() * 33 / 100.0));
  std::vector<double> xs;
  for (const Operation& op : Ops(Kind::Text))
    if (op.y == 1400) xs.push_back(op.x);
  EXPECT_EQ(xs, (std::vector<double>{0, c0, W() - 100}));
  EXPECT_EQ(c0, std::floor(c0));
}

TEST_F(RecordsetTableTest, ATableRunningPastTheBottomRulesBothPagesAndRepeatsNoHeader) {
  for (int i = 1; i <= 100; ++i) Add("r" + std::to_string(i), nullptr);
  PrintTable("", {50, 50}, 0);
  // Header at 200, body lines from 400, 200 each: the first row whose top
  // passes H - 250 goes to the next page.
  const double limit = p().ScaleHeight() - 250;
  const int firstOnNextPage = static_cast<int>(std::floor((limit - 400) / 200)) + 2;
  const double bottomY = 400 + 200.0 * (firstOnNextPage - 1);
  const std::vector<Operation>& log = p().Log();
  const auto page = std::find_if(log.begin(), log.end(), [](const Operation& op) { return op.kind == Kind::NewPage; });
  ASSERT_NE(page, log.end());
  ASSERT_GT(page - log.begin(), 1);
  EXPECT_EQ((page - 1)->kind, Kind::Line);
  EXPECT_EQ((page - 1)->y, bottomY);
  EXPECT_EQ((page - 1)->page, 1);
  EXPECT_EQ((page + 1)->kind, Kind::Line);
  EXPECT_EQ((page + 1)->y, 250);
  EXPECT_EQ((page + 1)->page, 2);
  EXPECT_EQ((page + 2)->text, "|r" + QString::number(firstOnNextPage));
  EXPECT_EQ((page + 2)->y, 250);
  const std::vector<QString> texts = Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), QString("|A")), 1);
  EXPECT_EQ(Ops(Kind::NewPage).size(), 1u);
  EXPECT_EQ(Texts().back(), "|");
  EXPECT_EQ(p().Page(), 2);
}

// A title whose header would stand less than 750 twips above the bottom,
// or whose first record would not fit under the header, goes to the next
// page with them: the title is never left alone at a page's foot.
TEST_F(RecordsetTableTest, ATitleGoesToTheNextPageWithItsHeaderAndFirstRecord) {
  struct Case {
    const char* name;
    QString title;
    int lines;     // of the first record
    double start;  // where the table begins
    bool moves;    // the title goes to page 2
  } cases[] = {
      {"the header would be 1 twip too low", "Т", 1, p().ScaleHeight() - 750 - 600 + 1, true},
      {"the header stands just high enough", "Т", 1, p().ScaleHeight() - 750 - 600, false},
      {"the first record would not fit under the header", "Т", 5, p().ScaleHeight() - 1800, true},
      {"an empty title's blank line goes too", "", 5, p().ScaleHeight() - 1400, true},
      {"a record taller than a page under a title at the top stays", "Т", 100, 250, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.Execute("DELETE FROM T");
    p().Discard();
    p().ClearLog();
    std::string tall;
    for (int k = 0; k < c.lines; ++k) tall += (k ? "\n" : "") + std::to_string(k);
    Add(tall, "2");
    PrintTable(c.title, {50, 50}, c.start);
    EXPECT_TRUE(boxes_.Shown().empty());
    const std::vector<Operation> texts = Ops(Kind::Text);
    ASSERT_GE(texts.size(), 4u);
    // The title's lines, the top rule, the header and the first record's
    // first line stand together, one 200-twip line under another.
    const double top = c.moves ? 250 : c.start;
    const int page = c.moves ? 2 : 1;
    std::vector<QString> expected = {" "};
    if (!c.title.isEmpty()) expected.insert(expected.end(), {" - " + c.title + " - ", " "});
    expected.insert(expected.end(), {"|A", "|B"});
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(texts[i].text, expected[i]) << i;
      EXPECT_EQ(texts[i].page, page) << texts[i].text.toStdString();
      EXPECT_DOUBLE_EQ(texts[i].y, top + 200.0 * std::min<std::size_t>(i, expected.size() - 2))
          << texts[i].text.toStdString();
    }
    const auto first = std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "|0"; });
    ASSERT_NE(first, texts.end());
    EXPECT_EQ(first->page, page);
    EXPECT_DOUBLE_EQ(first->y, top + 200.0 * (expected.size() - 1));
    const std::vector<Operation> rules = Ops(Kind::Line);
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(rules.front().page, page) << "the top rule";
    EXPECT_DOUBLE_EQ(rules.front().y, top + 200.0 * (expected.size() - 2));
  }
}

// A record of several lines printed near the bottom of a page: every text
// of it lands on the page and at the height its line calls for. The table
// starts at `start` (an empty title: one blank line, then the header, its
// line 1 400 lower); lines stand 200 apart, a later page's from 250, and no
// line lower than 16118 - 250. `before` one-line records come first, then
// the tall one (`lines` lines in column A, two in B), then a one-line one.
TEST_F(RecordsetTableTest, ATallRecordNearTheBottomPrintsWholeOnOnePage) {
  struct Part {
    int from, to, page;
    double y;
  };
  struct Case {
    const char* name;
    double start;
    int before, lines;
    std::vector<Part> parts;
    int nextPage;
    double nextY;
  } cases[] = {
      {"two lines fit in the room left", 0, 76, 2, {{0, 1, 1, 15600}}, 2, 250},
      {"three lines go whole to page 2", 0, 76, 3, {{0, 2, 2, 250}}, 2, 850},
      {"taller than a page: it begins page 2 and goes on on page 3",
       0,
       76,
       100,
       {{0, 78, 2, 250}, {79, 99, 3, 250}},
       3,
       4450},
      // The header at 15000 leaves room for it but not for its first record
      // (five lines from 15200): both go over with the title's blank line,
      // which stands at 250.
      {"the first record takes its header and title along", 14800, 0, 5, {{0, 4, 2, 650}}, 2, 1650},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.Execute("DELETE FROM T");
    p().Discard();
    db_.BeginTrans();
    for (int r = 1; r <= c.before; ++r) Add("r" + std::to_string(r), "-");
    std::string tall;
    for (int k = 0; k < c.lines; ++k) tall += (k ? "\n" : "") + std::to_string(k);
    Add(tall, "x\r\ny");
    Add("после", "-");
    db_.CommitTrans();
    PrintTable("", {50, 50}, c.start);
    EXPECT_TRUE(boxes_.Shown().empty());

    const double c0 = std::nearbyint(static_cast<float>(W() * 50 / 100.0));
    const std::vector<Operation> texts = Ops(Kind::Text);
    const auto first = std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "|0"; });
    const auto next = std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "|после"; });
    ASSERT_NE(first, texts.end());
    ASSERT_NE(next, texts.end());
    const std::vector<Operation> record(first, next);
    ASSERT_EQ(record.size(), 3u * c.lines);
    for (const Part& part : c.parts) {
      // Each page holds its lines above a rule under the last of them.
      std::vector<double> rules;
      for (const Operation& op : Ops(Kind::Line))
        if (op.page == part.page) rules.push_back(op.y);
      const double under = part.y + 200.0 * (part.to - part.from + 1);
      EXPECT_NE(std::find(rules.begin(), rules.end(), under), rules.end()) << part.page;
      for (int k = part.from; k <= part.to; ++k) {
        const double y = part.y + 200.0 * (k - part.from);
        const std::size_t i = 3 * static_cast<std::size_t>(k);
        const struct {
          QString text;
          double x;
        } expected[] = {{"|" + QString::number(k), 0}, {k == 0 ? "|x" : k == 1 ? "|y" : "|", c0}, {"|", W() - 100}};
        for (std::size_t j = 0; j < 3; ++j) {
          EXPECT_EQ(record[i + j].page, part.page) << k << " " << record[i + j].text.toStdString();
          EXPECT_EQ(record[i + j].text, expected[j].text) << k;
          EXPECT_DOUBLE_EQ(record[i + j].x, expected[j].x) << k << " " << record[i + j].text.toStdString();
          EXPECT_DOUBLE_EQ(record[i + j].y, y) << k << " " << record[i + j].text.toStdString();
        }
      }
    }
    EXPECT_EQ(next->page, c.nextPage);
    EXPECT_EQ(next->y, c.nextY);
    EXPECT_EQ(p().Page(), c.nextPage);
    // The header stands once, right above line 1.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "|A"; }), 1);
    const Operation& header =
        *std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "|A"; });
    const Operation& line1 =
        c.before > 0 ? *std::find_if(texts.begin(), texts.end(), [](const Operation& op) { return op.text == "|r1"; })
                     : *first;
    EXPECT_EQ(header.page, line1.page);
    EXPECT_EQ(header.y + 200, line1.y);
    for (const Operation& op : texts) EXPECT_LE(op.y + 200, p().ScaleHeight()) << op.text.toStdString();
  }
}

// A failure ends the table where it stands and goes to the printout the
// table is part of, which shows it once (PrintDocument): the table itself
// shows nothing.
TEST_F(RecordsetTableTest, FailuresEndTheTableWhereItStandsAndArePassedOn) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> widths;
    QString failOn;  // the text the printer fails on (empty: none)
    QString what;    // the failure passed on
    std::vector<QString> drawn;
  } cases[] = {
      {"a column too narrow for one character",
       {0, 100},
       "",
       "Индекс выходит за пределы допустимого диапазона",
       {" ", " - Т - ", " "}},
      {"fewer widths than fields", {50}, "", "Индекс выходит за пределы допустимого диапазона", {" ", " - Т - ", " "}},
      {"the printer fails on the second record",
       {50, 50},
       "|r2",
       "printer off",
       {" ", " - Т - ", " ", "|A", "|B", "|", "|", "|", "|r1", "|a", "|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.Execute("DELETE FROM T");
    Add("r1", "a");
    Add("r2", "b");
    Add("r3", "c");
    auto fault = std::make_shared<testing::PrinterFault>();
    fault->failOnText = c.failOn;
    print::ScopedPrintTarget failing(testing::FailingTarget(fault));
    p().Discard();
    try {
      PrintTable("Т", c.widths);
      ADD_FAILURE() << "the table went on";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.what.toStdString());
    }
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(Texts(), c.drawn);
  }
}

}  // namespace
}  // namespace vx::reports
