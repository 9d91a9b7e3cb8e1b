// The recordset table printer on a 2,000-row table printed into a PDF file,
// and the journal printer on a journal of 2,000 rows, each against the same
// texts written into a PDF file line by line without any layout (no
// measuring, no wrapping, no rules): what the layout costs beside the
// drawing itself. Then the journal printer on journals of 50,000 and
// 200,000 rows, every row printed, against their texts written plain: the
// printout grows with the rows as its floor does.
//
// The card table's long cells: a key's list of 256 and 512 partitions cut
// into the lines of the keys section's column (BM_CardCellWrap/numbers),
// against the same lines each measured once (BM_CardCellWrapFloor); and
// the keys section of a panel card with 64 keys in 81 partitions each
// printed into a PDF file (BM_PanelKeysTableToPdf), against its lines
// written plain (BM_PanelKeysPlainLinesToPdf). The wraps report the
// measurements they took ("measured") and the lines they gave ("lines").
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "library/list_print.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "reports/list_printers.h"
#include "reports/recordset_table.h"

namespace {

constexpr int kRows = 2000;

struct Table {
  QTemporaryDir dir;
  vx::db::Database db;
  Table() {
    db = vx::db::Database::Create(dir.filePath("t.qdx").toStdString());
    db.Execute("CREATE TABLE T (ID Counter, Номер Long, Тип Text(50), Характеристика Text(255))");
    db.BeginTrans();
    for (int i = 1; i <= kRows; ++i)
      db.Execute("INSERT INTO T (Номер, Тип, Характеристика) VALUES (?, ?, ?)",
                 {i, std::string("Охранная"), "Окно " + std::to_string(i) + " второго этажа, северная сторона"});
    db.CommitTrans();
  }
};

Table& Rows() {
  static Table table;
  return table;
}

// The records `rows` opens printed as a table into a PDF file, one document
// a run.
void TableToPdf(benchmark::State& state, const QString& path, const std::function<vx::db::Recordset()>& rows,
                const QString& title, const std::vector<std::uint8_t>& widths) {
  vx::print::ScopedPrintTarget target(vx::print::PdfTarget(path));
  for (auto _ : state) {
    vx::db::Recordset rs = rows();
    vx::reports::PrintRecordsetTable(title, rs, widths);
    vx::print::Printer().EndDoc();
  }
  state.counters["pages"] = vx::print::Printer().Log().back().page;
}

void BM_TableToPdf(benchmark::State& state) {
  TableToPdf(state, Rows().dir.filePath("table.pdf"),
             [] { return Rows().db.OpenRecordset("SELECT Номер, Тип, Характеристика FROM T ORDER BY ID"); },
             QStringLiteral("Зоны прибора"), {10, 30, 60});
}
BENCHMARK(BM_TableToPdf)->Unit(benchmark::kMillisecond);

// Lines written into a PDF file as they are, `pitch` apart, a new page when
// one reaches `bottom`: the drawing with no layout at all.
void WritePlainLines(const QString& path, double points, double pitch, double bottom,
                     const std::vector<QString>& lines) {
  QPdfWriter writer(path);
  writer.setResolution(600);
  QPainter painter(&writer);
  painter.scale(600 / 1440.0, 600 / 1440.0);
  painter.setFont(vx::print::SurfaceFont(points, false));
  double y = 200;
  for (const QString& line : lines) {
    painter.drawText(QPointF(0, y), line);
    y += pitch;
    if (y > bottom) {
      writer.newPage();
      y = 200;
    }
  }
  painter.end();
}

void BM_PlainLinesToPdf(benchmark::State& state) {
  const QString path = Rows().dir.filePath("lines.pdf");
  for (auto _ : state) {
    vx::db::Recordset rs = Rows().db.OpenRecordset("SELECT Номер, Тип, Характеристика FROM T ORDER BY ID");
    std::vector<QString> lines;
    for (; !rs.Eof(); rs.MoveNext())
      lines.push_back(QString::fromStdString(rs[0].ToText() + " " + rs[1].ToText() + " " + rs[2].ToText()));
    WritePlainLines(path, 9, 210, 16000, lines);
  }
}
BENCHMARK(BM_PlainLinesToPdf)->Unit(benchmark::kMillisecond);

// A long table: the keys section of a full panel (2,000 keys of a type-11
// panel of version 4) and a table of 50,000 records (the keys of a site of
// many panels), every record printed, against the same records written
// plain: the table grows with its records as its floor does.
constexpr int kLongRows = 50000;
struct LongTable {
  QTemporaryDir dir;
  vx::db::Database db;
  LongTable() {
    db = vx::db::Database::Create(dir.filePath("k.qdx").toStdString());
    db.Execute("CREATE TABLE TmpR (ID Counter, Ключ Text(255), Раздел Memo, Владелец Text(255))");
    db.BeginTrans();
    for (int i = 1; i <= kLongRows; ++i)
      db.Execute("INSERT INTO TmpR (Ключ, Раздел, Владелец) VALUES (?, ?, ?)",
                 {QStringLiteral("%1 Доступа").arg(i % 2000 + 1, 4, 10, QLatin1Char('0')).toStdString(),
                  std::to_string(i % 64 + 1), std::string("Иванов И. И.")});
    db.CommitTrans();
  }
  vx::db::Recordset Records(int count) {
    return db.OpenRecordset("SELECT Ключ, Раздел, Владелец FROM TmpR WHERE ID<=? ORDER BY ID", {count});
  }
};

LongTable& LongRows() {
  static LongTable table;
  return table;
}

void BM_LongTableToPdf(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TableToPdf(state, LongRows().dir.filePath("long.pdf"), [count] { return LongRows().Records(count); },
             QStringLiteral("Ключи прибора"), {33, 33, 33});
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LongTableToPdf)->Arg(2000)->Arg(kLongRows)->Unit(benchmark::kMillisecond);

void BM_LongTablePlainLinesToPdf(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const QString path = LongRows().dir.filePath("long-lines.pdf");
  for (auto _ : state) {
    vx::db::Recordset rs = LongRows().Records(count);
    std::vector<QString> lines;
    for (; !rs.Eof(); rs.MoveNext())
      lines.push_back(QString::fromStdString(rs[0].ToText() + " " + rs[1].ToText() + " " + rs[2].ToText()));
    WritePlainLines(path, 9, 210, 16000, lines);
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LongTablePlainLinesToPdf)->Arg(2000)->Arg(kLongRows)->Unit(benchmark::kMillisecond);

// The administrator journal's columns as the journal window shows them (the
// description and comment columns hidden), over `count` rows whose
// descriptions wrap and whose hidden memo is long. The numbers in the texts
// are the row's number modulo 10,000 written with four digits, so that
// every row of every journal is as long and a longer journal costs more by
// its rows alone.
const vx::library::ListTable& JournalRows(int count) {
  static std::map<int, vx::library::ListTable> lists;
  auto [it, made] = lists.try_emplace(count);
  vx::library::ListTable& t = it->second;
  if (!made) return t;
  for (const auto& [caption, width] : std::vector<std::pair<const char*, double>>{
           {"Дата/Время", 11}, {"Операция", 15}, {"Класс", 8}, {"Объект", 15}, {"Описание", 20}, {"F", 0}, {"J", 0}})
    t.columns.push_back({QString::fromUtf8(caption), width});
  t.rows.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i)
    t.rows.push_back(
        {QStringLiteral("13.12.2026 23:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
         QStringLiteral("Изменение параметров"), QStringLiteral("Зона"),
         QStringLiteral("Склад %1, прибор 0001").arg(i % 10000, 4, 10, QLatin1Char('0')),
         QStringLiteral("Зона %1 раздела 2: тип, задержка и тактика изменены").arg(i % 10000, 4, 10, QLatin1Char('0')),
         QStringLiteral("C02%1 C04%1 ").arg(i % 10000, 4, 10, QLatin1Char('0')).repeated(12), QString()});
  return t;
}

void BM_JournalToPdf(benchmark::State& state) {
  const QString path = Rows().dir.filePath("journal.pdf");
  vx::print::ScopedPrintTarget target(vx::print::PdfTarget(path));
  for (auto _ : state) {
    vx::reports::PrintJournal(JournalRows(kRows), {});
    vx::print::Printer().EndDoc();
  }
  state.counters["pages"] = vx::print::Printer().Log().back().page;
}
BENCHMARK(BM_JournalToPdf)->Unit(benchmark::kMillisecond);

// The journal's printout of a long journal: every row is printed, so the
// printout should cost what the same rows cost at 2,000, row for row, and
// its floor is its texts written plain (BM_LargeJournalPlainLinesToPdf).
// "kept_MB" is the heap the printout leaves held once its document has
// ended (the surface's log of what it drew), "ops" that log's length.
double HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

void PrintJournalToPdf(benchmark::State& state, const vx::library::ListTable& list) {
  const QString path = Rows().dir.filePath("journal-large.pdf");
  vx::print::ScopedPrintTarget target(vx::print::PdfTarget(path));
  double kept = 0;
  for (auto _ : state) {
    vx::print::Printer().ClearLog();
    const double before = HeapBytes();
    vx::reports::PrintJournal(list, {});
    vx::print::Printer().EndDoc();
    kept = HeapBytes() - before;
  }
  state.counters["rows"] = static_cast<double>(list.rows.size());
  state.counters["pages"] = vx::print::Printer().Log().back().page;
  state.counters["ops"] = static_cast<double>(vx::print::Printer().Log().size());
  state.counters["kept_MB"] = kept / 1e6;
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(list.rows.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LargeJournalToPdf(benchmark::State& state) {
  PrintJournalToPdf(state, JournalRows(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LargeJournalToPdf)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Each row's texts joined into one line, written plain.
void JournalPlainLines(benchmark::State& state, int rows) {
  const QString path = Rows().dir.filePath("journal-lines.pdf");
  for (auto _ : state) {
    std::vector<QString> lines;
    lines.reserve(static_cast<std::size_t>(rows));
    for (const std::vector<QString>& row : JournalRows(rows).rows)
      lines.push_back(row[0] + " " + row[1] + " " + row[2] + " " + row[3] + " " + row[4]);
    WritePlainLines(path, 8, 190, 11000, lines);
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LargeJournalPlainLinesToPdf(benchmark::State& state) {
  JournalPlainLines(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_LargeJournalPlainLinesToPdf)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_JournalPlainLinesToPdf(benchmark::State& state) { JournalPlainLines(state, kRows); }
BENCHMARK(BM_JournalPlainLinesToPdf)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------ card table cells

// A key's partitions as the panel card lists them: "1, 2, …, n".
QString PartitionList(int n) {
  QStringList numbers;
  for (int i = 1; i <= n; ++i) numbers << QString::number(i);
  return numbers.join(QStringLiteral(", "));
}

// The keys section's column (a third of a portrait A4 page) in the card's
// 9-point font, with a count of the measurements taken.
struct KeysColumn {
  double width = 0;
  long measured = 0;
  std::function<double(const QString&)> measure;
  KeysColumn() {
    vx::print::PrinterSurface& p = vx::print::Printer();
    p.SetPaperSize(vx::print::kPaperA4);
    p.SetOrientation(vx::print::kPortrait);
    p.SetFontSize(9);
    p.SetFontBold(false);
    width = static_cast<float>(p.ScaleWidth() * 33 / 100.0);
    measure = [this, &p](const QString& s) {
      ++measured;
      return p.TextWidth(s);
    };
  }
};

void BM_CardCellWrap(benchmark::State& state) {
  const QString text = PartitionList(static_cast<int>(state.range(0)));
  KeysColumn column;
  std::size_t lines = 0;
  for (auto _ : state) lines = vx::reports::SplitCellText(text, column.width, column.measure).size();
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["measured"] = static_cast<double>(column.measured) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CardCellWrap)->ArgName("numbers")->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// The least a wrap can measure: each of its lines once (the lines given).
void BM_CardCellWrapFloor(benchmark::State& state) {
  const QString text = PartitionList(static_cast<int>(state.range(0)));
  KeysColumn column;
  const std::vector<QString> lines = vx::reports::SplitCellText(text, column.width, column.measure);
  column.measured = 0;
  for (auto _ : state) {
    double widest = 0;
    for (const QString& line : lines) widest = std::max(widest, column.measure(line));
    benchmark::DoNotOptimize(widest);
  }
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["measured"] = static_cast<double>(column.measured) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CardCellWrapFloor)->ArgName("numbers")->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// The keys section of a panel card: 64 keys, each in 81 partitions, as
// TmpR hands them to the table printer.
constexpr int kCardKeys = 64, kCardPartitions = 81;
struct KeysTable {
  QTemporaryDir dir;
  vx::db::Database db;
  KeysTable() {
    db = vx::db::Database::Create(dir.filePath("k.qdx").toStdString());
    db.Execute("CREATE TABLE TmpR (ID Counter, Ключ Text(255), Раздел Memo, Владелец Text(255))");
    db.BeginTrans();
    const std::string partitions = PartitionList(kCardPartitions).toStdString();
    for (int i = 1; i <= kCardKeys; ++i)
      db.Execute("INSERT INTO TmpR (Ключ, Раздел, Владелец) VALUES (?, ?, ?)",
                 {"000" + std::to_string(i) + " Touch Memory", partitions,
                  std::string("Иванов И. И. - Начальник смены охраны")});
    db.CommitTrans();
  }
  vx::db::Recordset Rows() { return db.OpenRecordset("SELECT Ключ, Раздел, Владелец FROM TmpR ORDER BY ID"); }
};

KeysTable& CardKeys() {
  static KeysTable table;
  return table;
}

void BM_PanelKeysTableToPdf(benchmark::State& state) {
  TableToPdf(state, CardKeys().dir.filePath("keys.pdf"), [] { return CardKeys().Rows(); },
             QStringLiteral("Ключи прибора"), {33, 33, 33});
}
BENCHMARK(BM_PanelKeysTableToPdf)->Unit(benchmark::kMillisecond);

// The same cells cut beforehand, their lines written plain.
void BM_PanelKeysPlainLinesToPdf(benchmark::State& state) {
  const QString path = CardKeys().dir.filePath("keys-lines.pdf");
  KeysColumn column;
  std::vector<QString> lines;
  for (vx::db::Recordset rs = CardKeys().Rows(); !rs.Eof(); rs.MoveNext()) {
    const std::vector<QString> pieces =
        vx::reports::SplitCellText(QString::fromStdString(rs[1].ToText()), column.width, column.measure);
    for (std::size_t k = 0; k < pieces.size(); ++k)
      lines.push_back((k == 0 ? QString::fromStdString(rs[0].ToText() + " ") : QString()) + pieces[k] +
                      (k == 0 ? QString::fromStdString(" " + rs[2].ToText()) : QString()));
  }
  for (auto _ : state) WritePlainLines(path, 9, 210, 16000, lines);
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_PanelKeysPlainLinesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
