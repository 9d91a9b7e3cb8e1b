// The targets of the printer surface: the default printer's queue (its
// documents made as PDF files of the program's own and handed to CUPS once
// whole), a PDF file (both painted with QPainter in twips), and the log
// alone.
#include "platform/print/print_target.h"

#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIODevice>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "platform/app/save_file.h"
#include "platform/print/printer_surface.h"

namespace vx::print {

namespace {

QPageSize::PageSizeId PageSizeOf(int paper) {
  switch (paper) {
    case kPaperLetter: return QPageSize::Letter;
    case kPaperA3: return QPageSize::A3;
    case kPaperA4: return QPageSize::A4;
    case kPaperA5: return QPageSize::A5;
    default: throw PrintError(kInvalidPropertyValue, "Invalid property value");
  }
}

QPageLayout LayoutOf(const PageSetup& setup) {
  const double margin = kMarginTwips / 20.0;  // points
  return QPageLayout(QPageSize(PageSizeOf(setup.paper)),
                     setup.orientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

[[noreturn]] void PrinterFailed(const char* what) { throw PrintError(kPrinterError, what); }

// Paints a document on a paged device: one twip is one unit of the
// painter, the origin the printable area's top-left corner.
class PaintedDocument : public DocumentSink {
 public:
  void Text(double x, double y, const QString& text, double sizePoints, bool bold, const QString& face) override {
    if (!ascent_ || size_ != sizePoints || bold_ != bold || face_ != face) {
      const QFont font = SurfaceFont(sizePoints, bold, face);
      painter_.setFont(font);
      ascent_ = QFontMetricsF(font).ascent();
      size_ = sizePoints;
      bold_ = bold;
      face_ = face;
    }
    painter_.setPen(Qt::black);
    painter_.drawText(QPointF(x, y + ascent_), text);
  }
  void Line(double x1, double y1, double x2, double y2, int drawWidthDots) override {
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1, drawWidthDots) * 1440.0 / dpi_);
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
    painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }
  void NewPage(const PageSetup& setup) override {
    device_->setPageLayout(LayoutOf(setup));
    if (!device_->newPage()) PrinterFailed("The printer refused a new page");
  }

 protected:
  // Begins painting on `device` (owned by the subclass).
  void Start(QPagedPaintDevice* device, int dpi) {
    device_ = device;
    dpi_ = dpi;
    if (!painter_.begin(device)) PrinterFailed("The printer cannot be opened");
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.scale(dpi / 1440.0, dpi / 1440.0);
  }
  QPainter painter_;
  // The painter's font, set when a text needs another one.
  double ascent_ = 0, size_ = 0;
  bool bold_ = false;
  QString face_;
  QPagedPaintDevice* device_ = nullptr;
  int dpi_ = 600;
};

// The bytes of a PDF document on their way into a file written whole
// (app::SaveFile): under a temporary name, each write checked, and renamed
// to its own name only once every byte reached the disk. A failed write
// removes the temporary file at once, and every later one fails too.
class WholeFileDevice final : public QIODevice {
 public:
  explicit WholeFileDevice(const QString& path) : file_(QFile::encodeName(path).toStdString()) {}
  bool Begin() { return file_.Open() && open(QIODevice::WriteOnly); }
  bool Failed() const { return file_.Error() != 0; }
  bool Commit() {
    close();
    return file_.Commit();
  }
  void Cancel() {
    close();
    file_.Cancel();
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    return file_.Write({data, static_cast<std::size_t>(size)}) ? size : -1;
  }

 private:
  app::SaveFile file_;
};

// A PDF document written whole at `path` at `dpi` dots an inch: nothing is
// at `path` until the document ended whole.
class PdfDocument final : public PaintedDocument {
 public:
  PdfDocument(const QString& path, const PageSetup& setup, int dpi) : file_(path) {
    if (!file_.Begin()) PrinterFailed("The PDF file could not be written");
    writer_ = std::make_unique<QPdfWriter>(&file_);
    writer_->setResolution(dpi);
    writer_->setCreator(QStringLiteral("Ventrix"));
    writer_->setTitle(QStringLiteral("Ventrix"));
    writer_->setPageLayout(LayoutOf(setup));
    Start(writer_.get(), writer_->resolution());
  }
  ~PdfDocument() override {
    if (writer_) Discard();
  }
  // A page is written out when the next one begins: a write the disk
  // refused stops the document there.
  void NewPage(const PageSetup& setup) override {
    PaintedDocument::NewPage(setup);
    if (file_.Failed()) PrinterFailed("The PDF file could not be written");
  }
  void End() override {
    const bool ok = painter_.end();
    writer_.reset();
    if (!ok || !file_.Commit()) PrinterFailed("The PDF file could not be written");
  }
  void Discard() override {
    if (painter_.isActive()) painter_.end();
    writer_.reset();
    file_.Cancel();
  }

 private:
  WholeFileDevice file_;
  std::unique_ptr<QPdfWriter> writer_;
};

// The resolution of a printer's documents: what Qt's printing gives a
// printer of high resolution on CUPS.
constexpr int kPrinterDpi = 1200;

// A document for a printer's queue. It is made as a PDF file of the
// program's own, in a folder of its own that only this user reaches, and
// handed to the queue only once it ended whole; the file goes after. A
// document discarded, or one whose file failed, never reaches the queue:
// nothing is sent and nothing is left. (Qt's own printing to CUPS cannot be
// called off: ending its painter sends the pages, and a printer cannot be
// aborted once it has begun.)
class QueueDocument final : public DocumentSink {
 public:
  QueueDocument(const PageSetup& setup, JobHandOver handOver) : handOver_(std::move(handOver)), last_(setup) {
    folder_.setAutoRemove(false);
    if (!folder_.isValid()) PrinterFailed("No folder for the printer's document");
    job_ = folder_.filePath(QStringLiteral("Ventrix.pdf"));
    try {
      pdf_ = std::make_unique<PdfDocument>(job_, setup, kPrinterDpi);
    } catch (...) {
      RemoveFolder();
      throw;
    }
  }
  ~QueueDocument() override { Discard(); }
  void Text(double x, double y, const QString& text, double sizePoints, bool bold, const QString& face) override {
    pdf_->Text(x, y, text, sizePoints, bold, face);
  }
  void Line(double x1, double y1, double x2, double y2, int drawWidthDots) override {
    pdf_->Line(x1, y1, x2, y2, drawWidthDots);
  }
  void NewPage(const PageSetup& setup) override {
    pdf_->NewPage(setup);
    last_ = setup;
  }
  void End() override {
    pdf_->End();  // a file that failed goes nowhere: 482
    const bool taken = handOver_ && handOver_(QFile::encodeName(job_).toStdString(), last_);
    Discard();
    if (!taken) PrinterFailed("The printer did not take the document");
  }
  void Discard() override {
    if (pdf_) pdf_->Discard();
    pdf_.reset();
    RemoveFolder();
  }

 private:
  void RemoveFolder() {
    if (job_.isEmpty()) return;
    app::RemoveOwnFile(QFile::encodeName(job_).toStdString());
    QDir().rmdir(folder_.path());
    job_.clear();
  }
  JobHandOver handOver_;
  PageSetup last_;
  QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/vx-print-XXXXXX")};
  QString job_;
  std::unique_ptr<PdfDocument> pdf_;
};

class LoggedOnly final : public DocumentSink {
 public:
  void Text(double, double, const QString&, double, bool, const QString&) override {}
  void Line(double, double, double, double, int) override {}
  void NewPage(const PageSetup&) override {}
  void End() override {}
  void Discard() override {}
};

PrinterStatus ProbeSystemPrinter() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull() || info.printerName().isEmpty()) return PrinterStatus::NoDefaultPrinter;
  if (info.state() == QPrinter::Error) return PrinterStatus::CannotOpen;
  QPrinter printer(info);
  return printer.isValid() ? PrinterStatus::Ready : PrinterStatus::CannotOpen;
}

// Hands a finished document to the CUPS queue `queue` as one job, with the
// paper and orientation Qt's printing gives a job.
bool HandToCups(const QString& queue, const std::string& pdf, const PageSetup& setup) {
  // CUPS takes the queue's own name; an instance ("PDF/draft") only chose
  // the options Qt's printer information read.
  const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
  const QByteArray media = QPageSize(PageSizeOf(setup.paper)).key().toLatin1();
  cups_option_t* options = nullptr;
  int count = cupsAddOption("media", media.constData(), 0, &options);
  if (setup.orientation == kLandscape) count = cupsAddOption("landscape", "", count, &options);
  const int job = cupsPrintFile(name.constData(), pdf.c_str(), "Ventrix", count, options);
  cupsFreeOptions(count, options);
  return job > 0;
}

// Copies a finished document whole into `path` (app::SaveFile), a piece at
// a time: a printer that prints into a file.
bool HandToFile(const QString& path, const std::string& pdf) {
  QFile job(QFile::decodeName(pdf.c_str()));
  if (!job.open(QIODevice::ReadOnly)) return false;
  app::SaveFile out(QFile::encodeName(path).toStdString());
  if (!out.Open()) return false;
  while (!job.atEnd()) {
    const QByteArray piece = job.read(1 << 20);
    if (piece.isEmpty() || !out.Write({piece.constData(), static_cast<std::size_t>(piece.size())})) return false;
  }
  return job.error() == QFileDevice::NoError && out.Commit();
}

PrintTarget& Current() {
  static PrintTarget target = [] {
    const QString file = qEnvironmentVariable("VX_PRINTER_FILE");
    return file.isEmpty() ? DefaultPrinterTarget() : PrinterFileTarget(file);
  }();
  return target;
}

}  // namespace

PrintTarget DefaultPrinterTarget() {
  return {.probe = &ProbeSystemPrinter, .open = [](const PageSetup& setup) -> std::unique_ptr<DocumentSink> {
            const QString queue = QPrinterInfo::defaultPrinter().printerName();
            if (queue.isEmpty()) PrinterFailed("The default printer cannot be opened");
            return std::make_unique<QueueDocument>(
                setup, [queue](const std::string& pdf, const PageSetup& last) { return HandToCups(queue, pdf, last); });
          }};
}

PrintTarget QueueTarget(JobHandOver handOver, PrinterStatus status) {
  return {.probe = [status] { return status; },
          .open = [handOver](const PageSetup& setup) -> std::unique_ptr<DocumentSink> {
            return std::make_unique<QueueDocument>(setup, handOver);
          }};
}

PrintTarget PrinterFileTarget(const QString& path) {
  return QueueTarget([path](const std::string& pdf, const PageSetup&) { return HandToFile(path, pdf); });
}

PrintTarget PdfTarget(const QString& path, PrinterStatus status) {
  return {.probe = [status] { return status; },
          .open = [path](const PageSetup& setup) -> std::unique_ptr<DocumentSink> {
            return std::make_unique<PdfDocument>(path, setup, 600);
          }};
}

PrintTarget LogOnlyTarget(PrinterStatus status) {
  return {.probe = [status] { return status; },
          .open = [](const PageSetup& setup) -> std::unique_ptr<DocumentSink> {
            PrintableArea(setup);  // the same refusal of an unknown paper as a device's
            return std::make_unique<LoggedOnly>();
          }};
}

const PrintTarget& CurrentPrintTarget() { return Current(); }
void SetPrintTarget(PrintTarget target) { Current() = std::move(target); }
PrinterStatus ProbePrinter() { return Current().probe ? Current().probe() : PrinterStatus::NoDefaultPrinter; }

ScopedPrintTarget::ScopedPrintTarget(PrintTarget target) : previous_(Current()) { Current() = std::move(target); }
ScopedPrintTarget::~ScopedPrintTarget() { Current() = std::move(previous_); }

QString SurfaceFace(const QString& face) {
  if (!face.isEmpty() && QFontDatabase::hasFamily(face)) return face;
  return QString::fromLatin1(kSurfaceFace);
}

QFont SurfaceFont(double sizePoints, bool bold, const QString& face) {
  QFont font{SurfaceFace(face)};
  font.setPixelSize(std::max(1, static_cast<int>(sizePoints * 20 + 0.5)));
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::ForceOutline);
  return font;
}

PageArea PrintableArea(const PageSetup& setup) {
  const QSizeF paper = QPageSize(PageSizeOf(setup.paper)).size(QPageSize::Millimeter);
  const bool landscape = setup.orientation == kLandscape;
  const double w = (landscape ? paper.height() : paper.width()) / 25.4 * 1440;
  const double h = (landscape ? paper.width() : paper.height()) / 25.4 * 1440;
  return {w - 2 * kMarginTwips, h - 2 * kMarginTwips, h};
}

}  // namespace vx::print
