#pragma once
// The printer surface: the one drawing surface every printout of the
// program goes to. Positions and sizes are in twips (1/1440 inch) from the
// top-left corner of the printable area; the printable area lies inside the
// paper's margins, so the paper is taller than the printable height.
//
// A document begins with the first output after the page set-up and goes
// to its target (the default printer, a PDF file, or nothing but the log,
// see print_target.h) when it is ended. A document that is abandoned
// (Discard, or a new document begun while one is still open) never reaches
// its target and never carries into the next printout.
//
// Every output is written to the operation log, so that what was drawn
// where can be checked without looking at pixels (unless KeepLog(false)).
//
// A failure of the printer itself (it cannot be opened, a page cannot be
// begun) raises PrintError with number 482; a page set-up value the surface
// does not know raises PrintError 380.
#include <QFontMetricsF>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::print {

inline constexpr int kPrinterError = 482;
inline constexpr int kInvalidPropertyValue = 380;

class PrintError : public std::runtime_error {
 public:
  PrintError(int number, const std::string& description) : std::runtime_error(description), number_(number) {}
  int Number() const noexcept { return number_; }

 private:
  int number_;
};

// Paper sizes by the codes the program sets, and orientations.
inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperA3 = 8;
inline constexpr int kPaperA4 = 9;
inline constexpr int kPaperA5 = 11;
inline constexpr int kPortrait = 1;
inline constexpr int kLandscape = 2;

// The surface's own face, one with Cyrillic letters that the program's
// installation carries (fonts-dejavu-core).
inline constexpr char kSurfaceFace[] = "DejaVu Sans";

// The margin between the paper's edge and the printable area, on every side.
inline constexpr double kMarginTwips = 360;

// One thing drawn, as the log keeps it.
struct Operation {
  enum class Kind { Text, Line, NewPage, EndDoc };
  Kind kind = Kind::Text;
  int page = 1;
  double x = 0, y = 0;    // text: top-left corner; line: start
  double x2 = 0, y2 = 0;  // line: end
  QString text;
  double size = 0;  // text: font size in points
  bool bold = false;
  QString face;  // text: the face it was drawn in
  bool operator==(const Operation&) const = default;
};

// How texts are measured. The surface measures with the real font unless
// a test gives it measures of its own.
struct TextMetrics {
  std::function<double(const QString& text, double sizePoints, bool bold)> width;
  std::function<double(double sizePoints, bool bold)> lineHeight;
};
// Every character `charWidth` twips wide at any size, lines `lineHeight`
// twips high: measures a test can count on.
TextMetrics FixedPitchMetrics(double charWidth, double lineHeight);

class DocumentSink;

class PrinterSurface {
 public:
  PrinterSurface();
  ~PrinterSurface();
  PrinterSurface(const PrinterSurface&) = delete;
  PrinterSurface& operator=(const PrinterSurface&) = delete;

  // Page set-up. Paper and orientation take effect on the next page begun.
  void SetPaperSize(int code);  // 380 for a code the surface does not know
  int PaperSize() const { return paper_; }
  void SetOrientation(int orientation);  // 1 portrait, 2 landscape; else 380
  int Orientation() const { return orientation_; }
  void SetDrawWidth(int dots);  // width of drawn lines in printer dots
  int DrawWidth() const { return drawWidth_; }

  // The current font. The face asked for is used where the system has it;
  // without one, or where the system lacks it, the surface's own face
  // (DejaVu Sans) is used. The face stays from one document to the next.
  void SetFontSize(double points);
  double FontSize() const { return fontSize_; }
  void SetFontBold(bool bold) { bold_ = bold; }
  bool FontBold() const { return bold_; }
  void SetFontName(const QString& face);
  const QString& FontName() const { return face_; }
  // The face texts are drawn and measured in now.
  const QString& DrawnFace() const { return drawnFace_; }

  // The printable area: left edge L, top edge T, width W, height H, and the
  // paper's height P, for the paper and orientation set now.
  double ScaleLeft() const { return 0; }
  double ScaleTop() const { return 0; }
  double ScaleWidth() const;
  double ScaleHeight() const;
  double PaperHeight() const;

  double CurrentX = 0;
  double CurrentY = 0;

  double TextWidth(const QString& text) const;
  double TextHeight() const;  // the line height of the current font

  // Writes `text` with its top-left corner at (CurrentX, CurrentY), then
  // moves to the start of the next line. A line that would pass the bottom
  // of the printable area goes to the top of a new page first. A line break
  // in the text (TextLines) prints as one: each line of it is written
  // under the one before, from the same CurrentX.
  void Print(const QString& text);
  // A straight line in black at the draw width; the current position
  // becomes its end.
  void Line(double x1, double y1, double x2, double y2);
  // Ends the page; the next output goes on a fresh page at the top.
  void NewPage();
  // The page being drawn, from 1.
  int Page() const { return page_; }
  // Closes the document and hands its pages to the target.
  void EndDoc();
  // Abandons the open document: nothing of it reaches the target.
  void Discard();
  bool DocumentOpen() const { return sink_ != nullptr; }

  // What the document begun last drew, in order (kept after it ended); an
  // output the target failed to draw is not in it.
  const std::vector<Operation>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // Whether outputs are written to the log (from the next output on). The
  // program turns it off: a log of a long printout holds kilobytes a line
  // until the next printout, and only its tests read it.
  void KeepLog(bool keep) {
    keepsLog_ = keep;
    if (!keep) std::vector<Operation>().swap(log_);
  }
  // How many documents were ended and discarded since the surface was made.
  int EndedDocuments() const { return ended_; }
  int DiscardedDocuments() const { return discarded_; }

  // Measures for tests; empty measures give back the real font's.
  void SetMetrics(TextMetrics metrics) { metrics_ = std::move(metrics); }

 private:
  void Begin();
  void Record(Operation operation);
  void EnsurePageFits(double height);
  const QFontMetricsF& Metrics() const;

  int paper_ = kPaperA4;
  int orientation_ = kPortrait;
  int drawWidth_ = 1;
  double fontSize_ = 10;
  bool bold_ = false;
  QString face_;
  QString drawnFace_ = QString::fromLatin1(kSurfaceFace);
  int page_ = 1;
  std::unique_ptr<DocumentSink> sink_;
  std::vector<Operation> log_;
  bool keepsLog_ = true;
  int ended_ = 0;
  int discarded_ = 0;
  TextMetrics metrics_;
  // The real font's measures for the font they were taken for.
  mutable std::unique_ptr<QFontMetricsF> fontMetrics_;
  mutable double measuredSize_ = 0;
  mutable bool measuredBold_ = false;
  mutable QString measuredFace_;
};

// The program's printer surface.
PrinterSurface& Printer();

// The lines of a text: it is cut at each line break (CR LF, LF, or CR
// alone), and the breaks are dropped; a text that ends with a break ends
// with an empty line. A text without a break is one line.
std::vector<QString> TextLines(const QString& text);

}  // namespace vx::print
