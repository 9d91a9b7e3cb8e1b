/*
 * Runs the text-entry box. While an InputBoxScript is live, InputBox takes its answer from the
 * script and records the box it would have shown. Otherwise it builds a QInputDialog through
 * MakeInputBoxDialog and runs it modally. The title falls back through BoxTitle, and the buttons
 * use the message box's MsgBoxButtonText, so the two kinds of box read alike.
 */
#include "platform/ui/input_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <stdexcept>

#include "platform/ui/message_box.h"
#include "platform/ui/title_room.h"
#include "platform/ui/window_fit.h"

namespace vx::ui {

namespace {}  // namespace

std::unique_ptr<QInputDialog> MakeInputBoxDialog(const QString& prompt, const QString& title,
                                                 const QString& defaultText, QWidget* owner) {
  auto dialog = std::make_unique<QInputDialog>(owner);
  dialog->setObjectName(QStringLiteral("InputBox"));
  dialog->setWindowTitle(BoxTitle(title));
  dialog->setInputMode(QInputDialog::TextInput);
  dialog->setLabelText(prompt);
  dialog->setTextValue(defaultText);
  dialog->setOkButtonText(MsgBoxButtonText(vbOK));
  dialog->setCancelButtonText(MsgBoxButtonText(vbCancel));
  // Wide enough for its whole title.
  dialog->setMinimumWidth(TitleRoom(dialog->windowTitle()));
  return dialog;
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText, QWidget* owner) {
  if (InputBoxScript* script = InputBoxScript::Current()) {
    // The record starts as cancelled: empty answer, not scripted. A queued nullopt (Cancel) also
    // gives an empty answer, but marks the box as scripted.
    ShownInputBox shown{prompt, BoxTitle(title), defaultText, QString(), false};
    if (const auto* answer = script->Next()) {
      shown.answer = answer->value_or(QString());
      shown.scripted = true;
    }
    script->Record(shown);
    return shown.answer;
  }
  // Nobody could answer a box on the offscreen platform (the tests').
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    throw std::logic_error("InputBox shown without an InputBoxScript on the offscreen platform");
  auto dialog = MakeInputBoxDialog(prompt, title, defaultText, owner ? owner : OwnerWindow());
  // A cancelled or closed box returns an empty string, just as an accepted empty field does.
  return dialog->exec() == QDialog::Accepted ? dialog->textValue() : QString();
}

}  // namespace vx::ui
