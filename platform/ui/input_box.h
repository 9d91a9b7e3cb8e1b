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

class QInputDialog;
class QWidget;

namespace vx::ui {

// Shows the box modally over `owner` (the active window when nullptr).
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
  QString answer;  // what the box returned
  bool scripted = false;  // false when nothing was queued (it was cancelled)
};

class InputBoxScript {
 public:
  InputBoxScript();
  ~InputBoxScript();
  InputBoxScript(const InputBoxScript&) = delete;
  InputBoxScript& operator=(const InputBoxScript&) = delete;

  // The next box gets `text` typed over its default and OK pressed.
  void Answer(const QString& text);
  // The next box is cancelled. A box with nothing queued is cancelled too.
  void Cancel();
  const std::vector<ShownInputBox>& Shown() const { return shown_; }
  size_t Pending() const { return answers_.size() - next_; }

 private:
  friend QString InputBox(const QString&, const QString&, const QString&, QWidget*);
  std::vector<std::optional<QString>> answers_;
  size_t next_ = 0;
  std::vector<ShownInputBox> shown_;
  InputBoxScript* previous_;
};

}  // namespace vx::ui
