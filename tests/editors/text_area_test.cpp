// The cards' box of several lines stops at its largest number of
// characters whichever way the text comes in, and counts characters as the
// database does.
#include "editors/text_area.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <functional>

namespace vx::editors {
namespace {

// Sends only a key press, with no release, and sends it straight to the widget, so the box has
// handled it by the time this returns; the key code and the text together decide whether the box
// takes it as typing, Enter or Backspace.
void Press(QWidget* box, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(box, &press);
}

// Each UTF-16 unit goes in as its own press with Qt::Key_unknown, so the box goes by the text
// alone and checks its limit after every character.
void Type(QWidget* box, const QString& text) {
  for (const QChar c : text) Press(box, Qt::Key_unknown, QString(c));
}

TEST(TextArea, CountsAPairOfSurrogatesAsOneCharacterAndNeverSplitsIt) {
  // U+1D11E takes two UTF-16 units, so this string is four units long but three characters.
  const QString clef = QString::fromUcs4(U"a\U0001D11Eb");
  EXPECT_EQ(TextArea::Characters(clef), 3);
  // Two characters are 'a' and the whole pair, which is three units.
  EXPECT_EQ(TextArea::FirstCharacters(clef, 2), QString::fromUcs4(U"a\U0001D11E"));
  EXPECT_EQ(TextArea::FirstCharacters(clef, 1), "a");
  EXPECT_EQ(TextArea::Characters("\n"), 1);
}

TEST(TextArea, EveryWayInStopsAtTheLimit) {
  struct Case {
    const char* what;
    QString before;    // the box's text, the cursor at its end
    int selectedTail;  // characters selected before the end
    std::function<void(TextArea*)> bringIn;
    QString after;
  };
  const auto paste = [](const QString& text) {
    return [text](TextArea* box) {
      QApplication::clipboard()->setText(text);
      box->paste();
    };
  };
  const auto commit = [](const QString& text) {
    return [text](TextArea* box) {
      QInputMethodEvent event;
      event.setCommitString(text);
      QApplication::sendEvent(box, &event);
    };
  };
  // With a limit of 5, a selection first frees its characters, so "abcde" with three selected
  // leaves "ab" and room for three, and "wxyz" becomes "wxy"; "\r\n" arrives as one "\n", so "a"
  // plus "b\nc\nd" would be six characters and is cut to five.
  const Case cases[] = {
      {"typing up to the limit", "abc", 0, [](TextArea* b) { Type(b, "de"); }, "abcde"},
      {"typing past it", "abcde", 0, [](TextArea* b) { Type(b, "f"); }, "abcde"},
      {"Enter past it", "abcde", 0, [](TextArea* b) { Press(b, Qt::Key_Return, "\r"); }, "abcde"},
      {"Enter within it", "abcd", 0, [](TextArea* b) { Press(b, Qt::Key_Return, "\r"); }, "abcd\n"},
      {"typing over a selection", "abcde", 2, [](TextArea* b) { Type(b, "xy"); }, "abcxy"},
      {"Backspace on a full box", "abcde", 0, [](TextArea* b) { Press(b, Qt::Key_Backspace, QString()); }, "abcd"},
      {"a paste that fits", "ab", 0, paste("cde"), "abcde"},
      {"a paste cut to the room left", "ab", 0, paste("cdefg"), "abcde"},
      {"a paste into a full box", "abcde", 0, paste("x"), "abcde"},
      {"a paste over a selection", "abcde", 3, paste("wxyz"), "abwxy"},
      {"a paste whose pair would be split", "abcd", 0, paste(QString::fromUcs4(U"\U0001D11Ex")),
       QString::fromUcs4(U"abcd\U0001D11E")},
      {"a paste of several lines", "a", 0, paste("b\r\nc\nd"), "ab\nc\n"},
      {"an input method's text", "abc", 0, commit("def"), "abcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextArea box;
    box.setMaxLength(5);
    box.setPlainText(c.before);
    box.moveCursor(QTextCursor::End);
    // Moving left with the anchor kept selects the last selectedTail characters, since the cursor
    // starts at the end.
    for (int i = 0; i < c.selectedTail; ++i) box.moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
    c.bringIn(&box);
    EXPECT_EQ(box.toPlainText().toStdString(), c.after.toStdString());
  }
}

// The first box has no limit set, so all 300 typed characters stay; setPlainText is the program's
// own call and keeps all eight characters despite the limit of 5.
TEST(TextArea, WithoutALimitOrWhenSetByTheProgramNothingIsCut) {
  TextArea open;
  Type(&open, QString(300, u'ж'));
  EXPECT_EQ(open.toPlainText().size(), 300);
  TextArea limited;
  limited.setMaxLength(5);
  limited.setPlainText("abcdefgh");
  EXPECT_EQ(limited.toPlainText(), "abcdefgh");
}

}  // namespace
}  // namespace vx::editors
