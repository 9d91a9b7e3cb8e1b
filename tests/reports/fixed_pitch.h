#pragma once
// Printouts on the printer's surface, logged only: characters 100 twips
// wide and lines 200 twips high at every size, A4 portrait to begin with,
// so that every position a printer draws can be counted; and what the
// surface's log holds.
#include <gtest/gtest.h>

#include <QString>
#include <utility>
#include <vector>

#include "library/list_print.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/message_box.h"

namespace vx::reports::testing {

using Kind = print::Operation::Kind;
using print::Operation;

inline print::PrinterSurface& p() { return print::Printer(); }

// The operations of `kind` in the log, of `page` (0: of every page).
inline std::vector<Operation> Ops(Kind kind, int page = 0) {
  std::vector<Operation> ops;
  for (const Operation& op : p().Log())
    if (op.kind == kind && (page == 0 || op.page == page)) ops.push_back(op);
  return ops;
}

// A list 100 units wide of `columns` (caption, width) and `rows`.
inline library::ListTable Table(std::vector<std::pair<QString, double>> columns,
                                std::vector<std::vector<QString>> rows) {
  library::ListTable t;
  t.width = 100;
  for (auto& [caption, width] : columns) t.columns.push_back({caption, width});
  t.rows = std::move(rows);
  return t;
}

class FixedPitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p().Discard();
    p().ClearLog();
    p().SetMetrics(print::FixedPitchMetrics(100, 200));
    p().SetPaperSize(print::kPaperA4);
    p().SetOrientation(print::kPortrait);
    p().SetFontBold(false);
    p().SetFontSize(10);
    p().SetFontName({});
    p().CurrentX = 0;
    p().CurrentY = 0;
  }
  void TearDown() override {
    p().Discard();
    p().SetMetrics({});
    p().SetOrientation(print::kPortrait);
    p().SetFontName({});
  }
  print::ScopedPrintTarget target_{print::LogOnlyTarget()};
  ui::MessageBoxScript boxes_;
};

}  // namespace vx::reports::testing
