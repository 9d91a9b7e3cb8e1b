/*
 * Runs the default printer's readiness test, shows the box of a failed printout, and carries one
 * printout through PrintDocument. PrintDocument first takes a PrintingWindow, whose destructor
 * brings back the window that printed on every return. Then it runs the readiness test, discards
 * leftovers on the shared printer surface, and draws and ends the document under an optional
 * hourglass. On a failure it discards the document and shows a single box.
 */
#include "reports/print_failures.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <optional>

#include "core/progress_window.h"
#include "platform/db/error.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::reports {

namespace {

// Events are pumped only when an application object exists, so that the progress window can paint
// before and after the probe.
void LetEventsRun() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

PrintingWindow::PrintingWindow() {
  if (QMdiArea* area = ui::MdiArea()) window_ = area->activeSubWindow();
}

PrintingWindow::~PrintingWindow() {
  if (!window_ || window_->isHidden() || !window_->mdiArea()) return;
  window_->mdiArea()->setActiveSubWindow(window_);
  window_->raise();
}

bool CheckPrinterReady() {
  core::ProgressWindow splash;
  splash.Start(1, kCheckingPrinterText.toStdString());
  LetEventsRun();
  // The status starts as CannotOpen, so a probe that throws gives the not-ready box.
  print::PrinterStatus status = print::PrinterStatus::CannotOpen;
  try {
    status = print::ProbePrinter();
  } catch (...) {
    // A probe that fails counts as a printer that cannot be opened.
  }
  // The progress window is taken away before any box is shown.
  splash.Finish();
  LetEventsRun();
  if (status == print::PrinterStatus::Ready) return true;
  ui::MsgBox(kPrinterNotReadyText, ui::vbOKOnly + ui::vbCritical, kPrinterNotReadyTitle);
  return false;
}

void ShowPrintFailure(const std::exception& failure) {
  // Only a PrintError whose number is kPrinterError gets the fixed text; any other failure falls
  // through to the next tests.
  if (const auto* printer = dynamic_cast<const print::PrintError*>(&failure);
      printer && printer->Number() == print::kPrinterError) {
    ui::MsgBox(kPrintFailedText, ui::vbOKOnly, kPrintFailedTitle);
    return;
  }
  if (const auto* db = dynamic_cast<const db::DbError*>(&failure)) {
    ui::MsgBox(QString::fromStdString(db->Description()), ui::vbOKOnly);
    return;
  }
  ui::MsgBox(QString::fromUtf8(failure.what()), ui::vbOKOnly);
}

bool PrintDocument(const std::function<void(print::PrinterSurface&)>& draw, bool hourglass) {
  // This is built first so that its destructor runs on every return, the not-ready one included.
  PrintingWindow printing;
  if (!CheckPrinterReady()) return false;
  print::PrinterSurface& p = print::Printer();
  p.Discard();  // nothing of an earlier, failed printout joins this one
  std::exception_ptr failed;
  {
    // The hourglass lives in this inner scope, so it is gone before the failure box appears after
    // the scope.
    std::optional<ui::HourglassCursor> busy;
    if (hourglass) busy.emplace();
    try {
      draw(p);
      p.EndDoc();
      return true;
    } catch (const std::exception&) {
      failed = std::current_exception();
    }
    p.Discard();
  }
  try {
    // Rethrowing hands ShowPrintFailure the caught exception as a std::exception reference, so it
    // can test the dynamic type.
    std::rethrow_exception(failed);
  } catch (const std::exception& failure) {
    ShowPrintFailure(failure);
  }
  return false;
}

}  // namespace vx::reports
