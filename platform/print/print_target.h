#pragma once
// Where the printer surface's documents go, and how ready that place is.
// The program prints on the system's default printer: found through Qt's
// printer information, each document made as a PDF file of the program's
// own and handed to the printer's CUPS queue only once it ended whole.
// Tests print into a PDF file, into a queue of their own or into the log
// alone and state how ready the "printer" is, so that no test ever waits on
// a real printer.
#include <QFont>
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace vx::print {

// The page a document's next page is made with.
struct PageSetup {
  int paper = 9;        // paper-size code (PrinterSurface::SetPaperSize)
  int orientation = 1;  // 1 portrait, 2 landscape
};

// One document being drawn on a target. Positions are twips from the
// printable area's top-left corner. A failure of the device raises
// PrintError 482.
class DocumentSink {
 public:
  virtual ~DocumentSink() = default;
  virtual void Text(double x, double y, const QString& text, double sizePoints, bool bold, const QString& face) = 0;
  virtual void Line(double x1, double y1, double x2, double y2, int drawWidthDots) = 0;
  virtual void NewPage(const PageSetup& setup) = 0;
  // Hands the pages over (the printer's job is sent, the file is written).
  virtual void End() = 0;
  // Nothing of the document reaches the target.
  virtual void Discard() = 0;
};

// How the default printer answered the readiness probe.
enum class PrinterStatus {
  NoDefaultPrinter,  // the system names no default printer
  CannotOpen,        // it is named but cannot be opened or reports an error
  Ready,
};

struct PrintTarget {
  std::function<PrinterStatus()> probe;
  // Opens a document with the first page set up; PrintError 482 when the
  // device cannot be opened.
  std::function<std::unique_ptr<DocumentSink>(const PageSetup&)> open;
};

// Hands a finished document, the PDF file `pdf`, to a printer's queue as
// one job, its last page set up as `last`; false when the queue did not
// take it (the printout then fails, 482).
using JobHandOver = std::function<bool(const std::string& pdf, const PageSetup& last)>;

// The system's default printer, asked through Qt's printer information:
// each document is drawn into a PDF file in a folder of its own under the
// temporary folder, handed to the printer's CUPS queue (cupsPrintFile, with
// the paper and, for landscape pages, the orientation) once it ended whole,
// and removed. A document discarded or failed sends nothing: no job.
PrintTarget DefaultPrinterTarget();
// A printer made as the default printer's documents are (1,200 dots an
// inch), its queue `handOver`: a document reaches it only once it ended
// whole, and never when it is discarded or failed.
PrintTarget QueueTarget(JobHandOver handOver, PrinterStatus status = PrinterStatus::Ready);
// A printer that prints into the file `path`: its queue writes each ended
// document whole at `path` (app::SaveFile). With VX_PRINTER_FILE naming a
// file in the environment, the program's printer is this one (the tests
// that drive the built program print without a print server).
PrintTarget PrinterFileTarget(const QString& path);
// A PDF file at `path`, written whole (app::SaveFile: under a temporary
// name, renamed to `path` once every byte reached the disk when the document
// ends); a document discarded, or one whose writing failed (PrintError 482),
// leaves no file and `path` as it was. The probe reports `status`.
PrintTarget PdfTarget(const QString& path, PrinterStatus status = PrinterStatus::Ready);
// Nothing but the surface's log.
PrintTarget LogOnlyTarget(PrinterStatus status = PrinterStatus::Ready);

// The target of the program's documents (the default printer, or the
// printer of VX_PRINTER_FILE, unless set).
const PrintTarget& CurrentPrintTarget();
void SetPrintTarget(PrintTarget target);
// The status of the current target's printer.
PrinterStatus ProbePrinter();

// Sets a target for as long as it lives, then puts the previous one back.
class ScopedPrintTarget {
 public:
  explicit ScopedPrintTarget(PrintTarget target);
  ~ScopedPrintTarget();
  ScopedPrintTarget(const ScopedPrintTarget&) = delete;
  ScopedPrintTarget& operator=(const ScopedPrintTarget&) = delete;

 private:
  PrintTarget previous_;
};

// The face a text is drawn in when `face` is asked for: `face` where the
// system has it, else the surface's own (kSurfaceFace, printer_surface.h).
QString SurfaceFace(const QString& face);
// The surface's font: SurfaceFace(face) at a size in points, with the size
// held in twips so that measures do not depend on a device's resolution.
QFont SurfaceFont(double sizePoints, bool bold, const QString& face = {});

// The printable area of a paper and orientation, in twips: width, height
// and the paper's height. PrintError 380 for a paper code it does not know.
struct PageArea {
  double width = 0, height = 0, paperHeight = 0;
};
PageArea PrintableArea(const PageSetup& setup);

}  // namespace vx::print
