#include "editors/text_area.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <algorithm>
#include <climits>

namespace vx::editors {

namespace {

// What a key types into the box: a line break for Enter, the key's text
// when it is one the box inserts, nothing for a key that edits or moves.
QString TypedText(const QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return QStringLiteral("\n");
  const QString text = event->text();
  if (text.isEmpty() || !(text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'))) return QString();
  return text;
}

}  // namespace

int TextArea::Characters(const QString& text) {
  int n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

QString TextArea::FirstCharacters(const QString& text, int characters) {
  qsizetype i = 0;
  for (int n = 0; n < characters && i < text.size(); ++n) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++i;
  }
  return text.left(i);
}

int TextArea::Room() const {
  if (maxLength_ < 0) return INT_MAX;
  const int kept = Characters(toPlainText()) - Characters(textCursor().selectedText());
  return std::max(0, maxLength_ - kept);
}

void TextArea::keyPressEvent(QKeyEvent* event) {
  if (!isReadOnly()) {
    const QString typed = TypedText(event);
    if (!typed.isEmpty() && Characters(typed) > Room()) {
      event->accept();  // past the limit: the key types nothing
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TextArea::insertFromMimeData(const QMimeData* source) {
  const int room = Room();
  if (room == INT_MAX || !source || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  // The text as the box would take it (line breaks made one), then as much
  // of it as fits.
  const QString text = QTextDocumentFragment::fromPlainText(source->text()).toPlainText();
  if (Characters(text) <= room) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  if (room == 0) return;
  QMimeData fitting;
  fitting.setText(FirstCharacters(text, room));
  QPlainTextEdit::insertFromMimeData(&fitting);
}

void TextArea::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  const int room = Room();
  if (room == INT_MAX || Characters(commit) <= room) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent fitting(event->preeditString(), event->attributes());
  fitting.setCommitString(FirstCharacters(commit, room), event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&fitting);
  event->accept();
}

}  // namespace vx::editors
