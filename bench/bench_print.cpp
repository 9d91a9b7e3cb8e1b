// The recordset table printer on a 2,000-row table printed into a PDF file,
// and the journal printer on a journal of 2,000 rows, each against the same
// texts written into a PDF file line by line without any layout (no
// measuring, no wrapping, no rules): what the layout costs beside the
// drawing itself.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdlib>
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

void BM_TableToPdf(benchmark::State& state) {
  const QString path = Rows().dir.filePath("table.pdf");
  vx::print::ScopedPrintTarget target(vx::print::PdfTarget(path));
  const std::vector<std::uint8_t> widths = {10, 30, 60};
  for (auto _ : state) {
    vx::db::Recordset rs = Rows().db.OpenRecordset("SELECT Номер, Тип, Характеристика FROM T ORDER BY ID");
    vx::print::PrinterSurface& p = vx::print::Printer();
    vx::reports::PrintRecordsetTable(QStringLiteral("Зоны прибора"), rs, widths);
    p.EndDoc();
  }
  state.counters["pages"] = vx::print::Printer().Log().back().page;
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
// description and comment columns hidden), over 2,000 rows whose
// descriptions wrap and whose hidden memo is long.
const vx::library::ListTable& JournalRows() {
  static const vx::library::ListTable list = [] {
    vx::library::ListTable t;
    for (const auto& [caption, width] : std::vector<std::pair<const char*, double>>{
             {"Дата/Время", 11}, {"Операция", 15}, {"Класс", 8}, {"Объект", 15}, {"Описание", 20}, {"F", 0}, {"J", 0}})
      t.columns.push_back({QString::fromUtf8(caption), width});
    for (int i = 1; i <= kRows; ++i)
      t.rows.push_back({QStringLiteral("13.12.2026 23:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                        QStringLiteral("Изменение параметров"), QStringLiteral("Зона"),
                        QStringLiteral("Склад %1, прибор 0001").arg(i),
                        QStringLiteral("Зона %1 раздела 2: тип, задержка и тактика изменены").arg(i),
                        QStringLiteral("C02%1 C04%2 ").arg(i).arg(i).repeated(12), QString()});
    return t;
  }();
  return list;
}

void BM_JournalToPdf(benchmark::State& state) {
  const QString path = Rows().dir.filePath("journal.pdf");
  vx::print::ScopedPrintTarget target(vx::print::PdfTarget(path));
  for (auto _ : state) {
    vx::reports::PrintJournal(JournalRows(), {});
    vx::print::Printer().EndDoc();
  }
  state.counters["pages"] = vx::print::Printer().Log().back().page;
}
BENCHMARK(BM_JournalToPdf)->Unit(benchmark::kMillisecond);

void BM_JournalPlainLinesToPdf(benchmark::State& state) {
  const QString path = Rows().dir.filePath("journal-lines.pdf");
  for (auto _ : state) {
    std::vector<QString> lines;
    for (const std::vector<QString>& row : JournalRows().rows)
      lines.push_back(row[0] + " " + row[1] + " " + row[2] + " " + row[3] + " " + row[4]);
    WritePlainLines(path, 8, 190, 11000, lines);
  }
}
BENCHMARK(BM_JournalPlainLinesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
