#pragma once
// The rich-text view: shows the RTF texts the program builds for its help
// and description panes, read-only. A small RTF reader of our own turns the
// text into paragraphs of formatted runs; it knows what those texts use:
// the header words (\rtf1, \ansi, \ansicpgN, \deffN …), the font table and
// \fN/\fsN, the colour table with \cfN and \highlightN/\cbN, \b, \i, \ul
// (each with its 0 form), \plain, \par, \pard, \line, \tab, the alignments
// \ql \qc \qr \qj, \'xx escapes in the Windows Cyrillic code page, \uN with
// \ucN, the escaped characters \\ \{ \} \~ \- \_, and skips the groups it
// does not show (\* destinations, the style sheet, document info, pictures).
// Characters outside ASCII may also stand in the text as they are (the
// program writes its Russian texts into the RTF without escaping them).
// A text that does not begin with "{\rtf" is shown as plain text.
#include <QColor>
#include <QString>
#include <QTextEdit>
#include <vector>

class QTextDocument;

namespace vx::ui {

struct RtfRun {
  QString text;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  QColor color;          // invalid: the view's text colour
  QColor background;     // invalid: none
  QString font;          // empty: the view's font
  double pointSize = 0;  // 0: the view's size

  bool SameFormat(const RtfRun& other) const;
};

struct RtfParagraph {
  std::vector<RtfRun> runs;
  Qt::Alignment alignment = Qt::AlignLeft;
  QString Text() const;
};

struct RtfDocument {
  std::vector<RtfParagraph> paragraphs;  // at least one
  int tabTwips = 720;                    // the default tab stop distance
  // The text with paragraphs separated by "\n".
  QString PlainText() const;
};

RtfDocument ParseRtf(const QString& rtf);
// Replaces the content of `target` with the document.
void RenderRtf(const RtfDocument& document, QTextDocument* target);

class RichTextView : public QTextEdit {
  Q_OBJECT

 public:
  explicit RichTextView(QWidget* parent = nullptr);

  // The RTF text last set ("" after SetText or at first).
  const QString& TextRTF() const { return rtf_; }
  void SetTextRTF(const QString& rtf);
  // The text without formatting; setting it drops the formatting.
  QString Text() const { return toPlainText(); }
  void SetText(const QString& text);

 private:
  QString rtf_;
};

}  // namespace vx::ui
