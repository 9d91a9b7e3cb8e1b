/*
 * Shows the loader's output as a console would, in light grey fixed-width text on black. Begin
 * retitles and clears the window and resets the UTF-8 decoder. Append decodes each piece of bytes,
 * holding a split character for the next piece, turns CR and CR LF into LF and adds the text at
 * the end.
 */
#include "fwupdate/loader_console.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/ui/twips.h"

namespace vx::fwupdate {

LoaderConsole::LoaderConsole(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("LoaderConsole"));
  resize(ui::TwipsToSize(9600, 4800));
  output_ = new QPlainTextEdit(this);
  output_->setObjectName(QStringLiteral("Output"));
  output_->setReadOnly(true);
  output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  output_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QPalette console = output_->palette();
  console.setColor(QPalette::Base, Qt::black);
  console.setColor(QPalette::Text, QColor(192, 192, 192));
  output_->setPalette(console);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(output_);
}

void LoaderConsole::Begin(const QString& commandLine) {
  setWindowTitle(commandLine);
  output_->clear();
  // Without the reset, a half character left from the previous run would be joined to this run's
  // first bytes.
  decoder_.resetState();
}

void LoaderConsole::Append(const QByteArray& bytes) {
  QString text = decoder_.decode(bytes);
  // A console returns to the line's start at CR; here every line end starts
  // a new line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // A piece holding only the start of a character decodes to nothing and adds nothing.
  if (text.isEmpty()) return;
  QTextCursor end(output_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  output_->moveCursor(QTextCursor::End);
}

QString LoaderConsole::Text() const { return output_->toPlainText(); }

}  // namespace vx::fwupdate
