#pragma once
// The message box: a text, an icon and one of the program's button sets,
// shown modally; returns the answer the user gave. The style argument adds
// the program's numbers: buttons (vbOKOnly 0 ... vbRetryCancel 5) + icon
// (vbCritical 16, vbQuestion 32, vbExclamation 48, vbInformation 64) +
// default button (vbDefaultButton2 256, vbDefaultButton3 512).
//
// A box without a title of its own (an empty or blank one) carries the
// application's title, and a box is wide enough to show its title whole. A text too long for the
// screen scrolls inside the box.
//
// Tests script the answers with MessageBoxScript: while one lives no box is
// shown; each call takes the next queued answer and is recorded.
#include <QString>
#include <exception>
#include <memory>
#include <vector>

#include "platform/ui/answer_script.h"

class QDialog;
class QWidget;

namespace vx::ui {

// Buttons.
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbAbortRetryIgnore = 2;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbRetryCancel = 5;
// Icons.
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
// Default button.
inline constexpr int vbDefaultButton1 = 0;
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;

// Answers.
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbAbort = 3;
inline constexpr int vbRetry = 4;
inline constexpr int vbIgnore = 5;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// The title of boxes shown without one: "АРМ Администратора" unless the
// program sets its own.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);
// The title a box shows: its own, or the application's when it has none
// (empty or blank). No box shows an empty title bar.
QString BoxTitle(const QString& title);

// Shows the box over the window the user works in (ui::OwnerWindow(): the
// main window when no window is active, as happens without a window
// manager once the pointer leaves it) and returns the answer (vbOK ...
// vbNo). Closing the box with Esc or its close button answers Cancel in a
// box that has a Cancel button, OK in an OK-only box, and is not possible
// otherwise. Without a MessageBoxScript on the offscreen platform, where
// nobody could answer, it throws std::logic_error instead of waiting.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = {});

// A failure nothing else answers: its text in a critical box titled
// "Ошибка системы".
void ShowSystemError(const std::exception& failure);

// The box MsgBox shows, made but not shown (for looking at its layout). Its
// exec() returns the answer.
std::unique_ptr<QDialog> MakeMsgBoxDialog(const QString& prompt, int style, const QString& title,
                                          QWidget* parent = nullptr);

// The parts of a style.
int MsgBoxButtons(int style);  // vbOKOnly ... vbRetryCancel
int MsgBoxIcon(int style);     // 0, vbCritical ... vbInformation
int MsgBoxDefault(int style);  // the answer of the default button
// The answers of a button set, left to right.
std::vector<int> MsgBoxAnswers(int buttons);
// The Russian caption of the button giving an answer ("ОК", "Отмена", "Да" …).
QString MsgBoxButtonText(int answer);

// One box as shown.
struct ShownMessage {
  QString text;
  QString title;  // as shown: the application's title for an empty one
  int buttons = vbOKOnly;
  int icon = 0;
  int answer = 0;         // what the box returned
  bool scripted = false;  // false when no answer was queued (the default button answered)
};

class MessageBoxScript : public AnswerScript<MessageBoxScript, int, ShownMessage> {
 public:
  // Queues the answer of the next box. A box with nothing queued answers
  // with its default button.
  void Answer(int answer) { Queue(answer); }
  // The texts shown, in order.
  std::vector<QString> Texts() const;
};

}  // namespace vx::ui
