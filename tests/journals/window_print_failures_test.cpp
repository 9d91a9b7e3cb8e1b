// The Печать button of the journal window and of the event-log viewer with
// the program's own printers behind it, against a missing printer, one that
// refuses page 3 and a PDF file whose writing fails part way: one box, no
// document left, nothing drawn after the failure, the button back.
// Characters are 100 twips wide and lines 200 twips high.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "fixtures/data_files.h"
#include "journals/fjournal.h"
#include "journals/fmerkanlog.h"
#include "journals/journal_fixture.h"
#include "journals/report_request.h"
#include "library/journal.h"
#include "platform/app/save_file.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "reports/failing_target.h"
#include "reports/list_printers.h"
#include "reports/print_failures.h"

namespace vx::journals {
namespace {

// Runs the program's own list printers against a printer whose characters and lines have fixed
// sizes, so page lengths come out as fixed numbers.
class WindowPrintFailuresTest : public testing::JournalDbTest {
 protected:
  void SetUp() override {
    JournalDbTest::SetUp();
    // If the base setup failed fatally, nothing more is set up.
    if (HasFatalFailure()) return;
    reports::RegisterListPrinters();
    print::Printer().Discard();
    print::Printer().SetMetrics(print::FixedPitchMetrics(100, 200));
  }
  void TearDown() override {
    // Lifts any disk-room limit a PDF case left behind, so later tests can write freely.
    app::SetDiskRoom(std::nullopt);
    print::Printer().Discard();
    print::Printer().SetMetrics({});
    library::SetListPrinting({});
    JournalDbTest::TearDown();
  }

  // The journal window listing 150 records of panel 1 made.
  FJournal* Journal() {
    // All 150 inserts go in one transaction.
    db().BeginTrans();
    for (int i = 0; i < 150; ++i)
      library::AddJournalRecord(library::JournalOperation::Created, 1, model::cls::Panel, "номер " + std::to_string(i));
    db().CommitTrans();
    core::Shared().CurrentClassId = 0;
    OpenAdminJournal();
    FJournal* j = ui::FindForm<FJournal>();
    // Callers get null when the window did not open and check for it.
    if (!j) return nullptr;
    j->SelectEventItem(j->CBEvent->findData(1));
    j->SetTab(1);
    return j;
  }

  // The event-log viewer showing 150 alarms of panel 2, read from its file.
  FMerkanLog* Viewer() {
    const QString path = dir_.filePath(QStringLiteral("ID2_15.03.2015.txt"));
    QFile f(path);
    // EXPECT is used rather than ASSERT because gtest's ASSERT only works in functions returning
    // void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(vx::fixtures::AlarmEventLog(150)));
    f.close();
    // The file dialog is answered with this log file, and any boxes are caught; loading it must
    // show none.
    ui::FileDialogScript files;
    files.Choose(path);
    ui::MessageBoxScript boxes;
    OpenDeviceLogFile();
    EXPECT_TRUE(boxes.Shown().empty());
    return ui::FindForm<FMerkanLog>();
  }

  QTemporaryDir dir_;
};

TEST_F(WindowPrintFailuresTest, EachWindowsPrintShowsOneBoxAndLeavesNoDocument) {
  struct Window {
    const char* name;
    std::function<QPushButton*()> open;  // opens it; its Печать
  } windows[] = {
      {"the journal window",
       [this] {
         FJournal* j = Journal();
         // The journal must list at least 150 rows; the viewer must list exactly its 150 alarms.
         EXPECT_GE(j ? j->LVw->Count() : 0, 150);
         return j ? j->bPrint : nullptr;
       }},
      {"the event-log viewer",
       [this] {
         FMerkanLog* log = Viewer();
         EXPECT_EQ(log ? log->LV->Count() : 0, 150);
         return log ? log->bPrint : nullptr;
       }},
  };
  struct Failure {
    const char* name;
    std::function<print::PrintTarget(const QString& pdf, const std::shared_ptr<reports::testing::PrinterFault>&)>
        target;
    QString text;
    // For a printer that is not ready, nothing may be drawn at all. The other two failures must
    // have drawn something before failing.
    bool notReady;
  } failures[] = {
      {"no default printer",
       [](const QString&, const auto&) { return print::LogOnlyTarget(print::PrinterStatus::NoDefaultPrinter); },
       reports::kPrinterNotReadyText, true},
      {"a printer that refuses page 3",
       [](const QString&, const auto& fault) {
         // Page 3 is refused. The check at the end requires the last drawn page to be at most 2.
         fault->refusePage = 3;
         fault->once = false;
         return reports::testing::FailingTarget(fault);
       },
       reports::kPrintFailedText, false},
      {"a PDF file whose writing fails part way",
       [](const QString& pdf, const auto&) {
         // Limits the disk room, so the PDF's writing fails part way.
         app::SetDiskRoom(3000);
         return print::PdfTarget(pdf);
       },
       reports::kPrintFailedText, false},
  };
  for (const Window& w : windows) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(std::string(w.name) + ", " + f.name);
      // Each of the six runs starts with no windows and an empty Journal table. Without the
      // delete, Journal() would add another 150 records on top of the previous run's.
      ui::UnloadAllForms();
      ReportRequest() = {0, 0};
      db().Execute("DELETE FROM Journal");
      QPushButton* print = w.open();
      ASSERT_NE(print, nullptr);
      QTemporaryDir folder;
      auto fault = std::make_shared<reports::testing::PrinterFault>();
      print::ScopedPrintTarget target(f.target(folder.filePath(QStringLiteral("journal.pdf")), fault));
      print::Printer().ClearLog();
      // The ended-document count from before the click must not grow: the failure must leave no
      // finished document.
      const int ended = print::Printer().EndedDocuments();
      ui::MessageBoxScript boxes;
      print->click();
      // Lifts the limit right after the click, so the checks and later runs are not limited.
      app::SetDiskRoom(std::nullopt);
      EXPECT_EQ(boxes.Texts(), std::vector<QString>{f.text});
      EXPECT_EQ(print::Printer().EndedDocuments(), ended);
      EXPECT_FALSE(print::Printer().DocumentOpen());
      // The PDF folder must be empty, with no partly written file left.
      EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
      // Nothing may be asked of the printer once it has failed.
      EXPECT_EQ(fault->askedAfterFailure, 0);
      EXPECT_TRUE(print->isEnabled());
      if (f.notReady) {
        EXPECT_TRUE(print::Printer().Log().empty()) << "nothing is drawn for a printer that is not ready";
      } else {
        ASSERT_FALSE(print::Printer().Log().empty());
        EXPECT_LE(print::Printer().Log().back().page, 2) << "the printout stops at its failure";
      }
    }
  }
}

}  // namespace
}  // namespace vx::journals
