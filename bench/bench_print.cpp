// The recordset table printer on a 2,000-row table printed into a PDF file,
// against the same texts written into a PDF file line by line without any
// layout (no measuring, no wrapping, no rules): what the table's layout
// costs beside the drawing itself.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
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

void BM_PlainLinesToPdf(benchmark::State& state) {
  const QString path = Rows().dir.filePath("lines.pdf");
  for (auto _ : state) {
    vx::db::Recordset rs = Rows().db.OpenRecordset("SELECT Номер, Тип, Характеристика FROM T ORDER BY ID");
    QPdfWriter writer(path);
    writer.setResolution(600);
    QPainter painter(&writer);
    painter.scale(600 / 1440.0, 600 / 1440.0);
    painter.setFont(vx::print::SurfaceFont(9, false));
    double y = 200;
    for (; !rs.Eof(); rs.MoveNext()) {
      const QString line = QString::fromStdString(rs[0].ToText() + " " + rs[1].ToText() + " " + rs[2].ToText());
      painter.drawText(QPointF(0, y), line);
      y += 210;
      if (y > 16000) {
        writer.newPage();
        y = 200;
      }
    }
    painter.end();
  }
}
BENCHMARK(BM_PlainLinesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
