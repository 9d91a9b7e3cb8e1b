#pragma once
// The cards' box of several lines with a largest number of characters, as a
// one-line box has its maxLength: a key that would type past it types
// nothing, and a paste, a drop or an input method brings only what fits.
// Characters are counted as the database counts a text's length: a pair of
// surrogates is one character, and a line break is one.
#include <QPlainTextEdit>

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace vx::editors {

class TextArea : public QPlainTextEdit {
 public:
  TextArea() = default;

  // The largest number of characters the user can bring into the box; -1
  // (the start) sets no limit. Text set by the program is not cut.
  void setMaxLength(int characters) { maxLength_ = characters; }
  int maxLength() const { return maxLength_; }

  // How many characters `text` holds, counted as the database counts them.
  static int Characters(const QString& text);
  // The first `characters` characters of `text`, never half a pair.
  static QString FirstCharacters(const QString& text, int characters);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  // How many characters may replace the selection (INT_MAX without a limit).
  int Room() const;

  int maxLength_ = -1;
};

}  // namespace vx::editors
