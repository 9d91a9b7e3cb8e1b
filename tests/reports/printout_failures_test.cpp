// Every printout tells its failure: the journal window's and the event-log
// viewer's Печать, the event-log list's and a card, each against a printer
// that is missing or cannot be opened, a file that cannot be written, a
// printer that refuses page 3, a file whose writing fails part way and a
// job that fails when it is sent. The readiness test refuses before a row
// is laid out; otherwise the printout stops at its first failure, its
// document is discarded (no file left, nothing sent) and one box tells it.
// Characters are 100 twips wide and lines 200 twips high.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "failing_target.h"
#include "library/list_print.h"
#include "platform/app/save_file.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "reports/cards.h"
#include "reports/list_printers.h"
#include "reports/print_failures.h"
#include "reports_fixture.h"

namespace vx::reports {
namespace {

using print::PrinterStatus;

class PrintoutFailuresTest : public testing::ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    if (HasFatalFailure()) return;
    // Fixed-pitch measures that count how often a text was measured: a
    // printout that lays out its rows measures them.
    print::Printer().SetMetrics({.width =
                                     [this](const QString& text, double, bool) {
                                       ++measured_;
                                       return 100.0 * text.size();
                                     },
                                 .lineHeight = [](double, bool) { return 200.0; }});
    // Panel 1 gets zones enough for a card of more than three pages.
    db().BeginTrans();
    for (int n = 6; n <= 300; ++n)
      Exec(
          "INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА) "
          "VALUES (1, 1, 1, 5, 1, " +
          std::to_string(n) + ", 'Окно " + std::to_string(n) + "')");
    db().CommitTrans();
    Select(model::cls::Site, 1);
    Select(model::cls::Panel, 1, 8);
    library::SetJournalConditionSource([] { return std::vector<library::ConditionRow>{{"P", "Период", {"весь"}}}; });
    RegisterListPrinters();
  }
  void TearDown() override {
    app::SetDiskRoom(std::nullopt);
    library::SetJournalConditionSource(nullptr);
    ReportsTest::TearDown();
  }

  // A list of 400 rows with the columns given, as a window shows it.
  static void Fill(ui::ListView& list, const std::vector<std::pair<QString, double>>& columns) {
    for (const auto& [caption, width] : columns) list.AddColumn(caption, width);
    std::vector<std::vector<QString>> rows;
    for (int r = 1; r <= 400; ++r) {
      std::vector<QString> row = {QString::number(r), QStringLiteral("15.03.2015 09:%1:30").arg(r % 60)};
      while (row.size() < columns.size()) row.push_back(QStringLiteral("Тревога зоны %1").arg(r));
      list.AddItems({row});
    }
  }

  int measured_ = 0;
};

// The targets a printout fails on. `pdf` is the file a PDF target writes.
struct Failure {
  const char* name;
  std::function<print::PrintTarget(const QString& pdf, const std::shared_ptr<testing::PrinterFault>&)> target;
  QString text, title;  // the one box
  bool notReady;        // refused by the readiness test, before any row is laid out
  int discards;         // documents begun and discarded
  int lastPage;         // no output on a page after this one (0: any)
};

TEST_F(PrintoutFailuresTest, APrintoutStopsAtItsFirstFailureLeavesNoDocumentAndShowsOneBox) {
  ui::ListView journal, viewer, eventLog;
  Fill(journal, {{"Дата", 20}, {"Операция", 20}, {"Объект", 30}, {"Описание", 30}});
  Fill(viewer, {{"№ п/п", 7}, {"Дата   Время", 22}, {"Событие", 17}, {"Раздел", 17}, {"Зона", 17}, {"Ключ", 17}});
  Fill(eventLog, {{"№ п/п", 10}, {"Дата   Время", 30}, {"Событие", 60}});
  const struct Printout {
    const char* name;
    std::function<void()> print;
  } printouts[] = {
      {"the journal window's Печать", [&] { library::PrintJournalList(journal); }},
      {"the event-log viewer's Печать", [&] { library::PrintJournalList(viewer); }},
      {"the event-log list's Печать",
       [&] { library::PrintListDocument(eventLog, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА")); }},
      {"the panel card", [] { PrintPanelCard(); }},
  };
  const Failure failures[] = {
      {"no default printer",
       [](const QString&, const auto&) { return print::LogOnlyTarget(PrinterStatus::NoDefaultPrinter); },
       kPrinterNotReadyText, kPrinterNotReadyTitle, true, 0, 0},
      {"a printer that cannot be opened",
       [](const QString&, const auto&) { return print::LogOnlyTarget(PrinterStatus::CannotOpen); },
       kPrinterNotReadyText, kPrinterNotReadyTitle, true, 0, 0},
      {"a file that cannot be written",
       [](const QString& pdf, const auto&) { return print::PdfTarget(pdf + QStringLiteral(".d/no/such/folder.pdf")); },
       kPrintFailedText, kPrintFailedTitle, false, 0, 1},
      {"a printer that refuses page 3",
       [](const QString&, const auto& fault) {
         fault->refusePage = 3;
         fault->once = false;
         return testing::FailingTarget(fault);
       },
       kPrintFailedText, kPrintFailedTitle, false, 1, 2},
      {"a file whose writing fails part way",
       [](const QString& pdf, const auto&) {
         app::SetDiskRoom(3000);  // the file's first bytes reach the disk, then it is full
         return print::PdfTarget(pdf);
       },
       kPrintFailedText, kPrintFailedTitle, false, 1, 1},
      {"a job that fails when it is sent",
       [](const QString&, const auto& fault) {
         fault->failOnEnd = true;
         fault->once = false;
         return testing::FailingTarget(fault);
       },
       kPrintFailedText, kPrintFailedTitle, false, 1, 0},
  };
  for (const Printout& printout : printouts) {
    for (const Failure& failure : failures) {
      SCOPED_TRACE(std::string(printout.name) + ", " + failure.name);
      QTemporaryDir folder;
      const QString pdf = folder.filePath(QStringLiteral("printout.pdf"));
      auto fault = std::make_shared<testing::PrinterFault>();
      print::PrintTarget target = failure.target(pdf, fault);
      // Every opening of a document is counted: a printout that stops at its
      // failure opens one.
      int opened = 0;
      target.open = [open = target.open, &opened](const print::PageSetup& setup) {
        ++opened;
        return open(setup);
      };
      print::ScopedPrintTarget scoped(std::move(target));
      print::Printer().ClearLog();
      measured_ = 0;
      const int ended = print::Printer().EndedDocuments(), discarded = print::Printer().DiscardedDocuments();
      ui::MessageBoxScript boxes;

      printout.print();
      app::SetDiskRoom(std::nullopt);

      EXPECT_EQ(boxes.Shown().size(), 1u);
      if (!boxes.Shown().empty()) {
        EXPECT_EQ(boxes.Shown()[0].text, failure.text);
        EXPECT_EQ(boxes.Shown()[0].title, failure.title);
      }
      EXPECT_EQ(print::Printer().EndedDocuments(), ended) << "a failed printout is never ended as done";
      EXPECT_FALSE(print::Printer().DocumentOpen());
      EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
          << "no file of the printout is left: "
          << QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .join(' ')
                 .toStdString();
      if (failure.notReady) {
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(measured_, 0) << "nothing is laid out for a printer that is not ready";
        EXPECT_TRUE(print::Printer().Log().empty());
        EXPECT_EQ(print::Printer().DiscardedDocuments(), discarded + failure.discards);
        continue;
      }
      EXPECT_EQ(opened, 1);
      EXPECT_EQ(print::Printer().DiscardedDocuments(), discarded + failure.discards);
      if (!fault->once) EXPECT_EQ(fault->failures, 1) << "the printer was asked nothing again";
      EXPECT_EQ(fault->askedAfterFailure, 0) << "nothing is drawn after the failure";
      if (failure.lastPage > 0 && !print::Printer().Log().empty())
        EXPECT_LE(print::Printer().Log().back().page, failure.lastPage);
    }
  }
}

}  // namespace
}  // namespace vx::reports
