#include "platform/ui/rich_text_view.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <map>
#include <string>

#include "platform/text/cp1251.h"
#include "platform/ui/twips.h"

namespace vx::ui {

bool RtfRun::SameFormat(const RtfRun& o) const {
  return bold == o.bold && italic == o.italic && underline == o.underline && color == o.color &&
         background == o.background && font == o.font && pointSize == o.pointSize;
}

QString RtfParagraph::Text() const {
  QString s;
  for (const RtfRun& r : runs) s += r.text;
  return s;
}

QString RtfDocument::PlainText() const {
  QStringList lines;
  for (const RtfParagraph& p : paragraphs) lines << p.Text();
  return lines.join(QLatin1Char('\n'));
}

namespace {

enum class Destination { Text, Skip, FontTable, ColorTable };

struct State {
  Destination destination = Destination::Text;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int color = 0;        // index into the colour table; 0 is the default colour
  int background = 0;   // likewise; 0 is none
  int font = -1;        // -1: the default font
  int halfPoints = 0;   // 0: the default size
  int unicodeSkip = 1;  // characters that stand in for each \uN
  Qt::Alignment alignment = Qt::AlignLeft;
};

// Groups whose content is not shown.
bool IsSkippedDestination(const QString& word) {
  static const char* const kWords[] = {"stylesheet",   "info",      "pict",       "header",    "headerl",
                                       "headerr",      "headerf",   "footer",     "footerl",   "footerr",
                                       "footerf",      "object",    "fldinst",    "listtable", "listoverridetable",
                                       "revtbl",       "rsidtbl",   "xmlnstbl",   "themedata", "colorschememapping",
                                       "latentstyles", "datastore", "filetbl",    "generator", "bkmkstart",
                                       "bkmkend",      "footnote",  "annotation", "atnid",     "atnauthor",
                                       "comment",      "keywords",  "title",      "author",    "operator",
                                       "subject",      "doccomm",   "nonshppict", "private"};
  for (const char* w : kWords)
    if (word == QLatin1String(w)) return true;
  return false;
}

class Reader {
 public:
  explicit Reader(const QString& rtf) : in_(rtf) {}

  RtfDocument Read() {
    doc_.paragraphs.emplace_back();
    while (pos_ < in_.size()) {
      const QChar c = in_[pos_];
      if (c == QLatin1Char('{')) {
        ++pos_;
        stack_.push_back(state_);
        groupStart_ = true;
        continue;
      }
      if (c == QLatin1Char('}')) {
        ++pos_;
        EndGroup();
        groupStart_ = false;
        continue;
      }
      if (c == QLatin1Char('\\')) {
        ControlWord();
        continue;
      }
      groupStart_ = false;
      ++pos_;
      if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) continue;  // line ends are no text
      Char(c);
    }
    return std::move(doc_);
  }

 private:
  void EndGroup() {
    if (state_.destination == Destination::FontTable) EndFontEntry();
    if (stack_.empty()) return;  // an unmatched brace is ignored
    state_ = stack_.back();
    stack_.pop_back();
  }

  void ControlWord() {
    ++pos_;  // the backslash
    if (pos_ >= in_.size()) return;
    const QChar c = in_[pos_];
    if (!IsAsciiLetter(c)) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    const int start = pos_;
    while (pos_ < in_.size() && IsAsciiLetter(in_[pos_])) ++pos_;
    const QString word = in_.mid(start, pos_ - start);
    bool hasParam = false;
    int param = 0;
    bool negative = false;
    if (pos_ < in_.size() && in_[pos_] == QLatin1Char('-') && pos_ + 1 < in_.size() && in_[pos_ + 1].isDigit()) {
      negative = true;
      ++pos_;
    }
    long long value = 0;
    while (pos_ < in_.size() && in_[pos_].isDigit()) {
      hasParam = true;
      if (value < 100000000) value = value * 10 + in_[pos_].digitValue();
      ++pos_;
    }
    if (hasParam) param = static_cast<int>(negative ? -value : value);
    if (pos_ < in_.size() && in_[pos_] == QLatin1Char(' ')) ++pos_;  // the delimiting space
    Word(word, hasParam, param);
    groupStart_ = false;
  }

  static bool IsAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
  }

  void ControlSymbol(QChar c) {
    switch (c.unicode()) {
      case '\\':
      case '{':
      case '}': Char(c); break;
      case '~': Char(QChar(0x00A0)); break;
      case '_': Char(QChar(0x2011)); break;
      case '-': break;  // an optional hyphen
      case '*':
        // "{\*\word": an ignorable destination, skipped unless we know the word.
        starred_ = groupStart_;
        return;
      case '\'': Hex(); break;
      case '\n':
      case '\r': Paragraph(); break;
      default: break;
    }
    starred_ = false;
    groupStart_ = false;
  }

  void Hex() {
    if (pos_ + 2 > in_.size()) {
      pos_ = in_.size();
      return;
    }
    bool ok = false;
    const int byte = in_.mid(pos_, 2).toInt(&ok, 16);
    pos_ += 2;
    if (!ok) return;
    const std::string utf8 = vx::text::Cp1251ToUtf8(std::string(1, static_cast<char>(byte)));
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (!s.isEmpty()) Char(s[0]);
  }

  void Word(const QString& word, bool hasParam, int param) {
    const bool starred = starred_;
    starred_ = false;
    const bool on = !hasParam || param != 0;

    // Destinations.
    if (word == QLatin1String("fonttbl")) {
      state_.destination = Destination::FontTable;
      return;
    }
    if (word == QLatin1String("colortbl")) {
      state_.destination = Destination::ColorTable;
      colorOpen_ = false;
      return;
    }
    if (IsSkippedDestination(word)) {
      state_.destination = Destination::Skip;
      return;
    }
    if (starred && groupStart_) {
      // An ignorable destination we have no use for.
      state_.destination = Destination::Skip;
      return;
    }
    if (state_.destination == Destination::Skip) return;

    if (state_.destination == Destination::ColorTable) {
      if (word == QLatin1String("red"))
        SetColorPart(0, param);
      else if (word == QLatin1String("green"))
        SetColorPart(1, param);
      else if (word == QLatin1String("blue"))
        SetColorPart(2, param);
      return;
    }
    if (state_.destination == Destination::FontTable) {
      if (word == QLatin1String("f")) {
        EndFontEntry();
        fontNumber_ = param;
        fontName_.clear();
      }
      return;
    }

    // Document and paragraph words.
    if (word == QLatin1String("deftab")) {
      if (hasParam && param > 0) doc_.tabTwips = param;
    } else if (word == QLatin1String("par")) {
      Paragraph();
    } else if (word == QLatin1String("pard")) {
      state_.alignment = Qt::AlignLeft;
    } else if (word == QLatin1String("ql")) {
      state_.alignment = Qt::AlignLeft;
    } else if (word == QLatin1String("qc")) {
      state_.alignment = Qt::AlignHCenter;
    } else if (word == QLatin1String("qr")) {
      state_.alignment = Qt::AlignRight;
    } else if (word == QLatin1String("qj")) {
      state_.alignment = Qt::AlignJustify;
    }
    // Character words.
    else if (word == QLatin1String("plain")) {
      state_.bold = state_.italic = state_.underline = false;
      state_.color = state_.background = 0;
      state_.font = -1;
      state_.halfPoints = 0;
    } else if (word == QLatin1String("b")) {
      state_.bold = on;
    } else if (word == QLatin1String("i")) {
      state_.italic = on;
    } else if (word == QLatin1String("ul")) {
      state_.underline = on;
    } else if (word == QLatin1String("ulnone")) {
      state_.underline = false;
    } else if (word == QLatin1String("cf")) {
      state_.color = hasParam ? param : 0;
    } else if (word == QLatin1String("highlight") || word == QLatin1String("cb")) {
      state_.background = hasParam ? param : 0;
    } else if (word == QLatin1String("f")) {
      state_.font = hasParam ? param : -1;
    } else if (word == QLatin1String("fs")) {
      state_.halfPoints = hasParam && param > 0 ? param : 0;
    } else if (word == QLatin1String("uc")) {
      state_.unicodeSkip = hasParam && param >= 0 ? param : 1;
    } else if (word == QLatin1String("u")) {
      if (hasParam) {
        Char(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param)));
        skip_ = state_.unicodeSkip;
      }
    }
    // Characters by name.
    else if (word == QLatin1String("tab")) {
      Char(QLatin1Char('\t'));
    } else if (word == QLatin1String("line")) {
      Char(QChar(QChar::LineSeparator));
    } else if (word == QLatin1String("emdash")) {
      Char(QChar(0x2014));
    } else if (word == QLatin1String("endash")) {
      Char(QChar(0x2013));
    } else if (word == QLatin1String("bullet")) {
      Char(QChar(0x2022));
    } else if (word == QLatin1String("lquote")) {
      Char(QChar(0x2018));
    } else if (word == QLatin1String("rquote")) {
      Char(QChar(0x2019));
    } else if (word == QLatin1String("ldblquote")) {
      Char(QChar(0x201C));
    } else if (word == QLatin1String("rdblquote")) {
      Char(QChar(0x201D));
    }
    // Any other word (\rtf1, \ansi, \ansicpg1251, \deff0, \deflang …)
    // changes nothing that is shown.
  }

  void SetColorPart(int part, int value) {
    if (!colorOpen_) {
      colorParts_[0] = colorParts_[1] = colorParts_[2] = 0;
      colorOpen_ = true;
    }
    colorParts_[part] = std::clamp(value, 0, 255);
  }

  void EndFontEntry() {
    if (fontNumber_ >= 0) {
      QString name = fontName_.trimmed();
      if (!name.isEmpty()) fonts_[fontNumber_] = name;
    }
    fontNumber_ = -1;
    fontName_.clear();
  }

  void Paragraph() {
    if (state_.destination != Destination::Text) return;
    doc_.paragraphs.back().alignment = state_.alignment;
    doc_.paragraphs.emplace_back();
  }

  void Char(QChar c) {
    switch (state_.destination) {
      case Destination::Skip: return;
      case Destination::ColorTable:
        if (c == QLatin1Char(';')) {
          colors_.push_back(colorOpen_ ? QColor(colorParts_[0], colorParts_[1], colorParts_[2]) : QColor());
          colorOpen_ = false;
        }
        return;
      case Destination::FontTable:
        if (c == QLatin1Char(';'))
          EndFontEntry();
        else if (fontNumber_ >= 0)
          fontName_ += c;
        return;
      case Destination::Text: break;
    }
    if (skip_ > 0) {  // the stand-in of a \uN character
      --skip_;
      return;
    }
    RtfRun run;
    run.bold = state_.bold;
    run.italic = state_.italic;
    run.underline = state_.underline;
    run.color = ColorAt(state_.color);
    run.background = ColorAt(state_.background);
    if (const auto f = fonts_.find(state_.font); f != fonts_.end()) run.font = f->second;
    run.pointSize = state_.halfPoints / 2.0;
    // A paragraph takes the alignment in force at its text (and at its end).
    doc_.paragraphs.back().alignment = state_.alignment;
    std::vector<RtfRun>& runs = doc_.paragraphs.back().runs;
    if (runs.empty() || !runs.back().SameFormat(run)) runs.push_back(run);
    runs.back().text += c;
  }

  QColor ColorAt(int index) const {
    return index > 0 && index < static_cast<int>(colors_.size()) ? colors_[index] : QColor();
  }

  const QString& in_;
  qsizetype pos_ = 0;
  RtfDocument doc_;
  State state_;
  std::vector<State> stack_;
  bool groupStart_ = false;  // the last thing read was "{"
  bool starred_ = false;     // "\*" was just read
  int skip_ = 0;
  std::vector<QColor> colors_;
  bool colorOpen_ = false;
  int colorParts_[3] = {0, 0, 0};
  std::map<int, QString> fonts_;
  int fontNumber_ = -1;
  QString fontName_;
};

RtfDocument PlainDocument(const QString& text) {
  RtfDocument doc;
  QString normal = text;
  normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  for (const QString& line : normal.split(QLatin1Char('\n'))) {
    RtfParagraph p;
    if (!line.isEmpty()) {
      RtfRun run;
      run.text = line;
      p.runs.push_back(run);
    }
    doc.paragraphs.push_back(std::move(p));
  }
  return doc;
}

}  // namespace

RtfDocument ParseRtf(const QString& rtf) {
  if (!rtf.startsWith(QLatin1String("{\\rtf"))) return PlainDocument(rtf);
  return Reader(rtf).Read();
}

void RenderRtf(const RtfDocument& document, QTextDocument* target) {
  target->clear();
  QTextOption option = target->defaultTextOption();
  option.setTabStopDistance(TwipsToPixels(document.tabTwips));
  target->setDefaultTextOption(option);
  QTextCursor cursor(target);
  bool first = true;
  for (const RtfParagraph& p : document.paragraphs) {
    QTextBlockFormat block;
    block.setAlignment(p.alignment);
    if (first)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block, QTextCharFormat());
    first = false;
    for (const RtfRun& run : p.runs) {
      QTextCharFormat f;
      if (run.bold) f.setFontWeight(QFont::Bold);
      if (run.italic) f.setFontItalic(true);
      if (run.underline) f.setFontUnderline(true);
      if (run.color.isValid()) f.setForeground(run.color);
      if (run.background.isValid()) f.setBackground(run.background);
      if (!run.font.isEmpty()) f.setFontFamilies(QStringList{run.font});
      if (run.pointSize > 0) f.setFontPointSize(run.pointSize);
      cursor.insertText(run.text, f);
    }
  }
}

RichTextView::RichTextView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setUndoRedoEnabled(false);
}

void RichTextView::SetTextRTF(const QString& rtf) {
  rtf_ = rtf;
  RenderRtf(ParseRtf(rtf), document());
}

void RichTextView::SetText(const QString& text) {
  rtf_.clear();
  RenderRtf(PlainDocument(text), document());
}

}  // namespace vx::ui
