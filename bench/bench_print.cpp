// The recordset table printer on a 2,000-row table printed into a PDF file,
// and the journal printer on a journal of 2,000 rows, each against the same
// texts written into a PDF file line by line without any layout (no
// measuring, no wrapping, no rules): what the layout costs beside the
// drawing itself. Then the journal printer on journals of 50,000 and
// 200,000 rows, against the rows that reach its 2,000 lines alone.
//
// The card table's long cells: a key's list of 256 and 512 partitions cut
// into the lines of the keys section's column (BM_CardCellWrap/numbers),
// against the same lines each measured once (BM_CardCellWrapFloor); and
// the keys section of a panel card with 64 keys in 81 partitions each
// printed into a PDF file (BM_PanelKeysTableToPdf), against its lines
// written plain (BM_PanelKeysPlainLinesToPdf). The wraps report the
// measurements they took ("measured") and the lines they gave ("lines").
#include <benchmark/benchmark.h>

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

// The administrator journal's columns as the journal window shows them (the
// description and comment columns hidden), over `count` rows whose
// descriptions wrap and whose hidden memo is long.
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
    t.rows.push_back({QStringLiteral("13.12.2026 23:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                      QStringLiteral("Изменение параметров"), QStringLiteral("Зона"),
                      QStringLiteral("Склад %1, прибор 0001").arg(i),
                      QStringLiteral("Зона %1 раздела 2: тип, задержка и тактика изменены").arg(i),
                      QStringLiteral("C02%1 C04%2 ").arg(i).arg(i).repeated(12), QString()});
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

// The journal's printout keeps the grid's 2,000 lines. Its floor is the
// printout of the rows that reach those lines alone (found by wrapping the
// rows as the printer does, in its 8-point bold font on landscape A4): a
// journal of 50,000 or 200,000 rows should cost what its first rows cost.
const vx::library::ListTable& KeptJournalRows(int count) {
  static std::map<int, vx::library::ListTable> lists;
  auto [it, made] = lists.try_emplace(count);
  if (!made) return it->second;
  const vx::library::ListTable& all = JournalRows(count);
  vx::print::PrinterSurface& p = vx::print::Printer();
  p.SetOrientation(vx::print::kLandscape);
  p.SetFontSize(8);
  p.SetFontBold(true);
  const double width = p.ScaleWidth();
  const auto measure = [&p](const QString& s) { return p.TextWidth(s); };
  vx::library::ListTable& kept = it->second;
  kept.columns = all.columns;
  int lines = 0;
  for (const std::vector<QString>& row : all.rows) {
    if (lines >= vx::reports::kMaxTableLines) break;
    std::size_t tallest = 1;
    for (std::size_t j = 0; j < all.columns.size(); ++j)
      tallest = std::max(tallest, vx::reports::WrapJournalCell(row[j], all.columns[j].width / all.width * width,
                                                               measure, vx::reports::kMaxTableLines)
                                      .size());
    lines += static_cast<int>(tallest);
    kept.rows.push_back(row);
  }
  return kept;
}

void PrintJournalToPdf(benchmark::State& state, const vx::library::ListTable& list) {
  const QString path = Rows().dir.filePath("journal-large.pdf");
  vx::print::ScopedPrintTarget target(vx::print::PdfTarget(path));
  for (auto _ : state) {
    vx::reports::PrintJournal(list, {});
    vx::print::Printer().EndDoc();
  }
  state.counters["rows"] = static_cast<double>(list.rows.size());
  state.counters["pages"] = vx::print::Printer().Log().back().page;
}

void BM_LargeJournalToPdf(benchmark::State& state) {
  PrintJournalToPdf(state, JournalRows(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LargeJournalToPdf)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_LargeJournalKeptRowsToPdf(benchmark::State& state) {
  PrintJournalToPdf(state, KeptJournalRows(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LargeJournalKeptRowsToPdf)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_JournalPlainLinesToPdf(benchmark::State& state) {
  const QString path = Rows().dir.filePath("journal-lines.pdf");
  for (auto _ : state) {
    std::vector<QString> lines;
    for (const std::vector<QString>& row : JournalRows(kRows).rows)
      lines.push_back(row[0] + " " + row[1] + " " + row[2] + " " + row[3] + " " + row[4]);
    WritePlainLines(path, 8, 190, 11000, lines);
  }
}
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
  for (auto _ : state)
    lines = vx::reports::SplitCellText(text, column.width, column.measure, vx::reports::kMaxTableLines).size();
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["measured"] = static_cast<double>(column.measured) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CardCellWrap)->ArgName("numbers")->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// The least a wrap can measure: each of its lines once (the lines given).
void BM_CardCellWrapFloor(benchmark::State& state) {
  const QString text = PartitionList(static_cast<int>(state.range(0)));
  KeysColumn column;
  const std::vector<QString> lines =
      vx::reports::SplitCellText(text, column.width, column.measure, vx::reports::kMaxTableLines);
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
    const std::vector<QString> pieces = vx::reports::SplitCellText(QString::fromStdString(rs[1].ToText()), column.width,
                                                                   column.measure, vx::reports::kMaxTableLines);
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
