// The printer surface: positions, fonts and the log; the drawing itself is
// the target's (print_target.cpp).
#include "platform/print/printer_surface.h"

#include "platform/print/print_target.h"

namespace vx::print {

// Both lambdas ignore size and bold, so a text of n characters is n times charWidth wide; with
// charWidth 120, "abc" measures 360 twips.
TextMetrics FixedPitchMetrics(double charWidth, double lineHeight) {
  return {.width = [charWidth](const QString& text, double, bool) { return charWidth * text.size(); },
          .lineHeight = [lineHeight](double, bool) { return lineHeight; }};
}

PrinterSurface::PrinterSurface() = default;

// Discard counts the abandoned document and resets position and page; the catch keeps any
// exception it raises out of the destructor.
PrinterSurface::~PrinterSurface() {
  try {
    Discard();
  } catch (...) {
    // A destructor throws nothing; a page never ended prints nothing.
  }
}

void PrinterSurface::SetPaperSize(int code) {
  // PrintableArea is called for the new code with the current orientation and its result is
  // dropped; paper_ changes only if it returns, so a refused code keeps the old paper.
  PrintableArea({.paper = code, .orientation = orientation_});  // refuses an unknown code
  paper_ = code;
}

void PrinterSurface::SetOrientation(int orientation) {
  if (orientation != kPortrait && orientation != kLandscape)
    throw PrintError(kInvalidPropertyValue, "Invalid property value");
  orientation_ = orientation;
}

void PrinterSurface::SetDrawWidth(int dots) {
  if (dots < 1 || dots > 32767) throw PrintError(kInvalidPropertyValue, "Invalid property value");
  drawWidth_ = dots;
}

void PrinterSurface::SetFontSize(double points) {
  // The negated test also refuses NaN, which fails every comparison; sizes above 0 up to 2048
  // points pass.
  if (!(points > 0 && points <= 2048)) throw PrintError(kInvalidPropertyValue, "Invalid property value");
  fontSize_ = points;
}

void PrinterSurface::SetFontName(const QString& face) {
  face_ = face;
  // face_ keeps the face as asked, while drawnFace_ holds what SurfaceFace resolves it to; the log
  // records the latter.
  drawnFace_ = SurfaceFace(face);
}

// Each of these three asks PrintableArea afresh, so a change of paper or orientation shows here at
// once.
double PrinterSurface::ScaleWidth() const { return PrintableArea({paper_, orientation_}).width; }
double PrinterSurface::ScaleHeight() const { return PrintableArea({paper_, orientation_}).height; }
double PrinterSurface::PaperHeight() const { return PrintableArea({paper_, orientation_}).paperHeight; }

double PrinterSurface::TextWidth(const QString& text) const {
  // Test measures set by SetMetrics take precedence; an empty function falls back to the cached
  // real-font metrics.
  if (metrics_.width) return metrics_.width(text, fontSize_, bold_);
  return Metrics().horizontalAdvance(text);
}

double PrinterSurface::TextHeight() const {
  if (metrics_.lineHeight) return metrics_.lineHeight(fontSize_, bold_);
  return Metrics().lineSpacing();
}

const QFontMetricsF& PrinterSurface::Metrics() const {
  // The metrics are rebuilt only when size, bold or face changed since the last build; the mutable
  // fields let const measuring methods refresh this cache.
  if (!fontMetrics_ || measuredSize_ != fontSize_ || measuredBold_ != bold_ || measuredFace_ != face_) {
    fontMetrics_ = std::make_unique<QFontMetricsF>(SurfaceFont(fontSize_, bold_, face_));
    measuredSize_ = fontSize_;
    measuredBold_ = bold_;
    measuredFace_ = face_;
  }
  return *fontMetrics_;
}

void PrinterSurface::Begin() {
  const PrintTarget& target = CurrentPrintTarget();
  // A target without an open function counts as no printer, and the throw comes before the log is
  // cleared, so the previous document's log stays.
  if (!target.open) throw PrintError(kPrinterError, "No printer");
  log_.clear();
  page_ = 1;
  sink_ = target.open({paper_, orientation_});
}

void PrinterSurface::Record(Operation operation) {
  if (keepsLog_) log_.push_back(std::move(operation));
}

void PrinterSurface::EnsurePageFits(double height) {
  const double bottom = ScaleTop() + ScaleHeight();
  // The CurrentY > ScaleTop() test lets a line taller than the whole area print at the top of a
  // page instead of starting pages without end. Example: in a 14000-twip area at CurrentY 13800, a
  // 240-twip line would end at 14040, so a new page starts, and CurrentX is restored because
  // NewPage resets it.
  if (CurrentY > ScaleTop() && CurrentY + height > bottom) {
    const double x = CurrentX;
    NewPage();
    CurrentX = x;
  }
}

void PrinterSurface::Print(const QString& text) {
  // The first output opens the document.
  if (!sink_) Begin();
  const double x = CurrentX;
  // Each line starts at the caller's CurrentX, so "a\nb" prints a and b at the same x, one line
  // height apart.
  for (const QString& line : TextLines(text)) {
    CurrentX = x;
    const double height = TextHeight();
    EnsurePageFits(height);
    // The sink draws before the log records, so a line the target throws on never enters the log.
    sink_->Text(CurrentX, CurrentY, line, fontSize_, bold_, face_);
    Record({.kind = Operation::Kind::Text,
            .page = page_,
            .x = CurrentX,
            .y = CurrentY,
            .text = line,
            .size = fontSize_,
            .bold = bold_,
            .face = DrawnFace()});
    CurrentY += height;
  }
  // After the last line the position returns to the left edge, with CurrentY already below the
  // text.
  CurrentX = ScaleLeft();
}

void PrinterSurface::Line(double x1, double y1, double x2, double y2) {
  if (!sink_) Begin();
  Operation line;
  line.kind = Operation::Kind::Line;
  line.page = page_;
  line.x = x1;
  line.y = y1;
  line.x2 = x2;
  line.y2 = y2;
  sink_->Line(x1, y1, x2, y2, drawWidth_);
  Record(std::move(line));
  // The end point becomes the current position, so a following Print starts there.
  CurrentX = x2;
  CurrentY = y2;
}

void PrinterSurface::NewPage() {
  if (!sink_) Begin();
  // The page number advances only after the sink has begun the new page, so a failure here leaves
  // Page() unchanged.
  sink_->NewPage({paper_, orientation_});
  ++page_;
  Operation page;
  page.kind = Operation::Kind::NewPage;
  page.page = page_;
  Record(std::move(page));
  CurrentX = ScaleLeft();
  CurrentY = ScaleTop();
}

void PrinterSurface::EndDoc() {
  if (sink_) {
    // Moving the sink out first makes DocumentOpen() false before End runs, so a failing End
    // cannot leave the document half open.
    std::unique_ptr<DocumentSink> sink = std::move(sink_);
    try {
      sink->End();
    } catch (...) {
      // A failed End counts as a discard and resets position and page as Discard does, then
      // rethrows.
      sink->Discard();
      ++discarded_;
      CurrentX = CurrentY = 0;
      page_ = 1;
      throw;
    }
    Operation end;
    end.kind = Operation::Kind::EndDoc;
    end.page = page_;
    Record(std::move(end));
    ++ended_;
  }
  // With no open document, EndDoc only resets position and page.
  CurrentX = CurrentY = 0;
  page_ = 1;
}

void PrinterSurface::Discard() {
  if (sink_) {
    std::unique_ptr<DocumentSink> sink = std::move(sink_);
    sink->Discard();
    ++discarded_;
  }
  CurrentX = CurrentY = 0;
  page_ = 1;
}

std::vector<QString> TextLines(const QString& text) {
  std::vector<QString> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines.push_back(text.mid(start, i - start));
    // A CR directly followed by LF is one break, so "a\r\nb" gives "a" and "b", while "a\r\rb"
    // gives "a", "" and "b".
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  // The remainder after the last break is always pushed, so "a\n" gives "a" and "", and an empty
  // text gives one empty line.
  lines.push_back(start == 0 ? text : text.mid(start));
  return lines;
}

PrinterSurface& Printer() {
  // Made once and kept to the end of the process: a document still open
  // then is never sent.
  static PrinterSurface* surface = new PrinterSurface;
  // Function-local static initialization creates the surface on the first call only, even when
  // several threads call at once.
  return *surface;
}

}  // namespace vx::print
