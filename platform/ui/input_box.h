#pragma once
// The input box: a prompt, a text field holding a default text, "ОК" and
// "Отмена"; returns the text typed, or "" when the user cancels. A box
// without a title of its own carries the application's title.
//
// Tests script the answers with InputBoxScript: while one lives no box is
// shown; each call takes the next queued answer and is recorded.
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/answer_script.h"

class QInputDialog;
class QWidget;

namespace vx::ui {

// Shows the box modally over `owner` (ui::OwnerWindow() when nullptr).
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {},
                 QWidget* owner = nullptr);

// The box InputBox shows, made but not shown (for looking at it).
std::unique_ptr<QInputDialog> MakeInputBoxDialog(const QString& prompt, const QString& title,
                                                 const QString& defaultText, QWidget* owner = nullptr);

// One box as shown.
struct ShownInputBox {
  QString prompt;
  QString title;  // as shown: the application's title for an empty one
  QString defaultText;
  QString answer;         // what the box returned
  bool scripted = false;  // false when nothing was queued (it was cancelled)
};

class InputBoxScript : public AnswerScript<InputBoxScript, std::optional<QString>, ShownInputBox> {
 public:
  // The next box gets `text` typed over its default and OK pressed.
  void Answer(const QString& text) { Queue(text); }
  // The next box is cancelled. A box with nothing queued is cancelled too.
  void Cancel() { Queue(std::nullopt); }
};

}  // namespace vx::ui
