#include "platform/ui/input_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <stdexcept>

#include "platform/ui/message_box.h"

namespace vx::ui {

namespace {

InputBoxScript* g_script = nullptr;

}  // namespace

std::unique_ptr<QInputDialog> MakeInputBoxDialog(const QString& prompt, const QString& title,
                                                 const QString& defaultText, QWidget* owner) {
  auto dialog = std::make_unique<QInputDialog>(owner);
  dialog->setObjectName(QStringLiteral("InputBox"));
  dialog->setWindowTitle(title.isEmpty() ? ApplicationTitle() : title);
  dialog->setInputMode(QInputDialog::TextInput);
  dialog->setLabelText(prompt);
  dialog->setTextValue(defaultText);
  dialog->setOkButtonText(MsgBoxButtonText(vbOK));
  dialog->setCancelButtonText(MsgBoxButtonText(vbCancel));
  return dialog;
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText, QWidget* owner) {
  if (InputBoxScript* script = g_script) {
    ShownInputBox shown{prompt, title.isEmpty() ? ApplicationTitle() : title, defaultText, QString(), false};
    if (script->next_ < script->answers_.size()) {
      shown.answer = script->answers_[script->next_++].value_or(QString());
      shown.scripted = true;
    }
    script->shown_.push_back(shown);
    return shown.answer;
  }
  // Nobody could answer a box on the offscreen platform (the tests').
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    throw std::logic_error("InputBox shown without an InputBoxScript on the offscreen platform");
  auto dialog = MakeInputBoxDialog(prompt, title, defaultText, owner ? owner : QApplication::activeWindow());
  return dialog->exec() == QDialog::Accepted ? dialog->textValue() : QString();
}

InputBoxScript::InputBoxScript() : previous_(g_script) { g_script = this; }

InputBoxScript::~InputBoxScript() { g_script = previous_; }

void InputBoxScript::Answer(const QString& text) { answers_.emplace_back(text); }

void InputBoxScript::Cancel() { answers_.emplace_back(std::nullopt); }

}  // namespace vx::ui
