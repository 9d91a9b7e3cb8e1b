/*
 * Builds the fixed-size yes/no dialog, a scrollable text box above two buttons, and leaves the
 * user's answer in the shared UserAnswer. Each button sets answered_, writes 1 or -1 and unloads
 * the window; FormUnload writes -1 only when no button has answered. FormRegime is read when the
 * window is shown, so the opener must set it before showing it. F1, handled on key up, opens the
 * help page.
 */
#include "shell/fmessage.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/shared_state.h"
#include "platform/ui/fixed_frame.h"
#include "platform/ui/help.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_fit.h"
#include "shell/key_preview.h"

namespace vx::shell {

FMessage::FMessage()
    : QWidget(ui::FindForm(QStringLiteral("FMain")), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QString::fromUtf8(kFormName));
  setWindowTitle(QStringLiteral("Сообщение пользователю"));
  setFixedSize(ui::TwipsToSize(6000, 3600));

  TBMessage = new QPlainTextEdit(this);
  TBMessage->setObjectName(QStringLiteral("TBMessage"));
  TBMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TBMessage->setGeometry(ui::TwipsToRect(90, 90, 5820, 2820));

  bOK = new QPushButton(QStringLiteral("Да"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  bOK->setGeometry(ui::TwipsToRect(90, 3045, 2865, 435));
  connect(bOK, &QPushButton::clicked, this, &FMessage::bOK_Click);

  bCancel = new QPushButton(QStringLiteral("Нет"), this);
  ui::SetCancelButton(this, bCancel);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bCancel->setGeometry(ui::TwipsToRect(3045, 3045, 2865, 435));
  connect(bCancel, &QPushButton::clicked, this, &FMessage::bCancel_Click);

  InstallKeyUpPreview(this, [this](QKeyEvent* key) {
    if (key->key() != Qt::Key_F1) return false;
    ShowHelp();
    return true;
  });
  ui::MakeFixedFrame(this);
}

void FMessage::showEvent(QShowEvent* event) {
  // FormRegime is read at show time rather than in the constructor, because the opener sets it
  // after creating the window. Any value other than 1 keeps the constructor's captions.
  if (FormRegime == 1) {
    bOK->setText(QStringLiteral("ДА"));
    bCancel->setText(QStringLiteral("НЕТ"));
  }
  ui::CenterOnScreen(this);
  QWidget::showEvent(event);
}

void FMessage::FormUnload() {
  // Closed by anything but its buttons (the window manager's close, which
  // the window does not offer but cannot always prevent): the safe answer.
  if (!answered_) core::Shared().UserAnswer = -1;
}

void FMessage::bOK_Click() {
  // answered_ is raised before the unload, so FormUnload leaves the 1 in place instead of writing
  // -1.
  answered_ = true;
  core::Shared().UserAnswer = 1;
  ui::UnloadForm(this);
}

void FMessage::bCancel_Click() {
  answered_ = true;
  core::Shared().UserAnswer = -1;
  ui::UnloadForm(this);
}

void FMessage::ShowHelp() {
  // The topic is stored in the shared HelpTopic before the help viewer is opened with it.
  core::Shared().HelpTopic = "outline_32.htm";
  ui::ShowHelp(this, QStringLiteral("Help/HelpFile.chm"), QString::fromStdString(core::Shared().HelpTopic));
}

}  // namespace vx::shell
